/*
 * Brings two players together over a LAN and hands the connected link to the game. The script's
 * calls only start or cancel things; a task calls Poll, which moves the state on without blocking.
 * A host goes from choosing a game to listening to paired, a joiner from connecting through
 * waiting for the offer to paired, and Open then starts the game from there. The lobby owns the
 * three sockets until a TLanLink takes one over; from then on mGame holds the link.
 */
#include "multiplayer/lan_lobby.h"

#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/debug.h"
#include "base/task.h"
#include "base/timer.h"
#include "files/string_table.h"
#include "levels/restaurant_info.h"
#include "multiplayer/choose_game_type.h"
#include "multiplayer/game_offer.h"
#include "multiplayer/lan_link.h"
#include "multiplayer/mp_game.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// Indexed directly by the state, so the words have to stay in the order of the state enum, and a
// new state needs its word here.
char const* const kStateWords[] = {"idle",   "choosing", "listening", "connecting",
                                   "paired", "open",     "failed",    "peerleft"};

// A descriptor of -1 means none. Setting it after the close makes a second call harmless, which
// matters because the system may give the same number to another file.
void CloseFd(int* fd) {
    if (*fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

// Digits only, at most digits of them.
bool ReadNumber(std::string const& text, size_t digits, unsigned* value) {
    // The limit on digits also keeps the sum from overflowing: 5 digits reach 99999 at most. Empty
    // text is refused, and the caller's value is written on success only.
    if (text.empty() || text.size() > digits) {
        return false;
    }
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + unsigned(c - '0');
    }
    *value = v;
    return true;
}

// What the player is told of a partner that went: a broken protocol is not a leave.
char const* GoneKey(TPeerLink const* link, char const* leftKey) {
    // The link has to be asked before it is closed; a null link gives the plain leave text.
    return link && link->PeerBrokeProtocol() ? "mplobby_badpeer" : leftKey;
}

std::string Text(str const& s) { return s.c_str() ? std::string(s.c_str(), s.length()) : ""; }

std::vector<TRestaurantSetup*> const& Catalogue() {
    // Without a catalogue the callers get this empty list; it is static because a reference to it
    // is returned.
    static std::vector<TRestaurantSetup*> const sNone;
    return TRestaurantInfo::HasInstance() ? TRestaurantInfo::GetInstance()->mRestaurants : sNone;
}

}  // namespace

// Drives the lobby from the task list. The task may outlive the lobby, so it holds a shared cell
// with the lobby's address, not the address itself; the destructor clears the cell and DoTask then
// answers false without touching the lobby.
class TLanLobby::TLobbyTask : public TTask {
public:
    explicit TLobbyTask(std::shared_ptr<TLanLobby*> lobby) : mLobby(std::move(lobby)) {}
    bool DoTask() override {
        if (!*mLobby) {
            return false;
        }
        (*mLobby)->Poll();
        return true;
    }

private:
    std::shared_ptr<TLanLobby*> mLobby;
};

TLanLobby::TLanLobby(TMPGame* game, TTaskList* tasks)
    : mGame(game), mSelf(std::make_shared<TLanLobby*>(this)) {
    // A task list passed in wins over the platform's. With neither, no task is made and Poll has
    // to be called by the owner.
    if (!tasks && TPlatform::GetInstance()) {
        tasks = TPlatform::GetInstance()->GetTaskList();
    }
    if (tasks) {
        tasks->AdoptTask(new TLobbyTask(mSelf));
    }
}

TLanLobby::~TLanLobby() {
    *mSelf = nullptr;
    // The link is closed only while paired. Once the state is kOpen the running game uses it, so
    // ending the lobby leaves it alone.
    CloseAll(mState == kPaired);
}

void TLanLobby::BindLuaGlobals() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (!script) {
        return;
    }
    lua_State* L = script->GetState();
    lua_pushdirectclosure(L, this, &TLanLobby::HostGame);
    lua_setglobal(L, "LanHostGame");
    lua_pushdirectclosure(L, this, &TLanLobby::JoinGame);
    lua_setglobal(L, "LanJoinGame");
    lua_pushdirectclosure(L, this, &TLanLobby::Cancel);
    lua_setglobal(L, "LanCancel");
    lua_pushdirectclosure(L, this, &TLanLobby::GetStateWord);
    lua_setglobal(L, "LanGetState");
    lua_pushdirectclosure(L, this, &TLanLobby::GetStatusText);
    lua_setglobal(L, "LanGetStatusText");
    lua_pushdirectclosure(L, this, &TLanLobby::GetGameType);
    lua_setglobal(L, "LanGetGameType");
}

