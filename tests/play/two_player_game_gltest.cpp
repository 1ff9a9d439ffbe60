// The game window in a two-player game, opened as the screens open it, with the test playing
// the partner over a real socket pair: the commands by sender and state, the connection's
// hand-shake with its measured delays and common seed, the lag wait, the online frame step,
// the rematch, the texts of the two-player screens, the intro's exchange and what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/random.h"
#include "frontend/moving_window.h"
#include "levels/level_manager.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/loopback_link.h"
#include "multiplayer/mp_loader.h"
#include "multiplayer/mp_records.h"
#include "multiplayer/multiplayer.h"
#include "people/autopilot.h"
#include "play/event_manager.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_event.h"
#include "play/level_intro.h"
#include "play/score_manager.h"
#include "platform/platform.h"
#include "stations/station.h"
#include "ui/text.h"
#include "ui/text_edit.h"
#include "game_window_fixture.h"
#include "two_player_peer.h"

namespace qztest {
namespace {

typedef std::vector<std::string> Texts;

class TwoPlayerGame : public GameWindowTest {
protected:
    // Level 4 of the demo restaurant brings parties quickly.
    static constexpr int kLevel = 3;

    void TearDown() override {
        // The game windows go first: they leave the game on the singleton.
        while (mManager->GetTopModalWindow() && mManager->GetTopModalWindow() != mScreen) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        TMultiplayer::Release();
        mPeer.reset();
        mGame = nullptr;
        mWorld = nullptr;
        GameWindowTest::TearDown();
    }

    // The online session as the host (player 0) or the joiner (player 1), its partner said
    // hello; no game yet.
    void ConnectOnline(bool host) {
        mPeer.reset(new TTwoPlayerPeer());
        ASSERT_TRUE(mPeer->Ok());
        gSettings->SetUserName(gSettings->GetCurrentUser(), "Hostess");
        gSettings->SetCurrentLevel(kLevel);
        gSettings->SetMultiplayer("multi");
        gSettings->mMultiplayerMode = 1;
        TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
        ASSERT_TRUE(multiplayer->OpenLink(mPeer->GameLink(host)));
        mPeer->Hello("Partner");
        Poll();
    }
    // The game opened online; nothing has stepped yet, so the level is in state 0.
    void OpenOnline(bool host) {
        ConnectOnline(host);
        if (HasFatalFailure()) {
            return;
        }
        mGame = OpenGame();
        ASSERT_NE(mGame, nullptr);
        mWorld = mGame->GetGameData();
        mWorld->mTutorial.SetActive(false);
        mPeer->Heard();
    }
    // The game on one machine: player 1 is the computer.
    void OpenLocal() {
        gSettings->SetCurrentLevel(kLevel);
        gSettings->SetMultiplayer("single");
        gSettings->SetMultiplayerLevelTestMode(true);
        mGame = OpenGame();
        ASSERT_NE(mGame, nullptr);
        mWorld = mGame->GetGameData();
        mWorld->mTutorial.SetActive(false);
    }
    // The intro and its fade behind us: the connection begins with the next frame.
    void EnterConnect() {
        mWorld->mGameState = TGame::kStateConnect;
        mGame->mConnectStage = 0;
    }
    void EnterPlay() { mGame->StartGamePlay(); }

