// An eating station's art and sounds, its two drawing passes around the table art that the
// derived class draws, and its answer to clicks. Every picture may be missing: what is missing
// is not drawn, and is named once on the debug output.
#include <algorithm>
#include <set>
#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "particles/lua_particle_system.h"
#include "people/party.h"
#include "play/tutorial.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/chair.h"
#include "stations/eating_station.h"
#include "stations/oven.h"

namespace {

char const* const kNumberFont = "assets/fonts/default.mvec";
constexpr int kNumberTextSide = 30;
constexpr unsigned kNumberTextSize = 25;
// Centred across and down.
constexpr unsigned kNumberTextFlags = TTextGraphic::kCenter | TTextGraphic::kVerticalCenter;
char const* const kSpillFile = "furniture/spill.anm";

// The entries follow the order of ESound, because LoadNumberAndSounds uses the enum value as the
// index. A sound added in one place must be added at the same position in the other: a shorter
// list still compiles and leaves a null name at the end.
char const* const kSoundNames[TEatingStation::kNumSounds] = {
    "audio/sfx/sfx_deliver_food_1_snd.ogg", "audio/sfx/sfx_deliver_food_2_snd.ogg",
    "audio/sfx/sfx_pencil_write_2.ogg",     "audio/sfx/highchair_deliver.ogg",
    "audio/sfx/spill.ogg",                  "audio/sfx/mop_spill.ogg",
    "audio/sfx/customer_ditch.ogg",         "audio/sfx/table_drink.ogg"};

// Without settings the scale is 1, so positions and picture sizes pass through unchanged.
float DrawScale() { return gSettings ? gSettings->mDrawScale : 1.0f; }

unsigned GameTime() { return gSettings ? gSettings->mGameClock.GetTime() : 0; }

// Left and top edges count as inside, right and bottom edges do not. A box from 10 to 20 takes x =
// 10 but not x = 20, so two boxes that share an edge never both claim a point.
bool Inside(TRect const& box, TPoint const& p) {
    return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
}

// An empty pointer draws nothing, which lets the drawing passes hand over pictures that failed to
// load without testing each one first.
void DrawAt(boost::shared_ptr<TTexture> const& texture, TPoint at, unsigned flags = 0) {
    if (texture) {
        texture->DrawSprite(TDrawSpec(TVec2(float(at.x), float(at.y)), 1.0f, 1.0f, flags));
    }
}

}  // namespace

// Art and sounds.

void TEatingStation::ReportOnce(str const& line) {
    // The full text is the key and the set is shared by all stations, so ten tables that lack the
    // same picture give one line, while a message with another file name counts as new.
    static std::set<std::string> sReported;
    if (sReported.insert(line.c_str()).second) {
        WriteDbg("%s", line.c_str());
    }
}

boost::shared_ptr<TTexture> TEatingStation::GetArt(str name) {
    boost::shared_ptr<TTexture> texture = TTexture::Get(name, 0);
    if (!texture) {
        ReportOnce(str::getFormatted("Tables: the picture \"%s\" is missing and not drawn",
                                     name.c_str()));
    }
    return texture;
}

boost::shared_ptr<TSound> TEatingStation::GetSound(str name) {
    // Asked only when the file is there: the sound layer names a missing file on every request.
    boost::shared_ptr<TSound> sound;
    if (TFile::Exists(name)) {
        sound = TSound::Get(name, true, 1000);
    }
    if (!sound) {
        ReportOnce(str::getFormatted("Tables: the sound \"%s\" is missing; it stays silent",
                                     name.c_str()));
    }
    return sound;
}

// Table numbers count from 0 but are shown from 1: 0 reads "1" and 99 reads "100". Bar stools
// carry the bar in the hundreds and the stool in the rest: 100 gives 0 + 8 + 57 = 65, 'A'; 107
// gives 72, 'H'; 200 gives 0 + 16 + 57 = 73, 'I'.
str TEatingStation::TableNumberText(int number) {
    if (number <= 99) {
        return str::getFormatted("%d", number + 1);
    }
    // Bar stools: bar 1 'A' to 'H', bar 2 'I' to 'P', bar 3 'Q' to 'X'.
    return str::getFormatted("%c", char((number % 100) + (number / 100) * 8 + 57));
}

// The dirt mark and the zone marks by seat count; other counts have none.
void TEatingStation::LoadMarks() {
    // The count comes from the seat range and not from mChairs, which Setup fills only after this
    // call.
    int seats = GetSeatCount();
    if (seats != 2 && seats != 4 && seats != 6) {
        return;
    }
    mDirtMark = GetArt(str::getFormatted("furniture/dirt%dtop", seats));
    for (int i = 0; i < kNumZoneMarks; ++i) {
        // The index becomes the letter at the end of the name: four seats and i = 2 ask for
        // "furniture/zone4top_c". DrawPostTable relies on this order when it turns a zone into a
        // mark.
        mZoneMarks[i] = GetArt(str::getFormatted("furniture/zone%dtop_%c", seats, 'a' + i));
    }
}

