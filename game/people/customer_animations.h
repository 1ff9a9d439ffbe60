// Customers in their party's colour from one sheet of art per type. The sheet's green pixels
// are a colour key: when a frame is first shown in a colour, its pixels are cut from a memory
// copy of the sheet into a shared scratch texture, the keyed pixels take the colour scaled by
// their green, and the result becomes a frame texture of its own, cached by (file, colour,
// frame). The manager keeps the sheet copies, the scratch and the frame textures for the whole
// process; the frame textures are dropped at every level set-up.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>

#include "base/anim_task.h"
#include "base/color.h"
#include "base/rect.h"
#include "base/str.h"
#include "base/task.h"
#include "base/vec.h"
#include "graphics/animated_sprite.h"
#include "graphics/packed_pixels.h"
#include "lua/lua_bind.h"
#include "people/customer_types.h"

class TCustomerAnimation;
class TTexture;

// One key-coloured source pixel in the tint; any other pixel unchanged. Alpha 0 stays
// transparent (0), whatever its colour.
TColor32 TintCustomerPixel(TColor32 source, TColor32 tint);
// The same over a row: destination pixels of transparent sources are left as they are.
void TintCustomerPixelRow(TColor32 const* source, TColor32* destination, int count,
                          TColor32 tint);

// One cached sheet: width x height pixels in rows of width, or, for a sheet mostly of
// transparent black, only its other pixels (pixels null).
struct TCustomerAnimationPixels {
    TColor32* pixels = nullptr;
    int32_t width = 0;
    // Kept so that a frame rectangle of a damaged animation is cut to the sheet.
    int32_t height = 0;
    TPackedPixels packed;
};

class TCustomerAnimationManager {
public:
    static char const* const kScratchTexture;

    // Releases an existing manager, then makes a new empty one.
    static void Initialize();
    // Frees the sheets and textures; nothing without a manager.
    static void Release();
    static TCustomerAnimationManager* GetInstance();

    // Fetched on first use.
    boost::shared_ptr<TTexture> GetScratchTexture();
    // At every level set-up and every cache clear of play; sheets and scratch stay.
    void ClearFrameTextures() { mFrameTextures.clear(); }

    std::map<str, TCustomerAnimationPixels> mSheets;
    boost::shared_ptr<TTexture> mScratch;
    // Counts the managers made, so that an animation older than this one takes its sheet
    // again instead of reading pixels its manager freed.
    unsigned mGeneration = 0;
    std::map<str, boost::shared_ptr<TTexture>> mFrameTextures;

private:
    TCustomerAnimationManager() {}
    bool mScratchReported = false;
    ~TCustomerAnimationManager();
    TCustomerAnimationManager(TCustomerAnimationManager const&) = delete;
    TCustomerAnimationManager& operator=(TCustomerAnimationManager const&) = delete;
};

extern TCustomerAnimationManager* gCustomerAnimationManager;

// Uploads the animation's frame in the draw pass, before the frame begins.
class TCustomerAnimationUpdate : public TAnimTask {
public:
    explicit TCustomerAnimationUpdate(TCustomerAnimation* animation);
    bool Animate() override;

private:
    TCustomerAnimation* mAnimation;
};

// After textures were lost: the next draw pass uploads the frame again.
class TCustomerAnimationRefresh : public TTask {
public:
    explicit TCustomerAnimationRefresh(TCustomerAnimation* animation) : mAnimation(animation) {}
    bool DoTask() override;

private:
    TCustomerAnimation* mAnimation;
};

// An animated sprite that shows its frames tinted; it reports itself as an animated sprite.
class TCustomerAnimation : public TAnimatedSprite {
public:
    static char const* const kPlaceholderImage;

    // Needs a manager.
    static boost::shared_ptr<TCustomerAnimation> Create(str file, TColor32 tint, str texture,
                                                        int layer);

    TCustomerAnimation(int layer, TColor32 tint);
    ~TCustomerAnimation() override;