    // The platform's idle tasks read the link, then one frame of ms.
    void Poll() { mData->RunIdleTasks(); }
    void Frame(unsigned ms = TGame::kFrameStepMs) {
        Poll();
        mTimer.Advance(ms);
        Send(TEvent::kIdle);
    }
    // The partner's text, read by the game's link.
    void FromPartner(std::string const& text) {
        mPeer->Say(text);
        Poll();
    }
    unsigned Clock() { return gSettings->mGameClock.GetTime(); }
    int State() { return mGame->GetGameData()->mGameState; }
    std::string Text(char const* name) {
        TText* text = TWindow::GetCast<TText>(mGame->GetChildWindow(name, -1));
        return text && text->GetText().c_str() ? text->GetText().c_str() : "<none>";
    }
    bool InfoShown() { return Shown(mGame->GetChildWindow("multiplayerinfo", -1)); }
    std::string Flags() {
        std::string flags;
        for (bool flag : mGame->mPingFlags) {
            flags += flag ? '1' : '0';
        }
        return flags;
    }
    std::vector<int> StationIds() {
        std::vector<int> ids;
        for (IStation* station : mGame->GetGameData()->mStations) {
            ids.push_back(station->mStationId);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static unsigned RecordTime(std::string const& text) {
        char record[256];
        std::memset(record, 0xFF, sizeof(record));
        EXPECT_TRUE(QzBinaryDecode(text.c_str(), record, sizeof(record)));
        unsigned time = 0;
        ParseHeartbeat(record, time);
        return time;
    }

    std::unique_ptr<TTwoPlayerPeer> mPeer;
    TGame* mGame = nullptr;
    TGameData* mWorld = nullptr;
};

// "@PING" sets flag n for n from 0 to 4 read unsigned, and only for the partner.
TEST_F(TwoPlayerGame, PingFlagsComeOnlyFromThePartnerAndOnlyForZeroToFour) {
    OpenOnline(true);
    struct {
        char const* text;
        char const* partnerFlags;
    } const cases[] = {
        {"@PING0", "10000"}, {"@PING4", "00001"}, {"@PING7", "00000"},
        {"@PING5", "00000"}, {"@PING-1", "00000"}, {"@PING", "00000"},
        {"@PINGx", "00000"}, {"@PING01", "00000"},
    };
    int const others[] = {-1, mPeer->GameId(), 7, TMPGame::kNoPlayer};
    for (auto const& c : cases) {
        std::fill(mGame->mPingFlags, mGame->mPingFlags + 5, false);
        FromPartner(c.text);
        EXPECT_EQ(Flags(), c.partnerFlags) << c.text << " from the partner";
        for (int sender : others) {
            std::fill(mGame->mPingFlags, mGame->mPingFlags + 5, false);
            mGame->DoGameMessage(c.text, sender);
            EXPECT_EQ(Flags(), "00000") << c.text << " from " << sender;
        }
    }
}

// The seed is taken from anyone, online only in connection stages 1 and 2; a joiner that
// hears it in stage 1 keeps it for stage 2 and seeds the gameplay generator with it.
TEST_F(TwoPlayerGame, TheSeedIsTakenFromAnyoneInStagesOneAndTwoAndKeptByAWaitingJoiner) {
    OpenOnline(false);
    struct {
        int stage;
        int sender;  // 0: the partner over the link
        char const* text;
        bool taken;
        int seed;
    } const cases[] = {
        {1, 0, "@GAMESEED=12345", true, 12345},
        {2, -1, "@GAMESEED=12345", true, 12345},
        {2, TLoopbackLink::kJoinerId, "@GAMESEED=-7", true, -7},
        {1, 0, "@GAMESEED=", true, 0},
        {0, 0, "@GAMESEED=99", false, 0},
        {3, 0, "@GAMESEED=99", false, 0},
        {6, -1, "@GAMESEED=99", false, 0},
    };
    for (auto const& c : cases) {
        mGame->mConnectStage = c.stage;
        mGame->mSeed = 0;
        mGame->mSeedReceived = false;
        if (c.sender == 0) {
            FromPartner(c.text);
        } else {
            mGame->DoGameMessage(c.text, c.sender);
        }
        EXPECT_EQ(mGame->mSeedReceived, c.taken) << c.text << " in stage " << c.stage;
        EXPECT_EQ(mGame->mSeed, c.seed) << c.text << " in stage " << c.stage;
    }

    // The joiner in stage 1 hears the seed before the partner is ready.
    mGame->mSeedReceived = false;
    EnterConnect();
    Frame();
    ASSERT_EQ(mGame->mConnectStage, 1);
    FromPartner("@GAMESEED=424242");
    Frame();
    EXPECT_EQ(mGame->mConnectStage, 1);
    FromPartner("@YOUAREREADY");
    Frame();
    ASSERT_EQ(mGame->mConnectStage, 2);
    gSettings->mRandom.Seed(1);
    Frame();
    ASSERT_EQ(mGame->mConnectStage, 3);
    EXPECT_FALSE(mGame->mSeedReceived);
    TRandom expected;
    expected.Seed(424242);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gSettings->mRandom.Rand32(), expected.Rand32()) << "draw " << i;
    }
}

// Records are taken only from the partner and only at their type's length; a partner's ping
// is answered at once and the answer to this side's ping gives the round trip.
TEST_F(TwoPlayerGame, RecordsComeOnlyFromThePartnerAndPingsAreAnswered) {
    OpenOnline(true);
    EnterPlay();
    Frame();
    Frame();
    mPeer->Heard();
    char record[256];
    int const length = CreateStationClick(record, sizeof(record), Clock() + 1024, 3, 1);
    std::string const click = QzBinaryEncode(record, length).c_str();
    auto clicks = [&] {
        int count = 0;
        for (TGameEvent const& event : mGame->mEventManager.Pending()) {
            if (event.mType == TGameEvent::kStationClick) {
                EXPECT_EQ(event.mPlayer, 1) << "the host's partner is player 1";
                EXPECT_FALSE(event.mIsLocal);
                EXPECT_EQ(event.mStationId, 3);
                EXPECT_EQ(event.mDetail, 1);
                ++count;
            }
        }
        return count;
    };
    for (int sender : {-1, int(mPeer->GameId()), 9}) {
        EXPECT_EQ(DebugLines([&] { mGame->DoGameMessage(click.c_str(), sender); }), 1) << sender;
    }
    EXPECT_EQ(clicks(), 0);
    std::string const cut = QzBinaryEncode(record, length - 1).c_str();
    EXPECT_EQ(DebugLines([&] { FromPartner(cut); }), 1) << "one byte short";
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(DebugLines([&] { FromPartner(click); }), 0);
    EXPECT_EQ(clicks(), 1);

    int const ping = CreatePing(record, sizeof(record), 1234, 0, 0);
    FromPartner(QzBinaryEncode(record, ping).c_str());
    Texts const answers = mPeer->Heard();
    ASSERT_EQ(answers.size(), 1u);
    char answer[256];
    ASSERT_TRUE(QzBinaryDecode(answers[0].c_str(), answer, sizeof(answer)));
    unsigned timer = 0;
    unsigned char isAnswer = 0, show = 0;
    ASSERT_EQ(GetMPMessageType(answer), kMPPing);
    ParsePing(answer, timer, isAnswer, show);
    EXPECT_EQ(timer, 1234u);
    EXPECT_EQ(isAnswer, 1);

    unsigned const now = TPlatform::GetInstance()->Timer();
    int const reply = CreatePing(record, sizeof(record), now - 40, 1, 0);
    FromPartner(QzBinaryEncode(record, reply).c_str());
    EXPECT_EQ(mGame->mEventManager.mPingTime, 40u);
    EXPECT_EQ(mPeer->Heard(), Texts{}) << "an answer is not answered";

    // The chat's "/ping" asks for its result to be shown.
    mGame->TriggerChatPing();
    Texts const pings = mPeer->Heard();
    ASSERT_EQ(pings.size(), 1u);
    ASSERT_TRUE(QzBinaryDecode(pings[0].c_str(), answer, sizeof(answer)));
    ASSERT_EQ(GetMPMessageType(answer), kMPPing);
    ParsePing(answer, timer, isAnswer, show);
    EXPECT_EQ(timer, now);
    EXPECT_EQ(isAnswer, 0);
    EXPECT_EQ(show, 1);
}

// "/ping" typed into the chat goes out through the running game as a ping asking for its
// result, and the answer's round trip is printed into the chat; an answer that does not ask
// for it, or one without a chat window, prints nothing.
TEST_F(TwoPlayerGame, TheChatsPingIsSentThroughTheGameAndItsResultPrinted) {
    OpenOnline(true);
    EnterPlay();
    TModalWindow* dialog = new TModalWindow();
    dialog->SetName("chatdialog");
    mManager->PushModal(dialog);
    mManager->DoLuaString(dialog, "MakeDialog({ ChatWindow({ name = 'mpchatwindow', w = 400, "
                                  "h = 100, TextEdit({ name = 'chatentry', w = 300, h = 30 }), "
                                  "Text({ name = 'chatoutput', w = 300, h = 60, label = '' }) }) })");
    TChatWindow* chat = TWindow::GetCast<TChatWindow>(dialog->GetChildWindow("mpchatwindow", -1));
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat->GetEntry(), nullptr);
    mPeer->Heard();

