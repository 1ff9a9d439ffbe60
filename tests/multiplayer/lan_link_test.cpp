// The LAN link over real TCP sockets on 127.0.0.1, the platform timer moved by hand: two
// ends, frames cut anywhere, a slow reader, the keepalive, the partner's health and silence,
// and every bad frame a partner may send ending the link.
#include "multiplayer/lan_link.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "multiplayer/link_peer.h"
#include "support/manual_timer.h"

namespace {

using namespace qztest;

// The raw end of a TCP pair: writes bytes as they are and reads back whole frames.
class TStreamPeer : public TRawPeer {
public:
    // The descriptor goes to the base class for writing and closing, and is kept here for reading.
    explicit TStreamPeer(int fd) : TRawPeer(fd), mFd(fd) {}
    // Puts the length and the kind before the body. Frame sends bytes unchanged, so tests use it
    // directly for cut or malformed frames.
    void Send(TPeerLink::EFrameKind kind, std::string const& body) {
        Frame(TLanLink::WriteFrame(kind, body.data(), unsigned(body.size())));
    }
    // The body is one id byte followed by the name, with no terminator: the frame's length ends
    // the name.
    void Hello(unsigned char id, std::string const& name) {
        Send(TPeerLink::kHello, std::string(1, char(id)) + name);
    }
    // Reads at most most bytes of what waits.
    void Take(size_t most) {
        while (most > 0) {
            char buf[8192];
            // Both ends run in one thread, so a read that waited would hang the test. With nothing
            // there recv gives -1 and the loop ends; 0 means that the other side closed.
            ssize_t const got = recv(mFd, buf, std::min(most, sizeof(buf)), MSG_DONTWAIT);
            if (got <= 0) {
                if (got == 0) {
                    mFrames.push_back("EOF");
                }
                return;
            }
            // A piece of a frame stays in the decoder until later reads complete it, so Take may
            // stop at any byte.
            mDecoder.Feed(buf, size_t(got));
            most -= size_t(got);
        }
    }
    // Every whole frame read so far (kind byte and payload), "EOF" once the stream ended;
    // with read, after reading all that waits.
    std::vector<std::string> Frames(bool read = true) {
        if (read) {
            // The largest size_t stands for no limit: the loop then ends when the socket has no
            // more to give.
            Take(size_t(-1));
        }
        unsigned char const* frame;
        unsigned length;
        std::string why;
        while (mDecoder.Next(&frame, &length, &why) == TFrameDecoder::kFrame) {
            // The frame is copied at once, as the pointer leads into the decoder and need not hold
            // past the next call.
            mFrames.push_back(std::string(reinterpret_cast<char const*>(frame), length));
        }
        // The decoder also stops at a malformed frame and then gives a reason. An empty one shows
        // that it merely ran out of bytes.
        EXPECT_EQ(why, "");
        // The list is the whole history since the peer was made, not just the frames of this call;
        // counts taken from it add up.
        return mFrames;
    }
    // The frames but keepalives.
    std::vector<std::string> Said(bool read = true) {
        std::vector<std::string> said;
        for (std::string const& frame : Frames(read)) {
            // A keepalive has no payload, so its whole frame is the kind byte.
            if (frame != std::string(1, char(TPeerLink::kKeepalive))) {
                said.push_back(frame);
            }
        }
        return said;
    }
    int Fd() const { return mFd; }

private:
    int mFd;
    TFrameDecoder mDecoder;
    std::vector<std::string> mFrames;
};

class LanLinkTest : public testing::Test {
protected:
    // Open takes over the descriptor: a refused one is closed and gives null, and an accepted one
    // belongs to the link.
    std::unique_ptr<TLanLink> Link(int fd, bool host) { return TLanLink::Open(fd, host); }

