/*
 * Shows customer art in a party's colour by building one tinted texture per frame, and bundles the
 * sprites, textures and script hooks that one figure needs. Initialize works out which sheet
 * belongs to an animation, and TakeSheet points it at the manager's memory copy. The update task
 * then calls UploadToVRAM, which reuses a cached frame texture or has CopyTintedPixels build one
 * through the shared scratch. Draw only shows the texture that the last upload left behind. A
 * manager must therefore exist before an animation is initialised, and replacing it makes living
 * animations take their sheets again.
 */
#include "people/customer_animations.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "lua/script.h"
#include "people/customer_settings.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "sound/sound.h"

// Null before Initialize and after Release, so code that fetches the manager has to test for it.
TCustomerAnimationManager* gCustomerAnimationManager = nullptr;

char const* const TCustomerAnimationManager::kScratchTexture =
    "customers/scratchanim.png?instance=1,slow,alpha";
char const* const TCustomerAnimation::kPlaceholderImage = "ramanimation.png";

namespace {

bool Contains(str const& text, char const* what) { return text.find(str(what)) >= 0; }

// trunc(channel x f) kept to its low 8 bits.
unsigned char Scaled(unsigned char channel, double f) {
    // With f between 0 and 1 the product never exceeds the channel, so the mask changes nothing:
    // 200 at f = 128/255 gives 100.39, stored as 100.
    return static_cast<unsigned char>(static_cast<int>(double(channel) * f) & 0xFF);
}

}  // namespace

TColor32 TintCustomerPixel(TColor32 source, TColor32 tint) {
    if (source.Alpha() == 0) {
        return TColor32(0u);
    }
    unsigned char green = source.Green();
    // Green must be strictly above both other channels, so greys and white keep their own colour.
    // A faintly green pixel such as (100, 101, 100) already counts as keyed.
    if (!(green > source.Red() && green > source.Blue())) {
        return source;
    }
    // The source's red and blue play no further part. Source (10, 128, 10) with tint (200, 100,
    // 50) gives f of about 0.502 and the result (100, 50, 25).
    double f = green / 255.0;
    TColor32 result(0u);
    result.SetGreen(Scaled(tint.Green(), f));
    result.SetBlue(Scaled(tint.Blue(), f));
    result.SetRed(Scaled(tint.Red(), f));
    // Alpha comes from the source and the tint's own alpha is ignored, so soft edges of the art
    // stay soft.
    result.SetAlpha(source.Alpha());
    return result;
}

void TintCustomerPixelRow(TColor32 const* source, TColor32* destination, int count,
                          TColor32 tint) {
    for (int i = 0; i < count; ++i) {
        if (source[i].Alpha() != 0) {
            destination[i] = TintCustomerPixel(source[i], tint);
        }
    }
}

// The manager.

void TCustomerAnimationManager::Initialize() {
    // Outlives every manager, so each new one gets a different number. The first gets 1, which
    // keeps 0 for animations that have never taken a sheet.
    static unsigned sGenerations = 0;
    Release();
    gCustomerAnimationManager = new TCustomerAnimationManager();
    gCustomerAnimationManager->mGeneration = ++sGenerations;
}

void TCustomerAnimationManager::Release() {
    delete gCustomerAnimationManager;
    gCustomerAnimationManager = nullptr;
}

TCustomerAnimationManager* TCustomerAnimationManager::GetInstance() {
    return gCustomerAnimationManager;
}

TCustomerAnimationManager::~TCustomerAnimationManager() {
    // The map owns the plain pixel arrays and its value type has no destructor, so they are freed
    // by hand here. Packed sheets hold a null pointer, which delete[] accepts.
    for (auto& sheet : mSheets) {
        delete[] sheet.second.pixels;
    }
    mSheets.clear();
    mFrameTextures.clear();
    mScratch.reset();
}

