// The hiscore screen and its submit dialog as the game's scripts make them, on the front end's
// test bed: the real profile and hiscore service over scratch folders, a catalogue written by
// the test, and for the server's view the fake hiscore server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "graphics/text_graphic.h"
#include "hiscore_screen_fixture.h"
#include "online/hiscore_submit.h"
#include "online/hiscore_window.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/text_edit.h"

namespace {

using qztest::HiscoreScreenTest;
using qztest::ServerReply;
using Clock = std::chrono::steady_clock;

// The buttons whose visibility depends on the screen's state. The server test walks the list
// twice: while a request runs no name on it may show, and after a failure "viewlocal" alone may.
// The scroll buttons are not on it; they are checked by name.
char const* const kAllButtons[] = {"submit", "moreinfo", "view", "viewlocal", "categoryleft",
                                   "categoryright", "gamemodeleft", "gamemoderight"};

// Three of the four pairs of server and local-only setting end in the local view. The fourth, a
// server with local-only "0", gives the online view and is tested in
// TheServerViewFetchesScrollsAndFails.
TEST_F(HiscoreScreenTest, LocalTablesAloneOfferNoServerViewWithOrWithoutAServer) {
    struct Case {
        bool server;
        char const* localOnly;
    } const cases[] = {{false, "0"}, {false, "1"}, {true, "1"}};
    Catalogue();
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.server ? "server" : "no server") + " local " + c.localOnly);
        // True for the last case alone, so the fixture's single server process is started once.
        // The address file is written before Profile creates the service.
        if (c.server) {
            StartServer();
        }
        TSettings* settings = Profile(c.localOnly);
        ASSERT_TRUE(settings->mHiscores->LogScore(1200, false, "lev:7;", nullptr));
        THiscore* screen = Open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->HiscoreMode(), TSettings::kLocalScores);
        EXPECT_EQ(Showing(screen, {"topplayers", "local", "global", "rightpanel",
                                   "rightpanelsmall", "info", "eligible"}),
                  "topplayers");
        EXPECT_EQ(Showing(screen, {"view", "submit", "moreinfo", "viewlocal", "gamemodeleft",
                                   "gamemoderight"}),
                  "gamemodeleft gamemoderight");
        EXPECT_EQ(Text(screen, "gamemode"), "Career");
        EXPECT_EQ(Text(screen, "name1"), "Ann");
        EXPECT_EQ(Text(screen, "score1"), "1200");
        EXPECT_EQ(Text(screen, "1"), "1.");
        // The level is cut from the score's data text: "lev:7;" shows as "7".
        EXPECT_EQ(Text(screen, "level1"), "7");
        EXPECT_TRUE(Shown(screen, "level1"));
        // In the server test the same kind of window shows beside the row marked
        // anonymous="false"; a local row gets none.
        EXPECT_FALSE(Shown(screen, "p1_1"));
        // The screen is closed before the profile behind it is deleted, and the next pass then
        // builds both again under its own local-only setting.
        Windows()->PopModal("scripts/hiscores.lua");
        TSettings::DeleteSettings();
        // Takes back what StartServer wrote, so that a case without a server placed after one with
        // a server would still find no address. Without the file, remove just returns false.
        std::filesystem::remove(kServerFile);
    }
}

TEST_F(HiscoreScreenTest, NamesShowAsTypedAndLevelsFollowTheGameMode) {
    Catalogue();
    // A player name that is also valid markup: put into the text window unescaped, it would be
    // read as a tag and not shown as typed.
    TSettings* settings = Profile("1", "0", "<b>Ann</b>");
    ASSERT_TRUE(settings->mHiscores->LogScore(900, false, "lev:7;rest:3;", nullptr));
    // A score is logged to the table of the current mode, so the mode is switched before the 800
    // and back before the screen opens. The level is still the 0 set by Profile, which makes it
    // the table of endless level 0.
    settings->SetCurrentGameMode(TSettings::kEndlessMode);
    ASSERT_TRUE(settings->mHiscores->LogScore(800, false, "lev:7;", nullptr));
    settings->SetCurrentGameMode(TSettings::kCareerMode);
    THiscore* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Text(screen, "name1"), std::string(TTextGraphic::EscapeMarkup("<b>Ann</b>").c_str()));
    // Guards the check above: if EscapeMarkup returned its input unchanged, that one would pass
    // with the raw name on screen.
    EXPECT_NE(Text(screen, "name1"), "<b>Ann</b>");
    // Career rows read "lev:", so the "rest:3;" in the same data does not get in the way.
    EXPECT_EQ(Text(screen, "level1"), "7");
    // Endless rows read "rest:": a row without it leaves the level empty and hidden.
    ASSERT_TRUE(Press(screen, "gamemodeleft"));  // career's first table -> endless hard
    // The first press landed on endless level 2; two more go through level 1 to level 0, where the
    // 800 was logged.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Press(screen, "gamemodeleft"));
    }
    EXPECT_EQ(settings->GetCurrentGameModeInt(), TSettings::kEndlessMode);
    EXPECT_EQ(settings->GetCurrentLevel(), 0);
    EXPECT_EQ(Text(screen, "score1"), "800");
    EXPECT_EQ(Text(screen, "level1"), "");
    EXPECT_FALSE(Shown(screen, "level1"));
}

