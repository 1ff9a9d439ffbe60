// The cost of parties on the restaurant floor: one 32-ms play step of 40 parties of four
// customers in mixed states (a rollback re-simulates many such steps), and the construction
// of a party of six. Each party's heart-boost effect runs one Lua call per step; each customer
// starts a body, an anger smoke and a leave smoke, and the body with art a Lua state of its
// own.
//
// The parties live on a scratch asset folder holding a customer type, the heart-boost effect
// and, when an X display can be had, a figure's art (then loaded and cached before the timing):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/party_bench
// Without a display the figures take their no-art path, and the construction is named so.
// Debug output (missing sounds and textures of the scratch folder) goes to /dev/null while
// the benchmarks run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "bench_display.h"
#include "files/file.h"
#include "graphics/animated_texture.h"
#include "levels/restaurant_settings.h"
#include "people/customer.h"
#include "people/customer_animations.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "profile/settings.h"
#include "support/asset_files.h"

namespace {

char const kTypes[] =
    "<dataroot><customer><id>bench</id><graphicType>guest</graphicType>"
    "<timeMood>1</timeMood><baseTip>10</baseTip><moodTip>2</moodTip><dessertMood>4</dessertMood>"
    "<snack_HappyMS>3000</snack_HappyMS><snack_MadMS>7000</snack_MadMS>"
    "<waiting_MadMS>9000</waiting_MadMS><deciding_DurationMS>4000</deciding_DurationMS>"
    "<ready_HappyMS>3000</ready_HappyMS><ready_MadMS>7000</ready_MadMS>"
    "<ordered_HappyMS>5000</ordered_HappyMS><ordered_MadMS>9000</ordered_MadMS>"
    "<eating_DurationMS>6000</eating_DurationMS><orderdessert_MadMS>7000</orderdessert_MadMS>"
    "<eatingdessert_DurationMS>4000</eatingdessert_DurationMS>"
    "<check_HappyMS>3000</check_HappyMS><check_MadMS>7000</check_MadMS>"
    "</customer></dataroot>";

// The shape of a heart burst: a pool, three members and an Update that emits on demand.
char const kHeartBoost[] =
    "pAge = Allocate(1)\nSetNumParticles(16)\n"
    "pVelocity:Init(fVec(fRange(-20, 20), fRange(-80, -60)))\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "pAge:Anim(pAge + fTimeScale(1))\nAnim(fExpire(fLess(1, pAge)))\n"
    "gEmitParticles = gEmitParticles or false\nlocal emit = NewParticleGenerator()\n"
    "function Update(seconds)\n  if gEmitParticles then\n"
    "    CreateParticles(emit(8, seconds * 1000))\n    gEmitParticles = false\n  end\nend\n";

char const kFigureScript[] =
    "function Stand() frames{1,2} end\nfunction StandUnhappy() frames{1,2} end\n"
    "function ReadMenu() frames{1,2} end\nfunction CallWaiter() frames{1,2} end\n"
    "function Idle() frames{1,2} end\nfunction IdleSad() frames{1,2} end\n"
    "function Eat() frames{1,2} end\nfunction Drink() frames{1,2} end\n";

class TFloor {
public:
    TFloor() {
        char pattern[] = "/tmp/party_bench_XXXXXX";
        char* made = mkdtemp(pattern);
        mRoot = made ? made : "";
        for (char const* folder : {"res/assets", "user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot + "/" + folder);
        }
        Write("config/customer.xml", kTypes);
        Write("fx/heartboost.lua", kHeartBoost);

        TPlatformFolders folders;
        folders.mResource = mRoot + "/res";
        folders.mUser = mRoot + "/user";
        folders.mCommon = mRoot + "/common";
        folders.mDesktop = mRoot + "/desktop";
        mPlatform.reset(new TPlatform(new TPlatformData(folders, nullptr)));
        mArt = qzbench::Display("party_bench") != nullptr;
        if (mArt) {
            WriteFigure();
        }
        TFile::ScanFolderForResources("assets", "");
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        TSettings::CreateSettings();
        gSettings->mGameClock.Start();
        mTypes.reset(new TCustomerSettings());
        TCustomerAnimationManager::Initialize();
        mType = mTypes->CreateCustomerDefinition("bench");

        mStderr = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
        if (mArt) {
            // Cached from here on: held by this texture.
            mBody = TAnimatedTexture::Get("customers/default/guest/anim.anm", "", "");
            mArt = mBody != nullptr;
        }
    }
    ~TFloor() {
        dup2(mStderr, 2);
        close(mStderr);
        mBody.reset();
        mTypes.reset();
        TCustomerAnimationManager::Release();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
        mPlatform.reset();
        std::filesystem::remove_all(mRoot);
    }

    std::unique_ptr<TParty> Party(unsigned short id, int count) {
        std::vector<eCustomerColors> colours;
        for (int i = 0; i < count; ++i) {
            colours.push_back(eCustomerColors(i % 5));
        }
        std::unique_ptr<TParty> party(new TParty(id, count, colours.data(), mType, 20, -1));
        party->ResetStateTimer();
        return party;
    }

    bool HasArt() const { return mArt; }

private:
    void Write(std::string const& name, std::string const& text) {
        std::string path = mRoot + "/res/assets/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void WriteFigure() {
        qztest::TAnmFile anm;
        anm.name = "guest";
        anm.imageWidth = 128;
        anm.imageHeight = 128;
        anm.image = "sheet.png";
        for (int i = 0; i < 2; ++i) {
            qztest::TAnmFrame frame;
            frame.x = 64 * i;
            frame.width = 64;
            frame.height = 120;
            frame.regX = 32;
            frame.regY = 120;
            frame.anchors = {{"smoke", 0, -130}, {"legs", 0, -40}};
            anm.frames.push_back(frame);
        }
        anm.hasScript = true;
        anm.script = kFigureScript;
        Write("customers/default/guest/anim.anm", qztest::AnmBytes(anm));
        qztest::WritePng(mRoot + "/res/assets/customers/default/guest/sheet.png", 128, 128,
                         std::vector<TColor32>(128 * 128, TColor32(0, 255, 0, 255)));
    }

    std::string mRoot;
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TCustomerSettings> mTypes;
    TCustomerDef mType;
    boost::shared_ptr<TAnimatedTexture> mBody;
    bool mArt = false;
    int mStderr = -1;
};

// Made on first use and removed, with its scratch folder, when the process ends.
TFloor& Floor() {
    static TFloor floor;
    return floor;
}

void BM_PartyStep(benchmark::State& state) {
    TFloor& floor = Floor();
    std::vector<std::unique_ptr<TParty>> parties;
    for (int i = 0; i < 40; ++i) {
        std::unique_ptr<TParty> party = floor.Party(static_cast<unsigned short>(i), 4);
        party->SetInLine(TPoint(100 + 30 * (i % 10), 200 + 40 * (i / 10)), true);
        // Long periods keep every party in its state while the step repeats.
        party->mState.mTimeFactor = 1000.0f;
        party->SetState(eCustomerStates(i % 8));
        if (i % 5 == 0) {
            party->TakeDrink(1);
        }
        parties.push_back(std::move(party));
    }
    TTableList tables;
    TInteractionList interactions;
    int step = 0;
    for (auto _ : state) {
        for (auto& party : parties) {
            party->Update(0.032f, nullptr, tables, nullptr, nullptr, interactions, false, true);
        }
        // A heart now and then, so the effect's burst is part of the mix.
        if (++step % 30 == 0) {
            parties[size_t(step / 30 % 40)]->HeartBoost(1, false);
        }
    }
    state.SetLabel(floor.HasArt() ? "40 parties of 4, with art" : "40 parties of 4, no art");
}
BENCHMARK(BM_PartyStep)->Unit(benchmark::kMicrosecond);

void BM_PartyConstruction(benchmark::State& state) {
    TFloor& floor = Floor();
    unsigned short id = 0;
    TTaskList* tasks = TPlatform::GetInstance()->GetTaskList();
    for (auto _ : state) {
        std::unique_ptr<TParty> party = floor.Party(id++, 6);
        benchmark::DoNotOptimize(party.get());
        // Deleting it and the idle pass that frees its scripts, as between two frames of play,
        // are not part of the figure.
        state.PauseTiming();
        party.reset();
        tasks->DoAll(TTask::kContextIdle);
        state.ResumeTiming();
    }
    state.SetLabel(floor.HasArt() ? "party of 6, art cached" : "party of 6, no art");
}
BENCHMARK(BM_PartyConstruction)->Unit(benchmark::kMicrosecond);

}  // namespace
