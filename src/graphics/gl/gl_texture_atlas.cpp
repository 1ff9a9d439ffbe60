/*
 * Packs small textures into shared pages and keeps track of which copy lies where. A texture moves
 * through the states in its own mAtlasState: Find notes an eligible one, Admit allocates a slot
 * and copies it in, and Forget gives the slot back. Pages are cut into horizontal shelves filled
 * from left to right, while returned slots wait in mFree for a request of exactly their size.
 * mNoted and mPlaced hold bare pointers, so a texture has to be forgotten before it is destroyed.
 * Restore runs the other way, from page to texture object, and shares the scratch buffer mPixels
 * with Copy.
 */
#include "graphics/gl/gl_texture_atlas.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "graphics/gl/gl_texture_data.h"

TGLTextureAtlas::TGLTextureAtlas(unsigned int pageSide, size_t maxPages)
    : mPageSide(pageSide), mMaxPages(maxPages), mScale(1.0f / float(pageSide)) {}

TGLTextureAtlas::~TGLTextureAtlas() {
    // Textures outlive the atlas: none may keep a place in pages that go, and those whose
    // pixels only the pages hold take them back.
    for (TGLTextureData* texture : mNoted) {
        texture->mAtlasState = kNone;
    }
    for (TGLTextureData* texture : mPlaced) {
        // Restore refuses a texture that is not kPlaced and reads from mPages, so it has to run
        // before the state is reset and the pages go.
        if (texture->mHeldByAtlas) {
            Restore(texture);
        }
        texture->mAtlasState = kNone;
        texture->mAtlasDrops = 0;
    }
    if (mReadFrameBuffer) {
        GLuint name = mReadFrameBuffer;
        glDeleteFramebuffers(1, &name);
    }
    mNoted.clear();
    mPlaced.clear();
    mPages.clear();
}

// Copy reads level 0 only, so mipmapped textures are refused. The tests for a size above 0 also
// matter to Copy, whose h - 1 would wrap round on an empty surface.
bool TGLTextureAtlas::Eligible(TGLTextureData const* texture) const {
    return texture->mAtlasState == kNone && texture->mAtlasDrops < kMostDrops &&
           !texture->IsMipmapped() && !texture->IsSoftware() && texture->GetTextureName() != 0 &&
           texture->mSurfaceWidth > 0 && texture->mSurfaceHeight > 0 &&
           texture->mSurfaceWidth <= kLargestSide && texture->mSurfaceHeight <= kLargestSide;
}

// An image 100 wide in a surface 128 wide gives 101 columns; one that fills its 128 gives 128.
void TGLTextureAtlas::CopiedSize(TGLTextureData const* texture, unsigned int* width,
                                 unsigned int* height) {
    *width = std::min(texture->mSurfaceWidth, texture->mWidth + 1);
    *height = std::min(texture->mSurfaceHeight, texture->mHeight + 1);
}

bool TGLTextureAtlas::Find(TGLTextureData* texture, TPlace* place) {
    if (texture->mAtlasState == kPlaced) {
        place->page = mPages[texture->mAtlasPage].data.get();
        place->x = float(texture->mAtlasX);
        place->y = float(texture->mAtlasY);
        // The full surface size, though less may have been copied, because u and v are fractions
        // of the surface. With x = 1, a width of 128 and a page side of 1024, u = 0.5 becomes (1 +
        // 64) / 1024.
        place->width = float(texture->mSurfaceWidth);
        place->height = float(texture->mSurfaceHeight);
        place->scale = mScale;
        place->imageWidth = float(texture->mWidth);
        place->imageHeight = float(texture->mHeight);
        return true;
    }
    // Once noted, a texture is no longer eligible, so it enters mNoted once however often it is
    // drawn. Forget relies on that, as it erases a single entry.
    if (Eligible(texture)) {
        texture->mAtlasState = kNoted;
        mNoted.push_back(texture);
    }
    return false;
}