boost::shared_ptr<TTexture> TCustomerAnimationManager::GetScratchTexture() {
    // A missing scratch is looked up again on each call, while the flag keeps the message to one
    // per manager.
    if (!mScratch) {
        mScratch = TTexture::Get(kScratchTexture, 0);
        if (!mScratch && !mScratchReported) {
            mScratchReported = true;
            WriteDbg("Customer animations: the scratch texture \"%s\" is missing; customers "
                     "are drawn without their pixels",
                     kScratchTexture);
        }
    }
    return mScratch;
}

// Tasks.

TCustomerAnimationUpdate::TCustomerAnimationUpdate(TCustomerAnimation* animation)
    : TAnimTask(nullptr), mAnimation(animation) {
    Pause();
    RunOnDraw(true);
}

bool TCustomerAnimationUpdate::Animate() {
    mAnimation->UploadToVRAM();
    return true;
}

bool TCustomerAnimationRefresh::DoTask() {
    // No valid frame equals the reset value of -1, so the next UploadToVRAM gets past its "already
    // shown" test and fetches the texture again.
    mAnimation->ForgetShownFrame();
    return true;
}

// The animation.

boost::shared_ptr<TCustomerAnimation> TCustomerAnimation::Create(str file, TColor32 tint,
                                                                 str texture, int layer) {
    // The result is never null, even when the art or sheet is missing. Callers find out through
    // GetAnimatedTexture or HasSheet.
    boost::shared_ptr<TCustomerAnimation> animation(new TCustomerAnimation(layer, tint));
    animation->Initialize(file, texture);
    return animation;
}

TCustomerAnimation::TCustomerAnimation(int layer, TColor32 tint)
    : TAnimatedSprite(layer), mShownFrame(-1), mCenter(0, 0), mUpdateTask(nullptr),
      mRefreshTask(nullptr), mTint(tint), mSheetPixels(nullptr), mSheetWidth(0),
      mSheetHeight(0), mFrameWidth(0), mFrameHeight(0), mClipReported(false),
      mSheetGeneration(0) {
    // Both tasks keep a bare pointer to this animation, and the platform takes ownership of them.
    // The destructor must withdraw them before the object goes.
    mUpdateTask = new TCustomerAnimationUpdate(this);
    mRefreshTask = new TCustomerAnimationRefresh(this);
    TPlatform* platform = TPlatform::GetInstance();
    if (platform) {
        platform->AdoptTask(mUpdateTask);
        platform->AdoptTextureRefreshListener(mRefreshTask);
    }
}

TCustomerAnimation::~TCustomerAnimation() {
    TPlatform* platform = TPlatform::GetInstance();
    // Without a platform nobody took the tasks: they are ours to delete.
    if (!platform || platform->OrphanTask(mUpdateTask)) {
        delete mUpdateTask;
    }
    // Only a true result hands the listener back for deletion; after false it is left alone.
    if (!platform || platform->OrphanTextureRefreshListener(mRefreshTask)) {
        delete mRefreshTask;
    }
    mFrameTexture.reset();
}

void TCustomerAnimation::Initialize(str file, str texture) {
    boost::shared_ptr<TAnimatedTexture> animated =
        TAnimatedTexture::Get(file, kPlaceholderImage, "");
    SetTexture(animated);
    mFile = file;
    if (!animated) {
        return;
    }
    // The largest width and the largest height are taken separately, and new frame textures are
    // requested at that size. Frames of 60x100 and 80x90 give 80x100.
    mFrameWidth = 0;
    mFrameHeight = 0;
    for (int i = 0; i < animated->GetNumFrames(); ++i) {
        TRect rect = animated->GetFrameRect(i);
        mFrameWidth = std::max(mFrameWidth, int32_t(rect.right - rect.left));
        mFrameHeight = std::max(mFrameHeight, int32_t(rect.bottom - rect.top));
    }

    // An empty texture name means the sheet is named after the animation file. The extension is
    // found anywhere in the name but cut as the last four characters, so it is expected at the
    // end: "customers/a/anim.anm" becomes "customers/a/anim".
    str sheet = texture.length() > 0 ? texture : file;
    if ((Contains(sheet, ".xml") || Contains(sheet, ".anm")) && sheet.length() >= 4) {
        sheet = sheet.substr(0, int(sheet.length()) - 4);
    }
    int slash = file.find('/', str::kBackwards);
    str folder = slash >= 0 ? file.substr(0, slash) : file;
    int query = sheet.find('?');
    str base = query >= 0 ? sheet.substr(0, query) : sheet;
    // Options after the first are joined by a comma: "body" becomes "body?slow" and "body?alpha"
    // becomes "body?alpha,slow". The existence test below uses the base name without options.
    sheet += query >= 0 ? ",slow" : "?slow";
    if (!TFile::Exists(base + ".png")) {
        // A sheet not found under its own name is looked for beside the animation file:
        // "body?slow" for "customers/a/anim.anm" becomes "customers/a/body?slow".
        sheet = folder + "/" + sheet;
    }

    // Stored for later as well, since TakeSheet needs the name again after the manager has been
    // replaced.
    mSheetName = sheet;
    TCustomerAnimationManager* manager = TCustomerAnimationManager::GetInstance();
    if (!manager) {
        WriteDbg("Customer animation %s: made without the animation manager; it is not drawn",
                 file.c_str());
        return;
    }
    TakeSheet(manager);
}

