// The 2-D particle renderer on a real window: the quads it builds, the shared buffers, the
// six-vertex mode, and a fountain drawn in one call. The test binary counts the GL draw calls
// it makes by standing in front of the driver's entry points.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>

#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "particles/2d_particle_renderer.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "support/particle_test_support.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

// Counts both kinds of draw call. A test sets it to zero just before the drawing it measures, so
// calls made earlier in the frame are left out.
int sDrawCalls = 0;

template <class F>
F Next(char const* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// A definition in the test binary is found before the driver's, so the renderer's calls land here.
// It has to stand outside the unnamed namespace, which would hide it from the linker. The real
// function is looked up once, on the first call, and gets the arguments unchanged.
extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = Next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    ++sDrawCalls;
    real(mode, count, type, indices);
}

// The same for draws without indices, so one counter covers the indexed mode and the six-vertex
// mode.
extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    ++sDrawCalls;
    real(mode, first, count);
}

namespace {

using qztest::TTestDisplay;

class ParticleRendererTest : public qztest::ParticleTest {
protected:
    // The config map is emptied before the window is made, so no entry left by an earlier test can
    // affect the window or the renderers.
    void SetUp() override {
        ParticleTest::SetUp();
        TConfig::mConfigMap.clear();
        mDisplay.reset(new TTestDisplay(800, 600));
    }
    // Undoes SetUp in reverse: the window goes before the platform support of the base class.
    void TearDown() override {
        mDisplay.reset();
        TConfig::mConfigMap.clear();
        ParticleTest::TearDown();
    }

    // Opens a frame on the background colour and enters the 2-D pass that Draw needs. An ASSERT
    // failing here returns from this helper only; the test itself carries on.
    void BeginFrame() {
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0.18f, 0.16f, 0.15f, 1),
                           boost::shared_ptr<TTexture>());
        ASSERT_TRUE(renderer->Begin2d());
    }
    // The 2-D pass must end before the frame does, since drawing held back during the pass is
    // issued when it ends.
    void EndFrame() {
        TRenderer::GetInstance()->End2d();
        TRenderer::GetInstance()->EndDraw(true);
    }

    // A record at (x, y) with the given up vector, scale 1 and colour.
    static void Record(float* r, float x, float y, float ux, float uy, TColor const& c) {
        float const values[10] = {x, y, ux, uy, 1, c.r, c.g, c.b, c.a, 0};
        std::copy(values, values + 10, r);
    }

    std::unique_ptr<TTestDisplay> mDisplay;
};

struct TCorner {
    float x, y;
};

TEST_F(ParticleRendererTest, QuadsFollowPositionScaleAndUp) {
    T2dParticleRenderer renderer;
    EXPECT_EQ(renderer.GetTextureSize().x, 1.0f);
    boost::shared_ptr<TTexture> texture = TTexture::Create(32, 16, true);
    ASSERT_TRUE(texture);
    renderer.SetTexture(texture);
    EXPECT_EQ(renderer.GetTextureSize().x, 32.0f);
    EXPECT_EQ(renderer.GetTextureSize().y, 16.0f);
    // An empty texture keeps the last size.
    renderer.SetTexture(boost::shared_ptr<TTexture>());
    EXPECT_EQ(renderer.GetTextureSize().x, 32.0f);
    renderer.SetTexture(texture);

    float records[2][10];
    Record(records[0], 10, 20, 0, -1, TColor(1, 0.5f, 0.25f, 0.5f));
    Record(records[1], 10, 20, 1, 0, TColor(1, 1, 1, 1));
    // The renderer takes pointers to the records, so the array must stay alive until the last
    // Draw.
    std::list<float*> particles = {records[0], records[1]};
    BeginFrame();
    renderer.Draw(TVec3(100, 100, 1), 1.0f, particles, 2);
    EndFrame();

    TTransformedLitVert const* v = T2dParticleRenderer::GetVertBuffer();
    ASSERT_NE(v, nullptr);
    // The centre is the draw origin plus the record's position, (110, 120). A 32 by 16 texture
    // reaches 16 and 8 to each side, and half a pixel is taken off: left is 110 - 16 - 0.5 = 93.5
    // and top is 120 - 8 - 0.5 = 111.5.
    TCorner const upright[4] = {{93.5f, 111.5f}, {125.5f, 111.5f}, {93.5f, 127.5f}, {125.5f, 127.5f}};
    // Gives the corner order: top left, top right, bottom left, bottom right.
    TVec2 const uv[4] = {TVec2(0, 0), TVec2(1, 0), TVec2(0, 1), TVec2(1, 1)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].mPos.x, upright[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].mPos.y, upright[i].y) << i;
        EXPECT_EQ(v[i].mPos.z, 1.0f);
        EXPECT_EQ(v[i].mUV.x, uv[i].x);
        EXPECT_EQ(v[i].mUV.y, uv[i].y);
        // Colour bytes are cut, not rounded: 0.5 * 255 = 127.5 gives 127, and 0.25 * 255 = 63.75
        // gives 63.
        EXPECT_EQ(v[i].mDiffuse.Alpha(), 127);
        EXPECT_EQ(v[i].mDiffuse.Red(), 255);
        EXPECT_EQ(v[i].mDiffuse.Green(), 127);
        EXPECT_EQ(v[i].mDiffuse.Blue(), 63);
    }
    // Up to the right: 16 wide and 32 high, its top edge (corners 0 and 1) on the right.
    TCorner const turned[4] = {{117.5f, 103.5f}, {117.5f, 135.5f}, {101.5f, 103.5f},
                               {101.5f, 135.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[4 + i].mPos.x, turned[i].x) << i;
        EXPECT_FLOAT_EQ(v[4 + i].mPos.y, turned[i].y) << i;
    }

    // The draw alpha scales the alpha byte.
    BeginFrame();
    // The pool is still 2, so the shared buffer is not replaced and v still points at the
    // vertices. The alphas become 0.5 * 0.5 * 255 = 63.75, cut to 63, and 0.5 * 255 = 127.5, cut
    // to 127.
    renderer.Draw(TVec3(100, 100, 1), 0.5f, particles, 2);
    EndFrame();
    EXPECT_EQ(v[0].mDiffuse.Alpha(), 63);
    EXPECT_EQ(v[4].mDiffuse.Alpha(), 127);
}

