// Shared by the particle tests: a failure receiver that records, and a fixture that runs Lua
// text in a system's script and reads its globals and particles.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"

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

}  // namespace qztest