    // Time starts at 1000 ms and moves just by Advance, so the tests can name exact times.
    qztest::ManualTimer mTimer{1000};
    // The links get these by pointer. As members of the fixture they outlive the links, which are
    // locals of the tests.
    TRecordingNotify mHostNotify;
    TRecordingNotify mJoinNotify;
};

// Drives two real links against each other: the hellos, each kind of message, then the host's
// close, whose leave must come after all that was sent before it.
TEST_F(LanLinkTest, TwoEndsCarryEveryKindByteExact) {
    TTcpPair pair;
    ASSERT_TRUE(pair.ok);
    std::unique_ptr<TLanLink> host = Link(pair.a, true);
    std::unique_ptr<TLanLink> join = Link(pair.b, false);
    ASSERT_TRUE(host && join);
    std::vector<std::string> chats;
    // Chat comes through this receiver and not through the notify object, so its place among the
    // messages is not recorded.
    join->SetChatReceiver([&](unsigned char sender, str const& text) {
        chats.push_back(std::to_string(sender) + " " + text.c_str());
    });

    // Control bytes go, then the name is cut to 64 bytes.
    std::string const longName = "Jo\x01\x1f\x7f" + std::string(100, 'n');
    // Start sends the hello itself. The tab falls out of the name, which arrives as "Hostess".
    host->Start(&mHostNotify, "Host\tess", nullptr);
    join->Start(&mJoinNotify, str(longName.c_str()), nullptr);
    // Both hellos were sent by Start, so one pass on each side is enough for the two to meet.
    host->Poll();
    join->Poll();
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2"}));
    EXPECT_EQ(mJoinNotify.What(), (Texts{"enters 1"}));
    // Both ends must agree on the players: the host is id 1 at index 0, the joiner id 2 at index
    // 1. Each name is cleaned alike for its owner and for the partner.
    for (TLanLink* link : {host.get(), join.get()}) {
        EXPECT_EQ(link->GetPlayerCount(), 2);
        EXPECT_EQ(link->GetPlayerId(0), 1);
        EXPECT_EQ(link->GetPlayerId(1), 2);
        EXPECT_EQ(std::string(link->GetName(1).c_str()), "Hostess");
        EXPECT_EQ(std::string(link->GetName(2).c_str()), "Jo" + std::string(62, 'n'));
    }
    // The partner's address is known, the own one is not.
    EXPECT_EQ(std::string(join->GetAddress(1).c_str()), "127.0.0.1:" + std::to_string(pair.port));
    EXPECT_EQ(std::string(join->GetAddress(2).c_str()), "");
    EXPECT_EQ(std::string(host->GetAddress(2).c_str()).rfind("127.0.0.1:", 0), 0u);

    // Every byte value but 0, in the smallest and the largest message.
    std::string every;
    while (every.size() < TPeerLink::kMaxMessageBytes) {
        // The values run from 1 to 255 and begin again at 1: index 254 gives 255 and index 255
        // gives 1. Zero is left out because a message may not hold it.
        every += char(1 + every.size() % 255);
    }
    EXPECT_TRUE(host->SendGameMessage(str("\xff")));
    EXPECT_TRUE(host->SendGameMessage(str(every.c_str(), every.size())));
    EXPECT_TRUE(host->SendChatMessage("hi there"));
    // Offers go from the host to the joiner, once. The sending side refuses the joiner's offer, a
    // second offer and an empty chat line itself, so none of them reaches the partner to end the
    // link.
    EXPECT_FALSE(join->SendOffer("levels/a.xml:r:0,0,0"));
    EXPECT_TRUE(host->SendOffer("levels/a.xml:r:0,0,0"));
    EXPECT_FALSE(host->SendOffer("levels/a.xml:r:0,0,0"));
    EXPECT_FALSE(host->SendChatMessage(""));
    EXPECT_TRUE(join->SendGameMessage("back"));
    host->Poll();
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "message 2 back"}));
    // Closing must not lose what was sent: the joiner has not polled since the handshake, so all
    // the host's messages still wait for it.
    host->Close();
    // More passes than needed, to show that the leave is reported once.
    for (int i = 0; i < 3; ++i) {
        join->Poll();
    }
    EXPECT_EQ(mJoinNotify.What(), (Texts{"enters 1", "message 1 \xff", "message 1 " + every,
                                         "leaves 1"}));
    EXPECT_EQ(chats, (std::vector<std::string>{"1 hi there"}));
    EXPECT_TRUE(join->HasOffer());
    EXPECT_EQ(std::string(join->GetOffer().c_str()), "levels/a.xml:r:0,0,0");
    EXPECT_FALSE(join->SendGameMessage("anyone?"));
}