void TEatingStation::LoadTableArt(str artFolder) {
    mNumberMarks[0] = GetArt("ui/tablenumber_a");
    mNumberMarks[1] = GetArt("ui/tablenumber_b");
    mMenu = GetArt("accessories/menu_down");
    mShadow = GetArt("furniture/tableshadow");
    // The restaurant's own vase when it has one.
    if (artFolder.length() != 0 && TFile::Exists(artFolder + "furniture/flowervase.png")) {
        // The existence test above needs the real file name with its extension, while GetArt is
        // given the name without one.
        mVase = GetArt(artFolder + "furniture/flowervase");
    } else {
        mVase = GetArt("furniture/flowervase");
    }
    // The sprite object stays even when its file cannot be loaded, so a non-null mSpill does not
    // prove that there is art. That is why HitTest also asks for the animated texture and
    // MakeDirty asks kitchen::HasArt before it touches the frames.
    mSpill = TAnimatedSprite::Create(0);
    if (!mSpill->Init(kSpillFile, "", "")) {
        ReportOnce(str::getFormatted("Tables: the animation \"%s\" is missing; spills are not "
                                     "drawn",
                                     kSpillFile));
    }
    if (gSettings) {
        mSpill->SetClock(&gSettings->mGameClock);
    }
}

void TEatingStation::LoadNumberAndSounds() {
    // mNumberText is a raw pointer, so the old graphic is destroyed before the pointer is
    // overwritten; a second call would otherwise leak it.
    TTextGraphic::Destroy(mNumberText);
    mNumberText = TTextGraphic::Create(TableNumberText(mTableNumber), kNumberTextSide,
                                       kNumberTextSide, kNumberTextFlags, kNumberFont,
                                       kNumberTextSize, TColor(0, 0, 0, 1));
    for (int i = 0; i < kNumSounds; ++i) {
        mSounds[i] = GetSound(kSoundNames[i]);
    }
    str dessert = TRestaurantSettings::GetInstance()->GetStationAsset(
        TRestaurantSettings::kDessertStation);
    // Returning here gives up the dessert plates alone, since the number and the sounds are
    // already loaded. The plate pointers stay empty and DrawAt skips them.
    if (dessert.length() == 0) {
        ReportOnce("Tables: the restaurant names no dessert station; no dessert plates");
        return;
    }
    for (int i = 0; i < kNumDessertPlates; ++i) {
        // The station's asset name serves as the prefix for three pictures, "_plate_a" to
        // "_plate_c", in the order of the dessert stages that DrawFood computes.
        mDessertPlates[i] = GetArt(dessert + str::getFormatted("_plate_%c", 'a' + i));
    }
}

// Clicks.

bool TEatingStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                             unsigned char* detail) {
    // Refusals come first: hidden table, another player's zone, then the tutorial. Only after them
    // is the point compared with the box, the spill and the seated party. A hidden table returns
    // before detail is written, so the caller must not read it then.
    if (mState.mHidden) {
        return false;
    }
    if (detail) {
        *detail = 0;
    }
    bool tutorialRuns = tutorial && tutorial->IsActive();
    int number = mTableNumber;
    // A tutorial step that asks for a click on this very table, with a party seated, overrides
    // both the zone test and the list of rules below.
    bool stationClick =
        tutorialRuns && mParty && tutorial->AllowAction(kTutorialStationClick, number);
    // The zone refuses a click only if the table is zoned, the zone belongs to a player and the
    // caller names a player. Zone 1 turns player 0 away; zone -1 is shared and takes both, and a
    // negative player is never refused here.
    if (mState.mZoned && mState.mZone >= 0 && player >= 0 && mState.mZone != player &&
        !stationClick) {
        return false;
    }
    if (tutorialRuns && !stationClick) {
        // Each step names the table's state it waits for; any other click is refused.
        struct TRule {
            eTutorialActions action;
            bool (*holds)(TParty* party);
        };
        // mParty may be null at this point, so each test handles a null party itself. The lambdas
        // capture nothing, which is what allows them to be stored as plain function pointers in a
        // static table.
        static TRule const rules[] = {
            {kTutorialOrderTaken, [](TParty* p) { return p && p->GetState() == kStateReadyToOrder; }},
            {kTutorialFoodServed,
             [](TParty* p) { return p && p->GetState() == kStateWaitingForFood; }},
            {kTutorialCheckCollected,
             [](TParty* p) { return p && p->GetState() == kStateWantsCheck; }},
            {kTutorialTableCleared, [](TParty* p) { return p == nullptr; }},
            {kTutorialTableWithParty, [](TParty* p) { return p != nullptr; }},
        };
        bool allowed = false;
        // The loop does not stop at the first permitted action: one permitted action whose state
        // does not hold refuses the click, even if another one matched. A step that allowed both
        // the cleared table and the table with a party would thus refuse every click.
        for (TRule const& rule : rules) {
            if (tutorial->AllowAction(rule.action, number)) {
                if (!rule.holds(mParty)) {
                    return false;
                }
                allowed = true;
            }
        }
        if (!allowed) {
            return false;
        }
    }
    if (Inside(mBox, point)) {
        return true;
    }
    // The animation's box is relative to the sprite, so it is shifted by the spill's position. A
    // point that also lies in mBox has already returned with detail 0; detail 1, which
    // ArrivedAtStation takes as a wish to mop, comes from the part of the spill outside the
    // table's box.
    if (mState.mSpilled && mSpill && mSpill->GetAnimatedTexture()) {
        TRect box = mSpill->GetAnimatedTexture()->GetAnimationBoundingBox();
        box = TRect(box.left + mSpillSpot.x, box.top + mSpillSpot.y, box.right + mSpillSpot.x,
                    box.bottom + mSpillSpot.y);
        if (Inside(box, point)) {
            if (detail) {
                *detail = 1;
            }
            return true;
        }
    }
    // Guests may stick out beyond the table's box, so a click on the seated party counts as a
    // click on the table.
    return mParty ? mParty->CheckClick(point) : false;
}

