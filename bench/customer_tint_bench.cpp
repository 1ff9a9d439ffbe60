// Customers in their colours: the rebuild of the frame textures of 20 visible customers (four
// types in five colours) after a cache clear, which must stay under one frame (16 ms); and a
// full line with six seated parties drawn frame by frame beside a raw-GL frame that draws
// textured quads of the same count and sizes, one texture bind each, blended (goal within
// 1.15 x). Uses the demo assets; needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/customer_tint_bench
// Times are wall-clock milliseconds.
#include <benchmark/benchmark.h>

#include "bench_display.h"

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "profile/settings.h"

namespace {

// Builds one shared world of customers and runs three benchmarks on it: texture rebuilds, full
// party frames, and a raw-GL frame to compare them with. Each benchmark enters through
// HaveDisplay, which creates the world, then the display, then loads the customers, in that order.
// The two frame benchmarks are tied together by Quads, which lists what the parties draw so that
// the raw frame can draw the same load.
constexpr int kFrames = 1000;
// Game time added by each Step, whatever the frame really took, so the animations advance equally
// on fast and slow machines.
constexpr unsigned kFrameMs = 16;

// The top left corner and the size in pixels of one drawn texture.
struct TQuad {
    float x, y;
    unsigned width, height;
};

// Owns the platform, the customer settings, 20 loose animations for the rebuild and 12 parties for
// the frames. The constructor does what needs no window; Load does the rest.
class TCustomerWorld {
public:
    TCustomerWorld() {
        namespace fs = std::filesystem;
        fs::path source = QZ_ASSET_ROOT;
        // A writable array, not a literal, because mkdtemp replaces the X's in place.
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
        // Comes before the lines below, which work through gSettings.
        TSettings::CreateSettings();
        gSettings->mGameClock.Start();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        TCustomerSettings::LoadCustomerColors();
        TCustomerAnimationManager::Initialize();
        mTypes.reset(new TCustomerSettings());
    }
    // Clears the members by hand because they would otherwise be destroyed after this body, when
    // the managers, settings and platform they were built on are gone. The folder goes last, and
    // the error_code overload keeps a failed removal from throwing.
    ~TCustomerWorld() {
        mAnimations.clear();
        mParties.clear();
        mTypes.reset();
        TCustomerAnimationManager::Release();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
        TRestaurantInfo::Release();
        delete mPlatform;
        std::error_code ignored;
        std::filesystem::remove_all(mScratch, ignored);
    }

    // Once the window is the display host: the textures need its context.
    void Load() {
        // HaveDisplay calls this for each benchmark, so later calls must leave the loaded world as
        // it is.
        if (!mAnimations.empty()) {
            return;
        }
        for (char const* kind : {"caveman", "cavewoman", "hunter", "elder"}) {
            for (int c = 0; c < 5; ++c) {
                mAnimations.push_back(TCustomerAnimation::Create(
                    str("customers/default/") + kind + "/anim.anm",
                    TColor32(TCustomerSettings::GetCustomerColor(eCustomerColors(c))), "", 0));
                mAnimations.back()->Play("Stand");
            }
        }
        // Parallel arrays indexed by i % 4: parties 3, 7 and 11 are families of four.
        char const* const types[] = {"villager", "hunter", "elder", "family"};
        int const sizes[] = {2, 1, 2, 4};
        for (int i = 0; i < 12; ++i) {
            std::vector<eCustomerColors> colours;
            for (int k = 0; k < sizes[i % 4]; ++k) {
                // Neighbours take consecutive colours: the family of party 3 gets 3, 4, 0 and 1.
                // With at most four members and five colours, none repeats within a party.
                colours.push_back(eCustomerColors((i + k) % 5));
            }
            TCustomerDef def = mTypes->CreateCustomerDefinition(types[i % 4]);
            mParties.emplace_back(new TParty(static_cast<unsigned short>(i), int(colours.size()),
                                             colours.data(), def, 0, -1));
            TParty* party = mParties.back().get();
            // The first six parties stand in a column at x 40, from y 590 up to 150.
            if (i < 6) {
                party->SetInLine(TPoint(40, 590 - i * 88), false);
            } else {
                // The other six form two rows of three: party 6 sits at (300, 300) and party 11 at
                // (640, 500).
                int x = 300 + (i % 3) * 170, y = 300 + ((i - 6) / 3) * 200;
                int seat = 0;
                for (TCustomer* customer : party->mCustomers) {
                    // Seats alternate left and right of the party's centre, and each pair sits 40
                    // lower than the one before: seat 3 is 45 to the right and 40 down.
                    customer->SetLocation(TPoint(x + (seat % 2 ? 45 : -45), y + seat / 2 * 40),
                                          seat % 2 == 1, false);
                    ++seat;
                }
                party->CreateDrawList();
                party->SetHeartLocation(TPoint(x + 80, y - 100), true);
                party->SetState(kStateEating);
            }
        }
        Step();
    }

