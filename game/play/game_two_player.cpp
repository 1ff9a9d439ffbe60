// The game window in a two-player game: the text commands the two windows exchange, the
// connection before each level's play (state 13), the wait for a partner who fell behind
// (state 14), the rematch after the level and the texts the two-player screens ask for.
// Outside online games a command is handed straight back as if nobody had sent it.
#include <algorithm>
#include <string>

#include "base/debug.h"
#include "files/string_table.h"
#include "frontend/screen_fade.h"
#include "frontend/ui_utilities.h"
#include "graphics/text_graphic.h"
#include "levels/level_manager.h"
#include "lua/script.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/connect_delay.h"
#include "multiplayer/mp_game.h"
#include "multiplayer/multiplayer.h"
#include "people/autopilot.h"
#include "platform/platform.h"
#include "play/game.h"
#include "play/game_data.h"
#include "play/game_event.h"
#include "play/level_intro.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "stations/station.h"
#include "ui/text.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const* const kMPLevelOverScript = "scripts/mplevelover.lua";
char const* const kOkScript = "scripts/ok.lua";
// This text leaves the other windows open, so its caller passes no fallback. The two texts below
// end in CloseAllWindows, and their callers pass the same function as fallback: the game ends with
// or without the dialog.
char const* const kRematchDeclinedText =
    "DisplayDialog{'scripts/ok.lua', body ='mprematchdeclined',title = ''};";
char const* const kBadLevelText =
    "DisplayDialog{'scripts/ok.lua', body ='differentversion',title = ''};CloseAllWindows();";
char const* const kPartnerLeftText =
    "DisplayDialog{'scripts/ok.lua', body ='gamewillexit',title = ''};CloseAllWindows();";

// The connection's timing.
constexpr float kReadyRepeatSeconds = 1.0f;
// The host sends pings 0 to 3 and the joiner 0 to 4; the joiner's last one answers the host's ping
// 3.
constexpr int kLastHostPing = 3;
constexpr unsigned kLagTextMs = 1000;
// The frame step starts the wait when the partner is this far behind; the wait ends when it
// is back within kLagResumeMs, or within kLagEndMs of a level that has ended.
constexpr unsigned kLagStartMs = 1100;
// Much smaller than kLagStartMs, so that a wait that has just ended does not begin again at once.
// With the game clock at 6000 the wait ends when the partner's time reaches 5680, or 5968 once the
// level has ended.
constexpr unsigned kLagResumeMs = 320;
constexpr unsigned kLagEndMs = 32;

bool Online() { return gSettings && gSettings->MultiPlayerGame(false); }

TMPGame* Channel() {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    return multiplayer ? multiplayer->GetMPGame() : nullptr;
}

unsigned PlatformTime() { return TPlatform::GetInstance() ? TPlatform::GetInstance()->Timer() : 0; }

unsigned GameClock() { return gSettings ? gSettings->mGameClock.GetTime() : 0; }

// Without a string table the key itself is returned and the arguments are left out.
str Lookup(char const* key, str a1 = str(""), str a2 = str(""), str a3 = str(""),
           str a4 = str(""), str a5 = str("")) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, a1, a2, a3, a4, a5) : str(key);
}

str Number(int value) { return str::getFormatted("%d", value); }

void RunScreenText(char const* text) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && manager->GetScript()) {
        manager->GetScript()->DoLuaString(text, -1, 0);
    }
}

}  // namespace

// A prefix test: "@PING3" matches "@PING". DoGameMessage takes the first match, so a new command
// that begins with the name of an older one must be tested before it.
bool TGame::CmdTest(str message, str command) { return message.find(command) == 0; }

