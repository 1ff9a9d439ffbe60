// A whole frame of a demo level as the game screen draws it (the scene, the tables in depth
// order, the closed sign, the HUD with its meter, timer and texts, the buttons, the score
// bubbles and the smoke effect) at 800 x 600, beside a raw-GL frame in the same run that draws
// textured quads of the same count and sizes, one texture bind each, blended. The quads are
// counted from what the level holds: the scene's pictures and particles, every table's
// shadow, top and chairs (base and tint), the sign and its caption, every shown picture and
// text window of the screen, the meter's three and the timer's one, the order wheel, the dish
// cart, the chef, and each waitress's shadow, body and clothes. Once customers draw, they join
// both frames. The level is opened as the game opens it, over the title screen, so that the
// window manager's whole stack is drawn as in play. Each frame's fragments (samples that passed)
// are counted once for both, and the processor time of all the process's threads (the
// driver's rasterising threads too) beside the wall-clock time. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/level_scene_bench
// Times are wall-clock milliseconds per frame; the goal is a level frame within 1.05 x of the
// raw one, printed at the end. With "--own_diner" the level is an endless one in a fresh own
// diner, whose goal is that of the demo restaurant's frame.
#include <benchmark/benchmark.h>

#include "bench_demo.h"

#include "bench_report.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/event.h"
#include "frontend/game_window_types.h"
#include "frontend/lua_functions.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_overlay.h"
#include "levels/static_overlay.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "people/chef.h"
#include "people/customer_settings.h"
#include "people/paper_doll.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_ui.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/chair.h"
#include "stations/dish_cart.h"
#include "stations/eating_station.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "stations/ticket_station.h"
#include "ui/image.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;
constexpr int kFrames = 600;
constexpr unsigned kFrameMs = 16;

// "--own_diner": the level is an endless one in a fresh own diner.
bool gOwnDiner = false;

struct TQuad {
    float x, y;
    unsigned width, height;
};

TWindowManager* Manager() {
    static TPlatform* sPlatform = qzbench::DemoPlatform("level_scene_bench");
    static TSettings* sProfile = sPlatform ? qzbench::DemoProfile() : nullptr;
    static TWindowManager* sManager = nullptr;
    if (sProfile && !sManager) {
        sManager = sPlatform->GetWindowManager();
        if (!sManager->GetScreen()) {
            TScreen* screen = new TScreen();
            sManager->SetScreen(screen);
            screen->SetWindowSize(800, 600);
        }
        TGameLuaAPI::CreateInstance();
        RegisterGameWindowTypes();
        UIUtilities::RegisterUtilities();
        BindGameLuaGlobals();
        TCustomerSettings::LoadCustomerColors();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
    }
    return sManager;
}

std::string TopName(TWindowManager* manager) {
    TWindow* top = manager->GetTopModalWindow();
    return top && top->GetName().c_str() ? top->GetName().c_str() : "";
}

// The game screen on the demo's third level (no tutorial), in play, with a score under way,
// over the main menu as the menu's Play opens it.
TGame* OpenLevel(TWindowManager* manager) {
    static TGame* sGame = nullptr;
    if (sGame) {
        return sGame;
    }
    gSettings->SetCurrentGameMode(TSettings::kCareerMode);
    gSettings->SetLevelMode(TSettings::kRegularLevels);
    std::string restaurant = "prehistoric";
    int level = 2;
    qzbench::ChosenLevel(&restaurant, &level);
    gSettings->SetCurrentRestaurantByName(restaurant.c_str());
    if (gOwnDiner) {
        gSettings->CreateNewUser("Bench");
        gSettings->CreateMyDiner("Bench");
        gSettings->PlayedEndlessTutorial();
        gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
        gSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    }
    TWindowScript* script = manager->GetScript();
    script->DoLuaString("return function() DoModal('scripts/mainmenu_sp.lua') end", -1, 0);
    if (TopName(manager) != "mainmenumodal") {
        return nullptr;
    }
    // Run in the menu's own wait, as its Play button's command runs.
    gSettings->SetCurrentLevel(level);
    script->DoLuaString("DoModal('scripts/game.lua')", -1, 0);
    if (TopName(manager) != TGame::kGameModalName) {
        return nullptr;
    }
    TWindow* modal = manager->GetTopModalWindow();
    sGame = modal ? TWindow::GetCast<TGame>(modal->GetChildWindow(TGame::kGameWindowName, -1))
                  : nullptr;
    if (!sGame || !sGame->GetGameData()) {
        sGame = nullptr;
        return nullptr;
    }
    TGameData* world = sGame->GetGameData();
    world->mGameState = TGame::kStatePlay;
    world->mState.mClosedSignPos = TVec2(620, 420);
    if (sGame->GetScreenFade()) {
        sGame->GetScreenFade()->SetFade(0);
    }
    world->mScoreManager->mState.mScore[0] += 150;
    world->mScoreManager->ScoreAction(0, TScoreManager::kActionFood, 400, 300);
    world->mState.mLevelProgress = 2.0f;
    sGame->UpdateUI(1.0f);
    return sGame;
}