// The tables form a ring: the career table, "future_table", then endless levels 0, 1 and 2.
// Entries with an empty table name, such as "pirateship", are passed over, and so are neighbours
// that share the current table. From "prehistoric" one step right therefore skips "medieval" and
// "pirateship" and lands on "future".
TEST_F(HiscoreScreenTest, TheArrowsStepThroughEveryTableAndBack) {
    Catalogue();
    TSettings* settings = Profile("1");
    THiscore* screen = Open();
    ASSERT_NE(screen, nullptr);
    // One press and the place it must lead to. Each step starts where the one before it ended, so
    // the order of the rows matters: five presses right close the ring, and the presses left then
    // go round it the other way.
    struct Step {
        char const* press;
        int mode;
        int level;  // endless only
        char const* restaurant;  // career only
        char const* title;
    } const steps[] = {
        {"gamemoderight", TSettings::kCareerMode, 0, "future", "Future Diner"},
        {"gamemoderight", TSettings::kEndlessMode, 0, "", "Endless: Relaxed"},
        {"gamemoderight", TSettings::kEndlessMode, 1, "", "Endless: Busy"},
        {"gamemoderight", TSettings::kEndlessMode, 2, "", "Endless: Frantic"},
        {"gamemoderight", TSettings::kCareerMode, 0, "prehistoric", "Career"},
        // No earlier entry of another table: back to endless hard.
        {"gamemodeleft", TSettings::kEndlessMode, 2, "", "Endless: Frantic"},
        {"gamemodeleft", TSettings::kEndlessMode, 1, "", "Endless: Busy"},
        {"gamemodeleft", TSettings::kEndlessMode, 0, "", "Endless: Relaxed"},
        // From endless easy, the last catalogue entry with a table.
        {"gamemodeleft", TSettings::kCareerMode, 0, "future", "Future Diner"},
        {"gamemodeleft", TSettings::kCareerMode, 0, "medieval", "Career"},
        // "prehistoric" shares the table of "medieval": it is skipped.
        {"gamemodeleft", TSettings::kEndlessMode, 2, "", "Endless: Frantic"},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(std::string(step.press) + " to " + step.title);
        EXPECT_TRUE(Press(screen, step.press));
        EXPECT_EQ(settings->GetCurrentGameModeInt(), step.mode);
        // Level and restaurant are checked in the mode they belong to; the 0 and the "" in the
        // other column are fillers that no check reads.
        if (step.mode == TSettings::kEndlessMode) {
            EXPECT_EQ(settings->GetCurrentLevel(), step.level);
        } else {
            // The name tells apart what the title cannot: going left from "future" stops at
            // "medieval", the nearest entry with another table, while the title reads "Career"
            // just as it does for "prehistoric".
            EXPECT_EQ(std::string(settings->GetCurrentRestaurantName().c_str()), step.restaurant);
        }
        EXPECT_EQ(Text(screen, "gamemode"), step.title);
    }
    // A restaurant outside the catalogue has no name to show.
    settings->SetCurrentGameMode(TSettings::kCareerMode);
    settings->SetCurrentRestaurantByName("atlantis");
    // The restaurant was changed on the settings and not by an arrow, so the screen has to be told
    // to rebuild its texts.
    screen->UpdateText();
    EXPECT_EQ(Text(screen, "gamemode"), THiscore::kUnknownTable);
    // The other presses go on to the script.
    for (char const* name : {"view", "viewlocal", "scrollup", "scrolldown", "back"}) {
        // False means that the message is left for the script, not that nothing happened: in the
        // server test "view" and the scroll buttons also return false, yet the screen changes.
        EXPECT_FALSE(Press(screen, name)) << name;
    }
}

}  // namespace

