// The display handler's atlas under Xvfb: sprites drawn from the copies of their textures light
// the pixels their own textures light, a texture that changes draws its new pixels, and kept
// text pieces wait for the sprites after them only where those touch none of their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/gl/gl_display_handler.h"
#include "graphics/gl/gl_texture_atlas.h"
#include "graphics/gl/gl_texture_data.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "support/test_display.h"

namespace {

using qztest::TTestDisplay;

int const kWidth = 800;
int const kHeight = 600;

// Every texel of the surface its own colour and alpha, with edges unlike their neighbours'
// in the atlas, so that a copy without its border or out of place shows.
boost::shared_ptr<TTexture> PatternTexture(unsigned int width, unsigned int height, int seed) {
    boost::shared_ptr<TTexture> texture = TTexture::Create(width, height, true);
    EXPECT_TRUE(texture);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    unsigned int const rows = texture->GetTextureData()->mSurfaceHeight;
    for (unsigned int y = 0; y < rows; ++y) {
        for (unsigned int x = 0; x < pitch; ++x) {
            unsigned int h = (x * 73856093u) ^ (y * 19349663u) ^ (unsigned(seed) * 83492791u);
            bool edge = x == 0 || y == 0 || x + 1 == pitch || y + 1 == rows;
            pixels[y * pitch + x] =
                edge ? TColor32(uint8_t(40 * seed), 255, uint8_t(255 - 50 * seed), 255)
                     : TColor32(uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16),
                                uint8_t(64 + (h >> 24) % 192));
        }
    }
    texture->Unlock();
    return texture;
}

boost::shared_ptr<TTexture> SolidTexture(unsigned int side, TColor32 colour) {
    boost::shared_ptr<TTexture> texture = TTexture::Create(side, side, true);
    EXPECT_TRUE(texture);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    std::fill(pixels, pixels + size_t(pitch) * texture->GetTextureData()->mSurfaceHeight, colour);
    texture->Unlock();
    return texture;
}

// A quad of centre (x, y), half sides (w, h), turned by angle, showing texture coordinates
// [u0, u1] x [v0, v1].
void DrawSprite(float x, float y, float w, float h, float angle, float u0, float v0, float u1,
                float v1, TColor32 colour = TColor32(255, 255, 255, 255)) {
    float const c = std::cos(angle), s = std::sin(angle);
    float const cx[4] = {-w, w, w, -w}, cy[4] = {-h, -h, h, h};
    float const us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    TTransformedLitVert vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i].mPos = TVec3(x + cx[i] * c - cy[i] * s, y + cx[i] * s + cy[i] * c, 0.1f);
        vertices[i].mDiffuse = colour;
        vertices[i].mUV = TVec2(us[i], vs[i]);
    }
    TVertexSet set(vertices, 4);
    TRenderer::GetInstance()->DrawVertices(TRenderer::kDrawTriangleFan, set);
}

class TextureAtlas : public testing::Test {
protected:
    void BeginFrame() {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0.2f, 0.25f, 0.3f, 1),
                            boost::shared_ptr<TTexture>());
        ASSERT_TRUE(mRenderer->Begin2d());
        mHandler->ResetDrawCount();
    }
    // The frame, and in mDraws the draws it sent.
    std::vector<TColor32> EndFrame() {
        mRenderer->End2d();
        mDraws = mHandler->GetDrawCount();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        mRenderer->EndDraw(true);
        return frame;
    }
    size_t Copies() const {
        return mHandler->GetAtlas() ? mHandler->GetAtlas()->GetTextureCount() : 0;
    }
    void TearDown() override { mHandler->SetAtlas(true); }

    TTestDisplay mDisplay{kWidth, kHeight};
    TRenderer* mRenderer = TRenderer::GetInstance();
    TGLDisplayHandler* mHandler = TGLDisplayHandler::GetInstance();
    size_t mDraws = 0;
};