    unsigned const sent = TPlatform::GetInstance()->Timer();
    chat->GetEntry()->SetText("/ping");
    chat->ChatSendButton();
    Texts const pings = mPeer->Heard();
    ASSERT_EQ(pings.size(), 1u);
    char record[256];
    ASSERT_TRUE(QzBinaryDecode(pings[0].c_str(), record, sizeof(record)));
    ASSERT_EQ(GetMPMessageType(record), kMPPing);
    unsigned timer = 0;
    unsigned char isAnswer = 0, show = 0;
    ParsePing(record, timer, isAnswer, show);
    EXPECT_EQ(timer, sent);
    EXPECT_EQ(isAnswer, 0);
    EXPECT_EQ(show, 1);
    EXPECT_TRUE(chat->GetLines().empty()) << "the command is not chat";

    // The partner sends back the time of a ping 37 ms ago.
    auto answer = [&](unsigned char showResult) {
        char reply[256];
        unsigned const then = TPlatform::GetInstance()->Timer() - 37;
        int const length = CreatePing(reply, sizeof(reply), then, 1, showResult);
        FromPartner(QzBinaryEncode(reply, length).c_str());
    };
    answer(1);
    ASSERT_EQ(chat->GetLines().size(), 1u);
    EXPECT_STREQ(chat->GetLines()[0].c_str(), "(ping result = 37 ms)");
    answer(0);
    EXPECT_EQ(chat->GetLines().size(), 1u);

