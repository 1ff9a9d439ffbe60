// The helper waitress: her dressing from an outfit description, her walk behind the waitress,
// her poses and idling, and drawing her with the items she shows.
#include "people/yoz_helper.h"

#include <memory>

#include "base/debug.h"
#include "files/xml_node.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/food_station.h"

namespace {

// The model name fills the first part, and ApplyClothing appends the item's name twice, as folder
// and as file. Model "yoz" with item "hair12" gives
// "downloads/_default/paperdoll/yoz_hair12/hair12.anm".
char const kItemPrefix[] = "downloads/_default/paperdoll/%s_";
char const kDefaultModel[] = "yoz";

struct TSlotEntry {
    char const* mChild;
    TPaperDoll::EClothingItems mSlot;
};

// The order the slots are dressed in.
TSlotEntry const kDressingOrder[] = {
    {"shoes", TPaperDoll::kShoes}, {"bottom", TPaperDoll::kBottom}, {"top", TPaperDoll::kTop},
    {"face", TPaperDoll::kFace},   {"hair", TPaperDoll::kHair},     {"apron", TPaperDoll::kApron},
};

}  // namespace

TYozHelper::TYozHelper(bool follows, int player)
    : mDirection(kFacingDown),
      mExtraHands(kExtraHands),
      mItemsShown(0),
      mItems(nullptr),
      mTableTypeFlag(false),
      mFollowing(false),
      mEndPointQueued(false),
      mIdleTime(0),
      mRefreshListener(new TYozHelperRefresh(this)),
      mModelConfig(nullptr),
      mPlayer(player) {
    (void)follows;  // every helper follows her waitress
    // Registration is skipped when no platform exists. Ownership of the listener stays here, since
    // the destructor deletes it.
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->AdoptTextureRefreshListener(mRefreshListener);
    }
}

TYozHelper::~TYozHelper() {
    mModelConfig = nullptr;
    if (TPlatform* platform = TPlatform::GetInstance()) {
        // Must come before the delete below, or the platform would be left holding a pointer to a
        // destroyed listener.
        platform->OrphanTextureRefreshListener(mRefreshListener);
    }
    delete mRefreshListener;
    mRefreshListener = nullptr;
}

// Repeats the whole dressing from the outfit description; ApplyClothing ends by restarting the
// current animation, so her pose survives the refresh.
bool TYozHelperRefresh::DoTask() {
    mHelper->ApplyClothing();
    return true;
}

// Does nothing until an outfit description is set. Can be run again at any time, as it rereads the
// description and keeps no result between runs except on the doll.
void TYozHelper::ApplyClothing() {
    // 1.
    if (!mModelConfig) {
        return;
    }
    // 2.
    str model = kDefaultModel;
    str prefix;
    str names[TPaperDoll::kNumClothingItems];
    str colours[TPaperDoll::kNumClothingItems];
    // 3.
    TXmlNode* helper = mModelConfig->GetChild("helper");
    // Without a "helper" or "choice" node the names stay empty: the default body is still loaded,
    // with an empty skin colour, and step 6 skips every slot.
    TXmlNode* choice = helper ? helper->GetChild("choice") : nullptr;
    if (choice) {
        if (TXmlNode* node = choice->GetChild("model")) {
            model = node->GetAttribute("name");
        }
        prefix = str::getFormatted(kItemPrefix, model.c_str());
        for (TSlotEntry const& entry : kDressingOrder) {
            if (TXmlNode* node = choice->GetChild(entry.mChild)) {
                // Indexed by slot, not by place in kDressingOrder, so the dressing order can
                // change without touching these arrays.
                names[entry.mSlot] = node->GetAttribute("name");
                colours[entry.mSlot] = node->GetAttribute("color");
            }
        }
    }
    // 4. Her sheets apart from her waitress's, whose instance is 2 x player.
    int instance = 2 * mPlayer + 1;
    // 5. The face's colour is the skin.
    mDoll.LoadBaseAnim(model, colours[TPaperDoll::kFace], instance);
    // 6. An entry without a name or a colour leaves its slot as it was.
    for (TSlotEntry const& entry : kDressingOrder) {
        str const& name = names[entry.mSlot];
        str const& colour = colours[entry.mSlot];
        if (name.length() == 0 || colour.length() == 0) {
            continue;
        }
        str file = str::getFormatted("%s%s/%s.anm", prefix.c_str(), name.c_str(), name.c_str());
        mDoll.PutOnClothing(entry.mSlot, file, model, colour, instance, false);
    }
    // 7. A new body goes on with what the old one showed.
    StartAnim(mCurrentAnim.length() > 0 ? mCurrentAnim : str("IdleForward"));
}

void TYozHelper::SetLocation(TVec2 point) { mPosition = TVec2(point.x + kSideOffset, point.y); }

