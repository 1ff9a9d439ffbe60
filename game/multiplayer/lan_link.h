// The two-player channel over a LAN: one connected TCP socket over IPv4. A stream has no
// packets, so each frame travels as its length L (u16 little-endian, 1 to kMaxFrameBytes) and
// then L bytes: the kind and its payload (TPeerLink's table).
//
// The partner is another machine and is never trusted: any frame that fails its check, a
// length of 0 or above the limit, or the stream ending inside a frame ends the link, with one
// debug line naming it and then the leave, once. The socket never blocks; a frame sent in
// part keeps its rest for the next pass, and more than kMaxQueuedBytes waiting is a gone
// partner. After kKeepaliveMs without sending the link sends a keepalive; after kUnhealthyMs
// without a frame the partner is reported unhealthy (healthy again at its next frame); after
// kSilentMs without one it has left.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "multiplayer/peer_link.h"

// Cuts whole frames out of a stream's bytes; holds no socket, so that any bytes can be fed.
class TFrameDecoder {
public:
    enum EResult { kNeedMore, kFrame, kFault };

    void Feed(void const* bytes, size_t count);
    // The next whole frame (its kind byte and payload, valid until the next Feed or Next), or
    // kNeedMore when the bytes held end inside one, or kFault with why when its length is
    // wrong. After a fault the decoder stays broken.
    EResult Next(unsigned char const** frame, unsigned* length, std::string* why);
    // Bytes held that are not yet a whole frame (or frames not yet taken).
    size_t Held() const { return mBytes.size() - mRead; }

private:
    std::string mBytes;
    size_t mRead = 0;
    bool mBroken = false;
};

class TLanLink : public TPeerLink {
public:
    static constexpr unsigned kKeepaliveMs = 1000;
    static constexpr unsigned kUnhealthyMs = 3000;
    static constexpr unsigned kSilentMs = 10000;
    static constexpr unsigned kMaxQueuedBytes = 256 * 1024;

    // Takes the descriptor; when it is not a connected TCP socket over IPv4 it is closed, a
    // debug line says why and the result is null. The socket is made non-blocking, closed on
    // exec and without Nagle's delay, which would hold a step's records back.
    static std::unique_ptr<TLanLink> Open(int fd, bool host);

    // One frame as it goes on the stream.
    static std::string WriteFrame(EFrameKind kind, char const* body, unsigned length);

private:
    TLanLink(int fd, bool host);

    bool ReadFrame() override;
    void BadFrame(std::string const& why) override;
    void AfterRead(unsigned now) override;

    TFrameDecoder mDecoder;
};
