// The window language in the real window script: modal windows pushed and popped by the
// window manager, their close messages delivered to the waiting coroutine.
#include <gtest/gtest.h>

#include <string>

#include "window_fixture.h"

namespace {

class ScreenLanguageTest : public qztest::WindowTest {
protected:
    // An expression's value as text, read on the state directly: the window system would
    // hand its own Lua texts to the waiting script.
    std::string Lua(char const* expression) {
        lua_State* L = Script()->GetState();
        int top = lua_gettop(L);
        std::string text = std::string("return tostring(") + expression + ")";
        if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        }
        char const* result = lua_tostring(L, -1);
        std::string value = result ? result : "";
        lua_settop(L, top);
        return value;
    }
    // Deletes what was popped and delivers the messages that posts.
    void Deliver() { Send(TEvent::kCloseRequest); }
};

TEST_F(ScreenLanguageTest, AModalClosedDuringAnotherWaitDoesNotBlockItsOwnWait) {
    mManager->DoLuaString(mScreen, "return function()\n"
                                   "  a = PushModal('A'); b = PushModal('B')\n"
                                   "  WaitForCloseMessage(a); stage = 'A closed'\n"
                                   "  WaitForCloseMessage(b); stage = 'B closed'\n"
                                   "end");
    std::string a = Lua("a");
    std::string b = Lua("b");
    ASSERT_EQ(b.size(), 8u);
    mManager->PopModal(b.c_str());
    Deliver();
    EXPECT_EQ(Lua("stage"), "nil");
    EXPECT_EQ(Lua("gClosedWindows[b]"), "true");
    mManager->PopModal(a.c_str());
    Deliver();
    EXPECT_EQ(Lua("stage"), "B closed");
}

TEST_F(ScreenLanguageTest, DialogClosedByEnterReturnsItsButtonsName) {
    mRoot.WriteFile("res/assets/scripts/ask.lua",
                    "MakeDialog({ name = 'ask',\n"
                    "  Button({ name = 'yes', close = true, default = true, w = 80, h = 30 }) })\n");
    TFile::ScanForResources();
    mManager->DoLuaString(mScreen, "return function() answer = DoModal('scripts/ask.lua') end");
    ASSERT_EQ(Lua("GetWindowDepth()"), "2");
    EXPECT_EQ(std::string(mManager->GetTopModalWindow()->GetName().c_str()), "ask");
    Send(TEvent::kChar, 0, 0, TEvent::kEnter);
    Deliver();
    EXPECT_EQ(Lua("answer"), "yes");
    EXPECT_EQ(Lua("gReturnValue"), "nil");
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
}

}  // namespace
