// The hiscore submit dialog: the player's best unsubmitted score of the current table, and any
// unsubmitted medals, go to the hiscore server under a typed name, or under an account and
// password that may be remembered. While the service works the dialog shows its connecting
// state; a failure shows the message and leads back to the form, success closes the dialog and
// hands the outcome to the hiscore screen. "scripts/hiscoresubmit.lua" makes its children by
// name; every one of them is optional.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/anim_task.h"
#include "ui/modal_window.h"

class THiscore;
class TQzHiscores;
class TSound;

class THiscoreSubmit : public TModalWindow {
public:
    static char const* const kScript;  // "scripts/hiscoresubmit.lua", also its name
    static char const* const kKeySound;
    static constexpr unsigned kPollMs = 20;

    explicit THiscoreSubmit(THiscore* screen);
    ~THiscoreSubmit() override;

    // Fills the form; the screen calls it after the script made the children.
    void SetupSubmitWindow();
    // The form (false) or the connecting state (true).
    void SwitchModes(bool connecting);
    void OnSetFocus(TWindow* previous) override;
    bool OnMessage(TMessage* message) override;
    // One poll of the running submission; false once it is over.
    bool UpdateServerStatus();

    THiscore* mHiscoreWindow;  // not owned
    boost::shared_ptr<TSound> mKeySound;
    TQzHiscores* mHiscores;  // not owned

private:
    void Show(char const* name, bool on);
    // The error state with a message, and the way back to the form.
    void ShowError(str const& message);
    str FieldText(char const* name);
};

class TUpdateHiscoreSubmitWindow : public TAnimTask {
public:
    explicit TUpdateHiscoreSubmitWindow(THiscoreSubmit* dialog);
    ~TUpdateHiscoreSubmitWindow() override {}

    bool Animate() override;

    THiscoreSubmit* mDialog;  // not owned
};