void Step(TGame* game) {
    gSettings->mGameClock.SetTime(gSettings->mGameClock.GetTime() + kFrameMs);
    TGameData* world = game->GetGameData();
    if (world->mRestaurant) {
        world->mRestaurant->Update(0.016f);
    }
    // Keep the bubbles coming, so that every frame draws some.
    if (world->mScoreManager->mBubbles.empty()) {
        world->mScoreManager->ScoreAction(0, TScoreManager::kActionFood, 400, 300);
    }
    world->mScoreManager->Update(0.016f);
    game->UpdateUI(0.016f);
}

void AddTexture(std::vector<TQuad>& quads, TTexture* texture, float x, float y) {
    if (texture) {
        quads.push_back(TQuad{x, y, texture->GetWidth(), texture->GetHeight()});
    }
}

// Every shown picture and text window below the window, as one quad of its size.
void AddWindows(std::vector<TQuad>& quads, TWindow* window) {
    if (!(window->GetFlags() & TWindow::kWindowEnabled)) {
        return;
    }
    TRect rect;
    window->GetWindowRect(&rect);
    if (TImage* image = TWindow::GetCast<TImage>(window)) {
        AddTexture(quads, image->GetTexture().get(), float(rect.left), float(rect.top));
    } else if (TWindow::GetCast<TText>(window)) {
        quads.push_back(TQuad{float(rect.left), float(rect.top), unsigned(rect.right - rect.left),
                              unsigned(rect.bottom - rect.top)});
    }
    for (TWindow* child : window->GetChildren()) {
        AddWindows(quads, child);
    }
}