TEST_F(ParticleRendererTest, FrameCornersAndAnimatedTextures) {
    T2dParticleRenderer renderer;
    float record[10];
    Record(record, 0, 0, 0, -1, TColor(1, 1, 1, 1));
    // Six places, because MakeQuad2duv writes two whole triangles; MakeQuad2diuv fills only the
    // first four.
    TTransformedLitVert v[6];
    renderer.MakeQuad2diuv(v, record, TVec3(), 1, TVec2(0.25f, 0.5f), TVec2(0.75f, 1));
    TVec2 const quad[4] = {TVec2(0.25f, 0.5f), TVec2(0.75f, 0.5f), TVec2(0.25f, 1),
                           TVec2(0.75f, 1)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].mUV.x, quad[i].x) << i;
        EXPECT_EQ(v[i].mUV.y, quad[i].y) << i;
    }
    renderer.MakeQuad2duv(v, record, TVec3(), 1, TVec2(0.25f, 0.5f), TVec2(0.75f, 1));
    // The quad's corners in the order 0, 1, 2 and 1, 3, 2, the same split the shared index buffer
    // uses.
    TVec2 const triangles[6] = {TVec2(0.25f, 0.5f), TVec2(0.75f, 0.5f), TVec2(0.25f, 1),
                                TVec2(0.75f, 0.5f), TVec2(0.75f, 1),    TVec2(0.25f, 1)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].mUV.x, triangles[i].x) << i;
        EXPECT_EQ(v[i].mUV.y, triangles[i].y) << i;
    }

    // An animated texture draws its frame rectangle; one without frames has an empty
    // rectangle, so every corner takes texel 0.
    boost::shared_ptr<TTexture> animated(new TAnimatedTexture(str("no-such-animation")));
    renderer.SetTexture(animated);
    std::list<float*> particles = {record};
    BeginFrame();
    renderer.Draw(TVec3(50, 50, 0), 1.0f, particles, 1);
    EndFrame();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(T2dParticleRenderer::GetVertBuffer()[i].mUV.x, 0.0f) << i;
        EXPECT_EQ(T2dParticleRenderer::GetVertBuffer()[i].mUV.y, 0.0f) << i;
    }
}

