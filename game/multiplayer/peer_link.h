// What both two-player transports share: the frames and their checks, the players, the
// due-time queue with delay and jitter, the send queue, the reading task and the once-only
// leave. The socket pair (TLoopbackLink) and the TCP stream (TLanLink) differ only in how a
// frame is cut from the socket, and in what a bad frame costs.
//
// Frame kinds (the kind byte, then the payload):
//
// | kind | frame     | payload                                          |
// |------|-----------|--------------------------------------------------|
// | 1    | hello     | u8 sender id (1 host, 2 joiner), name <= 64 bytes |
// | 2    | message   | 0 to 4,096 bytes, no zero byte                   |
// | 3    | bye       | none                                             |
// | 4    | chat      | 1 to 512 bytes, no zero byte                     |
// | 5    | offer     | the game type, 1 to 1,024 bytes, host to joiner, once |
// | 6    | keepalive | none                                             |
//
// Nothing but a hello may come before the partner's hello, and only one hello.
//
// A task reads the waiting frames on each pass without blocking, at most kFramesPerPass of
// them or kBytesPerPass bytes, so a partner that floods the link cannot hold a pass; the rest
// waits, in order, for the next. A hello and an offer count when they are read; the partner's
// messages, chat lines and its leave wait their turn: each is due at its arrival on the
// platform timer plus the delay plus a jitter of 0 to J ms from the link's own generator,
// never before the frame ahead of it, and due ones go in order to the receivers. End of file,
// a reset, a failed send or a bye is the peer leaving, reported once, after what came before
// it. Nothing blocks: a frame the socket cannot take now waits in a queue, sent in order on
// the next passes; a partner that lets too much pile up there reads nothing and is dropped as
// gone, its leave reported at once.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <sys/socket.h>
#include <sys/types.h>

#include "base/random.h"
#include "base/str.h"

class TMPGameNotify;
class TTaskList;

// One player of the link: the name from its hello and, for a partner over the network, its
// address ("a.b.c.d:port"); empty for the local player and over a socket pair.
struct TPlayerData {
    str name;
    str address;
};

class TPeerLink {
public:
    static constexpr unsigned char kHostId = 1;
    static constexpr unsigned char kJoinerId = 2;
    static constexpr unsigned kMaxNameBytes = 64;
    static constexpr unsigned kMaxMessageBytes = 4096;
    static constexpr unsigned kMaxChatBytes = 512;
    static constexpr unsigned kMaxOfferBytes = 1024;
    // The largest frame: the kind byte and a whole message.
    static constexpr unsigned kMaxFrameBytes = 1 + kMaxMessageBytes;
    static constexpr unsigned kFramesPerPass = 64;
    static constexpr unsigned kBytesPerPass = 64 * 1024;
    enum EFrameKind : unsigned char {
        kHello = 1,
        kMessage = 2,
        kBye = 3,
        kChat = 4,
        kOffer = 5,
        kKeepalive = 6,
    };

    // The checks every frame from the partner passes, in the order it arrives. Check says
    // what is wrong with one whole frame (kind byte and payload), empty when nothing is, and
    // notes a good hello and offer.
    class TFrameCheck {
    public:
        explicit TFrameCheck(unsigned char localId) : mLocalId(localId) {}
        std::string Check(unsigned char const* frame, unsigned length);
        // The partner's id once its hello passed; 0 before.
        unsigned char PeerId() const { return mPeerId; }
        bool OfferSeen() const { return mOfferSeen; }

    private:
        unsigned char mLocalId;
        unsigned char mPeerId = 0;
        bool mOfferSeen = false;
    };

    // Says bye unless closed already.
    virtual ~TPeerLink();
    TPeerLink(TPeerLink const&) = delete;
    TPeerLink& operator=(TPeerLink const&) = delete;

    // Sends the hello with the name and starts delivering to notify (not owned). The reading
    // task goes onto tasks; without a list the owner calls Poll.
    void Start(TMPGameNotify* notify, str const& name, TTaskList* tasks);
    // One message for the peer; false (with a debug line) when it cannot travel or the peer
    // is gone.
    bool SendGameMessage(str const& text);
    // One chat line, 1 to kMaxChatBytes; false as for a message.
    bool SendChatMessage(str const& text);
    // The game type for the joiner, once, from the host only; false as for a message.
    bool SendOffer(str const& type);
    // Says bye without blocking and closes the socket; nothing more is delivered, and frames
    // still queued that the socket cannot take at once are dropped. Once only.
    void Close();
    // Sends what is queued, reads up to the pass's bound, then delivers the due ones. A
    // delivery may destroy the link.
    void Poll();

    // Receivers of the partner's chat lines and of its health (false after a silence, true
    // when it is heard again); without one, the notifier's OnChatMessage or OnConnectionHeath.
    void SetChatReceiver(std::function<void(unsigned char, str const&)> receiver) {
        mOnChat = std::move(receiver);
    }
    void SetHealthReceiver(std::function<void(unsigned char, bool)> receiver) {
        mOnHealth = std::move(receiver);
    }

