/*
 * Carries the two-player session between the game component, the player's profile, the Lua screens
 * and the window that takes the partner's messages. A session starts through LaunchMultiplayer or
 * OpenLink; a game type chosen on a screen goes through SetGameType as an offer, and a successful
 * OnOpen passes its text to CreateGame, which fills in the profile and asks for the loader.
 * Messages then reach whichever receiver is registered. The notifier keeps no state and looks the
 * singleton up on every event, so events before creation or after release find nothing to act on.
 * CloseGame ends the session and must come before another link can be opened.
 */
#include "multiplayer/multiplayer.h"

#include <cctype>

#include "base/debug.h"
#include "base/rect.h"
#include "base/task.h"
#include "files/string_table.h"
#include "frontend/ui_utilities.h"
#include "graphics/text_graphic.h"
#include "levels/restaurant_info.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/lan_lobby.h"
#include "multiplayer/choose_game_type.h"
#include "multiplayer/choose_restaurant_type.h"
#include "multiplayer/peer_link.h"
#include "multiplayer/mp_loader.h"
#include "platform/platform.h"
#include "play/game.h"
#include "profile/settings.h"
#include "ui/window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

char const* const TMultiplayer::kOpponentLeft = "@OPPONENTLEFT";
char const* const TMultiplayer::kLoaderScript = "scripts/mploader.lua";
char const* const TMultiplayer::kCreateGameScript = "scripts/multiplayer/choosegamerestaurant.lua";
char const* const TMultiplayer::kTutorialRestaurant = "prehistoric";
char const* const TMultiplayer::kTutorialLevel =
    "downloads/_default/mplevels/_default/tutorial.xml";

TMultiplayer* TMultiplayer::sInstance = nullptr;

namespace {

char const kMainMenuWord[] = "mainmenu";
char const kCancelWord[] = "cancel";
char const kChatWindow[] = "mpchatwindow";
char const kCreateGameWindow[] = "mpchoosegametypewin";
// A game of two-player levels, as the profile's level mode says it.
constexpr int kTwoPlayerLevelMode = 2;

// The label itself is returned when there is no platform or string table, so callers get text they
// can join in any case.
str String(str const& label) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(label, 0, nullptr) : label;
}

// Does not check for a waiting coroutine, so it suits only texts that finish without opening a
// modal window.
void RunScreenText(str const& text) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager && manager->GetScript()) {
        manager->GetScript()->DoLuaString(text, -1, 0);
    }
}

// A text that opens a modal window waits in it, which only the screen script's coroutine can
// do: it runs inside the script's wait. With no script waiting it is not run (outside the
// coroutine the wait would never end).
bool RunWaitingScreenText(str const& text) {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (!script || !script->CoroutineActive()) {
        WriteDbg("No screen script is waiting: \"%s\" is not run", text.c_str());
        return false;
    }
    script->DoLuaString(text, -1, 0);
    return true;
}

// A decimal number at the start of text (a sign allowed) into *value; anything else leaves
// it as it was.
void ReadNumber(str const& text, int* value) {
    char const* p = text.c_str();
    if (!p) {
        return;
    }
    // Looks past one sign before the digit test: "-5" is read as -5, while "-" or "-x" leaves
    // *value alone. The cast to unsigned char is needed because isdigit is undefined for negative
    // values.
    char const* digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (std::isdigit(static_cast<unsigned char>(*digits))) {
        *value = text.to_int();
    }
}

// The five texts a game type is shown with.
struct TGameTypeTexts {
    str restaurant;
    str difficulty;
    str level;
    str mode;
    str table;
    // The restaurant's key as it stands in the game type, not a display text; SetGameType looks
    // the picture up by it.
    str restaurantName;
};

// A game type split, difficulty 0 unless it says otherwise.
struct TGameType {
    // The members' initial values are set before this body runs, which matters for difficulty: the
    // parser writes it only when it finds a number after the second comma.
    explicit TGameType(str const& type) {
        ParseGameType(type, restaurant, level, shift, table, difficulty);
    }
    str restaurant;
    str level;
    TLevelManager::EMPShiftType shift = 1;
    TLevelManager::ETableType table = 0;
    int difficulty = 0;
};

