/*
 * Drives the hiscore screen as a state machine: mState decides which of the script-made children
 * are enabled. Button messages change the state or start a request to the score service, and a
 * repeating task polls that request and moves the state on when it ends. After such a change
 * UpdateText and UpdateButtons run as a pair, hiding their children first and then enabling what
 * the state calls for. Which table is on show is not kept here but in the global settings (game
 * mode, restaurant and level), which the table stepping rewrites. Settings and service may both be
 * null, and the screen then stays in local-only mode.
 */
#include "online/hiscore_window.h"

#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "files/string_table.h"
#include "frontend/auto_fit_text.h"
#include "graphics/text_graphic.h"
#include "levels/restaurant_info.h"
#include "online/hiscore_submit.h"
#include "online/hiscores.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/text.h"
#include "ui/window_manager.h"

namespace {

// Stands in when the profile names no restaurant; ChooseFirstTable also uses it for a name the
// catalogue does not list.
char const kFirstCareerRestaurant[] = "prehistoric";

TWindowManager* Manager() { return TWindowManager::GetInstance(); }

void Repaint() {
    if (TWindowManager* manager = Manager()) {
        manager->InvalidateScreen();
    }
}

// Showing means setting the enabled bit, and the other flags keep their values. A null window is
// accepted, so callers need no check for children the script left out.
void SetShown(TWindow* window, bool on) {
    if (!window) {
        return;
    }
    unsigned flags = window->GetFlags();
    window->SetFlags(on ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
}

// A window of another class than TText is left alone, because the cast then gives null.
void SetText(TWindow* window, str const& text) {
    if (TText* label = TWindow::GetCast<TText>(window)) {
        label->SetText(text);
    }
}

// Gives an empty string when the platform or its string table is not there, so a label goes blank
// instead of the lookup failing.
str Localised(str const& key) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, "", "", "", "", "") : str("");
}

TRestaurantInfo* Catalogue() { return TRestaurantInfo::GetInstance(); }

// Position in catalogue order, which is also the order the arrows step through. The callers count
// on -1 for an unknown name: adding 1 to it gives 0, the first entry.
int IndexOf(str const& name) {
    std::vector<TRestaurantSetup*> const& all = Catalogue()->mRestaurants;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->mName == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// An unknown restaurant and one without a score table both give the empty string, so callers only
// test the length.
str TableOf(str const& name) {
    TRestaurantSetup* entry = Catalogue()->GetRestaurant(name);
    return entry ? entry->mScoreTable : str("");
}

// The number after the marker in a row's game data, or false when the marker is missing.
bool ReadMarked(char const* data, char const* marker, int* value) {
    // With the data "rest:3 lev:12" and the marker "lev:", the search lands on the "l", four
    // characters are skipped and atoi reads 12. The first occurrence counts, and a marker without
    // digits after it gives 0 and true. When the marker is absent the value is not touched.
    char const* at = std::strstr(data, marker);
    if (!at) {
        return false;
    }
    *value = std::atoi(at + std::strlen(marker));
    return true;
}

}  // namespace

char const* const THiscore::kUnknownTable = "#BADBEEF";

TWindow* THiscoreDynamicCreate() { return new THiscore(); }

// The static local asks for the id once, on the first call; IsKindOf compares against that same
// number from then on.
int THiscore::ClassId() {
    static int const sId = qzNewWindowClassId(&THiscoreDynamicCreate);
    return sId;
}

// Sets the start state and picks a table; the child pointers stay null until PostChildrenInit
// finds the children. The poll task is adopted by the modal window on top at this moment and calls
// back through a plain pointer, so the screen has to live for as long as that task runs.
THiscore::THiscore()
    : mState(kLocalShown),
      mSubmitResult(kNoSubmission),
      mHiscores(gSettings ? gSettings->mHiscores : nullptr),
      mCategory(0),
      mFirstRow(0),
      mNameTexts(),
      mScoreTexts(),
      mLevelTexts(),
      mRankTexts(),
      mPlayerIcons(),
      mGameModeText(nullptr) {
    TWindowManager* manager = Manager();
    TModalWindow* top =
        manager ? TWindow::GetCast<TModalWindow>(manager->GetTopModalWindow()) : nullptr;
    if (top) {
        top->AdoptTask(new TUpdateHiscoreWindow(this));
    } else {
        // Without the task nothing here calls UpdateServerStatus, so a server request would stay
        // in its waiting state. The local view needs no polling.
        WriteDbg("The hiscore screen has no modal window to poll the server in");
    }
    ChooseFirstTable();
}

