/*
 * Runs two player profile dialogs: one lists the saved players on a fixed row of buttons, the
 * other takes a typed name. SetPlayerChoices reads the settings afresh on every call and is also a
 * Lua global, so scripts can refresh the list. The selection is read back from the buttons, not
 * from the settings. The name dialog checks its field once when its children are ready and again
 * on each text change, so that the OK button follows the content.
 */
#include "frontend/choose_player.h"

#include "base/debug.h"
#include "frontend/lua_functions.h"
#include "frontend/text_edit_extra.h"
#include "frontend/ui_utilities.h"
#include "graphics/text_graphic.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/text_edit.h"
#include "ui/window_manager.h"

namespace {

// Accepts null, so callers can pass lookup results unchecked. Only the enabled bit changes; the
// window's other flags are kept.
void SetEnabled(TWindow* window, bool enable) {
    if (!window) {
        return;
    }
    if (!enable) {
        // A hover look must not stay on a hidden button.
        if (TButton* button = TWindow::GetCast<TButton>(window)) {
            button->OnMouseLeave();
        }
    }
    unsigned flags = window->GetFlags();
    window->SetFlags(enable ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
}

void Invalidate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

}  // namespace

TWindow* TChoosePlayerDynamicCreate() { return new TChoosePlayer(); }

int TChoosePlayer::ClassId() {
    static int const sId = qzNewWindowClassId(&TChoosePlayerDynamicCreate);
    return sId;
}

TChoosePlayer::TChoosePlayer() {
    // The globals are bound to this object, so a chooser created later takes the names over.
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TChoosePlayer::SetPlayerChoices);
        SetLuaGlobal(L, "SetPlayerChoices");
        lua_pushdirectclosure(L, this, &TChoosePlayer::GetCurrentSelectedUser);
        SetLuaGlobal(L, "GetCurrentSelectedUser");
        lua_pushdirectclosure(L, this, &TChoosePlayer::GetSelectedPlayerName);
        SetLuaGlobal(L, "GetSelectedPlayerName");
    }
}

void TChoosePlayer::PostChildrenInit(TWindowStyle& style) {
    SetPlayerChoices();
    TWindow::PostChildrenInit(style);
}

void TChoosePlayer::SetPlayerChoices() {
    TSettings* settings = TSettings::GetInstance();
    // Without settings the count is 0 and the current user -1. Every slot is then unused and no
    // player counts as chosen, which keeps the code below from touching the null pointer.
    int count = settings ? settings->GetNumUsers() : 0;
    int current = settings ? settings->GetCurrentUser() : -1;
    bool online = TSettings::MultiplayerEnabled();
    for (int i = 0; i < kSlots; ++i) {
        TWindow* tab = GetChildWindow(str::getFormatted("button%d", i), -1);
        TWindow* marker = GetChildWindow(str::getFormatted("p1_%d", i), -1);
        // Users fill the slots from 0: with 3 users, button0 to button2 are enabled and the rest
        // disabled.
        bool used = i < count;
        SetEnabled(tab, used);
        // The used test must come first, because it rules out null settings and an index past the
        // last user.
        SetEnabled(marker, used && online && settings->QZUserAccount(i));
        TButton* button = GetCast<TButton>(tab);
        if (used && button) {
            // Names are the players' own text: their tags show as typed.
            button->SetLabel(TTextGraphic::EscapeMarkup(settings->GetIndexedUserName(i)));
        }
    }
    // A current user beyond the last slot has no button to switch on.
    if (current >= 0 && current < kSlots) {
        if (TButton* button =
                GetCast<TButton>(GetChildWindow(str::getFormatted("button%d", current), -1))) {
            button->SetOn(true);
        }
    }
    bool chosen = current >= 0;
    SetEnabled(GetChildWindow("delete", -1), chosen);
    SetEnabled(GetChildWindow("chooseok", -1), chosen);
    // The opposite condition to the OK button, so the two are never enabled together.
    SetEnabled(GetChildWindow("choosecancel", -1), !chosen);
    // Only a player without an account can be renamed; testing chosen first also guards the
    // settings pointer.
    SetEnabled(GetChildWindow("editname", -1), chosen && !settings->QZUserAccount(current));
    // Needs a free slot: kSlots - 1 users leave one, kSlots users leave none.
    SetEnabled(GetChildWindow("newplayer", -1), count <= kSlots - 1);
    Invalidate();
}

// The first button that is on decides. With none on the result is 0, the same as for the first
// slot.
int TChoosePlayer::GetCurrentSelectedUser() {
    for (int i = 0; i < kSlots; ++i) {
        TButton* button = GetCast<TButton>(GetChildWindow(str::getFormatted("button%d", i), -1));
        if (button && button->IsOn()) {
            return i;
        }
    }
    return 0;
}

// Names the player whose button is on, which may differ from the current user in the settings
// until the choice is applied.
str TChoosePlayer::GetSelectedPlayerName() {
    TSettings* settings = TSettings::GetInstance();
    return settings ? settings->GetIndexedUserName(GetCurrentSelectedUser()) : str();
}

char const* const TEnterName::kKeySound = "audio/sfx/keystroke2.ogg";

TWindow* TEnterNameDynamicCreate() { return new TEnterName(); }

int TEnterName::ClassId() {
    static int const sId = qzNewWindowClassId(&TEnterNameDynamicCreate);
    return sId;
}

TEnterName::TEnterName() : mKeySound(TSound::Get(kKeySound, true, 1000)) {}

TEnterName::~TEnterName() { mKeySound.reset(); }

void TEnterName::PostChildrenInit(TWindowStyle& style) {
    TWindow* ok = GetChildWindow("enterok", -1);
    TText* field = GetCast<TText>(GetChildWindow("nameedit", -1));
    TTextEditExtra* extra = GetCast<TTextEditExtra>(field);
    // A prompt is text in the field but not a name, so it counts as empty, as does a missing
    // field. This check only disables the button; it never enables it.
    if (ok && (!field || !field->GetText().length() || (extra && extra->ShowsPrompt()))) {
        SetEnabled(ok, false);
    }
    TWindow::PostChildrenInit(style);
}

// Null and unrelated messages go to the base class. A text change is reported as handled only when
// both windows were found.
bool TEnterName::OnMessage(TMessage* message) {
    if (!message || message->mType != TMessage::kTextEditChanged) {
        return TWindow::OnMessage(message);
    }
    TTextEdit* field = GetCast<TTextEdit>(GetChildWindow("nameedit", -1));
    TWindow* ok = GetChildWindow("enterok", -1);
    if (!field || !ok) {
        WriteDbg("EnterName '%s': no \"nameedit\" or \"enterok\" to follow the typing",
                 mName.c_str());
        return false;
    }
    // The game's own field clicks for every character already.
    if (mKeySound && !GetCast<TTextEditExtra>(field)) {
        mKeySound->Play(false);
    }
    // Worked out anew at each change, so deleting the last character disables the button again.
    SetEnabled(ok, field->GetText().length() > 0);
    Invalidate();
    return true;
}
