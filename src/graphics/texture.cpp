/*
 * Turns image names into cached textures and draws, copies and saves them. A request builds a
 * handle from name and flags and looks it up; on a miss it registers an empty texture, sets flags
 * on its data and calls LoadFile, which reads those flags, so they must be set first. LoadFile
 * splits off options, settles the file extension, decodes into a square buffer, merges a mask and
 * fills a surface. PNG pixels may come from a worker thread's earlier decoding, shared through one
 * set of preloads. An empty mName marks a texture that was not loaded from a file.
 */
#include "graphics/texture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/debug.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "files/file_preload.h"
#include "graphics/display_handler.h"
#include "graphics/image_file.h"
#include "graphics/renderer.h"
#include "platform/platform.h"

namespace {

// Surfaces on the graphics card are at most this many pixels a side; larger images need a
// software surface (the option "slow").
constexpr unsigned int kMaxSurfaceSide = 1024;

// Doubles from 1 until n is reached: 300 gives 512, 256 stays 256, and both 0 and 1 give 1.
unsigned int PowerOfTwoAtLeast(unsigned int n) {
    unsigned int side = 1;
    while (side < n) {
        side <<= 1;
    }
    return side;
}

bool Contains(str const& text, char const* what) { return text.find(str(what)) >= 0; }

// The length is compared first because it is unsigned: for a text shorter than the suffix the
// subtraction would wrap round to a huge offset.
bool EndsWith(str const& text, char const* suffix) {
    str tail(suffix);
    unsigned int length = text.length();
    return length >= tail.length() && text.substr(length - tail.length()) == tail;
}

// The name under which a texture without a file is registered.
str UnnamedHandle(TTexture const* texture) {
    // The address is unique only while the texture lives. InternalNew registers under this string
    // and the destructor builds it again to remove the entry, so both must go through this
    // function.
    return str::getFormatted("%lx:tex:r",
                             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(texture)));
}

// A decoded square buffer, freed by the decoder that made it.
struct TDecodedImage {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int side = 0;
    // Picks the decoder that frees the pixels, so it has to be set before any pixels are stored.
    bool png = false;

    TDecodedImage() {}
    TDecodedImage(TDecodedImage const&) = delete;
    TDecodedImage& operator=(TDecodedImage const&) = delete;
    ~TDecodedImage() {
        if (!pixels) {
            return;
        }
        if (png) {
            EzPngFreeImage(pixels);
        } else {
            EzJpegFreeImage(pixels);
        }
    }

    // Holds side x side pixels in rows of side pixels, not of width pixels.
    TColor32* Pixels() const { return reinterpret_cast<TColor32*>(pixels); }
};

// A PNG file decoded on a worker thread.
struct TPreloadedPng {
    TPreloadedPng() = default;
    TPreloadedPng(TPreloadedPng const&) = delete;
    TPreloadedPng& operator=(TPreloadedPng const&) = delete;
    ~TPreloadedPng() {
        // Null once TakePreloadedPng has moved the pixels into an image; otherwise a preload that
        // nobody took frees them here.
        if (pixels) {
            EzPngFreeImage(pixels);
        }
    }

    bool decoded = false;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int side = 0;
    int hasAlpha = 0;
};

// Built on first use and shared by the start, the take and the drop of preloads.
TFilePreloads<TPreloadedPng>& ImagePreloads() {
    static TFilePreloads<TPreloadedPng> sPreloads;
    return sPreloads;
}

// The preloaded pixels of the file, while its name still leads where it led.
bool TakePreloadedPng(str const& name, TDecodedImage* image, int* hasAlpha) {
    std::unique_ptr<TPreloadedPng> preload = ImagePreloads().Take(name, name);
    // A missing or failed preload is no error: Decode then loads the file itself.
    if (!preload || !preload->decoded) {
        return false;
    }
    image->pixels = preload->pixels;
    // Ownership passes to the image. Without this the preload's destructor would free the same
    // pixels at the end of this function.
    preload->pixels = nullptr;
    image->width = preload->width;
    image->height = preload->height;
    image->side = preload->side;
    *hasAlpha = preload->hasAlpha;
    return true;
}

