/*
 * Extends the engine's text field with a prompt to clear, a typing sound, a dependent window and a
 * command on Enter. Clicks and keys first check mCleared and go through ClearPrompt if a prompt
 * still stands. Accepted edits then call TestEnable, which shows or hides the dependent window by
 * the length the text is about to have.
 */
#include "frontend/text_edit_extra.h"

#include "base/event.h"
#include "lua/lua_object_wrapper.h"
#include "ui/message.h"
#include "sound/sound.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

char const kBackspace = 8;

// Counts the bytes that start a UTF-8 character and skips continuation bytes, 0x80 to 0xBF. An "e"
// with an acute accent is two bytes, C3 A9, and counts once.
unsigned CharacterCount(str const& text) {
    unsigned count = 0;
    for (char const* p = text.c_str(); p && *p; ++p) {
        unsigned char byte = static_cast<unsigned char>(*p);
        count += byte < 0x80 || byte >= 0xC0;
    }
    return count;
}

}  // namespace

char const* const TTextEditExtra::kKeystrokeSound = "audio/sfx/keystroke2.ogg";

TWindow* TTextEditExtraDynamicCreate() { return new TTextEditExtra(); }

TTextEditExtra::TTextEditExtra() : mCleared(true) {
    mSounds.AddAsset(kKeystrokeSound, boost::shared_ptr<TAsset>());
}

TTextEditExtra::~TTextEditExtra() = default;

int TTextEditExtra::ClassId() {
    static int const sId = qzNewWindowClassId(&TTextEditExtraDynamicCreate);
    return sId;
}

void TTextEditExtra::Init(TWindowStyle& style) {
    // The flag is inverted: a field without "clearinitial" starts as cleared, so its initial text
    // is kept as real text.
    mCleared = !style.GetBool("clearinitial", false);
    mEnableWindow = style.GetString("enablewindow", "");
    mCommand.reset(style.GetFunction("command"));
    TTextEdit::Init(style);
}

void TTextEditExtra::ClearPrompt() {
    mCleared = true;
    SetText("");
    // The text is already empty here, so a delta of 0 hides the dependent window.
    TestEnable(0);
}

bool TTextEditExtra::OnMouseUp(TPoint const& point) {
    if (!mCleared) {
        ClearPrompt();
        return true;
    }
    return TText::OnMouseUp(point);
}

bool TTextEditExtra::OnKeyDown(char key, unsigned int modifiers) {
    bool handled = TTextEdit::OnKeyDown(key, modifiers);
    if (key == TEvent::kDelete) {
        // The base has dealt with the key by now, so the current text is measured without a delta.
        TestEnable(0);
    }
    return handled;
}

bool TTextEditExtra::KeyHitUTF8(eKeyType type, unsigned codePoint) {
    if (!mCleared) {
        ClearPrompt();
    }
    // With a command, Enter ends here and never reaches the base class. The script message is
    // named after the field, for example "LuaAction:name".
    if (type == kKeyReturn && mCommand) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->OnScriptMessage(
                new TMessage(TMessage::kCommandOnly, "LuaAction:" + GetName(), nullptr),
                mCommand.get());
        }
        return true;
    }
    return TTextEdit::KeyHitUTF8(type, codePoint);
}

bool TTextEditExtra::KeyHit(eKeyType type, char ch) {
    if (!mCleared) {
        ClearPrompt();
    }
    // A character the base refuses makes no sound and leaves the dependent window as it is.
    if (!TTextEdit::KeyHit(type, ch)) {
        return false;
    }
    if (type == kKeyInsert) {
        // Asked silently: a missing sound was reported once, when it was loaded.
        boost::shared_ptr<TSound> sound =
            TAsset::GetCast<TSound>(mSounds.GetAsset(kKeystrokeSound));
        if (sound) {
            sound->Play(false);
        }
        // The text does not hold the new character yet, so it is counted in advance: the first one
        // gives 0 + 1 and shows the window. A backspace on a single character gives 1 - 1 = 0 and
        // hides it.
        TestEnable(+1);
    } else if (type == kKeyMove && ch == kBackspace) {
        TestEnable(-1);
    }
    return true;
}

void TTextEditExtra::TestEnable(int delta) {
    if (!mEnableWindow.length()) {
        return;
    }
    TWindow* modal = FindParentModal();
    TWindow* target = modal ? modal->GetChildWindow(mEnableWindow, -1) : nullptr;
    if (!target) {
        return;
    }
    // Above 0 rather than not 0: a backspace that clears a prompt first must not show it.
    bool show = int(CharacterCount(mText)) + delta > 0;
    unsigned flags = target->GetFlags();
    target->SetFlags(show ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}