// Textures of four sizes, each drawn in place, enlarged at a fraction of a pixel (its edges
// filtered), shrunk, turned, in part and tinted, added, as sprites show them (their image,
// never the padding of the surface); past its edge and wrapped, which the copies cannot show;
// and, with kinds, the whole surface, padding included, which the copies show only of a
// texture without padding. Each kind of sprite is drawn for every texture in turn.
void DrawScene(TRenderer* renderer, std::vector<boost::shared_ptr<TTexture>> const& textures,
               int kinds = 8) {
    for (int kind = 0; kind < kinds; ++kind) {
        for (size_t i = 0; i < textures.size(); ++i) {
            boost::shared_ptr<TTexture> const& t = textures[i];
            float const y = 40 + 140 * float(i);
            TTextureData const* data = t->GetTextureData();
            float const w = float(data->mSurfaceWidth) / 2;
            float const h = float(data->mSurfaceHeight) / 2;
            // The image's part of the surface.
            float const iu = float(data->mWidth) / float(data->mSurfaceWidth);
            float const iv = float(data->mHeight) / float(data->mSurfaceHeight);
            float const fit = std::min(1.0f, 60.0f / w);  // keeps the big ones on the screen
            renderer->SetTexture(t);
            renderer->SetBlendMode(kind == 5 ? kBlendAdditiveAlpha : kBlendNormal);
            if (kind == 7) {
                renderer->SetTextureMapMode(TRenderer::kMapRepeat, TRenderer::kMapRepeat);
            }
            switch (kind) {
            case 0:
                DrawSprite(30 + w * fit, y + h * fit, w * fit, h * fit, 0, 0, 0, iu, iv);
                break;
            case 1: DrawSprite(200.37f, y + 50.61f, 3.3f * 12, 3.3f * 9, 0, 0, 0, iu, iv); break;
            case 2: DrawSprite(300, y + 30, w * 0.37f, h * 0.37f, 0, 0, 0, iu, iv); break;
            case 3: DrawSprite(400.5f, y + 50, 40, 30, 0.52f, 0, 0, iu, iv); break;
            case 4:
                DrawSprite(520, y + 50, 45, 45, 0, 0.25f * iu, 0.25f * iv, 0.75f * iu,
                           0.75f * iv, TColor32(255, 160, 90, 200));
                break;
            case 5: DrawSprite(600, y + 40, 35, 35, -0.3f, 0, 0, iu, iv); break;
            case 6: DrawSprite(690, y + 40, 30, 30, 0, -0.2f, 0, 1.3f, 1); break;
            case 7: DrawSprite(760, y + 40, 30, 30, 0, 0, 0, 0.9f, 1.8f); break;
            default: DrawSprite(130.4f, y + 80.3f, 3.1f * 10, 3.1f * 8, 0, 0, 0, 1, 1); break;
            }
            renderer->SetTextureMapMode(TRenderer::kMapClamp, TRenderer::kMapClamp);
        }
    }
    renderer->SetBlendMode(kBlendNormal);
}

TEST_F(TextureAtlas, SpritesFromTheCopiesLightThePixelsOfTheirOwnTextures) {
    std::vector<boost::shared_ptr<TTexture>> textures = {
        PatternTexture(16, 16, 1), PatternTexture(37, 20, 2), PatternTexture(128, 128, 3),
        PatternTexture(256, 200, 4)};
    for (int kinds : {8, 9}) {
        SCOPED_TRACE(kinds);
        mHandler->SetAtlas(false);
        BeginFrame();
        DrawScene(mRenderer, textures, kinds);
        std::vector<TColor32> own = EndFrame();
        size_t const ownDraws = mDraws;
        EXPECT_EQ(Copies(), 0u);

        mHandler->SetAtlas(true);
        // The first frame notes what it draws; the copies come in where the next one starts.
        for (int frame = 0; frame < 2; ++frame) {
            BeginFrame();
            DrawScene(mRenderer, textures, kinds);
            std::vector<TColor32> drawn = EndFrame();
            size_t const draws = mDraws;
            SCOPED_TRACE(frame);
            EXPECT_EQ(Copies(), frame == 0 ? 0u : 4u);
            // From the copies, the first five kinds are one draw and the added ones another;
            // past their edges and wrapped, the sprites still use their own textures, and so do
            // the two textures with padding where it is shown (the other two: their copies).
            EXPECT_EQ(ownDraws, size_t(kinds) * textures.size());
            EXPECT_EQ(draws, frame == 0 ? ownDraws
                                        : 2 + 2 * textures.size() + (kinds == 9 ? 4 : 0));
            int differ = 0, lit = 0, worst = 0;
            for (size_t i = 0; i < own.size(); ++i) {
                differ += own[i].value != drawn[i].value;
                lit += own[i].value != own[0].value;
                for (int c = 0; c < 4; ++c) {
                    int const shift = 8 * c;
                    worst = std::max(worst, std::abs(int((own[i].value >> shift) & 0xFF) -
                                                     int((drawn[i].value >> shift) & 0xFF)));
                }
            }
            // Turned sprites' texture coordinates, interpolated from other numbers, may round
            // one way or the other: a step of one in a channel, in a few pixels. A border missing
            // or a copy out of place differs by far more, in whole rows and columns.
            EXPECT_GT(lit, 100000);
            EXPECT_LE(worst, 1);
            EXPECT_LT(differ, lit / 1000);
        }
    }
}