// Brings no pixels back: where only the page holds them, the caller restores the texture object
// first, as ContentChanged does.
void TGLTextureAtlas::Forget(TGLTextureData* texture) {
    if (texture->mAtlasState == kNoted) {
        mNoted.erase(std::find(mNoted.begin(), mNoted.end(), texture));
        texture->mAtlasState = kNone;
    } else if (texture->mAtlasState == kPlaced) {
        // Undoes the border offsets of Admit: one texel back to the slot's corner and two added to
        // each side, so that the key in mFree equals the size Allocate is asked for.
        TSlot slot = {texture->mAtlasPage, uint16_t(texture->mAtlasX - 1),
                      uint16_t(texture->mAtlasY - 1)};
        mFree[{texture->mAtlasWidth + 2u, texture->mAtlasHeight + 2u}].push_back(slot);
        mPlaced.erase(texture);
        texture->mAtlasState = kNone;
        ++texture->mAtlasDrops;
    }
}

// Tries a returned slot of the same size first, then the pages in order, adding one when all are
// full. The loop ends with a slot given or when no page can be added.
bool TGLTextureAtlas::Allocate(unsigned int width, unsigned int height, TSlot* slot) {
    auto given = mFree.find({width, height});
    if (given != mFree.end() && !given->second.empty()) {
        *slot = given->second.back();
        given->second.pop_back();
        return true;
    }
    for (size_t p = 0;; ++p) {
        if (p == mPages.size()) {
            if (mPages.size() >= mMaxPages) {
                return false;
            }
            std::unique_ptr<TGLTextureData> data(new TGLTextureData());
            data->mFlags = TTextureData::kAlpha;
            // Not being kNone, a page is never eligible for the atlas itself, and ContentChanged
            // does not ask to forget it.
            data->mAtlasState = kLeftOut;
            if (!data->CreateSurface(mPageSide, mPageSide, false)) {
                // The pages already made become the limit, so later calls do not try again to
                // create one.
                mMaxPages = mPages.size();
                return false;
            }
            mPages.emplace_back();
            mPages.back().data = std::move(data);
        }
        // Taken only after mPages has grown, since growth may move the elements.
        TPage& page = mPages[p];
        // The lowest shelf that fits, wasting at most a quarter of its height.
        for (TShelf& shelf : page.shelves) {
            // A shelf 80 high takes heights from 60 to 80: 60 * 4 = 240 reaches 80 * 3, while 59 *
            // 4 = 236 does not.
            if (height <= shelf.height && height * 4 >= shelf.height * 3 &&
                shelf.used + width <= mPageSide) {
                *slot = {uint16_t(p), uint16_t(shelf.used), uint16_t(shelf.top)};
                shelf.used += width;
                return true;
            }
        }
        // A new shelf gets exactly the height of its first slot; after shelves of 66 and 34 the
        // next one starts at 100.
        if (page.shelfTop + height <= mPageSide && width <= mPageSide) {
            page.shelves.push_back({page.shelfTop, height, width});
            *slot = {uint16_t(p), 0, uint16_t(page.shelfTop)};
            page.shelfTop += height;
            return true;
        }
    }
}

