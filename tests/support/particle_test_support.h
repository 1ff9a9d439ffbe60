// Shared by the particle tests: a failure receiver that records, and a fixture that runs Lua
// text in a system's script and reads its globals and particles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "particles/particle_program.h"

namespace qztest {

class TRecordingFailure : public TFailure {
public:
    void Failure(char const* message, int line, char const* file) override {
        mMessages.push_back(message);
        EXPECT_GT(line, 0);
        EXPECT_NE(file, nullptr);
    }
    std::vector<std::string> mMessages;
};

class ParticleTest : public testing::Test {
protected:
    void SetUp() override { TLuaParticleSystem::SetErrorHandler(&mFailures); }
    void TearDown() override {
        TLuaParticleSystem::SetErrorHandler(&TLuaParticleSystem::mDefaultFailureHandler);
    }

    // Runs Lua text in the system's script and returns what it wrote to the debug output.
    static std::string Run(TLuaParticleSystem& system, std::string const& text) {
        testing::internal::CaptureStderr();
        system.GetScript()->DoLuaString(text.c_str(), -1, 0);
        return testing::internal::GetCapturedStderr();
    }
    // The same, failing the test on any output.
    static void RunClean(TLuaParticleSystem& system, std::string const& text) {
        EXPECT_EQ(Run(system, text), "") << text;
    }
    static bool InitClean(TLuaParticleSystem& system, std::string const& text) {
        testing::internal::CaptureStderr();
        bool ok = system.Init(text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << text;
        return ok;
    }

    static double Number(TLuaParticleSystem& system, char const* name) {
        return system.GetScript()->GetGlobalNumber(name);
    }
    static std::string Type(TLuaParticleSystem& system, char const* name) {
        lua_State* L = system.GetScript()->GetState();
        lua_getglobal(L, name);
        std::string type = lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return type;
    }

    // The newest live particle's record.
    static float* Newest(TLuaParticleSystem& system) {
        TParticleCollection::TList& live = system.GetCollection()->GetLiveList();
        return live.empty() ? nullptr : live.front();
    }
    static int Live(TLuaParticleSystem& system) { return system.GetCollection()->GetCount(); }

    TRecordingFailure mFailures;
};

// Two systems built from the same description, one running its streams as checked programs
// and one on the general machine. Each step runs on both from the same generator state, and
// what they leave must be the same bit for bit: every record in the order of the live and
// free lists, the generator's state (so the same draws), the failures with their file and
// line, the debug output, the halt, done and creation accumulator.
class TTwinSystems {
public:
    TTwinSystems() : mChecked(nullptr), mGeneral(nullptr) { mGeneral.SetCheckedStreams(false); }

    // Runs the step on both systems; the failure handler in force is put back afterwards.
    testing::AssertionResult Step(std::function<void(TLuaParticleSystem&)> const& step) {
        TFailure* before = TLuaParticleSystem::mFailureHandler;
        TRandom* random = TLuaParticleSystem::GetRandom();
        std::vector<unsigned char> start(TRandom::kSavedStateSize);
        random->SaveState(start.data(), TRandom::kSavedStateSize);
        TOutcome checked = Run(mChecked, step);
        random->RestoreState(start.data());
        TOutcome general = Run(mGeneral, step);
        TLuaParticleSystem::SetErrorHandler(before);
        if (checked.mRandom != general.mRandom) {
            return testing::AssertionFailure() << "different draws from the generator";
        }
        if (checked.mFailures != general.mFailures) {
            return testing::AssertionFailure()
                   << "failures differ: checked " << Join(checked.mFailures) << " general "
                   << Join(general.mFailures);
        }
        if (checked.mOutput != general.mOutput) {
            return testing::AssertionFailure() << "debug output differs: checked \""
                                               << checked.mOutput << "\" general \""
                                               << general.mOutput << "\"";
        }
        float checkedLeft = mChecked.GetCreationAccumulator();
        float generalLeft = mGeneral.GetCreationAccumulator();
        if (mChecked.IsHalted() != mGeneral.IsHalted() || mChecked.IsDone() != mGeneral.IsDone() ||
            std::memcmp(&checkedLeft, &generalLeft, sizeof(float)) != 0) {
            return testing::AssertionFailure() << "halt, done or accumulator differ";
        }
        return SameRecords();
    }
    testing::AssertionResult Init(std::string const& description) {
        return Step([&](TLuaParticleSystem& system) { system.Init(description.c_str()); });
    }
    testing::AssertionResult Lua(std::string const& text) {
        return Step([&](TLuaParticleSystem& system) {
            system.GetScript()->DoLuaString(text.c_str(), -1, 0);
        });
    }
    testing::AssertionResult Update(int ms) {
        return Step([&](TLuaParticleSystem& system) { system.Update(ms); });
    }

