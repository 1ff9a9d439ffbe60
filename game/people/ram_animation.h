// Memory-held animations: an animated sprite whose sheet stays in main memory (loaded "slow");
// only the frame being shown is copied into a texture of its own, the size of the largest
// frame. Frame textures are shared by every animation of the same file and tint through a
// cache keyed by file, tint and frame; untinted animations share by file and frame.
#pragma once

#include <map>

#include <boost/shared_ptr.hpp>

#include "base/anim_task.h"
#include "base/str.h"
#include "base/task.h"
#include "base/vec.h"
#include "graphics/animated_sprite.h"

class TRamAnimation;
class TTexture;

// Uploads the animation's frame in the draw pass, before the frame begins.
class TRamAnimationUpdate : public TAnimTask {
public:
    explicit TRamAnimationUpdate(TRamAnimation* animation);
    bool Animate() override;

private:
    TRamAnimation* mAnimation;
};

// After textures were lost: the next upload fetches or rebuilds the frame texture.
class TRamAnimationRefresh : public TTask {
public:
    explicit TRamAnimationRefresh(TRamAnimation* animation) : mAnimation(animation) {}
    bool DoTask() override;

private:
    TRamAnimation* mAnimation;
};

class TRamAnimation : public TAnimatedSprite {
public:
    static boost::shared_ptr<TRamAnimation> Create(str animationFile, str textureName, int layer,
                                                   str maskFile);

    explicit TRamAnimation(int layer);
    ~TRamAnimation() override;

    char const* GetTypeName() const override { return "TRamAnimation"; }

    void Initialize(str animationFile, str textureName, str maskFile);
    // Never while the renderer draws: frames are copied only between frames.
    virtual void UploadToVRAM();
    void Draw(TDrawSpec const& parent, int depth) override;

    // "%s[%d]" untinted; a tinted sheet's frames carry the tint's name: "%s(%s)[%d]".
    static str GetHandle(str file, int frame, str tint = str());
    static boost::shared_ptr<TTexture> GetCachedTexture(str file, int frame, str tint = str());
    static void AddCachedTexture(str file, int frame, boost::shared_ptr<TTexture> texture,
                                 str tint = str());
    // Textures still shown stay alive with their animations.
    static void ClearCache();
    static size_t GetCacheSize() { return sTextureCache.size(); }

    void SetFrameSource(boost::shared_ptr<TAnimatedSprite> source, int offset) {
        mFrameSource = source;
        mFrameOffset = offset;
    }
    void ForgetUploadedFrame() { mUploadedFrame = -1; }
    // The colour the holder painted the sheet in; empty for an untinted sheet. The next
    // upload fetches the frame of that tint.
    void SetTint(str tint) {
        mTint = tint;
        mUploadedFrame = -1;
    }
    str GetTint() const { return mTint; }

    boost::shared_ptr<TTexture> GetSheet() const { return mSheet; }
    boost::shared_ptr<TTexture> GetFrameTexture() const { return mFrameTexture; }
    int GetUploadedFrame() const { return mUploadedFrame; }
    TVec2 GetCenter() const { return mCenter; }
    int GetLargestWidth() const { return mLargestWidth; }
    int GetLargestHeight() const { return mLargestHeight; }
    str GetAnimationFile() const { return mAnimationFile; }
    TRamAnimationUpdate* GetUpdateTask() const { return mUpdateTask; }

    // The placeholder sheet that keeps the animation system from loading the real one.
    static char const* const kPlaceholderImage;

private:
    boost::shared_ptr<TTexture> mSheet;
    boost::shared_ptr<TTexture> mFrameTexture;
    int mUploadedFrame;
    TVec2 mCenter;
    TRamAnimationUpdate* mUpdateTask;
    TRamAnimationRefresh* mRefreshListener;
    boost::shared_ptr<TAnimatedSprite> mFrameSource;
    int mFrameOffset;
    int mLargestWidth;
    int mLargestHeight;
    str mAnimationFile;
    str mTint;

    static std::map<str, boost::shared_ptr<TTexture>> sTextureCache;
};