// Decodes by the name: ".png" anywhere is PNG, else ".jpg" is JPEG. *decodable is false for a
// name of neither kind.
bool Decode(str const& name, TDecodedImage* image, int* hasAlpha, bool* decodable) {
    *decodable = true;
    if (Contains(name, ".png")) {
        // Set before either source delivers pixels, because the image's destructor goes by it. The
        // JPEG branch relies on the default of false.
        image->png = true;
        if (TakePreloadedPng(name, image, hasAlpha)) {
            return true;
        }
        unsigned long reserved = 0;
        return EzPngLoadImage(name.c_str(), &image->pixels, &image->width, &image->height,
                              &image->side, &reserved, hasAlpha);
    }
    if (Contains(name, ".jpg")) {
        *hasAlpha = 0;
        return EzJpegLoadImage(name.c_str(), &image->pixels, &image->width, &image->height,
                               &image->side);
    }
    *decodable = false;
    return false;
}

}  // namespace

// ---- TTextureData ----

bool TTextureData::LoadFile(char const* name, char const* mask) {
    str given(name ? name : "");
    str file = given;
    str options;
    // The last '?' separates the options, which keep their '?' so that they can be appended again:
    // "hero?mipmap" becomes "hero" and "?mipmap". Options are then found by plain substring
    // search.
    int question = given.find('?', str::kBackwards);
    if (question >= 0) {
        options = given.substr(static_cast<unsigned int>(question));
        file = given.substr(0, question);
    }
    // A software surface is also simple, so DrawSprite refuses it and its height need not be
    // squared.
    if (Contains(options, "slow")) {
        mFlags |= kSoftware | kSimple;
    }
    if (Contains(options, "simple")) {
        mFlags |= kSimple;
    }
    // Dropping kAlphaFromFile keeps the decoded file from overruling the option further down.
    if (Contains(options, "alpha")) {
        mFlags |= kAlpha;
        mFlags &= uint8_t(~kAlphaFromFile);
    }
    if (Contains(options, "mipmap")) {
        mFlags |= kMipmap;
    }

    // Images try PNG first, masks JPEG first.
    if (!TFile::Exists(file)) {
        // A name without a known extension is retried with each one, options put back behind it:
        // "hero?mipmap" tries "hero.png?mipmap", then "hero.jpg?mipmap". The recursion goes one
        // step only, since the new name contains an extension. The JPEG is also tried when the PNG
        // exists but fails to load.
        if (!Contains(file, ".png") && !Contains(file, ".jpg")) {
            return LoadFile((file + ".png" + options).c_str(), mask) ||
                   LoadFile((file + ".jpg" + options).c_str(), mask);
        }
        return false;
    }
    str maskName(mask ? mask : "");
    if (maskName.length() != 0 && !TFile::Exists(maskName)) {
        if (!Contains(maskName, ".png") && !Contains(maskName, ".jpg")) {
            // Passes the full given name, not the stripped one, so the options are read again in
            // the nested call.
            return LoadFile(given.c_str(), (maskName + ".jpg").c_str()) ||
                   LoadFile(given.c_str(), (maskName + ".png").c_str());
        }
        return false;
    }

    // Frees its pixels on each return below, so the error paths need no clean-up of their own.
    TDecodedImage image;
    int hasAlpha = 0;
    bool decodable = false;
    if (Contains(file, ".png")) {
        if (!Decode(file, &image, &hasAlpha, &decodable)) {
            WriteDbg("Texture image %s could not be decoded", file.c_str());
            return false;
        }
        // Without kAlphaFromFile the caller or an option has settled kAlpha, and what the PNG
        // holds does not matter.
        if (mFlags & kAlphaFromFile) {
            mFlags = hasAlpha ? uint8_t(mFlags | kAlpha) : uint8_t(mFlags & ~kAlpha);
        }
    } else if (Contains(file, ".jpg")) {
        // A companion mask beside a JPEG: "x.jpg" takes "x.mask.png".
        str companion = file.substr(0, file.find(str(".jpg"), str::kBackwards)) + ".mask.png";
        if (TPlatform::GetConfig(TPlatform::kAutoMergeMask, "").to_int() != 0 &&
            TFile::Exists(companion)) {
            mFlags = (mFlags & kAlphaFromFile) ? uint8_t(mFlags | kAlpha)
                                               : uint8_t(mFlags & ~kAlpha);
            // The companion takes the place of a mask passed by the caller.
            maskName = companion;
        }
        if (!Decode(file, &image, &hasAlpha, &decodable)) {
            WriteDbg("Texture image %s could not be decoded", file.c_str());
            return false;
        }
    } else {
        return false;
    }

    if (maskName.length() != 0) {
        TDecodedImage maskImage;
        int maskAlpha = 0;
        bool decoded = Decode(maskName, &maskImage, &maskAlpha, &decodable);
        // A mask whose name is of neither kind is skipped and the image loads without it; one that
        // should decode but does not fails the whole load.
        if (decodable && !decoded) {
            WriteDbg("Texture mask %s could not be decoded", maskName.c_str());
            return false;
        }
        // A mask of another size is ignored.
        if (decoded && maskImage.side == image.side) {
            TColor32* pixels = image.Pixels();
            TColor32 const* masks = maskImage.Pixels();
            // Runs over the whole square, padding included. Equal sides make one index address the
            // same place in both buffers.
            for (size_t i = 0, n = size_t(image.side) * size_t(image.side); i < n; ++i) {
                pixels[i].SetAlpha(masks[i].Red());
            }
        }
    }

    unsigned int side = static_cast<unsigned int>(image.side);
    // A square surface takes the full side as its height. Otherwise the height shrinks to the
    // power of two that holds the image: 300x100 in a buffer of side 512 needs 512x128, and the
    // upload reads just the first 128 rows.
    bool square = !(mFlags & kSimple) && TRenderer::GetInstance()->GetTextureSquareFlag();
    unsigned int textureHeight =
        square ? side : PowerOfTwoAtLeast(static_cast<unsigned int>(image.height));
    if ((side > kMaxSurfaceSide || textureHeight > kMaxSurfaceSide) && !(mFlags & kSoftware)) {
        WriteDbg("Texture image %s is %dx%d: over %u pixels a side it needs the option \"slow\"",
                 file.c_str(), image.width, image.height, kMaxSurfaceSide);
        return false;
    }

    if (!CreateSurface(side, textureHeight, false)) {
        WriteDbg("No surface of %ux%u for the texture image %s", side, textureHeight,
                 file.c_str());
        return false;
    }
    // Recorded only after the surface exists, so a failed load leaves the name empty.
    mName = given;
    mMaskName = maskName;
    mWidth = static_cast<unsigned int>(image.width);
    mHeight = static_cast<unsigned int>(image.height);
    // Half of the unused space, rounded down: 300 in 512 gives 106, and 100 in 128 gives 14.
    // GetInternalSize works back from these values to the surface size.
    mXPadding = (side - mWidth) / 2;
    mYPadding = (textureHeight - mHeight) / 2;
    FillSurface(side, textureHeight, image.Pixels());
    return true;
}