TEST_F(TextureAtlas, ATextureThatChangesDrawsItsNewPixels) {
    TColor32 const red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    boost::shared_ptr<TTexture> texture = SolidTexture(32, red);
    // Two frames: the first from the texture itself, which notes it, the second from its copy.
    auto twice = [&](TColor32 colour) {
        for (int frame = 0; frame < 2; ++frame) {
            BeginFrame();
            mRenderer->SetTexture(texture);
            DrawSprite(100, 100, 20, 20, 0, 0, 0, 1, 1);
            EXPECT_EQ(EndFrame()[100 * kWidth + 100].value, colour.value) << frame;
        }
    };
    twice(red);
    EXPECT_EQ(Copies(), 1u);

    // Written through a lock: the copy goes, and comes back with the new pixels.
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    std::fill(pixels, pixels + pitch * pitch, green);
    texture->Unlock();
    EXPECT_EQ(Copies(), 0u);
    twice(green);
    EXPECT_EQ(Copies(), 1u);

    // Drawn into: the second change leaves it out for good.
    ASSERT_TRUE(mRenderer->BeginRenderTarget(texture, TRenderer::kTargetOpaque));
    mRenderer->FillRect(TURect(0, 0, 32, 32), TColor(0, 0, 1, 1), boost::shared_ptr<TTexture>());
    mRenderer->EndRenderTarget();
    EXPECT_EQ(Copies(), 0u);
    twice(blue);
    EXPECT_EQ(Copies(), 0u);

    // A rectangle filled in another.
    texture = SolidTexture(32, red);
    twice(red);
    EXPECT_EQ(Copies(), 1u);
    mRenderer->FillRect(TURect(0, 0, 32, 32), TColor(0, 1, 0, 1), texture);
    EXPECT_EQ(Copies(), 0u);
    twice(green);

    // One that goes leaves its room to the next of its size, which shows its own pixels.
    mRenderer->SetTexture(boost::shared_ptr<TTexture>());
    texture = SolidTexture(32, blue);
    EXPECT_EQ(Copies(), 0u);
    twice(blue);
    EXPECT_EQ(Copies(), 1u);
    EXPECT_EQ(mHandler->GetAtlas()->GetPageCount(), 1u);
}

// The pattern in the image, the padding transparent black: as loaded images and the frames of
// memory-held animations are.
boost::shared_ptr<TTexture> ImageTexture(unsigned int width, unsigned int height, int seed) {
    boost::shared_ptr<TTexture> texture = PatternTexture(width, height, seed);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    for (unsigned int y = 0; y < texture->GetTextureData()->mSurfaceHeight; ++y) {
        for (unsigned int x = 0; x < pitch; ++x) {
            if (x >= width || y >= height) {
                pixels[y * pitch + x] = TColor32(0u);
            }
        }
    }
    texture->Unlock();
    return texture;
}

std::vector<TColor32> Texels(boost::shared_ptr<TTexture> const& texture) {
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    std::vector<TColor32> texels(pixels,
                                 pixels + size_t(pitch) * texture->GetTextureData()->mSurfaceHeight);
    texture->Unlock();
    return texels;
}

