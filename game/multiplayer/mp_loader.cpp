/*
 * Two copies of the game go through the same hand-shake here. OnTaskAnimate advances mState from 0
 * to 7, one step per animation tick, while DoGameMessage answers or applies what the partner sends
 * and sets the flags the steps wait for. A flag stays set until its state looks at it, so a
 * message that comes early is not lost. Ready calls, version and clothing go both ways, the host
 * alone settles the restaurant, and go is said once nothing is pending. After both have said go,
 * the assets load and Launch swaps the screens. A version mismatch or the partner's leave goes
 * through RunWaiting instead.
 */
#include "multiplayer/mp_loader.h"

#include <cstring>
#include <vector>

#include "base/debug.h"
#include "files/string_table.h"
#include "frontend/preloader.h"
#include "frontend/ui_utilities.h"
#include "levels/my_diner.h"
#include "multiplayer/mp_game.h"
#include "multiplayer/mp_loader_lists.h"
#include "multiplayer/multiplayer.h"
#include "people/paper_doll.h"
#include "platform/platform.h"
#include "play/game.h"
#include "profile/settings.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const kReady1[] = "@MPLOADERREADY1";
char const kReady2[] = "@MPLOADERREADY2";
char const kVersion[] = "@VERSION=";
// Arriving lists are recognised by the short form. The form with "=" is what is sent, and its
// length is what is cut off to reach the list.
char const kClothing[] = "@CLOTHING";
char const kClothingPrefix[] = "@CLOTHING=";
char const kMyDiner[] = "@MYDINER";
char const kMyDinerPrefix[] = "@MYDINER=";
char const kRestaurantFolder[] = "@RESTAURANTFOLDER=";
char const kGoToGame[] = "@GOTOGAME";

// The game is closed too: left open, it would refuse the next game the lobby pairs.
char const kLowerVersionText[] =
    "DisplayDialog{'scripts/ok.lua', body ='differentversion',title = ''};CancelMPGameLoader();"
    "CloseAllWindows();";
char const kHigherVersionText[] =
    "DisplayDialog{'scripts/ok.lua', body ='differentversion2',title = ''};CancelMPGameLoader();"
    "CloseAllWindows();";
char const kOpponentLeftText[] =
    "DisplayDialog{'scripts/ok.lua', body ='gamewillexit',title = ''};CancelMPGameLoader();"
    "CloseAllWindows();";
char const kLaunchText[] =
    "PreloadCustomers(); SaveOffChatWindow(); SwapToModalSetName('scripts/game.lua')";
char const kStatusLine[] = "mploadtext";
char const kDefaultContent[] = "/_default/";
// A received item names its content folder with its first four parts.
constexpr int kContentFolderParts = 4;

bool StartsWith(str const& text, char const* prefix) {
    return text.c_str() && std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// What follows a prefix of count characters. With count 9, "@VERSION=1.2" gives "1.2"; a text no
// longer than the prefix gives an empty one, so substr is never asked to start past the end.
str After(str const& text, size_t count) {
    return text.length() > count ? text.substr(unsigned(count)) : str("");
}

// Without a platform the time stands at 0: the first ready call still goes out, thanks to
// mReadySent, but none is repeated.
unsigned Now() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->Timer() : 0;
}

// Without a string table the label itself is shown.
str String(char const* label) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(label, 0, nullptr) : str(label);
}

TMPGame* Channel() {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    return multiplayer ? multiplayer->GetMPGame() : nullptr;
}

// The fallback for the dialog texts above: it closes the game and the windows as they do, but
// without telling the player why.
void CloseGameAndAll() {
    if (TMultiplayer* multiplayer = TMultiplayer::GetInstance()) {
        multiplayer->CloseGame();
    }
    UIUtilities::CloseAllWindows();
}

}  // namespace

// "1.12" gives 1, 12, 0, 0. The fourth part is not cut at a further ".", it takes all the text
// that is left.
void sParseVersion(str text, int& a, int& b, int& c, int& d) {
    int* const parts[4] = {&a, &b, &c, &d};
    char const* at = text.c_str() ? text.c_str() : "";
    for (int i = 0; i < 4; ++i) {
        if (!at) {
            *parts[i] = 0;
            continue;
        }
        char const* dot = i < 3 ? std::strchr(at, '.') : nullptr;
        str const part = dot ? str(std::string(at, size_t(dot - at)).c_str()) : str(at);
        *parts[i] = part.to_int();
        // Null marks the text as used up, so the remaining parts read 0; an empty part between two
        // dots leaves a non-null pointer and goes through to_int.
        at = dot ? dot + 1 : nullptr;
    }
}

TWindow* TMPLoaderDynamicCreate() { return new TMPLoader(); }

int TMPLoader::ClassId() {
    static int const sId = qzNewWindowClassId(&TMPLoaderDynamicCreate);
    return sId;
}