TEST_F(ParticleRendererTest, SharedBuffersGrowToTwiceThePool) {
    float record[10];
    Record(record, 0, 0, 0, -1, TColor(1, 1, 1, 1));
    std::list<float*> particles = {record};
    {
        // Both renderers live in this inner scope, so the checks after it see the state with no
        // renderer left.
        T2dParticleRenderer first;
        BeginFrame();
        // A pool of 0 allocates nothing, even though the list holds a particle.
        first.Draw(TVec3(), 1, particles, 0);
        EXPECT_EQ(T2dParticleRenderer::GetVertBufferSize(), 0u);
        first.Draw(TVec3(), 1, particles, 100);
        // Twice the pool of 100 is 200 quads, with four vertices each.
        EXPECT_EQ(T2dParticleRenderer::GetVertBufferSize(), 800u);
        EXPECT_EQ(T2dParticleRenderer::GetIndexedQuads(), 200u);
        unsigned short const* indices = T2dParticleRenderer::GetIndices();
        // Quad 7 starts at vertex 7 * 4 = 28 and at index 7 * 6 = 42, and follows the pattern 0,
        // 1, 2, 1, 3, 2.
        unsigned short const quad7[6] = {28, 29, 30, 29, 31, 30};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(indices[42 + i], quad7[i]) << i;
        }
        TTransformedLitVert const* buffer = T2dParticleRenderer::GetVertBuffer();
        T2dParticleRenderer second;
        // 150 quads need 600 vertices and 800 are there, so the second renderer uses the first
        // one's buffer at the same address.
        second.Draw(TVec3(), 1, particles, 150);
        EXPECT_EQ(T2dParticleRenderer::GetVertBufferSize(), 800u);
        EXPECT_EQ(T2dParticleRenderer::GetVertBuffer(), buffer);
        // 300 quads need 1200 vertices, more than 800, so the buffer grows to 2 * 300 * 4 = 2400.
        second.Draw(TVec3(), 1, particles, 300);
        EXPECT_EQ(T2dParticleRenderer::GetVertBufferSize(), 2400u);
        EXPECT_EQ(T2dParticleRenderer::GetIndexedQuads(), 600u);
        // A pool past the reach of 16-bit indices keeps indices for the first 16,384 quads.
        second.Draw(TVec3(), 1, particles, 20000);
        EXPECT_EQ(T2dParticleRenderer::GetIndexedQuads(), 16384u);
        // The last indexed quad starts at vertex 16383 * 4 = 65532. Its fifth index is the corner
        // at +3, 65535, the largest value an unsigned 16-bit index can hold.
        EXPECT_EQ(T2dParticleRenderer::GetIndices()[6 * 16383 + 4], 65535);
        EndFrame();
    }
    // The last renderer gone, the buffers go too.
    EXPECT_EQ(T2dParticleRenderer::GetVertBufferSize(), 0u);
    EXPECT_EQ(T2dParticleRenderer::GetVertBuffer(), nullptr);
    EXPECT_EQ(T2dParticleRenderer::GetIndices(), nullptr);
}

TEST_F(ParticleRendererTest, SixVertexModeDrawsTrianglesWithoutIndices) {
    // Set before the renderer is built. A renderer made after the option goes back to "0" uses
    // indices again.
    TPlatform::SetConfig("brokenindexedverts", "1");
    T2dParticleRenderer renderer;
    EXPECT_TRUE(renderer.IsSixVertexMode());
    boost::shared_ptr<TTexture> texture = TTexture::Create(32, 16, true);
    renderer.SetTexture(texture);
    float record[10];
    Record(record, 10, 20, 0, -1, TColor(1, 1, 1, 1));
    std::list<float*> particles = {record};
    BeginFrame();
    // Zeroed after BeginFrame, so that calls made while opening the frame are not counted.
    sDrawCalls = 0;
    renderer.Draw(TVec3(100, 100, 1), 1, particles, 100);
    EndFrame();
    // Drawn when the frame's 2-D pass ends, in one call.
    EXPECT_EQ(sDrawCalls, 1);
    // Twice the pool of 100, with six vertices for each quad instead of four.
    EXPECT_EQ(T2dParticleRenderer::GetVertBufferSize(), 1200u);
    EXPECT_EQ(T2dParticleRenderer::GetIndices(), nullptr);
    // The upright quad of the first test, spelled out as two triangles. Corners 1 and 2 appear
    // twice because no index buffer is there to share them.
    TCorner const corners[6] = {{93.5f, 111.5f},  {125.5f, 111.5f}, {93.5f, 127.5f},
                                {125.5f, 111.5f}, {125.5f, 127.5f}, {93.5f, 127.5f}};
    TTransformedLitVert const* v = T2dParticleRenderer::GetVertBuffer();
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].mPos.x, corners[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].mPos.y, corners[i].y) << i;
    }
    TPlatform::SetConfig("brokenindexedverts", "0");
    T2dParticleRenderer indexed;
    EXPECT_FALSE(indexed.IsSixVertexMode());
}

// A fountain of untextured particles: gravity, a fade, and a pool of 400.
char const kFountain[] =
    "SetBlendMode(kBlendAdditiveAlpha) "
    "pAge = Allocate(1) SetUpGravity(300) SetNumParticles(400) "
    "pVelocity:Init(fVec(fRange(-70, 70), fRange(-330, -260))) "
    "pScale:Init(fRange(4, 9)) "
    "pColor:Init(fPick(Color(0.91, 0.71, 0.23, 1), Color(0.85, 0.41, 0.23, 1), "
    "                  Color(0.16, 0.55, 0.55, 1), Color(0.96, 0.92, 0.85, 1))) "
    "pPosition:Anim(pPosition + fTimeScale(pVelocity)) "
    "pAge:Anim(pAge + fTimeScale(1)) "
    "pColor:Anim(fAlpha(pColor, fFade(pAge, 1, 1.4, 1, 0.6, 0))) "
    "Anim(fExpire(fLess(2, pAge))) "
    "local emit = NewParticleGenerator() "
    "function Update(s) CreateParticles(emit(180, s * 1000)) end";