// Makes text readable in a log line: control bytes, DEL and the backslash become \x and two hex
// digits, so a newline turns into \x0A. The length is cut before quoting, so the result can be up
// to four times kQuotedTextBytes long.
str TGame::QuotedPeerText(str text) {
    static char const kHex[] = "0123456789ABCDEF";
    unsigned const length = std::min<unsigned>(text.length(), kQuotedTextBytes);
    std::string quoted;
    char const* bytes = text.c_str();
    for (unsigned i = 0; i < length; ++i) {
        // The unsigned type matters: where char is signed, a byte such as 0xE9 would be negative,
        // pass the test below 0x20 and give a negative index into kHex.
        unsigned char const c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F || c == '\\') {
            quoted += "\\x";
            quoted += kHex[c >> 4];
            quoted += kHex[c & 15];
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return str(quoted.c_str());
}

void TGame::SendGameMessage(str message) {
    if (!Online()) {
        // Nobody sent it: every command that asks for the partner ignores it.
        DoGameMessage(message, -1);
        return;
    }
    if (message.length() && message[0] == '@') {
        WriteDbg("TGame::SendGameMessage: %s", QuotedPeerText(message).c_str());
    }
    if (TMPGame* channel = Channel()) {
        channel->SendGameMessage(message);
    }
}

// Takes event records, which have no '@', and commands. Each command branch returns, so a command
// that matches none is logged and has no effect. The world and its state are read once at the top,
// so a branch that replaces the world must not use them afterwards.
void TGame::DoGameMessage(str message, int sender) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    TMPGame* channel = Channel();
    // Only the partner's id counts: any other sender could be a stale or a forged one.
    unsigned char const opponent =
        multiplayer && channel ? multiplayer->GetOpponentID() : TMPGame::kNoPlayer;
    // The last test may use channel because opponent differs from kNoPlayer only when channel is
    // not null. A sender of -1 marks a message that SendGameMessage handed back offline.
    bool const fromPeer = sender != -1 && opponent != TMPGame::kNoPlayer && sender == opponent &&
                          sender != channel->GetLocalPlayerId();
    TGameData* world = mGameData;
    int const state = world ? world->mGameState : -1;

    if (!message.length() || message[0] != '@') {
        if (fromPeer) {
            mEventManager.HandleBroadcastMessage(message, world);
        } else {
            WriteDbg("TGame: a record from player %d, who is not the partner, was dropped",
                     sender);
        }
        return;
    }
    WriteDbg("TGame::DoGameMesssage: %s", QuotedPeerText(message).c_str());

    if (CmdTest(message, "@NOP")) {
        return;
    }
    if (CmdTest(message, "@LEVELINTRODONE")) {
        if (!fromPeer) {
            return;
        }
        TWindowManager* manager = TWindowManager::GetInstance();
        TWindow* root = manager ? manager->GetScreen() : nullptr;
        if (TLevelIntro* card = root ? TWindow::GetCast<TLevelIntro>(
                                           root->GetChildWindow("levelintrowin", -1))
                                     : nullptr) {
            card->ReceivedLetsPlay();
        }
        return;
    }
    if (CmdTest(message, "@IAMREADY")) {
        // Ignored until this side's own connection has begun, which is why the partner repeats the
        // question. TakeAnswer stands last, so it is not asked about a message that fails the
        // other tests.
        if (fromPeer && mConnectStage != 0 &&
            mEventManager.TakeAnswer(TEventManager::kAnswerReady)) {
            SendGameMessage("@YOUAREREADY");
        }
        return;
    }
    if (CmdTest(message, "@YOUAREREADY")) {
        if (fromPeer) {
            mPeerReady = true;
        }
        return;
    }
    if (CmdTest(message, "@REMATCH_YES")) {
        if (fromPeer && state == kStateLevelOverOpen) {
            // DoRematch deletes the object world points to, so nothing may read world after this
            // call.
            DoRematch();
        }
        return;
    }
    if (CmdTest(message, "@REMATCH_NO")) {
        if (fromPeer && state == kStateLevelOverOpen) {
            UIUtilities::CloseWindowsUntil(kMPLevelOverScript);
            RunDialogText(kRematchDeclinedText, nullptr);
        }
        return;
    }
    if (CmdTest(message, "@REMATCH_REQUEST")) {
        if (fromPeer && state == kStateLevelOverOpen) {
            RunScreenText("ReceivedRematchRequest();");
        }
        return;
    }
    if (CmdTest(message, "@REMATCH_CANCEL")) {
        if (fromPeer && state == kStateLevelOverOpen) {
            UIUtilities::CloseWindowsUntil(kMPLevelOverScript);
        }
        return;
    }
    if (CmdTest(message, TMultiplayer::kOpponentLeft)) {
        if (!fromPeer) {
            return;
        }
        str const name = channel ? channel->GetName(static_cast<unsigned char>(sender)) : str("");
        TWindowManager* manager = TWindowManager::GetInstance();
        TWindow* root = manager ? manager->GetScreen() : nullptr;
        if (TChatWindow* chat =
                root ? TWindow::GetCast<TChatWindow>(root->GetChildWindow("mpchatwindow", -1))
                     : nullptr) {
            // The partner's name is shown as typed, never as mark-up.
            chat->DoOutput(Lookup("mp_playerleft", TTextGraphic::EscapeMarkup(name)));
        }
        // With no world, or with the level already over, there is no play to end: an open rematch
        // request is withdrawn and the rematch button disabled. In the other states the game
        // itself ends.
        if (!world || state == kStateLevelOverOpen) {
            if (mRematch) {
                UIUtilities::CloseNamedWindow(kOkScript);
                AcceptRematch(false);
            }
            UIUtilities::EnableWindow("rematch", false);
        } else {
            EndGameAsPartnerLeft(true);
        }
        return;
    }
    if (CmdTest(message, "@BADLEVEL")) {
        RunDialogText(kBadLevelText, &UIUtilities::CloseAllWindows);
        return;
    }
    if (CmdTest(message, "@GAMESEED")) {
        // The host sends it once, when the joiner may still be in stage 1; a seed kept from
        // any other moment would be applied at the next connection.
        if (Online() && mConnectStage != 1 && mConnectStage != 2) {
            WriteDbg("TGame: a game seed in connection stage %d was dropped", mConnectStage);
            return;
        }
        // Skips the ten characters of "@GAMESEED=". The joiner uses the value only in stage 2, so
        // a seed that arrives during stage 1 waits behind mSeedReceived.
        mSeed = message.substr(10).to_int();
        mSeedReceived = true;
        return;
    }
    if (CmdTest(message, "@LEVELGUID")) {
        // Eleven is the length of "@LEVELGUID=". On a mismatch this side only reports it; the side
        // that receives @BADLEVEL ends its game.
        str const guid = message.substr(11);
        str const own = world && world->mLevelManager ? world->mLevelManager->GetLevelGuid()
                                                      : str("");
        if (guid != own && mEventManager.TakeAnswer(TEventManager::kAnswerBadLevel)) {
            SendGameMessage("@BADLEVEL");
        }
        return;
    }
    if (CmdTest(message, "@PING")) {
        if (!fromPeer) {
            return;
        }
        // Only what SendGameMessage("@PING%d") writes for rounds 0 to 4: a bare "@PING" or
        // one with other text would read as round 0 and fake an answered round trip.
        char const* rest = message.c_str() + 5;
        // "@PING3" raises flag 3. rest[1] is read only after rest[0] proved to be a digit, so a
        // bare "@PING" is not read past its end.
        if (rest[0] >= '0' && rest[0] <= '4' && rest[1] == '\0') {
            mPingFlags[rest[0] - '0'] = true;
        } else {
            WriteDbg("TGame: a malformed ping %s was dropped", QuotedPeerText(message).c_str());
        }
        return;
    }
}