    void Step() {
        gSettings->mGameClock.SetTime(gSettings->mGameClock.GetTime() + kFrameMs);
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        mPlatform->GetTaskList()->DoAll(TTask::kContextDraw);
    }

    // Clears the cached frames first, so that the uploads cannot be served by textures left from
    // the previous pass. Only the 20 loose animations are uploaded again, not those of the
    // parties.
    void Rebuild() {
        TCustomerAnimationManager::GetInstance()->ClearFrameTextures();
        for (auto const& animation : mAnimations) {
            animation->ForgetShownFrame();
            animation->UploadToVRAM();
        }
    }

    void Draw() {
        for (auto const& party : mParties) {
            party->DrawLegs();
            party->Draw(false, true);
            party->DrawHearts();
        }
    }

    // What the parties draw as textured quads: per figure its shadow, body and two legs; per
    // party five hearts.
    std::vector<TQuad> Quads() const {
        std::vector<TQuad> quads;
        // A missing texture adds no quad, so a figure can count for fewer than four.
        auto add = [&quads](boost::shared_ptr<TTexture> const& texture, TVec2 at) {
            if (texture) {
                quads.push_back(TQuad{at.x, at.y, texture->GetWidth(), texture->GetHeight()});
            }
        };
        for (auto const& party : mParties) {
            for (TCustomer* customer : party->mDrawList) {
                TVec2 at = customer->GetPosition();
                add(customer->mDropShadow, at);
                add(customer->mAnimations.mBody->GetFrameTexture(), at);
                add(customer->mAnimations.mLegs, at);
                add(customer->mAnimations.mLegsTint, at);
            }
            // Every heart is counted with the first heart texture and at the same spot; only the
            // number and size of the quads matter to the comparison.
            for (int i = 0; i < TParty::kNumHeartFlips; ++i) {
                add(party->mHeartTextures[0], TVec2(float(party->mState.mHeartSpot.x),
                                                    float(party->mState.mHeartSpot.y)));
            }
        }
        return quads;
    }

private:
    std::string mScratch;
    TPlatform* mPlatform = nullptr;
    std::unique_ptr<TCustomerSettings> mTypes;
    std::vector<boost::shared_ptr<TCustomerAnimation>> mAnimations;
    std::vector<std::unique_ptr<TParty>> mParties;
};

TCustomerWorld* World() {
    static TCustomerWorld* sWorld = nullptr;
    if (!sWorld) {
        sWorld = new TCustomerWorld();
        // Registered after the world is built, so it runs before the destructors of statics that
        // were completed during that construction.
        std::atexit([] { delete sWorld; });
    }
    return sWorld;
}

bool HaveDisplay(benchmark::State& state) {
    // Tested first, so that without a display no world or scratch folder is made.
    if (!getenv("DISPLAY")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return false;
    }
    TCustomerWorld* world = World();
    if (!qzbench::Display("customer benchmark")) {
        state.SkipWithError("no X display: run under xvfb-run");
        return false;
    }
    world->Load();
    return true;
}

void BM_TintRebuild20Customers(benchmark::State& state) {
    if (!HaveDisplay(state)) {
        return;
    }
    for (auto _ : state) {
        World()->Rebuild();
    }
}

// The timed frame includes Step, so the clock and the idle and draw tasks count as well as the
// drawing.
void BM_CustomerFrame(benchmark::State& state) {
    if (!HaveDisplay(state)) {
        return;
    }
    TCustomerWorld* world = World();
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
    // A snapshot: the world is not stepped here, so the same quads are drawn in all the frames.
    std::vector<TQuad> quads = World()->Quads();
    std::vector<GLuint> names(quads.size());
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->BeginDraw(false);
    glGenTextures(GLsizei(names.size()), names.data());
    for (size_t i = 0; i < quads.size(); ++i) {
        std::vector<uint32_t> pixels(size_t(quads[i].width) * quads[i].height);
        for (size_t p = 0; p < pixels.size(); ++p) {
            // Four opaque pixels, then three fully transparent ones, so blending meets both kinds.
            // In this format the top byte is alpha.
            pixels[p] = (p % 7 < 4) ? 0xFF8040C0u : 0x00000000u;
        }
        glBindTexture(GL_TEXTURE_2D, names[i]);
        // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture
        // would be incomplete and the quads would draw untextured.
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
        // Bottom and top are swapped so that y grows downwards in pixels, as the quad corners
        // below assume.
        glOrtho(0, qzbench::kWidth, qzbench::kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (size_t i = 0; i < quads.size(); ++i) {
            TQuad const& q = quads[i];
            // GL does not allow a bind between glBegin and glEnd, so each quad gets its own pair.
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

BENCHMARK(BM_TintRebuild20Customers)->Unit(benchmark::kMillisecond)->UseRealTime();
// The fixed count gives both frame benchmarks the same 1000 frames; for this one that is 16
// seconds of game time.
BENCHMARK(BM_CustomerFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawQuadFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