TGameTypeTexts TextsOf(str const& text) {
    TGameType const type(text);
    str const& level = type.level;
    // Only the last path part names the level's label: "maps/a.xml" gives "a.xml", then "a", then
    // the label "mplevel_a". Searching backwards keeps folder names out of it.
    int const slash = level.find('/', str::kBackwards);
    str file = slash >= 0 ? level.substr(unsigned(slash + 1)) : level;
    int const extension = file.find(str(".xml"));
    if (extension >= 0) {
        file = file.substr(0, extension);
    }
    TGameTypeTexts texts;
    texts.restaurantName = type.restaurant;
    texts.restaurant = String(type.restaurant + "_name");
    texts.difficulty = String(str::getFormatted("mpdifficulty_%d", type.difficulty));
    texts.level = String("mplevel_" + file);
    // Only shift 1 selects the mode 2 text; every other value falls to mode 1. The table number
    // runs the other way from its label too: 0 shows "mptablemode2".
    texts.mode = String(type.shift == 1 ? "mpgamemode2_harness" : "mpgamemode1_harness");
    texts.table = String(type.table == 0 ? "mptablemode2" : "mptablemode1");
    return texts;
}

}  // namespace

// For "maps/a.xml:diner:0,1,2" the first colon gives level "maps/a.xml" and the rest
// "diner:0,1,2". The second colon gives restaurant "diner" and shift 0, read up to the comma. The
// comma search then starts again on the whole text and gives table 1 and difficulty 2.
void ParseGameType(str type, str& restaurant, str& level, TLevelManager::EMPShiftType& shift,
                   TLevelManager::ETableType& table, int& difficulty) {
    level = type;
    shift = 1;
    table = 0;
    // The restaurant catalogue must exist before any game type is parsed, since it is asked for
    // the default even when the text names a restaurant.
    restaurant = TRestaurantInfo::GetInstance()->GetTutorialRestaurantName();
    int const colon = type.find(':');
    if (colon >= 0) {
        level = type.substr(0, colon);
        str const rest = type.substr(unsigned(colon + 1));
        restaurant = rest;
        int const second = rest.find(':');
        if (second >= 0) {
            restaurant = rest.substr(0, second);
            ReadNumber(rest.substr(unsigned(second + 1)), &shift);
        }
    }
    int const comma = type.find(',');
    if (comma >= 0) {
        str const after = type.substr(unsigned(comma + 1));
        ReadNumber(after, &table);
        int const next = after.find(',');
        if (next >= 0) {
            ReadNumber(after.substr(unsigned(next + 1)), &difficulty);
        }
    }
}

// The notifier.

void THostGameNotifier::OnOpen(bool ok, bool hosting, str const& text) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (!multiplayer) {
        return;
    }
    if (ok) {
        // Stored before CreateGame, so that a loader opened from there can already ask
        // GetHostingGame which side it is on.
        multiplayer->mHosting = hosting;
        multiplayer->CreateGame(text);
        return;
    }
    // A level still on the screen closes the game itself as it goes.
    if (TGame::mGameObjectsCreated == 0) {
        multiplayer->CloseGame();
    }
    multiplayer->mInMultiplayer = false;
    if (text == str(kMainMenuWord)) {
        if (gSettings) {
            gSettings->SetRestartScreen(gSettings->GetMainMenuScript());
        }
        UIUtilities::CloseAllWindows();
    } else {
        // No fade window leaves nothing to clear.
        RunScreenText("if SetFade then SetFade(0); end");
    }
}

void THostGameNotifier::OnClose(bool flag) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (!multiplayer) {
        return;
    }
    if (TGame::mGameObjectsCreated == 0) {
        multiplayer->CloseGame();
    }
    // Outside the multiplayer screens the close ends here: no window is closed and the restart
    // screen stays as it is.
    if (!multiplayer->mInMultiplayer) {
        return;
    }
    if (!flag && gSettings) {
        gSettings->SetRestartScreen(gSettings->GetMainMenuScript());
    }
    UIUtilities::CloseAllWindows();
}

void THostGameNotifier::OnChatMessage(unsigned char sender, str const& text) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    // With no chat window on the screen the message is dropped; nothing stores it for later.
    TChatWindow* chat = TWindow::GetCast<TChatWindow>(UIUtilities::FindUnderRoot(kChatWindow));
    if (!chat) {
        return;
    }
    str const name = multiplayer ? multiplayer->GetMPGame()->GetName(sender) : str();
    // The partner's name and words are shown as typed, never as mark-up.
    chat->DoOutput(TTextGraphic::EscapeMarkup(name) + String("mpchatseparator") +
                   TTextGraphic::EscapeMarkup(text));
}