// Walks over a catalogue without score tables, or without the first restaurant, end: the
// screen opens on an empty table, and stepping back from endless easy finds nothing either.
void qztest::HiscoreScreenTest::Walks(char const* const restaurants[2],
                                      char const* const tables[2], char const* current,
                                      char const* shown) {
    // The catalogue is these two entries in this order. Catalogue() is not called, so no other
    // restaurant can supply a table.
    for (int i = 0; i < 2; ++i) {
        AddRestaurant(restaurants[i], tables[i]);
    }
    TSettings* settings = Profile("1");
    // Replaces the "prehistoric" that Profile has set, before the screen opens and picks the table
    // to show.
    settings->SetCurrentRestaurantByName(current);
    THiscore* screen = Open();
    // A failed ASSERT returns from this helper alone, which is why it has to be void. The tests
    // that call it do nothing afterwards, so they end there as well.
    ASSERT_NE(screen, nullptr);
    // Opening may move the current restaurant: "atlantis" becomes "future" when that entry has a
    // table, and an empty name becomes "prehistoric" even though the catalogue lacks it.
    EXPECT_EQ(std::string(settings->GetCurrentRestaurantName().c_str()), shown);
    EXPECT_EQ(screen->mHiscores->GetScoreCount(true), 0);
    EXPECT_FALSE(Shown(screen, "name1"));
    // Puts the walk at endless level 0, from where a step left searches the catalogue backwards
    // from its end for an entry with a table.
    settings->SetCurrentGameMode(TSettings::kEndlessMode);
    settings->SetCurrentLevel(0);
    EXPECT_TRUE(Press(screen, "gamemodeleft"));
    EXPECT_EQ(settings->GetCurrentGameModeInt(), TSettings::kCareerMode);
    // A second entry with a table is the last one in the catalogue and is found first:
    // "future_table" gives "future". With an empty table name the search finds nothing and the
    // restaurant stays the one shown at opening.
    EXPECT_EQ(std::string(settings->GetCurrentRestaurantName().c_str()),
              tables[1][0] ? restaurants[1] : shown);
}

namespace {

// With no table to move to, the current restaurant is kept as it is.
TEST_F(HiscoreScreenTest, ACatalogueWithoutScoreTablesStillOpens) {
    char const* const restaurants[2] = {"prehistoric", "medieval"};
    char const* const tables[2] = {"", ""};
    Walks(restaurants, tables, "medieval", "medieval");
}

// Here there is neither a current restaurant nor a table, so the screen falls back to the name
// "prehistoric", which this catalogue does not contain.
TEST_F(HiscoreScreenTest, ACatalogueWithoutTheFirstRestaurantStillOpens) {
    char const* const restaurants[2] = {"medieval", "future"};
    char const* const tables[2] = {"", ""};
    Walks(restaurants, tables, "", "prehistoric");
}

// The current restaurant is unknown and the first entry has no table, so the search has to go on
// to the second.
TEST_F(HiscoreScreenTest, WithoutTheFirstRestaurantTheFirstTableFoundShows) {
    char const* const restaurants[2] = {"medieval", "future"};
    char const* const tables[2] = {"", "future_table"};
    Walks(restaurants, tables, "atlantis", "future");
}

TEST_F(HiscoreScreenTest, TheServerViewFetchesScrollsAndFails) {
    StartServer();
    Catalogue();
    // The raw mode answers each request with this same text, whatever table or category was asked
    // for. The category is escaped for XML here and reads "<b>Daily" once parsed, which lets the
    // check further down see that the screen escapes it again for display.
    Reply(ServerReply(23, "&lt;b&gt;Daily"));
    TSettings* settings = Profile();
    ASSERT_TRUE(settings->mHiscores->LogScore(1500, false, "lev:2;", nullptr));
    THiscore* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->HiscoreMode(), TSettings::kOnlineScores);
    EXPECT_EQ(Showing(screen, {"rightpanel", "rightpanelsmall", "local", "topplayers", "info",
                               "eligible", "eligibleasterisk"}),
              "rightpanel local info eligible eligibleasterisk");
    EXPECT_EQ(Showing(screen, {"view", "submit", "moreinfo", "gamemodeleft"}),
              "view submit moreinfo gamemodeleft");

