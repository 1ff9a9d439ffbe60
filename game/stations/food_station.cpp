/*
 * Keeps one counter place that offers a cooked dish, a dash bar or a 4-hand power-up, and draws
 * the numbered tray for dishes. PlaceOrder, DoDashBar and Do4Hand each fill the place and replace
 * what was there; it empties when a waitress takes the offer, when CancelOrder is called or, for a
 * power-up, when Update runs its time out. mActive decides whether anything is offered, and the
 * two power-up flags say which kind; with neither set it is a dish. Clicks and the checkmark use
 * the tray's box for all three kinds.
 */
#include "stations/food_station.h"

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/draw_spec.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "play/event_logger.h"
#include "play/tutorial.h"
#include "sound/sound.h"
#include "stations/eating_station.h"
#include "stations/kitchen_assets.h"

namespace {

char const* const kOwner = "Food stations";
char const* const kPoof = "ui/foodpoof.anm";
char const* const kTag = "ui/traynumber";
char const* const kNumberFont = "assets/fonts/default.mvec";
constexpr unsigned kNumberSize = 9;
constexpr int kLabelWidth = 17, kLabelHeight = 10;
// The number tag sits this far from the tray's centre.
constexpr int kTagX = 10, kTagY = -20;

// In the order of ESound, whose values index mSounds.
char const* const kSoundNames[TFoodStation::kNumSounds] = {
    "audio/sfx/sfx_food_ready_1_snd.ogg", "audio/sfx/sfx_food_ready_2_snd.ogg",
    "audio/sfx/sfx_pickup_food_1_snd.ogg"};

// A texture's rectangle centred on the origin.
TRect Centred(boost::shared_ptr<TTexture> const& texture) {
    if (!texture) {
        return TRect();
    }
    int w = int(texture->GetWidth()), h = int(texture->GetHeight());
    // Halves are whole numbers, so an odd size loses a pixel: a width of 33 gives -16 to 16.
    return TRect(-w / 2, -h / 2, w / 2, h / 2);
}

// Right and bottom edges are outside, so an empty box contains no point.
bool Inside(TRect const& box, TPoint const& p) {
    return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
}

}  // namespace

// The tray.

char const* const TFoodTray::kDefaultTray = "accessories/foodtray";

str TFoodTray::TrayArt() {
    str art = TRestaurantSettings::GetInstance()->GetFilePath(TRestaurantSettings::kFoodStation);
    // All or nothing: one missing picture rejects the whole set, so own and default trays are
    // never mixed.
    if (art.length() != 0 && TFile::Exists(art + ".png") && TFile::Exists(art + "1.png") &&
        TFile::Exists(art + "2.png")) {
        return art;
    }
    if (art.length() != 0) {
        TEatingStation::ReportOnce(str::getFormatted(
            "Food stations: the trays \"%s\" are not all there; the default trays are used",
            art.c_str()));
    }
    return kDefaultTray;
}

TFoodTray::TFoodTray() : mNumberText(nullptr) {
    str art = TrayArt();
    mTrayTextures[0] = kitchen::Texture(kOwner, art);
    mTrayTextures[1] = kitchen::Texture(kOwner, art + "1");
    mTrayTextures[2] = kitchen::Texture(kOwner, art + "2");
    mNumberTag = kitchen::Texture(kOwner, kTag);
    mNumberText = TTextGraphic::Create("", kLabelWidth, kLabelHeight,
                                       TTextGraphic::kCenter | TTextGraphic::kVerticalCenter,
                                       kNumberFont, kNumberSize, TColor(0, 0, 0, 1));
}

// The text graphic is a plain pointer owned by the tray, which is why trays cannot be copied: two
// copies would destroy it twice.
TFoodTray::~TFoodTray() {
    TTextGraphic::Destroy(mNumberText);
    for (auto& texture : mTrayTextures) {
        texture.reset();
    }
    mNumberTag.reset();
}

str TFoodTray::Label(int number) {
    if (number <= 100) {
        return str::getFormatted("%d", number);
    }
    // Each hundred starts eight letters further on: 101 gives 0 + 8 + 57 = 65, "A", 108 gives "H"
    // and 201 gives 0 + 16 + 57 = 73, "I". A ninth stool in a hundred would share a letter with
    // the next hundred, as 109 is also "I".
    return str::getFormatted("%c", char((number - 1) % 100 + (number / 100) * 8 + 57));
}