THiscore::~THiscore() {}

// Every walk visits each catalogue entry at most once: a catalogue without a score table id
// keeps the current restaurant, whose table is then empty.
void THiscore::ChooseFirstTable() {
    if (!gSettings) {
        return;
    }
    std::vector<TRestaurantSetup*> const& all = Catalogue()->mRestaurants;
    int count = static_cast<int>(all.size());
    // Endless tables are told apart by level, not by restaurant. A restaurant the catalogue lists
    // is replaced by the last entry, and an unlisted name stays as it is.
    if (gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode) {
        if (IndexOf(gSettings->GetCurrentRestaurantName()) >= 0 && count > 0) {
            gSettings->SetCurrentRestaurantByName(all.back()->mName);
        }
        return;
    }
    str current = gSettings->GetCurrentRestaurantName();
    if (current.length() == 0 || IndexOf(current) < 0) {
        current = kFirstCareerRestaurant;
        // Written back at once, because UpdateText reads the name from the settings again and not
        // from this local.
        gSettings->SetCurrentRestaurantByName(current);
    }
    if (TableOf(current).length() > 0) {
        return;
    }
    // From the entry after the current one (the first when it is not in the catalogue).
    int start = IndexOf(current);
    // The modulo wraps the walk around the catalogue and ends on the current entry. With 5 entries
    // and start 3 it visits 4, 0, 1, 2, 3; with start -1 it visits 0 to 4.
    for (int step = 1; step <= count; ++step) {
        TRestaurantSetup* entry = all[static_cast<size_t>((start + step) % count)];
        if (entry->mScoreTable.length() > 0) {
            gSettings->SetCurrentRestaurantByName(entry->mName);
            return;
        }
    }
    WriteDbg("No restaurant of the catalogue has a score table: the hiscore screen shows %s",
             current.c_str());
}

// Career tables and the three endless levels form one ring. Forward leaves the last career table
// for endless easy, and endless hard for the tutorial restaurant; backward leaves the first career
// table for endless hard, and endless easy for the last career table. Only the settings change
// here, so the caller has to redraw and, in the server view, ask for new scores.
void THiscore::StepTable(bool forward) {
    if (!gSettings) {
        return;
    }
    std::vector<TRestaurantSetup*> const& all = Catalogue()->mRestaurants;
    int count = static_cast<int>(all.size());
    int mode = gSettings->GetCurrentGameModeInt();
    int level = gSettings->GetCurrentLevel();
    if (mode == TSettings::kEndlessMode) {
        // Levels 0, 1 and 2 are easy, medium and hard, so forward from 2 leaves endless mode.
        if (forward && level < 2) {
            gSettings->SetCurrentLevel(level + 1);
        } else if (forward) {
            gSettings->SetCurrentLevel(0);
            gSettings->SetCurrentRestaurantByName(Catalogue()->GetTutorialRestaurantName());
            mode = TSettings::kCareerMode;
        } else if (level > 0) {
            gSettings->SetCurrentLevel(level - 1);
        } else {
            mode = TSettings::kCareerMode;
            // Searches from the end so that the last career table comes first going backward. If
            // no entry has a score table, the restaurant stays and only the mode changes.
            for (int i = count - 1; i >= 0; --i) {
                if (all[static_cast<size_t>(i)]->mScoreTable.length() > 0) {
                    gSettings->SetCurrentRestaurantByName(all[static_cast<size_t>(i)]->mName);
                    break;
                }
            }
        }
    } else {
        str current = gSettings->GetCurrentRestaurantName();
        str table = TableOf(current);
        int at = IndexOf(current);
        TRestaurantSetup* found = nullptr;
        // Entries without a table, or sharing the current one, are passed over: with tables A, A,
        // B and the first entry current, forward lands on index 2. For an unknown restaurant at is
        // -1, so forward starts at 0, while backward starts at -2 and ends the loop at once.
        for (int i = forward ? at + 1 : at - 1; i >= 0 && i < count; i += forward ? 1 : -1) {
            TRestaurantSetup* entry = all[static_cast<size_t>(i)];
            if (entry->mScoreTable.length() > 0 && entry->mScoreTable != table) {
                found = entry;
                break;
            }
        }
        if (found) {
            gSettings->SetCurrentRestaurantByName(found->mName);
        } else {
            // No other career table in this direction: forward enters endless mode at easy (0),
            // backward at hard (2).
            gSettings->SetCurrentLevel(forward ? 0 : 2);
            mode = TSettings::kEndlessMode;
        }
    }
    gSettings->SetCurrentGameMode(mode);
}