// Decode asks for the preload by the file name without options and with its extension, so the
// preload must be started under exactly that form. Names without ".png" are left to the normal
// load.
void TTexture::PreloadImage(str file) {
    if (!Contains(file, ".png")) {
        return;
    }
    // Without a thread the texture decodes it as before.
    ImagePreloads().Start(file, file,
                          [](TFile* handle, TPreloadedPng* png, std::atomic<bool> const*) {
                              png->decoded =
                                  EzPngDecodeQuietly(handle, &png->pixels, &png->width,
                                                     &png->height, &png->side, &png->hasAlpha);
                          });
}

size_t TTexture::DropPreloads() { return ImagePreloads().Drop(); }

// Backslashes become slashes so that both spellings share one texture. With alpha and mipmap,
// "ui\a.png" gives "ui/a.png:a:m:tex". The order of the suffixes is fixed, because the whole
// string is the cache key.
str TTextureData::TextureHandle(str name, bool alpha, bool mipmap, bool simple) {
    str handle = name;
    handle.replace("\\", "/", str::kReplaceAll);
    if (alpha) {
        handle += ":a";
    }
    if (mipmap) {
        handle += ":m";
    }
    if (simple) {
        handle += ":s";
    }
    return handle + ":tex";
}

// Image and mask both belong to the key, so one image merged with two masks makes two textures.
str TTextureData::TextureHandle(str name, str mask, bool mipmap, bool simple) {
    str handle = name + ":" + mask;
    if (mipmap) {
        handle += ":m";
    }
    if (simple) {
        handle += ":s";
    }
    return handle + ":tex";
}