// The plain sum of the three channels, from 0 to 765.
int Brightness(TColor32 c) { return c.Red() + c.Green() + c.Blue(); }
// Must match the colour BeginFrame fills with, as the pixel checks compare against it.
TColor32 const kBackground(TColor(0.18f, 0.16f, 0.15f, 1));

TEST_F(ParticleRendererTest, FountainDrawsInOneCall) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, kFountain));
    // The capture covers all the updates, so a single message from the script while it runs fails
    // the test.
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 90; ++frame) {
        // 90 steps of 16 ms are 1.44 seconds. At 180 particles a second that makes about 259,
        // below the pool of 400 and before the first reach the expiry age of 2, so well over 200
        // are live.
        system.Update(16);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    int live = Live(system);
    EXPECT_GT(live, 200);

    BeginFrame();
    sDrawCalls = 0;
    system.Draw(TVec3(400, 560, 0));
    // Checked before EndFrame: here the call has been made by the time Draw returns, unlike in the
    // six-vertex test.
    EXPECT_EQ(sDrawCalls, 1);
    EXPECT_TRUE(TTestDisplay::SaveFrame("particle_fountain.png", 800, 600));

    // Where the particles are the frame is lit; the corners keep the background.
    int lit = 0;
    int opaque = 0;
    for (float* r : system.GetCollection()->GetLiveList()) {
        // Only particles with nearly full alpha and a scale above 6 are sampled. Faded ones may
        // not stand out, and on a small quad the rounded centre could miss the lit pixels.
        if (r[8] > 0.9f && r[4] > 6) {
            ++opaque;
            TColor32 pixel = TTestDisplay::Pixel(int(std::lround(400 + r[0])),
                                                 int(std::lround(560 + r[1])));
            lit += Brightness(pixel) > Brightness(kBackground) + 100 ? 1 : 0;
        }
    }
    // Guards the check below, which would mean little with only a few particles sampled.
    EXPECT_GT(opaque, 20);
    // One in ten may miss, so the test does not hang on each single pixel.
    EXPECT_GT(lit, opaque * 9 / 10);
    EXPECT_NEAR(Brightness(TTestDisplay::Pixel(5, 5)), Brightness(kBackground), 6);
    EndFrame();

    // Nothing live draws nothing.
    TLuaParticleSystem empty(nullptr);
    // The script makes a pool of 10 but creates no particle, so the live list is empty and Draw
    // must not reach GL at all.
    ASSERT_TRUE(InitClean(empty, "SetNumParticles(10)"));
    BeginFrame();
    sDrawCalls = 0;
    empty.Draw(TVec3(400, 300, 0));
    EXPECT_EQ(sDrawCalls, 0);
    EndFrame();
}

// Uses no fixture, since setting options and reading the prototype work without a window.
TEST(ParticleRendererOptions, BlendModeAndLanguageOfTheRenderer) {
    T2dParticleRenderer renderer;
    struct {
        char const* name;
        float value;
        // The cases run in order on one renderer, so an ignored name must leave the previous mode.
        // 2.7 is cut to 2, while -1 and NaN give 0. "other" keeps that 0, and "BlendMode" keeps
        // the 4 before it because names are case-sensitive.
        uint32_t mode;
    } const options[] = {{"blendmode", 2.7f, 2}, {"blendmode", -1, 0}, {"other", 3, 0},
                         {"blendmode", 4, 4},   {"BlendMode", 1, 4},  {"blendmode", NAN, 0}};
    for (auto const& o : options) {
        float values[4] = {o.value, 0, 0, 0};
        renderer.SetRendererOption(o.name, values);
        EXPECT_EQ(renderer.GetBlendMode(), o.mode) << o.name << " " << o.value;
    }
    EXPECT_EQ(renderer.GetPrototypeParticleSize(), 10);
    // The same layout as Record: at the origin, up towards the top of the screen, scale 1, opaque
    // white, frame 0.
    float const prototype[10] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(renderer.GetPrototypeParticle()[i], prototype[i]) << i;
    }
    // The allocated sizes, 2 + 2 + 1 + 4 + 1, add up to the particle size of 10. Their order fixes
    // where each value lies in the record, so it must agree with the prototype.
    EXPECT_STREQ(renderer.GetLuaInitString().c_str(),
                 "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\n"
                 "pColor = Allocate(4);\npFrame = Allocate(1);\n");
}

}  // namespace