// Texts, rows and buttons ask here and not the settings, so a missing service, server or profile
// turns all of them to local-only together.
int THiscore::HiscoreMode() const {
    if (!mHiscores || !mHiscores->HasServer() || !gSettings) {
        return TSettings::kLocalScores;
    }
    return gSettings->mHighScoreMode;
}

void THiscore::Show(char const* name, bool on) {
    SetShown(GetChildWindow(name, -1), on);
}

// Row children are numbered from 1, so index 0 holds name1, score1, level1, 1 and p1_1. UpdateText
// has to come after the lookup because it fills the rows through these cached pointers.
void THiscore::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    for (int i = 0; i < kRows; ++i) {
        int n = i + 1;
        mNameTexts[i] = GetCast<TAutoFitText>(GetChildWindow(str::getFormatted("name%d", n), -1));
        mScoreTexts[i] = GetCast<TText>(GetChildWindow(str::getFormatted("score%d", n), -1));
        mLevelTexts[i] = GetCast<TText>(GetChildWindow(str::getFormatted("level%d", n), -1));
        mRankTexts[i] = GetCast<TText>(GetChildWindow(str::getFormatted("%d", n), -1));
        mPlayerIcons[i] = GetCast<TImage>(GetChildWindow(str::getFormatted("p1_%d", n), -1));
    }
    mGameModeText = GetCast<TText>(GetChildWindow("gamemode", -1));
    UpdateText();
    UpdateButtons();
}