bool TCustomerAnimation::TakeSheet(TCustomerAnimationManager* manager) {
    // Cleared first because the old pointers may lead into a deleted manager. If loading fails
    // below, HasSheet is then false and uploads stop.
    mSheetPixels = nullptr;
    mSheetPacked = nullptr;
    mSheetGeneration = manager->mGeneration;
    auto cached = manager->mSheets.find(mSheetName);
    if (cached == manager->mSheets.end()) {
        boost::shared_ptr<TTexture> image = TTexture::Get(mSheetName, 0);
        TColor32* locked = nullptr;
        unsigned pitch = 0;
        // The pitch counts pixels, not bytes, as the row arithmetic below shows.
        if (!image || !image->Lock(&locked, &pitch)) {
            WriteDbg("Customer animation %s: its sheet \"%s\" cannot be read; it is not drawn",
                     mFile.c_str(), mSheetName.c_str());
            return false;
        }
        TCustomerAnimationPixels copy;
        copy.width = int32_t(image->GetWidth());
        copy.height = int32_t(image->GetHeight());
        // Packing is tried first, and success leaves pixels null. Otherwise the rows are copied
        // without their padding: at width 500 and pitch 512, row 2 is read from offset 1024 and
        // stored at offset 1000.
        if (!copy.packed.Pack(locked, unsigned(copy.width), unsigned(copy.height), pitch,
                              unsigned(copy.width), unsigned(copy.height))) {
            copy.pixels = new TColor32[size_t(copy.width) * size_t(copy.height)];
            for (int32_t row = 0; row < copy.height; ++row) {
                std::memcpy(copy.pixels + size_t(row) * size_t(copy.width),
                            locked + size_t(row) * pitch, size_t(copy.width) * sizeof(TColor32));
            }
        }
        image->Unlock();
        // Elements of a std::map stay in place when others are added, so the pointers taken below
        // hold until the manager is deleted.
        cached = manager->mSheets.emplace(mSheetName, std::move(copy)).first;
    }
    mSheetPixels = cached->second.pixels;
    // Exactly one of the two pointers is set after success, and CopyTintedPixels chooses its
    // source by this one.
    mSheetPacked = cached->second.pixels ? nullptr : &cached->second.packed;
    mSheetWidth = cached->second.width;
    mSheetHeight = cached->second.height;
    return true;
}

