/*
 * Runs the multiplayer chat: keeps its text, sends typed lines, scrolls the output and moves the
 * window's container between screens. A typed line goes to the session in a multiplayer game and
 * otherwise straight to DoOutput, which appends it to mText, trims the oldest lines and has
 * UpdateText show the result. mEmbedded decides whether the entry and output are the chat's own
 * children or those of the game interface. While no screen holds the container, sSavedContainer
 * keeps it, and a repeating task blinks an indicator as long as a new message waits.
 */
#include "multiplayer/chat_window.h"

#include <algorithm>

#include "frontend/ui_utilities.h"
#include "graphics/text_graphic.h"
#include "multiplayer/mp_game.h"
#include "multiplayer/multiplayer.h"
#include "base/event.h"
#include "platform/platform.h"
#include "play/game.h"
#include "profile/settings.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/scrolled_window.h"
#include "ui/slider.h"
#include "ui/text.h"
#include "ui/text_edit.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const kContainer[] = "movingchatwindow";
char const kChatName[] = "mpchatwindow";
char const kLineEnd[] = "<br>";

// A container detached from every screen, between SaveOffChatWindow and AdoptChatWindow.
TWindow* sSavedContainer = nullptr;

TWindowManager* Windows() { return TWindowManager::GetInstance(); }

// Without settings the chat counts as open.
bool ChatClosed() { return gSettings && gSettings->GetBoolSetting("chatclosed", false); }

TModalWindow* ModalOf(TWindow* window) {
    return window ? static_cast<TModalWindow*>(window->FindParentModal()) : nullptr;
}

void Focus(TWindow* entry) {
    if (!entry) {
        return;
    }
    if (TWindowManager* manager = Windows()) {
        manager->SetFocus(entry);
    }
    // The modal remembers the entry as well, so Detach has to clear that default before the entry
    // leaves the modal.
    if (TModalWindow* modal = ModalOf(entry)) {
        modal->SetDefaultFocus(entry);
    }
}

void ClearModalFocus(TWindow* container) {
    if (TModalWindow* modal = ModalOf(container)) {
        modal->SetDefaultFocus(nullptr);
    }
}

void Detach(TWindow* container) {
    // This has to come before the orphaning: the modal is found through the container's parents,
    // and afterwards its default focus would still point into a window it no longer holds.
    ClearModalFocus(container);
    if (TWindow* parent = container->GetParent()) {
        parent->OrphanChild(container);
    }
}

// After a move: the container's own entry takes the keys, and the chat shows itself again.
void SettleMovedContainer(TWindow* container) {
    if (container) {
        Focus(TWindow::GetCast<TTextEdit>(container->GetChildWindow("chatentry", -1)));
    }
    if (TChatWindow* chat =
            TWindow::GetCast<TChatWindow>(UIUtilities::FindUnderRoot(kChatName))) {
        // Leaves embedded mode with two visible lines, which also looks up the entry and output
        // again and shows the text anew.
        chat->SetEmbeddedChatMode(false, 2);
    }
}

TScrolledWindow* ScrolledParent(TWindow* output) {
    return output ? TWindow::GetCast<TScrolledWindow>(output->GetParent()) : nullptr;
}

// A slider that is present but disabled counts as unusable. PostChildrenInit disables it, and that
// sends ChatArrow down its path of single lines.
bool SliderEnabled(TScrolledWindow* scrolled) {
    TWindow* slider = scrolled ? static_cast<TWindow*>(scrolled->GetSlider()) : nullptr;
    return slider && (slider->GetFlags() & TWindow::kWindowEnabled) != 0;
}

}  // namespace

// The flash task.

TFlashChatTask::TFlashChatTask(TChatWindow* chat)
    : TAnimTask(nullptr), mChat(chat),
      mFlash(UIUtilities::FindInTopModalOrParent("chatflash")) {
    SetDelay(kPeriodMs, true, false, false);
}

