// The waitress's looks: her dressing on the paper doll, her animation frames, drawing her with
// the items she carries and her speech bubble, the checkmarks of her queued visits, and her
// head shot for the HUD.
#include <algorithm>

#include "base/debug.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "people/yoz_helper.h"
#include "people/yoz_refresh.h"
#include "profile/settings.h"
#include "stations/food_station.h"
#include "stations/station.h"

namespace {

// The avatar picture does two jobs: its size becomes the size of the head shot, and its alpha is
// the shape the head shot is cut to.
char const kAvatar[] = "ui/hud/avatar-base_purple";
unsigned const kHeadShotSide = 50;
float const kHeadShotScale = 0.85f;
// The opponent's model is kept in the clothing slot after the doll's seven.
int const kOpponentModelSlot = 7;
float const kFlowerLift = 23.0f;
float const kFlashLift = 11.0f;
// Items from the third slot on share the two hand anchors with the first two slots; this shift
// keeps them from lying exactly on top of those.
TVec2 const kLaterHandOffset(7, -3);

}  // namespace

// ApplyClothing is enough on its own here: it loads the body and all the clothes again, goes on
// with the pose she had and ends by drawing the head shot anew.
bool TYozRefresh::DoTask() {
    mYoz->ApplyClothing();
    return true;
}

// The texture takes the avatar's size so that MakeHeadShot can compare the two pixel by pixel;
// without the avatar it is 50 x 50. It has to exist before ApplyClothing runs if that call is to
// yield a head shot, because MakeHeadShot returns at once when there is no texture.
void TYoz::MakeHeadShotTexture() {
    boost::shared_ptr<TTexture> avatar = TTexture::Get(kAvatar, 0);
    unsigned width = avatar ? avatar->GetWidth() : kHeadShotSide;
    unsigned height = avatar ? avatar->GetHeight() : kHeadShotSide;
    if (!avatar) {
        WriteDbg("Waitress: \"%s\" did not load; her head shot is %u x %u", kAvatar, width,
                 height);
    }
    mHeadShot = TTexture::Create(width, height, true);
    if (mHeadShot) {
        mHeadShot->Clear();
    }
}

// Dresses the doll from the settings. The order matters: the model decides the default clothes,
// the face's colour is needed to load the body, the clothes go on the loaded body, and the pose
// and the head shot need the finished doll. Without settings nothing is changed.
void TYoz::ApplyClothing() {
    if (!gSettings) {
        return;
    }
    typedef TPaperDoll D;
    // 1. and 2.
    bool opponent = mState.mOpponentClothing;
    str model;
    if (opponent) {
        // The opponent's model name comes through the same call as the clothes, from the slot
        // after the last one; it has no colour, hence the null.
        gSettings->GetOpponentClothing(kOpponentModelSlot, &model, nullptr,
                                       TSettings::kDefaultModelName, "");
    } else {
        model = gSettings->GetModelName();
    }
    bool alternative = opponent || gSettings->UseMyWaiter();
    // The instance number keeps the sheets of different players apart: player 1 uses 2, and a
    // window's doll with player number -3 uses -6. ReleaseClothing has to compute it the same way.
    int instance = 2 * mPlayer;
    str items[D::kNumClothingItems];
    str colours[D::kNumClothingItems];
    // All slots are read before anything is put on, since the body loaded first needs the colour
    // of the face slot.
    for (int slot = 0; slot < D::kNumClothingItems; ++slot) {
        D::EClothingItems s = D::EClothingItems(slot);
        str defaultItem = D::GetDefaultClothing(s, model, alternative);
        str defaultColour = D::GetDefaultColor(s, model, alternative);
        if (opponent) {
            gSettings->GetOpponentClothing(slot, &items[slot], &colours[slot], defaultItem,
                                           defaultColour);
        } else {
            gSettings->GetClothing(slot, &items[slot], &colours[slot], defaultItem,
                                   defaultColour);
        }
    }
    // 3. The face's colour is the skin.
    mDoll.LoadBaseAnim(model, colours[D::kFace], instance);
    // 4. An empty item or "<off>" empties its slot.
    for (int slot = 0; slot < D::kNumClothingItems; ++slot) {
        mDoll.PutOnClothing(D::EClothingItems(slot), items[slot], model, colours[slot], instance,
                            alternative);
    }
    // 5.
    mHeadShotAnchor = model == TSettings::kDefaultModelName ? TVec2(35, 64) : TVec2(35, 71);
    // 6. She goes on with what she showed.
    if (mCurrentAnim.length() > 0) {
        StartAnim(mCurrentAnim);
    } else if (mCurrentFrame >= 0) {
        // No animation is named but a frame was chosen, so the newly loaded body and layers are
        // brought to that frame. A negative mCurrentFrame means none was chosen.
        SetCurrentFrame(mCurrentFrame);
    } else {
        StartAnim("IdleForward");
    }
    // 7.
    MakeHeadShot();
}

