#include "multiplayer/loopback_link.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "base/debug.h"

std::unique_ptr<TLoopbackLink> TLoopbackLink::Open(int fd, bool host, unsigned delayMs,
                                                   unsigned jitterMs, unsigned seed) {
    TSocketKind const kind = {AF_UNIX, SOCK_SEQPACKET, "not a UNIX-domain socket",
                              "not a SOCK_SEQPACKET socket (a stream would merge or split frames)"};
    sockaddr_storage peer;
    if (!TakeSocket(fd, kind, "two-player link", &peer)) {
        return nullptr;
    }
    return std::unique_ptr<TLoopbackLink>(new TLoopbackLink(fd, host, delayMs, jitterMs, seed));
}

TLoopbackLink::TLoopbackLink(int fd, bool host, unsigned delayMs, unsigned jitterMs,
                             unsigned seed)
    : TPeerLink(fd, host, delayMs, jitterMs, seed, false,
                TLimits{kMaxQueuedFrames, kMaxQueuedBytes}) {}

bool TLoopbackLink::ReadFrame() {
    unsigned char frame[kMaxFrameBytes];
    iovec io = {frame, sizeof(frame)};
    msghdr message;
    std::memset(&message, 0, sizeof(message));
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    ssize_t got;
    do {
        got = recvmsg(mFd, &message, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (mPeerGone) {
                PeerLeft();
            }
            return false;
        }
        if (errno == ECONNRESET) {
            // The partner closed without reading everything: the frames it sent before are
            // still waiting, and its leave comes after them.
            mPeerGone = true;
            return true;
        }
        WriteDbg("The two-player link could not read: %s; the partner is gone", strerror(errno));
        PeerLeft();
        return false;
    }
    if (got == 0) {
        PeerLeft();
        return false;
    }
    if (message.msg_flags & MSG_TRUNC) {
        WriteDbg("A two-player frame over the limit of %u bytes was dropped", kMaxFrameBytes);
        return true;
    }
    TakeFrame(frame, static_cast<unsigned>(got));
    return true;
}

void TLoopbackLink::BadFrame(std::string const& why) {
    WriteDbg("%s: the two-player frame was dropped", why.c_str());
}