void TCustomerAnimation::UploadToVRAM() {
    boost::shared_ptr<TAnimatedTexture> animated = GetAnimatedTexture();
    TCustomerAnimationManager* manager = TCustomerAnimationManager::GetInstance();
    // An animation that got no sheet stops here on every call, so a later manager does not bring
    // it to life.
    if (!IsVisible() || !animated || !HasSheet() || !manager) {
        return;
    }
    // Made under an earlier manager: its pixels went with it.
    if (mSheetGeneration != manager->mGeneration && !TakeSheet(manager)) {
        return;
    }
    int frame = GetCurrentFrame();
    animated->SetCurrentFrame(frame);
    // A frame of none (or past the last) has no pixels either.
    if (frame == mShownFrame || frame < 0 || frame >= animated->GetNumFrames() ||
        TRenderer::GetInstance()->InDraw()) {
        // Leaving during a draw does not touch mShownFrame, so a later call tries the same frame
        // again.
        return;
    }
    // The key includes the tint, so figures of one type and colour share the texture and only the
    // first pays for the pixel work.
    mFrameTexture = GetCachedTexture(mFile, mTint, frame);
    TRect rect = animated->GetFrameRect(frame);
    TPoint reg = animated->GetRegistrationPoint(frame);
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    if (!mFrameTexture) {
        boost::shared_ptr<TTexture> texture =
            TTexture::Create(unsigned(mFrameWidth), unsigned(mFrameHeight), true);
        if (!texture) {
            return;
        }
        texture->Clear();
        // Must be set before the copy, because CopyTintedPixels writes into mFrameTexture.
        mFrameTexture = texture;
        // Centres the frame in the common size: a 60 wide frame in an 80 wide texture starts at x
        // = 10.
        CopyTintedPixels(rect, (mFrameWidth - w) / 2, (mFrameHeight - h) / 2);
        AddCachedTexture(mFile, mTint, frame, texture);
    }
    mShownFrame = frame;
    unsigned width = mFrameTexture->GetWidth();
    unsigned height = mFrameTexture->GetHeight();
    // Halves of the unsigned differences, as the frame textures were laid out.
    mCenter.x = float((width - unsigned(w)) / 2) + float(reg.x);
    // The registration point moves by the same margin as the pixels. With a margin of 10, a
    // registration coordinate of 30 becomes a centre of 40.
    mCenter.y = float((height - unsigned(h)) / 2) + float(reg.y);
}

void TCustomerAnimation::CopyTintedPixels(TRect source, int x, int y) {
    TCustomerAnimationManager* manager = TCustomerAnimationManager::GetInstance();
    boost::shared_ptr<TTexture> scratch = manager ? manager->GetScratchTexture() : nullptr;
    if (!scratch || !mFrameTexture) {
        return;
    }
    // What of the rectangle lies outside the sheet stays transparent.
    TRect clipped(std::max(source.left, 0), std::max(source.top, 0),
                  std::min(source.right, mSheetWidth), std::min(source.bottom, mSheetHeight));
    if ((clipped.left != source.left || clipped.top != source.top ||
         clipped.right != source.right || clipped.bottom != source.bottom) &&
        !mClipReported) {
        mClipReported = true;
        WriteDbg("Customer animation %s: a frame (%d,%d)-(%d,%d) reaches outside its %dx%d "
                 "sheet; the part outside is left transparent",
                 mFile.c_str(), source.left, source.top, source.right, source.bottom,
                 mSheetWidth, mSheetHeight);
    }
    // The scratch still holds the last frame built, perhaps another figure's. Transparent source
    // pixels are skipped when tinting, so without this the old pixels would show through.
    scratch->Clear();
    TColor32* pixels = nullptr;
    unsigned pitch = 0;
    if (scratch->Lock(&pixels, &pitch)) {
        int scratchWidth = int(scratch->GetWidth());
        int scratchHeight = int(scratch->GetHeight());
        // Destination columns that fall inside the scratch.
        int firstColumn = std::max(clipped.left, source.left - x);
        // Sheet column c lands on scratch column x + c - source.left. With source.left 100, x 10
        // and a scratch 256 wide, columns 90 up to but not including 346 fit, and the sheet's own
        // limits narrow that further.
        int endColumn = std::min(clipped.right, source.left - x + scratchWidth);
        // A packed sheet gives up the rows of the frame first.
        std::vector<TColor32> rows;
        if (mSheetPacked && firstColumn < endColumn && clipped.top < clipped.bottom) {
            // Holds just the visible part of the frame, row after row without gaps, starting at
            // clipped.top. The test above also keeps an empty or inverted rectangle from becoming
            // a huge unsigned size.
            rows.resize(size_t(endColumn - firstColumn) * size_t(clipped.bottom - clipped.top));
            mSheetPacked->Read(firstColumn, clipped.top, endColumn, clipped.bottom, rows.data(),
                               size_t(endColumn - firstColumn));
        }
        for (int j = clipped.top; j < clipped.bottom && firstColumn < endColumn; ++j) {
            // Measured from the uncut rectangle, so a clipped frame keeps its place: with
            // source.top -5 and y 3, sheet row 0 lands on row 8.
            int dy = y + j - source.top;
            if (dy < 0 || dy >= scratchHeight) {
                continue;
            }
            int dx = x + firstColumn - source.left;
            TColor32 const* row =
                mSheetPacked
                    ? rows.data() + size_t(j - clipped.top) * size_t(endColumn - firstColumn)
                    : mSheetPixels + size_t(j) * size_t(mSheetWidth) + firstColumn;
            TintCustomerPixelRow(row, pixels + size_t(dy) * pitch + size_t(dx),
                                 endColumn - firstColumn, mTint);
        }
        scratch->Unlock();
    }
    int w = int(std::min(scratch->GetWidth(), mFrameTexture->GetWidth()));
    int h = int(std::min(scratch->GetHeight(), mFrameTexture->GetHeight()));
    TRect all(0, 0, w, h);
    // Copies the whole common area rather than only the frame, so the cleared margins go along. If
    // the lock failed, the result is fully transparent.
    scratch->CopyPixels(0, 0, &all, mFrameTexture);
}