    void Initialize(str file, str texture);
    // Only between frames (never while the renderer draws), visible, and with sheet pixels.
    virtual void UploadToVRAM();
    // The frame rectangle of the sheet, tinted, at (x, y) of the frame texture.
    void CopyTintedPixels(TRect source, int x, int y);
    void Draw(TDrawSpec const& parent, int depth) override;

    static str CreateCacheHandle(str file, TColor32 tint, int frame);
    static void AddCachedTexture(str file, TColor32 tint, int frame,
                                 boost::shared_ptr<TTexture> texture);
    static boost::shared_ptr<TTexture> GetCachedTexture(str file, TColor32 tint, int frame);

    void ForgetShownFrame() { mShownFrame = -1; }
    boost::shared_ptr<TTexture> GetFrameTexture() const { return mFrameTexture; }
    int GetShownFrame() const { return mShownFrame; }
    TVec2 GetCenter() const { return mCenter; }
    TColor32 GetTint() const { return mTint; }
    str GetFile() const { return mFile; }
    bool HasSheet() const { return mSheetPixels != nullptr || mSheetPacked != nullptr; }
    int GetFrameWidth() const { return mFrameWidth; }
    int GetFrameHeight() const { return mFrameHeight; }
    TCustomerAnimationUpdate* GetUpdateTask() const { return mUpdateTask; }

private:
    boost::shared_ptr<TTexture> mFrameTexture;
    int32_t mShownFrame;
    TVec2 mCenter;
    TCustomerAnimationUpdate* mUpdateTask;
    TCustomerAnimationRefresh* mRefreshTask;
    TColor32 mTint;
    TColor32* mSheetPixels;
    TPackedPixels const* mSheetPacked = nullptr;
    int32_t mSheetWidth;
    int32_t mSheetHeight;
    str mFile;
    int32_t mFrameWidth;
    int32_t mFrameHeight;
    // A frame reaching outside the sheet is reported once per animation.
    bool mClipReported;
    str mSheetName;
    unsigned mSheetGeneration;

    // The sheet's pixels from the manager, read from the file on first use; false (no
    // pixels) when it cannot be read.
    bool TakeSheet(TCustomerAnimationManager* manager);
};

// The animations and textures of one customer figure. The body's script gets
// "PlayScriptedSound" (bound here) and "PlayRegisteredAnim" (bound to the profile).
class TCustomerAnimations : public TLuaBoundObject {
public:
    TCustomerAnimations();
    ~TCustomerAnimations();
    TCustomerAnimations(TCustomerAnimations const&) = delete;
    TCustomerAnimations& operator=(TCustomerAnimations const&) = delete;

    // The body from folder + "/anim.anm" in the colour, the smokes on the game clock, the two
    // leg textures, the menu and the cup.
    void LoadAnimations(str folder, eCustomerColors colour);
    // Plays the named animation on the body; the result is the body's frame right after.
    int PlayRegularAnim(str name);
    // Plays the sound once; nothing when it is missing.
    void PlayScriptedSound(str name);

    boost::shared_ptr<TCustomerAnimation> mBody;
    boost::shared_ptr<TAnimatedSprite> mAngerSmoke;
    boost::shared_ptr<TAnimatedSprite> mLeaveSmoke;
    boost::shared_ptr<TTexture> mLegs;
    boost::shared_ptr<TTexture> mLegsTint;
    boost::shared_ptr<TTexture> mMenu;
    boost::shared_ptr<TTexture> mCup;
    str mCurrentAnimation;
    int mStartFrame;
};

// The level intro's picture of a customer: an animation named with "customers/" in one of the
// five customer colours (cosmetic draw), drawn at most 125 pixels high. The doodle window
// makes and draws it through these.
boost::shared_ptr<TCustomerAnimation> CreateCustomerDoodle(str name);
void DrawCustomerDoodle(TCustomerAnimation& doodle, TDrawSpec spec);
