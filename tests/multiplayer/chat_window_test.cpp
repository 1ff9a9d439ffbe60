// The chat window as a screen script makes it, laid out with the game's real font on the front
// end's test bed, the platform timer moved by hand: the conversation's size limit, sending from
// the entry, the arrows, the blinking open button and the container's moves between screens.
#include "multiplayer/chat_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/frontend_fixture.h"
#include "frontend/game_window_types.h"
#include "frontend/ui_utilities.h"
#include "graphics/text_graphic.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "base/event.h"
#include "ui/text.h"
#include "ui/text_edit.h"

namespace {

std::string ReadWhole(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ChatWindowTest : public qztest::FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        std::string font = ReadWhole(QZ_SOURCE_DIR "/assets/fonts/default.mvec");
        ASSERT_FALSE(font.empty());
        mPlatform.WriteAsset("fonts/default.mvec", font);
        UIUtilities::RegisterUtilities();
        RegisterGameWindowTypes();
        TChatWindow::Register();
        mSettings = Create();
        mSettings->CreateNewUser("Ann");
    }
    void TearDown() override {
        while (Windows()->GetTopModalWindow() && Windows()->GetTopModalWindow() != Screen()) {
            Windows()->_PopModal();
        }
        Windows()->ClearDestroyedWindows();
        TChatWindow::DestroySavedChatWindow();
        TSettings::DeleteSettings();
        FrontEndTest::TearDown();
    }
    TSettings* mSettings = nullptr;
    TWindow* Screen() { return Windows()->GetScreen(); }

    // A dialog holding the container "movingchatwindow" with the chat and its buttons.
    TModalWindow* ChatDialog(char const* name, char const* entryExtra = "") {
        TModalWindow* dialog = PushDialog(name);
        dialog->SetWindowPos(0, 0);
        dialog->SetWindowSize(800, 600);
        std::string const font = "font = { 'fonts/default.mvec', 16 }";
        std::string const text =
            "MakeDialog({ Window({ name = 'movingchatwindow', x = 0, y = 0, w = 400, h = 200, "
            "Window({ name = 'mpcloseopen', x = 0, y = 0, w = 20, h = 20, "
            "  Window({ name = 'chatflash', x = 0, y = 0, w = 20, h = 20 }) }), "
            "Window({ name = 'mpclosechat', x = 20, y = 0, w = 20, h = 20 }), "
            "ChatWindow({ name = 'mpchatwindow', x = 0, y = 20, w = 400, h = 180, "
            "  TextEdit({ name = 'chatentry', x = 0, y = 140, w = 400, h = 30, " + font +
            std::string(entryExtra) + " }), "
            "  Text({ name = 'chatoutput', x = 0, y = 0, w = 300, h = 120, " + font +
            ", label = '' }) }) }) })";
        Windows()->DoLuaString(dialog, str(text.c_str()));
        return dialog;
    }
    TChatWindow* Chat() {
        return TWindow::GetCast<TChatWindow>(Screen()->GetChildWindow("mpchatwindow", -1));
    }
    static float FirstLine(TChatWindow* chat) {
        return chat->GetOutput()->GetTextGraphic()->mScroll;
    }
    static bool Shown(TWindow* window) {
        return (window->GetFlags() & TWindow::kWindowEnabled) != 0;
    }
    static std::vector<std::string> Lines(TChatWindow* chat) {
        std::vector<std::string> lines;
        for (str const& line : chat->GetLines()) {
            lines.push_back(line.c_str());
        }
        return lines;
    }
    void Pass() { TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kContextIdle); }
    // The tasks' clock and the platform's own timer move together, as in the game.
    void SetTime(unsigned now) {
        mTimer.Set(now);
        mPlatform.Timer().Set(now);
    }
};