void TCustomerAnimation::Draw(TDrawSpec const& parent, int depth) {
    (void)depth;
    // Nothing appears until an upload has supplied a texture.
    if (!IsVisible() || !mFrameTexture) {
        return;
    }
    TDrawSpec spec = mDrawSpec.GetRelative(parent);
    spec.mFlags |= TDrawSpec::kUseCenter;
    // Mirroring needs the centre measured from the other edge: width 80 and centre 30 give 50. The
    // halving drops an odd pixel, so width 81 gives 50 too.
    spec.mCenter.x = (spec.mFlags & TDrawSpec::kMirrorX)
                         ? float(2 * (mFrameTexture->GetWidth() / 2)) - mCenter.x
                         : mCenter.x;
    spec.mCenter.y = (spec.mFlags & TDrawSpec::kMirrorY)
                         ? float(2 * (mFrameTexture->GetHeight() / 2)) - mCenter.y
                         : mCenter.y;
    mFrameTexture->DrawSprite(spec);
}

str TCustomerAnimation::CreateCacheHandle(str file, TColor32 tint, int frame) {
    // File "a.anm", tint value 255 and frame 3 give "a.anm(255)[3]". A null string pointer is
    // replaced by empty text before it reaches the format.
    return str::getFormatted("%s(%u)[%d]", file.c_str() ? file.c_str() : "",
                             unsigned(tint.value), frame);
}

void TCustomerAnimation::AddCachedTexture(str file, TColor32 tint, int frame,
                                          boost::shared_ptr<TTexture> texture) {
    TCustomerAnimationManager* manager = TCustomerAnimationManager::GetInstance();
    if (manager) {
        manager->mFrameTextures[CreateCacheHandle(file, tint, frame)] = texture;
    }
}

boost::shared_ptr<TTexture> TCustomerAnimation::GetCachedTexture(str file, TColor32 tint,
                                                                 int frame) {
    TCustomerAnimationManager* manager = TCustomerAnimationManager::GetInstance();
    if (!manager) {
        // Looks like a miss to the caller, just as an unknown key does.
        return boost::shared_ptr<TTexture>();
    }
    auto it = manager->mFrameTextures.find(CreateCacheHandle(file, tint, frame));
    return it == manager->mFrameTextures.end() ? boost::shared_ptr<TTexture>() : it->second;
}

// The bundle of one figure.