// ---- TTexture ----

int TTexture::ClassId() {
    // Drawn once, on the first call; later calls return the same id.
    static int const sId = qzNewClassId();
    return sId;
}

TTexture::TTexture() : mData(nullptr) {
    TRenderer::GetInstance();
    mData = TDisplayHandler::GetInstance()->NewTextureData();
}

TTexture::~TTexture() {
    // Such a texture was registered under its address. The entry has to go now, since a later
    // texture could be allocated at the same address and would produce the same handle. The
    // manager may already be gone.
    if (mData && mData->mName.length() == 0) {
        TAssetManager* manager = TAssetManager::GetInstance();
        if (manager) {
            manager->RemoveAsset(UnnamedHandle(this));
        }
    }
    delete mData;
}

bool TTexture::IsKindOf(int classId) const {
    return classId == ClassId() || TAsset::IsKindOf(classId);
}

void TTexture::Release() {
    if (mData) {
        mData->Release();
    }
}

void TTexture::Restore() {
    if (mData) {
        mData->Restore();
    }
}

boost::shared_ptr<TTexture> TTexture::InternalGet(str handle) {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (!manager) {
        return boost::shared_ptr<TTexture>();
    }
    return TAsset::GetCast<TTexture>(manager->GetAsset(handle));
}

// Registers the texture before it has any pixels; the caller fills it afterwards. Without an asset
// manager the texture still works but is not cached.
boost::shared_ptr<TTexture> TTexture::InternalNew(str handle) {
    boost::shared_ptr<TTexture> texture(new TTexture());
    if (handle.length() == 0) {
        handle = UnnamedHandle(texture.get());
    }
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager) {
        manager->AddAsset(handle, texture);
    }
    return texture;
}

boost::shared_ptr<TTexture> TTexture::Get(str name, unsigned int flags) {
    // The alpha and mipmap flags are part of the handle, so the same file asked for with and
    // without them yields separate textures.
    str handle = TTextureData::TextureHandle(name, (flags & 2) != 0, (flags & 1) != 0, false);
    boost::shared_ptr<TTexture> texture = InternalGet(handle);
    if (texture) {
        return texture;
    }
    texture = InternalNew(handle);
    TTextureData* data = texture->mData;
    // Flag 2 wins over flag 4. With 4, kAlphaFromFile stays unset too, so an alpha channel in the
    // file does not turn kAlpha on.
    if (flags & 2) {
        data->mFlags |= TTextureData::kAlpha;
    } else if (flags & 4) {
        data->mFlags &= uint8_t(~TTextureData::kAlpha);
    } else {
        data->mFlags |= TTextureData::kAlphaFromFile;
    }
    if (flags & 1) {
        data->mFlags |= TTextureData::kMipmap;
    } else {
        data->mFlags &= uint8_t(~TTextureData::kMipmap);
    }
    if (!data->LoadFile(name.c_str(), nullptr)) {
        return boost::shared_ptr<TTexture>();
    }
    return texture;
}