std::vector<TQuad> Quads(TGame* game) {
    std::vector<TQuad> quads;
    TGameData* world = game->GetGameData();
    if (TRestaurant* scene = world->mRestaurant) {
        AddTexture(quads, scene->mBackground.get(), 0, 0);
        if (scene->mCounter) {
            AddTexture(quads, scene->mCounter->GetTexture().get(), scene->mCounterPosition.x,
                       scene->mCounterPosition.y);
        }
        for (TRestaurantOverlay* overlay : scene->mAmbientOverlays) {
            TStaticOverlay* still = static_cast<TStaticOverlay*>(overlay);
            TVec3 const& at = still->mSpec.mMatrix.row[2];
            AddTexture(quads,
                       (still->mAnimation ? still->mAnimation->GetFrameTexture() : still->mTexture)
                           .get(),
                       at.x, at.y);
        }
        for (TParticleEffect const& effect : scene->mEffects) {
            int live = effect.mSystem->GetCollection()->GetCount();
            for (int i = 0; i < live; ++i) {
                quads.push_back(TQuad{effect.mPosition.x - 16, effect.mPosition.y - 16, 32, 32});
            }
        }
    }
    for (TTable* table : world->mTables) {
        TRect box = table->BoundingBox();
        float x = float(box.left), y = float(box.top);
        AddTexture(quads, table->mShadow.get(), x, y);
        AddTexture(quads, table->mLooks[0].get(), x, y);
        for (TChair* chair : table->mChairs) {
            AddTexture(quads, chair->mBaseLooks[0].get(), x, y);
            AddTexture(quads, chair->mTintLooks[0].get(), x, y);
        }
    }
    // A bar: its counter, the stools of every section and a divider after each but the last.
    for (TBar* bar : world->mBars) {
        TRect box = bar->BoundingBox();
        float x = float(box.left), y = float(box.top);
        quads.push_back(TQuad{x, y, unsigned(box.right - box.left), unsigned(box.bottom - box.top)});
        for (TEatingStation* section : bar->mStations) {
            for (TChair* chair : section->mDrawChairs) {
                AddTexture(quads, chair->mBaseLooks[0].get(), x, y);
                AddTexture(quads, chair->mTintLooks[0].get(), x, y);
            }
            if (section->GetEndSeat() < TBar::kSeatCount) {
                AddTexture(quads, bar->mDivider.get(), x, y);
            }
        }
    }
    // The kitchen and the waitresses, each sprite at its frame's size (the food stations show
    // nothing while no dish lies on them).
    auto sprite = [&quads](TAnimatedSprite* look, float x, float y) {
        boost::shared_ptr<TAnimatedTexture> art = look ? look->GetAnimatedTexture() : nullptr;
        if (art) {
            TRect box = art->GetBoundingBox(look->GetCurrentFrame());
            quads.push_back(TQuad{x + float(box.left), y + float(box.top),
                                  unsigned(std::max(0, box.right - box.left)),
                                  unsigned(std::max(0, box.bottom - box.top))});
        }
    };
    if (TTicketStation* wheel = world->mTicketStation) {
        sprite(wheel->mSprite.get(), wheel->mLocation.x, wheel->mLocation.y);
    }
    if (TDishCart* cart = world->mDishCart) {
        sprite(cart->mSprite.get(), cart->mLocation.x, cart->mLocation.y);
    }
    if (TChef* chef = world->mChef) {
        sprite(chef->mAnimation.get(), chef->GetPosition().x, chef->GetPosition().y);
    }
    for (TYoz* yoz : world->mYoz) {
        if (!yoz) {
            continue;
        }
        TPaperDoll& doll = yoz->GetDoll();
        TVec2 at = yoz->mState.mPosition;
        AddTexture(quads, doll.GetShadow().get(), at.x, at.y);
        sprite(doll.GetBase().get(), at.x, at.y);
        for (int slot = 0; slot < TSettings::kNumClothingSlots; ++slot) {
            sprite(doll.GetLayer(slot).get(), at.x, at.y);
        }
    }
    TVec2 sign = world->mState.mClosedSignPos;
    AddTexture(quads, world->mClosedSignTexture.get(), sign.x, sign.y);
    quads.push_back(TQuad{sign.x, sign.y, 120, 20});
    for (size_t i = 0; i < world->mScoreManager->mBubbles.size(); ++i) {
        quads.push_back(TQuad{380, 280, 120, 24});
    }
    AddWindows(quads, game);
    if (TGameUI* hud = TWindow::GetCast<TGameUI>(game->GetChildWindow("gameui", -1))) {
        for (int i = 0; i < 3; ++i) {
            AddTexture(quads, hud->mGoalBarImage.get(), hud->mMeterPosition.x,
                       hud->mMeterPosition.y);
        }
        quads.push_back(TQuad{hud->mTimerPosition.x - 20, hud->mTimerPosition.y - 20, 40, 40});
    }
    return quads;
}

// The samples that passed the depth and stencil tests (every fragment written, blended or
// not) while draw ran.
double Fragments(void (*draw)(void*), void* context) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    draw(context);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    glDeleteQueries(1, &query);
    return double(samples);
}

// Processor time of the whole process (the driver's threads too), in milliseconds.
double ProcessCpuMs() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

// Wall-clock milliseconds per frame since start, and the processor time of all threads.
void MillisecondsPerFrame(benchmark::State& state, std::chrono::steady_clock::time_point start,
                          double cpuStart) {
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["ms/frame"] = spent.count() / frames;
    state.counters["cpu ms/frame"] = (ProcessCpuMs() - cpuStart) / frames;
}