// A refused path leaves her state as it was. Otherwise the waitress's route is added to her own,
// followed by one extra point beside its end, so that the two don't stop on the same spot.
void TYozHelper::FollowPath(TPathfinder const& path) {
    // 1.
    if (!mPathfinder.AppendPath(path)) {
        return;
    }
    // 2.
    mFollowing = true;
    // 3. Beside the waitress's destination, higher where that is taken.
    TVec2 end = mPathfinder.GetDestPoint();
    end.x += kSideOffset;
    if (TPathfinder::SpaceOccupied(end)) {
        end.y -= kOccupiedLift;
    }
    // 4.
    mPathfinder.AppendPointSafe(end);
    // Records that the last point is hers and not part of the waitress's route; NewPathAvailable
    // relies on this to take off the right one.
    mEndPointQueued = true;
}

void TYozHelper::NewPathAvailable() {
    mFollowing = false;
    // Only her own end point goes: a route she has not been handed yet added none.
    if (mEndPointQueued && mPathfinder.IsDone() && !mPathfinder.GetPoints().empty()) {
        // Left in place, the point would sit between the old route and the next one, and she would
        // step aside there before going on.
        mPathfinder.RemoveLastPoint();
    }
    mEndPointQueued = false;
}

// Her position is kept; placing her is up to SetLocation.
void TYozHelper::Reset() {
    StartAnim("IdleForward");
    mPathfinder.Reset();
    mFollowing = false;
    mEndPointQueued = false;
    mIdleTime = 0;
    mDirection = kFacingDown;
}

void TYozHelper::Update(float dt, float speed, int items) {
    // 1.
    TVec2 old = mPosition;
    // 2. She walks the grid from her feet.
    if (mPathfinder.IsDone()) {
        // Paths run through her feet, while mPosition lies kFeetOffset above them. The same offset
        // is taken off after the move; if the two differed, she would drift vertically with every
        // step.
        TVec2 feet(old.x, old.y + kFeetOffset);
        TVec2 moved = feet;
        bool end = mPathfinder.Update(feet, &moved, dt, speed);
        mPosition = TVec2(moved.x, moved.y - kFeetOffset);
        if (end) {
            // The reset drops her end point along with the route, so the flag has to go too.
            mPathfinder.Reset();
            mEndPointQueued = false;
        }
        if (end || (mPosition.x == old.x && mPosition.y == old.y)) {
            SetupUpperAnim(true, items);
        } else {
            // Vertical movement wins over sideways. A step from (100, 200) to (97, 201) faces
            // down, although she moves further left than down.
            int direction = mPosition.y > old.y   ? kFacingDown
                            : mPosition.y < old.y ? kFacingUp
                            : mPosition.x < old.x ? kFacingLeft
                                                  : kFacingRight;
            // Restarting on every step would hold the walk at its first frame. A changed item
            // count alone doesn't restart it: the new pose waits for a turn or for the animation's
            // end.
            bool again = !IsAnimPlaying() || direction != mDirection;
            mDirection = direction;
            if (again) {
                SetupUpperAnim(false, items);
            }
        }
    }
    // 3. Idling.
    bool still = mPosition.x == old.x && mPosition.y == old.y;
    if (!IsAnimPlaying() && items == 0 && still) {
        mIdleTime += dt;
        if (mIdleTime > kIdleSeconds) {
            PlayIdleAnim();
            // No walking direction equals this value, so her next step counts as a turn and breaks
            // off the idle animation at once.
            mDirection = kFacingIdle;
            mIdleTime = 0;
        }
    } else {
        mIdleTime = 0;
    }
}

void TYozHelper::StartAnim(str name) {
    // Remembered even when there is no body yet, so that ApplyClothing can start it once one is
    // loaded.
    mCurrentAnim = name;
    if (boost::shared_ptr<TRamAnimation> base = mDoll.GetBase()) {
        base->Play(name);
    }
}

void TYozHelper::SetupUpperAnim(bool standing, int items) {
    if (standing) {
        static char const* const poses[] = {"IdleForward", "OneHandForward", "TwoHandForward"};
        // Counts are clamped to the three poses: -1 gives "IdleForward", 5 gives "TwoHandForward".
        StartAnim(poses[items <= 0 ? 0 : items >= 2 ? 2 : 1]);
        return;
    }
    // The walk tables end at index 2, so larger counts must not reach them; the animation already
    // running is kept.
    if (items >= 3) {
        return;
    }
    static char const* const forward[] = {"WalkForward", "OneHandWalkForward",
                                          "TwoHandWalkForward"};
    static char const* const backward[] = {"WalkBackward", "OneHandWalkBackward",
                                           "TwoHandWalkBackward"};
    static char const* const sideways[] = {"WalkSideways", "OneHandWalkSideways",
                                           "TwoHandWalkSideways"};
    int n = items < 0 ? 0 : items;
    switch (mDirection) {
        case kFacingDown:
            StartAnim(forward[n]);
            break;
        case kFacingUp:
            StartAnim(backward[n]);
            break;
        case kFacingLeft:
        case kFacingRight:
            // One set serves both sides; Draw mirrors the doll when she faces left.
            StartAnim(sideways[n]);
            break;
        default:
            break;
    }
}