void TFoodTray::Draw(TVec2 position, int number, bool perPlayer, int player) {
    int index = perPlayer ? player + 1 : 0;
    // A player of -1 gives index 0, the plain tray; anything past the last tray falls back to it
    // too.
    if (index < 0 || index >= kNumTrays) {
        index = 0;
    }
    kitchen::DrawCentred(mTrayTextures[index], position);
    kitchen::DrawCentred(mNumberTag, position + TVec2(float(kTagX), float(kTagY)));
    if (!mNumberText) {
        return;
    }
    str label = Label(number);
    // A tray whose number stays the same leaves its text graphic untouched.
    if (mNumberText->GetText() != label) {
        mNumberText->SetText(label);
    }
    // For a tray at (100, 200) the text box starts at (103, 172), while the tag is centred at
    // (110, 180).
    int left = int(position.x - 7 + kTagX), top = int(position.y - 8 + kTagY);
    mNumberText->Draw(TRect(left, top, left + kLabelWidth, top + kLabelHeight), 1.0f, 0, 1.0f,
                      boost::shared_ptr<TTexture>());
}

// Measured from the plain tray whichever one is drawn. A 60 by 40 tray with a 20 by 20 tag gives
// (-30, -20, 30, 20) and (0, -30, 20, -10), together (-30, -30, 30, 20).
TRect TFoodTray::BoundingBox() {
    TRect tray = Centred(mTrayTextures[0]);
    TRect tag;
    if (mNumberTag) {
        tag = Centred(mNumberTag);
        tag = TRect(tag.left + kTagX, tag.top + kTagY, tag.right + kTagX, tag.bottom + kTagY);
    }
    TRect box;
    box.Union(tray, tag);
    return box;
}

// The station.

TFoodStation::TFoodStation(TPoint location, TVec2 standLocation, bool perPlayer)
    : mLocation(location), mStandLocation(standLocation) {
    mSprite = kitchen::Sprite(kOwner, kPoof);
    mDashBarTexture = kitchen::Texture(kOwner, "ui/dashbar");
    m4HandTexture = kitchen::Texture(kOwner, "ui/4hand");
    for (int i = 0; i < kNumSounds; ++i) {
        mSounds[i] = kitchen::Sound(kOwner, kSoundNames[i]);
    }
    mState.mPerPlayer = perPlayer;
}

TFoodStation::~TFoodStation() {}

void TFoodStation::PlaceOrder(int player, int table, int zone) {
    mState.mPlayer = player;
    mState.mTable = table;
    mState.mZone = zone;
    mState.mActive = 1;
    kitchen::PlayOneOf(&mSounds[kReady1]);
    kitchen::Animate(mSprite, "DoAnim");
    mTray.Reset();
    mState.mDishTime = 0;
    // Clearing both flags turns the place back into a dish, even if a power-up was still on offer.
    mState.mHasDashBar = 0;
    mState.mHas4Hand = 0;
}

void TFoodStation::DoDashBar(float power, float length, float avail) {
    mState.mActive = 1;
    mState.mHasDashBar = 1;
    mState.mHas4Hand = 0;
    // A negative zone belongs to nobody, so OtherPlayersDish lets either player take the power-up.
    mState.mZone = -1;
    mState.mDashPower = power;
    mState.mDashLength = length;
    mState.mDashAvail = avail;
}

void TFoodStation::Do4Hand(float life, float avail) {
    mState.mActive = 1;
    mState.mHas4Hand = 1;
    mState.mHasDashBar = 0;
    mState.mZone = -1;
    mState.mHandLife = life;
    mState.mHandAvail = avail;
}

// Only power-ups run out; a dish waits until it is taken, cancelled or replaced. A power-up with
// exactly 0 left is still there, and goes once its time drops below 0.
void TFoodStation::Update(float dt) {
    TFoodStationState& st = mState;
    st.mDishTime += dt;
    if (st.mActive && st.mHasDashBar) {
        st.mDashAvail -= dt;
        if (st.mDashAvail < 0) {
            st.mActive = 0;
            st.mHasDashBar = 0;
        }
    }
    if (st.mActive && st.mHas4Hand) {
        st.mHandAvail -= dt;
        if (st.mHandAvail < 0) {
            st.mActive = 0;
            st.mHas4Hand = 0;
        }
    }
}