// Empties every clothing slot by putting on an empty item; the body itself stays loaded.
void TYoz::ReleaseClothing() {
    for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
        mDoll.PutOnClothing(TPaperDoll::EClothingItems(slot), "", "", "", 2 * mPlayer, false);
    }
}

// The flag has to be set first, because ApplyClothing reads it to choose between the opponent's
// outfit and the player's own.
void TYoz::TurnOnOpponentClothing() {
    mState.mOpponentClothing = true;
    ReleaseClothing();
    ApplyClothing();
}

// The frame is remembered even when no body is loaded, so that ApplyClothing can return to it.
// Body and layers must move together, or the clothes would show another pose than the body; slots
// without a layer are skipped.
void TYoz::SetCurrentFrame(int frame) {
    mCurrentFrame = frame;
    if (boost::shared_ptr<TRamAnimation> base = mDoll.GetBase()) {
        base->SetCurrentFrame(frame);
    }
    for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
        if (boost::shared_ptr<TRamAnimation> layer = mDoll.GetLayer(slot)) {
            layer->SetCurrentFrame(frame);
        }
    }
}

// Uploads the frame that is current in each part, so a change of frame has to come before this
// call.
void TYoz::UploadToVRAM() {
    if (boost::shared_ptr<TRamAnimation> base = mDoll.GetBase()) {
        base->UploadToVRAM();
    }
    for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
        if (boost::shared_ptr<TRamAnimation> layer = mDoll.GetLayer(slot)) {
            layer->UploadToVRAM();
        }
    }
}

// The doll's box is relative to her position, which is cut to whole pixels first: a left edge of
// -30 at x = 120.7 gives 90. With the position at (0, 0) the result is the doll's own box, which
// TYozWindow relies on.
TRect TYoz::BoundingBox() const {
    TRect box = mDoll.BoundingBox();
    int x = int(mState.mPosition.x), y = int(mState.mPosition.y);
    return TRect(box.left + x, box.top + y, box.right + x, box.bottom + y);
}

void TYoz::PrepareForDraw() {
    // The helper keeps the pointer to the slots and does not copy them, so count and pointer are
    // handed over together before each drawing.
    if (mHelper) {
        // During the four-hand power she draws four herself: her helper shows only the rest.
        mHelper->SetItems(HelperItemCount(), HelperItemSlots());
    }
}

// Drawing.

bool TYoz::DrawYoz(float scale) {
    // The result tells Draw whether to show the items in her hands. They are hidden only while one
    // of the two podium animations is actually playing at the podium.
    bool podium = mState.mAtPodium && AnimationPlaying() &&
                  (mCurrentAnim == "Podium" || mCurrentAnim == "PodiumDone");
    unsigned flags = mState.mFacing == kFacingLeft || mState.mOnPhone ? TDrawSpec::kMirrorX : 0;
    TDrawSpec spec(mState.mPosition, 1.0f, scale, flags);
    mDoll.Draw(spec, 1.0f);
    return !podium;
}

