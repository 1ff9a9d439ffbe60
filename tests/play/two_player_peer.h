// The partner of a game window in a two-player test: the far end of a real socket pair whose
// near end is the game's link. It says hello under the other id, sends commands and records
// as the partner's game would, and reads what the game sent (its hello, messages and bye).
#pragma once

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multiplayer/loopback_link.h"
#include "multiplayer/mp_records.h"

namespace qztest {

class TTwoPlayerPeer {
public:
    // Opens the pair; link is the game's end, to hand to TMultiplayer::OpenLink.
    TTwoPlayerPeer() {
        int fds[2] = {-1, -1};
        mOk = socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) == 0;
        mGameFd = fds[0];
        mFd = fds[1];
    }
    ~TTwoPlayerPeer() { Close(); }
    TTwoPlayerPeer(TTwoPlayerPeer const&) = delete;
    TTwoPlayerPeer& operator=(TTwoPlayerPeer const&) = delete;

    bool Ok() const { return mOk; }
    // The game's end as a link of the host or the joiner (no delay, no jitter).
    std::unique_ptr<TLoopbackLink> GameLink(bool host) {
        mGameIsHost = host;
        int const fd = mGameFd;
        mGameFd = -1;
        return TLoopbackLink::Open(fd, host, 0, 0, 1);
    }
    unsigned char Id() const {
        return mGameIsHost ? TLoopbackLink::kJoinerId : TLoopbackLink::kHostId;
    }
    unsigned char GameId() const {
        return mGameIsHost ? TLoopbackLink::kHostId : TLoopbackLink::kJoinerId;
    }

    void Hello(std::string const& name) {
        Frame(std::string(1, char(TLoopbackLink::kHello)) + char(Id()) + name);
    }
    void Say(std::string const& text) {
        Frame(std::string(1, char(TLoopbackLink::kMessage)) + text);
    }
    // A record as the partner's event queue sends it: encoded.
    void Record(char const* bytes, int length) {
        Say(QzBinaryEncode(bytes, length).c_str());
    }
    void Heartbeat(unsigned time) {
        char record[16];
        Record(record, CreateHeartbeat(record, sizeof(record), time));
    }
    // Sends without waiting: false when the game's socket is full (or the pair closed).
    bool TrySay(std::string const& text) {
        std::string const frame = std::string(1, char(TLoopbackLink::kMessage)) + text;
        return mFd >= 0 &&
               send(mFd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                   static_cast<ssize_t>(frame.size());
    }
    // The partner's end, for a test that reads it from another thread.
    int Fd() const { return mFd; }
    // Leaves as a partner whose program ended.
    void Close() {
        if (mFd >= 0) {
            close(mFd);
            mFd = -1;
        }
        if (mGameFd >= 0) {
            close(mGameFd);
            mGameFd = -1;
        }
    }

    // The game's messages since the last call, in order; its hello and bye are noted.
    std::vector<std::string> Heard() {
        std::vector<std::string> texts;
        for (;;) {
            char buf[8192];
            ssize_t const got = mFd >= 0 ? recv(mFd, buf, sizeof(buf), MSG_DONTWAIT) : -1;
            if (got < 0 && errno == ECONNRESET) {
                // The game closed without reading all of ours; what it sent still waits.
                continue;
            }
            if (got <= 0) {
                if (got == 0) {
                    mSawBye = true;
                }
                break;
            }
            unsigned char const kind = static_cast<unsigned char>(buf[0]);
            if (kind == TLoopbackLink::kHello) {
                mGameName = std::string(buf + 2, size_t(got - 2));
            } else if (kind == TLoopbackLink::kMessage) {
                texts.push_back(std::string(buf + 1, size_t(got - 1)));
            } else if (kind == TLoopbackLink::kBye) {
                mSawBye = true;
            } else if (kind == TLoopbackLink::kChat) {
                mChats.push_back(std::string(buf + 1, size_t(got - 1)));
            }
        }
        return texts;
    }
    // Only the commands ("@...") of what Heard gives.
    std::vector<std::string> Commands() {
        std::vector<std::string> commands;
        for (std::string const& text : Heard()) {
            if (!text.empty() && text[0] == '@') {
                commands.push_back(text);
            }
        }
        return commands;
    }

    // The game's chat lines that Heard read since the last call.
    std::vector<std::string> Chats() {
        std::vector<std::string> chats;
        chats.swap(mChats);
        return chats;
    }
    // One chat line to the game.
    void Chat(std::string const& text) { Frame(std::string(1, char(TLoopbackLink::kChat)) + text); }

    bool SawBye() const { return mSawBye; }
    std::string const& GameName() const { return mGameName; }

private:
    void Frame(std::string const& bytes) {
        ASSERT_GE(mFd, 0);
        ASSERT_EQ(send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    bool mOk = false;
    int mGameFd = -1;
    int mFd = -1;
    bool mGameIsHost = true;
    bool mSawBye = false;
    std::string mGameName;
    std::vector<std::string> mChats;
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