void THostGameNotifier::OnGameMessage(unsigned char sender, str const& text) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (!multiplayer) {
        return;
    }
    // The game window comes before the loader, so when both are registered only the game hears the
    // message. With neither, only a leave survives; other texts are dropped.
    if (multiplayer->mGame) {
        multiplayer->mGame->DoGameMessage(text, sender);
    } else if (multiplayer->mLoader) {
        multiplayer->mLoader->DoGameMessage(text, sender);
    } else if (text == str(TMultiplayer::kOpponentLeft)) {
        // Between the loader and the game window: the window that comes must hear it, or the
        // other side waits for ever.
        multiplayer->KeepLeave(sender);
    }
}

void THostGameNotifier::OnPlayerMessage(unsigned char sender, str const& text) {
    OnGameMessage(sender, text);
}

// Records the id only. It is not cleared when that player leaves, so GetEnteredOpponent still
// answers afterwards.
void THostGameNotifier::OnPlayerEnters(unsigned char player) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (multiplayer && player != multiplayer->GetMPGame()->GetLocalPlayerId()) {
        multiplayer->mOpponentId = player;
    }
}

void THostGameNotifier::OnPlayerLeaves(unsigned char player) {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    unsigned char const local =
        multiplayer ? multiplayer->GetMPGame()->GetLocalPlayerId() : TMPGame::kNoPlayer;
    // A leave takes the same route as a message, so the game window, the loader and the keeping of
    // an unheard leave all apply to it.
    if (player != local) {
        OnGameMessage(player, TMultiplayer::kOpponentLeft);
    }
}

void THostGameNotifier::OnCreateGame(bool random, str const& text) {
    (void)text;
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (!multiplayer) {
        return;
    }
    if (random) {
        str const type = TChooseGameType::GetRandomGameDescription();
        // An empty description means no level could be picked. The cancel word still sends a
        // result to the component, so the request does not go unanswered.
        if (!type.length()) {
            WriteDbg("No two-player level fits a restaurant: no random game is offered");
            multiplayer->SetGameType(kCancelWord);
            return;
        }
        multiplayer->SetGameType(type);
        return;
    }
    if (!RunWaitingScreenText(str("DoModal('") + TMultiplayer::kCreateGameScript + "')")) {
        return;
    }
    // The script run above is what makes this window, so the lookup has to follow it.
    TWindow* window = UIUtilities::FindInTopModal(kCreateGameWindow);
    if (!window) {
        WriteDbg("%s made no \"%s\": the host has no place for its controls",
                 TMultiplayer::kCreateGameScript, kCreateGameWindow);
        return;
    }
    TRect rect;
    window->GetWindowRect(&rect);
    // The component takes a position and a size, not two corners: left 100 and right 500 become x
    // 100 and width 400.
    multiplayer->GetMPGame()->SetCreateGameDialogBounds(rect.left, rect.top,
                                                        rect.right - rect.left,
                                                        rect.bottom - rect.top);
}

// The singleton.

std::unique_ptr<TPeerLink>& TMultiplayer::StartLink() {
    static std::unique_ptr<TPeerLink> sLink;
    return sLink;
}

TMultiplayer* TMultiplayer::CreateInstance() {
    if (!sInstance) {
        // The pointer is assigned before the link opens, so an event raised while the link is
        // being attached would find the session.
        sInstance = new TMultiplayer();
        if (StartLink()) {
            sInstance->OpenLink(std::move(StartLink()));
        }
    }
    return sInstance;
}

TMultiplayer* TMultiplayer::GetInstance() { return sInstance; }

// Deleting null does nothing, so a repeated call is harmless. With the pointer cleared,
// CreateInstance can build a fresh session.
void TMultiplayer::Release() {
    delete sInstance;
    sInstance = nullptr;
}

void TMultiplayer::SetStartLink(std::unique_ptr<TPeerLink> link) {
    // A link given to an existing session is never stored for later: if OpenLink refuses it, it is
    // destroyed.
    if (sInstance && link) {
        sInstance->OpenLink(std::move(link));
        return;
    }
    StartLink() = std::move(link);
}

// Members are built in the order the class declares them, and each takes a raw pointer to the one
// before. Moving the declarations around would hand on a pointer that is not set yet. The
// component learns of its lobby only in the body, because the lobby needs the component first.
TMultiplayer::TMultiplayer()
    : mNotifier(new THostGameNotifier()),
      mMPGame(new TMPGame(mNotifier.get())),
      mLobby(new TLanLobby(mMPGame.get())) {
    mMPGame->SetHost(mLobby.get());
    BindLuaGlobals();
    mLobby->BindLuaGlobals();
    TChooseGameType::Register();
    TChooseRestaurantType::Register();
}

