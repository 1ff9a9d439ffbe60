/*
 * Shows an animation while holding only the current frame in a texture of its own. Initialize
 * takes the frame rectangles from the animation file and loads the sheet. The update task then
 * calls UploadToVRAM, which finds the frame's texture in the shared cache or copies it from the
 * sheet, and works out the centre. Draw uses only that texture and centre, so nothing appears
 * until an upload has succeeded. After a refresh the uploaded frame number is forgotten, which
 * makes the next upload fetch the frame again.
 */
#include "people/ram_animation.h"

#include <algorithm>

#include "files/file.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"

char const* const TRamAnimation::kPlaceholderImage = "ramanimation.png";
std::map<str, boost::shared_ptr<TTexture>> TRamAnimation::sTextureCache;

namespace {

bool Contains(str const& text, char const* what) { return text.find(str(what)) >= 0; }

}  // namespace

TRamAnimationUpdate::TRamAnimationUpdate(TRamAnimation* animation)
    : TAnimTask(nullptr), mAnimation(animation) {
    Pause();
    RunOnDraw(true);
}

bool TRamAnimationUpdate::Animate() {
    mAnimation->UploadToVRAM();
    return true;
}

bool TRamAnimationRefresh::DoTask() {
    // Without this, an animation resting on one frame would look already uploaded and be skipped.
    // The old frame texture stays in use until that upload.
    mAnimation->ForgetUploadedFrame();
    return true;
}

boost::shared_ptr<TRamAnimation> TRamAnimation::Create(str animationFile, str textureName,
                                                       int layer, str maskFile) {
    boost::shared_ptr<TRamAnimation> animation(new TRamAnimation(layer));
    animation->Initialize(animationFile, textureName, maskFile);
    return animation;
}

TRamAnimation::TRamAnimation(int layer)
    : TAnimatedSprite(layer), mUploadedFrame(-1), mCenter(0, 0), mUpdateTask(nullptr),
      mRefreshListener(nullptr), mFrameOffset(0), mLargestWidth(0), mLargestHeight(0) {
    // Both tasks keep a raw pointer to this animation, so they must not outlive it; the destructor
    // takes them back.
    mUpdateTask = new TRamAnimationUpdate(this);
    mRefreshListener = new TRamAnimationRefresh(this);
    TPlatform* platform = TPlatform::GetInstance();
    if (platform) {
        platform->AdoptTask(mUpdateTask);
        platform->AdoptTextureRefreshListener(mRefreshListener);
    }
}

TRamAnimation::~TRamAnimation() {
    TPlatform* platform = TPlatform::GetInstance();
    // Without a platform nobody took the tasks: they are ours to delete.
    if (!platform || platform->OrphanTask(mUpdateTask)) {
        delete mUpdateTask;
    }
    if (!platform || platform->OrphanTextureRefreshListener(mRefreshListener)) {
        delete mRefreshListener;
    }
    mFrameTexture.reset();
    mSheet.reset();
    mFrameSource.reset();
}

void TRamAnimation::Initialize(str animationFile, str textureName, str maskFile) {
    boost::shared_ptr<TAnimatedTexture> animated =
        TAnimatedTexture::Get(animationFile, kPlaceholderImage, "");
    SetTexture(animated);
    mAnimationFile = animationFile;
    if (animated) {
        mLargestWidth = 0;
        mLargestHeight = 0;
        for (int i = 0; i < animated->GetNumFrames(); ++i) {
            TRect rect = animated->GetFrameRect(i);
            // The two sides are measured separately: frames of 40x60 and 50x30 give 50x60, a size
            // that holds every frame.
            mLargestWidth = std::max(mLargestWidth, int(rect.right - rect.left));
            mLargestHeight = std::max(mLargestHeight, int(rect.bottom - rect.top));
        }
    }

    str sheet = textureName;
    if (sheet.length() == 0) {
        sheet = animationFile;
        if ((Contains(animationFile, ".xml") || Contains(animationFile, ".anm")) &&
            animationFile.length() >= 4) {
            // Both extensions are four characters long with their dot, so "cook.anm" becomes
            // "cook".
            sheet = animationFile.substr(0, int(animationFile.length()) - 4);
        }
    }
    // Options after '?' are not part of the file name, so the existence test uses the part before
    // it. "cook" becomes "cook?slow" and "cook?a" becomes "cook?a,slow".
    int query = sheet.find('?');
    str base = query >= 0 ? sheet.substr(0, query) : sheet;
    sheet += query >= 0 ? ",slow" : "?slow";
    if (!TFile::Exists(base + ".png")) {
        // A sheet not found under its own name is sought beside the animation: "people/cook.anm"
        // with sheet "red" gives "people/red?slow".
        int slash = animationFile.find('/', str::kBackwards);
        str folder = slash >= 0 ? animationFile.substr(0, slash) : animationFile;
        sheet = folder + "/" + sheet;
    }

    mSheet.reset();
    if (maskFile.length() > 0 && TFile::Exists(maskFile)) {
        mSheet = TTexture::GetMerged(sheet, maskFile, 0);
        if (!mSheet) {
            // When the merge gives nothing, the plain sheet is used without its mask.
            mSheet = TTexture::Get(sheet, 0);
        }
    } else {
        mSheet = TTexture::Get(sheet, 0);
    }
}

