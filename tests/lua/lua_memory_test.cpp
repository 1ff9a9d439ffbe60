// Lua states under their memory limit: a script of the test tree that appends to a table for
// ever fails with Lua's "not enough memory", the state is collected and runs on; outside a
// protected call the engine's own pushes still find room; the setting's values; the particle
// systems' pooled states keep the same budget.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lua/lua_block_pool.h"
#include "lua/lua_compat.h"
#include "lua/lua_memory.h"
#include "lua/script.h"
#include "platform/platform.h"

namespace {

// The test tree's script that appends for ever, as text.
std::string AppendForEver() {
    std::ifstream in(std::string(QZ_TEST_DATA_DIR) + "/lua/appends_for_ever.lua");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty());
    return text.str();
}
constexpr std::size_t kLimitMB = 16;
constexpr std::size_t kLimit = kLimitMB << 20;

class LuaMemory : public testing::Test {
protected:
    void SetUp() override { Setting(std::to_string(kLimitMB)); }
    void TearDown() override { Setting(""); }
    static void Setting(std::string const& value) {
        TPlatform::SetConfig(TLuaMemoryBudget::kSettingKey, value.c_str());
        TLuaMemoryBudget::ReadSetting();
    }
    // Runs text as the engine runs a screen's or a station's text; what it wrote.
    static std::string Run(TScript& script, std::string const& text) {
        testing::internal::CaptureStderr();
        script.DoLuaString(text.c_str(), -1, 0);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(LuaMemory, TheSettingGivesTheLimitInWholeMegabytes) {
    struct {
        char const* value;
        std::size_t megabytes;
        bool refused;
    } const cases[] = {
        {"", 256, false},     {"64", 64, false},    {"1", 1, false},      {"4096", 4096, false},
        {"0", 256, true},     {"4097", 256, true},  {"-5", 256, true},    {"12.5", 256, true},
        {"abc", 256, true},   {" 64", 256, true},   {"99999999999", 256, true},
    };
    for (auto const& c : cases) {
        testing::internal::CaptureStderr();
        Setting(c.value);
        std::string const out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(TLuaMemoryBudget::GetSettingLimit(), c.megabytes << 20) << c.value;
        EXPECT_EQ(out.find("luamemorylimit") != std::string::npos, c.refused)
            << c.value << ": " << out;
        TScript script(nullptr);
        TLuaMemoryBudget const* budget = TLuaMemoryBudget::Of(script.GetState());
        ASSERT_NE(budget, nullptr) << "every state the engine opens has a budget";
        EXPECT_EQ(budget->GetLimit(), c.megabytes << 20) << c.value;
    }
}

// The garbage of the failed script goes at once; kept garbage stays, and the state runs on
// once the script's table is let go.
TEST_F(LuaMemory, AScriptAppendingForEverFailsAndTheStateIsCollected) {
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "in a global" : "in a local");
        TScript script(nullptr);
        TLuaMemoryBudget const* budget = TLuaMemoryBudget::Of(script.GetState());
        ASSERT_EQ(Run(script, AppendForEver()), "");
        std::size_t const before = budget->GetInUse();
        std::string const out =
            Run(script, kept ? "gKept = {} AppendForEver(gKept)" : "AppendForEver({})");
        EXPECT_NE(out.find("Lua Error: not enough memory"), std::string::npos) << out;
        EXPECT_NE(out.find("Lua: not enough memory (the state's limit is 16 MB)"),
                  std::string::npos)
            << out;
        EXPECT_EQ(budget->GetRefusals(), 1u);
        EXPECT_GT(budget->GetPeak(), kLimit - (kLimit >> 4));
        EXPECT_LE(budget->GetPeak(), kLimit);
        if (kept) {
            EXPECT_GT(budget->GetInUse(), kLimit / 2);
            Run(script, "gKept = nil");
            script.CollectGarbage();
        }
        EXPECT_LT(budget->GetInUse(), before + (256u << 10));
        EXPECT_EQ(Run(script, "gAnswer = 6 * 7"), "");
        EXPECT_EQ(script.GetGlobalNumber("gAnswer"), 42);
        EXPECT_GE(TLuaMemoryBudget::GetHighWater(), budget->GetPeak());
    }
}

// A script that failed with its garbage held leaves the state at its limit: the engine's own
// push outside any protected call still finds room (no panic), a script's does not.
TEST_F(LuaMemory, OutsideProtectedCallsTheEngineHasRoomBeyondTheLimit) {
    TScript script(nullptr);
    lua_State* L = script.GetState();
    TLuaMemoryBudget const* budget = TLuaMemoryBudget::Of(L);
    ASSERT_EQ(Run(script, AppendForEver()), "");
    Run(script, "gKept = {} AppendForEver(gKept)");
    std::string const big(200000, 'y');
    lua_pushlstring(L, big.data(), big.size());
    EXPECT_GT(budget->GetInUse(), kLimit);
    lua_pop(L, 1);
    EXPECT_NE(Run(script, "gMore = string.rep('z', 200000)").find("not enough memory"),
              std::string::npos);
}

// A state left a few bytes short of its limit with its garbage unreferenced: the collection
// must still start (its own closure once needed room the limit no longer had) and free it.
TEST_F(LuaMemory, AStateAFewBytesShortOfItsLimitIsStillCollected) {
    for (std::size_t shortBy : {std::size_t(0), std::size_t(2), std::size_t(24), std::size_t(64)}) {
        SCOPED_TRACE(shortBy);
        TScript script(nullptr);
        lua_State* L = script.GetState();
        TLuaMemoryBudget const* budget = TLuaMemoryBudget::Of(L);
        ASSERT_EQ(Run(script, AppendForEver()), "");
        std::size_t const before = budget->GetInUse();
        Run(script, "gKept = {} AppendForEver(gKept)");
        lua_pushnil(L);
        lua_setglobal(L, "gKept");
        // The engine's own block fills the state up to shortBy bytes below the limit.
        std::size_t const bare = budget->GetInUse();
        lua_newuserdata(L, 0);
        std::size_t const overhead = budget->GetInUse() - bare;
        lua_pop(L, 1);
        std::size_t const gap = kLimit - budget->GetInUse();
        ASSERT_GT(gap, overhead + shortBy);
        lua_newuserdata(L, gap - overhead - shortBy);
        lua_pop(L, 1);
        ASSERT_EQ(budget->GetInUse(), kLimit - shortBy);
        EXPECT_TRUE(script.CollectGarbage());
        EXPECT_LT(budget->GetInUse(), before + (256u << 10));
        EXPECT_EQ(Run(script, "gAnswer = 6 * 7"), "");
        EXPECT_EQ(script.GetGlobalNumber("gAnswer"), 42);
    }
}

// A particle system's pooled state is held to the same limit.
TEST_F(LuaMemory, APooledStateKeepsTheSameBudget) {
    TLuaBlockPool pool;
    {
        TScript script(pool.NewState());
        TLuaMemoryBudget* budget = TLuaMemoryBudget::Of(script.GetState());
        ASSERT_EQ(budget, &pool.Budget());
        EXPECT_EQ(budget->GetLimit(), kLimit);
        ASSERT_EQ(Run(script, AppendForEver()), "");
        std::string const out = Run(script, "AppendForEver({})");
        EXPECT_NE(out.find("not enough memory"), std::string::npos) << out;
        EXPECT_LE(budget->GetPeak(), kLimit);
        EXPECT_LT(budget->GetInUse(), 1u << 20);
    }
    EXPECT_EQ(pool.Budget().GetInUse(), 0u) << "a closed state leaves nothing counted";
}

}  // namespace
