// Two-player links over real socket pairs, the platform timer moved by hand: the hellos, the
// delivery times, bad frames, the ways a partner leaves, closing, and deliveries that destroy
// the link.
#include "multiplayer/loopback_link.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/random.h"
#include "base/task.h"
#include "multiplayer/link_peer.h"
#include "multiplayer/mp_game.h"
#include "support/manual_timer.h"

namespace {

using namespace qztest;

class LoopbackLinkTest : public testing::Test {
protected:
    std::unique_ptr<TLoopbackLink> Link(int fd, bool host, unsigned delay = 0,
                                        unsigned jitter = 0, unsigned seed = 1) {
        return TLoopbackLink::Open(fd, host, delay, jitter, seed);
    }

    qztest::ManualTimer mTimer{1000};
    TRecordingNotify mHostNotify;
    TRecordingNotify mJoinNotify;
};

TEST_F(LoopbackLinkTest, HellosGiveTheIdsTheNamesAndTheCount) {
    TPair pair;
    ASSERT_TRUE(pair.ok);
    std::unique_ptr<TLoopbackLink> host = Link(pair.a, true);
    std::unique_ptr<TLoopbackLink> join = Link(pair.b, false);
    ASSERT_TRUE(host && join);
    EXPECT_EQ(host->GetLocalId(), 1);
    EXPECT_EQ(join->GetLocalId(), 2);
    EXPECT_EQ(host->GetPlayerCount(), 0);

    // Control bytes go, then the name is cut to 64 bytes; bytes above 0x7F stay.
    std::string const longName = "Ann\x01\x1b[1m\x7f\xe9" + std::string(80, 'x');
    host->Start(&mHostNotify, "Hostess\n", nullptr);
    join->Start(&mJoinNotify, str(longName.c_str()), nullptr);
    std::string const cleaned = ("Ann[1m\xe9" + std::string(80, 'x')).substr(0, 64);
    EXPECT_EQ(host->GetPlayerCount(), 1);
    EXPECT_EQ(std::string(host->GetName(1).c_str()), "Hostess");
    EXPECT_EQ(std::string(join->GetName(2).c_str()), cleaned);
    EXPECT_EQ(host->GetPlayerId(0), 1);
    EXPECT_EQ(host->GetPlayerId(1), 255);

    EXPECT_EQ(DebugLines([&] {
                  host->Poll();
                  join->Poll();
              }),
              0);
    for (TLoopbackLink* link : {host.get(), join.get()}) {
        EXPECT_EQ(link->GetPlayerCount(), 2);
        EXPECT_EQ(link->GetPlayerId(-1), 255);
        EXPECT_EQ(link->GetPlayerId(0), 1);
        EXPECT_EQ(link->GetPlayerId(1), 2);
        EXPECT_EQ(link->GetPlayerId(2), 255);
        EXPECT_EQ(std::string(link->GetName(1).c_str()), "Hostess");
        EXPECT_EQ(std::string(link->GetName(2).c_str()), cleaned);
        EXPECT_EQ(std::string(link->GetName(7).c_str()), "");
    }
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2"}));
    EXPECT_EQ(mJoinNotify.What(), (Texts{"enters 1"}));

    // Messages both ways, sent by the partner's id.
    EXPECT_TRUE(host->SendGameMessage("@IAMREADY"));
    EXPECT_TRUE(join->SendGameMessage("@YOUAREREADY"));
    host->Poll();
    join->Poll();
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "message 2 @YOUAREREADY"}));
    EXPECT_EQ(mJoinNotify.What(), (Texts{"enters 1", "message 1 @IAMREADY"}));
}