// Drawing.

void TEatingStation::DrawChairs(bool highChairs, float fade, float second) {
    for (TChair* chair : mDrawChairs) {
        // The flag splits the chairs over two passes: ordinary chairs before the table art, high
        // chairs after it. Both passes together draw each chair once.
        if (chair->HasHighChair() == highChairs) {
            chair->Draw(fade, second);
        }
    }
}

void TEatingStation::DrawPreTable(float fade, float second) {
    if (mState.mHidden) {
        return;
    }
    float s = DrawScale();
    // ReadShadowSpot stores x = -1 when the art has no shadow anchor, and that value suppresses
    // the shadow here.
    if (mShadowSpot.x >= 0 && mShadow) {
        mShadow->DrawSprite(
            TDrawSpec(TVec2(float(mShadowSpot.x) * s, float(mShadowSpot.y) * s), 0.25f, s, 0));
    }
    if (mState.mSpilled && mSpill) {
        mSpill->Draw(TDrawSpec(TVec2(float(mSpillSpot.x), float(mSpillSpot.y))), -1);
    }
    DrawChairs(false, fade, second);
    // A seated party takes precedence over one being dragged over the table. Its legs are drawn in
    // this pass so that the table art covers them; the rest of the party follows in DrawPostTable.
    if (TParty* party = mParty ? mParty : mTryOutParty) {
        party->DrawLegs();
    }
}