bool TFlashChatTask::Animate() {
    if (!mFlash) {
        return true;
    }
    TPlatform* platform = TPlatform::GetInstance();
    // Each 1000 timer units are split in half: at 2300 the remainder is 300 and the indicator
    // shows, at 2700 it is hidden. With no new message it is switched off on each run.
    bool const on = mChat->HasNewMessage() && platform && platform->Timer() % 1000 < 500;
    unsigned const flags = mFlash->GetFlags();
    mFlash->SetFlags(on ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
    if (TWindowManager* manager = Windows()) {
        manager->InvalidateScreen();
    }
    return true;
}

// The chat window.

TWindow* TChatWindowDynamicCreate() { return new TChatWindow(); }

int TChatWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TChatWindowDynamicCreate);
    return sId;
}

TChatWindow::TChatWindow() { BindLuaGlobals(); }

// The flash task holds a plain pointer to this chat and uses it when it runs, so it has to go
// before the window does. It is deleted here only if the platform gives it up.
TChatWindow::~TChatWindow() {
    TPlatform* platform = TPlatform::GetInstance();
    if (mFlashTask && platform && platform->OrphanTask(mFlashTask)) {
        delete mFlashTask;
    }
    mFlashTask = nullptr;
}

void TChatWindow::BindLuaGlobals() {
    TWindowManager* manager = Windows();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (!script) {
        return;
    }
    // The newest chat window owns these; once it is gone a call does nothing.
    lua_State* L = script->GetState();
    lua_pushdirectclosure(L, this, &TChatWindow::SetEmbeddedChatMode);
    lua_setglobal(L, "SetEmbeddedChatMode");
    lua_pushdirectclosure(L, this, &TChatWindow::ChatSendButton);
    lua_setglobal(L, "ChatSendButton");
    lua_pushdirectclosure(L, this, &TChatWindow::ClearMPChatFlash);
    lua_setglobal(L, "ClearMPChatFlash");
    lua_pushdirectclosure(L, this, &TChatWindow::ChatArrow);
    lua_setglobal(L, "ChatArrow");
}

void TChatWindow::Register() {
    TWindowManager* manager = Windows();
    if (!manager) {
        return;
    }
    manager->AddWindowType("ChatWindow", ClassId());
    if (TWindowScript* script = manager->GetScript()) {
        lua_State* L = script->GetState();
        // These three are static functions and work with no chat window alive, unlike the names
        // that the constructor binds to one object.
        lua_pushdirectclosure(L, &TChatWindow::ReleaseChatWindow);
        lua_setglobal(L, "ReleaseChatWindow");
        lua_pushdirectclosure(L, &TChatWindow::AdoptChatWindow);
        lua_setglobal(L, "AdoptChatWindow");
        lua_pushdirectclosure(L, &TChatWindow::SaveOffChatWindow);
        lua_setglobal(L, "SaveOffChatWindow");
    }
}

void TChatWindow::PostChildrenInit(TWindowStyle& style) {
    // 1.
    TWindow::PostChildrenInit(style);
    // 2.
    mEntry = GetCast<TTextEdit>(GetChildWindow("chatentry", -1));
    Focus(mEntry);
    // 3.
    mOutput = GetCast<TText>(GetChildWindow("chatoutput", -1));
    // 4.
    UIUtilities::EnableWindow(ChatClosed() ? "mpclosechat" : "mpcloseopen", false);
    UIUtilities::EnableWindow("chatflash", false);
    // 5.
    TPlatform* platform = TPlatform::GetInstance();
    // The test keeps a repeated call from starting a second flash task.
    if (!mFlashTask && platform) {
        mFlashTask = new TFlashChatTask(this);
        platform->AdoptTask(mFlashTask);
    }
    // 6. The arrows scroll the output by lines, not the slider.
    TScrolledWindow* scrolled = ScrolledParent(mOutput);
    if (TWindow* slider = scrolled ? static_cast<TWindow*>(scrolled->GetSlider()) : nullptr) {
        // Clears only the enabled bit, which is the bit SliderEnabled looks at later.
        slider->SetFlags(slider->GetFlags() & ~kWindowEnabled);
    }
}

bool TChatWindow::OnChar(char ch) {
    // Enter sends a line only outside embedded mode and with an entry at hand; otherwise the base
    // class handles the key.
    if (ch != TEvent::kEnter || !mEntry || mEmbedded) {
        return TWindow::OnChar(ch);
    }
    ChatSendButton();
    return true;
}

