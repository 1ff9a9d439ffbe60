// The two-player channel behind TMPGame on one machine: one connected UNIX-domain
// SOCK_SEQPACKET socket (reliable, ordered, one frame per packet), handed over as an inherited
// descriptor; no port, no file. A stream socket is refused: it would merge or split frames.
//
// The frames and the rest are TPeerLink's. Both ends are this program, so a frame that fails
// its check is dropped with one debug line and the link goes on. A zero-length packet reads as
// the end of the stream, which the link's own writer never sends.
#pragma once

#include <memory>

#include "multiplayer/peer_link.h"

class TLoopbackLink : public TPeerLink {
public:
    // Beyond the socket's own buffer, which holds several hundred frames.
    static constexpr unsigned kMaxQueuedFrames = 256;
    static constexpr unsigned kMaxQueuedBytes = 256 * 1024;

    // Takes the descriptor; when it is not a connected UNIX-domain SOCK_SEQPACKET socket it is
    // closed, a debug line says why and the result is null.
    static std::unique_ptr<TLoopbackLink> Open(int fd, bool host, unsigned delayMs,
                                               unsigned jitterMs, unsigned seed);

private:
    TLoopbackLink(int fd, bool host, unsigned delayMs, unsigned jitterMs, unsigned seed);

    bool ReadFrame() override;
    void BadFrame(std::string const& why) override;
};