TEST_F(LanLinkTest, FramesCutAnywhereArriveWhole) {
    TTcpPair pair;
    TStreamPeer peer(pair.b);
    std::unique_ptr<TLanLink> join = Link(pair.a, false);
    join->Start(&mJoinNotify, "J", nullptr);
    // A frame is two length bytes, the kind and the payload. These three take 7, 6 and 3 bytes, 16
    // in all.
    std::string bytes = TLanLink::WriteFrame(TPeerLink::kHello, "\x01Hal", 4) +
                        TLanLink::WriteFrame(TPeerLink::kMessage, "one", 3) +
                        TLanLink::WriteFrame(TPeerLink::kMessage, "", 0);
    // One byte a pass: nothing until a frame is whole, then it at once.
    std::vector<size_t> seen;
    // DebugLines runs the function and gives the number of debug lines it wrote. An unfinished
    // frame is normal, so none may appear.
    EXPECT_EQ(DebugLines([&] {
                  for (char byte : bytes) {
                      peer.Frame(std::string(1, byte));
                      join->Poll();
                      seen.push_back(mJoinNotify.mReports.size());
                  }
              }),
              0);
    std::vector<size_t> expected(bytes.size(), 0);
    for (size_t i = 6; i < expected.size(); ++i) {
        // The frames are whole at their 7th, 13th and 16th byte, which are indices 6, 12 and 15;
        // the number of reports goes up at exactly these.
        expected[i] = i < 12 ? 1 : i < 15 ? 2 : 3;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(mJoinNotify.What(), (Texts{"enters 1", "message 1 one", "message 1 "}));
    EXPECT_TRUE(join->IsOpen());
}

// A partner that reads slowly gets every byte in order: what the socket did not take, part of
// a frame included, goes on later passes.
TEST_F(LanLinkTest, ASendFinishesOverSeveralPassesToASlowReader) {
    TTcpPair pair;
    // Small buffers on both sides make the kernel accept little, so the rest has to wait in the
    // link's own queue. They are set before the first byte is sent.
    int const small = 4096;
    ASSERT_EQ(setsockopt(pair.a, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
    ASSERT_EQ(setsockopt(pair.b, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)), 0);
    TStreamPeer peer(pair.b);
    std::unique_ptr<TLanLink> host = Link(pair.a, true);
    host->Start(&mHostNotify, "H", nullptr);
    std::vector<std::string> sent;
    // Sends without a pass in between until 20000 bytes wait. The limit of 1000 rounds stops the
    // test should the queue not grow.
    for (int i = 0; host->GetQueuedBytes() < 20000; ++i) {
        ASSERT_LT(i, 1000);
        // Lengths differ by up to 6 bytes and the letter changes with each message, so a lost,
        // doubled or swapped piece shows up in the comparison.
        std::string const text(TPeerLink::kMaxMessageBytes - i % 7, char('a' + i % 26));
        ASSERT_TRUE(host->SendGameMessage(str(text.c_str(), text.size())));
        sent.push_back(std::string(1, char(TPeerLink::kMessage)) + text);
    }
    // At up to 4099 bytes a frame, 20000 bytes need at least five frames, the first of them
    // perhaps sent in part.
    EXPECT_GT(host->GetQueuedFrames(), 3u);
    int passes = 0;
    std::vector<std::string> got;
    // One more than the messages, for the hello that went out first.
    while (got.size() < sent.size() + 1) {
        ASSERT_LT(++passes, 500);
        // The kernel moves the bytes in its own time.
        pollfd readable = {peer.Fd(), POLLIN, 0};
        // Waits at most 100 ms for bytes. A timeout is no failure; the loop goes round again, up
        // to 500 passes.
        poll(&readable, 1, 100);
        // 3000 bytes are less than one of these messages, so reads end inside frames. The pass
        // that follows lets the link refill the room just made.
        peer.Take(3000);
        host->Poll();
        // Decodes what Take has read without reading more; otherwise the peer would empty the
        // socket and no longer be slow.
        got = peer.Said(false);
    }
    EXPECT_EQ(host->GetQueuedFrames(), 0u);
    EXPECT_GT(passes, 3);
    ASSERT_EQ(got.size(), sent.size() + 1);
    // The hello's kind, the host's id and its name. The explicit length fixes the string at these
    // three bytes.
    EXPECT_EQ(got[0], std::string("\x01\x01H", 3));
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(got[i + 1], sent[i]) << i;
    }
    // The peer sent no hello, so nobody has entered, yet the host's messages were queued and
    // delivered all the same.
    EXPECT_EQ(mHostNotify.What(), Texts{});
}

// A partner that reads nothing is dropped once 256 KB wait beyond what the kernel took: one
// line, its leave at once, and nothing more goes out.
TEST_F(LanLinkTest, APartnerThatNeverReadsIsDroppedPastTheQueuesBytes) {
    TTcpPair pair;
    TStreamPeer peer(pair.b);
    std::unique_ptr<TLanLink> host = Link(pair.a, true);
    host->Start(&mHostNotify, "H", nullptr);
    peer.Hello(2, "J");
    host->Poll();
    str const text(std::string(TPeerLink::kMaxMessageBytes, 'x').c_str());
    size_t most = 0;
    int sent = 0;
    std::string out;
    EXPECT_EQ(DebugLines(
                  [&] {
                      // The loop is meant to end by a refused send, which is the drop itself. The
                      // count of 100000 ends it if no drop comes.
                      while (sent < 100000 && host->SendGameMessage(text)) {
                          // Measured after accepted sends, so it holds the fullest queue before
                          // the drop.
                          most = std::max(most, host->GetQueuedBytes());
                          ++sent;
                      }
                  },
                  &out),
              1);
    EXPECT_NE(out.find("reads nothing"), std::string::npos) << out;
    EXPECT_LT(sent, 100000);
    // The queue is judged in whole frames, so its peak may lie up to one frame from the limit on
    // either side. The 2 is the length bytes before a frame.
    EXPECT_LE(most, size_t(TLanLink::kMaxQueuedBytes) + TPeerLink::kMaxFrameBytes + 2);
    EXPECT_GT(most, size_t(TLanLink::kMaxQueuedBytes) - TPeerLink::kMaxFrameBytes - 2);
    // Nothing can be delivered to a dropped partner, so its queue is thrown away.
    EXPECT_EQ(host->GetQueuedBytes(), 0u);
    // The leave must not be reported again by a later pass.
    host->Poll();
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "leaves 2"}));
    EXPECT_FALSE(host->SendGameMessage("more"));
}