void TRamAnimation::UploadToVRAM() {
    boost::shared_ptr<TAnimatedTexture> animated = GetAnimatedTexture();
    if (!IsVisible() || !animated || !mSheet) {
        return;
    }
    // With a frame source this sprite follows the other's frame: source frame 4 and offset 10 show
    // frame 14.
    int frame = mFrameSource ? mFrameSource->GetCurrentFrame() + mFrameOffset : GetCurrentFrame();
    animated->SetCurrentFrame(frame);
    TRect rect = animated->GetFrameRect(frame);
    // A frame of none (below 0) has no pixels either.
    if (frame == mUploadedFrame || frame < 0 || frame >= animated->GetNumFrames() ||
        TRenderer::GetInstance()->InDraw()) {
        return;
    }
    mFrameTexture = GetCachedTexture(mAnimationFile, frame, mTint);
    int frameWidth = rect.right - rect.left;
    int frameHeight = rect.bottom - rect.top;
    // Smaller frames are centred in the common size: a frame 40 wide in a texture 50 wide starts
    // at x 5.
    int dx = (mLargestWidth - frameWidth) / 2;
    int dy = (mLargestHeight - frameHeight) / 2;
    if (!mFrameTexture) {
        boost::shared_ptr<TTexture> texture =
            TTexture::Create(unsigned(mLargestWidth), unsigned(mLargestHeight), mSheet->HasAlpha());
        if (texture) {
            // The copy covers only the frame's own rectangle, so the margin around a smaller frame
            // has to be blanked first.
            texture->Clear();
            mSheet->CopyPixels(dx, dy, &rect, texture);
            AddCachedTexture(mAnimationFile, frame, texture, mTint);
        }
        mFrameTexture = texture;
    }
    // This is recorded even when no texture could be made; the next try comes with another frame,
    // a new tint or a refresh.
    mUploadedFrame = frame;
    TPoint reg = animated->GetRegistrationPoint(frame);
    unsigned width = mFrameTexture ? mFrameTexture->GetWidth() : 0;
    unsigned height = mFrameTexture ? mFrameTexture->GetHeight() : 0;
    // The registration point is relative to the frame, so the margin is added: 20 in a frame 40
    // wide becomes 25 in a texture 50 wide.
    mCenter.x = float(reg.x) + float((width - unsigned(frameWidth)) >> 1);
    mCenter.y = float(reg.y) + float((height - unsigned(frameHeight)) >> 1);
}

void TRamAnimation::Draw(TDrawSpec const& parent, int depth) {
    (void)depth;
    if (!IsVisible() || !mFrameTexture) {
        return;
    }
    TDrawSpec spec = mDrawSpec.GetRelative(parent);
    spec.mFlags |= TDrawSpec::kUseCenter;
    // Mirroring moves the centre to the other side: in a texture 50 wide, 20 becomes 30. An odd
    // width is rounded down to even first, so 51 also counts as 50.
    spec.mCenter.x = (spec.mFlags & TDrawSpec::kMirrorX)
                         ? float(2 * (mFrameTexture->GetWidth() >> 1)) - mCenter.x
                         : mCenter.x;
    spec.mCenter.y = (spec.mFlags & TDrawSpec::kMirrorY)
                         ? float(2 * (mFrameTexture->GetHeight() >> 1)) - mCenter.y
                         : mCenter.y;
    mFrameTexture->DrawSprite(spec);
}

str TRamAnimation::GetHandle(str file, int frame, str tint) {
    char const* name = file.c_str() ? file.c_str() : "";
    if (tint.length() == 0) {
        return str::getFormatted("%s[%d]", name, frame);
    }
    return str::getFormatted("%s(%s)[%d]", name, tint.c_str(), frame);
}

boost::shared_ptr<TTexture> TRamAnimation::GetCachedTexture(str file, int frame, str tint) {
    // A lookup with find leaves the map alone on a miss, where operator[] would add an empty entry
    // and raise the cache size.
    auto it = sTextureCache.find(GetHandle(file, frame, tint));
    return it == sTextureCache.end() ? boost::shared_ptr<TTexture>() : it->second;
}

void TRamAnimation::AddCachedTexture(str file, int frame, boost::shared_ptr<TTexture> texture,
                                     str tint) {
    sTextureCache[GetHandle(file, frame, tint)] = texture;
}

void TRamAnimation::ClearCache() { sTextureCache.clear(); }