// Compiles the text to a Lua function and hands it to the waiting screen script. If there is no
// script, the text does not compile or InjectFunction refuses, the fallback runs; with a null
// fallback only a log line remains.
void TGame::RunDialogText(char const* text, void (*fallback)()) {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (script) {
        // The dialog waits for its button, which only the screen script's coroutine can do.
        lua_State* L = script->GetState();
        if (luaL_loadstring(L, text) != 0) {
            // luaL_loadstring leaves its error message on the stack, which must come off to keep
            // the stack balanced.
            lua_pop(L, 1);
        } else if (script->InjectFunction()) {
            return;
        }
    }
    if (!fallback) {
        WriteDbg("No screen script is waiting: the dialog of \"%s\" is not shown", text);
        return;
    }
    WriteDbg("The game ends: no screen script is waiting, so the windows close without the "
             "dialog of \"%s\"", text);
    fallback();
}

void TGame::EndGameAsPartnerLeft(bool recordMetric) {
    if (recordMetric) {
        RecordEndOfGameMetric(kEndPartnerLeft);
    }
    RunDialogText(kPartnerLeftText, &UIUtilities::CloseAllWindows);
}

// The connection, state 13 ----------------------------------------------------------------

void TGame::StartMultiplayerConnect() {
    if (TWindow* info = GetChildWindow("multiplayerinfo", -1)) {
        if (info != this) {
            info->SetFlags(info->GetFlags() | TWindow::kWindowEnabled);
        }
        if (TText* text = TWindow::GetCast<TText>(info->GetChildWindow("multiplayerinfotext", -1))) {
            text->SetText(Lookup("connectingtoopponent"));
        }
        if (TText* sub =
                TWindow::GetCast<TText>(info->GetChildWindow("multiplayerinfosubtext", -1))) {
            sub->SetText(Lookup("mpconnect1"));
        }
    }
    mConnectStage = 1;
    // Stage 3 counts up before it sends, so -1 makes the first ping number 0.
    mPingCounter = -1;
}