void TChatWindow::DoOutput(str const& line) {
    // The line is stored as it comes, so callers must escape it first: a line end mark inside it
    // would count as the end of a line.
    mText += line;
    mText += kLineEnd;
    unsigned const endBytes = unsigned(sizeof(kLineEnd) - 1);
    // Whole lines go, oldest first.
    while (mText.length() > kMaxTextBytes) {
        int const end = mText.find(kLineEnd);
        if (end < 0) {
            break;
        }
        // Removes the first line together with its mark: in "ab<br>cd<br>" the mark is found at 2,
        // so 2 + 4 = 6 bytes go and "cd<br>" remains. A single line longer than the limit is
        // removed as well.
        mText.erase(0, int(unsigned(end) + endBytes));
    }
    UpdateText();
    // Only a closed chat needs the indicator; in an open one the line is already on view.
    if (ChatClosed()) {
        mNewMessage = true;
    }
}

std::vector<str> TChatWindow::GetLines() const {
    std::vector<str> lines;
    int const endBytes = int(sizeof(kLineEnd) - 1);
    // For "ab<br>cd<br>" the marks are found at 2 and 8, which gives "ab" and "cd". Text behind
    // the last mark would be left out, but DoOutput ends each line with one.
    for (int at = 0, end; (end = mText.find(kLineEnd, 0, unsigned(at))) >= 0; at = end + endBytes) {
        lines.push_back(mText.substr(unsigned(at), end - at));
    }
    return lines;
}

void TChatWindow::UpdateText() {
    if (mEmbedded) {
        // The interface's windows die with the game screen: look them up again.
        mOutput = GetCast<TText>(UIUtilities::FindUnderRoot("embeddedchatoutput"));
    }
    if (mOutput) {
        mOutput->SetScrollSlack(0);
        mOutput->SetText(mText);
        // Counted after SetText, so that the newest line is included.
        int const lines = mOutput->GetLineCount();
        bool const scrolled = lines > mVisibleLines;
        if (scrolled) {
            if (TTextGraphic* graphic = mOutput->GetTextGraphic()) {
                graphic->mScroll = float(lines - mVisibleLines);
            }
            TWindow* parent = mOutput->GetParent();
            if (TWindow* scroller = parent ? parent->GetChildWindow("chatscroller", -1) : nullptr) {
                scroller->SetScroll(1.0f, 0.0f);
            }
        }
    }
    if (TWindowManager* manager = Windows()) {
        manager->InvalidateScreen();
    }
}

void TChatWindow::ChatSendButton() {
    if (mEmbedded) {
        mEntry = GetCast<TTextEdit>(UIUtilities::FindUnderRoot("embeddedchatentry"));
    }
    if (!mEntry) {
        return;
    }
    Focus(mEntry);
    // A field still holding the text it was built with empties itself.
    mEntry->KeyHit(TTextEdit::kKeyRefused, 0);
    // The order matters: the key above clears the initial text so that it is not sent as a
    // message, and the text must be read before the entry is emptied.
    str const text = mEntry->GetText();
    mEntry->SetText("");
    if (text.length() == 0) {
        return;
    }
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (gSettings && gSettings->MultiPlayerGame(false) && multiplayer &&
        multiplayer->GetMPGame()) {
        // Acts as a command inside a multiplayer game and is not sent as chat, even if there is no
        // game to ping. Outside one it is shown like any other text.
        if (text == str("/ping")) {
            if (TGame* game = multiplayer->GetGame()) {
                game->TriggerChatPing();
            }
            return;
        }
        // The line shows when the session echoes it back.
        multiplayer->GetMPGame()->SendChatMessage(text);
        return;
    }
    // Escaping makes typed markup appear as plain text and keeps a typed line end mark from
    // splitting the line.
    DoOutput(TTextGraphic::EscapeMarkup(text));
}