TEST_F(ChatWindowTest, TheConversationKeepsItsNewestWholeLinesWithin10240Bytes) {
    ChatDialog("screen");
    TChatWindow* chat = Chat();
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat->GetOutput(), nullptr);
    // 100 lines of 98 bytes and their "<br>" fill 10,200 bytes; one of 36 makes 10,240.
    for (int i = 0; i < 100; ++i) {
        chat->DoOutput(str(std::string(98, char('a' + i % 26)).c_str()));
    }
    chat->DoOutput(str(std::string(36, 'z').c_str()));
    EXPECT_EQ(chat->GetText().length(), 10240u);
    EXPECT_EQ(Lines(chat).size(), 101u);
    // One byte more drops exactly the oldest line.
    chat->DoOutput("!");
    std::vector<std::string> lines = Lines(chat);
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines.front(), std::string(98, 'b'));
    EXPECT_EQ(lines.back(), "!");
    EXPECT_EQ(chat->GetText().length(), 10240u - 102u + 5u);
    // The output shows the newest lines.
    EXPECT_EQ(chat->GetOutput()->GetText(), chat->GetText());
    int const count = chat->GetOutput()->GetLineCount();
    EXPECT_GT(count, 2);
    EXPECT_FLOAT_EQ(FirstLine(chat), float(count - 2));
    EXPECT_FALSE(chat->HasNewMessage());
}

TEST_F(ChatWindowTest, AClosedChatBlinksItsOpenButtonOnceASecondUntilCleared) {
    mSettings->SetBoolSetting("chatclosed", true);
    TModalWindow* dialog = ChatDialog("screen");
    TChatWindow* chat = Chat();
    ASSERT_NE(chat, nullptr);
    TWindow* flash = dialog->GetChildWindow("chatflash", -1);
    // Closed: the close button is hidden, the open one shown, the flash off.
    EXPECT_FALSE(Shown(dialog->GetChildWindow("mpclosechat", -1)));
    EXPECT_TRUE(Shown(dialog->GetChildWindow("mpcloseopen", -1)));
    EXPECT_FALSE(Shown(flash));
    ASSERT_NE(chat->GetFlashTask(), nullptr);

    SetTime(6000);
    Pass();
    EXPECT_FALSE(Shown(flash)) << "nothing arrived yet";
    chat->DoOutput("hello");
    EXPECT_TRUE(chat->HasNewMessage());
    struct Case {
        unsigned time;
        bool shown;
    } const cases[] = {{7000, true}, {7499, true}, {7500, false}, {7999, false}, {8000, true}};
    // The timer runs on in small steps, as the main loop would see it.
    unsigned now = 6000;
    for (Case const& c : cases) {
        for (; now <= c.time; now += 1) {
            SetTime(now);
            Pass();
        }
        EXPECT_EQ(Shown(flash), c.shown) << c.time;
    }
    EXPECT_TRUE(Lua("ClearMPChatFlash()") == "nil");
    SetTime(9000);
    Pass();
    EXPECT_FALSE(Shown(flash));

    // Open: no flag however many lines arrive.
    mSettings->SetBoolSetting("chatclosed", false);
    chat->DoOutput("again");
    EXPECT_FALSE(chat->HasNewMessage());
}

TEST_F(ChatWindowTest, SendingOfflineShowsTheTextAsTypedAndAPromptSendsNothing) {
    ChatDialog("screen", ", label = 'Say something', clearinitial = true");
    TChatWindow* chat = Chat();
    ASSERT_NE(chat, nullptr);
    TTextEdit* entry = chat->GetEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Windows()->GetFocus(), entry);
    ASSERT_STREQ(entry->GetText().c_str(), "Say something");
    // The prompt goes and nothing is sent.
    Lua("ChatSendButton()");
    EXPECT_STREQ(entry->GetText().c_str(), "");
    EXPECT_TRUE(Lines(chat).empty());
    // A typed text shows at once, its mark-up as typed.
    entry->SetText("<b>hi</b> /ping");
    Lua("ChatSendButton()");
    EXPECT_STREQ(entry->GetText().c_str(), "");
    EXPECT_EQ(Lines(chat), std::vector<std::string>{"\\<b>hi\\</b> /ping"});
}