    TLuaParticleSystem mChecked;
    TLuaParticleSystem mGeneral;

private:
    class TLineFailure : public TFailure {
    public:
        void Failure(char const* message, int line, char const* file) override {
            mLines.push_back(std::string(file ? file : "") + "(" + std::to_string(line) +
                             "): " + (message ? message : ""));
        }
        std::vector<std::string> mLines;
    };

    struct TOutcome {
        std::vector<std::string> mFailures;
        std::string mOutput;
        std::vector<unsigned char> mRandom;
    };

    static TOutcome Run(TLuaParticleSystem& system,
                        std::function<void(TLuaParticleSystem&)> const& step) {
        TLineFailure failures;
        TLuaParticleSystem::SetErrorHandler(&failures);
        testing::internal::CaptureStderr();
        step(system);
        TOutcome outcome;
        outcome.mOutput = testing::internal::GetCapturedStderr();
        outcome.mFailures = failures.mLines;
        outcome.mRandom.resize(TRandom::kSavedStateSize);
        TLuaParticleSystem::GetRandom()->SaveState(outcome.mRandom.data(),
                                                   TRandom::kSavedStateSize);
        return outcome;
    }

    static std::string Join(std::vector<std::string> const& lines) {
        std::string text = "[";
        for (std::string const& line : lines) {
            text += line + "; ";
        }
        return text + "]";
    }

    // Records by their place in the pool, and their floats, in list order.
    static std::vector<std::vector<uint32_t>> Lists(TLuaParticleSystem& system) {
        TParticleCollection* pool = system.GetCollection();
        unsigned floats = system.GetFloatsPerParticle();
        std::vector<std::vector<uint32_t>> lists;
        for (TParticleCollection::TList* list : {&pool->GetLiveList(), &pool->GetFreeList()}) {
            std::vector<uint32_t> words;
            for (float* record : *list) {
                words.push_back(static_cast<uint32_t>(record - pool->GetBlock()));
                if (list == &pool->GetLiveList()) {
                    for (unsigned f = 0; f < floats; ++f) {
                        uint32_t bits;
                        std::memcpy(&bits, record + f, sizeof bits);
                        words.push_back(bits);
                    }
                }
            }
            lists.push_back(words);
        }
        return lists;
    }

    testing::AssertionResult SameRecords() {
        if (mChecked.GetFloatsPerParticle() != mGeneral.GetFloatsPerParticle()) {
            return testing::AssertionFailure() << "record sizes differ";
        }
        auto checked = Lists(mChecked);
        auto general = Lists(mGeneral);
        char const* names[2] = {"live", "free"};
        for (size_t l = 0; l < 2; ++l) {
            if (checked[l].size() != general[l].size()) {
                return testing::AssertionFailure() << names[l] << " lists differ in length";
            }
            for (size_t i = 0; i < checked[l].size(); ++i) {
                if (checked[l][i] != general[l][i]) {
                    float a, b;
                    std::memcpy(&a, &checked[l][i], sizeof a);
                    std::memcpy(&b, &general[l][i], sizeof b);
                    return testing::AssertionFailure()
                           << names[l] << " list differs at word " << i << ": checked "
                           << checked[l][i] << " (" << a << ") general " << general[l][i]
                           << " (" << b << ")";
                }
            }
        }
        return testing::AssertionSuccess();
    }
};

}  // namespace qztest
