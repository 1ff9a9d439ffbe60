/*
 * Runs three temporary helpers: one works the podium, one carries drinks from the drink station to
 * parties, and one clears checks and dirty plates. Activate gives a helper its place and its
 * seconds, Update counts the seconds down and does the work, and Draw shows the figure plus a puff
 * when it comes and goes. The two walking helpers share a base that holds the path, the target
 * table and the animations. Their updates pick a goal, start a path, walk it over many calls and
 * act on arrival. A goal is either a table (mTarget) or the trip to the station or cart
 * (mHeading), never both, and arrival tells them apart by mTarget.
 */
#include "people/phone_staff.h"

#include "base/debug.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/party.h"
#include "people/ram_animation.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/eating_station.h"
#include "stations/kitchen_assets.h"
#include "stations/phone_station.h"
#include "stations/podium.h"

namespace {

char const* const kHostessOwner = "Hostess";
char const* const kHostessArt = "people/hostess/idle.anm";
char const* const kUpperArt = "people/busser/upper.anm";
char const* const kLowerArt = "people/busser/lower.anm";
char const* const kIdleArt = "people/busser/idle.anm";
char const* const kPoofArt = "ui/personpoof.anm";
char const* const kDefaultDishes = "accessories/dirty_dishes";
// Hearts a party may have at most: a table at this many needs no drink.
int const kFullHearts = 10;
// Starting value of the search for the fewest hearts; it must stay above any real heart count, or
// a table could never beat it.
int const kNoBound = 10000;

TRestaurantSettings* Places() { return TRestaurantSettings::GetInstance(); }

// A memory-held animation on the game clock; a bare sprite, named once, when the file is
// missing.
boost::shared_ptr<TAnimatedSprite> RamSprite(char const* owner, str file) {
    boost::shared_ptr<TAnimatedSprite> sprite;
    if (TFile::Exists(file)) {
        sprite = TRamAnimation::Create(file, "", 0, "");
    }
    // Covers a missing file and a Create that gives nothing alike. The lines below and the callers
    // use the sprite without a null check, so one has to exist here.
    if (!sprite) {
        WriteDbg("%s: no animation \"%s\"", owner, file.c_str());
        sprite = TAnimatedSprite::Create(0);
    }
    if (gSettings) {
        sprite->SetClock(&gSettings->mGameClock);
    }
    return sprite;
}

// HasArt is asked first, so a bare sprite made for a missing file counts as not playing.
bool Playing(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    return kitchen::HasArt(sprite) && sprite->IsPlaying(-1);
}

void Stop(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    if (sprite) {
        sprite->Stop();
    }
}

// Follows dataroot, globals, waiterSpeed; a null document or a gap at any level gives
// kDefaultSpeed. A value that is present is used as read, with no range check.
float ReadSpeed(TXmlNode* document) {
    TXmlNode* root = document ? document->GetChild("dataroot") : nullptr;
    TXmlNode* globals = root ? root->GetChild("globals") : nullptr;
    TXmlNode* speed = globals ? globals->GetChild("waiterSpeed") : nullptr;
    return speed ? speed->GetContent().to_float() : TWalkingStaff::kDefaultSpeed;
}

// Compares addresses only and never looks inside the table sought, so it can be asked about one
// that has already left the list. A null list contains nothing.
bool Listed(std::list<TEatingStation*>* tables, TEatingStation* table) {
    if (!tables) {
        return false;
    }
    for (TEatingStation* t : *tables) {
        if (t == table) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The hostess.

THostess::THostess() : mPodium(nullptr) {
    str folder = gSettings ? gSettings->GetCurrentRestaurantFolder() : str();
    str own = str::getFormatted("%s%s", folder.c_str(), kHostessArt);
    // Art in the current restaurant's folder wins over the shared file.
    mIdle = RamSprite(kHostessOwner, TFile::Exists(own) ? own : str(kHostessArt));
    mPoof = kitchen::Sprite(kHostessOwner, kPoofArt);
}

THostess::~THostess() {}

bool THostess::Available() {
    return Places() && Places()->IsPhoneStationHelperEnabled(TPhoneStation::kHostess) &&
           mPodium && mPodium->mState.mEnabled;
}

void THostess::Activate(float seconds) {
    // Reset stops the puff, so it has to run before the puff is started below.
    Reset();
    mState.mActive = true;
    TPoint spot = mPodium ? mPodium->GetStandingSpot() : TPoint(0, 0);
    mState.mPosition = TVec2(float(spot.x) + kPodiumOffset, float(spot.y));
    mState.mTimeLeft = seconds;
    // The puff keeps its own position because it is drawn independently of the figure, even after
    // the hostess has become inactive.
    mPoofPosition = mState.mPosition;
    kitchen::Animate(mPoof, "DoAnim");
}

void THostess::Reset() {
    mState.mActive = false;
    Stop(mPoof);
}

void THostess::Update(float dt) {
    if (!mState.mActive) {
        return;
    }
    mState.mTimeLeft -= dt;
    // When the time runs out the podium is cancelled and the update ends here, so it is not
    // activated again in the same call.
    if (mState.mTimeLeft < 0) {
        mState.mActive = false;
        mPoofPosition = mState.mPosition;
        kitchen::Animate(mPoof, "DoAnim");
        if (mPodium) {
            mPodium->Cancel(false);
        }
        return;
    }
    if (mPodium && mPodium->Ready()) {
        mPodium->Activate(false);
    }
}

void THostess::Draw() {
    if (mState.mActive && kitchen::HasArt(mIdle)) {
        if (!mIdle->IsPlaying(-1)) {
            mIdle->Play("DoAnim");
        }
        mIdle->Draw(TDrawSpec(mState.mPosition), -1);
    }
    if (Playing(mPoof)) {
        mPoof->Draw(TDrawSpec(mPoofPosition), -1);
    }
}

bool THostess::RestoreState(TStateCursor& at) {
    THostessState const* state = at.ReadOne<THostessState>();
    if (!state) {
        return false;
    }
    mState = *state;
    return true;
}

// The walking figures.

TWalkingStaff::TWalkingStaff(TXmlNode* globals, char const* owner)
    : mSpeed(ReadSpeed(globals)), mTarget(nullptr) {
    mUpper = RamSprite(owner, kUpperArt);
    mLower = RamSprite(owner, kLowerArt);
    mIdle = RamSprite(owner, kIdleArt);
    mPoof = kitchen::Sprite(owner, kPoofArt);
}

TWalkingStaff::~TWalkingStaff() {}

// Reset comes first because it clears the active flag and stops the puff, both of which are set
// afterwards. It leaves position and time alone, so those must be given here.
void TWalkingStaff::Activate(float x, float y, float seconds) {
    Reset();
    mState.mActive = true;
    mState.mTimeLeft = seconds;
    mState.mPosition = TVec2(x, y);
    mPoofPosition = mState.mPosition;
    kitchen::Animate(mPoof, "DoAnim");
}

void TWalkingStaff::Reset() {
    mState.mActive = false;
    kitchen::Animate(mUpper, "IdleForwardUpper");
    kitchen::Animate(mLower, "IdleForwardLower");
    kitchen::Animate(mIdle, "Idle1");
    mState.mItems = 0;
    SetTarget(nullptr);
    mState.mHeading = false;
    mState.mAtStation = false;
    mState.mDirection = kForward;
    Stop(mPoof);
    // Drops any path left from the last visit, so that a newly activated figure does not walk on
    // along it.
    mPathfinder.Reset();
}

// Picks a row by hands in use and a column by direction. Items are clamped to 0 to 2, so 5 items
// still read the two-handed row. Left and right share the side column; Draw mirrors it for left.
str TWalkingStaff::WalkingUpper(int direction, int items) {
    static char const* const names[3][3] = {
        {"ForwardUpper", "BackwardUpper", "SideUpper"},
        {"OneHandForwardUpper", "OneHandBackwardUpper", "OneHandSideUpperWalk"},
        {"TwoHandForwardUpper", "TwoHandBackwardUpper", "TwoHandSideUpperWalk"}};
    int held = items <= 0 ? 0 : items >= 2 ? 2 : 1;
    int way = direction == kForward ? 0 : direction == kBackward ? 1 : 2;
    return names[held][way];
}

str TWalkingStaff::WalkingLower(int direction) {
    return direction == kForward    ? "ForwardLower"
           : direction == kBackward ? "BackwardLower"
                                    : "SideLower";
}

// Vertical movement wins over horizontal: a step from (100, 100) to (97, 101) is forward, not
// left. Equal points would give kRight, which is why Walk asks only after the position has
// changed.
int TWalkingStaff::StepDirection(TVec2 from, TVec2 to) {
    return to.y > from.y   ? kForward
           : to.y < from.y ? kBackward
           : to.x < from.x ? kLeft
                           : kRight;
}

void TWalkingStaff::PlayStanding() {
    kitchen::Animate(mLower, "IdleForwardLower");
    // The one-piece idle figure is started only with empty hands, since Draw shows no items while
    // it plays.
    if (mState.mItems <= 0) {
        kitchen::Animate(mUpper, "IdleForwardUpper");
        kitchen::Animate(mIdle, "Idle1");
    } else {
        kitchen::Animate(mUpper, mState.mItems == 1 ? "OneHandIdleForwardUpper"
                                                    : "TwoHandIdleForwardUpper");
    }
}

void TWalkingStaff::StartPath(TPoint to) {
    // Start adds to the point list without emptying it, so the old path must be cleared first or
    // the figure would walk that one too.
    mPathfinder.Reset();
    mPathfinder.Start(mState.mPosition, TVec2(float(to.x), float(to.y)));
}

// Sets the pointer and the station id together. The id is what goes into a saved state, with -1
// for no table, so changing mTarget alone would make the two disagree.
void TWalkingStaff::SetTarget(TEatingStation* table) {
    mTarget = table;
    mState.mTarget = table ? int32_t(table->GetStationId()) : -1;
}

// Lets go of a target that is no longer in the list, before anything reads it. A null list drops
// the target as well. Returns true only when a target was dropped, so the caller can change the
// animation.
bool TWalkingStaff::ForgetGoneTarget(std::list<TEatingStation*>* tables) {
    if (!mTarget || Listed(tables, mTarget)) {
        return false;
    }
    SetTarget(nullptr);
    return true;
}

// Target, path and heading stay as they are; the Reset in the next Activate clears them.
void TWalkingStaff::Leave() {
    mState.mActive = false;
    mPoofPosition = mState.mPosition;
    kitchen::Animate(mPoof, "DoAnim");
}

bool TWalkingStaff::Walk(float dt) {
    TVec2 const here = mState.mPosition;
    // Starts out as the present position, so a pathfinder that writes nothing, for instance while
    // still searching, leaves the figure where it is.
    TVec2 next = here;
    bool const end = mPathfinder.Update(here, &next, dt, mSpeed);
    if (next.x != here.x || next.y != here.y) {
        // Draw prefers the idle figure whenever it plays, so it must stop before the two walking
        // halves can be seen.
        Stop(mIdle);
        int const direction = StepDirection(here, next);
        bool const turned = direction != mState.mDirection;
        // A new animation is chosen only on a turn or when the last one has ended; otherwise a
        // running walk cycle is left to go on.
        if (!Playing(mLower) || turned) {
            kitchen::Animate(mLower, WalkingLower(direction).c_str());
        }
        if (!Playing(mUpper) || turned) {
            kitchen::Animate(mUpper, WalkingUpper(direction, mState.mItems).c_str());
        }
        // Stored only after both comparisons above have used the old direction. Draw reads it for
        // mirroring.
        mState.mDirection = direction;
    }
    mState.mPosition = next;
    return end;
}

// Finds where a carried item is drawn, from the anchor "hand1" or "hand2" of the upper body's
// current frame. Returns false and leaves the point untouched when there is no texture or no such
// anchor.
bool TWalkingStaff::ItemPoint(int slot, TVec2* point) const {
    boost::shared_ptr<TAnimatedTexture> texture =
        mUpper ? mUpper->GetAnimatedTexture() : boost::shared_ptr<TAnimatedTexture>();
    int x = 0, y = 0;
    if (!texture || !texture->GetAnchorPoint(mUpper->GetCurrentFrame(),
                                             str::getFormatted("hand%d", slot + 1), &x, &y)) {
        return false;
    }
    // Anchors belong to the unmirrored art, so x flips with the figure: at position 200 an anchor
    // of 12 puts the item at 188 when facing left, and at 212 otherwise.
    if (mState.mDirection == kLeft) {
        x = -x;
    }
    *point = TVec2(mState.mPosition.x + float(x), mState.mPosition.y + float(y));
    return true;
}

void TWalkingStaff::Draw() {
    if (mState.mActive) {
        if (Playing(mIdle)) {
            mIdle->Draw(TDrawSpec(mState.mPosition), -1);
        } else {
            unsigned const flags = mState.mDirection == kLeft ? TDrawSpec::kMirrorX : 0;
            TDrawSpec const spec(mState.mPosition, 1.0f, 1.0f, flags);
            // The upper body first, as the art expects.
            if (kitchen::HasArt(mUpper)) {
                mUpper->Draw(spec, -1);
            }
            if (kitchen::HasArt(mLower)) {
                mLower->Draw(spec, -1);
            }
            // At most two items are drawn, one for each hand, whatever mItems says.
            for (int slot = 0; slot < 2 && slot < mState.mItems; ++slot) {
                TVec2 point;
                if (mItemTexture && ItemPoint(slot, &point)) {
                    mItemTexture->DrawSprite(point.x, point.y, 1.0f, 1.0f, 0.0f, 0);
                }
            }
        }
    }
    // Outside the active test, so that the puff of a departing figure is still drawn.
    if (Playing(mPoof)) {
        mPoof->Draw(TDrawSpec(mPoofPosition), -1);
    }
}

// RestoreState reads the records in this same order, the staff state and then the pathfinder's;
// change both together.
void TWalkingStaff::SaveState(TStateList& records) const {
    SaveStateRecord(records, mState);
    mPathfinder.SaveState(records);
}

bool TWalkingStaff::RestoreState(TStateCursor& at, std::list<TEatingStation*>* tables) {
    TStaffState const* state = at.ReadOne<TStaffState>();
    // mState is replaced only after both reads succeed, so on failure the figure's own state stays
    // as it was.
    if (!state || !mPathfinder.RestoreState(at)) {
        return false;
    }
    mState = *state;
    // A pointer from before the restore may not match the restored id, so the table is looked up
    // again by station id.
    mTarget = nullptr;
    if (mState.mTarget >= 0 && tables) {
        for (TEatingStation* table : *tables) {
            if (int32_t(table->GetStationId()) == mState.mTarget) {
                mTarget = table;
                break;
            }
        }
    }
    // If no table has the saved id, the id is cleared too, keeping it in step with the null
    // pointer.
    if (!mTarget) {
        mState.mTarget = -1;
    }
    // What it plays follows from what it does.
    if (!mPathfinder.GetPoints().empty()) {
        Stop(mIdle);
        kitchen::Animate(mLower, WalkingLower(mState.mDirection).c_str());
        kitchen::Animate(mUpper, WalkingUpper(mState.mDirection, mState.mItems).c_str());
    } else {
        // PlayStanding restarts the idle figure only for empty hands; if it were left playing
        // while items are held, it would hide them.
        Stop(mIdle);
        PlayStanding();
    }
    return true;
}

// The drink server.

TDrinkServer::TDrinkServer(TXmlNode* globals)
    : TWalkingStaff(globals, "Drink server"), mDrinkStation(nullptr) {
    str art = Places() ? Places()->GetStationAsset(TRestaurantSettings::kDrinkStation) : str();
    // Without a station asset there is no cup texture, and Draw then leaves the cup out.
    if (art.length() != 0) {
        mItemTexture = kitchen::Texture("Drink server", art + "_cup");
    }
}

bool TDrinkServer::Available() {
    return Places() && Places()->IsPhoneStationHelperEnabled(TPhoneStation::kDrinkServer) &&
           mDrinkStation && mDrinkStation->mState.mEnabled;
}

void TDrinkServer::PlayStanding() {
    if (mState.mItems == 1) {
        kitchen::Animate(mLower, "IdleForwardLower");
        kitchen::Animate(mUpper, "OneHandForwardUpper");
        return;
    }
    TWalkingStaff::PlayStanding();
}

// Finds the seated party with the fewest hearts. The comparison is strict, so the earlier table
// wins a tie: hearts of 4, 2, 2 give the second table.
TEatingStation* TDrinkServer::ChooseTable(std::list<TEatingStation*>* tables) const {
    if (!tables) {
        return nullptr;
    }
    TEatingStation* best = nullptr;
    int fewest = kNoBound;
    for (TEatingStation* table : *tables) {
        TParty* party = table->mParty;
        if (!party || party->mState.mSubstate == 1) {
            continue;
        }
        if (party->mState.mHearts < fewest) {
            fewest = party->mState.mHearts;
            best = table;
        }
    }
    // If even the lowest count is full, nobody needs a drink. With no party to serve, fewest is
    // still kNoBound and best is null, so null comes back either way.
    return fewest == kFullHearts ? nullptr : best;
}

void TDrinkServer::Update(float dt, std::list<TEatingStation*>* tables) {
    // 1.
    if (!mDrinkStation) {
        return;
    }
    // 2. A drink in hand keeps the server past its time.
    if (mState.mActive) {
        mState.mTimeLeft -= dt;
        // The time goes on falling below zero while a drink is held, so the server leaves on the
        // update after the drink is handed over.
        if (mState.mTimeLeft < 0 && mState.mItems == 0) {
            Leave();
        }
    }
    // 3.
    if (!mState.mActive) {
        return;
    }
    // 4.
    mDrinkStation->ForceActive();
    // 5.
    if (mState.mItems == 0 && mState.mAtStation && mDrinkStation->mState.mReady) {
        // Happens on a later update than the arrival: mAtStation holds the server in place until
        // the station is ready.
        mDrinkStation->PickupDrink();
        mState.mItems = 1;
        kitchen::Animate(mLower, "IdleForwardLower");
        kitchen::Animate(mUpper, "OneHandForwardUpper");
        // Without this the idle figure would go on being drawn and the cup would not show.
        Stop(mIdle);
    }
    // 6.
    if (ForgetGoneTarget(tables)) {
        PlayStanding();
    }
    // 7.
    if (!mTarget && mState.mItems > 0 && !mState.mHeading) {
        // With no table to serve, the server waits with the drink and asks again on the next
        // update.
        if (TEatingStation* table = ChooseTable(tables)) {
            SetTarget(table);
            StartPath(table->GetStandingSpot());
            // Cleared on leaving the station, so that once the drink is delivered the step below
            // sends the server back for another.
            mState.mAtStation = false;
        }
    }
    // 8.
    if (!mTarget && mState.mItems == 0 && !mState.mHeading && !mState.mAtStation) {
        mState.mHeading = true;
        StartPath(mDrinkStation->GetStandingSpot());
    }
    // 9.
    if (!mTarget && !mState.mHeading) {
        // Nothing to walk to. Returning matters, because Walk reports arrival when the path has no
        // points, and that would be taken for reaching the station.
        mDrinkStation->ForceActive();
        return;
    }
    // 10.
    bool const arrived = Walk(dt);
    mDrinkStation->ForceActive();
    if (!arrived) {
        return;
    }
    // 11.
    if (mTarget) {
        TParty* party = mTarget->mParty;
        // The party is checked again because it may have gone during the walk. In that case the
        // drink stays in hand and the next update looks for another table.
        if (party && !party->Leaving() && mState.mItems > 0) {
            party->TakeDrink(1);
            mState.mItems = 0;
        }
        SetTarget(nullptr);
    } else {
        mState.mHeading = false;
        // Keeps the next updates from starting the trip to the station again while the drink is
        // awaited.
        mState.mAtStation = true;
        mState.mItems = 0;
    }
    PlayStanding();
    mState.mDirection = kForward;
}

// The bus boy.

TBusBoy::TBusBoy(TXmlNode* globals) : TWalkingStaff(globals, "Bus boy") {
    str dishes = Places() ? Places()->GetFilePath(TRestaurantSettings::kDirtyDishes) : str();
    // The path carries no extension, so ".png" is added for the test only; the texture is loaded
    // by the bare path.
    bool own = dishes.length() != 0 && TFile::Exists(dishes + ".png");
    mItemTexture = kitchen::Texture("Bus boy", own ? dishes : str(kDefaultDishes));
}

bool TBusBoy::Available() {
    return Places() && Places()->IsPhoneStationHelperEnabled(TPhoneStation::kBusBoy);
}

void TBusBoy::Activate(float x, float y, float seconds, int caller) {
    TWalkingStaff::Activate(x, y, seconds);
    // Set after the base Activate; it is later passed on when a check is cleared and a served
    // table is counted.
    mState.mCaller = caller;
}

void TBusBoy::Update(float dt, std::list<TEatingStation*>* tables, TDishCart* cart) {
    // 1.
    if (mState.mActive) {
        mState.mTimeLeft -= dt;
        // As with the drink server, dishes in hand put off leaving until they have been dropped at
        // the cart.
        if (mState.mTimeLeft < 0 && mState.mItems == 0) {
            Leave();
        }
    }
    // 2.
    if (!mState.mActive) {
        return;
    }
    // 3.
    if (ForgetGoneTarget(tables)) {
        kitchen::Animate(mIdle, "Idle1");
    }
    // 4.
    if (!mTarget && mState.mItems <= 1 && !mState.mHeading && tables) {
        // Takes the first match in list order, not the nearest. A dirty table counts only once its
        // party is gone, while a party that wants its check counts at once.
        for (TEatingStation* table : *tables) {
            TParty* party = table->mParty;
            bool const wantsCheck = party && party->GetState() == kStateWantsCheck;
            if (wantsCheck || (!party && table->mState.mDirty)) {
                SetTarget(table);
                StartPath(table->GetStandingSpot());
                break;
            }
        }
    }
    // 5.
    if (!mTarget && mState.mItems >= 1 && !mState.mHeading && cart) {
        // Reached with two loads, or with one when the search above found no table. For example,
        // one dirty table alone gives a single load, and the next update sets off for the cart.
        mState.mHeading = true;
        StartPath(cart->GetStandingSpot());
    }
    // 6.
    if (!mTarget && !mState.mHeading) {
        return;
    }
    // 7.
    if (!Walk(dt)) {
        return;
    }
    // 8.
    if (mTarget) {
        TParty* party = mTarget->mParty;
        // The table may have changed during the walk, so its state is read afresh. If it needs
        // neither service any more, the target is just released.
        if (party && party->GetState() == kStateWantsCheck) {
            mTarget->ClearCheck(mState.mCaller);
            if (mScores) {
                mScores->CountTableServed(mState.mCaller);
            }
        } else if (mTarget->mState.mDirty) {
            ++mState.mItems;
            mTarget->ClearPlates();
        }
        SetTarget(nullptr);
    } else {
        mState.mHeading = false;
        if (cart) {
            // The count has to be handed over before it is zeroed below.
            cart->DropOffDishes(mState.mItems);
        }
        mState.mItems = 0;
    }
    PlayStanding();
    mState.mDirection = kForward;
}