TEST_F(ChatWindowTest, TheArrowsMoveTheFirstLineWithinTheConversation) {
    ChatDialog("screen");
    TChatWindow* chat = Chat();
    ASSERT_NE(chat, nullptr);
    chat->DoOutput("one");
    EXPECT_EQ(chat->GetOutput()->GetLineCount(), 1);
    // Fewer lines than shown: the first line stays 0 either way.
    Lua("ChatArrow(true)");
    EXPECT_FLOAT_EQ(FirstLine(chat), 0);
    Lua("ChatArrow(false)");
    EXPECT_FLOAT_EQ(FirstLine(chat), 0);

    for (char const* line : {"two", "three", "four", "five"}) {
        chat->DoOutput(line);
    }
    ASSERT_EQ(chat->GetOutput()->GetLineCount(), 5);
    EXPECT_FLOAT_EQ(FirstLine(chat), 3);
    chat->GetOutput()->GetTextGraphic()->mScroll = 0;
    float const expected[] = {1, 2, 3, 3};
    for (float want : expected) {
        Lua("ChatArrow(true)");
        EXPECT_FLOAT_EQ(FirstLine(chat), want);
    }
    for (float want : {2.0f, 1.0f, 0.0f, 0.0f}) {
        Lua("ChatArrow(false)");
        EXPECT_FLOAT_EQ(FirstLine(chat), want);
    }
}

TEST_F(ChatWindowTest, TheContainerMovesBetweenScreensWithItsConversation) {
    // Nothing saved and no container: only the mode is reset.
    Lua("AdoptChatWindow()");
    ChatDialog("loader");
    TChatWindow* chat = Chat();
    ASSERT_NE(chat, nullptr);
    chat->DoOutput("from the loader");
    chat->SetEmbeddedChatMode(true, 3);
    EXPECT_FALSE(Shown(chat));
    TWindow* container = Screen()->GetChildWindow("movingchatwindow", -1);

    Lua("SaveOffChatWindow()");
    EXPECT_EQ(TChatWindow::GetSavedChatWindow(), container);
    EXPECT_EQ(container->GetParent(), nullptr);
    EXPECT_EQ(Chat(), nullptr);
    Windows()->_PopModal();

    TModalWindow* intro = PushDialog("intro");
    Lua("AdoptChatWindow()");
    EXPECT_EQ(TChatWindow::GetSavedChatWindow(), nullptr);
    EXPECT_EQ(container->GetParent(), intro);
    ASSERT_EQ(Chat(), chat);
    EXPECT_FALSE(chat->IsEmbedded());
    EXPECT_EQ(chat->GetVisibleLines(), 2);
    EXPECT_TRUE(Shown(chat));
    EXPECT_EQ(Windows()->GetFocus(), chat->GetEntry());
    EXPECT_EQ(Lines(chat), std::vector<std::string>{"from the loader"});

    // Without a saved one it is taken from where it is.
    TModalWindow* over = PushDialog("over");
    Lua("AdoptChatWindow()");
    EXPECT_EQ(container->GetParent(), over);

    // No game screen: the release does nothing.
    Lua("ReleaseChatWindow()");
    EXPECT_EQ(container->GetParent(), over);
}

TEST_F(ChatWindowTest, AContainerNeverAdoptedAgainIsDestroyed) {
    ChatDialog("first");
    Chat()->DoOutput("lost");
    Lua("SaveOffChatWindow()");
    TWindow* first = TChatWindow::GetSavedChatWindow();
    ASSERT_NE(first, nullptr);
    ChatDialog("second");
    Lua("SaveOffChatWindow()");
    TWindow* second = TChatWindow::GetSavedChatWindow();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The second one goes at shutdown (the sanitizer build checks that nothing is left).
    TChatWindow::DestroySavedChatWindow();
    EXPECT_EQ(TChatWindow::GetSavedChatWindow(), nullptr);
    // The globals of a destroyed chat do nothing.
    EXPECT_EQ(Lua("ChatSendButton()"), "nil");
}

