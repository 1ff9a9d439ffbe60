/*
 * Animates, moves and draws one customer, with everything worth saving held in mState.
 * StartAnimation is the centre: it records a state and picks the matching animation, and many of
 * the short reactions are later undone by calling it again with the recorded state. Draw does more
 * than paint, since it also switches animations when food is coming, when angry smoke ends and
 * when a couple stands in line. Other methods place the figure, walk it to its target and test
 * clicks, using anchor points read from the body's art.
 */
#include "people/customer.h"

#include <set>

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/customer_settings.h"
#include "profile/settings.h"

namespace {

// Folders already reported as missing, so that each costs one line only.
std::set<str>& ReportedFolders() {
    // Shared by all customers and kept for the whole run, so a second customer with the same
    // missing folder stays silent.
    static std::set<str> folders;
    return folders;
}

boost::shared_ptr<TAnimatedTexture> BodyTexture(TCustomerAnimations const& animations) {
    // Gives an empty pointer when there is no body, which the callers test before asking for boxes
    // or anchors.
    return animations.mBody ? animations.mBody->GetAnimatedTexture()
                            : boost::shared_ptr<TAnimatedTexture>();
}

// Toward target by at most step, landing on it when closer.
float Approach(float value, float target, float step) {
    // From 10 toward 12 with step 5 the result is 12, not 15. Landing exactly on the target lets
    // UpdateMovement compare positions for equality.
    if (value < target) {
        return target - value < step ? target : value + step;
    }
    return value - target < step ? target : value - step;
}

bool Contains(TRect const& r, TPoint const& p) {
    // The right and bottom edges lie outside, so an empty rectangle contains no point.
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

}  // namespace

TCustomer::TCustomer(eCustomerColors colour, str outfitFolder, str graphic, int hearts)
    : mSitOffsetX(0), mSitOffsetY(0), mLeader(nullptr), mFollower(nullptr) {
    // Hearts must be set before the first animation starts, because they choose the standing pose.
    mState.mHearts = hearts;
    mState.mColor = colour;

    mArtFolder = outfitFolder + "/" + graphic;
    // An outfit without this figure falls back to the default folder. The log line is written only
    // when both lack the file and the folder was not reported before.
    if (!TFile::Exists(mArtFolder + "/anim.anm")) {
        mArtFolder = "customers/default/" + graphic;
        if (!TFile::Exists(mArtFolder + "/anim.anm") &&
            ReportedFolders().insert(mArtFolder).second) {
            WriteDbg("Customer: no figure animation in \"%s\" or \"%s\"; the figure has no art",
                     (outfitFolder + "/" + graphic).c_str(), mArtFolder.c_str());
        }
    }

    mDropShadow = TTexture::Get("ui/dropshadow", 0);
    mRequestBubble = TTexture::Get("ui/bubbles/request_bubble", 0);
    TRestaurantSettings* restaurant = TRestaurantSettings::GetInstance();
    // The icons are indexed by thought, which is how Draw picks the one to put on the bubble.
    mRequestIcons[kThoughtDessert] = TTexture::Get(
        restaurant->GetStationAsset(TRestaurantSettings::kDessertStation) + "_request", 0);
    mRequestIcons[kThoughtCleanUp] = TTexture::Get("ui/bubbles/request_mop", 0);
    mRequestIcons[kThoughtSnack] = TTexture::Get(
        restaurant->GetStationAsset(TRestaurantSettings::kSnackStation) + "_request", 0);
    mRequestIcons[kThoughtCamera] = TTexture::Get("ui/bubbles/request_camera", 0);

    // The animations have to be loaded before StartAnimation, which plays one of them at once.
    mAnimations.LoadAnimations(mArtFolder, colour);
    StartAnimation(kStateInLine);

    boost::shared_ptr<TAnimatedTexture> body = BodyTexture(mAnimations);
    if (body) {
        TRect box = body->GetBoundingBox(mAnimations.mBody->GetCurrentFrame());
        // Half the height of the current frame's box, for SetStandLocation: a box from -60 to 60
        // gives 60.
        mState.mHalfHeight = (box.bottom - box.top) / 2;
        // A "baby" anchor in frame 0 marks art with a baby. mBabyArt keeps that fact for good,
        // while mCarriesBaby ends once the baby is seated.
        if (body->GetAnchorPoint(0, "baby", nullptr, nullptr)) {
            mState.mCarriesBaby = mState.mBabyArt = true;
        }
        int x = 0, y = 0;
        if (body->GetAnchorPoint(0, "sit_offset", &x, &y)) {
            mSitOffsetX = x;
            mSitOffsetY = y;
        }
    }
    if (mState.mCarriesBaby) {
        TClock* clock = gSettings ? &gSettings->mGameClock : nullptr;
        mBaby = TAnimatedSprite::Create(0);
        mBaby->SetClock(clock);
        mBaby->Init(mArtFolder + "/baby.anm", "baby_base", "");
        // The tint is a second sprite from the same file, so that the customer's colour can be
        // laid over the baby without colouring the base.
        mBabyTint = TAnimatedSprite::Create(0);
        mBabyTint->SetClock(clock);
        mBabyTint->Init(mArtFolder + "/baby.anm", "baby_tint", "");
        mBaby->Play("Sad");
    }
}

TCustomer::~TCustomer() {}

str TCustomer::WithBaby(char const* name) const {
    str result(name);
    // While a baby is carried, "Eat" becomes "Eat_Baby"; after SeatBaby the plain name is used
    // again.
    if (mState.mCarriesBaby) {
        result += str("_Baby");
    }
    return result;
}

void TCustomer::Play(str name) { mAnimations.PlayRegularAnim(name); }

void TCustomer::StartAnimation(eCustomerStates state) {
    if (mAnimations.mBody) {
        mAnimations.mBody->Stop();
    }
    mState.mState = state;
    // Clearing this lets Draw play the "PreFood" animation again if food is still coming after a
    // restart.
    mState.mPreFood = false;
    switch (state) {
    case kStateInLine:
        mState.mStanding = true;
        // Forced, because another animation may have played since the standing pose was last
        // recorded, and the name alone would then look unchanged.
        PlayStandingAnimation(true);
        break;
    case kStateReadingMenu:
        mState.mStanding = false;
        Play(WithBaby("ReadMenu"));
        break;
    case kStateReadyToOrder:
    case kStateWantsDessert:
    case kStateWantsCheck:
    case kStateSnackRequest:
    case kStatePhotoRequest:
        mState.mStanding = false;
        Play(WithBaby("CallWaiter"));
        break;
    case kStateEating:
    case kStateEatingDessert:
        mState.mStanding = false;
        Play(WithBaby("Eat"));
        break;
    case kStateLeaving:
        mState.mStanding = true;
        Play("Leave2");
        break;
    case kStateLeavingAngry:
        mState.mStanding = true;
        Play("Ditch1");
        break;
    default:
        // 3, 8, anything above 12 and anything below 0.
        mState.mStanding = false;
        // Waiting for food also ends up here, so the figure idles until Draw learns that food is
        // coming.
        PlayIdle();
        break;
    }
    // Every change of state ends the smoke and clears mAngry, so TriggerAngerSmoke must come after
    // StartAnimation, not before it.
    KillAngerSmoke();
}

// Three hearts give the sad idle, four the normal one.
void TCustomer::PlayIdle() { Play(WithBaby(mState.mHearts < 4 ? "IdleSad" : "Idle")); }

void TCustomer::PlayStandingAnimation(bool force) {
    // The rollover pose wins over mood changes until SetRollover(false) clears the flag.
    if (mState.mRollover) {
        return;
    }
    char const* name = "Stand";
    // One heart stands mad, two to four stand unhappy, and five or more stand normally.
    if (mState.mHearts < 2) {
        name = "StandMad";
    } else if (mState.mHearts < 5) {
        name = "StandUnhappy";
    }
    // Without force, the pose is replayed only when its name changes, so an unchanged mood does
    // not restart it from the first frame.
    if (force || !(mLastStandAnimation == str(name))) {
        Play(name);
        if (mLeader && str(name) == str("Stand") && mAnimations.mBody) {
            // The leader's frame is copied while drawing.
            mAnimations.mBody->Stop();
        }
    }
    mLastStandAnimation = name;
}

void TCustomer::StartScoringAnimation() {
    // Eight hearts or more earn the happy leaving animation; below that the figure merely idles.
    if (mState.mHearts >= 8) {
        Play("Leave1");
    } else {
        PlayIdle();
    }
}

void TCustomer::SetRollover(bool on) {
    if (mState.mRollover == on) {
        return;
    }
    if (on) {
        mState.mRollover = true;
        Play("StandRollover");
        mState.mStanding = true;
        return;
    }
    // The flag must fall before StartAnimation, since PlayStandingAnimation returns at once while
    // it is set.
    mState.mRollover = false;
    StartAnimation(eCustomerStates(mState.mState));
    // Draw freezes the partner on frame 0 during a rollover, so the partner's animation is started
    // again here, unless it is in a rollover itself.
    for (TCustomer* other : {mLeader, mFollower}) {
        if (other && !other->mState.mRollover) {
            other->StartAnimation(eCustomerStates(other->mState.mState));
        }
    }
}

void TCustomer::SeatBaby() {
    if (!mState.mCarriesBaby) {
        return;
    }
    // Cleared before the restart so that the new animation is chosen without the "_Baby" ending.
    mState.mCarriesBaby = false;
    StartAnimation(eCustomerStates(mState.mState));
}

void TCustomer::PlayBabyAnim(bool happy) {
    if (mState.mCarriesBaby && mBaby) {
        mBaby->Play(happy ? "Happy" : "Sad");
    }
}

void TCustomer::TriggerWantCleanUp(bool on) {
    // The calling pose leaves the recorded state alone, which is what allows switching off to
    // return to the right animation.
    if (on) {
        Play(WithBaby("CallWaiter"));
    } else {
        StartAnimation(eCustomerStates(mState.mState));
    }
}

namespace {

// Left and right as the figure sees them: mirrored figures swap the two.
char const* Directed(int direction, bool mirrored, char const* left, char const* right,
                     char const* up, char const* down) {
    // For direction 0 a mirrored figure gets the right-hand name, as its picture is flipped when
    // drawn. Directions outside 0 to 3 give null, and the callers then leave the current animation
    // running.
    switch (direction) {
    case 0:
        return mirrored ? right : left;
    case 1:
        return mirrored ? left : right;
    case 2:
        return up;
    case 3:
        return down;
    default:
        return nullptr;
    }
}

}  // namespace

void TCustomer::TriggerAngerSmoke(bool loop, int direction) {
    if (mAnimations.mAngerSmoke) {
        mAnimations.mAngerSmoke->Play(loop ? "LoopAnim" : "DoAnim");
    }
    // A negative direction is the customer's own anger in the seat; 0 to 3 are reactions toward a
    // side.
    if (direction < 0) {
        Play(WithBaby("SitAngry"));
    } else {
        char const* name = Directed(direction, mState.mMirrored, "BuzzLeftMad", "BuzzRightMad",
                                    "BuzzUpMad", "BuzzDownMad");
        if (name) {
            Play(name);
        }
    }
    // Stays set after a single puff has ended, which is how Draw notices that the smoke is over
    // and decides what follows.
    mState.mAngry = true;
}

void TCustomer::KillAngerSmoke() {
    if (mAnimations.mAngerSmoke) {
        mAnimations.mAngerSmoke->Stop();
    }
    mState.mAngry = false;
}

void TCustomer::LeanIn() { Play("LeanIn"); }

void TCustomer::SmileForCamera() { Play("CameraSmile"); }

void TCustomer::TriggerFlirtAnimation(int direction) {
    char const* name =
        Directed(direction, mState.mMirrored, "FlirtLeft", "FlirtRight", "FlirtUp", "FlirtDown");
    if (name) {
        Play(name);
    }
}

void TCustomer::TriggerShootStars(int direction) {
    char const* name = Directed(direction, mState.mMirrored, "ShootStarsLeft", "ShootStarsRight",
                                "ShootStarsUp", "ShootStarsDown");
    if (name) {
        Play(name);
    }
}

void TCustomer::TriggerStarStruckAnimation() { Play(WithBaby("StarStruck")); }

void TCustomer::TriggerDrinkingAnimation() {
    // Figures whose art folder contains "kid_" skip the drinking animation.
    if (mArtFolder.find(str("kid_")) >= 0) {
        return;
    }
    Play(WithBaby("Drink"));
}

void TCustomer::SetLocation(TPoint const& point, bool mirrored, bool walk) {
    TVec2 p(float(point.x), float(point.y));
    if (!walk) {
        // Position and target are set together, so UpdateMovement sees nothing left to walk.
        mState.mPosition = mState.mTarget = p;
        mState.mMirrored = mState.mTargetMirrored = mirrored;
        return;
    }
    mState.mTarget = p;
    mState.mTargetMirrored = mirrored;
    // The figure turns halfway: walking from x = 100 to 300, it takes its new facing after passing
    // 200.
    mState.mTurnX = mState.mPosition.x + (mState.mTarget.x - mState.mPosition.x) * 0.5f;
}

void TCustomer::SetStandLocation(TPoint const& point) {
    // The given point is where the feet stand, while the position is half a figure higher: y = 400
    // with a half height of 60 gives 340.
    SetLocation(TPoint(point.x, point.y - mState.mHalfHeight), false, false);
}

bool TCustomer::UpdateMovement(float seconds) {
    TCustomerState& s = mState;
    // False means the figure was already there; the call that reaches the target still returns
    // true.
    if (s.mPosition.x == s.mTarget.x && s.mPosition.y == s.mTarget.y) {
        return false;
    }
    float step = seconds * kWalkSpeed;
    // The direction has to be read before x moves, because on arrival position and target are
    // equal.
    bool left = s.mTarget.x < s.mPosition.x;
    // Both axes advance by the full step on their own, so on a slanted way the shorter distance is
    // finished first.
    s.mPosition.x = Approach(s.mPosition.x, s.mTarget.x, step);
    if (s.mMirrored != s.mTargetMirrored &&
        (left ? s.mPosition.x < s.mTurnX : s.mPosition.x > s.mTurnX)) {
        s.mMirrored = s.mTargetMirrored;
    }
    s.mPosition.y = Approach(s.mPosition.y, s.mTarget.y, step);
    return true;
}

TPoint TCustomer::GetFlippedAnchorPoint(str name) {
    TPoint at(int32_t(mState.mPosition.x), int32_t(mState.mPosition.y));
    boost::shared_ptr<TAnimatedTexture> body = BodyTexture(mAnimations);
    int ax = 0, ay = 0;
    if (body && body->GetAnchorPoint(0, name, &ax, &ay)) {
        // An anchor 15 to the right of x = 200 lies at 215, or at 185 when mirrored; y is not
        // affected. Without the anchor the figure's own position is returned.
        at.x = mState.mMirrored ? at.x - ax : at.x + ax;
        at.y += ay;
    }
    return at;
}

TRect TCustomer::BoundingBox(int frame) {
    int32_t x = int32_t(mState.mPosition.x);
    int32_t y = int32_t(mState.mPosition.y);
    boost::shared_ptr<TAnimatedTexture> body = BodyTexture(mAnimations);
    if (!body) {
        // With no art the rectangle is empty, so a click cannot hit the body.
        return TRect(x, y, x, y);
    }
    TRect box = body->GetBoundingBox(frame);
    return TRect(box.left + x, box.top + y, box.right + x, box.bottom + y);
}

bool TCustomer::CheckClick(TPoint const& point, bool withBubble) {
    // Frame 0 is used whatever is playing, so the clickable area does not change with the
    // animation.
    TRect area = BoundingBox(0);
    if (withBubble && mRequestBubble) {
        // The bubble is centred on the same anchor Draw uses. The union is one rectangle, so the
        // space between bubble and body can be clicked too.
        TPoint smoke = GetFlippedAnchorPoint("smoke");
        int w = int(mRequestBubble->GetWidth()) / 2;
        int h = int(mRequestBubble->GetHeight()) / 2;
        TRect bubble(smoke.x - w, smoke.y - h, smoke.x + w, smoke.y + h);
        TRect joined;
        joined.Union(area, bubble);
        area = joined;
    }
    return Contains(area, point);
}

int TCustomer::GetCurrentFrame() {
    return mAnimations.mBody ? mAnimations.mBody->GetCurrentFrame() : 0;
}

void TCustomer::SetVisible(bool visible) {
    if (mAnimations.mBody) {
        mAnimations.mBody->SetVisible(visible);
    }
}

// Drawing.

namespace {

void DrawTextureAt(boost::shared_ptr<TTexture> const& texture, TDrawSpec& spec, TPoint at) {
    if (texture) {
        // The third matrix row holds the translation. Changing just that lets one spec, with its
        // mirroring, serve all the parts of a figure.
        spec.mMatrix.row[2] = TVec3(float(at.x), float(at.y), 1);
        texture->DrawSprite(spec);
    }
}

void DrawSpriteAt(boost::shared_ptr<TAnimatedSprite> const& sprite, TDrawSpec& spec,
                  TVec2 at) {
    if (sprite) {
        spec.mMatrix.row[2] = TVec3(at.x, at.y, 1);
        sprite->Draw(spec, -1);
    }
}

bool Playing(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    return sprite && sprite->IsPlaying(0);
}

}  // namespace

bool TCustomer::DrawMenu(eCustomerStates state) {
    str const& playing = mAnimations.mCurrentAnimation;
    // The plain animation counts only in the reading state, while the baby version shows the menu
    // whenever it is playing.
    return (playing == str("ReadMenu") && state == kStateReadingMenu) ||
           playing == str("ReadMenu_Baby");
}

void TCustomer::Draw(eCustomerStates state, bool foodComing, EThought thought,
                     bool drawShadow) {
    TCustomerAnimations& anims = mAnimations;
    boost::shared_ptr<TAnimatedSprite> body = anims.mBody;
    boost::shared_ptr<TAnimatedTexture> art = BodyTexture(anims);
    TVec2 position = mState.mPosition;

    // Leaving: the figure is gone once its last animation ended, in smoke when angry.
    if ((state == kStateLeaving || state == kStateLeavingAngry) && !Playing(body)) {
        // The flag starts the smoke a single time; without it the smoke would begin again on the
        // first frame after it ended.
        if (state == kStateLeavingAngry && !mState.mLeaveSmokeStarted) {
            if (anims.mLeaveSmoke) {
                anims.mLeaveSmoke->Play("DoAnim");
            }
            mState.mLeaveSmokeStarted = true;
        }
        if (Playing(anims.mLeaveSmoke)) {
            TDrawSpec smoke(position, 1.0f, 1.0f,
                            mState.mMirrored ? unsigned(TDrawSpec::kMirrorX) : 0u);
            anims.mLeaveSmoke->Draw(smoke, -1);
        }
        return;
    }

    if (drawShadow && art && mDropShadow) {
        // The shadow sits at the bottom centre of frame 0: a box from -40 to 20 puts it 10 left of
        // the position. Using a fixed frame keeps it still while the body moves.
        TRect box = art->GetBoundingBox(0);
        TDrawSpec shadow(TVec2(position.x + float(box.left + (box.right - box.left) / 2),
                               position.y + float(box.bottom)),
                         1.0f, 1.0f, 0);
        mDropShadow->DrawSprite(shadow);
    }

    TDrawSpec spec(TVec2(), 1.0f, 1.0f, mState.mMirrored ? unsigned(TDrawSpec::kMirrorX) : 0u);

    // Lovebirds in line stand in one pose: the follower copies its leader's frame.
    if (state == kStateInLine && mLastStandAnimation == str("Stand") && body) {
        if (mLeader) {
            // While the leader is in its rollover the follower rests on frame 0 instead of copying
            // frames of a different animation. A follower in its own rollover is left to play.
            if (mLeader->mState.mRollover) {
                body->Stop();
                body->SetCurrentFrame(0);
            } else if (!mState.mRollover) {
                body->Stop();
                body->SetCurrentFrame(mLeader->GetCurrentFrame());
            }
        } else if (mFollower && mFollower->mState.mRollover) {
            body->Stop();
            body->SetCurrentFrame(0);
        }
    }

    bool menu = DrawMenu(state);
    // The menu goes behind the body here; art with a baby has it drawn after the body instead.
    if (!mState.mBabyArt && menu) {
        DrawTextureAt(anims.mMenu, spec, GetFlippedAnchorPoint("menu"));
    }

    if (state == kStateWaitingForFood) {
        // mPreFood remembers which animation was chosen, so each change of foodComing switches
        // once and the animation is not restarted every frame.
        if (foodComing && !mState.mPreFood) {
            Play(WithBaby("PreFood"));
            mState.mPreFood = true;
        } else if (!foodComing && mState.mPreFood) {
            PlayIdle();
            mState.mPreFood = false;
        }
    }

    // Read after the food switch above, which may have changed the current animation.
    str const& playing = anims.mCurrentAnimation;
    if (playing == str("Drink_Baby") || playing == str("Drink")) {
        DrawTextureAt(anims.mCup, spec, GetFlippedAnchorPoint("cup"));
    }

    // The range check also guards the index into mRequestIcons.
    if (thought > kThoughtNone && thought < kNumThoughts) {
        TPoint smoke = GetFlippedAnchorPoint("smoke");
        DrawTextureAt(mRequestBubble, spec, smoke);
        DrawTextureAt(mRequestIcons[thought], spec, smoke);
    }

    if (Playing(anims.mAngerSmoke)) {
        TPoint smoke = GetFlippedAnchorPoint("smoke");
        DrawSpriteAt(anims.mAngerSmoke, spec, TVec2(float(smoke.x), float(smoke.y)));
    } else if (mState.mAngry) {
        // The smoke has run out. With one heart left it goes on in a loop, except while reading or
        // eating; otherwise the normal animation of the state returns.
        if (mState.mHearts == 1 && state != kStateReadingMenu && state != kStateEating &&
            state != kStateEatingDessert) {
            TriggerAngerSmoke(true, -1);
        } else {
            mState.mAngry = false;
            StartAnimation(state);
        }
    }

    // Drawn after the cup, bubble and smoke, so the body covers them where they overlap.
    DrawSpriteAt(body, spec, position);

    if (mState.mBabyArt && menu) {
        DrawTextureAt(anims.mMenu, spec, GetFlippedAnchorPoint("menu"));
    }

    // The separate baby is drawn only with a figure that is not standing and still holds it.
    if (mState.mCarriesBaby && !mState.mStanding && mBaby) {
        TPoint at = GetFlippedAnchorPoint("baby");
        TVec2 point(float(at.x), float(at.y));
        if (mBaby->GetAnimatedTexture()) {
            DrawSpriteAt(mBaby, spec, point);
        }
        if (mBabyTint) {
            TColor tint = TCustomerSettings::GetCustomerColor(GetColor());
            tint.a = 1.0f;
            mBabyTint->mDrawSpec.mTint = tint;
            // The tint sprite is not played on its own, so it takes the base's frame each time to
            // keep the two layers matched.
            mBabyTint->SetCurrentFrame(mBaby->GetCurrentFrame());
            DrawSpriteAt(mBabyTint, spec, point);
        }
    }
}

void TCustomer::DrawLegs() {
    TCustomerAnimations& anims = mAnimations;
    if (!anims.mLegs || !anims.mLegsTint) {
        return;
    }
    str const& playing = anims.mCurrentAnimation;
    if (playing == str("StandRollover")) {
        return;
    }
    // In both leaving animations the legs are dropped once the body passes its start frame.
    if ((playing == str("Leave2") || playing == str("Ditch1")) &&
        GetCurrentFrame() > anims.mStartFrame) {
        return;
    }
    TPoint at = GetFlippedAnchorPoint("legs");
    // Nothing is drawn at exactly (0, 0), which is also what a figure still at the origin gives
    // when its art has no "legs" anchor.
    if (at.x == 0 && at.y == 0) {
        return;
    }
    TDrawSpec spec(TVec2(float(at.x), float(at.y)), 1.0f, 1.0f,
                   mState.mMirrored ? unsigned(TDrawSpec::kMirrorX) : 0u);
    anims.mLegs->DrawSprite(spec);
    // The base is drawn untinted first; the same spec then carries the colour for the layer on
    // top.
    spec.mTint = TCustomerSettings::GetCustomerColor(GetColor());
    anims.mLegsTint->DrawSprite(spec);
}

// Only mState is recorded; art, sprites and the links between partners are not part of it.
void TCustomer::SaveState(TStateList& records) { SaveStateRecord(records, mState); }

bool TCustomer::RestoreState(TStateCursor& at) {
    TCustomerState const* saved = at.ReadOne<TCustomerState>();
    // A missing record leaves the customer as it was.
    if (!saved) {
        return false;
    }
    // Taken before the overwrite, since only a change into standing starts a pose here. That pose
    // is chosen from the restored hearts, so it must follow the assignment.
    bool wasStanding = mState.mStanding;
    mState = *saved;
    if (!wasStanding && mState.mStanding) {
        PlayStandingAnimation(true);
    }
    return true;
}