TEST_F(LoopbackLinkTest, MessagesComeDueExactlyAndInOrderUnderDelayAndJitter) {
    unsigned const delay = 150, jitter = 40, seed = 77;
    TPair pair;
    std::unique_ptr<TLoopbackLink> host = Link(pair.a, true);
    std::unique_ptr<TLoopbackLink> join = Link(pair.b, false, delay, jitter, seed);
    host->Start(&mHostNotify, "H", nullptr);
    join->Start(&mJoinNotify, "J", nullptr);
    join->Poll();
    mJoinNotify.mReports.clear();

    // 60 messages, two every 7 ms, the reader polling every millisecond; what each should be
    // due at follows from the same generator. Two frames waiting are read in one pass, so both
    // arrive then.
    TRandom draws;
    draws.Seed(seed);
    std::vector<TReport> expected;
    int clamped = 0;
    unsigned const start = mTimer.GetTime();
    int sent = 0;
    for (unsigned t = start; sent < 60 || mJoinNotify.mReports.size() < 60; ++t) {
        ASSERT_LT(t, start + 1000) << "not everything was delivered";
        mTimer.Set(t);
        if (sent < 60 && (t - start) % 7 == 0) {
            for (int k = 0; k < 2; ++k, ++sent) {
                ASSERT_TRUE(host->SendGameMessage(("m" + std::to_string(sent)).c_str()));
                unsigned due = t + delay + static_cast<unsigned>(draws.RandRange(0, jitter));
                if (!expected.empty() && due < expected.back().at) {
                    due = expected.back().at;
                    ++clamped;
                }
                expected.push_back({"message 1 m" + std::to_string(sent), due});
            }
        }
        join->Poll();
        // Exactly those due by now have come, each at its time.
        size_t dueNow = 0;
        while (dueNow < expected.size() && expected[dueNow].at <= t) {
            ++dueNow;
        }
        ASSERT_EQ(mJoinNotify.mReports.size(), dueNow) << "at " << t;
    }
    // The jitter reordered some frames, which then waited for the one ahead.
    EXPECT_GT(clamped, 3);
    EXPECT_EQ(mJoinNotify.mReports, expected);
}

TEST_F(LoopbackLinkTest, BadFramesAreDroppedWithOneLineEach) {
    TPair pair;
    TRawPeer peer(pair.b);
    std::unique_ptr<TLoopbackLink> join = Link(pair.a, false);
    join->Start(&mJoinNotify, "J", nullptr);

    struct {
        std::string frame;
        char const* line;
    } const bad[] = {
        {std::string("\x02" "early", 6), "before the partner's hello"},
        {std::string("\x01", 1), "without an id"},
        {std::string("\x01\x00Zero", 6), "with id 0"},
        {std::string("\x01\xffNone", 6), "with id 255"},
        {std::string("\x01\x02Me", 4), "with id 2"},
    };
    struct {
        std::string frame;
        char const* line;
    } const badAfterHello[] = {
        {std::string("\x01\x03" "Again", 7), "A second hello"},
        {std::string("\x09?", 2), "unknown kind 9"},
        {std::string(1, '\x02') + std::string(TLoopbackLink::kMaxMessageBytes + 1, 'a'),
         "over the limit"},
        {std::string("\x02" "a\x00" "b", 4), "zero byte"},
    };
    for (auto const& b : bad) {
        peer.Frame(b.frame);
        std::string out;
        EXPECT_EQ(DebugLines([&] { join->Poll(); }, &out), 1) << b.line;
        EXPECT_NE(out.find(b.line), std::string::npos) << out;
    }
    EXPECT_EQ(join->GetPlayerCount(), 1);
    peer.Hello(1, "Host");
    for (auto const& b : badAfterHello) {
        peer.Frame(b.frame);
        std::string out;
        EXPECT_EQ(DebugLines([&] { join->Poll(); }, &out), 1) << b.line;
        EXPECT_NE(out.find(b.line), std::string::npos) << out;
    }
    // The largest message passes, and so does an empty one.
    std::string const largest(TLoopbackLink::kMaxMessageBytes, 'z');
    peer.Message(largest);
    peer.Message("");
    peer.Message("ok");
    EXPECT_EQ(DebugLines([&] { join->Poll(); }), 0);
    EXPECT_EQ(mJoinNotify.What(),
              (Texts{"enters 1", "message 1 " + largest, "message 1 ", "message 1 ok"}));
    EXPECT_EQ(std::string(join->GetName(1).c_str()), "Host");
    EXPECT_EQ(join->GetPlayerCount(), 2);
    EXPECT_TRUE(join->IsOpen());

    // Too long to send: refused here, and not a leave.
    std::string out;
    EXPECT_EQ(DebugLines([&] {
                  EXPECT_FALSE(join->SendGameMessage(str((largest + "z").c_str())));
              },
                         &out),
              1);
    EXPECT_NE(out.find("over the link's limit"), std::string::npos) << out;
    EXPECT_TRUE(join->SendGameMessage(str(largest.c_str())));
    join->Poll();
    EXPECT_EQ(mJoinNotify.mReports.size(), 4u);
}

