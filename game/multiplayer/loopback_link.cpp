#include "multiplayer/loopback_link.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "base/debug.h"

namespace {

bool ConnectedSeqPacketSocket(int fd, char const** why) {
    int type = 0, domain = 0;
    socklen_t size = sizeof(type);
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
        *why = errno == ENOTSOCK ? "not a socket" : strerror(errno);
        return false;
    }
    size = sizeof(domain);
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 || domain != AF_UNIX) {
        *why = "not a UNIX-domain socket";
        return false;
    }
    if (type != SOCK_SEQPACKET) {
        *why = "not a SOCK_SEQPACKET socket (a stream would merge or split frames)";
        return false;
    }
    sockaddr_storage peer;
    socklen_t peerSize = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
        *why = "not connected";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<TLoopbackLink> TLoopbackLink::Open(int fd, bool host, unsigned delayMs,
                                                   unsigned jitterMs, unsigned seed) {
    char const* why = nullptr;
    if (fd < 0) {
        WriteDbg("The two-player link is refused: descriptor %d is not open", fd);
        return nullptr;
    }
    if (!ConnectedSeqPacketSocket(fd, &why)) {
        WriteDbg("The two-player link is refused: descriptor %d is %s", fd, why);
        close(fd);
        return nullptr;
    }
    // Nothing on the link may block the main thread. A program this one starts must not
    // hold the link open.
    int const flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) {
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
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