    // No chat window: the answer prints nowhere and costs nothing.
    mManager->_PopModal();
    mManager->ClearDestroyedWindows();
    answer(1);
    EXPECT_EQ(mGame->mEventManager.mPingTime, 37u);
}

// The chat as two players use it online: built on a loader screen and saved off as the loader
// hands over to the game, then on the intro card, in the HUD's line during play, on the
// level-over card and back in the game on a rematch. Each line typed where the player sees
// the chat goes to the partner once, and the conversation goes along.
TEST_F(TwoPlayerGame, TheChatTravelsFromTheLoaderThroughTheGameToTheRematch) {
    // As the game's start-up does: the container's three globals.
    TChatWindow::Register();
    ConnectOnline(true);
    ASSERT_FALSE(HasFatalFailure());

    auto chatWindow = [&] {
        return TWindow::GetCast<TChatWindow>(mScreen->GetChildWindow("mpchatwindow", -1));
    };
    auto container = [&] { return mScreen->GetChildWindow("movingchatwindow", -1); };
    // Types into the field that has the keys and presses Enter; what the partner got.
    auto say = [&](std::string const& text) {
        TTextEdit* entry = TWindow::GetCast<TTextEdit>(mManager->GetFocus());
        EXPECT_NE(entry, nullptr) << "no field has the keys for " << text;
        if (!entry) {
            return Texts{};
        }
        for (char ch : text) {
            Send(TEvent::kChar, 0, 0, ch);
        }
        Send(TEvent::kChar, 0, 0, TEvent::kEnter);
        EXPECT_STREQ(entry->GetText().c_str(), "");
        Poll();
        mPeer->Heard();
        return mPeer->Chats();
    };
    // The card's buttons stay clear of the chat, so that the player can press them.
    auto clearOfChat = [&](char const* button) {
        TWindow* window = mManager->GetTopModalWindow()->GetChildWindow(button, -1);
        if (!window) {
            ADD_FAILURE() << "no " << button;
            return false;
        }
        TRect a, b;
        window->GetWindowRect(&a);
        container()->GetWindowRect(&b);
        bool const clear =
            a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left;
        EXPECT_TRUE(clear) << button << " " << a.left << "," << a.top << "-" << a.right << ","
                           << a.bottom << " under the chat's " << b.left << "," << b.top << "-"
                           << b.right << "," << b.bottom;
        return clear;
    };
    auto lines = [&] {
        Texts texts;
        if (TChatWindow* chat = chatWindow()) {
            for (str const& line : chat->GetLines()) {
                texts.push_back(line.c_str());
            }
        }
        return texts;
    };

    // The loader's screen builds the chat; its launch saves it off.
    TModalWindow* loader = new TModalWindow();
    loader->SetName("testloader");
    loader->SetWindowSize(800, 600);
    mManager->PushModal(loader);
    mManager->DoLuaString(loader, "require('scripts/multiplayer/chat.lua') MakeChatWindow()");
    TChatWindow* chat = chatWindow();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(say("hello from the loader"), Texts{"hello from the loader"});
    // Slid in, as the player sees it on the loader.
    TMovingWindow* slider = TWindow::GetCast<TMovingWindow>(container());
    ASSERT_NE(slider, nullptr);
    for (int i = 0; i < 400 && slider->mMoving; ++i) {
        Frame();
    }
    EXPECT_FALSE(slider->mMoving);
    Lua("SaveOffChatWindow()");
    TWindow* carried = TChatWindow::GetSavedChatWindow();
    ASSERT_NE(carried, nullptr);
    mManager->_PopModal();
    mManager->ClearDestroyedWindows();

    // The game's intro card takes it in.
    mGame = OpenGame();
    ASSERT_NE(mGame, nullptr);
    mWorld = mGame->GetGameData();
    mWorld->mTutorial.SetActive(false);
    ASSERT_GE(StepUntilTop(TGame::kMPIntroScript, 10), 0) << TopName();
    EXPECT_EQ(TChatWindow::GetSavedChatWindow(), nullptr);
    ASSERT_EQ(container(), carried);
    EXPECT_EQ(carried->GetParent(), mManager->GetTopModalWindow());
    ASSERT_EQ(chatWindow(), chat);
    mPeer->Chat("hi from the partner");
    Poll();
    EXPECT_EQ(say("on the intro"), Texts{"on the intro"});
    EXPECT_EQ(lines(), (Texts{"Hostess: hello from the loader", "Partner: hi from the partner",
                              "Hostess: on the intro"}));
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    Picture("chat_intro.png");
    clearOfChat("letsplay");
    EXPECT_TRUE(Shown(carried->GetChildWindow("chatfoldbuttons", -1)));

    // Both pressed: the card goes and the chat moves into the HUD's line for the play.
    TWindow* letsPlay = mManager->GetTopModalWindow()->GetChildWindow("letsplay", -1);
    ASSERT_NE(letsPlay, nullptr);
    FromPartner("@LEVELINTRODONE");
    Click(letsPlay);
    ASSERT_GE(StepUntilTop(TGame::kGameModalName, 100), 0) << TopName();
    for (int i = 0; i < 100 && State() != TGame::kStateConnect; ++i) {
        Frame();
    }
    ASSERT_EQ(State(), TGame::kStateConnect);
    EnterPlay();
    Frame();
    EXPECT_EQ(carried->GetParent(), mGame);
    EXPECT_TRUE(chat->IsEmbedded());
    EXPECT_FALSE(Shown(chat));
    TWindow* hudEntry = mScreen->GetChildWindow("embeddedchatentry", -1);
    ASSERT_NE(hudEntry, nullptr);
    EXPECT_TRUE(Shown(hudEntry));
    EXPECT_EQ(mManager->GetFocus(), hudEntry);
    EXPECT_EQ(say("during play"), Texts{"during play"});
    ASSERT_NE(chat->GetOutput(), nullptr);
    EXPECT_EQ(chat->GetOutput(), mScreen->GetChildWindow("embeddedchatoutput", -1));
    EXPECT_EQ(lines().back(), "Hostess: during play");
    EXPECT_FALSE(Shown(carried->GetChildWindow("chatfoldbuttons", -1)));
    Picture("chat_play.png");

    // The level-over card takes it in.
    mGame->EnterGameOver();
    ASSERT_EQ(TopName(), TGame::kMPLevelOverScript);
    EXPECT_EQ(carried->GetParent(), mManager->GetTopModalWindow());
    EXPECT_FALSE(chat->IsEmbedded());
    EXPECT_TRUE(Shown(chat));
    for (int i = 0; i < 30; ++i) {
        Step();
    }
    EXPECT_EQ(say("at level over"), Texts{"at level over"});
    EXPECT_TRUE(Shown(carried->GetChildWindow("chatfoldbuttons", -1)));
    EXPECT_FALSE(Shown(hudEntry)) << "the HUD's line is hidden under the card's chat";
    for (char const* button : {"tryagain", "rematch", "quit"}) {
        clearOfChat(button);
    }
    Picture("chat_level_over.png");

    // A rematch hands it back to the game window, and the new intro card takes it again.
    mGame->RequestRematch();
    FromPartner("@REMATCH_YES");
    ASSERT_EQ(mGame->GetGameData()->mGameState, TGame::kStateStart);
    EXPECT_EQ(carried->GetParent(), mGame);
    ASSERT_GE(StepUntilTop(TGame::kMPIntroScript, 20), 0) << TopName();
    EXPECT_EQ(carried->GetParent(), mManager->GetTopModalWindow());
    EXPECT_EQ(say("after the rematch"), Texts{"after the rematch"});
    EXPECT_EQ(lines(), (Texts{"Hostess: hello from the loader", "Partner: hi from the partner",
                              "Hostess: on the intro", "Hostess: during play",
                              "Hostess: at level over", "Hostess: after the rematch"}));
}

// Online the intro's fade leads to the connection, after the script's chat window closes.
TEST_F(TwoPlayerGame, TheIntroFadeLeadsOnlineToTheConnection) {
    OpenOnline(true);
    mWorld->mGameState = TGame::kStateIntroOut;
    mWorld->mState.mStateTime = 0;
    std::string out;
    DebugLines(
        [&] {
            for (int i = 0; i < 40 && State() == TGame::kStateIntroOut; ++i) {
                Frame();
            }
        },
        &out);
    EXPECT_EQ(State(), TGame::kStateConnect);
    EXPECT_EQ(mGame->mConnectStage, 0);
    EXPECT_EQ(out.find("CloseIGChatWindow"), std::string::npos) << out;

    Lua("function CloseIGChatWindow() table.insert(gCalls, 'close chat') end");
    mWorld->mGameState = TGame::kStateIntroOut;
    mWorld->mState.mStateTime = 0;
    for (int i = 0; i < 40 && State() == TGame::kStateIntroOut; ++i) {
        Frame();
    }
    EXPECT_EQ(Calls(), "close chat");
    Frame();
    EXPECT_EQ(mGame->mConnectStage, 1);
}

// Off line every command comes straight back from nobody: those that ask for the partner do
// nothing, and nothing travels.
TEST_F(TwoPlayerGame, OffLineCommandsComeBackFromNobody) {
    OpenLocal();
    EnterConnect();
    mGame->mConnectStage = 1;
    std::string out;
    DebugLines(
        [&] {
            mGame->SendGameMessage("@PING2");
            mGame->SendGameMessage("@YOUAREREADY");
            mGame->SendGameMessage("@IAMREADY");
            mGame->SendGameMessage("@GAMESEED=77");
        },
        &out);
    EXPECT_EQ(Flags(), "00000");
    EXPECT_FALSE(mGame->mPeerReady);
    EXPECT_TRUE(mGame->mSeedReceived);
    EXPECT_EQ(mGame->mSeed, 77);
    // Received, not sent: off line there is no send line, and "@IAMREADY" had no answer.
    EXPECT_EQ(out.find("SendGameMessage"), std::string::npos) << out;
    EXPECT_EQ(out.find("YOUAREREADY"), out.rfind("YOUAREREADY")) << out;
}

// Rematch commands count only in state 12 and from the partner; a rematch builds a new world
// whose stations are numbered from 0 again, as on the other side.
TEST_F(TwoPlayerGame, RematchCommandsCountOnlyAfterTheLevelAndRenumberTheStations) {
    OpenOnline(true);
    Lua("function ReceivedRematchRequest() table.insert(gCalls, 'request') end");
    std::vector<int> const first = StationIds();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), 0);
    EnterPlay();
    TGameData* world = mGame->GetGameData();
    for (char const* text : {"@REMATCH_YES", "@REMATCH_REQUEST", "@REMATCH_NO"}) {
        FromPartner(text);
        EXPECT_EQ(mGame->GetGameData(), world) << text;
        EXPECT_EQ(State(), TGame::kStatePlay) << text;
    }
    EXPECT_EQ(Calls(), "");

    world->mGameState = TGame::kStateLevelOverOpen;
    mGame->DoGameMessage("@REMATCH_REQUEST", -1);
    mGame->DoGameMessage("@REMATCH_YES", mPeer->GameId());
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(mGame->GetGameData(), world);
    FromPartner("@REMATCH_REQUEST");
    EXPECT_EQ(Calls(), "request");

    mGame->RequestRematch();
    EXPECT_TRUE(mGame->mRematch);
    mGame->CancelRematch();
    EXPECT_FALSE(mGame->mRematch);
    EXPECT_EQ(mPeer->Commands(), (Texts{"@REMATCH_REQUEST", "@REMATCH_CANCEL"}));

    // The counter ran on while the level was played; the rematch starts it again.
    IStation::mStationIdCounter = 500;
    mGame->mPingFlags[2] = true;
    FromPartner("@REMATCH_YES");
    EXPECT_NE(mGame->GetGameData(), nullptr);
    EXPECT_EQ(mGame->GetGameData()->mGameState, TGame::kStateStart);
    EXPECT_EQ(StationIds(), first);
    EXPECT_EQ(Flags(), "00000");
    EXPECT_EQ(TopName(), TGame::kGameModalName);

    mGame->GetGameData()->mGameState = TGame::kStateLevelOverOpen;
    mGame->AcceptRematch(true);
    EXPECT_EQ(mPeer->Commands(), Texts{"@REMATCH_YES"});
    EXPECT_EQ(StationIds(), first);
}