TEST_F(LoopbackLinkTest, APartnerLeavingByByeIsReportedOnceAfterItsMessages) {
    TPair pair;
    std::unique_ptr<TLoopbackLink> host = Link(pair.a, true);
    std::unique_ptr<TLoopbackLink> join = Link(pair.b, false, 100, 30, 5);
    host->Start(&mHostNotify, "H", nullptr);
    join->Start(&mJoinNotify, "J", nullptr);
    host->SendGameMessage("one");
    host->SendGameMessage("two");
    EXPECT_EQ(DebugLines([&] {
                  host->Close();
                  join->Poll();
                  for (int i = 0; i < 200; ++i) {
                      mTimer.Advance(1);
                      join->Poll();
                  }
              }),
              0);
    EXPECT_EQ(mJoinNotify.What(), (Texts{"enters 1", "message 1 one", "message 1 two", "leaves 1"}));
    ASSERT_EQ(mJoinNotify.mReports.size(), 4u);
    EXPECT_GE(mJoinNotify.mReports[3].at, mJoinNotify.mReports[2].at);
    EXPECT_GE(mJoinNotify.mReports[1].at, 1100u);
    // The partner is gone: nothing more goes out, and nothing more is reported.
    EXPECT_FALSE(join->SendGameMessage("anyone?"));
    mTimer.Advance(500);
    join->Poll();
    EXPECT_EQ(mJoinNotify.mReports.size(), 4u);
    EXPECT_TRUE(mHostNotify.What().empty());
}

TEST_F(LoopbackLinkTest, APartnerLeavingWithoutAWordIsReportedOnce) {
    TPair pair;
    TRawPeer peer(pair.b);
    std::unique_ptr<TLoopbackLink> host = Link(pair.a, true, 50);
    host->Start(&mHostNotify, "H", nullptr);
    peer.Hello(2, "Raw");
    peer.Message("last words");
    peer.Close();
    EXPECT_EQ(DebugLines([&] {
                  for (int i = 0; i < 3; ++i) {
                      host->Poll();
                      mTimer.Advance(50);
                  }
              }),
              0);
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "message 2 last words", "leaves 2"}));

    // A partner that never said hello leaves as the other id.
    TPair second;
    TRawPeer silent(second.b);
    TRecordingNotify notify;
    std::unique_ptr<TLoopbackLink> join = Link(second.a, false);
    join->Start(&notify, "J", nullptr);
    silent.Close();
    join->Poll();
    join->Poll();
    EXPECT_EQ(notify.What(), (Texts{"leaves 1"}));
}