// Runs one stage per call: 1 exchanges ready messages, 2 shares the seed and the level's GUID, 3
// sends a ping, 4 waits for the partner's, 5 takes the time, 6 counts down to play. Stages 3 to 5
// repeat until the last ping round.
void TGame::UpdateConnectMultiplayer(float dt) {
    TGameData* world = mGameData;
    if (!world || !gSettings) {
        return;
    }
    TMPGame* channel = Channel();
    bool const host = world->mLocalPlayer == 0;
    switch (mConnectStage) {
    case 0:
        StartMultiplayerConnect();
        break;
    case 1:
        // Going on needs the partner's answer and a second player on the channel. Until the answer
        // comes the question is repeated; with mReadyTimer at 0, as DoRematch leaves it, the first
        // goes out at once.
        if (mPeerReady) {
            if (channel && channel->GetPlayerCount() > 1) {
                mConnectStage = 2;
            }
        } else if (mReadyTimer > 0) {
            mReadyTimer -= dt;
        } else {
            SendGameMessage("@IAMREADY");
            mReadyTimer = kReadyRepeatSeconds;
        }
        break;
    case 2:
        if (host) {
            mSeed = static_cast<int32_t>(TSettings::NonLogicRandom());
            // The seed is kept and sent as a signed number and cast back here, so both sides use
            // the same bits: 3000000000 travels as -1294967296 and becomes 3000000000 again.
            gSettings->mRandom.Seed(static_cast<unsigned>(mSeed));
            // The host's first pass through stage 5 stores no round trip.
            mConnectStage = 5;
            SendGameMessage(str::getFormatted("@GAMESEED=%d", mSeed));
            // Cleared after the send, because offline SendGameMessage hands the seed straight back
            // to DoGameMessage, which sets this flag; left set, it would count as a seed at the
            // next connection.
            mSeedReceived = false;
            SendGameMessage(str("@LEVELGUID=") +
                            (world->mLevelManager ? world->mLevelManager->GetLevelGuid() : str("")));
        } else if (mSeedReceived) {
            gSettings->mRandom.Seed(static_cast<unsigned>(mSeed));
            mConnectStage = 3;
            mSeedReceived = false;
        }
        break;
    // Pings travel in turn. The joiner sends 0 and waits for flag 0. The host came through stage
    // 5, which moved mPingIndex to 1, so it sends 0 and waits for flag 1. The host's 0 lets the
    // joiner send 1, that lets the host send 1, and so on. After the host's 3 the joiner sends 4
    // and is done; this 4 ends the host's last wait, and the host finishes without another ping.
    case 3: {
        ++mPingCounter;
        bool done = false;
        float delay = 0;
        if (mPingCounter > kLastHostPing && host) {
            delay = ConnectStartDelay(true, mRoundTrips);
            done = true;
        } else {
            mPingSendTime = PlatformTime();
            SendGameMessage(str::getFormatted("@PING%d", mPingCounter));
            mConnectStage = 4;
            if (mPingCounter > kLastHostPing && !host) {
                delay = ConnectStartDelay(false, mRoundTrips);
                done = true;
            }
        }
        if (done) {
            // mStateTime serves as the countdown of stage 6. The flags and the index are cleared
            // for the next connection, and for the joiner stage 6 replaces the stage 4 set just
            // above.
            world->mState.mStateTime = delay;
            std::fill(mPingFlags, mPingFlags + 5, false);
            mPingIndex = 0;
            mConnectStage = 6;
        }
        break;
    }
    case 4:
        // The limit keeps the index inside mPingFlags, because stage 5 raises it to 5 after the
        // last round.
        if (mPingIndex <= 4 && mPingFlags[mPingIndex]) {
            mConnectStage = 5;
        }
        break;
    case 5:
        if (mPingIndex <= 4) {
            mRoundTrips[mPingIndex] = PlatformTime() - mPingSendTime;
            ++mPingIndex;
        }
        mConnectStage = 3;
        break;
    case 6:
        world->mState.mStateTime -= dt;
        if (world->mState.mStateTime <= 0) {
            LeaveMultiplayerConnect();
        }
        break;
    default:
        break;
    }
    if (TText* sub = TWindow::GetCast<TText>(GetChildWindow("multiplayerinfosubtext", -1))) {
        if (mConnectStage == 1) {
            sub->SetText(Lookup("mpconnect1"));
        } else if (mConnectStage >= 3 && mConnectStage <= 5) {
            sub->SetText(Lookup("mpconnect2"));
        } else if (mConnectStage == 6) {
            sub->SetText(Lookup("mpconnect3"));
        }
    }
}