    bool IsOpen() const { return mFd >= 0; }
    unsigned char GetLocalId() const { return mLocalId; }
    // The partner's id once its hello came; 0 before.
    unsigned char GetPeerId() const { return mCheck.PeerId(); }
    // The partner left, or is gone: nothing more is read from it.
    bool PeerHasLeft() const { return mLeaveQueued; }
    // The partner was dropped for a frame that broke the protocol, not for leaving.
    bool PeerBrokeProtocol() const { return mBrokeProtocol; }
    // The host's offer, once it came.
    bool HasOffer() const { return mCheck.OfferSeen(); }
    str const& GetOffer() const { return mOffer; }
    // Frames waiting for the socket to take them, and their bytes.
    size_t GetQueuedFrames() const { return mOutgoing.size(); }
    size_t GetQueuedBytes() const { return mOutgoingBytes; }
    // The players known from the hellos, this side's own included.
    int GetPlayerCount() const { return static_cast<int>(mPlayers.size()); }
    // The id of the index-th player in id order; 255 when there is none.
    unsigned char GetPlayerId(int index) const;
    // Empty when unknown.
    str GetName(unsigned char id) const;
    str GetAddress(unsigned char id) const;

    // Control bytes removed, then cut to kMaxNameBytes.
    static str CleanName(char const* bytes, unsigned length);

protected:
    struct TLimits {
        // What may wait for the socket before the partner counts as gone.
        size_t maxQueuedFrames;
        size_t maxQueuedBytes;
    };

    // What a transport takes: the socket's domain and type, and what to say of another.
    struct TSocketKind {
        int domain;
        int type;
        char const* otherDomain;
        char const* otherType;
    };

    TPeerLink(int fd, bool host, unsigned delayMs, unsigned jitterMs, unsigned seed,
              bool stream, TLimits limits);

    // Takes the descriptor for a link: unless it is a connected socket of the kind it is
    // closed, a debug line names the link and why, and the result is false. Otherwise it is
    // made non-blocking (nothing on the link may block the main thread) and closed on exec (a
    // program this one starts must not hold the link open), and peer gets the partner's
    // address.
    static bool TakeSocket(int fd, TSocketKind const& kind, char const* link,
                           sockaddr_storage* peer);

    // Reads from the socket and hands at most one whole frame to TakeFrame; false when
    // nothing more can be read now.
    virtual bool ReadFrame() = 0;
    // A frame failed its check.
    virtual void BadFrame(std::string const& why) = 0;
    // After each pass's reading, before the deliveries.
    virtual void AfterRead(unsigned now) { (void)now; }

    // Checks one whole frame and acts on it.
    void TakeFrame(unsigned char const* frame, unsigned length);
    bool SendFrame(EFrameKind kind, char const* body, unsigned length);
    // The peer is gone: reading stops and its leave is queued once.
    void PeerLeft();
    unsigned char PeerId() const;
    void ReportHealth(bool healthy);

    int mFd;
    // A reset or a failed send: the partner is gone, though its last frames may wait.
    bool mPeerGone = false;
    // Set by a transport that ends the link on a bad frame.
    bool mBrokeProtocol = false;
    bool mReading = true;
    bool mStarted = false;
    // The platform time of the last frame sent and of the last frame read.
    unsigned mLastSent = 0;
    unsigned mLastHeard = 0;
    // The partner's address for its player record.
    str mPeerAddress;

private:
    class TReadTask;
    enum EPendingKind { kPendingMessage, kPendingChat, kPendingLeave };
    struct TPending {
        unsigned due;
        EPendingKind kind;
        str text;
    };

    // Sends queued frames until the socket is full; false when the partner is gone.
    bool Flush();
    // One frame, or the rest of a frame begun on an earlier pass.
    ssize_t SendNow(char const* bytes, size_t length);
    // A send failed for another reason than a full socket.
    void SendFailed(ssize_t sent);
    bool SendChecked(EFrameKind kind, str const& text, unsigned minBytes, unsigned maxBytes,
                     char const* what);
    void TakeHello(unsigned char const* frame, unsigned length);
    void Queue(EPendingKind kind, str const& text);

    unsigned char mLocalId;
    unsigned mDelayMs;
    unsigned mJitterMs;
    bool mStream;
    TLimits mLimits;
    TRandom mJitter;
    TMPGameNotify* mNotify = nullptr;
    std::function<void(unsigned char, str const&)> mOnChat;
    std::function<void(unsigned char, bool)> mOnHealth;
    TReadTask* mTask = nullptr;
    bool mLeaveQueued = false;
    bool mOfferSent = false;
    bool mHealthy = true;
    TFrameCheck mCheck;
    str mOffer;
    // The bytes of frames taken in this pass.
    size_t mPassBytes = 0;
    std::deque<TPending> mPending;
    // Whole frames as they go on the socket, oldest first; of the first, mFrontSent bytes
    // went already (a stream takes part of a frame).
    std::deque<std::string> mOutgoing;
    size_t mFrontSent = 0;
    size_t mOutgoingBytes = 0;
    std::map<unsigned char, TPlayerData> mPlayers;
    // Cleared by the destructor, so a delivery that destroyed the link stops the walk.
    std::shared_ptr<bool> mAlive;
};