TEST_F(LanLinkTest, KeepalivesHealthAndSilenceFollowTheTimer) {
    TTcpPair pair;
    TStreamPeer peer(pair.b);
    std::unique_ptr<TLanLink> host = Link(pair.a, true);
    std::vector<std::string> health;
    // Each report carries the time, as in "2 ill@4000", so the exact pass of a change is tested as
    // well as its order.
    host->SetHealthReceiver([&](unsigned char player, bool healthy) {
        health.push_back(std::to_string(player) + (healthy ? " well" : " ill") + "@" +
                         std::to_string(mTimer.GetTime()));
    });
    host->Start(&mHostNotify, "H", nullptr);
    peer.Hello(2, "J");
    std::string const keepalive(1, char(TPeerLink::kKeepalive));
    // Counts the keepalives since the start, as Frames returns its whole history.
    auto keepalives = [&] {
        std::vector<std::string> const frames = peer.Frames();
        return std::count(frames.begin(), frames.end(), keepalive);
    };
    host->Poll();
    // No keepalive while the link sends anything else.
    mTimer.Advance(999);
    // Sent at 1999. The next keepalive is thus due at 2999, a second after this message and not
    // after the hello: 2998 sends none, 2999 sends the first.
    host->SendGameMessage("busy");
    mTimer.Advance(999);
    host->Poll();
    EXPECT_EQ(keepalives(), 0);
    mTimer.Advance(1);
    host->Poll();
    EXPECT_EQ(keepalives(), 1);
    // Heard 1999 ms ago: healthy until 3 s of silence, then ill until the next frame.
    mTimer.Advance(1000);
    // At 3999 the partner has been silent for 2999 ms, one short of the limit. The second
    // keepalive goes out here, 1000 ms after the first.
    host->Poll();
    EXPECT_EQ(health, std::vector<std::string>{});
    mTimer.Advance(1);
    host->Poll();
    // A second pass at the same time: the change of health is reported once, not on each pass.
    host->Poll();
    EXPECT_EQ(health, (std::vector<std::string>{"2 ill@4000"}));
    EXPECT_EQ(keepalives(), 2);
    mTimer.Advance(500);
    // A keepalive from the partner counts as being heard. It also restarts the silence, which now
    // runs from 4500.
    peer.Send(TPeerLink::kKeepalive, "");
    host->Poll();
    EXPECT_EQ(health, (std::vector<std::string>{"2 ill@4000", "2 well@4500"}));
    // Ten seconds of silence is the partner's leave, with one line.
    mTimer.Advance(9999);
    // At 14499 the silence is 9999 ms: long enough for ill health, reported at this pass, but not
    // yet a leave.
    EXPECT_EQ(DebugLines([&] { host->Poll(); }), 0);
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2"}));
    mTimer.Advance(1);
    std::string out;
    EXPECT_EQ(DebugLines([&] { host->Poll(); }, &out), 1);
    EXPECT_NE(out.find("sent nothing for 10000 ms"), std::string::npos) << out;
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "leaves 2"}));
    EXPECT_EQ(health, (std::vector<std::string>{"2 ill@4000", "2 well@4500", "2 ill@14499"}));
    // A link that has ended must stay quiet however much time goes by.
    mTimer.Advance(20000);
    host->Poll();
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "leaves 2"}));
    EXPECT_FALSE(host->SendGameMessage("gone"));
}