str TLanLobby::GetStateWord() const { return kStateWords[mState]; }

str TLanLobby::GetStatusText() const {
    if (!mStatusKey.length()) {
        return "";
    }
    TStringTable* table = TPlatform::GetInstance() ? TPlatform::GetInstance()->GetStringTable()
                                                   : nullptr;
    // Without a string table the bare key is shown and the arguments are dropped.
    if (!table) {
        return mStatusKey;
    }
    str args[3] = {mArgs[0], mArgs[1], mArgs[2]};
    return table->GetString(mStatusKey, 3, args);
}

void TLanLobby::SetStatus(char const* key, str a1, str a2, str a3) {
    mStatusKey = key;
    mArgs[0] = a1;
    mArgs[1] = a2;
    mArgs[2] = a3;
}

void TLanLobby::Fail(char const* key) {
    // This has to come before the new state is set, because the old one decides whether the link
    // is closed.
    CloseAll(mState == kPaired);
    mState = kFailed;
    SetStatus(key);
}

void TLanLobby::CloseAll(bool closeLink) {
    CloseFd(&mListener);
    CloseFd(&mCandidate);
    CloseFd(&mConnecting);
    if (closeLink && mGame) {
        mGame->Close(false, 0);
    }
    // Requests not yet answered are dropped too, so that a later Poll does not act on them for a
    // game that was given up.
    mOpenAsked = false;
    mCreateAsked = false;
}

bool TLanLobby::ParsePort(str const& text, unsigned* port) {
    unsigned value = 0;
    // Port 0 is allowed and lets the system pick a free one, which Listen reads back. So 0 and
    // 8080 pass, while 80, 70000 and empty text are refused, and the caller's port then keeps its
    // value.
    if (!ReadNumber(Text(text), 5, &value) || (value != 0 && (value < 1024 || value > 65535))) {
        return false;
    }
    *port = value;
    return true;
}

bool TLanLobby::ParseAddress(str const& text, uint32_t* address, unsigned* port) {
    std::string const whole = Text(text);
    size_t const colon = whole.find(':');
    std::string const host = whole.substr(0, colon);
    unsigned number = kDefaultPort;
    // Port 0 is refused here, unlike in ParsePort, since there is nothing to connect to. Without a
    // colon the default port stays.
    if (colon != std::string::npos &&
        (!ReadNumber(whole.substr(colon + 1), 5, &number) || number < 1 || number > 65535)) {
        return false;
    }
    uint32_t ip = 0;
    if (host == "localhost") {
        ip = INADDR_LOOPBACK;
    } else {
        size_t start = 0;
        for (int part = 0; part < 4; ++part) {
            size_t const dot = host.find('.', start);
            // The first three parts must end at a dot and the fourth must not: 1.2.3 fails at its
            // third part, 1.2.3.4.5 at its fourth.
            if ((part < 3) == (dot == std::string::npos)) {
                return false;
            }
            unsigned byte = 0;
            std::string const piece =
                host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            // An empty piece, as in 1..2.3, fails in ReadNumber; 256 has few enough digits but is
            // too large for a byte.
            if (!ReadNumber(piece, 3, &byte) || byte > 255) {
                return false;
            }
            ip = (ip << 8) | byte;
            start = dot + 1;
        }
    }
    *address = ip;
    *port = number;
    return true;
}

bool TLanLobby::HostGame(str port, bool random) {
    // Drops whatever was under way, so each new game starts with no sockets or requests left from
    // the last one.
    Cancel();
    if (!ParsePort(port, &mPort)) {
        WriteDbg("LAN lobby: port \"%s\" is not 0 or 1024 to 65535", port.c_str());
        Fail("mplobby_badport");
        return false;
    }
    mState = kChoosing;
    mRandom = random;
    mHosting = true;
    SetStatus("mplobby_choosing");
    // Asked at the next pass: the create-game screen opens in the waiting screen script,
    // which is not waiting while the button that called this runs.
    mCreateAsked = true;
    return true;
}

