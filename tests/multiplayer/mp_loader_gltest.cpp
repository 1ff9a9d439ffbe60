// The pre-game loader opened as the session opens it, with the test playing the other copy's
// loader over a real socket pair and the timer moved by hand: the whole exchange as host and
// as joiner, in a catalogue restaurant and in the host's own diner, the repeated ready call,
// both version dialogs, a partner leaving in each state, "cancel", and the swap to the game
// with the chat carried over.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "frontend/ui_utilities.h"
#include "levels/my_diner.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/mp_loader.h"
#include "multiplayer/mp_loader_lists.h"
#include "multiplayer/multiplayer.h"
#include "play/game_window_fixture.h"
#include "play/two_player_peer.h"
#include "ui/text.h"

namespace qztest {
namespace {

typedef std::vector<std::string> Texts;

// Open() puts this first in the game text it hands to CreateGame, before the restaurant.
char const kLevel[] = "downloads/_default/mplevels/_default/quickshift.xml";
// SetUp() makes this the local version and PlayTo() sends the same text as the partner's, so the
// two sides agree and the loader gets past the version check. A test that wants a mismatch sets
// its own version after SetUp().
char const kVersionText[] = "1.2.0.0";
// The partner's outfit: its model, two slots of its own, one that leads elsewhere.
char const kPartnerOutfit[] =
    "@CLOTHING=(7-yoz-,0-downloads/_default/paperdoll/yoz_shoes2/shoes2-red,"
    "2-downloads/_default/paperdoll/yoz_top2/top2-blue,3-../../prefs.dat-green)";

// A str may hold a null pointer, and building a std::string from null is undefined, so null
// becomes an empty string here.
std::string S(str const& text) { return text.c_str() ? text.c_str() : ""; }

// The real loader runs on one side and mPeer speaks for the other copy. A case calls Open(),
// usually PlayTo() to reach a state, and Close() before another Open(). The tests keep two things
// apart: Poll() runs the idle tasks, which deliver messages, and Step() moves the loader on to its
// next state.
class MPLoaderScreen : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        // A fatal failure inside the base SetUp() returns only from that function, so it has to be
        // asked for here before the rest uses what the base should have built.
        if (HasFatalFailure()) {
            return;
        }
        TPlatform::SetConfig(TPlatform::kGameVersion, kVersionText);
        gSettings->CreateNewUser("Hostess");
        TChatWindow::Register();
        // The front end's screen script always waits; the loader's modal opens inside it.
        mManager->GetScript()->DoLuaString(
            "return function() while true do WaitForMessage() end end", -1, 0);
        // The script has to be suspended in its WaitForMessage() loop at this point. Had it failed
        // or run to its end, there would be no waiting screen under the loader.
        ASSERT_TRUE(mManager->GetScript()->CoroutineActive());
    }
    void TearDown() override {
        // This goes before the base TearDown() because it still works through the window manager
        // and the settings.
        Close();
        GameWindowTest::TearDown();
    }
    // The screens, the chat and the session gone, for the next case of a table.
    void Close() {
        // Stops at mScreen, the fixture's own screen, which stays for the next case. The loop also
        // ends when no modal is left.
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TChatWindow::DestroySavedChatWindow();
        TMultiplayer::Release();
        mPeer.reset();
        mHeard.clear();
        if (gSettings) {
            // Opening as joiner leaves this flag false, so it is put back before the next case,
            // which may create or change the stored diner.
            gSettings->mUseOwnDiner = true;
        }
    }

    // The online game paired and chosen: the session opens the loader.
    void Open(bool host, char const* restaurant = "prehistoric") {
        // PlayTo() reads this later to decide whether the partner has to supply the restaurant.
        mHost = host;
        mPeer.reset(new TTwoPlayerPeer());
        ASSERT_TRUE(mPeer->Ok());
        gSettings->SetMultiplayer("multi");
        TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
        ASSERT_TRUE(multiplayer->OpenLink(mPeer->GameLink(host)));
        // The partner's hello is delivered before the game is created, so the session already has
        // its second player when the loader opens.
        mPeer->Hello("Partner");
        Poll();
        // With the default restaurant the text is
        // "downloads/_default/mplevels/_default/quickshift.xml:prehistoric:1,0,0". For the host's
        // own diner the middle part is TSettings::kMyDinerName.
        multiplayer->CreateGame(str::getFormatted("%s:%s:1,0,0", kLevel, restaurant));
        ASSERT_EQ(TopName(), "scripts/mploader.lua");
        ASSERT_NE(Loader(), nullptr);
        EXPECT_EQ(multiplayer->GetMPLoader(), Loader());
        mPeer->Heard();
    }