bool TYozHelper::IsAnimPlaying() {
    boost::shared_ptr<TRamAnimation> base = mDoll.GetBase();
    return base && base->IsPlaying(0);
}

void TYozHelper::PlayIdleAnim() {
    static char const* const idles[] = {"Idle1", "Idle2", "Idle3"};
    StartAnim(idles[TSettings::NonLogicRandom() % 3]);
}

TRect TYozHelper::BoundingBox() const {
    boost::shared_ptr<TRamAnimation> base = mDoll.GetBase();
    TRect box(0, 0, 0, 0);
    if (base && base->GetAnimatedTexture()) {
        box = base->GetAnimatedTexture()->GetAnimationBoundingBox();
    }
    // Fractions are cut off. Without a body the box is empty and lies at her position.
    int x = int(mPosition.x), y = int(mPosition.y);
    return TRect(box.left + x, box.top + y, box.right + x, box.bottom + y);
}

int TYozHelper::GetSortValue() { return int(mPosition.y + 10.0f); }

bool TYozHelper::ItemPoint(int slot, TVec2* point) const {
    boost::shared_ptr<TRamAnimation> base = mDoll.GetBase();
    boost::shared_ptr<TAnimatedTexture> texture = base ? base->GetAnimatedTexture() : nullptr;
    int x = 0, y = 0;
    // Anchors are numbered from one, so slot 0 looks for "hand1". The point is left unset when the
    // body, its texture or the anchor in the current frame is missing.
    if (!texture ||
        !texture->GetAnchorPoint(base->GetCurrentFrame(), str::getFormatted("hand%d", slot + 1),
                                 &x, &y)) {
        return false;
    }
    if (mDirection == kFacingLeft) {
        // Follows the mirrored doll. At (100, 200) an anchor of (12, -40) gives (88, 160) facing
        // left and (112, 160) otherwise.
        x = -x;
    }
    *point = TVec2(mPosition.x + float(x), mPosition.y + float(y));
    return true;
}

void TYozHelper::Draw() {
    // 1.
    TDrawSpec spec(mPosition, 1.0f, 1.0f, mDirection == kFacingLeft ? TDrawSpec::kMirrorX : 0);
    mDoll.Draw(spec, 1.0f);
    // 2. The waitress's items beyond her first two.
    if (!mItems) {
        return;
    }
    for (int slot = 0; slot < mItemsShown; ++slot) {
        TYoz::THandState const& hand = mItems[slot];
        TVec2 point;
        if (hand.mKind == kCarryNothing || !ItemPoint(slot, &point)) {
            // A skipped slot leaves its hand empty; later items keep their own anchors.
            continue;
        }
        // 3.
        if (hand.mKind == kCarryFood) {
            if (hand.mTray) {
                hand.mTray->Draw(point, hand.mParam + 1, mTableTypeFlag, hand.mExtra);
            }
            // Food is drawn only through its tray, so it never reaches the picture below, even
            // without a tray.
            continue;
        }
        // 4. The pictures are never mirrored.
        if (hand.mProp) {
            hand.mProp->DrawSprite(point.x, point.y, 1.0f, 1.0f, 0.0f, 0);
        }
        // Drawn after the camera's picture, so it lies on top, and only while it plays.
        if (hand.mKind == kCarryCamera && hand.mAnimation && hand.mAnimation->IsPlaying(0)) {
            hand.mAnimation->Draw(TDrawSpec(TVec2(point.x, point.y - kFlashLift)), -1);
        }
    }
}

// The grandmother.

char const* const TGrandma::kOutfitText =
    "<helper><choice>"
    "<model name=\"yoz\"/>"
    "<face name=\"face8\" color=\"grandma_skin\"/>"
    "<hair name=\"hair12\" color=\"default_hair\"/>"
    "<shoes name=\"shoes12\" color=\"grandma_shoes\"/>"
    "<bottom name=\"bottom13\" color=\"grandma_bottom\"/>"
    "<top name=\"top16\" color=\"grandma_top\"/>"
    "</choice></helper>";

TXmlNode* TGrandma::Outfit() {
    // Shared by every grandmother and kept until the program ends, because ApplyClothing reads the
    // description again at each refresh.
    static TXmlNode outfit;
    return &outfit;
}

TGrandma::TGrandma(bool follows, int player) : TYozHelper(follows, player) {
    TXmlNode* outfit = Outfit();
    // Empties what an earlier grandmother parsed into the shared tree before the same text is read
    // again.
    outfit->Clear();
    outfit->ParseString(kOutfitText);
    SetModelConfig(outfit);
    // Needs the description set just before. The outfit names no apron, so that slot is skipped.
    ApplyClothing();
}

TGrandma::~TGrandma() {}