void TLanLobby::CreateGameResult(bool cancelled, str const& gameType, str const&) {
    // A result that arrives after Cancel, or after the state has moved on, is ignored.
    if (mState != kChoosing) {
        return;
    }
    // A random game that finds no level comes back cancelled at once.
    if ((cancelled && mRandom) || (!cancelled && !gameType.length())) {
        WriteDbg("LAN lobby: no two-player level to host");
        Fail("mplobby_nolevels");
        return;
    }
    // The player closing the screen is not a failure, so the lobby goes back to idle without a
    // message.
    if (cancelled) {
        mState = kIdle;
        SetStatus("");
        return;
    }
    // The host's own choice passes the same check that the joiner runs on the offer, so a type
    // that fails it is never offered.
    std::string const why =
        CheckGameOffer(gameType, TChooseGameType::GetAllLevels(), Catalogue());
    if (!why.empty()) {
        WriteDbg("LAN lobby: the game %s is not hosted: %s", gameType.c_str(), why.c_str());
        Fail("mplobby_unknownlevel");
        return;
    }
    mGameType = gameType;
    Listen();
}

void TLanLobby::Listen() {
    mListener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // With SO_REUSEADDR the port can be bound again while old connections on it are still winding
    // down.
    int const on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(uint16_t(mPort));
    socklen_t length = sizeof(address);
    // The calls run in order and stop at the first that fails, so errno still belongs to that call
    // when the debug line is written. Fail then closes the socket if there is one.
    if (mListener < 0 || setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(mListener, 4) != 0 ||
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        WriteDbg("LAN lobby: cannot listen on port %u: %s", mPort, std::strerror(errno));
        mGameType = "";
        Fail("mplobby_portbusy");
        return;
    }
    // getsockname has put the real port into address. When mPort is 0 this is the one the system
    // picked, and the one the other player has to type.
    mListenPort = ntohs(address.sin_port);
    mState = kListening;
    SetStatus("mplobby_waiting", LocalAddresses(), str::getFormatted("%u", mListenPort),
              TMultiplayer::DescribeGameType(mGameType));
}

// Lists the IPv4 addresses the other player may type, separated by commas. Loopback is left out,
// as it cannot be reached from another machine; it is the answer only when nothing else is found.
str TLanLobby::LocalAddresses() {
    std::string all;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            // An interface may have no address at all, so the null test comes before the family is
            // read.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
                (entry->ifa_flags & IFF_LOOPBACK)) {
                continue;
            }
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                      sizeof(text));
            all += (all.empty() ? "" : ", ") + std::string(text);
        }
        freeifaddrs(list);
    }
    return str((all.empty() ? std::string("127.0.0.1") : all).c_str());
}