    // Looks only under the top modal window, so the result is null while a dialog covers the
    // loader as well as after the loader has gone.
    TMPLoader* Loader() {
        TWindow* top = mManager->GetTopModalWindow();
        return top ? TWindow::GetCast<TMPLoader>(top->GetChildWindow("mploader", -1)) : nullptr;
    }
    // Gives -1 when no loader is under the top modal, which matches none of the states the tests
    // expect.
    int State() { return Loader() ? Loader()->GetState() : -1; }
    std::string StatusLine() {
        TWindow* top = mManager->GetTopModalWindow();
        TText* line = top ? TWindow::GetCast<TText>(top->GetChildWindow("mploadtext", -1)) : nullptr;
        return line ? S(line->GetText()) : "<none>";
    }
    // Expected texts are looked up by key in the same string table, so the tests do not depend on
    // the wording.
    std::string String(char const* key) {
        return S(TPlatform::GetInstance()->GetStringTable()->GetString(key, 0, nullptr));
    }
    void Poll() { mData->RunIdleTasks(); }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            Poll();
            Step();
        }
    }
    // Delivers the message without a Step(). A reply that the loader gives while handling it can
    // be heard at once, but a change of state shows only after the next step.
    void FromPartner(std::string const& text) {
        mPeer->Say(text);
        Poll();
    }
    std::string Body() { return S(UIUtilities::GetWindowText("body")); }

    // Plays the partner's side up to the state; the loader's commands heard on the way are
    // kept in mHeard.
    void PlayTo(int state) {
        // Starts from a loader that Open() has just opened, since each part sends what the state
        // before it waits for. State 5 is as far as it goes: the partner's "@GOTOGAME" is left to
        // the test.
        Steps(1);
        if (state <= 1) {
            return Hear();
        }
        FromPartner("@MPLOADERREADY1");
        FromPartner("@MPLOADERREADY2");
        Steps(1);
        if (state <= 2) {
            return Hear();
        }
        FromPartner(std::string("@VERSION=") + kVersionText);
        Steps(1);
        if (state <= 3) {
            return Hear();
        }
        FromPartner(kPartnerOutfit);
        Steps(1);
        if (state <= 4) {
            return Hear();
        }
        // A host settles the restaurant from its own settings; a joiner stays in state 4 until
        // this message names one.
        if (!mHost) {
            FromPartner("@RESTAURANTFOLDER=downloads/_default/restaurants/prehistoric/");
        }
        Steps(1);
        Hear();
    }
    void Hear() {
        // Commands() gives each command only once, so whatever is taken here must be kept for
        // Heard() to find later. The list grows until Close() empties it.
        for (std::string const& text : mPeer->Commands()) {
            mHeard.push_back(text);
        }
    }
    bool Heard(std::string const& text) {
        // Compares whole commands, so a command with the right start but other contents does not
        // count.
        return std::find(mHeard.begin(), mHeard.end(), text) != mHeard.end();
    }

    std::unique_ptr<TTwoPlayerPeer> mPeer;
    bool mHost = true;
    Texts mHeard;
};