    EXPECT_FALSE(Press(screen, "view"));
    // The view is fetched in two stages, first the categories and then the scores; AwaitServer
    // waits through both.
    EXPECT_EQ(screen->mState, THiscore::kAwaitingCategories);
    EXPECT_EQ(Showing(screen, {"server", "rightpanelsmall", "rightpanel"}),
              "server rightpanelsmall");
    for (char const* name : kAllButtons) {
        EXPECT_FALSE(Shown(screen, name)) << name;
    }
    // Arrows of the table are not taken while waiting.
    EXPECT_FALSE(Press(screen, "gamemoderight"));
    AwaitServer(screen);
    // AwaitServer gives up after five seconds without failing, so the state has to be checked
    // after it.
    ASSERT_EQ(screen->mState, THiscore::kServerShown);
    EXPECT_EQ(Text(screen, "category"),
              std::string(TTextGraphic::EscapeMarkup("<b>Daily").c_str()));
    EXPECT_EQ(Showing(screen, {"global", "category", "yourrankglobalinfo", "scrollup",
                               "scrolldown", "server"}),
              "global category yourrankglobalinfo scrolldown");
    EXPECT_EQ(Showing(screen, {"viewlocal", "categoryleft", "categoryright", "gamemodeleft",
                               "gamemoderight", "view", "submit", "moreinfo"}),
              "viewlocal categoryleft categoryright gamemodeleft gamemoderight");
    // Row windows count from 1 and the reply's rows from 0: window 2 holds row 1, "Bob" with its
    // index "1". It is the one row with anonymous="false", hence its p1_ window.
    EXPECT_EQ(Text(screen, "name2"), "Bob1");
    EXPECT_TRUE(Shown(screen, "p1_2"));
    EXPECT_FALSE(Shown(screen, "p1_1"));

    // 23 rows: the first row shown stops at 18; "scrolldown" goes once 10 more reach 23.
    struct Scroll {
        char const* press;
        int first;
        bool up;
        bool down;
        char const* firstRank;
    } const scrolls[] = {
        {"scrolldown", 10, true, true, "11."},   {"scrolldown", 18, true, false, "19."},
        {"scrolldown", 18, true, false, "19."},  {"scrollup", 8, true, true, "9."},
        {"scrollup", 0, false, true, "1."},      {"scrollup", 0, false, true, "1."},
    };
    // A press moves the first row by 10 and is then held between 0 and 18: 0, 10, 18, 18, 8, 0, 0.
    // The lowest position leaves the five ranks 19 to 23 on screen. The first rank label is the
    // first row plus one, so 18 reads "19.".
    for (Scroll const& s : scrolls) {
        SCOPED_TRACE(std::string(s.press) + " to " + std::to_string(s.first));
        EXPECT_FALSE(Press(screen, s.press));
        EXPECT_EQ(screen->mFirstRow, s.first);
        EXPECT_EQ(Shown(screen, "scrollup"), s.up);
        EXPECT_EQ(Shown(screen, "scrolldown"), s.down);
        EXPECT_EQ(Text(screen, "1"), s.firstRank);
    }
    // Categories wrap both ways and fetch again.
    EXPECT_TRUE(Press(screen, "categoryleft"));
    EXPECT_EQ(screen->mCategory, 1);
    // A change of category waits for scores straight away; the list of categories is not fetched
    // again.
    EXPECT_EQ(screen->mState, THiscore::kAwaitingScores);
    AwaitServer(screen);
    EXPECT_EQ(Text(screen, "category"), "Weekly");
    EXPECT_TRUE(Press(screen, "categoryright"));
    EXPECT_EQ(screen->mCategory, 0);
    // The answer has to be in before the next press, because the table arrows are not taken while
    // a request runs.
    AwaitServer(screen);
    // A table step in the server view fetches that table's scores.
    EXPECT_TRUE(Press(screen, "gamemoderight"));
    EXPECT_EQ(screen->mState, THiscore::kAwaitingScores);
    AwaitServer(screen);
    EXPECT_EQ(screen->mState, THiscore::kServerShown);