// The panel has to be hidden again before play, because the lag wait uses the same one and sets
// its texts only when it finds the panel not enabled.
void TGame::LeaveMultiplayerConnect() {
    if (TText* sub = TWindow::GetCast<TText>(GetChildWindow("multiplayerinfosubtext", -1))) {
        sub->SetText("");
    }
    HideChild("multiplayerinfo");
    StartGamePlay();
}

// The lag wait, state 14 --------------------------------------------------------------------
// Only the game state changes: the state timer counts the level's play time here.

void TGame::StartWaitForLag() {
    TGameData* world = mGameData;
    if (!world || !gSettings) {
        return;
    }
    TGameEvent heartbeat;
    heartbeat.mType = TGameEvent::kHeartbeat;
    heartbeat.mTime = GameClock();
    heartbeat.mPlayer = world->mLocalPlayer;
    heartbeat.mIsLocal = true;
    heartbeat.mEventNum = TGameEvent::mEventNumCounter++;
    mEventManager.AddEvent(heartbeat, true);
    mLagWaitStart = PlatformTime();
    world->mGameState = kStateWaitForPeer;
    gSettings->mInterfaceClock.Pause();
}

void TGame::UpdateWaitForLag(float) {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    // A short lag ends before any text appears. Unsigned subtraction stays right when a 32-bit
    // timer wraps: from 4294967000 to 705 gives 1001, which is over the limit.
    if (PlatformTime() - mLagWaitStart > kLagTextMs) {
        TWindow* info = GetChildWindow("multiplayerinfo", -1);
        if (info && info != this && !(info->GetFlags() & TWindow::kWindowEnabled)) {
            info->SetFlags(info->GetFlags() | TWindow::kWindowEnabled);
            if (TText* text =
                    TWindow::GetCast<TText>(info->GetChildWindow("multiplayerinfotext", -1))) {
                text->SetText(Lookup("waitingforlag"));
            }
            if (TText* sub =
                    TWindow::GetCast<TText>(info->GetChildWindow("multiplayerinfosubtext", -1))) {
                sub->SetText("");
            }
        }
    }
    unsigned const remote = mEventManager.mLastRemoteTime;
    unsigned const clock = GameClock();
    if (!world->mState.mLevelEnded) {
        if (remote >= clock - kLagResumeMs) {
            LeaveWaitForLag();
        }
    } else if (remote >= clock - kLagEndMs) {
        // LeaveWaitForLag puts the state back to kStatePlay, so it has to come before
        // EnterGameOverText, or it would overwrite a state set there.
        LeaveWaitForLag();
        EnterGameOverText();
    }
}

void TGame::LeaveWaitForLag() {
    HideChild("multiplayerinfo");
    if (mGameData) {
        mGameData->mGameState = kStatePlay;
    }
    if (gSettings) {
        gSettings->mInterfaceClock.Start();
    }
}

// With a last partner time of 5000, a clock of 6100 is still in order and 6101 is not.
bool TGame::LaggingPeer() {
    unsigned const remote = mEventManager.mLastRemoteTime;
    unsigned const clock = GameClock();
    return remote + kLagStartMs < clock && clock > kLagResumeMs;
}

// The rematch, after the level ------------------------------------------------------------

