// The memory of a Lua state under a limit. Lua tells its allocator the old and the new size of
// every block, so a state's bytes are counted exactly; a block that would take them past the
// limit is refused, which Lua raises as "not enough memory" in the script that asked for it.
//
// Scripts run only inside the engine's protected calls and resumes (lua_compat.h), which tell
// the budget so: there the limit holds. Outside them only the engine itself allocates, a
// little at a time, and may go a sixteenth of the limit beyond it, so that a script that
// failed with its garbage still held cannot turn the engine's next push into a panic.
//
// Every state the engine opens has a budget: the plain states of TScript (TLuaMemoryLimit over
// the C library's allocator) and the particle systems' pooled ones (TLuaBlockPool). Their
// limit is the configuration value "luamemorylimit", whole megabytes from 1 to 4096, 256 when
// absent; the platform reads it with the settings, and every state follows it at once.
#pragma once

#include <cstddef>

#include "lua/lua_compat.h"

class TLuaMemoryBudget {
public:
    static constexpr std::size_t kDefaultLimitMB = 256;
    static constexpr std::size_t kLargestLimitMB = 4096;
    static char const* const kSettingKey;

    // A limit of 0 follows the setting.
    explicit TLuaMemoryBudget(std::size_t limitBytes = 0) : mLimit(limitBytes) {}

    // Whether a block may go from oldSize to newSize bytes; shrinking always may. A refusal
    // is counted.
    bool Allows(std::size_t oldSize, std::size_t newSize);
    // A block went from oldSize to newSize bytes.
    void Changed(std::size_t oldSize, std::size_t newSize);
    // Empty, as for a new state; the refusals and the peak stay.
    void Clear() { mInUse = 0; }

    std::size_t GetInUse() const { return mInUse; }
    std::size_t GetPeak() const { return mPeak; }
    std::size_t GetLimit() const { return mLimit ? mLimit : sSettingLimit; }
    unsigned GetRefusals() const { return mRefusals; }

    // The engine's protected calls and resumes of the state begin and end.
    void EnterProtected() { ++mProtected; }
    void LeaveProtected() {
        if (mProtected > 0) {
            --mProtected;
        }
    }

    // The limit states follow, in bytes.
    static std::size_t GetSettingLimit() { return sSettingLimit; }
    // Reads "luamemorylimit" from the configuration: a value that is not a whole number of
    // megabytes from 1 to kLargestLimitMB is refused with a debug line and the default holds.
    static void ReadSetting();
    // The largest peak of any budget since the last reset: the most one state ever held.
    static std::size_t GetHighWater();
    static void ResetHighWater();

    // The budget of L's state, or null when its allocator keeps none.
    static TLuaMemoryBudget* Of(lua_State* L);

private:
    std::size_t mLimit;
    std::size_t mInUse = 0;
    std::size_t mPeak = 0;
    unsigned mRefusals = 0;
    int mProtected = 0;

    static std::size_t sSettingLimit;
};

// A Lua allocator that keeps a budget over another allocator.
class TLuaMemoryLimit {
public:
    // inUse: what the state already holds, for a limit put over a state's own allocator.
    TLuaMemoryLimit(lua_Alloc inner, void* innerData, std::size_t limitBytes = 0,
                    std::size_t inUse = 0);
    TLuaMemoryLimit(TLuaMemoryLimit const&) = delete;
    TLuaMemoryLimit& operator=(TLuaMemoryLimit const&) = delete;

    static void* Allocate(void* limit, void* block, std::size_t oldSize, std::size_t newSize);
    TLuaMemoryBudget& Budget() { return mBudget; }

    // A state on the C library's allocator under a limit of its own that follows the
    // setting, with the panic handler luaL_newstate gives; null without memory. Closed by
    // CloseState.
    static lua_State* NewState();
    // lua_close, then the limit of a state NewState made goes too.
    static void CloseState(lua_State* L);

private:
    lua_Alloc mInner;
    void* mInnerData;
    TLuaMemoryBudget mBudget;
    bool mOwnedByState = false;
};

// What luaL_newstate's own panic handler does.
int qzLuaPlainPanic(lua_State* L);
