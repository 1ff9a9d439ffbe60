// The LAN lobby with a real session, catalogue, two-player level and window script, the test
// playing the other copy with raw frames over 127.0.0.1 and moving the platform timer by
// hand: hosting, joining, the limits, and the addresses, ports and offers it refuses.
#include "multiplayer/lan_lobby.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/task.h"
#include "files/string_table.h"
#include "frontend/ui_utilities.h"
#include "levels/levels_fixture.h"
#include "multiplayer/choose_game_type.h"
#include "multiplayer/lan_link.h"
#include "multiplayer/link_peer.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "play/game.h"
#include "support/manual_timer.h"

namespace {

using namespace qztest;

// Drives the lobby through its Lua calls (LanHostGame, LanJoinGame, LanCancel) and checks the
// state word, the status key and the frames that reach the other end. After such a call the lobby
// moves on only when Pass runs the idle tasks, so a test acts, passes, then looks. LanLobbyTest
// prepares the level, restaurants and session; TOtherCopy and TListener supply the far end,
// connecting to a hosting lobby or accepting a joining one. Sockets run in real time while the
// lobby's clock is manual, so waits are loops of passes with short sleeps, and time limits fire
// only after mTimer.Advance.
char const kLevel[] = "downloads/_default/mplevels/_default/l3.xml";
// The level's path, a restaurant and three numbers, split by colons. 0, 1 and 2 are the values
// SetUp writes for mpShift, for mpTableType and mpLayout, and for difficulty, so this is the one
// offer in the refusal table that is taken.
char const kType[] = "downloads/_default/mplevels/_default/l3.xml:prehistoric:0,1,2";

// The other copy's end: a TCP socket that writes frames and reads them back whole.
class TOtherCopy {
public:
    TOtherCopy() = default;
    // Takes over the descriptor, which the destructor closes; the caller must not close it too,
    // nor copy this object.
    explicit TOtherCopy(int fd) : mFd(fd) {}
    ~TOtherCopy() {
        if (mFd >= 0) {
            close(mFd);
        }
    }
    // Connects to 127.0.0.1:port; false when refused.
    bool Connect(unsigned port) {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        return connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    void Send(TPeerLink::EFrameKind kind, std::string const& body) {
        std::string const bytes = TLanLink::WriteFrame(kind, body.data(), unsigned(body.size()));
        // MSG_NOSIGNAL turns a write to a closed connection into a failed check instead of a
        // SIGPIPE that would kill the test program. ASSERT_EQ leaves only this helper; the calling
        // test goes on.
        ASSERT_EQ(send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    void Hello(unsigned char id, std::string const& name) {
        Send(TPeerLink::kHello, std::string(1, char(id)) + name);
    }
    // The frames read so far but keepalives, "EOF" once the stream ended.
    std::vector<std::string> Said() {
        char buf[8192];
        ssize_t got;
        // MSG_DONTWAIT ends the loop with -1 when nothing is waiting and with 0 once the other end
        // has closed. TCP keeps no frame borders, so the bytes go through the decoder, which holds
        // a partial frame until a later call.
        while ((got = recv(mFd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
            mDecoder.Feed(buf, size_t(got));
        }
        unsigned char const* frame;
        unsigned length;
        std::string why;
        while (mDecoder.Next(&frame, &length, &why) == TFrameDecoder::kFrame) {
            std::string const text(reinterpret_cast<char const*>(frame), length);
            // Keepalives depend on timing, so leaving them out lets tests compare exact lists.
            if (text != std::string(1, char(TPeerLink::kKeepalive))) {
                mSaid.push_back(text);
            }
        }
        // recv returns 0 again on each call after the close; the check on the last entry keeps a
        // single "EOF".
        if (got == 0 && (mSaid.empty() || mSaid.back() != "EOF")) {
            mSaid.push_back("EOF");
        }
        return mSaid;
    }
    int mFd = -1;

private:
    TFrameDecoder mDecoder;
    std::vector<std::string> mSaid;
};

// A listening socket on a port the kernel picks.
struct TListener {
    TListener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // sin_port is still 0 here, which asks the kernel for a free port; getsockname then reads
        // back the one it chose.
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fd, 4);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~TListener() { close(fd); }
    int fd;
    unsigned port;
};

// A hello as Said returns it: kind byte, id byte, name, without the length that goes before it on
// the wire. Hello(2, "Bob") is five bytes.
std::string Hello(unsigned char id, std::string const& name) {
    return std::string(1, char(TPeerLink::kHello)) + char(id) + name;
}
std::string Offer(std::string const& type) { return std::string(1, char(TPeerLink::kOffer)) + type; }
// A bye has no body, so the kind byte is the whole frame.
std::string const kBye(1, char(TPeerLink::kBye));

class LanLobbyTest : public LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        // The counter is static and outlives the test, so its value is kept here and put back in
        // TearDown.
        mObjectsCreated = TGame::mGameObjectsCreated;
        TGame::mGameObjectsCreated = 0;
        WriteInfo("prehistoric", Info("prehistoric", 1, "<layout type=\"1\"/>"));
        WriteInfo("future", Info("future", 2, "<layout type=\"2\"/>"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        // Only mplobby_waiting gets a text, because the hosting test looks for the port inside the
        // filled-in sentence. Other statuses are compared by key and need no entry.
        mPlatform.WriteAsset(
            "sheet.xml",
            "<Workbook><Worksheet Name=\"s\"><Table><Row><Cell><Data Type=\"String\">"
            "mplobby_waiting</Data></Cell><Cell><Data Type=\"String\">On %1% port %2%: %3%"
            "</Data></Cell></Row></Table></Worksheet></Workbook>");
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->MergeStringTable("sheet.xml"));
        // Must be written before the PreLoadLevels loop below, which gathers the levels that can
        // be hosted or accepted.
        mPlatform.WriteAsset(kLevel,
                             "<dataroot><endless><mpShift>0</mpShift><mpTableType>1</mpTableType>"
                             "<mpLayout>1</mpLayout><difficulty>2</difficulty></endless></dataroot>");
        // Counts its own runs, so a test can set gLoaderRan to 0 and check that opening the game
        // ran the loader exactly once.
        mPlatform.WriteAsset("scripts/mploader.lua", "gLoaderRan = (gLoaderRan or 0) + 1");
        while (TChooseGameType::PreLoadLevels()) {
        }
        UIUtilities::RegisterUtilities();
        // A script that waits for messages forever, so it does not finish by itself during a test.
        Windows()->DoLuaString(mScreen, "return function() while true do WaitForMessage() end end");
        mMultiplayer = TMultiplayer::CreateInstance();
        mLobby = mMultiplayer->GetLobby();
        ASSERT_EQ(mMultiplayer->GetMPGame()->GetHost(), mLobby);
    }
    // Undoes SetUp, with the base class last because the steps before it still use its windows and
    // platform.
    void TearDown() override {
        Windows()->ClearDestroyedWindows();
        TChooseGameType::ReleaseLevels();
        TMultiplayer::Release();
        TGame::mGameObjectsCreated = mObjectsCreated;
        LevelsTest::TearDown();
    }
    // Idle passes of the platform's tasks: the lobby's and the link's.
    static void Pass(int count = 1) {
        for (int i = 0; i < count; ++i) {
            TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kContextIdle);
        }
    }
    // Passes until the lobby's state is the word, at most a few hundred (sockets on
    // 127.0.0.1 need a moment, the timer does not move).
    bool PassUntil(char const* word) {
        // Each round sleeps 200 microseconds, so 500 rounds give the sockets at least 100 ms of
        // real time. The manual clock stands still meanwhile, so no time limit can run out during
        // the wait.
        for (int i = 0; i < 500 && Lua("return LanGetState()") != word; ++i) {
            Pass();
            usleep(200);
        }
        // Asked again because the last pass of the loop may be the one that reached the state.
        return Lua("return LanGetState()") == word;
    }
    std::string Status() { return std::string(mLobby->GetStatusKey().c_str()); }
    // Hosts a random game on a free port; its port.
    unsigned Host() {
        EXPECT_EQ(Lua("return LanHostGame('0', true)"), "true");
        EXPECT_EQ(Lua("return LanGetState()"), "choosing");
        Pass();
        EXPECT_EQ(Lua("return LanGetState()"), "listening");
        return mLobby->GetListenPort();
    }
    // Joins the test's listener; the accepted end, once the lobby's hello came.
    int Join(TListener const& host) {
        EXPECT_EQ(Lua("return LanJoinGame('127.0.0.1:" + std::to_string(host.port) + "')"),
                  "true");
        // accept blocks and comes before any pass, so it relies on LanJoinGame having started the
        // connection itself.
        int const fd = accept(host.fd, nullptr, nullptr);
        EXPECT_GE(fd, 0);
        // The link appears only once a pass has noticed that the connection is up.
        for (int i = 0; i < 100 && !mMultiplayer->GetMPGame()->GetLink(); ++i) {
            Pass();
            usleep(200);
        }
        return fd;
    }

    // Moves only through Advance, which lets a test stop one millisecond short of a limit.
    ManualTimer mTimer{1000};
    // Both pointers belong to the session that TMultiplayer::Release ends in TearDown; nothing
    // here deletes them.
    TMultiplayer* mMultiplayer = nullptr;
    TLanLobby* mLobby = nullptr;
    int mObjectsCreated = 0;
};

TEST_F(LanLobbyTest, HostingPairsWithAHelloSendsTheOfferAndOpensAsHost) {
    mSettings->CreateNewUser("Ann");
    unsigned const port = Host();
    ASSERT_GT(port, 0u);
    // The free port the kernel gave, and the game, are shown.
    std::string const status = Lua("return LanGetStatusText()");
    EXPECT_NE(status.find("port " + std::to_string(port) + ": "), std::string::npos) << status;
    EXPECT_NE(status.find(TMultiplayer::DescribeGameType(kType).c_str()), std::string::npos);

    TOtherCopy joiner;
    ASSERT_TRUE(joiner.Connect(port));
    joiner.Hello(TPeerLink::kJoinerId, "Bob");
    ASSERT_TRUE(PassUntil("paired"));
    // Exactly two frames, the hello before the offer: the joiner learns who hosts before what is
    // to be played.
    EXPECT_EQ(joiner.Said(), (std::vector<std::string>{Hello(1, "Ann"), Offer(kType)}));
    EXPECT_EQ(Lua("return LanGetGameType()"), kType);
    // Paired: listening stopped, so another copy is refused.
    TOtherCopy late;
    EXPECT_FALSE(late.Connect(port));

    Lua("gLoaderRan = 0; LaunchMultiplayer(LanGetGameType())");
    // LaunchMultiplayer only asks for the open; the state changes in the next pass, outside the
    // script call.
    EXPECT_EQ(Lua("return LanGetState()"), "paired");
    Pass();
    EXPECT_EQ(Lua("return LanGetState()"), "open");
    EXPECT_EQ(Lua("return GetHostingGame()"), "true");
    EXPECT_EQ(Lua("return gLoaderRan"), "1");
    EXPECT_EQ(std::string(mSettings->mOneOffLevelName.c_str()), kLevel);

    // The session's close says bye and the lobby is idle again.
    mMultiplayer->CloseGame();
    Pass();
    EXPECT_EQ(Lua("return LanGetState()"), "idle");
    EXPECT_EQ(joiner.Said().back(), "EOF");
}

TEST_F(LanLobbyTest, JoiningTakesTheHostsOfferAndOpensAsJoiner) {
    mSettings->CreateNewUser("Bob");
    TListener listener;
    TOtherCopy host(Join(listener));
    // Having a link is not enough for a joiner: it stays "connecting" until the host's hello and
    // offer have both come.
    EXPECT_EQ(Lua("return LanGetState()"), "connecting");
    EXPECT_EQ(host.Said(), (std::vector<std::string>{Hello(2, "Bob")}));
    host.Hello(TPeerLink::kHostId, "Ann");
    host.Send(TPeerLink::kOffer, kType);
    ASSERT_TRUE(PassUntil("paired"));
    EXPECT_EQ(Lua("return LanGetGameType()"), kType);
    Lua("gLoaderRan = 0; LaunchMultiplayer(LanGetGameType())");
    Pass();
    EXPECT_EQ(Lua("return LanGetState()"), "open");
    EXPECT_EQ(Lua("return GetHostingGame()"), "false");
    EXPECT_EQ(Lua("return gLoaderRan"), "1");
}

TEST_F(LanLobbyTest, ASilentConnectionIsDroppedAfterFiveSecondsAndListeningGoesOn) {
    unsigned const port = Host();
    TOtherCopy silent;
    ASSERT_TRUE(silent.Connect(port));
    // Lets the lobby accept the connection at the present clock time, so that the limit is counted
    // from here. The steps of kHelloMs - 1 and then 1 land on both sides of it.
    Pass(3);
    mTimer.Advance(TLanLobby::kHelloMs - 1);
    Pass();
    EXPECT_TRUE(silent.Said().empty());
    mTimer.Advance(1);
    // The drop writes exactly one debug line, and nothing else in that pass writes any.
    EXPECT_EQ(DebugLines([] { Pass(); }), 1);
    EXPECT_EQ(silent.Said(), std::vector<std::string>{"EOF"});
    EXPECT_EQ(Lua("return LanGetState()"), "listening");

    // A connection whose first frame is not a hello is dropped at once.
    TOtherCopy rude;
    ASSERT_TRUE(rude.Connect(port));
    rude.Send(TPeerLink::kMessage, "hi");
    // The bytes need real time to arrive, hence the loop, but the clock is not moved: the drop
    // comes from the wrong frame and not from the limit.
    for (int i = 0; i < 100 && rude.Said().empty(); ++i) {
        Pass();
        usleep(200);
    }
    EXPECT_EQ(rude.Said(), std::vector<std::string>{"EOF"});

    TOtherCopy joiner;
    ASSERT_TRUE(joiner.Connect(port));
    joiner.Hello(TPeerLink::kJoinerId, "Bob");
    EXPECT_TRUE(PassUntil("paired"));
}

TEST_F(LanLobbyTest, APartnerLeavingBeforeTheOpenIsShownAndTheOpenGoesBackToTheMenu) {
    // The inner block ends the joiner's life: its destructor closes the socket without a bye, and
    // that alone must count as leaving.
    unsigned const port = Host();
    {
        TOtherCopy joiner;
        ASSERT_TRUE(joiner.Connect(port));
        joiner.Hello(TPeerLink::kJoinerId, "Bob");
        ASSERT_TRUE(PassUntil("paired"));
    }
    ASSERT_TRUE(PassUntil("peerleft"));
    EXPECT_EQ(Status(), "mplobby_peerleft");
    // The launch is still accepted after the partner has gone; the pass that would open the game
    // finds no partner and leaves multiplayer.
    Lua("LaunchMultiplayer(LanGetGameType())");
    Pass();
    EXPECT_FALSE(mMultiplayer->InMultiplayer());
    Lua("LanCancel()");
    EXPECT_EQ(Lua("return LanGetState()"), "idle");
}

TEST_F(LanLobbyTest, APartnerBreakingTheProtocolIsToldApartFromOneThatLeft) {
    // Paired hosts: each fault ends the link and says so, where a plain leave says "peerleft".
    struct {
        char const* what;
        std::string bytes;
        char const* status;
    } const cases[] = {
        {"unknown kind", TLanLink::WriteFrame(TPeerLink::EFrameKind(9), "x", 1), "mplobby_badpeer"},
        {"second hello", TLanLink::WriteFrame(TPeerLink::kHello, "\x02Bob", 4), "mplobby_badpeer"},
        {"length 0", std::string(2, '\0'), "mplobby_badpeer"},
        {"zero byte in a chat", TLanLink::WriteFrame(TPeerLink::kChat, "a\0b", 3),
         "mplobby_badpeer"},
        {"bye", TLanLink::WriteFrame(TPeerLink::kBye, "", 0), "mplobby_peerleft"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned const port = Host();
        TOtherCopy joiner;
        ASSERT_TRUE(joiner.Connect(port));
        joiner.Hello(TPeerLink::kJoinerId, "Bob");
        ASSERT_TRUE(PassUntil("paired"));
        // The bytes are already framed, so they go straight to the socket; TOtherCopy::Send would
        // wrap them a second time.
        ASSERT_EQ(send(joiner.mFd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
                  ssize_t(c.bytes.size()));
        testing::internal::CaptureStderr();
        bool const ended = PassUntil("peerleft");
        // Capturing ends before the assertion, since a failed ASSERT_TRUE returns at once and
        // would leave standard error captured.
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_EQ(Status(), c.status);
        // Takes the lobby back to idle so that the next round can host again.
        Lua("LanCancel()");
    }

    // A joiner whose host breaks the protocol before its offer.
    TListener listener;
    TOtherCopy host(Join(listener));
    host.Hello(TPeerLink::kHostId, "Ann");
    // Before the pairing the same kind of fault gives "failed" instead of "peerleft", with the
    // same status key.
    host.Send(TPeerLink::kMessage, std::string("a\0b", 3));
    testing::internal::CaptureStderr();
    bool const failed = PassUntil("failed");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    EXPECT_EQ(Status(), "mplobby_badpeer");
}

TEST_F(LanLobbyTest, AClosedPortOrASilentHostFailsTheJoin) {
    unsigned closed;
    {
        // Bound only to learn a port number; once the block closes it nobody listens there and the
        // connection is refused.
        TListener gone;
        closed = gone.port;
    }
    Lua("LanJoinGame('127.0.0.1:" + std::to_string(closed) + "')");
    EXPECT_TRUE(PassUntil("failed"));
    EXPECT_EQ(Status(), "mplobby_connectfailed");

    // Connected, but no hello and offer within five seconds.
    TListener listener;
    TOtherCopy host(Join(listener));
    // The whole limit passes in one step, so a single pass is enough to fail the join.
    mTimer.Advance(TLanLobby::kHelloMs);
    Pass();
    EXPECT_EQ(Lua("return LanGetState()"), "failed");
    EXPECT_EQ(Status(), "mplobby_connectfailed");
}

TEST_F(LanLobbyTest, OffersOutsideTheJoinersLevelsAreRefusedWithABye) {
    struct {
        std::string offer;
        bool taken;
    } const cases[] = {
        {"downloads/_default/mplevels/_default/other.xml:prehistoric:0,1,2", false},
        {"user:prefs.dat:prehistoric:0,0,0", false},
        {std::string(kLevel) + ":prehistoric:1,1,2", false},
        {std::string(kLevel) + ":nowhere:0,1,2", false},
        {std::string(kLevel) + ":future:0,1,2", false},
        {kType, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.offer);
        TListener listener;
        TOtherCopy host(Join(listener));
        host.Hello(TPeerLink::kHostId, "Ann");
        host.Send(TPeerLink::kOffer, c.offer);
        ASSERT_TRUE(PassUntil(c.taken ? "paired" : "failed"));
        if (!c.taken) {
            EXPECT_EQ(Status(), "mplobby_unknownlevel");
            std::vector<std::string> const said = host.Said();
            // Guards the size() - 2 below, which would wrap round on a shorter list.
            ASSERT_GE(said.size(), 2u);
            EXPECT_EQ(said[said.size() - 2], kBye);
            EXPECT_EQ(said.back(), "EOF");
        }
        Lua("LanCancel()");
    }
}

TEST_F(LanLobbyTest, AddressesPortsAndAHeldPortAreCheckedBeforeAnythingOpens) {
    struct {
        char const* text;
        bool taken;
        uint32_t address;
        unsigned port;
    } const addresses[] = {
        {"example.org", false, 0, 0},        {"1.2.3", false, 0, 0},
        {"1.2.3.4:70000", false, 0, 0},      {"256.1.1.1", false, 0, 0},
        {"1.2.3.4.5", false, 0, 0},          {"1.2.3.4:", false, 0, 0},
        {"", false, 0, 0},                   {"1.2.3.4:0", false, 0, 0},
        {"127.0.0.1", true, 0x7f000001, 28760}, {"localhost:28761", true, 0x7f000001, 28761},
        {"10.0.0.255:1", true, 0x0a0000ff, 1},
    };
    for (auto const& c : addresses) {
        SCOPED_TRACE(c.text);
        uint32_t address = 0;
        unsigned port = 0;
        EXPECT_EQ(TLanLobby::ParseAddress(c.text, &address, &port), c.taken);
        if (c.taken) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(port, c.port);
        }
    }
    EXPECT_EQ(DebugLines([&] { Lua("LanJoinGame('example.org')"); }), 1);
    EXPECT_EQ(Status(), "mplobby_badaddress");

    struct {
        char const* text;
        bool taken;
    } const ports[] = {{"0", true},     {"1024", true},  {"28760", true}, {"65535", true},
                       {"1023", false}, {"65536", false}, {"-1", false},  {"", false},
                       {"12ab", false}, {"999999", false}};
    for (auto const& c : ports) {
        SCOPED_TRACE(c.text);
        unsigned port = 0;
        EXPECT_EQ(TLanLobby::ParsePort(c.text, &port), c.taken);
    }
    Lua("LanHostGame('80', true)");
    EXPECT_EQ(Status(), "mplobby_badport");

    TListener held;
    // The text is a valid port, so the call itself finds nothing wrong; the clash shows only when
    // the pass tries to listen.
    Lua("LanHostGame('" + std::to_string(held.port) + "', true)");
    testing::internal::CaptureStderr();
    Pass();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lua("return LanGetState()"), "failed");
    EXPECT_EQ(Status(), "mplobby_portbusy");
}

TEST_F(LanLobbyTest, NoLevelToHostIsSaid) {
    // Empties the catalogue that SetUp filled. The missing level is noticed in the pass that
    // chooses the game, not in LanHostGame.
    TChooseGameType::ReleaseLevels();
    Lua("LanHostGame('0', true)");
    testing::internal::CaptureStderr();
    Pass();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lua("return LanGetState()"), "failed");
    EXPECT_EQ(Status(), "mplobby_nolevels");
}

}  // namespace