TGLTextureData* Data(boost::shared_ptr<TTexture> const& texture) {
    return static_cast<TGLTextureData*>(texture->GetTextureData());
}

// As the copies draw: filtered coordinates, found from other numbers, may round the other way
// (a step of one in a channel, in a few pixels); anything out of place differs by far more.
testing::AssertionResult SameFrame(std::vector<TColor32> const& own,
                                   std::vector<TColor32> const& drawn) {
    int differ = 0, worst = 0;
    for (size_t i = 0; i < own.size() && i < drawn.size(); ++i) {
        differ += own[i].value != drawn[i].value;
        for (int shift = 0; shift < 32; shift += 8) {
            worst = std::max(worst, std::abs(int((own[i].value >> shift) & 0xFF) -
                                             int((drawn[i].value >> shift) & 0xFF)));
        }
    }
    if (own.size() == drawn.size() && worst <= 1 && differ < 50) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << differ << " pixels differ, by up to " << worst;
}

TEST_F(TextureAtlas, ATextureItsCopyHoldsAloneDrawsTheSameAndGetsItsPixelsBack) {
    // A frame of an animation on a padded surface, and one whose padding holds pixels.
    std::vector<boost::shared_ptr<TTexture>> textures = {ImageTexture(72, 104, 1),
                                                         PatternTexture(37, 20, 2)};
    std::vector<TColor32> const texels = Texels(textures[0]);
    auto scene = [&](bool wrapped) {
        BeginFrame();
        for (size_t i = 0; i < textures.size(); ++i) {
            TTextureData const* data = textures[i]->GetTextureData();
            float const iu = float(data->mWidth) / float(data->mSurfaceWidth);
            float const iv = float(data->mHeight) / float(data->mSurfaceHeight);
            float const y = 100 + 200 * float(i);
            mRenderer->SetTexture(textures[i]);
            DrawSprite(100, y, 36, 52, 0, 0, 0, iu, iv);
            DrawSprite(300.4f, y + 0.3f, 36 * 2.3f, 52 * 2.3f, 0.2f, 0, 0, iu, iv);
            if (wrapped) {
                mRenderer->SetTextureMapMode(TRenderer::kMapRepeat, TRenderer::kMapRepeat);
                DrawSprite(600, y, 60, 60, 0, 0, 0, 1.5f, 1.5f);
                mRenderer->SetTextureMapMode(TRenderer::kMapClamp, TRenderer::kMapClamp);
            }
        }
        return EndFrame();
    };
    mHandler->SetAtlas(false);
    std::vector<TColor32> const own = scene(false), ownWrapped = scene(true);
    mHandler->SetAtlas(true);
    scene(false);
    // Copied in: the frame's texture object is gone, the other keeps its own for its padding.
    EXPECT_TRUE(SameFrame(own, scene(false)));
    EXPECT_EQ(Copies(), 2u);
    EXPECT_TRUE(Data(textures[0])->IsHeldByAtlas());
    EXPECT_EQ(Data(textures[0])->GetTextureName(), 0u);
    EXPECT_FALSE(Data(textures[1])->IsHeldByAtlas());
    EXPECT_TRUE(SameFrame(own, scene(false)));

    // A draw the copy cannot serve makes the object again, with every texel as it was.
    EXPECT_TRUE(SameFrame(ownWrapped, scene(true)));
    EXPECT_FALSE(Data(textures[0])->IsHeldByAtlas());
    EXPECT_NE(Data(textures[0])->GetTextureName(), 0u);
    EXPECT_EQ(Texels(textures[0]), texels);

    // Given up again by a fresh texture of the same pixels; read through a lock (which may
    // write, so the object is made), copied from, and taken back when the atlas goes.
    textures[0] = ImageTexture(72, 104, 1);
    scene(false);
    EXPECT_TRUE(SameFrame(own, scene(false)));
    ASSERT_TRUE(Data(textures[0])->IsHeldByAtlas());
    EXPECT_EQ(Texels(textures[0]), texels);
    EXPECT_FALSE(Data(textures[0])->IsHeldByAtlas());
    boost::shared_ptr<TTexture> target = TTexture::Create(128, 128, true);
    textures[0] = ImageTexture(72, 104, 1);
    scene(false);
    scene(false);
    ASSERT_TRUE(Data(textures[0])->IsHeldByAtlas());
    TRect all(0, 0, 72, 104);
    textures[0]->CopyPixels(0, 0, &all, target);
    EXPECT_EQ(Texels(target), texels);
    textures[0] = ImageTexture(72, 104, 1);
    scene(false);
    scene(false);
    ASSERT_TRUE(Data(textures[0])->IsHeldByAtlas());
    mHandler->SetAtlas(false);
    EXPECT_FALSE(Data(textures[0])->IsHeldByAtlas());
    EXPECT_EQ(Texels(textures[0]), texels);
    EXPECT_TRUE(SameFrame(own, scene(false)));
}

