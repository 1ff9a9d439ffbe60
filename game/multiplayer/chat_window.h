// The two-player chat: what the players type to each other during an online game, ping
// results and the notice that the partner left. The window lives in the container
// "movingchatwindow", which travels from screen to screen with the conversation; during play it
// can hand its entry and output over to two windows of the game's own interface (embedded
// mode) and hide itself.
#pragma once

#include <vector>

#include "base/anim_task.h"
#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TChatWindow;
class TText;
class TTextEdit;

// Blinks "chatflash" at 1 Hz on the platform timer while a line waits unseen.
class TFlashChatTask : public TAnimTask {
public:
    static unsigned const kPeriodMs = 500;

    explicit TFlashChatTask(TChatWindow* chat);
    ~TFlashChatTask() override {}
    bool Animate() override;

private:
    TChatWindow* mChat;
    TWindow* mFlash;
};

TWindow* TChatWindowDynamicCreate();

class TChatWindow : public TWindow, public TLuaBoundObject {
public:
    // Beyond this many bytes the oldest whole lines are dropped.
    static unsigned const kMaxTextBytes = 10240;

    TChatWindow();
    ~TChatWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TChatWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;
    void PostChildrenInit(TWindowStyle& style) override;
    // Enter in the entry sends.
    bool OnChar(char ch) override;

    // The window type and the three container globals, which belong to no instance.
    static void Register();
    // Lua: detaches "movingchatwindow" from its screen and keeps it until adopted.
    static void SaveOffChatWindow();
    // Lua: the top modal window takes the saved container, or "movingchatwindow" from where it is.
    static void AdoptChatWindow();
    // Lua: the game window of "scripts/game.lua" takes "movingchatwindow" back.
    static void ReleaseChatWindow();
    // Destroys a container saved and never adopted again.
    static void DestroySavedChatWindow();
    static TWindow* GetSavedChatWindow();

    // Appends a line of mark-up.
    void DoOutput(str const& line);
    void UpdateText();
    void ChatSendButton();
    void ChatArrow(bool down);
    void SetEmbeddedChatMode(bool embedded, int lines);
    void ClearMPChatFlash() { mNewMessage = false; }

    str const& GetText() const { return mText; }
    // The conversation's lines, oldest first, without their line ends.
    std::vector<str> GetLines() const;
    bool HasNewMessage() const { return mNewMessage; }
    bool IsEmbedded() const { return mEmbedded; }
    int GetVisibleLines() const { return mVisibleLines; }
    TTextEdit* GetEntry() const { return mEntry; }
    TText* GetOutput() const { return mOutput; }
    TFlashChatTask* GetFlashTask() const { return mFlashTask; }

private:
    void BindLuaGlobals();
    // Focuses the entry and makes it its modal's default focus.
    void FocusEntry();

    TTextEdit* mEntry = nullptr;
    TText* mOutput = nullptr;
    bool mEmbedded = false;
    bool mNewMessage = false;
    str mText;
    int mVisibleLines = 2;
    TFlashChatTask* mFlashTask = nullptr;
};