namespace {

// Expects the value on top of the Lua stack and removes it. The name is pushed above the value and
// then moved below it, because lua_settable wants the key under the value and pops both.
void SetGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

TClock* GameClock() { return gSettings ? &gSettings->mGameClock : nullptr; }

boost::shared_ptr<TAnimatedSprite> Smoke(char const* animation) {
    // The sprite is returned even when its art is missing, only without a texture.
    boost::shared_ptr<TAnimatedSprite> smoke = TAnimatedSprite::Create(0);
    smoke->SetClock(GameClock());
    boost::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(animation, "", "");
    if (texture) {
        smoke->SetTexture(texture);
    }
    return smoke;
}

}  // namespace

TCustomerAnimations::TCustomerAnimations() : mStartFrame(0) {}

TCustomerAnimations::~TCustomerAnimations() {}

void TCustomerAnimations::LoadAnimations(str folder, eCustomerColors colour) {
    mBody = TCustomerAnimation::Create(
        folder + "/anim.anm", TColor32(TCustomerSettings::GetCustomerColor(colour)), "", 0);
    // Only a body with art has a script; without one every Play is a no-op.
    if (mBody->GetAnimatedTexture()) {
        TScript* script = mBody->GetScript();
        lua_State* L = script ? script->GetState() : nullptr;
        if (L) {
            // The closure carries this object's address, so the bundle must outlive any call the
            // script makes. Copying is disabled in the class, which keeps that address the only
            // one.
            lua_pushdirectclosure(L, this, &TCustomerAnimations::PlayScriptedSound);
            SetGlobal(L, "PlayScriptedSound");
            // Without a profile this global is not set, so a script can rely on it only when
            // gSettings existed at loading.
            if (gSettings) {
                lua_pushdirectclosure(L, gSettings, &TSettings::PlayAnimation);
                SetGlobal(L, "PlayRegisteredAnim");
            }
        }
    }
    mLegs = TTexture::Get(folder + "/legs_base", 0);
    mLegsTint = TTexture::Get(folder + "/legs_tint", 0);
    mBody->SetClock(GameClock());
    mAngerSmoke = Smoke("ui/angersmoke.anm");
    mLeaveSmoke = Smoke("ui/leavesmoke.anm");
    mMenu = TTexture::Get("accessories/menu_up", 0);
    // Used at once, so the restaurant settings must be in place before a figure loads its art.
    TRestaurantSettings* restaurant = TRestaurantSettings::GetInstance();
    mCup = TTexture::Get(
        restaurant->GetStationAsset(TRestaurantSettings::kDrinkStation) + "_customercup", 0);
}

int TCustomerAnimations::PlayRegularAnim(str name) {
    // Recorded before the body is tested, so mCurrentAnimation names the last request even when
    // there was nothing to play it on.
    mCurrentAnimation = name;
    if (!mBody) {
        mStartFrame = 0;
        return 0;
    }
    mBody->Play(name);
    mStartFrame = mBody->GetCurrentFrame();
    return mStartFrame;
}

void TCustomerAnimations::PlayScriptedSound(str name) {
    // A replay runs the same scripts but stays silent here.
    if (gSettings && gSettings->mReplaying) {
        return;
    }
    boost::shared_ptr<TSound> sound = TSound::Get(name, true, 1000);
    if (sound) {
        sound->Play(false);
    }
}

// The level intro's doodle.

boost::shared_ptr<TCustomerAnimation> CreateCustomerDoodle(str name) {
    // The remainder is 0 to 4, so the first five values of the enum must be the customer colours.
    eCustomerColors colour = eCustomerColors(TSettings::NonLogicRandom() % 5u);
    return TCustomerAnimation::Create(name, TColor32(TCustomerSettings::GetCustomerColor(colour)),
                                      "", 0);
}

void DrawCustomerDoodle(TCustomerAnimation& doodle, TDrawSpec spec) {
    boost::shared_ptr<TAnimatedTexture> animated = doodle.GetAnimatedTexture();
    if (!animated) {
        return;
    }
    float height = float(animated->GetHeight());
    // Only shrinks: a height of 250 is scaled by 0.5, while 100 stays as it is. The spec was
    // passed by value, so the caller's matrix is untouched.
    if (height > 125.0f) {
        spec.mMatrix.Scale(125.0f / height);
    }
    doodle.Draw(spec, -1);
}