// Another level's GUID is answered "@BADLEVEL", and "@BADLEVEL" ends the game: the dialog,
// then every window closes and the link says bye.
TEST_F(TwoPlayerGame, AnotherLevelIsAnsweredBadLevelAndBadLevelEndsTheGame) {
    OpenOnline(true);
    str const guid = mWorld->mLevelManager->GetLevelGuid();
    FromPartner(std::string("@LEVELGUID=") + guid.c_str());
    EXPECT_EQ(mPeer->Commands(), Texts{});
    FromPartner(std::string("@LEVELGUID=") + guid.c_str() + "x");
    EXPECT_EQ(mPeer->Commands(), Texts{"@BADLEVEL"});

    FromPartner("@BADLEVEL");
    ASSERT_EQ(TopName(), "scripts/ok.lua");
    EXPECT_EQ(std::string(UIUtilities::GetWindowText("body").c_str()),
              "The other player has a different version of this level. The game will end now.");
    Click(mManager->GetTopModalWindow()->GetChildWindow("ok", -1));
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    mManager->ClearDestroyedWindows();
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    EXPECT_FALSE(TGame::IsGameStillOpen());
    mPeer->Heard();
    EXPECT_TRUE(mPeer->SawBye());
}

// The joiner's side of it: the partner that leaves during play ends the game with
// "gamewillexit".
TEST_F(TwoPlayerGame, APartnerLeavingDuringPlayEndsTheGame) {
    OpenOnline(false);
    EnterPlay();
    Frame();
    mPeer->Close();
    Frame();
    ASSERT_EQ(TopName(), "scripts/ok.lua");
    EXPECT_EQ(std::string(UIUtilities::GetWindowText("body").c_str()),
              "The other player has left. The game will end now.");
}

// After the level the partner's leaving only refuses the rematch this side offered.
TEST_F(TwoPlayerGame, APartnerLeavingAfterTheLevelRefusesTheOfferedRematch) {
    OpenOnline(true);
    mWorld->mGameState = TGame::kStateLevelOverOpen;
    mGame->RequestRematch();
    EXPECT_EQ(mPeer->Commands(), Texts{"@REMATCH_REQUEST"});
    mPeer->Close();
    Poll();
    EXPECT_FALSE(mGame->mRematch);
    EXPECT_EQ(TopName(), TGame::kGameModalName) << "no dialog, the game stays";
    EXPECT_EQ(mGame->GetGameData(), mWorld);
}

// "@IAMREADY" goes out at the first step of stage 1 and then when the ready timer, counted
// down by each step, is no longer above 0: 64 steps of 16 ms later. The partner's is
// answered only once this side's connection has begun.
TEST_F(TwoPlayerGame, IAmReadyGoesOutAtOnceAndThenSixtyFourStepsLater) {
    OpenOnline(true);
    FromPartner("@IAMREADY");
    EXPECT_EQ(mPeer->Commands(), Texts{});
    EnterConnect();
    std::vector<int> sent;
    for (int step = 1; step <= 140; ++step) {
        Frame();
        for (std::string const& text : mPeer->Commands()) {
            EXPECT_EQ(text, "@IAMREADY");
            sent.push_back(step);
        }
    }
    EXPECT_EQ(sent, (std::vector<int>{2, 66, 130}));
    EXPECT_EQ(mGame->mConnectStage, 1);
    EXPECT_EQ(Text("multiplayerinfotext"), "Connecting to your opponent");
    EXPECT_EQ(Text("multiplayerinfosubtext"), "Waiting for the other player...");
    EXPECT_TRUE(InfoShown());
    FromPartner("@IAMREADY");
    EXPECT_EQ(mPeer->Commands(), Texts{"@YOUAREREADY"});
}