    // A failure shows the server's message as typed and offers only the local view.
    mLog.WriteFile("mode", "message <i>Closed</i> today\n");
    // The "view" button is hidden in this state. Press hands the message to the screen itself, so
    // it works without a visible button and starts a new fetch.
    EXPECT_FALSE(Press(screen, "view"));
    AwaitServer(screen);
    ASSERT_EQ(screen->mState, THiscore::kErrorShown);
    EXPECT_EQ(Text(screen, "error"),
              std::string(TTextGraphic::EscapeMarkup("<i>Closed</i> today").c_str()));
    EXPECT_FALSE(Shown(screen, "gamemode"));
    // The names are gathered into one string so that a failure lists each button that showed. Each
    // name brings a space with it, hence the one at the end of the expected text.
    std::string shownButtons;
    for (char const* name : kAllButtons) {
        shownButtons += Shown(screen, name) ? std::string(name) + " " : "";
    }
    EXPECT_EQ(shownButtons, "viewlocal ");
    EXPECT_FALSE(Press(screen, "viewlocal"));
    EXPECT_EQ(screen->mState, THiscore::kLocalShown);
    EXPECT_TRUE(Shown(screen, "gamemode"));
}

// The dialog's windows for logging in to an account. They show when the server is in use with
// accounts, and stay hidden in the anonymous and local-only modes.
char const* const kAccountWindows[] = {"yourqzaccount", "nametext", "passtext",
                                       "accounteditbox", "passeditbox", "remember"};