// Forty rows of one span each: a draw large enough to be gathered.
void DrawSpans(float x, float y, TColor32 colour) {
    std::vector<TPreScaledTransformedLitVert> v;
    for (int row = 0; row < 40; ++row) {
        TPreScaledTransformedLitVert a, b;
        a.mPos = TVec3(x + 0.25f, y + 0.25f + float(row), 0.1f);
        b.mPos = TVec3(x + 30.0f, y + 0.25f + float(row), 0.1f);
        a.mDiffuse = b.mDiffuse = colour;
        v.push_back(a);
        v.push_back(b);
    }
    TVertexSet set(v.data(), unsigned(v.size()));
    TRenderer::GetInstance()->DrawVertices(TRenderer::kDrawLines, set);
}

TEST_F(TextureAtlas, AKeptPieceWaitsOnlyForSpritesThatTouchNoneOfItsPixels) {
    boost::shared_ptr<TTexture> texture = SolidTexture(16, TColor32(200, 200, 60, 160));
    TColor32 const text(250, 30, 30, 255);
    // The piece at (100, 100) to (130, 140), a sprite under it, one far off, and one over it.
    auto scene = [&](int piece, bool overlap) {
        mRenderer->SetTexture(texture);
        DrawSprite(115, 120, 30, 30, 0, 0, 0, 1, 1);
        if (piece < 0 || !mHandler->DrawSpanPiece(piece, 0, 0)) {
            DrawSpans(100, 100, text);
        }
        mRenderer->SetTexture(texture);
        DrawSprite(400, 300, 20, 20, 0, 0, 0, 1, 1);
        if (overlap) {
            DrawSprite(129, 139, 4, 4, 0, 0, 0, 1, 1);
        }
        DrawSprite(500, 300, 20, 20, 0, 0, 0, 1, 1);
    };
    for (int overlap = 0; overlap < 2; ++overlap) {
        SCOPED_TRACE(overlap ? "a sprite over the piece" : "no sprite over it");
        mHandler->SetGathering(false);
        BeginFrame();
        scene(-1, overlap != 0);
        std::vector<TColor32> oneByOne = EndFrame();
        mHandler->SetGathering(true);

        BeginFrame();
        ASSERT_TRUE(mHandler->BeginSpanPiece());
        DrawSpans(100, 100, text);
        int const piece = mHandler->EndSpanPiece();
        ASSERT_GE(piece, 0);
        EndFrame();
        std::vector<TColor32> kept;
        size_t draws = 0;
        for (int frame = 0; frame < 2; ++frame) {  // the second from the copies
            BeginFrame();
            scene(piece, overlap != 0);
            kept = EndFrame();
            draws = mDraws;
        }
        mHandler->ReleaseSpanPiece(piece);
        // The sprites as one draw and the piece after them; a sprite over it parts them.
        EXPECT_EQ(draws, overlap ? 3u : 2u);
        int differ = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            differ += kept[i].value != oneByOne[i].value;
        }
        EXPECT_EQ(differ, 0);
        // The corner of the piece shows the sprite over it, or the text.
        EXPECT_EQ(kept[139 * kWidth + 129].value != kept[110 * kWidth + 110].value,
                  overlap != 0);
    }
}

}  // namespace