bool TGLTextureAtlas::Restore(TGLTextureData* texture) {
    if (texture->mAtlasState != kPlaced || !texture->mHeldByAtlas) {
        return false;
    }
    unsigned int const sw = texture->mSurfaceWidth, sh = texture->mSurfaceHeight;
    unsigned int w = 0, h = 0;
    CopiedSize(texture, &w, &h);
    // What lies past the copy was 0 when the texture object went.
    mPixels.assign(size_t(sw) * sh, 0);
    GLint previous = 0;
    // The caller may be reading from another frame buffer, so its binding is put back below.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    if (!mReadFrameBuffer) {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        mReadFrameBuffer = name;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mReadFrameBuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           mPages[texture->mAtlasPage].data->GetTextureName(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    bool const complete =
        glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // The row length spaces the short rows a whole surface row apart: with w = 101 and sw =
        // 128, each row read leaves 27 zeros after it.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(sw));
        glReadPixels(texture->mAtlasX, texture->mAtlasY, GLsizei(w), GLsizei(h), GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, mPixels.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    // The state stays kPlaced: the copy is still good for drawing, and the texture object now
    // holds the pixels as well.
    texture->mHeldByAtlas = false;
    texture->RemakeTexture(reinterpret_cast<TColor32 const*>(mPixels.data()));
    return complete;
}

bool TGLTextureAtlas::Copy(TGLTextureData* texture, TSlot const& slot, bool* alone) {
    unsigned int const sw = texture->mSurfaceWidth, sh = texture->mSurfaceHeight;
    unsigned int w = 0, h = 0;
    CopiedSize(texture, &w, &h);
    unsigned int const bw = w + 2, bh = h + 2;
    mPixels.resize(size_t(sw) * sh);
    mBordered.resize(size_t(bw) * bh);
    // Takes away an error left by earlier calls, which the check at the end would otherwise blame
    // on this copy.
    glGetError();
    glBindTexture(GL_TEXTURE_2D, texture->GetTextureName());
    // The read-back fills the buffer by the texture object's own size.
    GLint objectWidth = 0, objectHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &objectWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &objectHeight);
    // Reading an object larger than the recorded surface would write past the end of mPixels.
    if (objectWidth != GLint(sw) || objectHeight != GLint(sh)) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return false;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mPixels.data());
    // The copy can stand for the texture when nothing but 0 lies outside it.
    *alone = true;
    // Rows within the copy are checked from column w on, rows below it from column 0.
    for (unsigned int row = 0; row < sh && *alone; ++row) {
        uint32_t const* line = mPixels.data() + size_t(row) * sw;
        *alone = std::all_of(line + (row < h ? w : 0), line + sw,
                             [](uint32_t texel) { return texel == 0; });
    }
    // With h = 4 the six bordered rows read source rows 0, 0, 1, 2, 3, 3.
    for (unsigned int row = 0; row < bh; ++row) {
        unsigned int from = std::min(std::max(row, 1u) - 1, h - 1);
        uint32_t const* source = mPixels.data() + size_t(from) * sw;
        uint32_t* line = mBordered.data() + size_t(row) * bw;
        line[0] = source[0];
        std::copy(source, source + w, line + 1);
        line[bw - 1] = source[w - 1];
    }
    glBindTexture(GL_TEXTURE_2D, mPages[slot.page].data->GetTextureName());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, GLsizei(bw), GLsizei(bh), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, mBordered.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

void TGLTextureAtlas::Admit() {
    for (TGLTextureData* texture : mNoted) {
        // Back to kNone first, so that a texture for which no slot is found can be noted again.
        // Nothing called in this loop may note or forget a texture, as that would change mNoted
        // during the walk.
        texture->mAtlasState = kNone;
        unsigned int w = 0, h = 0;
        CopiedSize(texture, &w, &h);
        unsigned int const bw = w + 2, bh = h + 2;
        TSlot slot;
        if (!Allocate(bw, bh, &slot)) {
            continue;  // noted again when drawn, should room come free
        }
        bool alone = false;
        if (!Copy(texture, slot, &alone)) {
            // The slot is unused and goes back under its bordered size. The texture is left out,
            // so that the failed copy is not tried again frame after frame.
            mFree[{bw, bh}].push_back(slot);
            texture->mAtlasState = kLeftOut;
            continue;
        }
        texture->mAtlasState = kPlaced;
        texture->mAtlasPage = slot.page;
        // Past the border, at the first texel of the image.
        texture->mAtlasX = uint16_t(slot.x + 1);
        texture->mAtlasY = uint16_t(slot.y + 1);
        texture->mAtlasWidth = uint16_t(bw - 2);
        texture->mAtlasHeight = uint16_t(bh - 2);
        mPlaced.insert(texture);
        // One copy of the pixels is enough: the texture object is made again when a draw or
        // a copy needs it (see Restore).
        if (alone) {
            texture->LeaveToAtlas();
        }
    }
    mNoted.clear();
}