// The stages build on each other: the first submission remembers a login, the second finds it
// filled in and forgets it, and the third has no score left to send.
TEST_F(HiscoreScreenTest, TheDialogSubmitsUnderAnAccountOrANameAndReportsBack) {
    StartServer();
    Catalogue();
    TSettings* settings = Profile();
    TQzHiscores* service = settings->mHiscores;
    ASSERT_TRUE(service->LogScore(1500, false, "lev:2;", nullptr));
    THiscore* screen = Open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Shown(screen, "submit"));

    THiscoreSubmit* dialog = OpenSubmit(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(std::string(dialog->GetName().c_str()), THiscoreSubmit::kScript);
    EXPECT_EQ(Text(dialog, "nameedit"), "Ann");
    EXPECT_EQ(Text(dialog, "eligiblescore"), "1500");
    EXPECT_EQ(Windows()->GetFocus(), dialog->GetChildWindow("nameedit", -1));
    EXPECT_EQ(Showing(dialog, {"submittoserver", "submitcancel", "submitconnect",
                               "submiterror", "submiterrorok"}),
              "submittoserver submitcancel");
    for (char const* name : kAccountWindows) {
        EXPECT_TRUE(Shown(dialog, name)) << name;
    }
    // "submittoserver" follows the two fields' texts.
    Field(dialog, "nameedit")->SetText("");
    // Setting a text from the test is followed by a change message sent by hand. It names
    // "nameedit" even when the account was changed, so the dialog has to look at both fields. One
    // filled field is enough: both empty hides the button, "annie" alone or "A" alone brings it
    // back.
    EXPECT_TRUE(Changed(dialog));
    EXPECT_FALSE(Shown(dialog, "submittoserver"));
    Field(dialog, "accountedit")->SetText("annie");
    EXPECT_TRUE(Changed(dialog));
    EXPECT_TRUE(Shown(dialog, "submittoserver"));
    Field(dialog, "accountedit")->SetText("");
    Field(dialog, "nameedit")->SetText("A");
    EXPECT_TRUE(Changed(dialog));
    EXPECT_TRUE(Shown(dialog, "submittoserver"));

    // Under an account, remembered: connecting, then closed and the server table shown.
    Field(dialog, "accountedit")->SetText("annie");
    Field(dialog, "passedit")->SetText("Secret77");
    TWindow::GetCast<TButton>(dialog->GetChildWindow("remember", -1))->SetOn(true);
    TMessage send(TMessage::kButtonPress, "submittoserver", nullptr);
    // The dialog takes this press itself and returns true; "submitcancel" and "submiterrorok"
    // return false and go on to the script.
    EXPECT_TRUE(dialog->OnMessage(&send));
    EXPECT_EQ(Showing(dialog, {"submittoserver", "submitcancel", "submitconnect", "remember",
                               "header"}),
              "submitconnect");
    AwaitSubmission(dialog);
    // The dialog has closed, so from here the pointer is merely compared, until OpenSubmit gives
    // it a new value.
    ASSERT_NE(Windows()->GetTopModalWindow(), dialog);
    EXPECT_EQ(screen->mSubmitResult, THiscore::kEnteredTable);
    AwaitServer(screen);
    ASSERT_EQ(screen->mState, THiscore::kServerShown);
    EXPECT_EQ(Showing(screen, {"congratulations", "dnq", "yourrankglobalinfo", "yourrank"}),
              "congratulations yourrank");
    // The account's name goes to the table, although "nameedit" still held "A".
    EXPECT_EQ(Text(screen, "name1"), "annie");
    EXPECT_EQ(Text(screen, "yourrank"), "Your best rank online: 1");
    str account, password;
    ASSERT_TRUE(service->GetRememberedUserInfo(&account, &password));
    EXPECT_EQ(account, str("annie"));

    // The next opening shows the remembered login; an anonymous submission forgets it and
    // sends no password.
    EXPECT_FALSE(Press(screen, "viewlocal"));
    // The 1500 has been submitted, so the second submission needs a score of its own.
    ASSERT_TRUE(service->LogScore(1600, false, "lev:3;", nullptr));
    // That score was logged behind the open screen, whose buttons are therefore brought up to date
    // by hand.
    screen->UpdateButtons();
    dialog = OpenSubmit(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "accountedit"), "annie");
    EXPECT_EQ(Text(dialog, "passedit"), "Secret77");
    EXPECT_TRUE(TWindow::GetCast<TButton>(dialog->GetChildWindow("remember", -1))->IsOn());
    // The log lists the requests in order and grows at its end, so cutting off this length later
    // leaves what the second submission sent.
    std::string before = ServerLog();
    Field(dialog, "accountedit")->SetText("");
    EXPECT_TRUE(dialog->OnMessage(&send));
    AwaitSubmission(dialog);
    ASSERT_NE(Windows()->GetTopModalWindow(), dialog);
    // With null for both results the call just tells whether a login is remembered.
    EXPECT_FALSE(service->GetRememberedUserInfo(nullptr, nullptr));
    std::string after = ServerLog().substr(before.size());
    // The search is case-sensitive: the "annie" of the account would not match, so this finds the
    // player's name from "nameedit".
    EXPECT_NE(after.find("Ann"), std::string::npos);
    // The password field and "remember" were left filled in; the empty account alone must keep the
    // password out of the request.
    EXPECT_EQ(after.find("Secret77"), std::string::npos);
    AwaitServer(screen);

    // Nothing left to submit: the error at once, no request, and back to the form.
    EXPECT_FALSE(Press(screen, "viewlocal"));
    dialog = OpenSubmit(screen);
    ASSERT_NE(dialog, nullptr);
    std::string quiet = ServerLog();
    EXPECT_TRUE(dialog->OnMessage(&send));
    EXPECT_EQ(Showing(dialog, {"submiterror", "submiterrorok", "submitconnect"}),
              "submiterror submiterrorok");
    EXPECT_EQ(Text(dialog, "submiterror"),
              "There is no new score to submit for this table.");
    // Polls on for a while to show that the error stays up: the dialog must not close by itself,
    // hand the screen a result or send a request late.
    for (int i = 0; i < 5; ++i) {
        mTimer.Advance(THiscoreSubmit::kPollMs);
        dialog->DoModalProcess(TTask::kContextIdle);
    }
    EXPECT_EQ(Windows()->GetTopModalWindow(), dialog);
    EXPECT_EQ(screen->mState, THiscore::kLocalShown);
    EXPECT_EQ(ServerLog(), quiet);
    TMessage ok(TMessage::kButtonPress, "submiterrorok", nullptr);
    EXPECT_FALSE(dialog->OnMessage(&ok));
    EXPECT_EQ(Showing(dialog, {"submiterror", "submiterrorok", "submittoserver", "remember"}),
              "submittoserver remember");
    TMessage cancel(TMessage::kButtonPress, "submitcancel", nullptr);
    EXPECT_FALSE(dialog->OnMessage(&cancel));
    EXPECT_NE(Windows()->GetTopModalWindow(), dialog);
    EXPECT_EQ(std::string(Windows()->GetTopModalWindow()->GetName().c_str()),
              "scripts/hiscores.lua");

    // A finished submission that missed the table says so.
    screen->SubmissionDone(false);
    // The result was handed to the screen directly, with no dialog involved. False leads to "dnq"
    // where an entered table gave "congratulations".
    AwaitServer(screen);
    EXPECT_EQ(Showing(screen, {"congratulations", "dnq", "yourrankglobalinfo"}), "dnq");
}

