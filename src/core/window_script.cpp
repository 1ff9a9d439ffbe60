/*
 * Records each offered message and runs the command that comes with it, leaving the message to the
 * caller. RunCommand puts the Lua stack back to its starting height on each path.
 */
#include "core/window_script.h"

#include "core/debug.h"
#include "core/lua_object_wrapper.h"
#include "core/message.h"

bool TWindowScript::OnMessage(TMessage* message, TLuaFunction* command) {
    TOffered offered = {message ? message->mType : -1, message ? message->mName : str(),
                        command != nullptr};
    mOffered.push_back(offered);
    if (command) {
        RunCommand(command);
    }
    return false;
}

void TWindowScript::RunCommand(TLuaFunction* command) {
    lua_State* L = mState;
    int top = lua_gettop(L);
    lua_checkstack(L, 3);
    command->Push();
    if (command->GetState() != L) {
        // The command may have been pushed on another thread's stack, and it must be on L to be
        // called.
        lua_xmove(command->GetState(), L, 1);
    }
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    if (CoroutineActive()) {
        lua_pushnil(L);
        // Puts nil below the command, so the waiting coroutine receives nil first and the command
        // second.
        lua_insert(L, -2);
        Resume(2);
    } else if (qzLuaPCall(L, 0, 0, 0) != 0) {
        char const* text = lua_tostring(L, -1);
        WriteDbg("Lua error: %s", text ? text : "(no message)");
    }
    lua_settop(L, top);
}