void TGame::RequestRematch() {
    mRematch = true;
    SendGameMessage("@REMATCH_REQUEST");
}

void TGame::CancelRematch() {
    mRematch = false;
    SendGameMessage("@REMATCH_CANCEL");
}

// Either answer clears mRematch. On yes this side restarts here and the partner when @REMATCH_YES
// arrives; offline the message comes back with sender -1 and is ignored, so DoRematch does not run
// twice.
void TGame::AcceptRematch(bool accept) {
    mRematch = false;
    if (accept) {
        SendGameMessage("@REMATCH_YES");
        DoRematch();
    } else {
        SendGameMessage("@REMATCH_NO");
    }
}

// Puts the connection's state back to its start and builds a new world. Clearing mPeerReady and
// mReadyTimer makes stage 1 ask again at once; the ping flags must go too, or an old one would
// pass for the partner's new ping.
void TGame::DoRematch() {
    TChatWindow::ReleaseChatWindow();
    mPeerReady = false;
    mReadyTimer = 0;
    SetFade(0);
    UIUtilities::CloseWindowsUntil(kGameModalName);
    mStepRemainder = 0;
    mSeedReceived = false;
    mPingIndex = 0;
    mAutopilot = false;
    // Both sides number the new world's stations alike.
    IStation::mStationIdCounter = 0;
    std::fill(mPingFlags, mPingFlags + 5, false);
    delete mGameData;
    mGameData = nullptr;
    CreateGameData();
    if (TGameLuaAPI* api = TGameLuaAPI::GetInstance()) {
        // The Lua API gets the new world before the level is set up, so it does not go on using
        // the deleted one.
        api->SetGameData(mGameData);
    }
    SetupLevel();
    SetupStars(true);
    SetupGameMode();
}

void TGame::TriggerChatPing() { mEventManager.SendPing(true); }

// Names and texts ---------------------------------------------------------------------------

str TGame::GetUserName(bool opponent) {
    if (Online()) {
        TMultiplayer* multiplayer = TMultiplayer::GetInstance();
        TMPGame* channel = Channel();
        if (!multiplayer || !channel) {
            return str("");
        }
        return channel->GetName(opponent ? multiplayer->GetOpponentID()
                                         : channel->GetLocalPlayerId());
    }
    if (!opponent) {
        return gSettings ? gSettings->GetCurrentUserName() : str("");
    }
    // The opponent on one machine is player 1's computer player.
    TAutoPilot* pilot = mGameData ? mGameData->mAutoPilot[1] : nullptr;
    return pilot ? pilot->mName : str("");
}

// In mode 0 the text also takes the total, so scores of 300 and 200 add a 500. Missing settings
// count as mode 0, and missing scores as 0.
str TGame::GetMPScoreText() {
    TScoreManager* scores = mGameData ? mGameData->mScoreManager : nullptr;
    int const s0 = scores ? scores->GetScore(0) : 0;
    int const s1 = scores ? scores->GetScore(1) : 0;
    str const name0 = GetUserNamePlayerNumber(0);
    str const name1 = GetUserNamePlayerNumber(1);
    if (gSettings && gSettings->GetMultiplayerModeInt() != 0) {
        return Lookup("mpfinalscoreregular", name0, Number(s0), name1, Number(s1));
    }
    return Lookup("mpfinalscoreendless", name0, Number(s0), name1, Number(s1), Number(s0 + s1));
}

str TGame::GetMPDoneText() {
    if (mGameData && mGameData->mTutorial.IsActive()) {
        return Lookup("mptutorial_12");
    }
    if (!gSettings || gSettings->GetMultiplayerModeInt() == 0) {
        return Lookup("mpteamwork");
    }
    TScoreManager* scores = mGameData ? mGameData->mScoreManager : nullptr;
    int const s0 = scores ? scores->GetScore(0) : 0;
    int const s1 = scores ? scores->GetScore(1) : 0;
    if (s0 == s1) {
        return Lookup("mptie");
    }
    str const name0 = GetUserNamePlayerNumber(0);
    str const name1 = GetUserNamePlayerNumber(1);
    // The winner's name goes first: 200 against 300 passes name1, then name0.
    return s0 < s1 ? Lookup("mpwinner", name1, name0) : Lookup("mpwinner", name0, name1);
}