TMultiplayer::~TMultiplayer() {
    // The component holds the lobby by plain pointer, so it is detached before the lobby dies. A
    // different host set meanwhile is left in place.
    if (mMPGame->GetHost() == mLobby.get()) {
        mMPGame->SetHost(nullptr);
    }
    mLobby.reset();
    mMPGame.reset();
    mNotifier.reset();
}

void TMultiplayer::BindLuaGlobals() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    // Only the constructor binds these functions, so the window manager and its script must exist
    // before CreateInstance; otherwise the screens never get them from this instance.
    if (!script) {
        return;
    }
    lua_State* L = script->GetState();
    // Each closure is pushed and then popped by its lua_setglobal, so the pairs must stay together
    // for the Lua stack to end as it began.
    lua_pushdirectclosure(L, this, &TMultiplayer::LaunchMultiplayer);
    lua_setglobal(L, "LaunchMultiplayer");
    lua_pushdirectclosure(L, this, &TMultiplayer::SetGameType);
    lua_setglobal(L, "SetGameType");
    lua_pushdirectclosure(L, this, &TMultiplayer::GetHostingGame);
    lua_setglobal(L, "GetHostingGame");
    lua_pushdirectclosure(L, this, &TMultiplayer::CreateGame);
    lua_setglobal(L, "CreateMPGame");
    lua_pushdirectclosure(L, this, &TMultiplayer::CreateMPTutorial);
    lua_setglobal(L, "CreateMPTutorial");
    lua_pushdirectclosure(L, this, &TMultiplayer::InMultiplayer);
    lua_setglobal(L, "InMultiplayer");
    lua_pushdirectclosure(L, this, &TMultiplayer::EnterMultiplayer);
    lua_setglobal(L, "EnterMultiplayer");
}

// Takes ownership of the link even when it refuses: a refused link is destroyed on return. Both
// checks come before anything changes, so a refusal leaves the running game untouched.
bool TMultiplayer::OpenLink(std::unique_ptr<TPeerLink> link, TTaskList* tasks) {
    if (!link) {
        WriteDbg("No two-player link to open");
        return false;
    }
    if (mGameOpen) {
        WriteDbg("A two-player link is refused: a game is open already");
        return false;
    }
    mMPGame->AttachLink(std::move(link), tasks);
    // Read after the attach, since the local player's id comes with the link.
    mHosting = mMPGame->GetLocalPlayerId() == TPeerLink::kHostId;
    mGameOver = false;
    mResult = 0;
    mGameOpen = true;
    return true;
}

void TMultiplayer::CreateGame(str text) {
    mGameOver = false;
    TGameType const type(text);
    if (!gSettings) {
        WriteDbg("TMultiplayer: no profile to set the game %s up in", text.c_str());
        return;
    }
    gSettings->SetCurrentRestaurantByName(type.restaurant);
    gSettings->SetOneOffLevelName(type.level);
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    gSettings->SetLevelMode(kTwoPlayerLevelMode);
    // The difficulty is the level's own; only the shift sets the profile's flag.
    if (type.shift == 0) {
        gSettings->mMultiplayerMode = 1;
    } else if (type.shift == 1) {
        gSettings->mMultiplayerMode = 0;
    }
    // The profile decides whether a loader is needed. The text closes the old windows first, since
    // the other order would close the loader as well. If no script is waiting, the profile stays
    // set up but no loader opens.
    if (gSettings->MultiPlayerGame(false)) {
        RunWaitingScreenText(str("CloseAllWindows(); DoModal('") + kLoaderScript + "');");
    }
}

// Writes the same settings as CreateGame does for shift 0, but opens no loader.
void TMultiplayer::CreateMPTutorial() {
    if (!gSettings) {
        return;
    }
    gSettings->SetCurrentRestaurantByName(kTutorialRestaurant);
    gSettings->SetOneOffLevelName(kTutorialLevel);
    gSettings->SetCurrentGameMode(TSettings::kEndlessMode);
    gSettings->SetLevelMode(kTwoPlayerLevelMode);
    gSettings->mMultiplayerMode = 1;
}

void TMultiplayer::LaunchMultiplayer(str type) {
    if (gSettings) {
        gSettings->SetMultiplayer("multi");
        gSettings->SetMultiplayerLevelTestMode(false);
    }
    // Set before Open because a failed OnOpen clears it; setting it afterwards could undo a
    // failure reported during the call.
    mInMultiplayer = true;
    mMPGame->Open(type);
    // From here OpenLink refuses another link, and CloseGame has a component to close.
    mGameOpen = true;
}