TEST_F(LanLinkTest, APartnerThatClosedIsALeaveWithoutASignal) {
    struct sigaction previous;
    struct sigaction byDefault;
    std::memset(&byDefault, 0, sizeof(byDefault));
    byDefault.sa_handler = SIG_DFL;
    // By default SIGPIPE ends the process. With that in force, a send that raised the signal would
    // kill the test run instead of passing unnoticed.
    ASSERT_EQ(sigaction(SIGPIPE, &byDefault, &previous), 0);
    TTcpPair pair;
    TStreamPeer peer(pair.b);
    std::unique_ptr<TLanLink> host = Link(pair.a, true);
    host->Start(&mHostNotify, "H", nullptr);
    peer.Hello(2, "J");
    peer.Send(TPeerLink::kMessage, "last");
    host->Poll();
    // Reads the host's hello before closing. Closing a socket with unread bytes sends a reset, and
    // the first send is meant to meet an orderly end.
    peer.Frames();
    peer.Close();
    // The first send meets a closed peer quietly, a later one a reset or a broken pipe,
    // raising nothing.
    for (int i = 0; i < 5; ++i) {
        host->SendGameMessage("hello?");
    }
    host->Poll();
    host->Poll();
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "message 2 last", "leaves 2"}));
    EXPECT_FALSE(host->SendGameMessage("again?"));
    // The link goes while the default action is still in place, so its own closing is covered too;
    // then the earlier action is put back.
    host.reset();
    sigaction(SIGPIPE, &previous, nullptr);
}