// Whole hand-shakes against the partner, which answers each ping after the round trip of the
// case: both sides start after the delay their measurements give, with the host's seed.
TEST_F(TwoPlayerGame, FullHandShakesEndWithTheMeasuredDelays) {
    struct {
        bool host;
        unsigned trips[4];  // the host's entries 1-4; the joiner's entries 0-3
        float delay;
    } const cases[] = {
        {true, {100, 120, 80, 100}, 0.05f},
        {true, {100, 120, 140, 160}, 0.065f},
        {false, {70, 90, 110, 100}, 0.1f},
        {false, {50, 100, 120, 140}, 0.12f},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.host ? "host" : "joiner");
        TearDown();
        SetUp();
        OpenOnline(c.host);
        mPeer->Heard();
        EnterConnect();
        std::string seedText, guidText;
        int answered = 0;
        bool seedSent = false;
        for (int frame = 0; frame < 400 && mGame->mConnectStage != 6; ++frame) {
            unsigned advance = TGame::kFrameStepMs;
            for (std::string const& text : mPeer->Commands()) {
                if (text == "@IAMREADY") {
                    mPeer->Say("@YOUAREREADY");
                } else if (text.rfind("@GAMESEED=", 0) == 0) {
                    seedText = text;
                } else if (text.rfind("@LEVELGUID=", 0) == 0) {
                    guidText = text;
                } else if (text.rfind("@PING", 0) == 0) {
                    int const k = std::stoi(text.substr(5));
                    EXPECT_EQ(k, answered);
                    if (k < 4) {
                        // The host waits for the next number, the joiner for the same one;
                        // the game stores the trip two frames after it hears the answer.
                        mPeer->Say("@PING" + std::to_string(c.host ? k + 1 : k));
                        advance = c.trips[k] - TGame::kFrameStepMs;
                        ++answered;
                    }
                }
            }
            if (!c.host && !seedSent && mGame->mConnectStage == 1) {
                mPeer->Say("@GAMESEED=-424242");
                seedSent = true;
            }
            Frame(advance);
        }
        ASSERT_EQ(mGame->mConnectStage, 6);
        EXPECT_EQ(answered, 4);
        EXPECT_NEAR(mGame->GetGameData()->mState.mStateTime, c.delay, 1e-6);
        EXPECT_EQ(Text("multiplayerinfosubtext"), "Get ready!");
        TRandom expected;
        if (c.host) {
            ASSERT_EQ(seedText, "@GAMESEED=" + std::to_string(mGame->mSeed));
            EXPECT_EQ(guidText,
                      std::string("@LEVELGUID=") + mWorld->mLevelManager->GetLevelGuid().c_str());
            expected.Seed(static_cast<unsigned>(mGame->mSeed));
        } else {
            expected.Seed(static_cast<unsigned>(-424242));
        }
        EXPECT_EQ(gSettings->mRandom.Rand32(), expected.Rand32());
        // The start delay counts down in frame steps; then play begins and the notice goes.
        int frames = 0;
        while (State() == TGame::kStateConnect && frames < 20) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(State(), TGame::kStatePlay);
        EXPECT_EQ(frames, int(c.delay / 0.016f) + 1);
        EXPECT_FALSE(InfoShown());
    }
}

// A partner 1100 ms behind stops play: a heartbeat goes out at once, "waitingforlag" shows
// after 1000 ms of waiting, play resumes when the partner is back within 320 ms, and at the
// level's end the game-over text follows once the partner is within 32 ms.
TEST_F(TwoPlayerGame, TheLagWaitStartsShowsItsTextAndEnds) {
    OpenOnline(true);
    EnterPlay();
    mPeer->Heard();
    while (State() == TGame::kStatePlay && Clock() < 3000) {
        Frame();
    }
    ASSERT_EQ(State(), TGame::kStateWaitForPeer);
    EXPECT_EQ(Clock(), 1120u);
    float const played = mGame->GetGameData()->mState.mStateTime;
    EXPECT_GT(played, 1.0f) << "the lag wait keeps the state timer";
    Texts const records = mPeer->Heard();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(RecordTime(records.back()), 1120u) << "the wait's heartbeat";

    for (int i = 0; i < 62; ++i) {
        Frame();
    }
    EXPECT_FALSE(InfoShown()) << "992 ms of waiting";
    Frame();
    Frame();
    EXPECT_TRUE(InfoShown());
    EXPECT_EQ(Text("multiplayerinfotext"), "Waiting for the other player");
    EXPECT_EQ(Text("multiplayerinfosubtext"), "");
    Picture("two_player_waiting_for_lag.png");
    EXPECT_EQ(Clock(), 1120u) << "no step is played while waiting";

    mPeer->Heartbeat(1120 - 352);
    Frame();
    EXPECT_EQ(State(), TGame::kStateWaitForPeer);
    mPeer->Heartbeat(1120 - 320);
    Frame();
    EXPECT_EQ(State(), TGame::kStatePlay);
    EXPECT_FALSE(InfoShown());
    EXPECT_FLOAT_EQ(mGame->GetGameData()->mState.mStateTime, played);

    // The level's end.
    mPeer->Heartbeat(Clock());
    Frame();
    mGame->GetGameData()->mState.mLevelEnded = true;
    mGame->StartWaitForLag();
    unsigned const end = Clock();
    mPeer->Heartbeat(end - 64);
    Frame();
    EXPECT_EQ(State(), TGame::kStateWaitForPeer);
    mPeer->Heartbeat(end - 32);
    Frame();
    EXPECT_EQ(State(), TGame::kStateGameOverText);
}

// An online level that closes waits for the partner before its game-over text.
TEST_F(TwoPlayerGame, AnOnlineLevelEndsInTheLagWait) {
    OpenOnline(true);
    EnterPlay();
    Frame();
    TLevelManager* levels = mWorld->mLevelManager;
    // The schedule has run out.
    levels->mState.mPartiesCreated = 1;
    levels->mGroupType = "";
    for (int i = 0; i < 200 && State() == TGame::kStatePlay; ++i) {
        mPeer->Heartbeat(Clock());
        Frame();
    }
    ASSERT_EQ(State(), TGame::kStateWaitForPeer);
    EXPECT_TRUE(mWorld->mState.mLevelEnded);
    unsigned const end = Clock();
    Texts const records = mPeer->Heard();
    ASSERT_FALSE(records.empty());
    // Stamped inside the step that ended the level, before it advanced the clock.
    EXPECT_EQ(RecordTime(records.back()), end - 32) << "the wait's heartbeat";
    mPeer->Heartbeat(end - 64);
    Frame();
    EXPECT_EQ(State(), TGame::kStateWaitForPeer);
    mPeer->Heartbeat(end);
    Frame();
    EXPECT_EQ(State(), TGame::kStateGameOverText);
}