TEST_F(MPLoaderScreen, TheReadyCallGoesOutAtOnceAndThenEverySecondWhileUnanswered) {
    Open(true);
    Steps(1);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(StatusLine(), String("mpload1"));
    EXPECT_TRUE(mPeer->Commands().empty());
    Steps(1);
    EXPECT_EQ(mPeer->Commands(), Texts({"@MPLOADERREADY1"})) << "at once, in state 1";
    // 62 steps are 992 ms; the call repeats once more than 1000 ms passed.
    Steps(62);
    EXPECT_TRUE(mPeer->Commands().empty());
    // A step is 16 ms, so this 63rd one brings the time since the call to 1008 ms, the first value
    // past 1000.
    Steps(1);
    EXPECT_EQ(mPeer->Commands(), Texts({"@MPLOADERREADY1"}));
    // Only the exact commands count, and only from the partner.
    FromPartner("@MPLOADERREADY1x");
    FromPartner("@MPLOADERREADY2x");
    // These go straight to the loader because anything sent through mPeer would arrive with the
    // partner's id. Had the first been accepted, a "@MPLOADERREADY2" would be heard below; had the
    // second, the step could not have left the state at 1 once the partner's own ready call was
    // in.
    Loader()->DoGameMessage("@MPLOADERREADY1", -1);
    Loader()->DoGameMessage("@MPLOADERREADY2", mPeer->GameId());
    Steps(1);
    EXPECT_EQ(State(), 1);
    EXPECT_TRUE(mPeer->Commands().empty());
    // The answer is heard without a step in between, so it is sent while the message is being
    // handled.
    FromPartner("@MPLOADERREADY1");
    EXPECT_EQ(mPeer->Commands(), Texts({"@MPLOADERREADY2"}));
    Steps(1);
    EXPECT_EQ(State(), 1) << "the partner has not heard us yet";
    FromPartner("@MPLOADERREADY2");
    // State 2 needs both halves: the partner's own ready call and its answer to ours. Entering it
    // sends the version.
    Steps(1);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(mPeer->Commands(), Texts({std::string("@VERSION=") + kVersionText}));
}