// Whatever a partner sends wrong ends the link: one line naming it, then its leave, once,
// and nothing it sent after is read.
TEST_F(LanLinkTest, EveryBadFrameEndsTheLinkWithOneLineAndOneLeave) {
    // Takes the kind as a plain number, so that rows can use kinds outside the enum such as 0 and
    // 7. The rows use 1 for hello, 2 for message, 3 for bye, 4 for chat and 5 for offer.
    auto frame = [](unsigned kind, std::string const& body) {
        return TLanLink::WriteFrame(TPeerLink::EFrameKind(kind), body.data(),
                                    unsigned(body.size()));
    };
    std::string const hostHello = frame(1, "\x01Host");
    std::string const joinHello = frame(1, "\x02Join");
    struct {
        char const* name;
        bool host;  // the link's side
        // The bytes as they go over the wire, the length with its low byte first: 02 10 is 4098.
        // The largest length is 4097, the kind and 4096 payload bytes, so a message of 4097 is
        // refused by its length alone.
        std::string bytes;
        // A part of the debug line that must name the cause.
        char const* line;
        bool end = false;  // the partner closes after the bytes
    } const rows[] = {
        {"length 0", false, hostHello + std::string("\0\0", 2), "A frame length of 0"},
        {"length 4098", false, hostHello + "\x02\x10" + std::string(4098, 'a'),
         "A frame length of 4098"},
        {"unknown kind", false, hostHello + frame(7, ""), "unknown kind 7"},
        {"kind 0", false, hostHello + frame(0, "x"), "unknown kind 0"},
        {"message before hello", false, frame(2, "early"), "before the partner's hello"},
        {"offer before hello", false, frame(5, "l:r:0,0,0"), "before the partner's hello"},
        {"second hello", false, hostHello + frame(1, "\x01" "Again"), "A second hello"},
        {"hello without id", false, frame(1, ""), "without an id"},
        {"hello id 0", false, frame(1, std::string("\0Zero", 5)), "with id 0"},
        {"hello id 255", false, frame(1, "\xffNone"), "with id 255"},
        {"hello with own id", true, frame(1, "\x01Me"), "with id 1"},
        {"long name", false, frame(1, "\x01" + std::string(65, 'n')), "name of 65 bytes"},
        {"message over 4096", false, hostHello + frame(2, std::string(4097, 'm')),
         "A frame length of 4098"},
        {"zero in a message", false, hostHello + frame(2, std::string("a\0b", 3)),
         "message holding a zero byte"},
        {"empty chat", false, hostHello + frame(4, ""), "empty chat line"},
        {"chat over 512", false, hostHello + frame(4, std::string(513, 'c')),
         "chat line of 513 bytes"},
        {"zero in chat", false, hostHello + frame(4, std::string("\0", 1)), "zero byte"},
        {"offer to the host", true, joinHello + frame(5, "l:r:0,0,0"), "offer to the host"},
        {"second offer", false, hostHello + frame(5, "l:r:0,0,0") + frame(5, "l:r:0,0,0"),
         "A second offer"},
        {"empty offer", false, hostHello + frame(5, ""), "empty offer"},
        {"offer over 1024", false, hostHello + frame(5, std::string(1025, 'o')),
         "offer of 1025 bytes"},
        {"bye with a payload", false, hostHello + frame(3, "x"), "A bye of 1 bytes"},
        {"end inside a frame", false, hostHello + frame(2, "cut").substr(0, 4),
         "ended inside a frame", true},
        {"end inside a length", false, hostHello + "\x05", "ended inside a frame", true},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        TTcpPair pair;
        ASSERT_TRUE(pair.ok);
        TStreamPeer peer(pair.b);
        // Declared before the link, so it is destroyed after it and the link's pointer to it stays
        // good.
        TRecordingNotify notify;
        std::unique_ptr<TLanLink> link = Link(pair.a, row.host);
        link->Start(&notify, "L", nullptr);
        if (row.end) {
            peer.Frame(row.bytes);
            // The link takes in the cut frame first and keeps it as unfinished; the close then
            // turns it into an error.
            link->Poll();
            // It read the link's hello: its end is an end of stream, not a reset.
            peer.Frames();
            peer.Close();
        } else {
            // A good message follows the bad bytes at once. It may sit in the same read, and must
            // be discarded with the rest.
            peer.Frame(row.bytes + frame(2, "after"));
        }
        std::string out;
        EXPECT_EQ(DebugLines(
                      [&] {
                          // Repeated passes show that neither the line nor the leave comes twice.
                          for (int i = 0; i < 4; ++i) {
                              link->Poll();
                          }
                      },
                      &out),
                  1);
        EXPECT_NE(out.find(row.line), std::string::npos) << out;
        std::vector<std::string> what = notify.What();
        ASSERT_FALSE(what.empty());
        // The id is the partner's: a link on the host's side loses player 2, one on the joiner's
        // side player 1.
        EXPECT_EQ(what.back(), row.host ? "leaves 2" : "leaves 1");
        EXPECT_EQ(std::count(what.begin(), what.end(), what.back()), 1);
        // No row holds a valid message before its bad frame, so a report of one could just be the
        // "after" frame or a damaged message let through.
        for (std::string const& w : what) {
            EXPECT_EQ(w.find("message"), std::string::npos) << w;
        }
        EXPECT_TRUE(link->PeerHasLeft());
        EXPECT_FALSE(link->SendGameMessage("more"));
    }
}