TEST_F(ChatWindowTest, TheChatScriptBuildsTheFoldingPanel) {
    for (char const* script : {"scripts/ui.lua", "scripts/multiplayer/chat.lua"}) {
        mPlatform.WriteAsset(script, ReadWhole(std::string(QZ_SOURCE_DIR "/assets/") + script));
    }
    TModalWindow* dialog = PushDialog("loader");
    dialog->SetWindowSize(800, 600);
    // The screen waits for messages as a screen script does, so that the buttons' commands run.
    Windows()->DoLuaString(dialog, "require('scripts/multiplayer/chat.lua') MakeChatWindow() "
                                   "return function() while true do WaitForMessage() end end");
    TChatWindow* chat = Chat();
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat->GetEntry(), nullptr);
    ASSERT_NE(chat->GetOutput(), nullptr);
    EXPECT_EQ(Windows()->GetFocus(), chat->GetEntry());
    EXPECT_FALSE(Shown(dialog->GetChildWindow("mpcloseopen", -1)));
    EXPECT_TRUE(Shown(dialog->GetChildWindow("mpclosechat", -1)));
    EXPECT_FALSE(Shown(dialog->GetChildWindow("chatflash", -1)));

    // Typing and Enter send the line (offline: shown at once).
    chat->GetEntry()->SetText("hello");
    TEvent enter(TEvent::kChar, TEvent::kEnter, TPoint(0, 0), 0);
    Windows()->HandleEvent(&enter);
    EXPECT_EQ(Lines(chat), std::vector<std::string>{"hello"});

    // Folding hides the chat and remembers it; a line then makes the open button blink until
    // the chat is unfolded.
    dialog->PressButton("mpclosechat");
    EXPECT_EQ(Lua("return GetBoolSetting('chatclosed', false)"), "true");
    EXPECT_FALSE(Shown(chat));
    EXPECT_FALSE(Shown(dialog->GetChildWindow("mpclosechat", -1)));
    EXPECT_TRUE(Shown(dialog->GetChildWindow("mpcloseopen", -1)));
    chat->DoOutput("while folded");
    EXPECT_TRUE(chat->HasNewMessage());
    dialog->PressButton("mpcloseopen");
    EXPECT_EQ(Lua("return GetBoolSetting('chatclosed', true)"), "false");
    EXPECT_TRUE(Shown(chat));
    EXPECT_TRUE(Shown(dialog->GetChildWindow("mpclosechat", -1)));
    EXPECT_FALSE(Shown(dialog->GetChildWindow("mpcloseopen", -1)));
    EXPECT_FALSE(chat->HasNewMessage());
}

TEST_F(ChatWindowTest, EmbeddedInTheHudEnterInItsEntrySendsAndControlKeysPassOn) {
    ChatDialog("screen");
    TChatWindow* chat = Chat();
    ASSERT_NE(chat, nullptr);
    // The HUD's line: an entry whose Enter runs the send, as the game screen builds it.
    TModalWindow* hud = PushDialog("hud");
    Windows()->DoLuaString(
        hud, "MakeDialog({ TextEdit({ name = 'embeddedchatentry', x = 0, y = 0, w = 300, "
             "h = 30, font = { 'fonts/default.mvec', 16 }, "
             "command = function() ChatSendButton() end }), "
             "Text({ name = 'embeddedchatoutput', x = 0, y = 40, w = 300, h = 60, "
             "font = { 'fonts/default.mvec', 16 }, label = '' }) }) "
             "return function() while true do WaitForMessage() end end");
    Lua("SetEmbeddedChatMode(true, 2)");
    TTextEdit* entry = chat->GetEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, hud->GetChildWindow("embeddedchatentry", -1));
    EXPECT_EQ(Windows()->GetFocus(), entry);

    TEvent keys[] = {TEvent(TEvent::kChar, 'h', TPoint(0, 0), 0),
                           TEvent(TEvent::kChar, 'i', TPoint(0, 0), 0),
                           TEvent(TEvent::kChar, TEvent::kEnter, TPoint(0, 0), 0)};
    for (TEvent& key : keys) {
        Windows()->HandleEvent(&key);
    }
    EXPECT_EQ(Lines(chat), std::vector<std::string>{"hi"});
    EXPECT_STREQ(entry->GetText().c_str(), "");
    ASSERT_NE(chat->GetOutput(), nullptr);
    EXPECT_EQ(chat->GetOutput(), hud->GetChildWindow("embeddedchatoutput", -1));
    EXPECT_EQ(chat->GetOutput()->GetText(), chat->GetText());
    // Control+A is the game's: the entry leaves it unhandled.
    EXPECT_FALSE(entry->OnChar(1));
}

}  // namespace