TEST_F(HiscoreScreenTest, ARefusedLoginShowsTheMessageAndIsForgotten) {
    StartServer();
    Catalogue();
    TSettings* settings = Profile();
    TQzHiscores* service = settings->mHiscores;
    ASSERT_TRUE(service->LogScore(300, false, "", nullptr));
    // The first submission goes through the service without any window, with the third argument
    // true, and leaves "annie" remembered for the dialog to fill in.
    ASSERT_TRUE(service->SubmitData("annie", "right", true, TQzHiscores::kSubmitAll));
    char message[512];
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // The status is asked repeatedly until the request has ended or five seconds are over. The
    // remembered login checked below shows that it succeeded.
    while (service->GetServerRequestStatus(message, sizeof message, nullptr) ==
               TQzHiscores::kRequestRunning &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(service->GetRememberedUserInfo(nullptr, nullptr));
    // Without a second score the dialog would stop at its "no new score" error and the wrong
    // password would not reach the server.
    ASSERT_TRUE(service->LogScore(400, false, "", nullptr));
    THiscore* screen = Open();
    ASSERT_NE(screen, nullptr);
    THiscoreSubmit* dialog = OpenSubmit(screen);
    ASSERT_NE(dialog, nullptr);
    // The account is still "annie" from the remembered login; the password is all that changes.
    Field(dialog, "passedit")->SetText("wrong");
    TMessage send(TMessage::kButtonPress, "submittoserver", nullptr);
    EXPECT_TRUE(dialog->OnMessage(&send));
    AwaitSubmission(dialog);
    ASSERT_EQ(Windows()->GetTopModalWindow(), dialog);
    EXPECT_EQ(Showing(dialog, {"submiterror", "submiterrorok", "submitconnect"}),
              "submiterror submiterrorok");
    EXPECT_EQ(Text(dialog, "submiterror"), "hiscore.error.invalidUsernameOrPassword");
    // The refusal also drops the login that the earlier, accepted submission had stored.
    EXPECT_FALSE(service->GetRememberedUserInfo(nullptr, nullptr));
    TMessage cancel(TMessage::kButtonPress, "submitcancel", nullptr);
    EXPECT_FALSE(dialog->OnMessage(&cancel));
    // A fresh dialog shows the effect: with nothing remembered both fields start empty and
    // "remember" is off.
    dialog = OpenSubmit(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "accountedit"), "");
    EXPECT_EQ(Text(dialog, "passedit"), "");
    EXPECT_FALSE(TWindow::GetCast<TButton>(dialog->GetChildWindow("remember", -1))->IsOn());
}

// Either setting is enough to hide the account windows, even with a server running.
TEST_F(HiscoreScreenTest, AnonymousAndLocalModesShowNoAccountWindows) {
    StartServer();
    Catalogue();
    struct Case {
        char const* localOnly;
        char const* anonymous;
    } const cases[] = {{"0", "1"}, {"1", "0"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("local ") + c.localOnly + " anonymous " + c.anonymous);
        TSettings* settings = Profile(c.localOnly, c.anonymous);
        ASSERT_TRUE(settings->mHiscores->LogScore(700, false, "", nullptr));
        THiscore* screen = Open();
        ASSERT_NE(screen, nullptr);
        // In local-only mode the screen shows no "submit" button, but the press is sent to the
        // screen itself and opens the dialog all the same.
        THiscoreSubmit* dialog = OpenSubmit(screen);
        ASSERT_NE(dialog, nullptr);
        // From the form to connecting and back. The last false matters most: restoring the form
        // must not bring the account windows back with it.
        for (bool connecting : {false, true, false}) {
            dialog->SwitchModes(connecting);
            for (char const* name : kAccountWindows) {
                EXPECT_FALSE(Shown(dialog, name)) << name;
            }
        }
        // The dialog is still on top, so the screen beneath it is popped by its name. The profile
        // goes after it, and the next pass sets its own modes before creating a new one.
        Windows()->PopModal("scripts/hiscores.lua");
        TSettings::DeleteSettings();
    }
}

}  // namespace
