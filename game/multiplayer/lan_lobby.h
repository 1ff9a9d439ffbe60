// The lobby between two copies of the game on one machine or a LAN: the host that pairs them
// over one TCP connection (a TLanLink) and opens their game. It reaches the session only
// through TMPGame::Call; once paired, every record travels over the link the session holds.
//
// Hosting: the create-game call picks the game type, the lobby listens on every IPv4
// interface, holds one accepted connection at a time until its hello (kHelloMs, else it is
// dropped and listening goes on), then hands the link to the session, sends the offer and
// stops listening. Joining: a non-blocking connect (kConnectMs), then the host's hello and
// offer (kHelloMs), and the offer checked against this copy's two-player levels. Nothing here
// blocks: the lobby's task looks at its sockets once a pass.
#pragma once

#include <cstdint>
#include <memory>

#include "base/str.h"
#include "lua/lua_bind.h"
#include "multiplayer/mp_host.h"

class TMPGame;
class TLanLink;
class TTaskList;

class TLanLobby : public TMPHost, public TLuaBoundObject {
public:
    enum EState { kIdle, kChoosing, kListening, kConnecting, kPaired, kOpen, kFailed, kPeerLeft };
    static constexpr unsigned kDefaultPort = 28760;
    static constexpr unsigned kHelloMs = 5000;
    static constexpr unsigned kConnectMs = 10000;

    // game is not owned and must outlive the lobby. The lobby's task goes onto tasks (the
    // platform's when null and there is one; else the owner calls Poll).
    explicit TLanLobby(TMPGame* game, TTaskList* tasks = nullptr);
    // Closes whatever is open, with a bye when paired.
    ~TLanLobby() override;
    TLanLobby(TLanLobby const&) = delete;
    TLanLobby& operator=(TLanLobby const&) = delete;

    // TMPHost: the session asks for the game; the answer comes at the next pass.
    void Open(str const& gameType) override;
    void SetCreateGameDialogBounds(int, int, int, int) override {}
    void CreateGameResult(bool cancelled, str const& gameType, str const& html) override;

    // Lua LanHostGame: the port ("0" for a free one, else 1024 to 65535) and whether the
    // game is random; false when the port is refused. The game is asked for at the next pass.
    bool HostGame(str port, bool random);
    // Lua LanJoinGame: "a.b.c.d", "a.b.c.d:port", "localhost" or "localhost:port".
    bool JoinGame(str address);
    // Lua LanCancel: closes whatever is open, with a bye when paired, and goes idle.
    void Cancel();
    // Lua LanGetState: the state's word.
    str GetStateWord() const;
    // Lua LanGetStatusText: the string-table text of the status with its arguments.
    str GetStatusText() const;
    // Lua LanGetGameType: the game type once paired; "" before.
    str GetGameType() const { return mGameType; }

    EState GetState() const { return mState; }
    // The string-table key of the status; "" when there is none.
    str const& GetStatusKey() const { return mStatusKey; }
    // The port listened on, once listening.
    unsigned GetListenPort() const { return mListenPort; }

    // One look at the sockets and the limits.
    void Poll();

    // The address and port of a join text (the port kDefaultPort unless given); false for
    // anything else. No name is looked up.
    static bool ParseAddress(str const& text, uint32_t* address, unsigned* port);
    // The port field's text: "0" or 1024 to 65535.
    static bool ParsePort(str const& text, unsigned* port);

    // Publishes the six Lua globals.
    void BindLuaGlobals();

private:
    class TLobbyTask;

    void Fail(char const* key);
    void SetStatus(char const* key, str a1 = str(), str a2 = str(), str a3 = str());
    // Closes the sockets the lobby holds; the session's link, when closeLink, with a bye.
    void CloseAll(bool closeLink);
    void Listen();
    void PollListening(unsigned now);
    void PollConnecting(unsigned now);
    void PollJoining(unsigned now);
    void PollPaired();
    // This machine's IPv4 addresses but loopback, ", " between; the loopback one without any.
    static str LocalAddresses();

    TMPGame* mGame;
    // Shared with the lobby's task, which stops once it reads null.
    std::shared_ptr<TLanLobby*> mSelf;
    EState mState = kIdle;
    str mStatusKey;
    str mArgs[3];
    str mGameType;
    bool mRandom = false;
    bool mHosting = false;
    bool mOpenAsked = false;
    bool mCreateAsked = false;
    unsigned mPort = kDefaultPort;
    unsigned mListenPort = 0;
    int mListener = -1;
    // An accepted connection not yet past its hello, and since when.
    int mCandidate = -1;
    unsigned mCandidateSince = 0;
    // The joiner's socket while it connects, and when that began; then when the link came.
    int mConnecting = -1;
    unsigned mSince = 0;
};