bool TFoodStation::OtherPlayersDish(int player) const {
    // With assigned tables a dish for zone 1 is refused to player 0, while zone -1 is open to
    // both.
    return mState.mPerPlayer && mState.mZone >= 0 && mState.mZone != player;
}

bool TFoodStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                    unsigned char detail) {
    (void)score, (void)detail;
    if (!yoz || OtherPlayersDish(yoz->mPlayer) || !mState.mActive) {
        return false;
    }
    TEventLogger* log = TEventLogger::GetInstance();
    if (mState.mHasDashBar) {
        if (log) {
            log->LogEvent(str::getFormatted("Dashbar eaten by %d: %d, %d", yoz->mPlayer,
                                            int(mState.mDashPower), int(mState.mDashLength)));
        }
        yoz->EatDashBar(mState.mDashPower, mState.mDashLength);
        // The dash bar flag may stay set, because the code here looks at mActive first and the
        // next offer sets both flags anew.
        mState.mActive = 0;
        // True is returned only for a dish taken, so a power-up that was used up still reports
        // false.
        return false;
    }
    if (mState.mHas4Hand) {
        if (log) {
            log->LogEvent(str::getFormatted("4-hand power up %d: %d", yoz->mPlayer,
                                            int(mState.mHandLife)));
        }
        yoz->Get4HandPower(mState.mHandLife);
        mState.mActive = 0;
        return false;
    }
    // If the waitress cannot take the dish it stays on the counter, with no sound and no tutorial
    // step.
    if (!yoz->PickupItem(kCarryFood, mState.mTable, mState.mZone)) {
        return false;
    }
    if (yoz->mPlayer == 0 && tutorial) {
        tutorial->AdvanceState(kTutorialFoodStation, mState.mTable);
    }
    kitchen::Play(mSounds[kPickup]);
    mState.mActive = 0;
    return true;
}

bool TFoodStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                           unsigned char* detail) {
    // This exit comes before detail is written, so the caller's value is left alone for another
    // player's dish.
    if (OtherPlayersDish(player)) {
        return false;
    }
    if (detail) {
        *detail = 0;
    }
    if ((tutorial && !tutorial->AllowAction(kTutorialFoodStation, mState.mTable)) ||
        !mState.mActive) {
        return false;
    }
    TRect box = mTray.BoundingBox();
    box = TRect(box.left + mLocation.x, box.top + mLocation.y, box.right + mLocation.x,
                box.bottom + mLocation.y);
    return Inside(box, point);
}

TPoint TFoodStation::GetCheckmarkSpot() {
    TRect box = mTray.BoundingBox();
    box = TRect(box.left + mLocation.x, box.top + mLocation.y, box.right + mLocation.x,
                box.bottom + mLocation.y);
    // The tag makes the box uneven, so the spot is not the tray's own centre: a box of (-30, -30,
    // 30, 20) puts it 5 above mLocation.
    return TPoint(box.left + (box.right - box.left) / 2, box.top + (box.bottom - box.top) / 2);
}

void TFoodStation::Draw() {
    if (!mState.mActive) {
        return;
    }
    TVec2 at(float(mLocation.x), float(mLocation.y));
    if (mState.mHasDashBar) {
        kitchen::DrawCentred(mDashBarTexture, at);
    } else if (mState.mHas4Hand) {
        kitchen::DrawCentred(m4HandTexture, at);
    } else {
        // Tables count from 0 and labels from 1. The zone picks the tray's look when tables are
        // assigned.
        mTray.Draw(at, mState.mTable + 1, mState.mPerPlayer != 0, mState.mZone);
        if (kitchen::HasArt(mSprite) && mSprite->IsPlaying(0)) {
            mSprite->Draw(TDrawSpec(at), -1);
        }
    }
}

bool TFoodStation::RestoreState(TStateCursor& at) {
    TFoodStationState const* saved = at.ReadOne<TFoodStationState>();
    if (!saved) {
        return false;
    }
    // The record includes mPerPlayer, so it replaces the constructor's choice. The poof animation
    // is not part of it and is not started again.
    mState = *saved;
    return true;
}