// Gives true only for the mode and category arrows it acted on. The view, scroll and submit
// buttons do their work and still give false.
bool THiscore::OnMessage(TMessage* message) {
    if (!message || message->mType != TMessage::kButtonPress) {
        return false;
    }
    str const& name = message->mName;
    if (name == "gamemodeleft" || name == "gamemoderight") {
        // No stepping while a request runs or an error shows; UpdateButtons hides the arrows in
        // those states too.
        if (mState != kLocalShown && mState != kServerShown) {
            return false;
        }
        StepTable(name == "gamemoderight");
        // The downloaded rows belong to the table just left, so the server view has to fetch
        // again; the local view only needs the redraw below.
        if (mState == kServerShown) {
            mState = kAwaitingScores;
            if (mHiscores) {
                mHiscores->RequestScores(mCategory);
            }
        }
        // The congratulations or not-qualified text belongs to the table that was submitted to, so
        // it goes with the step to another one.
        mSubmitResult = kNoSubmission;
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (name == "categoryleft" || name == "categoryright") {
        int count = mHiscores ? mHiscores->GetCategoryCount() : 0;
        // Wraps at both ends: with 4 categories, right from 3 gives 4 and becomes 0, and left from
        // 0 gives -1 and becomes 3.
        mCategory += name == "categoryleft" ? -1 : 1;
        if (mCategory < 0) {
            mCategory = count - 1;
        }
        if (mCategory >= count) {
            mCategory = 0;
        }
        mState = kAwaitingScores;
        if (mHiscores) {
            mHiscores->RequestScores(mCategory);
        }
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (name == "view") {
        mSubmitResult = kNoSubmission;
        // The categories come first, because RequestScores needs their ids to name a table;
        // UpdateServerStatus asks for the scores once the list is there.
        mState = kAwaitingCategories;
        if (mHiscores) {
            mHiscores->RequestCategoryInformation();
        }
        UpdateText();
        UpdateButtons();
    } else if (name == "viewlocal") {
        mState = kLocalShown;
        UpdateText();
        UpdateButtons();
    } else if (name == "scrollup" || name == "scrolldown") {
        // Moves a whole page of ten rows without a range check, since UpdateScoresTable clamps
        // mFirstRow during the UpdateText that follows.
        mFirstRow += name == "scrollup" ? -kRows : kRows;
        UpdateText();
    } else if (name == "submit") {
        OpenSubmitDialog();
    }
    return false;
}

// The order matters: the script makes the children inside the pushed dialog, SetupSubmitWindow
// then fills them, and SwitchModes(false) shows the form. A script that fails is only logged, as
// the dialog treats its children as optional.
void THiscore::OpenSubmitDialog() {
    TWindowManager* manager = Manager();
    if (!manager) {
        return;
    }
    THiscoreSubmit* dialog = new THiscoreSubmit(this);
    manager->PushModal(dialog);
    dialog->SetName(THiscoreSubmit::kScript);
    if (!manager->RunScript(dialog, THiscoreSubmit::kScript)) {
        WriteDbg("The submit dialog's script %s did not run", THiscoreSubmit::kScript);
    }
    dialog->SetupSubmitWindow();
    dialog->SwitchModes(false);
}

// Turns the end of the running request into the next state: a finished category list leads to the
// scores request, finished scores to the server view, a failure to the error text. While the
// request still runs it returns without a redraw.
void THiscore::UpdateServerStatus() {
    if ((mState != kAwaitingCategories && mState != kAwaitingScores) || !mHiscores) {
        return;
    }
    char message[kMessageBytes] = "";
    int status = mHiscores->GetServerRequestStatus(message, sizeof message, nullptr);
    if (status == TQzHiscores::kRequestFailed) {
        mErrorText = message;
        mState = kErrorShown;
    } else if (status == TQzHiscores::kRequestDone && mState == kAwaitingCategories) {
        // No redraw is needed here, since both waiting states show the same text and no buttons.
        mState = kAwaitingScores;
        mHiscores->RequestScores(mCategory);
        return;
    } else if (status == TQzHiscores::kRequestDone) {
        mState = kServerShown;
    } else {
        return;
    }
    UpdateText();
    UpdateButtons();
    // This change comes from the timer and not from a button press, so the screen is told to
    // repaint.
    Repaint();
}

// Goes through the full download again, categories first. mSubmitResult is set now but shows only
// when UpdateText runs in the server view, after both requests are done.
void THiscore::SubmissionDone(bool accepted) {
    mState = kAwaitingCategories;
    if (mHiscores) {
        mHiscores->RequestCategoryInformation();
    }
    mSubmitResult = accepted ? kEnteredTable : kNotQualified;
    UpdateText();
    UpdateButtons();
}

// UpdateText calls this first, so each state only has to enable its own children. The table title
// and the two right panels are not listed, because UpdateText sets those on or off outright.
void THiscore::HideAllText() {
    for (int i = 0; i < kRows; ++i) {
        SetShown(mNameTexts[i], false);
        SetShown(mScoreTexts[i], false);
        SetShown(mLevelTexts[i], false);
        SetShown(mRankTexts[i], false);
        SetShown(mPlayerIcons[i], false);
    }
    for (char const* name :
         {"eligible", "eligibleasterisk", "server", "error", "info", "category", "local",
          "global", "topplayers", "congratulations", "dnq", "yourrank", "yourrankglobalinfo",
          "rankvalue", "scrollup", "scrolldown"}) {
        Show(name, false);
    }
}

void THiscore::HideAllButtons() {
    for (char const* name : {"submit", "moreinfo", "view", "viewlocal", "categoryleft",
                             "categoryright", "gamemodeleft", "gamemoderight"}) {
        TWindow* window = GetChildWindow(name, -1);
        SetShown(window, false);
        if (TButton* button = GetCast<TButton>(window)) {
            // The button may be under the mouse as it is hidden; telling it that the mouse has
            // left keeps a hover state from lasting until it is shown again.
            button->OnMouseLeave();
        }
    }
}

// Rebuilds the texts for the current state from nothing. The order counts: the hiding comes first,
// the state then enables its own texts, and the error and local-only blocks at the end take back
// some of what was enabled before.
void THiscore::UpdateText() {
    HideAllText();
    int mode = HiscoreMode();
    bool localOnly = mode == TSettings::kLocalScores;
    // Without settings the -1 matches neither mode, so the title is hidden and gSettings is not
    // used further down.
    int gameMode = gSettings ? gSettings->GetCurrentGameModeInt() : -1;

    str tableName;
    if (gameMode == TSettings::kCareerMode) {
        str restaurant = gSettings->GetCurrentRestaurantName();
        if (restaurant.length() == 0) {
            restaurant = kFirstCareerRestaurant;
        }
        TRestaurantSetup* entry = Catalogue()->GetRestaurant(restaurant);
        // The default career table has a title of its own under "hs_" and its id. Another table
        // goes by its restaurant: one named "diner" looks up "diner_name".
        if (!entry) {
            tableName = kUnknownTable;
        } else if (entry->mScoreTable == TRestaurantInfo::kDefaultCareerScoreTable) {
            tableName = Localised(str("hs_") + entry->mScoreTable);
        } else {
            tableName = Localised(restaurant + "_name");
        }
    } else if (gameMode == TSettings::kEndlessMode) {
        int level = gSettings->GetCurrentLevel();
        tableName = Localised(level == 0   ? "hs_endlesseasy"
                              : level == 1 ? "hs_endlessmedium"
                                           : "hs_endlesshard");
    }
    SetText(mGameModeText, tableName);
    SetShown(mGameModeText, gameMode == TSettings::kCareerMode ||
                                gameMode == TSettings::kEndlessMode);

    // At most one of the two panels is on: the large one in the local view, the small one in the
    // other states, neither in local-only mode.
    Show("rightpanel", !localOnly && mState == kLocalShown);
    Show("rightpanelsmall", !localOnly && mState != kLocalShown);

    if (mState == kLocalShown || mState == kServerShown) {
        UpdateScoresTable();
    }
    char data[kTextBytes];
    int score = 0;
    int rank = 0;
    if (mState == kLocalShown) {
        // Only the result matters here; score, rank and data merely receive what the call fills
        // in.
        bool eligible = mHiscores && mHiscores->GetUserBestScore(TQzHiscores::kEligibleScore,
                                                                 &score, &rank, data, sizeof data);
        Show("eligible", eligible);
        Show("eligibleasterisk", eligible);
        Show("info", true);
    } else if (mState == kServerShown) {
        TWindow* category = GetChildWindow("category", -1);
        SetShown(category, true);
        char name[kTextBytes];
        if (mHiscores && mHiscores->GetCategoryName(mCategory, name, sizeof name)) {
            SetText(category, TTextGraphic::EscapeMarkup(name));
        }
        // The general hint is the fallback. A submission result or a known rank switches it off
        // again below, and result and rank can show side by side.
        Show("yourrankglobalinfo", true);
        if (mSubmitResult == kEnteredTable) {
            Show("congratulations", true);
            Show("yourrankglobalinfo", false);
        } else if (mSubmitResult == kNotQualified) {
            Show("dnq", true);
            Show("yourrankglobalinfo", false);
        }
        if (mHiscores && mHiscores->GetUserBestScore(TQzHiscores::kGlobalScore, &score, &rank,
                                                     data, sizeof data)) {
            TWindow* yourRank = GetChildWindow("yourrank", -1);
            TPlatform* platform = TPlatform::GetInstance();
            TStringTable* table = platform ? platform->GetStringTable() : nullptr;
            if (table) {
                SetText(yourRank, table->GetString("yourrank", str::getFormatted("%d", rank), "",
                                                   "", "", ""));
            }
            SetShown(yourRank, true);
            Show("yourrankglobalinfo", false);
        }
    }
    if (mState == kAwaitingCategories || mState == kAwaitingScores) {
        Show("server", true);
    }
    if (mState == kErrorShown) {
        TWindow* error = GetChildWindow("error", -1);
        SetText(error, TTextGraphic::EscapeMarkup(mErrorText));
        SetShown(error, true);
        // The title was enabled above for the game mode and gives way to the error text.
        SetShown(mGameModeText, false);
    }
    // Takes back what the local state enabled: the eligible texts speak of submitting, which needs
    // a server.
    if (localOnly) {
        Show("info", false);
        Show("eligible", false);
        Show("eligibleasterisk", false);
    }
}

// Enables only the rows it can fill and hides none, so it depends on HideAllText having run
// before.
void THiscore::UpdateScoresTable() {
    int mode = HiscoreMode();
    bool localOnly = mode == TSettings::kLocalScores;
    bool local = mState != kServerShown;
    int count = mHiscores ? mHiscores->GetScoreCount(local) : 0;
    if (!local) {
        Show("global", !localOnly);
        // Keeps at least five rows on the last page when there are that many. With 23 rows the
        // pages start at 0 and 10, then 20 is cut to 18 and rows 18 to 22 show. Below five rows
        // the limit is negative, and the next test lifts it to 0.
        if (mFirstRow > count - 5) {
            mFirstRow = count - 5;
        }
        if (mFirstRow < 0) {
            mFirstRow = 0;
        }
        Show("scrollup", mFirstRow >= 1);
        Show("scrolldown", mFirstRow + kRows < count);
    } else {
        Show("local", !localOnly);
        Show("topplayers", localOnly);
        Show("scrollup", false);
        Show("scrolldown", false);
        mFirstRow = 0;
    }
    bool endless = gSettings && gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode;
    // A null service gives a count of 0, so the body is not entered and can use mHiscores without
    // a check.
    for (int i = 0; i < kRows && mFirstRow + i < count; ++i) {
        int rank = 0;
        int score = 0;
        bool anonymous = true;
        char name[kTextBytes] = "";
        char data[kTextBytes] = "";
        if (!mHiscores->GetScore(local, mFirstRow + i, &rank, name, sizeof name, &anonymous,
                                 &score, data, sizeof data)) {
            continue;
        }
        // Names are typed by players: their mark-up shows as typed.
        SetText(mNameTexts[i], TTextGraphic::EscapeMarkup(name));
        SetShown(mNameTexts[i], true);
        SetText(mScoreTexts[i], str::getFormatted("%d", score));
        SetShown(mScoreTexts[i], true);
        SetText(mRankTexts[i], str::getFormatted("%d.", rank));
        SetShown(mRankTexts[i], true);
        int level = 0;
        // An endless row carries its figure after "rest:", other rows after "lev:". A row without
        // the marker gets no level cell.
        bool hasLevel = ReadMarked(data, endless ? "rest:" : "lev:", &level);
        SetText(mLevelTexts[i], hasLevel ? str::getFormatted("%d", level) : str(""));
        SetShown(mLevelTexts[i], hasLevel);
        // Local rows are recorded as anonymous, so the icon shows only for server rows of named
        // accounts.
        SetShown(mPlayerIcons[i], !anonymous && mode == TSettings::kOnlineScores);
    }
}

// The two waiting states enable nothing, so the player cannot start a second request from here
// while one runs. The mode checks come last because they override what the state has enabled.
void THiscore::UpdateButtons() {
    HideAllButtons();
    int mode = HiscoreMode();
    if (mState == kLocalShown) {
        char data[kTextBytes];
        int score = 0;
        int rank = 0;
        Show("submit", mHiscores && mHiscores->GetUserBestScore(TQzHiscores::kEligibleScore,
                                                                &score, &rank, data, sizeof data));
        for (char const* name : {"view", "gamemodeleft", "gamemoderight", "moreinfo"}) {
            Show(name, true);
        }
    } else if (mState == kServerShown) {
        for (char const* name :
             {"viewlocal", "categoryleft", "categoryright", "gamemodeleft", "gamemoderight"}) {
            Show(name, true);
        }
    } else if (mState == kErrorShown) {
        Show("viewlocal", true);
    }
    if (mode == TSettings::kLocalScores) {
        Show("view", false);
        Show("submit", false);
    }
    if (mode != TSettings::kOnlineScores) {
        Show("moreinfo", false);
    }
}

TUpdateHiscoreWindow::TUpdateHiscoreWindow(THiscore* window)
    : TAnimTask(nullptr), mWindow(window) {
    SetDelay(THiscore::kPollMs, true, false, false);
}

// Returning true keeps the task going; a poll costs little when nothing is awaited, as
// UpdateServerStatus returns at once.
bool TUpdateHiscoreWindow::Animate() {
    mWindow->UpdateServerStatus();
    return true;
}