// Host and joiner, a catalogue restaurant and the host's own diner: outfits both ways, the
// restaurant from the host, go both ways, the customers loaded and the game's screen in the
// loader's place with the chat carried over.
TEST_F(MPLoaderScreen, TheWholeExchangeEndsInTheGameScreenWithTheChat) {
    // The order matters: the two catalogue cases run before a diner exists. The third case creates
    // one, and the fourth reuses it as the joiner's stored diner.
    struct {
        bool host;
        bool ownDiner;
    } const cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.host ? "host" : "joiner") + (c.ownDiner ? ", own diner" : ""));
        // Runs once, as the diner outlives Close(). Layout 1, seat level 2 and the
        // "user:stored/wall" choice are the values the joiner's case later expects to find
        // untouched.
        if (c.ownDiner && gSettings->GetNumMyDiners() == 0) {
            gSettings->CreateMyDiner("Mine");
            gSettings->SetMyDinerLayout(1, true);
            gSettings->SetMyDinerSeatLevel(2, true);
            gSettings->SetMyDinerChoice(TMyDiner::kWall, "user:stored/wall", true);
        }
        Open(c.host, c.ownDiner ? TSettings::kMyDinerName : "prehistoric");
        EXPECT_EQ(gSettings->mUseOwnDiner, c.host);

        PlayTo(3);
        EXPECT_EQ(State(), 3);
        EXPECT_EQ(StatusLine(), String("mpload2"));
        EXPECT_TRUE(Heard("@CLOTHING=" + S(TMPLoader::ClothingList())));
        // The outfit is the last command on the way to state 3, and its list begins with slot 7,
        // the model.
        EXPECT_EQ(mHeard.back().rfind("@CLOTHING=(7-", 0), 0u) << mHeard.back();

        FromPartner(kPartnerOutfit);
        Steps(1);
        EXPECT_EQ(State(), 4);
        str item, colour;
        // From "7-yoz-" come the item "yoz" and an empty colour. The fallbacks are "none", so a
        // slot that was never stored would show up as a mismatch.
        gSettings->GetOpponentClothing(7, &item, &colour, "none", "none");
        EXPECT_EQ(S(item), "yoz");
        EXPECT_EQ(S(colour), "");
        gSettings->GetOpponentClothing(2, &item, &colour, "none", "none");
        EXPECT_EQ(S(item), "downloads/_default/paperdoll/yoz_top2/top2");
        EXPECT_EQ(S(colour), "blue");
        gSettings->GetOpponentClothing(3, &item, &colour, "default", "none");
        EXPECT_EQ(S(item), "default") << "an item that leads elsewhere keeps the default";

        // Takes the host's restaurant command into mHeard, which also leaves only "@GOTOGAME" for
        // the exact comparison in state 5.
        Hear();
        str const dinerList = TMPLoader::DinerList();
        if (c.host) {
            std::string const expected =
                c.ownDiner ? "@MYDINER=" + S(dinerList)
                           : "@RESTAURANTFOLDER=" + S(gSettings->GetCurrentRestaurantFolder());
            EXPECT_TRUE(Heard(expected)) << expected;
            EXPECT_TRUE(Loader()->RestaurantSettled());
            Steps(1);
            EXPECT_EQ(State(), 5);
        } else {
            EXPECT_FALSE(Loader()->RestaurantSettled());
            // Several steps, to show that time alone does not move the joiner on.
            Steps(3);
            EXPECT_EQ(State(), 4) << "the joiner waits for the host's restaurant";
            EXPECT_EQ(StatusLine(), String("mpload3"));
            if (c.ownDiner) {
                // The host's validated list fills the joiner's diner in memory only.
                str choices[14];
                for (int i = 0; i < 14; ++i) {
                    choices[i] = str::getFormatted("downloads/_default/mydiner/x%d/item", i);
                }
                // Replaces the generated wall choice with a path that climbs out of the game's
                // folders. The other 13 entries stay acceptable, so the checks below show that one
                // bad entry falls back to its default while the rest of the list is still used.
                choices[TMyDiner::kWall] = "../../etc/passwd";
                std::string const list =
                    S(MPLoaderLists::WriteDinerList(3, 1, false, choices));
                FromPartner("@MYDINER=" + list);
                EXPECT_EQ(gSettings->GetMyDinerLayout(), 3);
                EXPECT_EQ(gSettings->GetMyDinerSeatLevel(), 1);
                EXPECT_FALSE(gSettings->GetMyDinerWallDecor());
                EXPECT_EQ(S(gSettings->GetMyDinerChoice(0, "")), "downloads/_default/mydiner/x0/item");
                EXPECT_EQ(S(gSettings->GetMyDinerChoice(TMyDiner::kWall, "")),
                          TMyDiner::kMyDinerDefaults[TMyDiner::kWall]);
                // The flag selects which diner the getters read: true gives the stored one, false
                // the one filled from the host. It is set back to false afterwards so that the
                // loader carries on as a joiner.
                gSettings->mUseOwnDiner = true;
                EXPECT_EQ(gSettings->GetMyDinerLayout(), 1) << "the stored diner is unchanged";
                EXPECT_EQ(gSettings->GetMyDinerSeatLevel(), 2);
                EXPECT_EQ(S(gSettings->GetMyDinerChoice(TMyDiner::kWall, "")), "user:stored/wall");
                gSettings->mUseOwnDiner = false;
            } else {
                FromPartner("@RESTAURANTFOLDER=downloads/_default/restaurants/prehistoric/");
            }
            EXPECT_TRUE(Loader()->RestaurantSettled());
            Steps(1);
            EXPECT_EQ(State(), 5);
        }
        EXPECT_TRUE(Loader()->GoSent());
        EXPECT_EQ(StatusLine(), String("mpload5"));
        EXPECT_EQ(mPeer->Commands(), Texts({"@GOTOGAME"}));
        if (c.host && !c.ownDiner) {
            Picture("mp_loader_waiting.png");
        }
        // Having sent its own go is not enough; the loader leaves state 5 only after the partner's
        // has come too.
        Steps(5);
        EXPECT_EQ(State(), 5) << "the partner has not said go";
        FromPartner("@GOTOGAME");
        Steps(1);
        EXPECT_EQ(State(), 6);
        EXPECT_EQ(StatusLine(), String("mpload6"));
        // The swap takes a varying number of steps, so up to 100 are allowed; a negative result
        // means the game's screen never came to the top.
        ASSERT_GE(StepUntilTop(TGame::kGameModalName, 100), 0) << TopName();
        EXPECT_EQ(TMultiplayer::GetInstance()->GetMPLoader(), nullptr);
        EXPECT_EQ(Loader(), nullptr);
        EXPECT_TRUE(TInGameLoader::CustomersLoaded());
        TWindow* top = mManager->GetTopModalWindow();
        EXPECT_NE(top->GetChildWindow("maingamewindow", -1), nullptr);
        // The chat was saved off before the swap; the intro card takes it.
        EXPECT_TRUE(TChatWindow::GetSavedChatWindow() ||
                    UIUtilities::FindUnderRoot("movingchatwindow"));
        EXPECT_TRUE(mPeer->Commands().empty()) << "nothing more from the loader";

        Close();
    }
}