bool Ready(benchmark::State& state, TGame** game) {
    TWindowManager* manager = Manager();
    *game = manager ? OpenLevel(manager) : nullptr;
    if (!*game) {
        state.SkipWithError("no X display or no game screen: run under xvfb-run");
        return false;
    }
    return true;
}

void BM_LevelFrame(benchmark::State& state) {
    TGame* game = nullptr;
    if (!Ready(state, &game)) {
        return;
    }
    TWindowManager* manager = Manager();
    TRenderer* renderer = TRenderer::GetInstance();
    double cpuStart = ProcessCpuMs();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Step(game);
        renderer->BeginDraw(false);
        manager->DrawLayer(TWindow::kDrawNormal);
        renderer->EndDraw(true);
    }
    MillisecondsPerFrame(state, start, cpuStart);
    state.counters["quads"] = double(Quads(game).size());
    renderer->BeginDraw(false);
    state.counters["fragments"] = Fragments(
        [](void* m) { static_cast<TWindowManager*>(m)->DrawLayer(TWindow::kDrawNormal); },
        manager);
    renderer->EndDraw(false);
}

void BM_RawQuadFrame(benchmark::State& state) {
    TGame* game = nullptr;
    if (!Ready(state, &game)) {
        return;
    }
    std::vector<TQuad> quads = Quads(game);
    std::vector<GLuint> names(quads.size());
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->BeginDraw(false);
    glGenTextures(GLsizei(names.size()), names.data());
    for (size_t i = 0; i < quads.size(); ++i) {
        std::vector<uint32_t> pixels(size_t(quads[i].width) * quads[i].height + 1);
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
    struct TRaw {
        std::vector<TQuad> const& quads;
        std::vector<GLuint> const& names;
    } raw{quads, names};
    auto draw = [](void* context) {
        std::vector<TQuad> const& quads = static_cast<TRaw*>(context)->quads;
        std::vector<GLuint> const& names = static_cast<TRaw*>(context)->names;
        glViewport(0, 0, GLsizei(kWidth), GLsizei(kHeight));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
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
    };
    double cpuStart = ProcessCpuMs();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        renderer->BeginDraw(false);
        draw(&raw);
        renderer->EndDraw(true);
    }
    MillisecondsPerFrame(state, start, cpuStart);
    renderer->BeginDraw(false);
    state.counters["fragments"] = Fragments(draw, &raw);
    glDeleteTextures(GLsizei(names.size()), names.data());
    renderer->EndDraw(false);
    state.counters["quads"] = double(quads.size());
}

BENCHMARK(BM_LevelFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawQuadFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--own_diner") {
            gOwnDiner = true;
            for (int k = i; k + 1 < argc; ++k) {
                argv[k] = argv[k + 1];
            }
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qzbench::TReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double level = reporter.Counter("BM_LevelFrame", "ms/frame");
    double raw = reporter.Counter("BM_RawQuadFrame", "ms/frame");
    double levelFragments = reporter.Counter("BM_LevelFrame", "fragments");
    double rawFragments = reporter.Counter("BM_RawQuadFrame", "fragments");
    if (levelFragments > 0 && rawFragments > 0) {
        std::printf("fragments a frame: level %.0f; raw GL, same quads: %.0f\n", levelFragments,
                    rawFragments);
    }
    double levelCpu = reporter.Counter("BM_LevelFrame", "cpu ms/frame");
    double rawCpu = reporter.Counter("BM_RawQuadFrame", "cpu ms/frame");
    if (levelCpu > 0 && rawCpu > 0) {
        std::printf("processor time a frame, all threads: level %.3f ms; raw GL %.3f ms; ratio "
                    "%.2f\n",
                    levelCpu, rawCpu, levelCpu / rawCpu);
    }
    if (level > 0 && raw > 0) {
        std::printf("level frame: %.3f ms; raw GL, same quads: %.3f ms; ratio %.2f (goal: at "
                    "most 1.05)\n",
                    level, raw, level / raw);
    }
    return 0;
}