// Starts a connection and leaves it to Poll. False means only that the address could not be read;
// a connection that fails at once shows in the state and status, just as one that fails later
// does.
bool TLanLobby::JoinGame(str address) {
    Cancel();
    uint32_t ip = 0;
    unsigned port = 0;
    if (!ParseAddress(address, &ip, &port)) {
        WriteDbg("LAN lobby: \"%s\" is not a.b.c.d or localhost with an optional :port",
                 address.c_str());
        Fail("mplobby_badaddress");
        return false;
    }
    mHosting = false;
    mConnecting = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(ip);
    target.sin_port = htons(uint16_t(port));
    // A connect on a non-blocking socket normally answers EINPROGRESS, which means it is under
    // way. One that succeeds at once takes the same path, and PollConnecting finds it ready.
    if (mConnecting < 0 ||
        (connect(mConnecting, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0 &&
         errno != EINPROGRESS)) {
        WriteDbg("LAN lobby: cannot connect to %s: %s", address.c_str(), std::strerror(errno));
        Fail("mplobby_connectfailed");
        return true;
    }
    mSince = qzPlatformTimer();
    mState = kConnecting;
    SetStatus("mplobby_connecting", address);
    return true;
}

// Brings the lobby back to idle from whatever state it is in; HostGame and JoinGame rely on this
// to start afresh.
void TLanLobby::Cancel() {
    CloseAll(mState == kPaired);
    mState = kIdle;
    mGameType = "";
    mListenPort = 0;
    SetStatus("");
}

// Only notes the request for Poll to answer. PollPaired starts the game with the lobby's own
// mGameType, so the argument is not used; in the idle, failed and peer-left states Poll leads back
// to the main menu.
void TLanLobby::Open(str const& gameType) {
    (void)gameType;
    mOpenAsked = true;
}

void TLanLobby::Poll() {
    unsigned const now = qzPlatformTimer();
    switch (mState) {
        case kChoosing:
            if (mCreateAsked && mGame) {
                // Cleared before the call, so one HostGame opens the screen once and a request
                // made during the call is kept.
                mCreateAsked = false;
                mGame->Call("creategame", mRandom ? "1" : "0", "", nullptr, nullptr);
            }
            break;
        case kListening:
            PollListening(now);
            break;
        case kConnecting:
            // Both halves of joining share this state. While the lobby holds the socket the
            // connection is still being made; once it is -1 the link has it and the host's offer
            // is awaited.
            if (mConnecting >= 0) {
                PollConnecting(now);
            } else {
                PollJoining(now);
            }
            break;
        case kPaired:
            PollPaired();
            break;
        case kOpen:
            // The game has closed its link, so the lobby is free for another one.
            if (!mGame || !mGame->GetLink() || !mGame->GetLink()->IsOpen()) {
                mState = kIdle;
                mGameType = "";
                SetStatus("");
            }
            break;
        default:
            // Not paired: an open asked of the lobby goes back to the menu.
            if (mOpenAsked && mGame) {
                mOpenAsked = false;
                mGame->Call("open", "0", "0", "mainmenu", nullptr);
            }
            break;
    }
}

void TLanLobby::PollListening(unsigned now) {
    // One connection is looked at at a time; others wait in the listen queue until this one is
    // taken or dropped.
    if (mCandidate < 0) {
        mCandidate = accept4(mListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        mCandidateSince = now;
        if (mCandidate < 0) {
            return;
        }
    }
    // The hello is only looked at: the link reads it again as its own first frame.
    unsigned char bytes[2 + TPeerLink::kMaxFrameBytes];
    ssize_t const got = recv(mCandidate, bytes, sizeof(bytes), MSG_PEEK | MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        WriteDbg("LAN lobby: a connection closed before its hello");
        CloseFd(&mCandidate);
        return;
    }
    // Nothing has come yet. The time runs from the accept, so a connection that stays silent
    // cannot hold up the others for longer than kHelloMs.
    if (got < 0) {
        if (now - mCandidateSince >= kHelloMs) {
            WriteDbg("LAN lobby: a connection sent no hello in %u ms: dropped", kHelloMs);
            CloseFd(&mCandidate);
        }
        return;
    }
    // The peeked bytes stay in the socket and come again from the start at the next pass, so each
    // pass needs a fresh decoder.
    TFrameDecoder decoder;
    decoder.Feed(bytes, size_t(got));
    unsigned char const* frame = nullptr;
    unsigned length = 0;
    std::string why;
    TFrameDecoder::EResult const result = decoder.Next(&frame, &length, &why);
    if (result == TFrameDecoder::kNeedMore) {
        // A hello that comes in pieces does not restart the clock; it has to be whole within
        // kHelloMs of the accept.
        if (now - mCandidateSince >= kHelloMs) {
            WriteDbg("LAN lobby: a connection sent no whole hello in %u ms: dropped", kHelloMs);
            CloseFd(&mCandidate);
        }
        return;
    }
    if (result == TFrameDecoder::kFrame) {
        TPeerLink::TFrameCheck check(TPeerLink::kHostId);
        why = check.Check(frame, length);
    }
    // A wrong length from the decoder and a frame refused by the check both end up here; an empty
    // text means the hello is good.
    if (!why.empty()) {
        WriteDbg("LAN lobby: a connection's first frame is refused: %s", why.c_str());
        CloseFd(&mCandidate);
        return;
    }
    std::unique_ptr<TLanLink> link = TLanLink::Open(mCandidate, true);
    // Open has taken the descriptor, and closes it itself when it fails, so it is forgotten here
    // and not closed again.
    mCandidate = -1;
    if (!link || !mGame) {
        return;
    }
    // One partner is enough, so no more connections are taken.
    CloseFd(&mListener);
    mGame->AttachLink(std::move(link));
    // The link has to be attached first, as the offer goes out through the game's link. The joiner
    // stays in PollJoining until this arrives.
    mGame->GetLink()->SendOffer(mGameType);
    mState = kPaired;
    SetStatus("mplobby_paired", mGame->GetName(TPeerLink::kJoinerId));
}

void TLanLobby::PollConnecting(unsigned now) {
    pollfd ready{mConnecting, POLLOUT, 0};
    // A timeout of 0 only looks and does not wait. The socket becomes writable when the attempt is
    // over, whether it worked or not.
    if (poll(&ready, 1, 0) <= 0) {
        if (now - mSince >= kConnectMs) {
            WriteDbg("LAN lobby: no connection in %u ms", kConnectMs);
            Fail("mplobby_connectfailed");
        }
        return;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    // SO_ERROR tells how the attempt ended, with 0 for success. If the query itself fails, error
    // is still 0 and errno is printed instead.
    if (getsockopt(mConnecting, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        WriteDbg("LAN lobby: the connection failed: %s", std::strerror(error ? error : errno));
        Fail("mplobby_connectfailed");
        return;
    }
    std::unique_ptr<TLanLink> link = TLanLink::Open(mConnecting, false);
    mConnecting = -1;
    if (!link || !mGame) {
        Fail("mplobby_connectfailed");
        return;
    }
    mGame->AttachLink(std::move(link));
    // The clock starts again for the wait in PollJoining: the host has kHelloMs from here, however
    // long connecting took.
    mSince = now;
}

void TLanLobby::PollJoining(unsigned now) {
    TPeerLink* link = mGame ? mGame->GetLink() : nullptr;
    // A lost link is tested before the offer, so an offer from a host that has already left is not
    // taken up.
    if (!link || !link->IsOpen() || link->PeerHasLeft()) {
        WriteDbg("LAN lobby: the host left, or was dropped, before its offer");
        // The state is still kConnecting, so Fail does not close the link and it is closed below.
        // GoneKey has to read the link before that.
        Fail(GoneKey(link, "mplobby_connectfailed"));
        if (mGame) {
            mGame->Close(false, 0);
        }
        return;
    }
    if (!link->HasOffer()) {
        if (now - mSince >= kHelloMs) {
            WriteDbg("LAN lobby: no hello and offer from the host in %u ms", kHelloMs);
            Fail("mplobby_connectfailed");
            mGame->Close(false, 0);
        }
        return;
    }
    // The offer comes from another machine, so it is checked against this copy's own levels and
    // catalogue before it becomes mGameType.
    std::string const why =
        CheckGameOffer(link->GetOffer(), TChooseGameType::GetAllLevels(), Catalogue());
    if (!why.empty()) {
        WriteDbg("LAN lobby: the host's game %s is refused: %s", link->GetOffer().c_str(),
                 why.c_str());
        Fail("mplobby_unknownlevel");
        mGame->Close(false, 0);
        return;
    }
    mGameType = link->GetOffer();
    mState = kPaired;
    SetStatus("mplobby_paired", mGame->GetName(TPeerLink::kHostId));
}

void TLanLobby::PollPaired() {
    TPeerLink* link = mGame ? mGame->GetLink() : nullptr;
    bool const gone = !link || !link->IsOpen() || link->PeerHasLeft();
    // A pending open is answered even when the partner has gone: it then leads to the main menu,
    // so the screen that asked is not left waiting.
    if (mOpenAsked) {
        mOpenAsked = false;
        if (gone) {
            mState = kPeerLeft;
            SetStatus(GoneKey(link, "mplobby_peerleft"));
            mGame->Call("open", "0", "0", "mainmenu", nullptr);
            return;
        }
        // Set before the call, so a Cancel made while the game opens finds kOpen and does not
        // close the link the game is starting on.
        mState = kOpen;
        std::string const type = Text(mGameType);
        mGame->Call("open", "1", mHosting ? "1" : "0", type.c_str(), nullptr);
        return;
    }
    // Nobody has asked to open yet, so only the status changes and the link is closed. An Open
    // that comes later is answered by Poll's default case with the main menu.
    if (gone) {
        WriteDbg("LAN lobby: the partner left before the game opened");
        mState = kPeerLeft;
        SetStatus(GoneKey(link, "mplobby_peerleft"));
        if (mGame) {
            mGame->Close(false, 0);
        }
    }
}