TEST_F(MPLoaderScreen, DifferentVersionsShowTheDialogOfTheSideThatIsLowerInSomePlace) {
    struct {
        char const* local;
        char const* peer;
        char const* body;
    } const cases[] = {
        {"1.2.0.0", "1.1.5.0", "differentversion"},
        {"1.1.5.0", "1.2.0.0", "differentversion"},
        {"1.2.0.0", "1.0.0.0", "differentversion2"},
        {"1.2", "1.1.9", "differentversion"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " against " + c.peer);
        TPlatform::SetConfig(TPlatform::kGameVersion, c.local);
        Open(true);
        // Stops at state 2, before PlayTo() would send the matching version on the partner's
        // behalf.
        PlayTo(2);
        EXPECT_TRUE(Heard(std::string("@VERSION=") + c.local));
        FromPartner(std::string("@VERSION=") + c.peer);
        Steps(1);
        ASSERT_EQ(TopName(), "scripts/ok.lua");
        EXPECT_EQ(Body(), String(c.body));
        // The dialog holds the exchange: even after more steps the loader does not send its
        // outfit.
        Steps(3);
        EXPECT_TRUE(mPeer->Commands().empty()) << "no outfit goes out";
        static_cast<TModalWindow*>(mManager->GetTopModalWindow())->PressButton("ok");
        // Closing takes effect over the next steps, and the closed windows are then cleared, so
        // the lookups below cannot find a leftover loader.
        Steps(2);
        mManager->ClearDestroyedWindows();
        EXPECT_EQ(TMultiplayer::GetInstance()->GetMPLoader(), nullptr) << "all windows closed";
        EXPECT_EQ(UIUtilities::FindUnderRoot("mploader"), nullptr);
        EXPECT_FALSE(TMultiplayer::GetInstance()->IsGameOpen()) << "a new game can be paired";
        mPeer->Heard();
        EXPECT_TRUE(mPeer->SawBye());
        Close();
    }
}

TEST_F(MPLoaderScreen, ThePartnerLeavingInAnyStateShowsTheDialogAndClosesTheLoader) {
    for (int state = 1; state <= 5; ++state) {
        SCOPED_TRACE("state " + std::to_string(state));
        // Opened as joiner, so on the way to state 5 PlayTo() also supplies the host's restaurant.
        Open(false);
        PlayTo(state);
        ASSERT_EQ(State(), state);
        mPeer->Close();
        // One poll is enough for the dialog to appear; the loader needs no step to notice the
        // leave.
        Poll();
        ASSERT_EQ(TopName(), "scripts/ok.lua");
        EXPECT_EQ(Body(), String("gamewillexit"));
        static_cast<TModalWindow*>(mManager->GetTopModalWindow())->PressButton("ok");
        Steps(2);
        mManager->ClearDestroyedWindows();
        EXPECT_FALSE(TMultiplayer::GetInstance()->IsGameOpen());
        EXPECT_EQ(TMultiplayer::GetInstance()->GetMPLoader(), nullptr);
        EXPECT_EQ(UIUtilities::FindUnderRoot("mploader"), nullptr);
        Close();
    }
}

TEST_F(MPLoaderScreen, CancelClosesTheGameAndThePartnerHearsABye) {
    Open(true);
    PlayTo(3);
    // Pressed in state 3, with versions agreed and the outfit already sent, so the exchange is cut
    // off midway. No dialog has to be answered, unlike when the partner leaves.
    static_cast<TModalWindow*>(mManager->GetTopModalWindow())->PressButton("cancel");
    Steps(2);
    mManager->ClearDestroyedWindows();
    EXPECT_FALSE(TMultiplayer::GetInstance()->IsGameOpen());
    EXPECT_EQ(TMultiplayer::GetInstance()->GetMPLoader(), nullptr);
    EXPECT_EQ(UIUtilities::FindUnderRoot("mploader"), nullptr);
    mPeer->Heard();
    EXPECT_TRUE(mPeer->SawBye());
}

}  // namespace
}  // namespace qztest