void TEatingStation::DrawPostTable() {
    if (mState.mHidden) {
        return;
    }
    bool hasDirt = false;
    TPoint dirt = ArtAnchor("dirt", &hasDirt);
    // ArtAnchor answers with the table's own location when the anchor does not exist, so without
    // this test the marks would appear there instead of being left out.
    if (hasDirt) {
        if (mState.mZoned) {
            int zone = mState.mZone;
            // Zones 0 and 1 use the mark of the same index, the shared zone -1 uses mark 2, and
            // any other zone gives -1 and draws no mark.
            int mark = zone == 0 ? 0 : zone == 1 ? 1 : zone == -1 ? 2 : -1;
            if (mark >= 0) {
                DrawAt(mZoneMarks[mark], dirt);
            }
        }
        if (mState.mDirty) {
            DrawAt(mDirtMark, dirt);
        }
        // ClearCheck makes the table dirty in the same call that starts the payment, so both marks
        // can share this anchor; the check comes second and lies on top.
        if (mParty && mParty->GetState() == kStatePaying) {
            DrawAt(mCheckMark, dirt);
        }
    }
    if (HasFlowers()) {
        DrawAt(mVase, mFlowerSpot);
    }
    // Plates are drawn before the party, so the guests overlap them, and high chairs after the
    // party. Changing the order of these calls changes what covers what.
    DrawFood();
    if (mParty && mParty->GetState() == kStateWaitingForFood) {
        // The second number mark tells the local player that the food is under way: the local
        // waitress carries it, or has its pick-up in her queue. Food carried by the other
        // waitress, carrier 1, keeps the ordinary mark.
        bool ours = mState.mFoodCarrier == 0 || mState.mFoodQueued;
        DrawAt(mNumberMarks[ours ? 1 : 0], mNumberSpot);
        if (mNumberText) {
            // The rectangle is 30 by 30, the size the text was created with. For a number spot at
            // (100, 100) it runs from 82 to 112 across and from 83 to 113 down.
            mNumberText->Draw(TRect(mNumberSpot.x - 18, mNumberSpot.y - 17, mNumberSpot.x + 12,
                                    mNumberSpot.y + 13),
                              1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
        }
    }
    if (mParty) {
        mParty->Draw(mState.mFoodCarrier >= 0, false);
    } else if (mTryOutParty) {
        mTryOutParty->Draw(false, false);
    }
    DrawChairs(true, 0, 0);
    // The count of used reservations is also the index of the next one. With two times stored, 0
    // and 1 show a sign and 2 shows none.
    int used = mState.mReservationsUsed;
    if (used >= 0 && size_t(used) < mReservationTimes.size()) {
        mReservation.DrawTableReservation(GetReservationLocation(), GameTime(),
                                          mReservationTimes[size_t(used)],
                                          mState.mReservationArrived != 0);
    }
    if (TParty* party = mParty ? mParty : mTryOutParty) {
        party->DrawHearts();
    }
    if (mFlowerEffect) {
        mFlowerEffect->Draw(TVec3(float(mFlowerSpot.x), float(mFlowerSpot.y), 1.0f));
    }
}

void TEatingStation::DrawFood() {
    if ((!mState.mDirty && !mParty && !mState.mShowcase) || !mOven) {
        return;
    }
    // Stage 4 is the empty plate, which suits a dirty table and the states after a meal. Only
    // eating, dessert and the showcase replace it.
    int stage = 4;
    bool show = false;
    int meals = mParty ? int(mParty->mState.mMealsEaten) : 0;
    if (mParty) {
        eCustomerStates state = mParty->GetState();
        if (state == kStateEating) {
            // Five steps over the meal: 0.5 gives stage 2, 0.79 gives 3 and 0.8 gives 4. The limit
            // of 5 is reached at the very end, when the percentage is 1.
            stage = std::min(int(mParty->GetStagePercent() * 5), 5);
        } else if (state == kStateEatingDessert) {
            // Dessert has three pictures: below one half gives 0, from one half gives 1, and the
            // end gives 2.
            stage = std::min(int(mParty->GetStagePercent() * 2), 2);
        }
        // The plate also stays in front of a guest who orders again after a first meal. Dessert is
        // left out, so show does not put a meal plate under the dessert plate.
        show = state == kStateEating || state == kStateWantsDessert ||
               state == kStateWantsCheck ||
               (meals >= 1 && (state == kStateReadingMenu || state == kStateReadyToOrder ||
                               state == kStateWaitingForFood));
    }
    // A showcase table overrides whatever the party's state gave and shows the first stage at each
    // chair that has a plate anchor.
    if (mState.mShowcase) {
        stage = 0;
        show = true;
    }
    float s = DrawScale();
    for (TChair* chair : mDrawChairs) {
        int k = chair->GetNumber();
        int ax = 0, ay = 0;
        if (!mTableArt || !mTableArt->GetAnchorPoint(0, str::getFormatted("plate%d", k), &ax, &ay)) {
            continue;
        }
        int x = mLocation.x + ax, y = mLocation.y + ay;
        bool flipped = chair->IsFlipped();
        // Chair numbers start at 1 and the flags at 0, so chair 3 reads mPlates[2]. The range test
        // protects the array from a number outside 1 to 8.
        bool plate = k >= 1 && k <= kMaxChairs && mState.mPlates[k - 1];
        if (plate || (chair->IsOccupied() && show) || mState.mShowcase) {
            // From the second meal on, an empty plate lies beside and below the current one,
            // shifted to the side the chair is turned to. It is drawn first so that the current
            // plate covers it.
            if (mState.mFoodDelivered > 1 || meals > 1) {
                boost::shared_ptr<TTexture> empty = mOven->GetFoodTexture(4);
                if (empty) {
                    float ex = float(flipped ? x + 10 : x - 10) * s;
                    empty->DrawSprite(TDrawSpec(TVec2(ex, float(y + 10) * s), 1.0f, s, 0));
                }
            }
            boost::shared_ptr<TTexture> food = mOven->GetFoodTexture(stage);
            if (food) {
                food->DrawSprite(TDrawSpec(TVec2(float(x) * s, float(y) * s), 1.0f, s, 0));
            }
        }
        if (chair->IsOccupied() && mParty) {
            // A menu lying on the table uses the plate's anchor, so the rest of this seat is
            // skipped.
            if (mParty->DrawMenuDown()) {
                DrawAt(mMenu, TPoint(x, y), flipped ? unsigned(TDrawSpec::kMirrorX) : 0u);
                continue;
            }
            if (mParty->GetState() == kStateEatingDessert && stage >= 0 &&
                stage < kNumDessertPlates) {
                DrawAt(mDessertPlates[stage], TPoint(x, y));
            }
        }
    }
}