TEST_F(LoopbackLinkTest, AFailedSendIsALeaveAndRaisesNoSignal) {
    // With SIGPIPE at its default action, a send that raised it would end the process. (The
    // kernel this was written on raises it for stream sockets only; the link asks for none on
    // any kernel.)
    struct sigaction previous;
    struct sigaction byDefault;
    std::memset(&byDefault, 0, sizeof(byDefault));
    byDefault.sa_handler = SIG_DFL;
    ASSERT_EQ(sigaction(SIGPIPE, &byDefault, &previous), 0);

    TPair pair;
    TRawPeer peer(pair.b);
    std::unique_ptr<TLoopbackLink> host = Link(pair.a, true);
    host->Start(&mHostNotify, "H", nullptr);
    // The partner read everything before it went, so the send meets a broken pipe (not a
    // reset, which raises no signal); what it sent before still comes before its leave.
    peer.Hello(2, "J");
    peer.Message("last");
    EXPECT_EQ(peer.ReadAll().size(), 1u);
    peer.Close();
    std::string out;
    EXPECT_EQ(DebugLines([&] { EXPECT_FALSE(host->SendGameMessage("hello?")); }, &out), 1);
    EXPECT_NE(out.find("Broken pipe"), std::string::npos) << out;
    EXPECT_NE(out.find("could not send"), std::string::npos) << out;
    EXPECT_EQ(DebugLines([&] {
                  EXPECT_FALSE(host->SendGameMessage("again?"));
                  host->Poll();
                  host->Poll();
              }),
              0);
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "message 2 last", "leaves 2"}));

    // The closing bye to a partner already gone raises nothing either.
    host.reset();
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(LoopbackLinkTest, ClosingSaysByeOnceAndEndsTheLink) {
    TPair pair;
    TRawPeer peer(pair.b);
    std::unique_ptr<TLoopbackLink> host = Link(pair.a, true, 20);
    host->Start(&mHostNotify, "Hostess", nullptr);
    peer.Hello(2, "Raw");
    peer.Message("still on the way");
    host->Poll();
    host->Close();
    host->Close();
    EXPECT_FALSE(host->IsOpen());
    EXPECT_FALSE(host->SendGameMessage("after"));
    mTimer.Advance(100);
    host->Poll();
    // The message still waiting is never delivered; the names stay known.
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2"}));
    EXPECT_EQ(std::string(host->GetName(2).c_str()), "Raw");
    host.reset();
    EXPECT_EQ(peer.ReadAll(),
              (std::vector<std::string>{std::string("\x01\x01Hostess", 9), "\x03", "EOF"}));

    // A link destroyed while open says bye too, once.
    TPair second;
    TRawPeer other(second.b);
    std::unique_ptr<TLoopbackLink> join = Link(second.a, false);
    join->Start(&mJoinNotify, "", nullptr);
    join.reset();
    EXPECT_EQ(other.ReadAll(),
              (std::vector<std::string>{std::string("\x01\x02", 2), "\x03", "EOF"}));
}

TEST_F(LoopbackLinkTest, ADeliveryMayDestroyTheLink) {
    TPair pair;
    TRawPeer peer(pair.b);
    std::unique_ptr<TLoopbackLink> join = Link(pair.a, false);
    join->Start(&mJoinNotify, "J", nullptr);
    peer.Hello(1, "H");
    peer.Message("first");
    peer.Message("second");
    mJoinNotify.mThen = [&](std::string const& what) {
        if (what == "message 1 first") {
            join.reset();
        }
    };
    join->Poll();
    EXPECT_EQ(join, nullptr);
    EXPECT_EQ(mJoinNotify.What(), (Texts{"enters 1", "message 1 first"}));
    EXPECT_EQ(peer.ReadAll(), (std::vector<std::string>{std::string("\x01\x02J", 3), "\x03", "EOF"}));

    // The same from the task list's pass; the list lets the task go at its next pass.
    TPair second;
    TRawPeer other(second.b);
    TTaskList tasks;
    TRecordingNotify notify;
    std::unique_ptr<TLoopbackLink> host = Link(second.a, true);
    host->Start(&notify, "H", &tasks);
    other.Hello(2, "J");
    other.Message("bye now");
    other.Message("unread");
    notify.mThen = [&](std::string const& what) {
        if (what == "message 2 bye now") {
            host.reset();
        }
    };
    tasks.DoAll(TTask::kContextIdle);
    EXPECT_EQ(host, nullptr);
    tasks.DoAll(TTask::kContextIdle);
    tasks.DoAll(TTask::kContextDraw);
    EXPECT_EQ(notify.What(), (Texts{"enters 2", "message 2 bye now"}));
}