// Online play advances in whole 32-ms steps: a 70-ms frame plays two and keeps 6 ms for the
// next frame; off line the same frame is one step of 70 ms.
TEST_F(TwoPlayerGame, ASeventyMillisecondFramePlaysTwoStepsOnlineAndKeepsSix) {
    OpenOnline(true);
    EnterPlay();
    Frame(70);
    EXPECT_EQ(Clock(), 64u);
    EXPECT_EQ(mGame->mStepRemainder, 6u);
    Frame(26);
    EXPECT_EQ(Clock(), 96u);
    EXPECT_EQ(mGame->mStepRemainder, 0u);

    TearDown();
    SetUp();
    OpenLocal();
    EnterPlay();
    Frame(70);
    EXPECT_EQ(Clock(), 70u);
}

// The names come from the link online and from the computer player on one machine; the done
// text names the winner first, and the score text follows the two-player mode.
TEST_F(TwoPlayerGame, NamesDoneAndScoreTexts) {
    OpenOnline(false);
    mPeer->Heard();
    std::string const own = mPeer->GameName();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(std::string(mGame->GetUserName(false).c_str()), own);
    EXPECT_EQ(std::string(mGame->GetUserName(true).c_str()), "Partner");
    // The joiner is player 1.
    EXPECT_EQ(std::string(mGame->GetUserNamePlayerNumber(1).c_str()), own);
    EXPECT_EQ(std::string(mGame->GetUserNamePlayerNumber(0).c_str()), "Partner");

    struct {
        int mode;
        int s0, s1;
        bool tutorial;
        std::string done, score;
    } const cases[] = {
        {1, 500, 700, false, own + " beats Partner!", "Partner: 500, " + own + ": 700"},
        {1, 700, 500, false, "Partner beats " + own + "!", "Partner: 700, " + own + ": 500"},
        {1, 600, 600, false, "It's a tie!", "Partner: 600, " + own + ": 600"},
        {0, 500, 700, false, "Great teamwork!",
         "Partner: 500, " + own + ": 700, together 1200"},
        {1, 500, 700, true, "Well done! You are ready to play together.",
         "Partner: 500, " + own + ": 700"},
    };
    for (auto const& c : cases) {
        gSettings->mMultiplayerMode = c.mode;
        mWorld->mScoreManager->mState.mScore[0] = c.s0;
        mWorld->mScoreManager->mState.mScore[1] = c.s1;
        mWorld->mTutorial.SetActive(c.tutorial);
        EXPECT_EQ(std::string(mGame->GetMPDoneText().c_str()), c.done);
        EXPECT_EQ(std::string(mGame->GetMPScoreText().c_str()), c.score);
        EXPECT_EQ(LuaText("GetMPDoneText()"), c.done);
    }
}

// The online intro card: each side closes once it pressed "letsplay" and heard the other;
// a waiting card repeats its command once a second.
TEST_F(TwoPlayerGame, TheOnlineIntroCardClosesWhenBothPressed) {
    OpenOnline(true);
    struct {
        bool partnerFirst;
    } const cases[] = {{false}, {true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.partnerFirst ? "the partner first" : "this side first");
        while (TopName() != TGame::kGameModalName) {
            mManager->_PopModal();
        }
        mManager->ClearDestroyedWindows();
        mPeer->Heard();
        // The card as the intro scripts make it, with the two waiting notices added.
        TModalWindow* modal = new TModalWindow();
        modal->SetName(TGame::kIntroScript);
        mManager->PushModal(modal);
        ASSERT_TRUE(mManager->RunScript(modal, TGame::kIntroScript));
        TLevelIntro* card =
            TWindow::GetCast<TLevelIntro>(modal->GetChildWindow("levelintrowin", -1));
        ASSERT_NE(card, nullptr);
        for (char const* name : {"mpiamwaiting", "mpyouarewaiting"}) {
            TWindow* notice = new TWindow();
            notice->SetName(name);
            card->AdoptChild(notice, false);
            notice->SetFlags(notice->GetFlags() & ~TWindow::kWindowEnabled);
        }
        auto notice = [&](char const* name) { return Shown(card->GetChildWindow(name, -1)); };
        TMessage press(TMessage::kButtonPress, "letsplay", nullptr);

        // From anyone but the partner nothing happens.
        mGame->DoGameMessage("@LEVELINTRODONE", -1);
        EXPECT_FALSE(card->mPeerDone);
        if (c.partnerFirst) {
            FromPartner("@LEVELINTRODONE");
            EXPECT_TRUE(card->mPeerDone);
            EXPECT_FALSE(card->mLocalDone);
            EXPECT_TRUE(notice("mpyouarewaiting"));
            EXPECT_FALSE(card->mClosing);
            EXPECT_TRUE(card->OnMessage(&press));
            EXPECT_TRUE(card->mClosing);
            EXPECT_EQ(mPeer->Commands(), Texts{"@LEVELINTRODONE"});
            EXPECT_FALSE(notice("mpiamwaiting"));
        } else {
            EXPECT_TRUE(card->OnMessage(&press));
            EXPECT_TRUE(card->mLocalDone);
            EXPECT_FALSE(card->mClosing);
            EXPECT_TRUE(notice("mpiamwaiting"));
            EXPECT_FALSE(notice("mpyouarewaiting"));
            EXPECT_EQ(mPeer->Commands(), Texts{});
            // 3.2 s of waiting: the command once a second (each repeat is timed from the
            // frame step that sent the last, so the 16-ms steps make it a little later).
            for (int i = 0; i < 200; ++i) {
                Frame();
            }
            EXPECT_EQ(mPeer->Commands().size(), 3u);
            FromPartner("@LEVELINTRODONE");
            EXPECT_TRUE(card->mClosing);
            EXPECT_EQ(mPeer->Commands(), Texts{"@LEVELINTRODONE"});
        }
        EXPECT_FALSE(card->OnMessage(&press)) << "a closing card takes no second press";
    }
}