TMPLoader::TMPLoader() {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (multiplayer) {
        multiplayer->SetMPLoader(this);
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    if (TWindowScript* script = manager ? manager->GetScript() : nullptr) {
        lua_State* L = script->GetState();
        lua_pushdirectclosure(L, this, &TMPLoader::CancelMPGameLoader);
        lua_setglobal(L, "CancelMPGameLoader");
    }
    if (gSettings) {
        // Joining, the diner is the host's, as its list tells it.
        gSettings->mUseOwnDiner = !multiplayer || multiplayer->GetHostingGame();
        // The level's folder is its name up to the last "/". A name without one, or with its only
        // "/" in front, asks for nothing.
        str const level = gSettings->mOneOffLevelName;
        int const slash = level.find('/', str::kBackwards);
        if (slash > 0) {
            RequestAsset(level.substr(0, slash));
        }
    }
}

TMPLoader::~TMPLoader() {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    // Launch may have unregistered this loader already, or another may have taken its place; only
    // its own registration is cleared.
    if (multiplayer && multiplayer->GetMPLoader() == this) {
        multiplayer->SetMPLoader(nullptr);
    }
}

// The steps start once the children exist, since SetupText looks for the status line among them.
void TMPLoader::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    StartWindowAnimation(kStepMs, true, true, false);
}

void TMPLoader::Send(str const& text) {
    if (TMPGame* channel = Channel()) {
        channel->SendGameMessage(text);
    }
}

// Hands a Lua text to the screen script's waiting coroutine. When there is no script, the text
// does not compile or InjectFunction refuses it, the text is logged and the fallback, if given,
// runs in its place.
void TMPLoader::RunWaiting(char const* text, void (*fallback)()) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (TWindowScript* script = manager ? manager->GetScript() : nullptr) {
        // A dialog waits for its button, which only the screen script's coroutine can do.
        lua_State* L = script->GetState();
        if (luaL_loadstring(L, text) != 0) {
            // A failed load leaves its error message on the Lua stack, which has to go.
            lua_pop(L, 1);
        } else if (script->InjectFunction()) {
            return;
        }
    }
    WriteDbg("TMPLoader: no screen script is waiting for \"%s\"", text);
    if (fallback) {
        fallback();
    }
}

