// What both transports share, over each of them: a partner that floods the link is read a
// bounded share each pass, so that the frame step comes back between passes, and everything
// still arrives in order.
#include "multiplayer/peer_link.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/task.h"
#include "multiplayer/lan_link.h"
#include "multiplayer/link_peer.h"
#include "multiplayer/loopback_link.h"
#include "support/manual_timer.h"

namespace {

using namespace qztest;

// The frame step of the main loop: it only notes that it ran.
class TStepTask : public TTask {
public:
    // The log is borrowed: the test's vector has to outlive the task list that runs this step.
    explicit TStepTask(std::vector<std::string>* log) : mLog(log) {}
    // Returning true keeps the task in the list. The test counts one step for every pass, so a
    // step that ran once and went would break that count.
    bool DoTask() override {
        mLog->push_back("step");
        return true;
    }

private:
    std::vector<std::string>* mLog;
};

struct TTransport {
    char const* name;
    bool stream;
};

// GoogleTest finds this by argument-dependent lookup and prints the transport's name, not its raw
// bytes, when a parameterised test fails.
void PrintTo(TTransport const& transport, std::ostream* out) { *out << transport.name; }

class PeerLinkFlood : public testing::TestWithParam<TTransport> {};

TEST_P(PeerLinkFlood, EachPassHandsOverABoundedShareInOrder) {
    bool const stream = GetParam().stream;
    qztest::ManualTimer timer(1000);
    // Each flood is aimed at one of the two limits on a pass. Short messages reach the frame count
    // first. Full-size ones reach the byte limit first; there the division rounds down, and the
    // added one allows for the frame that crosses the limit.
    struct {
        unsigned count;
        unsigned bytes;
        size_t mostPerPass;
    } const floods[] = {
        {10000, 8, TPeerLink::kFramesPerPass},
        // Whole messages: the bytes bound the pass first.
        {600, TPeerLink::kMaxMessageBytes,
         TPeerLink::kBytesPerPass / (TPeerLink::kMaxFrameBytes) + 1},
    };
    for (auto const& flood : floods) {
        SCOPED_TRACE(flood.bytes);
        int fds[2] = {-1, -1};
        std::unique_ptr<TPeerLink> link;
        // The pair object ends with its block while its descriptors stay in use through fds, so it
        // must not close them itself.
        if (stream) {
            TTcpPair pair;
            ASSERT_TRUE(pair.ok);
            fds[0] = pair.a;
            fds[1] = pair.b;
            link = TLanLink::Open(fds[0], false);
        } else {
            TPair pair;
            ASSERT_TRUE(pair.ok);
            fds[0] = pair.a;
            fds[1] = pair.b;
            link = TLoopbackLink::Open(fds[0], false, 0, 0, 1);
        }
        ASSERT_NE(link, nullptr);
        TRawPeer peer(fds[1]);
        // Wraps a body for the transport under test. The LAN link has its own frame writer, while
        // a loopback frame is just the kind byte followed by the body, with no length written.
        auto frame = [&](TPeerLink::EFrameKind kind, std::string const& body) {
            return stream ? TLanLink::WriteFrame(kind, body.data(), unsigned(body.size()))
                          : std::string(1, char(kind)) + body;
        };
        std::vector<std::string> log;
        TRecordingNotify notify;
        notify.mThen = [&](std::string const& what) { log.push_back(what); };
        TTaskList tasks;
        link->Start(&notify, "J", &tasks);
        tasks.AdoptTask(new TStepTask(&log));
        // The hex escape ends before the H, which is no hex digit, so the body is the byte 1 and
        // the name "H". That is why the link later reports "enters 1".
        peer.Frame(frame(TPeerLink::kHello, "\x01H"));

        // The partner writes as fast as the socket takes it, every pass.
        std::vector<std::string> sent;
        // Holds the part of the current frame that the socket has not taken yet; it must go out
        // before the next message is built.
        std::string waiting;
        unsigned next = 0;
        int passes = 0;
        // One report more than the messages, because the partner's entering is reported too.
        while (notify.mReports.size() < flood.count + 1) {
            // A link that stops delivering fails here instead of looping for ever.
            ASSERT_LT(++passes, 100000);
            while (next < flood.count || !waiting.empty()) {
                if (waiting.empty()) {
                    // The number makes each message unique, so loss or reordering shows. It has at
                    // most four digits (9999) and the shortest message is 8 bytes, so the padding
                    // length cannot wrap below zero.
                    std::string text = std::to_string(next++);
                    text += std::string(flood.bytes - text.size(), 'x');
                    sent.push_back("message 1 " + text);
                    waiting = frame(TPeerLink::kMessage, text);
                }
                // Sender and receiver share this thread, so a blocking send on a full socket would
                // never return: nothing else could drain it.
                ssize_t const put =
                    send(fds[1], waiting.data(), waiting.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (put <= 0) {
                    break;
                }
                // A stream socket may take only part of a frame; the rest is sent first next time,
                // or the framing would break.
                waiting.erase(0, size_t(put));
            }
            tasks.DoAll(TTask::kContextIdle);
        }
        // At most the bound between two steps, and the step ran on every pass.
        size_t run = 0, most = 0, steps = 0;
        std::vector<std::string> got;
        for (std::string const& what : log) {
            if (what == "step") {
                ++steps;
                run = 0;
            } else {
                got.push_back(what);
                // Entering is not a message, so it does not count towards the pass's share.
                if (what != "enters 1") {
                    most = std::max(most, ++run);
                }
            }
        }
        EXPECT_EQ(steps, size_t(passes));
        EXPECT_LE(most, flood.mostPerPass);
        // Some pass must also come within one message of the limit; otherwise the flood never
        // filled a pass and the upper bound would prove nothing.
        EXPECT_GE(most, flood.mostPerPass - 1);
        EXPECT_GT(passes, int(flood.count / flood.mostPerPass));
        ASSERT_EQ(got.size(), sent.size() + 1);
        EXPECT_EQ(got[0], "enters 1");
        for (size_t i = 0; i < sent.size(); ++i) {
            ASSERT_EQ(got[i + 1], sent[i]) << i;
        }
        // The link was declared before the notifier and the task list and would outlive them at
        // the end of the scope. It goes here, while both still exist.
        link.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(BothTransports, PeerLinkFlood,
                         testing::Values(TTransport{"SocketPair", false},
                                         TTransport{"Lan", true}),
                         [](testing::TestParamInfo<TTransport> const& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