// The two debug lines quote the partner's text as an argument, cut to 200 bytes, with control
// bytes and backslashes escaped.
TEST_F(TwoPlayerGame, DebugLinesQuoteThePartnersTextSafely) {
    OpenOnline(true);
    std::string const tail(300, 'x');
    std::string out;
    EXPECT_EQ(DebugLines([&] { FromPartner("@NOP%s%n\x01\n\\" + tail); }, &out), 1);
    std::string const quoted = "@NOP%s%n\\x01\\x0A\\x5C" + std::string(200 - 11, 'x');
    EXPECT_EQ(out, "TGame::DoGameMesssage: " + quoted + "\n");
    EXPECT_EQ(DebugLines([&] { mGame->SendGameMessage("@NOP%d\t"); }, &out), 1);
    EXPECT_EQ(out, "TGame::SendGameMessage: @NOP%d\\x09\n");
    // Records print nothing on their way.
    EXPECT_EQ(DebugLines([&] { mGame->SendGameMessage(QzBinaryEncode("\x05\x00\x00\x00\x00", 5)); }),
              0);
}

// What the player sees while connecting, and the developer's ping text with the checkmark of
// a click still travelling to the partner.
TEST_F(TwoPlayerGame, TheConnectingNoticeThePingTextAndAPendingClickAreDrawn) {
    OpenOnline(true);
    EnterConnect();
    Frame();
    Frame();
    ASSERT_TRUE(InfoShown());
    Picture("two_player_connecting.png");

    TearDown();
    SetUp();
    TPlatform::SetConfig(TPlatform::kCheatMode, "1");
    OpenOnline(true);
    EnterPlay();
    for (int i = 0; i < 20; ++i) {
        mPeer->Heartbeat(Clock());
        Frame();
    }
    ASSERT_EQ(State(), TGame::kStatePlay);
    auto region = [&](TRect const& rect) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        mManager->DrawLayer(TWindow::kDrawNormal);
        std::vector<TColor32> const frame = TTestDisplay::ReadFrame(800, 600);
        renderer->EndDraw(true);
        std::vector<uint32_t> pixels;
        for (int y = std::max(0, rect.top); y < std::min(600, rect.bottom); ++y) {
            for (int x = std::max(0, rect.left); x < std::min(800, rect.right); ++x) {
                pixels.push_back(frame[size_t(y) * 800 + size_t(x)].value);
            }
        }
        return pixels;
    };
    TRect const pingRect(490, 520, 790, 600);
    std::vector<uint32_t> const withPing = region(pingRect);
    TPlatform::SetConfig(TPlatform::kCheatMode, "0");
    EXPECT_NE(region(pingRect), withPing) << "the ping text is drawn with cheats only";
    TPlatform::SetConfig(TPlatform::kCheatMode, "1");

    // A click of the local player queued for 128 ms ahead, as clicks travel.
    IStation* station = nullptr;
    for (IStation* candidate : mWorld->mStations) {
        if (candidate->mStationId > 0) {
            station = candidate;
            break;
        }
    }
    ASSERT_NE(station, nullptr);
    TPoint const spot = station->GetCheckmarkSpot();
    TRect const around(spot.x - 40, spot.y - 60, spot.x + 40, spot.y + 20);
    std::vector<uint32_t> const without = region(around);
    mGame->QueueEvent(TGameEvent::kStationClick, Clock() + 128, station->mStationId, 0, 0, 0);
    EXPECT_NE(region(around), without) << "the travelling click's checkmark";
    Picture("two_player_ping_and_pending_click.png");
}

class TRecordingLoader : public TMPLoader {
public:
    void DoGameMessage(str text, int sender) override {
        mGot.push_back(std::to_string(sender) + " " + text.c_str());
    }
    Texts mGot;
};

// While the game window is registered it takes the partner's messages, a loader or not.
TEST_F(TwoPlayerGame, TheGameWindowTakesThePartnersMessagesBeforeALoader) {
    OpenOnline(true);
    TRecordingLoader loader;
    TMultiplayer::GetInstance()->SetMPLoader(&loader);
    std::fill(mGame->mPingFlags, mGame->mPingFlags + 5, false);
    FromPartner("@PING2");
    EXPECT_EQ(Flags(), "00100");
    EXPECT_TRUE(loader.mGot.empty());
    TMultiplayer::GetInstance()->SetMPLoader(nullptr);
}

// A partner gone after the loader and before the game window built its world is heard once
// the window is whole: the level ends as for a leave during play. A game closed in between
// forgets it.
class TwoPlayerGameLeftEarly : public TwoPlayerGame {
protected:
    void OpenAfterThePartnerLeft(bool closedBetween) {
        mPeer.reset(new TTwoPlayerPeer());
        ASSERT_TRUE(mPeer->Ok());
        gSettings->SetCurrentLevel(kLevel);
        gSettings->SetMultiplayer("multi");
        gSettings->mMultiplayerMode = 1;
        TMultiplayer* multiplayer = TMultiplayer::CreateInstance();
        ASSERT_TRUE(multiplayer->OpenLink(mPeer->GameLink(false)));
        mPeer->Hello("Partner");
        Poll();
        mPeer->Close();
        Poll();
        if (closedBetween) {
            multiplayer->CloseGame();
        }
        mGame = OpenGame();
        ASSERT_NE(mGame, nullptr);
        EXPECT_EQ(TopName(), "scripts/game.lua") << "not while the window is being built";
        Poll();
    }
};

TEST_F(TwoPlayerGameLeftEarly, ThePartnerGoneBeforeTheGameWindowEndsTheLevelOnceItIsBuilt) {
    OpenAfterThePartnerLeft(false);
    ASSERT_EQ(TopName(), "scripts/ok.lua");
    EXPECT_EQ(std::string(UIUtilities::GetWindowText("body").c_str()),
              "The other player has left. The game will end now.");
}

TEST_F(TwoPlayerGameLeftEarly, AGameClosedInBetweenForgetsTheLeave) {
    OpenAfterThePartnerLeft(true);
    EXPECT_EQ(TopName(), "scripts/game.lua");
}

}  // namespace
}  // namespace qztest
