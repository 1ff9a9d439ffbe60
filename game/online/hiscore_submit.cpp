/*
 * Runs the dialog that submits a player's scores to the online service. SetupSubmitWindow fills
 * the fields and hides the progress and error parts; a press on the submit button hides the form,
 * starts a request and adopts a task that polls it through UpdateServerStatus. A failure shows an
 * error whose button brings the form back, while success closes the dialog and tells the score
 * screen. The child windows are found by name each time, and the state of the dialog lies largely
 * in which of them are enabled.
 */
#include "online/hiscore_submit.h"

#include "base/debug.h"
#include "files/string_table.h"
#include "graphics/text_graphic.h"
#include "online/hiscore_window.h"
#include "online/hiscores.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/text.h"
#include "ui/text_edit.h"
#include "ui/window_manager.h"

namespace {

constexpr int kSoundEffect = 1000;
// The error text when the service had nothing to send.
char const kNothingToSubmit[] = "hs_nothingtosubmit";

TWindowManager* Manager() { return TWindowManager::GetInstance(); }

void Repaint() {
    if (TWindowManager* manager = Manager()) {
        manager->InvalidateScreen();
    }
}

// Called where a button is being disabled while the pointer may still rest on it; a window of
// another type is passed over.
void LeaveButton(TWindow* window) {
    if (TButton* button = TWindow::GetCast<TButton>(window)) {
        button->OnMouseLeave();
    }
}

}  // namespace

char const* const THiscoreSubmit::kScript = "scripts/hiscoresubmit.lua";
char const* const THiscoreSubmit::kKeySound = "audio/sfx/keystroke2.ogg";

// The score service is taken from the settings once, here. It is null when there are no settings,
// so each use of mHiscores tests it first.
THiscoreSubmit::THiscoreSubmit(THiscore* screen)
    : mHiscoreWindow(screen), mHiscores(gSettings ? gSettings->mHiscores : nullptr) {
    mKeySound = TSound::Get(kKeySound, true, kSoundEffect);
}

THiscoreSubmit::~THiscoreSubmit() { mKeySound.reset(); }

// Changes the one flag and keeps the rest. A name without a child window is passed over, so
// callers need not know which parts the layout has.
void THiscoreSubmit::Show(char const* name, bool on) {
    TWindow* window = GetChildWindow(name, -1);
    if (!window) {
        return;
    }
    unsigned flags = window->GetFlags();
    window->SetFlags(on ? flags | kWindowEnabled : flags & ~kWindowEnabled);
}

// A missing field reads the same as an empty one, which lets callers test the length alone.
str THiscoreSubmit::FieldText(char const* name) {
    TTextEdit* field = GetCast<TTextEdit>(GetChildWindow(name, -1));
    return field ? field->GetText() : str("");
}

void THiscoreSubmit::SetupSubmitWindow() {
    if (TTextEdit* name = GetCast<TTextEdit>(GetChildWindow("nameedit", -1))) {
        name->SetText(gSettings ? gSettings->GetCurrentUserName() : str(""));
    }
    str account;
    str password;
    // Without a remembered account the two fields and the box are left as they are. With one, the
    // box is ticked too, so the next submission passes the same choice on.
    if (mHiscores && mHiscores->GetRememberedUserInfo(&account, &password)) {
        if (TTextEdit* field = GetCast<TTextEdit>(GetChildWindow("accountedit", -1))) {
            field->SetText(account);
        }
        if (TTextEdit* field = GetCast<TTextEdit>(GetChildWindow("passedit", -1))) {
            field->SetText(password);
        }
        if (TButton* remember = GetCast<TButton>(GetChildWindow("remember", -1))) {
            remember->SetOn(true);
        }
    }
    Show("submitconnect", false);
    Show("submiterror", false);
    Show("submiterrorok", false);
    int score = 0;
    int rank = 0;
    char data[THiscore::kTextBytes];
    if (!mHiscores || !mHiscores->GetUserBestScore(TQzHiscores::kEligibleScore, &score, &rank,
                                                   data, sizeof data)) {
        // A failed lookup may have written to score, so it is put back to 0 and the dialog shows
        // 0.
        score = 0;
    }
    if (TText* text = GetCast<TText>(GetChildWindow("eligiblescore", -1))) {
        text->SetText(str::getFormatted("%d", score));
    }
    // Puts the focus in the name field; the argument is not used.
    OnSetFocus(nullptr);
}

// Shows either the form or the connection notice. While connecting, both groups and the submit
// button go and submitconnect stays; otherwise the form returns.
void THiscoreSubmit::SwitchModes(bool connecting) {
    // Without a score screen the dialog counts as not online, and the account group stays hidden
    // even when the form is shown.
    bool online = mHiscoreWindow ? mHiscoreWindow->HiscoreMode() == TSettings::kOnlineScores
                                 : false;
    for (char const* name : {"header", "headershadow", "playertext", "yourscore",
                             "eligiblescore", "nameeditbox", "submitcancel"}) {
        Show(name, !connecting);
    }
    for (char const* name : {"yourqzaccount", "nametext", "passtext", "accounteditbox",
                             "passeditbox", "remember"}) {
        Show(name, !connecting && online);
    }
    Show("submittoserver", !connecting);
    if (connecting) {
        LeaveButton(GetChildWindow("submittoserver", -1));
    }
    Show("submitconnect", connecting);
}