void TChatWindow::ChatArrow(bool down) {
    if (mEmbedded) {
        mOutput = GetCast<TText>(UIUtilities::FindUnderRoot("embeddedchatoutput"));
    }
    TScrolledWindow* scrolled = ScrolledParent(mOutput);
    // A usable slider scrolls by pages through a message to its window; without one, the text
    // graphic is moved by one line below.
    if (SliderEnabled(scrolled)) {
        scrolled->SendWindowMessage(new TMessage(
            down ? TMessage::kSliderPageDown : TMessage::kSliderPageUp, "", scrolled));
        return;
    }
    TTextGraphic* graphic = mOutput ? mOutput->GetTextGraphic() : nullptr;
    if (!graphic) {
        return;
    }
    // With fewer lines than fit the range is empty: the first line stays 0.
    float const last = float(std::max(0, mOutput->GetLineCount() - mVisibleLines));
    float const next = graphic->mScroll + (down ? 1.0f : -1.0f);
    // With 10 lines and room for 4 the limit is 6, so an arrow down at 6 and an arrow up at 0
    // change nothing.
    graphic->mScroll = std::min(std::max(next, 0.0f), last);
    if (TWindowManager* manager = Windows()) {
        manager->InvalidateScreen();
    }
}

void TChatWindow::SetEmbeddedChatMode(bool embedded, int lines) {
    // Both values are set first because UpdateText, called at the end, depends on them.
    mEmbedded = embedded;
    mVisibleLines = lines;
    if (embedded) {
        // In embedded mode the chat's own window is disabled and the interface's entry and output
        // take over; leaving the mode enables it again.
        SetFlags(GetFlags() & ~kWindowEnabled);
        mEntry = GetCast<TTextEdit>(UIUtilities::FindUnderRoot("embeddedchatentry"));
        mOutput = GetCast<TText>(UIUtilities::FindUnderRoot("embeddedchatoutput"));
    } else {
        SetFlags(GetFlags() | kWindowEnabled);
        mEntry = GetCast<TTextEdit>(GetChildWindow("chatentry", -1));
        mOutput = GetCast<TText>(GetChildWindow("chatoutput", -1));
    }
    Focus(mEntry);
    UpdateText();
}

// Moving the container.

TWindow* TChatWindow::GetSavedChatWindow() { return sSavedContainer; }

void TChatWindow::DestroySavedChatWindow() {
    TWindow* container = sSavedContainer;
    // Cleared before the delete, so that nothing run by the destructors can reach the dying
    // container through it.
    sSavedContainer = nullptr;
    delete container;
}

void TChatWindow::SaveOffChatWindow() {
    TWindow* container = UIUtilities::FindUnderRoot(kContainer);
    // A container that is already the saved one must stop here, or the call below would destroy it
    // and the rest would use a deleted window.
    if (!container || container == sSavedContainer) {
        return;
    }
    // An older container nobody adopted again would otherwise leak with its flash task.
    DestroySavedChatWindow();
    Detach(container);
    sSavedContainer = container;
}

void TChatWindow::AdoptChatWindow() {
    TWindowManager* manager = Windows();
    TWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    TWindow* container = nullptr;
    if (sSavedContainer) {
        // With no modal window to take it, the container stays saved for a later call.
        if (!top) {
            return;
        }
        container = sSavedContainer;
        // Ownership passes to the modal window, so the saved pointer is dropped first and put back
        // only on refusal.
        sSavedContainer = nullptr;
        if (!top->AdoptChild(container, true)) {
            // Refused: kept saved, so that it is not lost.
            sSavedContainer = container;
            return;
        }
    } else if ((container = UIUtilities::FindUnderRoot(kContainer)) != nullptr && top) {
        // A container still attached elsewhere has to leave its old parent before the new one
        // takes it.
        Detach(container);
        top->AdoptChild(container, true);
    }
    // Also reached when nothing was moved; the container may then be null, and only the chat
    // window is refreshed.
    SettleMovedContainer(container);
}

void TChatWindow::ReleaseChatWindow() {
    TWindow* container = UIUtilities::FindUnderRoot(kContainer);
    TWindow* screen = UIUtilities::FindUnderRoot("scripts/game.lua");
    TWindow* game = screen ? screen->GetChildWindow("maingamewindow", -1) : nullptr;
    // Both windows must be found before anything is detached, so that a missing game screen leaves
    // the container where it was.
    if (!container || !game) {
        return;
    }
    Detach(container);
    game->AdoptChild(container, true);
    SettleMovedContainer(container);
}