TEST_F(LoopbackLinkTest, TheTaskListPollsTheLinkUntilItCloses) {
    TPair pair;
    TRawPeer peer(pair.b);
    TTaskList tasks;
    std::unique_ptr<TLoopbackLink> host = Link(pair.a, true, 10);
    host->Start(&mHostNotify, "H", &tasks);
    peer.Hello(2, "J");
    peer.Message("one");
    tasks.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2"}));
    mTimer.Advance(10);
    tasks.DoAll(TTask::kContextDraw);
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "message 2 one"}));
    // A closed link's task ends; the link outlives it safely.
    host->Close();
    tasks.DoAll(TTask::kContextIdle);
    tasks.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2", "message 2 one"}));
    host.reset();

    // A list that goes first takes the task with it; the link then touches nothing.
    TPair second;
    TRawPeer other(second.b);
    std::unique_ptr<TLoopbackLink> join = Link(second.a, false);
    {
        TTaskList shortLived;
        join->Start(&mJoinNotify, "J", &shortLived);
    }
    other.Hello(1, "H");
    join->Poll();
    EXPECT_EQ(mJoinNotify.What(), (Texts{"enters 1"}));
    join.reset();
}

TEST_F(LoopbackLinkTest, OnlyAConnectedUnixSeqPacketSocketIsTaken) {
    auto refused = [&](int fd, char const* why) {
        std::string out;
        std::unique_ptr<TLoopbackLink> link;
        EXPECT_EQ(DebugLines([&] { link = Link(fd, true); }, &out), 1) << why;
        EXPECT_EQ(link, nullptr) << why;
        EXPECT_NE(out.find(why), std::string::npos) << out;
        // The descriptor was taken, and closed.
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << why;
    };
    TPair stream(SOCK_STREAM);
    refused(stream.a, "not a SOCK_SEQPACKET socket");
    close(stream.b);
    TPair datagram(SOCK_DGRAM);
    refused(datagram.a, "not a SOCK_SEQPACKET socket");
    close(datagram.b);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    refused(pipeFds[0], "not a socket");
    close(pipeFds[1]);
    refused(socket(AF_INET, SOCK_DGRAM, 0), "not a UNIX-domain socket");
    refused(socket(AF_UNIX, SOCK_SEQPACKET, 0), "not connected");
    std::string out;
    EXPECT_EQ(DebugLines([&] { EXPECT_EQ(Link(-1, true), nullptr); }, &out), 1);

    // A taken socket never blocks and is not handed to programs this one starts.
    TPair good;
    std::unique_ptr<TLoopbackLink> link = Link(good.a, false);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(fcntl(good.a, F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    EXPECT_EQ(fcntl(good.a, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    link.reset();
    close(good.b);
}

// A partner that stops reading never blocks a send: what the socket cannot take waits in the
// link's queue and goes, in order, once the partner reads again.
TEST_F(LoopbackLinkTest, AFullSocketQueuesFramesAndSendsThemInOrderLater) {
    TPair pair;
    TRawPeer peer(pair.b);
    std::unique_ptr<TLoopbackLink> host = Link(pair.a, true);
    host->Start(&mHostNotify, "H", nullptr);
    peer.Hello(2, "J");
    host->Poll();
    int sent = 0;
    for (; host->GetQueuedFrames() == 0 && sent < 100000; ++sent) {
        ASSERT_TRUE(host->SendGameMessage(str(std::to_string(sent).c_str())));
    }
    ASSERT_EQ(host->GetQueuedFrames(), 1u) << "the socket took " << sent << " frames";
    for (int more = 0; more < 10; ++more, ++sent) {
        ASSERT_TRUE(host->SendGameMessage(str(std::to_string(sent).c_str())));
    }
    EXPECT_EQ(host->GetQueuedFrames(), 11u);
    std::vector<std::string> got;
    while (got.size() < size_t(sent) + 1) {
        std::vector<std::string> const frames = peer.ReadAll();
        ASSERT_FALSE(frames.empty()) << got.size();
        got.insert(got.end(), frames.begin(), frames.end());
        host->Poll();
    }
    EXPECT_EQ(host->GetQueuedFrames(), 0u);
    ASSERT_EQ(got.size(), size_t(sent) + 1);
    EXPECT_EQ(got[0], std::string("\x01\x01H"));
    for (int i = 0; i < sent; ++i) {
        ASSERT_EQ(got[size_t(i) + 1], "\x02" + std::to_string(i));
    }
    EXPECT_EQ(mHostNotify.What(), (Texts{"enters 2"}));
}

// A partner whose frames pile up beyond the queue's bound is dropped: one debug line, its
// leave at once although it still floods, and nothing more is sent or read.
TEST_F(LoopbackLinkTest, APartnerThatNeverReadsIsDroppedOnceTheQueueOverflows) {
    for (bool bigFrames : {false, true}) {
        SCOPED_TRACE(bigFrames ? "large frames" : "small frames");
        TPair pair;
        TRawPeer peer(pair.b);
        TRecordingNotify notify;
        std::unique_ptr<TLoopbackLink> host = Link(pair.a, true);
        host->Start(&notify, "H", nullptr);
        peer.Hello(2, "J");
        peer.Message("before");
        host->Poll();
        str const text(bigFrames ? std::string(TLoopbackLink::kMaxMessageBytes, 'x').c_str()
                                 : "ping");
        int sent = 0;
        std::string out;
        EXPECT_EQ(DebugLines(
                      [&] {
                          while (sent < 200000 && host->SendGameMessage(text)) {
                              ++sent;
                          }
                      },
                      &out),
                  1);
        EXPECT_NE(out.find("reads nothing"), std::string::npos) << out;
        EXPECT_LT(sent, 200000);
        EXPECT_EQ(host->GetQueuedFrames(), 0u);
        // It keeps sending; none of it is read any more.
        peer.Message("after");
        host->Poll();
        EXPECT_EQ(notify.What(), (Texts{"enters 2", "message 2 before", "leaves 2"}));
        EXPECT_FALSE(host->SendGameMessage("more"));
    }
}

// However much waits on the socket, a pass reads at most kFramesPerPass frames of it.
TEST_F(LoopbackLinkTest, APassReadsABoundedNumberOfFrames) {
    TPair pair;
    TRawPeer peer(pair.b);
    std::unique_ptr<TLoopbackLink> join = Link(pair.a, false);
    join->Start(&mJoinNotify, "J", nullptr);
    peer.Hello(1, "H");
    unsigned const waiting = TLoopbackLink::kFramesPerPass * 2 + 5;
    for (unsigned i = 0; i < waiting; ++i) {
        peer.Message("m" + std::to_string(i));
    }
    std::vector<size_t> counts;
    for (int pass = 0; pass < 4; ++pass) {
        size_t const before = mJoinNotify.mReports.size();
        join->Poll();
        counts.push_back(mJoinNotify.mReports.size() - before);
    }
    // The hello is a frame of the first pass too.
    unsigned const k = TLoopbackLink::kFramesPerPass;
    EXPECT_EQ(counts, (std::vector<size_t>{k, k, 6, 0}));
    EXPECT_EQ(mJoinNotify.What().back(), "message 1 m" + std::to_string(waiting - 1));
}

}  // namespace
