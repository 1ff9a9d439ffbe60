// What the LAN link costs: a 64-byte game message's round trip between two TLanLinks over
// 127.0.0.1, both polled in one thread as two copies' frames would poll them, each message
// sent right behind another as a step sends a record behind a command (goal: median under
// 1 ms; a socket left with Nagle's delay holds the second back for tens of ms), and one Poll
// with nothing waiting (goal: under 10 us).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "multiplayer/lan_link.h"
#include "multiplayer/mp_game.h"

namespace {

// Counts the messages a link delivers.
class TCountingNotify : public TMPGameNotify {
public:
    void OnGameMessage(unsigned char, str const&) override { ++mMessages; }
    void OnPlayerMessage(unsigned char, str const&) override {}
    void OnPlayerEnters(unsigned char) override { ++mEnters; }
    void OnPlayerLeaves(unsigned char) override { mLeft = true; }
    long mMessages = 0;
    int mEnters = 0;
    bool mLeft = false;
};

// Two linked ends over 127.0.0.1 that have exchanged their hellos; null links on failure.
struct TLinkedPair {
    TLinkedPair() {
        int const listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        bind(listener, reinterpret_cast<sockaddr*>(&address), size);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        int const joiner = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(joiner, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(listener);
            close(joiner);
            return;
        }
        int const accepted = accept(listener, nullptr, nullptr);
        close(listener);
        host = TLanLink::Open(accepted, true);
        join = TLanLink::Open(joiner, false);
        if (!host || !join) {
            host.reset();
            join.reset();
            return;
        }
        host->Start(&hostNotify, "Host", nullptr);
        join->Start(&joinNotify, "Join", nullptr);
        for (int i = 0; i < 100000 && (hostNotify.mEnters == 0 || joinNotify.mEnters == 0); ++i) {
            host->Poll();
            join->Poll();
        }
    }
    bool Ok() const { return host && join && hostNotify.mEnters && joinNotify.mEnters; }

    TCountingNotify hostNotify;
    TCountingNotify joinNotify;
    std::unique_ptr<TLanLink> host;
    std::unique_ptr<TLanLink> join;
};

void BM_LanRoundTrip64(benchmark::State& state) {
    TLinkedPair pair;
    if (!pair.Ok()) {
        state.SkipWithError("no link over 127.0.0.1");
        return;
    }
    str const message(std::string(64, 'r').c_str());
    for (auto _ : state) {
        long const hostHad = pair.hostNotify.mMessages;
        long const joinHad = pair.joinNotify.mMessages;
        auto const start = std::chrono::steady_clock::now();
        pair.host->SendGameMessage(message);
        pair.host->SendGameMessage(message);
        while (pair.joinNotify.mMessages < joinHad + 2) {
            pair.join->Poll();
            pair.host->Poll();
            if (pair.joinNotify.mLeft || std::chrono::steady_clock::now() - start >
                                             std::chrono::seconds(5)) {
                state.SkipWithError("the message did not arrive");
                return;
            }
        }
        pair.join->SendGameMessage(message);
        pair.join->SendGameMessage(message);
        while (pair.hostNotify.mMessages < hostHad + 2) {
            pair.host->Poll();
            pair.join->Poll();
            if (pair.hostNotify.mLeft || std::chrono::steady_clock::now() - start >
                                             std::chrono::seconds(5)) {
                state.SkipWithError("the answer did not arrive");
                return;
            }
        }
    }
}
BENCHMARK(BM_LanRoundTrip64)->Unit(benchmark::kMicrosecond);

void BM_LanIdlePoll(benchmark::State& state) {
    TLinkedPair pair;
    if (!pair.Ok()) {
        state.SkipWithError("no link over 127.0.0.1");
        return;
    }
    for (auto _ : state) {
        pair.host->Poll();
    }
    if (pair.hostNotify.mLeft) {
        state.SkipWithError("the partner left");
    }
}
BENCHMARK(BM_LanIdlePoll)->Unit(benchmark::kMicrosecond);

}  // namespace