boost::shared_ptr<TTexture> TTexture::GetSimple(str name) {
    // The ":s" suffix keeps this texture apart from a drawable one of the same file.
    str handle = TTextureData::TextureHandle(name, false, false, true);
    boost::shared_ptr<TTexture> texture = InternalGet(handle);
    if (texture) {
        return texture;
    }
    texture = InternalNew(handle);
    // LoadFile reads kSimple to skip the square surface, so it must be set beforehand.
    texture->mData->mFlags |= TTextureData::kSimple | TTextureData::kAlphaFromFile;
    if (!texture->mData->LoadFile(name.c_str(), nullptr)) {
        return boost::shared_ptr<TTexture>();
    }
    return texture;
}

boost::shared_ptr<TTexture> TTexture::GetMerged(str name, str mask, unsigned int flags) {
    str handle = TTextureData::TextureHandle(name, mask, (flags & 1) != 0, false);
    boost::shared_ptr<TTexture> texture = InternalGet(handle);
    if (texture) {
        return texture;
    }
    texture = InternalNew(handle);
    TTextureData* data = texture->mData;
    // kAlphaFromFile stays unset, so an image without alpha of its own cannot clear kAlpha: the
    // mask supplies the channel.
    data->mFlags |= TTextureData::kAlpha;
    if (flags & 1) {
        data->mFlags |= TTextureData::kMipmap;
    }
    if (!data->LoadFile(name.c_str(), mask.c_str())) {
        return boost::shared_ptr<TTexture>();
    }
    return texture;
}

boost::shared_ptr<TTexture> TTexture::Create(unsigned int width, unsigned int height, bool alpha) {
    // The empty handle registers the texture under its address, and its name stays empty, which
    // makes the destructor unregister it.
    boost::shared_ptr<TTexture> texture = InternalNew(str());
    if (alpha) {
        texture->mData->mFlags |= TTextureData::kAlpha;
    }
    if (!texture->mData->CreateSurface(width, height, true)) {
        WriteDbg("No surface of %ux%u for a new texture", width, height);
        return boost::shared_ptr<TTexture>();
    }
    return texture;
}

str TTexture::GetName() const {
    return mData ? mData->mName + "." + mData->mMaskName : str(".");
}

TPoint TTexture::GetInternalSize() const {
    if (!mData) {
        return TPoint();
    }
    // Adds the padding back on both sides. Padding was halved with rounding down, so an odd
    // difference loses one pixel: 301 in 512 has padding 105, which sums to 511, and rounding up
    // to even restores 512.
    unsigned int x = mData->mWidth + 2 * mData->mXPadding;
    unsigned int y = mData->mHeight + 2 * mData->mYPadding;
    return TPoint(int32_t((x + 1) & ~1u), int32_t((y + 1) & ~1u));
}

void TTexture::DrawSprite(float x, float y, float alpha, float scale, float rotation,
                          unsigned int flags) {
    if (!mData || !TRenderer::GetInstance()->In2d()) {
        return;
    }
    TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
    spec.mMatrix.Rotate(rotation);
    DrawSprite(spec);
}

