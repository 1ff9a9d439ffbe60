// The two-player channel behind TMPGame: one connected UNIX-domain SOCK_SEQPACKET socket
// (reliable, ordered, one frame per packet), handed over as an inherited descriptor; no port,
// no file. A stream socket is refused: it would merge or split frames.
//
// Frames are a kind byte and then: hello (the sender's id and its player name, at most
// kMaxNameBytes), a game message (at most kMaxMessageBytes), bye, or a chat line (1 to
// kMaxChatBytes, no zero byte; it travels in turn with the messages). The host is id 1, the
// joiner id 2.
//
// A task reads the waiting frames on each pass without blocking, at most kFramesPerPass of
// them, so a partner that floods the link cannot hold a pass. A hello counts when it is
// read; the partner's messages and its leave wait their turn. A message is due at its arrival
// on the platform timer plus the delay plus a jitter of 0 to J ms from the link's own
// generator, never before the frame ahead of it; due messages go in order to the notifier.
// End of file, a reset, a failed send or a bye is the peer leaving, reported once, after the
// messages that came before it; only errors write a debug line (a reset is a partner that
// went without reading). Nothing blocks: a frame the socket cannot take now waits in a queue,
// sent in order on the next passes; a partner that lets more than kMaxQueuedFrames or
// kMaxQueuedBytes pile up there reads nothing and is dropped as gone, its leave reported
// at once.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include <sys/types.h>

#include "base/random.h"
#include "base/str.h"

class TMPGameNotify;
class TTaskList;

class TLoopbackLink {
public:
    static constexpr unsigned char kHostId = 1;
    static constexpr unsigned char kJoinerId = 2;
    static constexpr unsigned kMaxNameBytes = 64;
    static constexpr unsigned kMaxMessageBytes = 4096;
    static constexpr unsigned kMaxChatBytes = 512;
    static constexpr unsigned kFramesPerPass = 64;
    // Beyond the socket's own buffer, which holds several hundred frames.
    static constexpr unsigned kMaxQueuedFrames = 256;
    static constexpr unsigned kMaxQueuedBytes = 256 * 1024;
    enum EFrameKind : unsigned char { kHello = 1, kMessage = 2, kBye = 3, kChat = 4 };

    // Takes the descriptor; when it is not a connected UNIX-domain SOCK_SEQPACKET socket it is
    // closed, a debug line says why and the result is null.
    static std::unique_ptr<TLoopbackLink> Open(int fd, bool host, unsigned delayMs,
                                               unsigned jitterMs, unsigned seed);
    // Says bye unless closed already.
    ~TLoopbackLink();
    TLoopbackLink(TLoopbackLink const&) = delete;
    TLoopbackLink& operator=(TLoopbackLink const&) = delete;

    // Sends the hello with the name and starts delivering to notify (not owned). The reading
    // task goes onto tasks; without a list the owner calls Poll.
    void Start(TMPGameNotify* notify, str const& name, TTaskList* tasks);
    // One message for the peer; false (with a debug line) when it cannot travel or the peer
    // is gone.
    bool SendGameMessage(str const& text);
    // One chat line for the peer; false (with a debug line) when it is empty or too long,
    // or the peer is gone.
    bool SendChatMessage(str const& text);
    // Says bye without blocking and closes the socket; nothing more is delivered, and frames
    // still queued that the socket cannot take at once are dropped. Once only.
    void Close();
    // Sends what is queued, reads up to kFramesPerPass frames, then delivers the due ones. A
    // delivery may destroy the link.
    void Poll();

    bool IsOpen() const { return mFd >= 0; }
    unsigned char GetLocalId() const { return mLocalId; }
    // Frames waiting for the socket to take them.
    size_t GetQueuedFrames() const { return mOutgoing.size(); }
    // The players known from the hellos, this side's own included.
    int GetPlayerCount() const { return static_cast<int>(mPlayers.size()); }
    // The id of the index-th player in id order; 255 when there is none.
    unsigned char GetPlayerId(int index) const;
    // Empty when unknown.
    str GetName(unsigned char id) const;

    // Control bytes removed, then cut to kMaxNameBytes.
    static str CleanName(char const* bytes, unsigned length);

private:
    class TReadTask;
    struct TPending {
        unsigned due;
        bool leave;
        str text;
        bool chat = false;
    };

    TLoopbackLink(int fd, bool host, unsigned delayMs, unsigned jitterMs, unsigned seed);

    bool SendFrame(EFrameKind kind, char const* body, unsigned length);
    // Sends queued frames until the socket is full; false when the partner is gone.
    bool Flush();
    // A send failed for another reason than a full socket.
    void SendFailed(ssize_t sent);
    // Reads one frame; false when nothing more can be read now.
    bool ReadFrame();
    void TakeFrame(unsigned char const* frame, unsigned length);
    void TakeHello(unsigned char const* frame, unsigned length);
    // The peer is gone: reading stops and its leave is queued once.
    void PeerLeft();
    void Queue(bool leave, str const& text, bool chat = false);
    unsigned char PeerId() const;

    int mFd;
    unsigned char mLocalId;
    unsigned char mPeerId = 0;
    unsigned mDelayMs;
    unsigned mJitterMs;
    TRandom mJitter;
    TMPGameNotify* mNotify = nullptr;
    TReadTask* mTask = nullptr;
    bool mStarted = false;
    bool mReading = true;
    bool mLeaveQueued = false;
    // A reset or a failed send: the partner is gone, though its last frames may wait.
    bool mPeerGone = false;
    std::deque<TPending> mPending;
    // Whole frames (kind byte and body) not yet taken by the socket, oldest first.
    std::deque<std::string> mOutgoing;
    size_t mOutgoingBytes = 0;
    std::map<unsigned char, str> mPlayers;
    // Cleared by the destructor, so a delivery that destroyed the link stops the walk.
    std::shared_ptr<bool> mAlive;
};
