// What the two-player tests use on their side of a real socket pair: a receiver that records
// what a link reports, the pair itself, a raw end that writes and reads frames, and a count of
// the debug lines a step writes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/timer.h"
#include "multiplayer/mp_game.h"

namespace qztest {


// What the link reported, with the platform time of each report.
struct TReport {
    std::string what;
    unsigned at;
    bool operator==(TReport const& other) const { return what == other.what && at == other.at; }
};

inline std::ostream& operator<<(std::ostream& out, TReport const& report) {
    return out << report.what << "@" << report.at;
}

class TRecordingNotify : public TMPGameNotify {
public:
    void OnGameMessage(unsigned char sender, str const& text) override {
        Add("message " + std::to_string(sender) + " " + text.c_str());
    }
    void OnPlayerMessage(unsigned char sender, str const& text) override {
        Add("player " + std::to_string(sender) + " " + text.c_str());
    }
    void OnPlayerEnters(unsigned char player) override {
        Add("enters " + std::to_string(player));
    }
    void OnPlayerLeaves(unsigned char player) override {
        Add("leaves " + std::to_string(player));
    }
    void OnChatMessage(unsigned char sender, str const& text) override {
        Add("chat " + std::to_string(sender) + " " + text.c_str());
    }

    std::vector<std::string> What() const {
        std::vector<std::string> what;
        for (TReport const& report : mReports) {
            what.push_back(report.what);
        }
        return what;
    }

    std::vector<TReport> mReports;
    std::function<void(std::string const&)> mThen;

private:
    void Add(std::string const& what) {
        mReports.push_back({what, qzPlatformTimer()});
        if (mThen) {
            mThen(what);
        }
    }
};

typedef std::vector<std::string> Texts;

struct TPair {
    explicit TPair(int type = SOCK_SEQPACKET) {
        int fds[2];
        ok = socketpair(AF_UNIX, type, 0, fds) == 0;
        a = fds[0];
        b = fds[1];
    }
    bool ok;
    int a = -1;
    int b = -1;
};

// A connected TCP pair over 127.0.0.1 on a port the kernel picks: a accepted, b connecting.
struct TTcpPair {
    TTcpPair() {
        int const listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ok = listener >= 0 && bind(listener, (sockaddr*)&address, size) == 0 &&
             listen(listener, 1) == 0 && getsockname(listener, (sockaddr*)&address, &size) == 0;
        port = ntohs(address.sin_port);
        b = ok ? socket(AF_INET, SOCK_STREAM, 0) : -1;
        ok = ok && b >= 0 && connect(b, (sockaddr*)&address, sizeof(address)) == 0;
        a = ok ? accept(listener, nullptr, nullptr) : -1;
        ok = ok && a >= 0;
        if (listener >= 0) {
            close(listener);
        }
    }
    bool ok;
    int a = -1;
    int b = -1;
    unsigned port = 0;
};

// The test's own end of a pair, which writes and reads raw frames.
class TRawPeer {
public:
    explicit TRawPeer(int fd) : mFd(fd) {}
    ~TRawPeer() { Close(); }
    void Close() {
        if (mFd >= 0) {
            close(mFd);
            mFd = -1;
        }
    }
    void Frame(std::string const& bytes) {
        ASSERT_EQ(send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    void Hello(unsigned char id, std::string const& name) {
        Frame(std::string(1, '\x01') + static_cast<char>(id) + name);
    }
    void Message(std::string const& text) { Frame(std::string(1, '\x02') + text); }
    void Chat(std::string const& text) { Frame(std::string(1, '\x04') + text); }
    // Every frame waiting, and whether the other end is closed ("EOF" last).
    std::vector<std::string> ReadAll() {
        std::vector<std::string> frames;
        for (;;) {
            char buf[8192];
            ssize_t const got = recv(mFd, buf, sizeof(buf), MSG_DONTWAIT);
            if (got < 0) {
                break;
            }
            if (got == 0) {
                frames.push_back("EOF");
                break;
            }
            frames.push_back(std::string(buf, static_cast<size_t>(got)));
        }
        return frames;
    }

private:
    int mFd;
};

// Runs f with standard error captured; the number of lines it wrote.
inline int DebugLines(std::function<void()> const& f, std::string* text = nullptr) {
    testing::internal::CaptureStderr();
    f();
    std::string const out = testing::internal::GetCapturedStderr();
    if (text) {
        *text = out;
    }
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

}  // namespace qztest