// Builds a rectangle in image pixels around the origin, mirrors it by swapping corners and leaves
// position, turn and scale to the spec's matrix.
void TTexture::DrawSprite(TDrawSpec const& spec) {
    TRenderer* renderer = TRenderer::GetInstance();
    if (!mData || !renderer->In2d() || IsSimple()) {
        return;
    }

    int left = 0, top = 0, right = int(mData->mWidth), bottom = int(mData->mHeight);
    if (spec.mFlags & TDrawSpec::kUseSourceRect) {
        left = spec.mSourceRect[0];
        top = spec.mSourceRect[1];
        right = spec.mSourceRect[2];
        bottom = spec.mSourceRect[3];
    }
    // The corner is where the rectangle's top left lies relative to the drawing position. A 64x32
    // source gives (-32, -16), which centres it; with kUseCenter the point mCenter, counted from
    // that top left, lands on the position instead.
    TVec2 corner = (spec.mFlags & TDrawSpec::kUseCenter)
                       ? -spec.mCenter
                       : TVec2(float(left - right) * 0.5f, float(top - bottom) * 0.5f);
    float w = float(right - left);
    float h = float(bottom - top);
    // Goes round the edge from the top left, as a triangle fan needs.
    TVec2 corners[4] = {corner, corner + TVec2(w, 0), corner + TVec2(w, h), corner + TVec2(0, h)};
    // Only the positions swap while the texture coordinates keep their order, so the picture flips
    // inside the same rectangle, whatever the centre is.
    if (spec.mFlags & TDrawSpec::kMirrorY) {
        std::swap(corners[0].y, corners[2].y);
        std::swap(corners[1].y, corners[3].y);
    }
    if (spec.mFlags & TDrawSpec::kMirrorX) {
        std::swap(corners[0].x, corners[1].x);
        std::swap(corners[2].x, corners[3].x);
    }
    // Divides by the surface size, not the image size: an image 100 wide on a surface of 128 ends
    // at 0.78125, which keeps the padding out of the picture.
    float sw = float(mData->mSurfaceWidth);
    float sh = float(mData->mSurfaceHeight);
    TVec2 uv[2] = {TVec2(float(left) / sw, float(top) / sh),
                   TVec2(float(right) / sw, float(bottom) / sh)};

    TTransformedLitVert vertices[4];
    CreateVertsFromRect(TVec2(0, 0), vertices, corners, uv, spec.mMatrix, spec.mAlpha, spec.mTint);
    renderer->SetTexture(GetCast<TTexture>());
    // With kBlendInherit the renderer's current mode applies. A mode set here is not put back
    // after the draw.
    if (spec.mBlendMode != kBlendInherit) {
        renderer->SetBlendMode(EBlendMode(spec.mBlendMode));
    }
    TVertexSet set(vertices, 4);
    renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
}

void TTexture::CopyPixels(int x, int y, TRect const* source, boost::shared_ptr<TTexture> target) {
    if (!mData || TRenderer::GetInstance()->InDraw()) {
        return;
    }
    if (!source) {
        mData->CopyPixels(x, y, nullptr, target);
        return;
    }
    TRect clamped = *source;
    // Only the source is cut; x and y stay as given. A source from -10 to 20 copies 0 to 20, still
    // starting at x.
    clamped.left = std::max(clamped.left, 0);
    clamped.top = std::max(clamped.top, 0);
    clamped.right = std::min(clamped.right, int32_t(mData->mWidth));
    clamped.bottom = std::min(clamped.bottom, int32_t(mData->mHeight));
    mData->CopyPixels(x, y, &clamped, target);
}

bool TTexture::Save(str file, float quality) {
    // The suffix decides: "shot.jpg.png" is a PNG.
    bool jpeg = EndsWith(file, ".jpg");
    if (!jpeg && !EndsWith(file, ".png")) {
        WriteDbg("TTexture::Save only supports .jpg and .png files");
        return false;
    }
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!Lock(&pixels, &pitch)) {
        return false;
    }
    unsigned char const* rows = reinterpret_cast<unsigned char const*>(pixels);
    int width = int(GetWidth());
    int height = int(GetHeight());
    // The pitch counts pixels of four bytes and may exceed the width, so the encoder needs both: a
    // pitch of 512 makes rows of 2048 bytes.
    int rowBytes = int(pitch * 4);
    bool saved = jpeg ? EzJpegSaveImage(file.c_str(), quality, width, height, rowBytes, rows)
                      : EzPngSaveImage(file.c_str(), quality, width, height, rowBytes, rows);
    // Runs whether or not the encoder succeeded, because a successful Lock must be matched.
    Unlock();
    if (!saved) {
        WriteDbg("The texture could not be saved to %s", file.c_str());
    }
    return saved;
}