// The manager's SetFocus gives the field the window that had the focus before.
void THiscoreSubmit::OnSetFocus(TWindow*) {
    // Whichever window had the focus before, it is handed on to the name field, so typing goes
    // there. Without that field or a manager nothing changes.
    TWindow* name = GetChildWindow("nameedit", -1);
    TWindowManager* manager = Manager();
    if (name && manager) {
        manager->SetFocus(name);
    }
}

void THiscoreSubmit::ShowError(str const& message) {
    if (TText* error = GetCast<TText>(GetChildWindow("submiterror", -1))) {
        // The message can be text from the service, so its markup is escaped and shown as plain
        // characters instead of being interpreted.
        error->SetText(TTextGraphic::EscapeMarkup(message));
    }
    Show("submiterror", true);
    Show("submitconnect", false);
    // The form stays hidden behind the error; the press on this button is what brings it back
    // through SwitchModes.
    Show("submiterrorok", true);
    Repaint();
}

bool THiscoreSubmit::OnMessage(TMessage* message) {
    if (!message) {
        return false;
    }
    if (message->mType == TMessage::kButtonPress) {
        if (message->mName == "submittoserver") {
            // The form goes before the request starts, so both outcomes begin from the connecting
            // state: ShowError replaces the notice, or the polling task finds it showing.
            SwitchModes(true);
            str name = FieldText("nameedit");
            str account = FieldText("accountedit");
            str password = FieldText("passedit");
            TButton* remember = GetCast<TButton>(GetChildWindow("remember", -1));
            bool started = false;
            if (mHiscores) {
                // An empty account field chooses a submission under the plain name, with no
                // password and nothing to remember. Otherwise account and password go, and the box
                // decides on remembering; a missing box counts as not ticked.
                started = account.length() == 0
                              ? mHiscores->SubmitData(name, "", false, TQzHiscores::kSubmitAll)
                              : mHiscores->SubmitData(account, password,
                                                      remember && remember->IsOn(),
                                                      TQzHiscores::kSubmitAll);
            }
            if (!started) {
                // No request runs: polling would report whatever the service ran last.
                TPlatform* platform = TPlatform::GetInstance();
                TStringTable* table = platform ? platform->GetStringTable() : nullptr;
                // Without a string table the key itself is shown, so the player still gets an
                // error and the button to leave it.
                ShowError(table ? table->GetString(kNothingToSubmit, "", "", "", "", "")
                                : str(kNothingToSubmit));
                return true;
            }
            // Added after a successful start, so the first poll asks about this request.
            AdoptTask(new TUpdateHiscoreSubmitWindow(this));
            return true;
        }
        if (message->mName == "submiterrorok") {
            // The error parts are hidden before the form returns. The fields keep what was typed,
            // since hiding changed nothing but their flags.
            Show("submiterrorok", false);
            Show("submiterror", false);
            SwitchModes(false);
            return false;
        }
        if (message->mName == "submitcancel") {
            if (TWindowManager* manager = Manager()) {
                TWindow* top = manager->GetTopModalWindow();
                // Closes whatever modal window is on top, which is taken to be this dialog. No
                // member is used after the pop.
                if (top) {
                    manager->PopModal(top->GetName());
                }
            }
            return false;
        }
        return false;
    }
    if (message->mType == TMessage::kTextEditChanged) {
        if (mKeySound) {
            mKeySound->Play(false);
        }
        // One filled field is enough: a name alone submits without an account, and an account
        // alone submits under that account. Clearing both takes the submit button away.
        bool typed = FieldText("nameedit").length() > 0 || FieldText("accountedit").length() > 0;
        Show("submittoserver", typed);
        if (!typed) {
            LeaveButton(GetChildWindow("submittoserver", -1));
        }
        Repaint();
        return true;
    }
    return TModalWindow::OnMessage(message);
}

// Asked by the polling task; true means the request is still running. False covers a missing
// service, a failure and a finished request, after each of which there is nothing left to ask.
bool THiscoreSubmit::UpdateServerStatus() {
    if (!mHiscores) {
        return false;
    }
    // Starts as an empty string, so ShowError has a terminated text even if the service writes
    // none.
    char message[THiscore::kMessageBytes] = "";
    bool accepted = false;
    int status = mHiscores->GetServerRequestStatus(message, sizeof message, &accepted);
    if (status == TQzHiscores::kRequestFailed) {
        ShowError(message);
        return false;
    }
    if (status == TQzHiscores::kRequestDone) {
        // Copied before the pop, so that nothing after it has to read a member of the dialog being
        // closed.
        THiscore* screen = mHiscoreWindow;
        if (TWindowManager* manager = Manager()) {
            TWindow* top = manager->GetTopModalWindow();
            if (top) {
                manager->PopModal(top->GetName());
            }
        }
        if (screen) {
            // The screen is told after the dialog has left the modal stack, so it can open or
            // change windows without this one on top.
            screen->SubmissionDone(accepted);
        }
        return false;
    }
    return true;
}

// The dialog is not owned, and Animate uses it without a null test, so it must outlive the task;
// the dialog adopts the task itself.
TUpdateHiscoreSubmitWindow::TUpdateHiscoreSubmitWindow(THiscoreSubmit* dialog)
    : TAnimTask(nullptr), mDialog(dialog) {
    SetDelay(THiscoreSubmit::kPollMs, true, false, false);
}

bool TUpdateHiscoreSubmitWindow::Animate() { return mDialog->UpdateServerStatus(); }
