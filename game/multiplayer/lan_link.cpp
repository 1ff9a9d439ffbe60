/*
 * Turns a TCP byte stream into frames and watches whether the partner still sends. ReadFrame takes
 * one frame per call from the decoder and reads the socket when none is whole; TFrameDecoder keeps
 * the bytes between calls. Faults, the stream's end and read errors set mPeerGone and end in
 * PeerLeft, after which AfterRead does nothing more. WriteFrame builds the same layout the decoder
 * cuts.
 */
#include "multiplayer/lan_link.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "base/debug.h"

namespace {

// What one read takes from the socket at most.
constexpr size_t kReadChunk = 16 * 1024;

}  // namespace

void TFrameDecoder::Feed(void const* bytes, size_t count) {
    // What was taken goes once it is most of what is held.
    if (mRead > 0 && mRead * 2 >= mBytes.size()) {
        // Erasing moves the bytes that are left, so it waits until half is used: of 100 bytes
        // held, 40 taken stay and 50 are dropped. A frame pointer from Next does not survive this.
        mBytes.erase(0, mRead);
        mRead = 0;
    }
    mBytes.append(static_cast<char const*>(bytes), count);
}

TFrameDecoder::EResult TFrameDecoder::Next(unsigned char const** frame, unsigned* length,
                                           std::string* why) {
    if (mBroken) {
        *why = "The stream is broken";
        return kFault;
    }
    if (Held() < 2) {
        return kNeedMore;
    }
    unsigned char const* at = reinterpret_cast<unsigned char const*>(mBytes.data()) + mRead;
    // Low byte first: 05 01 gives 5 + 256 = 261.
    unsigned const size = at[0] | unsigned(at[1]) << 8;
    if (size == 0 || size > TPeerLink::kMaxFrameBytes) {
        // After a wrong length the start of the next frame cannot be known, so no later bytes can
        // mend the stream.
        mBroken = true;
        *why = "A frame length of " + std::to_string(size) + " (1 to " +
               std::to_string(TPeerLink::kMaxFrameBytes) + " are allowed)";
        return kFault;
    }
    if (Held() < 2 + size_t(size)) {
        return kNeedMore;
    }
    *frame = at + 2;
    *length = size;
    mRead += 2 + size_t(size);
    return kFrame;
}

std::string TLanLink::WriteFrame(EFrameKind kind, char const* body, unsigned length) {
    // The length counts the kind byte but not itself: a body of 4 goes out as 05 00, the kind and
    // 4 bytes, 7 in all. Two bytes hold at most 65535, so a body may have at most 65534.
    unsigned const whole = 1 + length;
    std::string frame;
    frame += static_cast<char>(whole & 0xFF);
    frame += static_cast<char>(whole >> 8);
    frame += static_cast<char>(kind);
    frame.append(body, length);
    return frame;
}

std::unique_ptr<TLanLink> TLanLink::Open(int fd, bool host) {
    TSocketKind const kind = {AF_INET, SOCK_STREAM, "not an IPv4 socket", "not a TCP socket"};
    sockaddr_storage taken;
    if (!TakeSocket(fd, kind, "LAN link", &taken)) {
        return nullptr;
    }
    sockaddr_in peer;
    std::memcpy(&peer, &taken, sizeof(peer));
    int const on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    std::unique_ptr<TLanLink> link(new TLanLink(fd, host));
    char address[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, address, sizeof(address));
    link->mPeerAddress = str::getFormatted("%s:%u", address, unsigned(ntohs(peer.sin_port)));
    return link;
}

TLanLink::TLanLink(int fd, bool host)
    : TPeerLink(fd, host, 0, 0, 1, true, TLimits{size_t(-1), kMaxQueuedBytes}) {}

bool TLanLink::ReadFrame() {
    // Frames already held go first, so several that came in one read are handed out over several
    // calls without touching the socket.
    for (;;) {
        unsigned char const* frame = nullptr;
        unsigned length = 0;
        std::string why;
        switch (mDecoder.Next(&frame, &length, &why)) {
            case TFrameDecoder::kFrame:
                TakeFrame(frame, length);
                return true;
            case TFrameDecoder::kFault:
                BadFrame(why);
                return false;
            case TFrameDecoder::kNeedMore:
                break;
        }
        unsigned char chunk[kReadChunk];
        ssize_t got;
        do {
            got = recv(mFd, chunk, sizeof(chunk), MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            mDecoder.Feed(chunk, static_cast<size_t>(got));
            continue;
        }
        bool const reset = got < 0 && errno == ECONNRESET;
        if (got == 0 || reset) {
            mPeerGone = true;
            // The decoder had no whole frame before this read, so bytes still held are the start
            // of a cut one.
            if (mDecoder.Held() > 0) {
                BadFrame("The stream ended inside a frame");
            } else {
                // A reset is a partner that went without reading: no line for it.
                PeerLeft();
            }
            return false;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (mPeerGone) {
                PeerLeft();
            }
            return false;
        }
        WriteDbg("The LAN link could not read: %s; the partner is gone", strerror(errno));
        mPeerGone = true;
        PeerLeft();
        return false;
    }
}

void TLanLink::BadFrame(std::string const& why) {
    WriteDbg("%s: the LAN partner is dropped", why.c_str());
    // Both flags are set before PeerLeft, so whatever it runs finds them set.
    mBrokeProtocol = true;
    mPeerGone = true;
    PeerLeft();
}

void TLanLink::AfterRead(unsigned now) {
    if (mPeerGone || !mReading) {
        return;
    }
    // The longest silence is tested first: after 12000 ms the partner is gone, not just unhealthy.
    // The unsigned difference stays right when the timer wraps: from 0xFFFFFFFB to 5 is 10 ms.
    if (now - mLastHeard >= kSilentMs) {
        WriteDbg("The LAN partner sent nothing for %u ms: it is gone", now - mLastHeard);
        mPeerGone = true;
        PeerLeft();
        return;
    }
    if (now - mLastSent >= kKeepaliveMs) {
        SendFrame(kKeepalive, "", 0);
    }
    // Last: the receiver may end the link.
    if (now - mLastHeard >= kUnhealthyMs) {
        ReportHealth(false);
    }
}