TEST_F(LanLinkTest, OnlyAConnectedIPv4StreamIsTaken) {
    // Hands a descriptor to Open and expects null with one line giving the reason.
    auto refused = [&](int fd, char const* why) {
        std::string out;
        std::unique_ptr<TLanLink> link;
        EXPECT_EQ(DebugLines([&] { link = Link(fd, true); }, &out), 1) << why;
        EXPECT_EQ(link, nullptr) << why;
        EXPECT_NE(out.find(why), std::string::npos) << out;
        // fcntl fails on a closed descriptor, which proves that Open closed the one it refused.
        // The test therefore closes just the other end of a pair.
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << why;
    };
    TPair packets;
    refused(packets.a, "not an IPv4 socket");
    close(packets.b);
    // The sockets are made in the call itself: Open has taken them over, so no copy is needed for
    // closing. This one is IPv4 but a datagram socket, the next a stream that was never connected.
    refused(socket(AF_INET, SOCK_DGRAM, 0), "not a TCP socket");
    refused(socket(AF_INET, SOCK_STREAM, 0), "not connected");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    refused(pipeFds[0], "not a socket");
    close(pipeFds[1]);

    TTcpPair good;
    std::unique_ptr<TLanLink> link = Link(good.a, false);
    ASSERT_NE(link, nullptr);
    // Open sets these options itself. Without O_NONBLOCK a pass could stall the game on a quiet
    // partner, and FD_CLOEXEC keeps the socket out of programs the game starts.
    EXPECT_EQ(fcntl(good.a, F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    EXPECT_EQ(fcntl(good.a, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    int noDelay = 0;
    socklen_t size = sizeof(noDelay);
    ASSERT_EQ(getsockopt(good.a, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    // TCP_NODELAY sends small frames at once instead of holding them back to be joined with later
    // ones.
    EXPECT_NE(noDelay, 0);
    // The link closes its own end when it is destroyed, which leaves the second one to the test.
    link.reset();
    close(good.b);
}

}  // namespace
