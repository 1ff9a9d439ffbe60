// The demo restaurant's scene (background, counter, every ambient, the smoke effect) drawn
// frame by frame on a real window, beside a raw-GL frame that draws textured quads of the same
// count and sizes, one texture bind each, blended. Needs an X display: run it under xvfb-run,
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/restaurant_scene_bench
// Times are wall-clock milliseconds per frame; the goal is a scene frame within 1.15 x of the
// raw one.
#include <benchmark/benchmark.h>

#include "bench_demo.h"
#include "bench_display.h"

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "base/task.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_overlay.h"
#include "levels/static_overlay.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "profile/settings.h"

namespace {

constexpr int kFrames = 1000;
constexpr float kFrameSeconds = 0.016f;
constexpr unsigned kFrameMs = 16;

struct TQuad {
    float x, y;
    unsigned width, height;
};

// A platform over the source tree's assets with scratch player folders, a profile on the demo
// restaurant's third level (every mover shows there) and its scene, made once.
class TSceneWorld {
public:
    TSceneWorld() {
        namespace fs = std::filesystem;
        fs::path source = QZ_ASSET_ROOT;
        char pattern[] = "/tmp/qzbench-XXXXXX";
        mScratch = mkdtemp(pattern) ? pattern : "";
        TPlatformFolders folders;
        folders.mResource = source.string();
        for (char const* folder : {"user", "common", "desktop"}) {
            fs::create_directories(mScratch + "/" + folder);
        }
        folders.mUser = mScratch + "/user";
        folders.mCommon = mScratch + "/common";
        folders.mDesktop = mScratch + "/desktop";
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Bench9Key");
        mPlatform = new TPlatform(new TPlatformData(folders, nullptr));
        TSettings::CreateSettings();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        std::string restaurant = "prehistoric";
        int level = 2;
        qzbench::ChosenLevel(&restaurant, &level);
        gSettings->SetCurrentRestaurantByName(restaurant.c_str());
        gSettings->SetCurrentLevel(level);
    }
    // Once the window is the display host: the scene's textures need its context.
    void Load() {
        if (mScene) {
            return;
        }
        mScene = new TRestaurant();
        mScene->Initialize();
        mScene->SetupForLevel();
        // Past the start, so that the smoke is up and the movers are on screen.
        for (int i = 0; i < 300; ++i) {
            Step();
        }
    }
    ~TSceneWorld() {
        delete mScene;
        TSettings::DeleteSettings();
        TRestaurantInfo::Release();
        delete mPlatform;
        std::error_code ignored;
        std::filesystem::remove_all(mScratch, ignored);
    }

    void Step() {
        gSettings->mGameClock.SetTime(gSettings->mGameClock.GetTime() + kFrameMs);
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        mScene->Update(kFrameSeconds);
        mPlatform->GetTaskList()->DoAll(TTask::kContextDraw);
    }
    void Draw() {
        mScene->Draw(false, false);
        mScene->DrawCounter();
        mScene->DrawOverlay();
    }

    // What the scene draws as textured quads: background, counter, ambients, particles.
    std::vector<TQuad> Quads() const {
        std::vector<TQuad> quads;
        auto add = [&quads](boost::shared_ptr<TTexture> const& texture, float x, float y) {
            if (texture) {
                quads.push_back(TQuad{x, y, texture->GetWidth(), texture->GetHeight()});
            }
        };
        add(mScene->mBackground, 0, 0);
        if (mScene->mCounter) {
            add(mScene->mCounter->GetTexture(), mScene->mCounterPosition.x,
                mScene->mCounterPosition.y);
        }
        for (TRestaurantOverlay* overlay : mScene->mAmbientOverlays) {
            TStaticOverlay* still = static_cast<TStaticOverlay*>(overlay);
            TVec3 const& at = still->mSpec.mMatrix.row[2];
            add(still->mAnimation ? still->mAnimation->GetFrameTexture() : still->mTexture, at.x,
                at.y);
        }
        for (TParticleEffect const& effect : mScene->mEffects) {
            int live = effect.mSystem->GetCollection()->GetCount();
            for (int i = 0; i < live; ++i) {
                float y = effect.mPosition.y - 16 - float(i);
                quads.push_back(TQuad{effect.mPosition.x - 16, y, 32, 32});
            }
        }
        return quads;
    }

private:
    std::string mScratch;
    TPlatform* mPlatform = nullptr;
    TRestaurant* mScene = nullptr;
};

TSceneWorld* World() {
    static TSceneWorld* sWorld = nullptr;
    if (!sWorld) {
        sWorld = new TSceneWorld();
        std::atexit([] { delete sWorld; });
    }
    return sWorld;
}

// The platform first (it is a display host of its own), then the window, then the scene.
bool HaveDisplay(benchmark::State& state) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return false;
    }
    TSceneWorld* world = World();
    if (!qzbench::Display("restaurant scene benchmark")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return false;
    }
    world->Load();
    if (!TRenderer::GetInstance()->BeginDraw(false)) {
        state.SkipWithError("the window cannot be drawn into");
        return false;
    }
    TRenderer::GetInstance()->EndDraw(false);
    return true;
}

void BM_RestaurantSceneFrame(benchmark::State& state) {
    if (!HaveDisplay(state)) {
        return;
    }
    TSceneWorld* world = World();
    TRenderer* renderer = TRenderer::GetInstance();
    for (auto _ : state) {
        world->Step();
        renderer->BeginDraw(false);
        renderer->Begin2d();
        world->Draw();
        renderer->End2d();
        renderer->EndDraw(true);
    }
    state.counters["quads"] = double(world->Quads().size());
}

void BM_RawQuadFrame(benchmark::State& state) {
    if (!HaveDisplay(state)) {
        return;
    }
    std::vector<TQuad> quads = World()->Quads();
    // One texture per quad, of its size, half of it transparent so that blending works.
    std::vector<GLuint> names(quads.size());
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->BeginDraw(false);
    glGenTextures(GLsizei(names.size()), names.data());
    for (size_t i = 0; i < quads.size(); ++i) {
        std::vector<uint32_t> pixels(size_t(quads[i].width) * quads[i].height);
        for (size_t p = 0; p < pixels.size(); ++p) {
            pixels[p] = (p % 7 < 4) ? 0xFF8040C0u : 0x00000000u;
        }
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(quads[i].width),
                     GLsizei(quads[i].height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
    }
    renderer->EndDraw(false);
    for (auto _ : state) {
        renderer->BeginDraw(false);
        glViewport(0, 0, GLsizei(qzbench::kWidth), GLsizei(qzbench::kHeight));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, qzbench::kWidth, qzbench::kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (size_t i = 0; i < quads.size(); ++i) {
            TQuad const& q = quads[i];
            glBindTexture(GL_TEXTURE_2D, names[i]);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(q.x, q.y);
            glTexCoord2f(1, 0);
            glVertex2f(q.x + float(q.width), q.y);
            glTexCoord2f(1, 1);
            glVertex2f(q.x + float(q.width), q.y + float(q.height));
            glTexCoord2f(0, 1);
            glVertex2f(q.x, q.y + float(q.height));
            glEnd();
        }
        renderer->EndDraw(true);
    }
    renderer->BeginDraw(false);
    glDeleteTextures(GLsizei(names.size()), names.data());
    renderer->EndDraw(false);
    state.counters["quads"] = double(quads.size());
}

BENCHMARK(BM_RestaurantSceneFrame)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RawQuadFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
