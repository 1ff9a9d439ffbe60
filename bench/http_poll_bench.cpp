// What one poll of the HTTP client costs the frame that makes it: GetStatus in a tight loop
// while a 1 MB reply trickles in from a small loopback server of the benchmark's own, in 16 KiB
// blocks a millisecond apart. Reports the mean and the worst call in microseconds; the worst
// must stay well under a frame (goal: under 2 ms).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "net/simple_http.h"

namespace {

// A server thread feeds an HTTP client on the benchmark's own thread, which spins on GetStatus
// until the request leaves the running state. Each call is timed separately, and the totals build
// up across all iterations, so the counters describe single polls while the benchmark's own time
// covers whole transfers. The server must be listening before the client asks for its URL, and it
// must outlive the requests.
constexpr size_t kReply = 1000000;
// A reply takes 62 sends: 61 full blocks make 999424 bytes and the last carries the other 576.
// With a sleep after each, it lasts at least 62 ms.
constexpr size_t kBlock = 16384;

class TTrickleServer {
public:
    TTrickleServer() {
        mListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port stays 0, so the system picks a free one; getsockname then reads it back for
        // Url.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        listen(mListen, 4);
        // Started after listen, so a client can connect even before the thread reaches accept.
        mThread = std::thread([this] { Serve(); });
    }
    ~TTrickleServer() {
        // Set before the shutdown, which wakes a blocked accept with an error. The socket is
        // closed only after the join, while no thread can still be using it.
        mStop = true;
        shutdown(mListen, SHUT_RDWR);
        mThread.join();
        close(mListen);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/scores"; }

private:
    void Serve() {
        std::string body(kReply, 'x');
        while (!mStop) {
            int client = accept(mListen, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(client, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, size_t(n));
            }
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(kReply) + "\r\n\r\n";
            // MSG_NOSIGNAL turns a send to a client that has hung up into an error instead of a
            // SIGPIPE that would end the process.
            send(client, head.data(), head.size(), MSG_NOSIGNAL);
            for (size_t sent = 0; sent < kReply && !mStop; sent += kBlock) {
                send(client, body.data() + sent, std::min(kBlock, kReply - sent), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            close(client);
        }
    }

    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

void BM_HttpPollWhileReceiving(benchmark::State& state) {
    // A proxy from the environment could otherwise take the loopback request.
    unsetenv("http_proxy");
    unsetenv("ALL_PROXY");
    unsetenv("all_proxy");
    TTrickleServer server;
    TSimpleHttp http;
    double total = 0;
    double worst = 0;
    long calls = 0;
    for (auto _ : state) {
        http.Init(server.Url().c_str(), false, nullptr);
        http.DoRequest(1);
        int status = TSimpleHttp::kRunning;
        while (status == TSimpleHttp::kRunning) {
            auto start = std::chrono::steady_clock::now();
            status = http.GetStatus();
            double us = std::chrono::duration<double, std::micro>(
                            std::chrono::steady_clock::now() - start)
                            .count();
            total += us;
            worst = std::max(worst, us);
            ++calls;
        }
        if (status != TSimpleHttp::kFinished || http._received() != kReply) {
            state.SkipWithError("the reply did not arrive whole");
            return;
        }
    }
    state.counters["mean_us"] = calls ? total / double(calls) : 0;
    state.counters["worst_us"] = worst;
    state.counters["polls"] = double(calls);
}
BENCHMARK(BM_HttpPollWhileReceiving)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
