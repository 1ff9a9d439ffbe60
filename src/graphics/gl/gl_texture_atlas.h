// Small sprite textures copied into a few large ones, so that sprites of different images
// drawn one after another share a texture and reach the driver as one draw. With a software
// rasteriser a change of texture costs the main thread about as much as drawing fifty quads
// of one texture, and a floor of tables changes texture at nearly every sprite.
//
// A texture drawn in a frame is noted; where the next frame starts its image is copied in, with
// the texel past the image's right and bottom edges where the surface has one, and a border of
// one texel repeating the copy's edge on every side, so that linear filtering of a quad whose
// texture coordinates stay within the image reads what the texture itself would. The padding
// that makes surfaces powers of two is left out.
// Any change to the texture drops its copy; one that changes after being copied in twice is
// left out for good. Only the display handler's gathered quads use the copies.
//
// The driver keeps every texture's pixels in main memory. Where the copy holds all of a
// texture's pixels (nothing but 0 lies outside it), the texture object goes once it is copied
// in; the first draw or copy that needs it, or a change to the texture, makes it again from the
// copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

class TGLTextureData;

class TGLTextureAtlas {
public:
    // Surfaces larger than this on either side are never copied in.
    static constexpr unsigned int kLargestSide = 256;
    // A texture whose copy was dropped this often is not copied in again.
    static constexpr uint8_t kMostDrops = 2;
    // What a texture is to the atlas.
    enum EState : uint8_t { kNone, kNoted, kPlaced, kLeftOut };

    // Where a texture's copy lies: its texture coordinate u becomes (x + u * width) * scale,
    // v likewise. Coordinates may reach imageWidth / width across and imageHeight / height
    // down.
    struct TPlace {
        TGLTextureData* page;
        float x, y, width, height, scale;
        float imageWidth, imageHeight;
    };

    // pageSide: the side of each page, a power of two; at most maxPages are made.
    TGLTextureAtlas(unsigned int pageSide, size_t maxPages);
    ~TGLTextureAtlas();
    TGLTextureAtlas(TGLTextureAtlas const&) = delete;
    TGLTextureAtlas& operator=(TGLTextureAtlas const&) = delete;

    // The texture's copy; false without one, the texture then noted for the next Admit where
    // it may be copied in.
    bool Find(TGLTextureData* texture, TPlace* place);
    // Copies the noted textures in. Nothing may be gathered for drawing meanwhile.
    void Admit();
    // The texture changed or goes: its copy and its note are dropped.
    void Forget(TGLTextureData* texture);
    // A texture whose pixels only its copy holds gets its texture object back, made from the
    // copy (see TGLTextureData::UseTextureName); false when it has none here or the page
    // cannot be read.
    bool Restore(TGLTextureData* texture);

    size_t GetTextureCount() const { return mPlaced.size(); }
    size_t GetPageCount() const { return mPages.size(); }

private:
    struct TSlot {
        uint16_t page, x, y;
    };
    struct TShelf {
        unsigned int top, height, used;
    };
    struct TPage {
        std::unique_ptr<TGLTextureData> data;
        std::vector<TShelf> shelves;
        unsigned int shelfTop = 0;
    };

    bool Eligible(TGLTextureData const* texture) const;
    // The texels of the surface that are copied in, from its top-left corner.
    static void CopiedSize(TGLTextureData const* texture, unsigned int* width,
                           unsigned int* height);
    // A free rectangle of width x height texels (the border included).
    bool Allocate(unsigned int width, unsigned int height, TSlot* slot);
    // *alone: every texel outside the copy is 0, so that the copy holds all the texture's
    // pixels.
    bool Copy(TGLTextureData* texture, TSlot const& slot, bool* alone);

    unsigned int mPageSide;
    size_t mMaxPages;
    float mScale;
    std::vector<TPage> mPages;
    // Slots given back, by their size.
    std::map<std::pair<unsigned int, unsigned int>, std::vector<TSlot>> mFree;
    std::vector<TGLTextureData*> mNoted;
    std::unordered_set<TGLTextureData*> mPlaced;
    std::vector<uint32_t> mPixels;
    std::vector<uint32_t> mBordered;
    // The frame buffer pages are read through.
    unsigned int mReadFrameBuffer = 0;
};