// Finds where an item is drawn from the anchor in the body's current frame, so items follow the
// animation. The hand depends on how many items came before, the extra shift on the slot. With her
// at (200, 300), an anchor at (12, -40) and slot 2, the point is (219, 257), or (181, 257) when
// she faces left. Without a body, texture or anchor it returns false and leaves the point
// untouched.
bool TYoz::ItemPoint(int slot, int occupiedBefore, TVec2* point) {
    boost::shared_ptr<TRamAnimation> base = mDoll.GetBase();
    boost::shared_ptr<TAnimatedTexture> texture = base ? base->GetAnimatedTexture() : nullptr;
    char const* anchor = occupiedBefore % 2 == 0 ? "hand1" : "hand2";
    int x = 0, y = 0;
    if (!texture || !texture->GetAnchorPoint(base->GetCurrentFrame(), anchor, &x, &y)) {
        return false;
    }
    TVec2 offset = slot >= 2 ? kLaterHandOffset : TVec2(0, 0);
    if (mState.mFacing == kFacingLeft) {
        x = -x;
        offset.x = -offset.x;
    }
    *point = TVec2(mState.mPosition.x + float(x) + offset.x,
                   mState.mPosition.y + float(y) + offset.y);
    return true;
}

void TYoz::Draw() {
    // 1.
    if (DrawYoz(1.0f)) {
        // 2. Her own hands; a helper draws the rest.
        int hands = OwnDrawnHands();
        // Counts held items, not slots: with slot 0 empty, the item in slot 1 still goes to
        // "hand1".
        int occupied = 0;
        for (int slot = 0; slot < hands; ++slot) {
            THandState const& hand = mState.mHands[slot];
            if (hand.mKind == kCarryNothing) {
                continue;
            }
            TVec2 point;
            bool drawn = ItemPoint(slot, occupied, &point);
            // Counted even when no anchor was found, so that the next item still takes the other
            // hand.
            ++occupied;
            if (drawn && hand.mKind == kCarryFood && hand.mTray) {
                hand.mTray->Draw(point, hand.mParam + 1, mState.mTableTypeFlag, hand.mExtra);
            }
            // Food has been dealt with above through its tray; everything else is drawn as a prop.
            if (!drawn || hand.mKind == kCarryFood || !hand.mProp) {
                continue;
            }
            float lift = hand.mKind == kCarryFlowers ? kFlowerLift : 0.0f;
            hand.mProp->DrawSprite(point.x, point.y - lift, 1.0f, 1.0f, 0.0f, 0);
            // The camera's animation is drawn after the camera itself, so that it lies on top.
            if (hand.mKind == kCarryCamera && hand.mAnimation && hand.mAnimation->IsPlaying(0)) {
                hand.mAnimation->Draw(TDrawSpec(TVec2(point.x, point.y - kFlashLift)), -1);
            }
        }
    }
    // 3. Speech.
    if (mState.mSpeechTime > 0 && mSpeechBubble) {
        float x = mState.mPosition.x;
        float half = float(mSpeechBubble->GetWidth()) / 2.0f;
        // The middle of the bubble is half its height above her box, so its lower edge touches her
        // top: with the top at 200 and a height of 60, y is 170 and the text runs from 154 to 176.
        float y = float(BoundingBox().top) - float(mSpeechBubble->GetHeight()) / 2.0f;
        mSpeechBubble->DrawSprite(x, y, 1.0f, 1.0f, 0.0f, 0);
        if (mSpeechText) {
            mSpeechText->Draw(TRect(int(x - half), int(y - 16), int(x + half), int(y + 6)),
                              1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
        }
    }
}

// Marks the queued visits first and the pending ones after them, with one shared count per
// station. Three visits to a station whose spot is (100, 50) give marks at (100, 50), (125, 50)
// and (110, 65); further visits are counted but not drawn.
void TYoz::DrawDestinations(TStationList* stations, TStationList* pending) {
    if (!mCheckmark) {
        return;
    }
    TStationList marked;
    auto mark = [&](IStation* station) {
        // The station is checked against the list before its pointer is used for the spot.
        if (!ValidStation(station, stations)) {
            return;
        }
        int k = countRepeats(station, &marked);
        static TPoint const offsets[] = {TPoint(0, 0), TPoint(25, 0), TPoint(10, 15)};
        if (k < 3) {
            TPoint spot = station->GetCheckmarkSpot();
            mCheckmark->DrawSprite(float(spot.x + offsets[k].x), float(spot.y + offsets[k].y),
                                   1.0f, 1.0f, 0.0f, 0);
        }
        marked.push_back(station);
    };
    for (TDestination const& entry : mDestinations) {
        mark(entry.mStation);
    }
    if (pending) {
        for (IStation* station : *pending) {
            mark(station);
        }
    }
}

// The head shot.

void TYoz::DrawHeadShot() {
    TDrawSpec spec(mHeadShotAnchor, 1.0f, kHeadShotScale, 0);
    mDoll.Draw(spec, kHeadShotScale);
}

// Draws the doll into the head shot texture and limits its alpha to that of the avatar. It does
// nothing without a body or a texture.
void TYoz::MakeHeadShot() {
    boost::shared_ptr<TRamAnimation> base = mDoll.GetBase();
    if (!base || !mHeadShot) {
        return;
    }
    // 1. Frame 2 on the body and on every layer.
    int remembered = base->GetCurrentFrame();
    // The body stays on frame 2 until both passes are done and then gets its old frame back;
    // otherwise ItemPoint would look up the hands in the wrong frame.
    base->SetCurrentFrame(2);
    base->UploadToVRAM();
    for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
        if (boost::shared_ptr<TRamAnimation> layer = mDoll.GetLayer(slot)) {
            int own = layer->GetCurrentFrame();
            layer->SetCurrentFrame(2);
            layer->UploadToVRAM();
            layer->SetCurrentFrame(own);
        }
    }
    // 2. Colour with its alpha, then the coverage as alpha.
    mHeadShot->Clear();
    TRenderer* renderer = TRenderer::GetInstance();
    for (TRenderer::ERenderTargetMode mode :
         {TRenderer::kTargetKeepAlpha, TRenderer::kTargetAlphaCapture}) {
        // A failure leaves the loop rather than the method, because the body's frame must still be
        // restored below.
        if (!renderer->BeginRenderTarget(mHeadShot, mode)) {
            WriteDbg("Waitress: her head shot cannot be drawn now");
            break;
        }
        if (renderer->Begin2d()) {
            DrawHeadShot();
            renderer->End2d();
        }
        renderer->EndRenderTarget();
    }
    // 3.
    base->SetCurrentFrame(remembered);
    // 4. Cut to the avatar's shape.
    boost::shared_ptr<TTexture> avatar = TTexture::Get(kAvatar, 0);
    TColor32* mask = nullptr;
    TColor32* shot = nullptr;
    unsigned maskPitch = 0, shotPitch = 0;
    if (!avatar || !avatar->Lock(&mask, &maskPitch)) {
        WriteDbg("Waitress: her head shot stays unmasked");
        return;
    }
    if (!mHeadShot->Lock(&shot, &shotPitch)) {
        // The avatar is already locked at this point and has to be released before leaving.
        avatar->Unlock();
        WriteDbg("Waitress: her head shot stays unmasked");
        return;
    }
    // The sizes can differ, for instance when the avatar did not load while the texture was made,
    // so only the area common to both is touched.
    unsigned rows = std::min(avatar->GetHeight(), mHeadShot->GetHeight());
    unsigned columns = std::min(avatar->GetWidth(), mHeadShot->GetWidth());
    for (unsigned y = 0; y < rows; ++y) {
        for (unsigned x = 0; x < columns; ++x) {
            // Alpha is the top byte, and each pixel keeps the smaller of the two: 0xC0 under a
            // mask of 0x40 becomes 0x40, under 0xFF it stays 0xC0. Colours are not changed. The
            // pitches count pixels, not bytes, as they index TColor32.
            uint32_t limit = mask[y * maskPitch + x].value & 0xff000000u;
            TColor32& pixel = shot[y * shotPitch + x];
            if ((pixel.value & 0xff000000u) > limit) {
                pixel.value = (pixel.value & 0x00ffffffu) | limit;
            }
        }
    }
    mHeadShot->Unlock();
    avatar->Unlock();
}