// Without a string table the labels show through: "maps/a.xml:diner:0,1,2" becomes "diner_name -
// mpdifficulty_2 - mplevel_a - mpgamemode1_harness - mptablemode1".
str TMultiplayer::DescribeGameType(str const& type) {
    TGameTypeTexts const texts = TextsOf(type);
    return texts.restaurant + " - " + texts.difficulty + " - " + texts.level + " - " +
           texts.mode + " - " + texts.table;
}

void TMultiplayer::SetGameType(str type) {
    if (type == str(kCancelWord)) {
        mDescription = "";
        mMPGame->CreateGameResult(true, "", "");
        return;
    }
    TGameTypeTexts const texts = TextsOf(type);
    mDescription = DescribeGameType(type);
    str picture;
    // A restaurant missing from the catalogue leaves the picture path empty; the offer is still
    // made with its texts.
    if (TRestaurantSetup* entry =
            TRestaurantInfo::GetInstance()->GetRestaurant(texts.restaurantName)) {
        picture = TPlatform::GetConfig("harnesspath", "") + entry->mMPIconPath;
    }
    str const html = "<div class=\"Level\">" + texts.level + "</div>" + "<div class=\"Mode\">" +
                     texts.mode + "</div>" + "<div class=\"Type\">" + texts.table + "</div>" +
                     "<div class=\"Difficulty\">" + texts.difficulty + "</div>" +
                     "<div class=\"AvatarLayer\"><img class=\"Avatar\" src=\"" + picture +
                     "\" /></div>";
    mMPGame->CreateGameResult(false, type, html);
}

// Hands a kept leave on at its first pass; the session may be gone by then.
class TMultiplayer::TKeptLeaveTask : public TTask {
public:
    bool DoTask() override {
        if (TMultiplayer* multiplayer = TMultiplayer::GetInstance()) {
            multiplayer->HandOnKeptLeave();
        }
        return false;
    }
};

// Null unregisters the window and leaves a kept leave waiting for the next receiver.
void TMultiplayer::SetGame(TGame* game) {
    mGame = game;
    if (game) {
        HandOnKeptLeaveLater();
    }
}

void TMultiplayer::SetMPLoader(TMPLoader* loader) {
    mLoader = loader;
    if (loader) {
        HandOnKeptLeaveLater();
    }
}

void TMultiplayer::KeepLeave(unsigned char sender) {
    mLeaveKept = true;
    mLeftPlayer = sender;
}

void TMultiplayer::HandOnKeptLeaveLater() {
    if (!mLeaveKept) {
        return;
    }
    TPlatform* platform = TPlatform::GetInstance();
    if (platform && platform->GetTaskList()) {
        // The loader and the game window may each queue a task before the next pass. The first to
        // run clears mLeaveKept, so the second finds nothing to deliver.
        platform->GetTaskList()->AdoptTask(new TKeptLeaveTask());
    } else {
        HandOnKeptLeave();
    }
}

void TMultiplayer::HandOnKeptLeave() {
    // Closed meanwhile, or no one registered any more: it stays kept or is gone.
    if (!mLeaveKept || (!mGame && !mLoader)) {
        return;
    }
    // Cleared before the delivery, so a receiver that registers another window while handling the
    // leave does not get it sent twice.
    mLeaveKept = false;
    mNotifier->OnGameMessage(mLeftPlayer, kOpponentLeft);
}

// Asks the component anew on each call instead of using mOpponentId. With local id 1 and players 0
// and 1, the first pass already returns 0.
unsigned char TMultiplayer::GetOpponentID() {
    unsigned char const local = mMPGame->GetLocalPlayerId();
    for (int index = 0; index < 2; ++index) {
        unsigned char const id = mMPGame->GetPlayerId(index);
        if (id != local) {
            return id;
        }
    }
    return TMPGame::kNoPlayer;
}

// Only records the outcome; it reaches the component when CloseGame passes both values to Close.
void TMultiplayer::GameOver(unsigned char result) {
    mGameOver = true;
    mResult = result;
}

void TMultiplayer::CloseGame() {
    // The window calls this from its destructor: a kept pointer would outlive it.
    mGame = nullptr;
    // A leave kept for the game that is closing is not the next game's.
    mLeaveKept = false;
    // Several paths may close the same game, such as the notifier and the game window. This check
    // lets only the first one through to the component, though the two resets above happen on
    // every call.
    if (!mGameOpen) {
        return;
    }
    mMPGame->Close(mGameOver, mResult);
    mGameOpen = false;
    // Cleared only after Close has been given it. mGameOver stays set, so IsGameOver still answers
    // for the finished game until CreateGame or OpenLink resets it.
    mResult = 0;
}