// Each call handles one state and moves on by one at most, so the status line of each stage gets a
// redraw before the next stage starts.
bool TMPLoader::OnTaskAnimate() {
    unsigned const now = Now();
    if (gSettings) {
        gSettings->mGameClock.SetTime(now);
    }
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    bool const host = multiplayer && multiplayer->GetHostingGame();
    switch (mState) {
    case 0:
        mState = 1;
        SetupText();
        break;
    case 1:
        // The ready call is repeated because the partner's loader may not be up yet when the first
        // goes out. The unsigned difference stays right when the timer wraps; with the last call
        // at 5000, the next goes out from 6001.
        if (!mReadySent || now - mLastReadyTime > kReadyRepeatMs) {
            Send(kReady1);
            mReadySent = true;
            mLastReadyTime = now;
        }
        // Both directions must be proven: mHeardByPeer says the partner answered our call,
        // mPeerReady says its own call reached us. The version is sent once, on leaving this
        // state.
        if (mHeardByPeer && mPeerReady) {
            mState = 2;
            Send(str(kVersion) + TPlatform::GetConfig(TPlatform::kGameVersion, ""));
        }
        break;
    case 2: {
        if (!mPeerVersionArrived) {
            break;
        }
        str const local = TPlatform::GetConfig(TPlatform::kGameVersion, "");
        if (local == mPeerVersion) {
            mState = 3;
            Send(str(kClothingPrefix) + ClothingList());
            SetupText();
            break;
        }
        int mine[4];
        int theirs[4];
        sParseVersion(local, mine[0], mine[1], mine[2], mine[3]);
        sParseVersion(mPeerVersion, theirs[0], theirs[1], theirs[2], theirs[3]);
        bool lower = false;
        for (int i = 0; i < 4; ++i) {
            lower = lower || mine[i] < theirs[i];
        }
        // The state stays 2 after a mismatch, so the arrival flag is cleared before the dialog is
        // asked for; otherwise every following step would ask for it again.
        mPeerVersion = "";
        mPeerVersionArrived = false;
        RunWaiting(lower ? kLowerVersionText : kHigherVersionText, &CloseGameAndAll);
        // Leaves without touching the window again, because the fallback closes all windows and
        // this one may be among them.
        return true;
    }
    case 3:
        if (!mClothingReceived) {
            break;
        }
        mState = 4;
        SetupText();
        // A joining side stops here and waits in state 4 for the host's message to set
        // mRestaurantSettled.
        if (!host || !gSettings) {
            break;
        }
        // The host's own diner is described by values in its profile, so they are sent as a list;
        // for any other restaurant the folder name is enough.
        if (gSettings->GetCurrentRestaurantName() == str(TSettings::kMyDinerName)) {
            Send(str(kMyDinerPrefix) + DinerList());
        } else {
            Send(str(kRestaurantFolder) + gSettings->GetCurrentRestaurantFolder());
        }
        // Nobody answers the restaurant message, so the host marks it settled itself.
        mRestaurantSettled = true;
        break;
    case 4:
        if (!mRestaurantSettled) {
            break;
        }
        // With requests still pending the go is held back, and state 5 sends it when the count has
        // come down to 0.
        if (mPendingRequests <= 0) {
            mGoSent = true;
            Send(kGoToGame);
        }
        mState = 5;
        SetupText();
        break;
    case 5:
        // Both sides said go: the game can be launched.
        if (!mGoSent && mPendingRequests <= 0) {
            mGoSent = true;
            Send(kGoToGame);
            SetupText();
        }
        // The partner's go may have come several states ago; whichever side is slower finds the
        // flag already set.
        if (mGoSent && mPeerGo) {
            mState = 6;
            SetupText();
        }
        break;
    case 6:
        mInGameLoader = new TInGameLoader(true);
        // The loader is handed to the window as a child; mInGameLoader is kept just to drive it in
        // state 7.
        AdoptChild(mInGameLoader, true);
        mState = 7;
        break;
    case 7:
        // One asset per step, so the screen keeps being redrawn while the outfits load.
        if (mInGameLoader && mInGameLoader->LoadNextAsset()) {
            break;
        }
        if (!mGameLaunched) {
            Launch();
        }
        // The swap has doomed this window: nothing of it may be touched now.
        return true;
    default:
        break;
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    return true;
}

// The flag is set before anything else, so the launch is tried once. There is no fallback: without
// a waiting screen script the text is only logged.
void TMPLoader::Launch() {
    mGameLaunched = true;
    // From here a leave waits for the game window, which registers once its world is built.
    if (TMultiplayer* multiplayer = TMultiplayer::GetInstance()) {
        if (multiplayer->GetMPLoader() == this) {
            multiplayer->SetMPLoader(nullptr);
        }
    }
    RunWaiting(kLaunchText, nullptr);
}

void TMPLoader::DoGameMessage(str text, int sender) {
    if (StartsWith(text, "@")) {
        WriteDbg("TMPLoader::DoGameMesssage: %s", TGame::QuotedPeerText(text).c_str());
    }
    TMPGame* channel = Channel();
    // Sender -1 stands for no player, and the local id marks this side's own message coming back.
    // Neither may count as the partner's word, or the loader would shake hands with itself.
    bool const fromPeer =
        sender != -1 && !(channel && sender == int(channel->GetLocalPlayerId()));
    if (text == str(kReady1)) {
        // Answered in whatever state this side is, so a partner that is behind still gets the
        // reply it needs to leave state 1.
        if (fromPeer) {
            Send(kReady2);
            mPeerReady = true;
        }
    } else if (text == str(kReady2)) {
        if (fromPeer) {
            mHeardByPeer = true;
        }
    } else if (StartsWith(text, kVersion)) {
        if (fromPeer) {
            mPeerVersion = After(text, std::strlen(kVersion));
            mPeerVersionArrived = true;
        }
    } else if (StartsWith(text, kClothing)) {
        if (fromPeer) {
            // A bare "@CLOTHING" leaves an empty list: the opponent's clothing is cleared, yet the
            // state machine goes on.
            SetupClothing(After(text, std::strlen(kClothingPrefix)));
            mClothingReceived = true;
        }
    } else if (StartsWith(text, kMyDiner)) {
        if (fromPeer) {
            ParseMyDiner(text);
            // The requests are triggered after the list has been applied to the profile, and their
            // number holds back this side's go.
            mPendingRequests += TMyDiner::TriggerMyDinerAssetRequests();
            mRestaurantSettled = true;
        }
    } else if (StartsWith(text, kRestaurantFolder)) {
        if (fromPeer) {
            RequestAsset(After(text, std::strlen(kRestaurantFolder)));
            mRestaurantSettled = true;
        }
    } else if (StartsWith(text, kGoToGame)) {
        if (fromPeer) {
            mPeerGo = true;
        }
    } else if (text == str(TMultiplayer::kOpponentLeft)) {
        // Taken from any sender, unlike the messages above, because a partner who has left cannot
        // send it.
        RunWaiting(kOpponentLeftText, &CloseGameAndAll);
    }
}

void TMPLoader::CancelMPGameLoader() {
    if (TMultiplayer* multiplayer = TMultiplayer::GetInstance()) {
        multiplayer->CloseGame();
    }
}

void TMPLoader::SetupText() {
    TText* line = GetCast<TText>(GetChildWindow(kStatusLine, -1));
    if (!line) {
        return;
    }
    char const* label = nullptr;
    switch (mState) {
    case 1:
        label = "mpload1";
        break;
    case 3:
        label = "mpload2";
        break;
    case 4:
        label = "mpload3";
        break;
    case 5:
        // "mpload4" shows while this side still has requests pending, "mpload5" once it waits for
        // the partner's go. That is why state 5 calls SetupText again after sending.
        label = mGoSent ? "mpload5" : "mpload4";
        break;
    case 6:
        label = "mpload6";
        break;
    default:
        return;
    }
    line->SetText(String(label));
}

void TMPLoader::SetupClothing(str list) {
    if (!gSettings) {
        return;
    }
    // Cleared before parsing, so a slot the new list leaves out cannot keep what an earlier
    // opponent wore.
    gSettings->ClearOpponentClothing();
    std::vector<MPLoaderLists::TClothingEntry> entries;
    if (!MPLoaderLists::ParseClothingList(list, &entries)) {
        return;
    }
    for (MPLoaderLists::TClothingEntry const& entry : entries) {
        gSettings->SetOpponentClothing(entry.slot, entry.item, entry.colour);
        // Its content folder: the item up to its fourth "/".
        int cut = -1;
        int slashes = 0;
        // For "a/b/c/d/e" the fourth "/" is at 7 and the folder is "a/b/c/d". An item with fewer
        // slashes names no folder and asks for nothing.
        for (int at = 0; entry.item.c_str() && entry.item.c_str()[at]; ++at) {
            if (entry.item.c_str()[at] == '/' && ++slashes == kContentFolderParts) {
                cut = at;
                break;
            }
        }
        if (cut > 0) {
            RequestAsset(entry.item.substr(0, cut));
        }
    }
}

// The whole message may be passed, prefix included, since the parser starts at the first "(". A
// value the list does not carry leaves the profile's as it is.
void TMPLoader::ParseMyDiner(str text) {
    MPLoaderLists::TDinerList list;
    if (!gSettings || !MPLoaderLists::ParseDinerList(text, &list)) {
        return;
    }
    if (list.hasLayout) {
        gSettings->SetMyDinerLayout(list.layout, false);
    }
    if (list.hasSeatLevel) {
        gSettings->SetMyDinerSeatLevel(list.seatLevel, false);
    }
    if (list.hasWallDecor) {
        gSettings->SetMyDinerWallDecor(list.wallDecor, false);
    }
    for (int option = 0; option < MPLoaderLists::kDinerOptions; ++option) {
        if (list.hasChoice[option]) {
            gSettings->SetMyDinerChoice(option, list.choices[option], false);
        }
    }
}

void TMPLoader::RequestAsset(str path) {
    // Content under a "/_default/" folder needs no request. For the rest a log line is all that
    // happens: mPendingRequests is not raised, so these never delay the go.
    if (path.find(str(kDefaultContent)) >= 0) {
        return;
    }
    WriteDbg("TMPLoader: %s is not fetched, there is no content service",
             TGame::QuotedPeerText(path).c_str());
}

// Every slot is filled, from the profile or with the model's default, so the partner gets a full
// outfit even when there is no profile here.
str TMPLoader::ClothingList() {
    str items[MPLoaderLists::kClothingSlots];
    str colours[MPLoaderLists::kClothingSlots];
    str const model = gSettings ? gSettings->GetModelName() : str(TSettings::kDefaultModelName);
    for (int slot = 0; slot < MPLoaderLists::kClothingSlots; ++slot) {
        TPaperDoll::EClothingItems const item = TPaperDoll::EClothingItems(slot);
        str const defaultItem = TPaperDoll::GetDefaultClothing(item, model, true);
        str const defaultColour = TPaperDoll::GetDefaultColor(item, model, true);
        if (gSettings) {
            gSettings->GetClothing(slot, &items[slot], &colours[slot], defaultItem,
                                   defaultColour);
        } else {
            items[slot] = defaultItem;
            colours[slot] = defaultColour;
        }
    }
    return MPLoaderLists::WriteClothingList(model, items, colours);
}

str TMPLoader::DinerList() {
    str choices[MPLoaderLists::kDinerOptions];
    if (!gSettings) {
        return str("");
    }
    for (int option = 0; option < MPLoaderLists::kDinerOptions; ++option) {
        // Choices are validated before they are sent, with the option's default standing in for
        // one the profile lacks.
        choices[option] = TMyDiner::ValidateMyDinerChoice(
            option, gSettings->GetMyDinerChoice(option, TMyDiner::kMyDinerDefaults[option]));
    }
    return MPLoaderLists::WriteDinerList(gSettings->GetMyDinerLayout(),
                                         gSettings->GetMyDinerSeatLevel(),
                                         gSettings->GetMyDinerWallDecor(), choices);
}
