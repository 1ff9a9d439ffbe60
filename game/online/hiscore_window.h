// The hiscore screen. THiscore ("HiscoreWindow") shows one hiscore table at a time: the local
// table of the current hiscore table id, or a table of the hiscore server with its categories.
// The player steps through the tables (each career score table, then endless easy, medium and
// hard), switches between the local and the server view, scrolls the server rows and opens the
// submit dialog. The screen script makes its children by name; every one of them is optional.
// Without a configured server the screen stays in the local-only mode, whatever the settings
// say, so it never offers a view that cannot work.
#pragma once

#include "base/anim_task.h"
#include "base/str.h"
#include "ui/window.h"

class TAutoFitText;
class TImage;
class TQzHiscores;
class TText;

TWindow* THiscoreDynamicCreate();

class THiscore : public TWindow {
public:
    static constexpr int kRows = 10;
    static constexpr unsigned kPollMs = 20;
    // Text buffers of a row, and the service's messages.
    static constexpr unsigned kTextBytes = 64;
    static constexpr unsigned kMessageBytes = 512;
    // Shown for a restaurant outside the catalogue.
    static char const* const kUnknownTable;

    enum EState {
        kLocalShown = 0,
        kAwaitingCategories = 1,
        kAwaitingScores = 2,
        kServerShown = 4,
        kErrorShown = 5,
    };
    enum ESubmitResult { kNoSubmission = 0, kEnteredTable = 1, kNotQualified = 2 };

    THiscore();
    ~THiscore() override;

    static int ClassId();
    char const* GetTypeName() override { return "THiscore"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;
    using TWindow::PostChildrenInit;
    bool OnMessage(TMessage* message) override;

    // One poll of the service; acts only while waiting for the server.
    void UpdateServerStatus();
    // The submit dialog's finished submission: fetch and show the server table.
    void SubmissionDone(bool accepted);

    void UpdateText();
    void UpdateButtons();
    void UpdateScoresTable();
    void HideAllText();
    void HideAllButtons();

    // The profile's hiscore mode, local only while no server is configured.
    int HiscoreMode() const;

    int mState;
    int mSubmitResult;
    TQzHiscores* mHiscores;  // not owned
    str mErrorText;
    int mCategory;
    int mFirstRow;
    TAutoFitText* mNameTexts[kRows];
    TText* mScoreTexts[kRows];
    TText* mLevelTexts[kRows];
    TText* mRankTexts[kRows];
    TImage* mPlayerIcons[kRows];
    TText* mGameModeText;

private:
    void ChooseFirstTable();
    void StepTable(bool forward);
    void OpenSubmitDialog();
    void Show(char const* name, bool on);
};

// Polls the service every 20 ms of the platform timer for as long as the modal window that
// was on top when the screen was made lives; that window owns it.
class TUpdateHiscoreWindow : public TAnimTask {
public:
    explicit TUpdateHiscoreWindow(THiscore* window);
    ~TUpdateHiscoreWindow() override {}

    bool Animate() override;

    THiscore* mWindow;  // not owned
};
