/*
 * Runs one end of a two-player connection over a non-blocking socket. Outgoing text is checked,
 * framed and sent at once or queued. Poll flushes that queue, has the transport's ReadFrame pass
 * whole frames through TakeFrame and TFrameCheck, and puts messages, chat and the leave into a
 * due-time queue that it then delivers. Start must come before other sends, because the partner
 * refuses anything ahead of the hello. Callbacks may close or destroy the link, so Poll tests a
 * shared alive flag and the descriptor before it goes on.
 */
#include "multiplayer/peer_link.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "base/debug.h"
#include "base/task.h"
#include "base/timer.h"
#include "multiplayer/mp_game.h"

namespace {

// The socket's buffer is full for now.
bool SocketFull(ssize_t sent) { return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK); }

// An empty payload holds no zero and is answered by the length test, without looking at bytes,
// which may then point just past the frame.
bool HoldsZero(unsigned char const* bytes, unsigned length) {
    return length > 0 && std::memchr(bytes, 0, length) != nullptr;
}

std::string Over(char const* what, unsigned length, unsigned limit) {
    return std::string(what) + " of " + std::to_string(length) + " bytes over the limit of " +
           std::to_string(limit);
}

}  // namespace

// Tests run from the general to the particular: length, kind, hello, then the rules of each kind.
// mPeerId and mOfferSeen change after the last test of their frame, so a refused hello or offer
// leaves no trace in the state.
std::string TPeerLink::TFrameCheck::Check(unsigned char const* frame, unsigned length) {
    if (length == 0) {
        return "An empty frame";
    }
    unsigned const payload = length - 1;
    unsigned char const kind = frame[0];
    // The kinds run from 1 to 6 without a gap, so two comparisons cover them; a new kind has to
    // extend the range and the switch below.
    if (kind < kHello || kind > kKeepalive) {
        return "A frame of unknown kind " + std::to_string(kind);
    }
    if (kind == kHello) {
        if (mPeerId != 0) {
            return "A second hello from the partner";
        }
        if (payload < 1) {
            return "A hello without an id";
        }
        unsigned char const id = frame[1];
        // 0 is mPeerId's mark for no hello yet, 255 is GetPlayerId's answer for no such player,
        // and the local id would overwrite this side's own record in mPlayers.
        if (id == 0 || id == 255 || id == mLocalId) {
            return "A hello with id " + std::to_string(id) + " (0, 255 and " +
                   std::to_string(mLocalId) + " are not the partner's)";
        }
        // The id took one payload byte, and the test above keeps the subtraction from wrapping. A
        // 66-byte frame has a payload of 65 and a name of 64, which passes; a 67-byte frame is
        // refused.
        if (payload - 1 > kMaxNameBytes) {
            return Over("A hello's name", payload - 1, kMaxNameBytes);
        }
        mPeerId = id;
        return std::string();
    }
    // From here on the kind is not a hello, so this one test holds back all the others until the
    // partner has named itself.
    if (mPeerId == 0) {
        return "A frame of kind " + std::to_string(kind) + " before the partner's hello";
    }
    switch (kind) {
        case kMessage:
            // There is no lower bound here, unlike for chat and offers: a message of 0 bytes is
            // valid.
            if (payload > kMaxMessageBytes) {
                return Over("A message", payload, kMaxMessageBytes);
            }
            if (HoldsZero(frame + 1, payload)) {
                return "A message holding a zero byte";
            }
            break;
        case kChat:
            if (payload < 1 || payload > kMaxChatBytes) {
                return payload < 1 ? std::string("An empty chat line")
                                   : Over("A chat line", payload, kMaxChatBytes);
            }
            if (HoldsZero(frame + 1, payload)) {
                return "A chat line holding a zero byte";
            }
            break;
        case kOffer:
            if (mLocalId == kHostId) {
                return "An offer to the host";
            }
            if (mOfferSeen) {
                return "A second offer";
            }
            if (payload < 1 || payload > kMaxOfferBytes) {
                return payload < 1 ? std::string("An empty offer")
                                   : Over("An offer", payload, kMaxOfferBytes);
            }
            if (HoldsZero(frame + 1, payload)) {
                return "An offer holding a zero byte";
            }
            mOfferSeen = true;
            break;
        case kBye:
        case kKeepalive:
            if (payload > 0) {
                return Over(kind == kBye ? "A bye" : "A keepalive", payload, 0);
            }
            break;
    }
    return std::string();
}

// Polls its link on every pass of the list; finishes once the link is closed or gone. The
// link and the task forget each other when either goes, so neither outlives the other's
// pointer.
class TPeerLink::TReadTask : public TTask {
public:
    explicit TReadTask(TPeerLink* link) : mLink(link) {}
    // The list may delete the task while the link lives on; clearing mTask keeps the link's
    // destructor from writing into a deleted task.
    ~TReadTask() override {
        if (mLink) {
            mLink->mTask = nullptr;
        }
    }

    bool DoTask() override {
        if (mLink) {
            mLink->Poll();
        }
        // mLink is read again after Poll, since a delivery may have destroyed the link, whose
        // destructor then set it to null.
        return mLink && mLink->IsOpen();
    }

    TPeerLink* mLink;
};

// Ownership of an open descriptor passes in with the call: on refusal it is closed here, so the
// caller must not use or close it again.
bool TPeerLink::TakeSocket(int fd, TSocketKind const& kind, char const* link,
                           sockaddr_storage* peer) {
    if (fd < 0) {
        WriteDbg("The %s is refused: descriptor %d is not open", link, fd);
        return false;
    }
    char const* why = nullptr;
    int type = 0, domain = 0;
    socklen_t typeSize = sizeof(type), domainSize = sizeof(domain), peerSize = sizeof(*peer);
    // The type is asked first because this call also tells a plain file or pipe from a socket,
    // through ENOTSOCK. The later branches can then assume a socket.
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0) {
        why = errno == ENOTSOCK ? "not a socket" : strerror(errno);
    } else if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &domainSize) != 0 ||
               domain != kind.domain) {
        why = kind.otherDomain;
    } else if (type != kind.type) {
        why = kind.otherType;
    } else if (getpeername(fd, reinterpret_cast<sockaddr*>(peer), &peerSize) != 0) {
        why = "not connected";
    }
    if (why) {
        WriteDbg("The %s is refused: descriptor %d is %s", link, fd, why);
        close(fd);
        return false;
    }
    int const flags = fcntl(fd, F_GETFL);
    // F_SETFL replaces the status flags as a whole, so the ones just read are kept and O_NONBLOCK
    // is added to them.
    if (flags >= 0 && !(flags & O_NONBLOCK)) {
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return true;
}

// Takes over fd but sends nothing; the hello waits for Start. The check gets the local id as well,
// to refuse a hello that claims it.
TPeerLink::TPeerLink(int fd, bool host, unsigned delayMs, unsigned jitterMs, unsigned seed,
                     bool stream, TLimits limits)
    : mFd(fd),
      mLocalId(host ? kHostId : kJoinerId),
      mDelayMs(delayMs),
      mJitterMs(jitterMs),
      mStream(stream),
      mLimits(limits),
      mCheck(host ? kHostId : kJoinerId),
      mAlive(std::make_shared<bool>(true)) {
    mJitter.Seed(seed);
}

// The flag falls before anything else, so a Poll further up the call stack, holding its own
// reference to it, sees that the link is gone and touches no member.
TPeerLink::~TPeerLink() {
    *mAlive = false;
    Close();
    if (mTask) {
        // The list deletes the task at its next pass, when it finds no link.
        mTask->mLink = nullptr;
    }
}

void TPeerLink::Start(TMPGameNotify* notify, str const& name, TTaskList* tasks) {
    if (mStarted || !IsOpen()) {
        return;
    }
    mStarted = true;
    mNotify = notify;
    // Both clocks start at the present time, so a silence is not counted from 0 before the first
    // frame arrives.
    mLastSent = mLastHeard = qzPlatformTimer();
    // Cleaning also bounds the name to 64 bytes, which is what makes the copy into the 65-byte
    // hello fit. For a host named Ann the body is 01 41 6E 6E.
    str const own = CleanName(name.c_str(), name.length());
    mPlayers[mLocalId].name = own;
    char hello[1 + kMaxNameBytes];
    hello[0] = static_cast<char>(mLocalId);
    std::memcpy(hello + 1, own.c_str(), own.length());
    SendFrame(kHello, hello, 1 + own.length());
    if (tasks) {
        mTask = new TReadTask(this);
        tasks->AdoptTask(mTask);
    }
}

bool TPeerLink::SendChecked(EFrameKind kind, str const& text, unsigned minBytes,
                            unsigned maxBytes, char const* what) {
    // mReading falls when the partner leaves or the link closes, mPeerGone when a send fails;
    // either one ends sending while the descriptor may still be open.
    if (!IsOpen() || !mReading || mPeerGone) {
        return false;
    }
    unsigned const length = text.length();
    if (length < minBytes || length > maxBytes) {
        WriteDbg("A two-player %s of %u bytes is outside the link's %u to %u: not sent", what,
                 length, minBytes, maxBytes);
        return false;
    }
    // The partner would take it for a broken frame.
    if (HoldsZero(reinterpret_cast<unsigned char const*>(text.c_str()), length)) {
        WriteDbg("A two-player %s holding a zero byte is not sent", what);
        return false;
    }
    return SendFrame(kind, text.c_str(), length);
}

bool TPeerLink::SendGameMessage(str const& text) {
    // Tested ahead of SendChecked so that an oversized message gets its own debug line, even when
    // the partner has already gone.
    if (IsOpen() && text.length() > kMaxMessageBytes) {
        WriteDbg("A two-player message of %u bytes is over the link's limit of %u: not sent",
                 text.length(), kMaxMessageBytes);
        return false;
    }
    return SendChecked(kMessage, text, 0, kMaxMessageBytes, "message");
}

bool TPeerLink::SendChatMessage(str const& text) {
    return SendChecked(kChat, text, 1, kMaxChatBytes, "chat line");
}

bool TPeerLink::SendOffer(str const& type) {
    if (mLocalId != kHostId || mOfferSent) {
        WriteDbg("Only the host offers a game, once: the offer is not sent");
        return false;
    }
    if (!SendChecked(kOffer, type, 1, kMaxOfferBytes, "offer")) {
        return false;
    }
    // Set after the send succeeded, so an offer refused for its length or content can be tried
    // again. Success includes an offer that is still queued.
    mOfferSent = true;
    return true;
}

// True means the frame was sent or is queued, not that the partner has it. False means it was lost
// and the partner counts as gone.
bool TPeerLink::SendFrame(EFrameKind kind, char const* body, unsigned length) {
    std::string frame;
    if (mStream) {
        // A stream needs the frame's length ahead of it.
        unsigned const whole = 1 + length;
        // Two bytes, low one first, counting the kind byte but not themselves. A 300-byte message
        // gives 301, sent as 2D 01; the largest frame, 4,097, fits easily.
        frame += static_cast<char>(whole & 0xFF);
        frame += static_cast<char>(whole >> 8);
    }
    frame += static_cast<char>(kind);
    frame.append(body, length);
    mLastSent = qzPlatformTimer();
    // A direct send is allowed with nothing waiting; otherwise this frame would overtake older
    // ones or land in the middle of a half-sent one.
    if (mOutgoing.empty()) {
        ssize_t const sent = SendNow(frame.data(), frame.size());
        if (sent == static_cast<ssize_t>(frame.size())) {
            return true;
        }
        // A stream may take part of a frame. If 100 of 303 bytes went, mFrontSent becomes 100 and
        // the frame, pushed below into the empty queue, is its front. On a packet socket a short
        // send counts as a failure.
        if (mStream && sent > 0) {
            mFrontSent = static_cast<size_t>(sent);
        } else if (!SocketFull(sent)) {
            SendFailed(sent);
            return false;
        }
    }
    mOutgoingBytes += frame.size();
    mOutgoing.push_back(std::move(frame));
    // mOutgoingBytes counts whole frames, so the part of the front frame already sent is taken
    // off. The frame just added counts too.
    if (mOutgoing.size() > mLimits.maxQueuedFrames ||
        mOutgoingBytes - mFrontSent > mLimits.maxQueuedBytes) {
        WriteDbg("The two-player partner reads nothing: %u frames (%u bytes) wait to be sent; "
                 "the partner is dropped",
                 static_cast<unsigned>(mOutgoing.size()),
                 static_cast<unsigned>(mOutgoingBytes - mFrontSent));
        mOutgoing.clear();
        mOutgoingBytes = 0;
        mFrontSent = 0;
        // What it sent meanwhile is not read: it leaves now.
        mPeerGone = true;
        PeerLeft();
        return false;
    }
    return Flush();
}

// MSG_NOSIGNAL turns a vanished partner into an error result instead of a SIGPIPE that would end
// the program. A call interrupted by a signal is simply repeated.
ssize_t TPeerLink::SendNow(char const* bytes, size_t length) {
    ssize_t sent;
    do {
        sent = send(mFd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

bool TPeerLink::Flush() {
    while (!mOutgoing.empty()) {
        std::string const& frame = mOutgoing.front();
        size_t const left = frame.size() - mFrontSent;
        ssize_t const sent = SendNow(frame.data() + mFrontSent, left);
        if (sent == static_cast<ssize_t>(left)) {
            // The size is read before pop_front, which destroys the string that frame refers to.
            mOutgoingBytes -= frame.size();
            mFrontSent = 0;
            mOutgoing.pop_front();
            continue;
        }
        if (mStream && sent > 0) {
            mFrontSent += static_cast<size_t>(sent);
            return true;
        }
        if (SocketFull(sent)) {
            return true;
        }
        SendFailed(sent);
        return false;
    }
    return true;
}

// Must run straight after the failed SendNow, while errno still holds its reason.
void TPeerLink::SendFailed(ssize_t sent) {
    WriteDbg("The two-player link could not send: %s; the partner is gone",
             sent < 0 ? strerror(errno) : "the frame was cut");
    mOutgoing.clear();
    mOutgoingBytes = 0;
    mFrontSent = 0;
    // What it sent before it went may still wait here: its leave comes once that is read.
    mPeerGone = true;
}

// A closed link has mFd at -1, so a second call, such as the destructor's after an explicit Close,
// does nothing. Pending deliveries are discarded, a queued leave among them.
void TPeerLink::Close() {
    if (!IsOpen()) {
        return;
    }
    if (!mPeerGone) {
        Flush();
    }
    // Only behind everything sent before it; otherwise the closing alone tells the partner.
    if (mOutgoing.empty()) {
        // Length 1, low byte first, then the kind. A stream gets all three bytes, a packet socket
        // the last one alone.
        char const bye[3] = {1, 0, static_cast<char>(kBye)};
        if (mStream) {
            (void)SendNow(bye, 3);
        } else {
            (void)SendNow(bye + 2, 1);
        }
    }
    close(mFd);
    mFd = -1;
    mReading = false;
    mPending.clear();
    mOutgoing.clear();
    mOutgoingBytes = 0;
    mFrontSent = 0;
}

void TPeerLink::Poll() {
    if (!IsOpen() || !mStarted) {
        return;
    }
    if (!mPeerGone) {
        Flush();
    }
    // This copy keeps the flag itself alive after the link and its own reference are gone.
    std::shared_ptr<bool> const alive = mAlive;
    mPassBytes = 0;
    // The byte bound is tested before each frame, so a pass may exceed it by one frame. With the
    // largest messages it stops after 16: 15 make 61,455 bytes, 16 make 65,552, over the 65,536.
    for (unsigned frames = 0;
         frames < kFramesPerPass && mPassBytes < kBytesPerPass && mReading && ReadFrame();
         ++frames) {
        // A health report may have destroyed the link.
        if (!*alive) {
            return;
        }
    }
    // Taken after the reading, so with no delay and no jitter a frame read in this pass is already
    // due in it.
    unsigned const now = qzPlatformTimer();
    AfterRead(now);
    if (!*alive || !IsOpen()) {
        return;
    }
    // The signed difference survives the timer's wrap: due at 0xFFFFFFF0 and now at 0x10 give 32,
    // so the item is due. Due times do not decrease along the queue, so looking at the front is
    // enough.
    while (!mPending.empty() && static_cast<int>(now - mPending.front().due) >= 0) {
        // Copied and removed before the callback, which may clear the queue through Close or
        // destroy the link.
        TPending const item = mPending.front();
        mPending.pop_front();
        switch (item.kind) {
            case kPendingLeave:
                if (mNotify) {
                    mNotify->OnPlayerLeaves(PeerId());
                }
                break;
            case kPendingMessage:
                if (mNotify) {
                    mNotify->OnGameMessage(PeerId(), item.text);
                }
                break;
            case kPendingChat:
                if (mOnChat) {
                    mOnChat(PeerId(), item.text);
                } else if (mNotify) {
                    mNotify->OnChatMessage(PeerId(), item.text);
                }
                break;
        }
        // The receiver may have closed or destroyed the link.
        if (!*alive || !IsOpen()) {
            return;
        }
    }
}

void TPeerLink::TakeFrame(unsigned char const* frame, unsigned length) {
    mPassBytes += length;
    mLastHeard = qzPlatformTimer();
    std::string const why = mCheck.Check(frame, length);
    if (!why.empty()) {
        BadFrame(why);
        return;
    }
    // Check refused a length of 0, so length - 1 cannot wrap.
    str const payload(reinterpret_cast<char const*>(frame + 1), length - 1);
    switch (frame[0]) {
        case kHello:
            TakeHello(frame, length);
            break;
        case kMessage:
            Queue(kPendingMessage, payload);
            break;
        case kChat:
            Queue(kPendingChat, payload);
            break;
        case kOffer:
            mOffer = payload;
            break;
        case kBye:
            PeerLeft();
            break;
        // A keepalive has no action of its own; it has already refreshed mLastHeard above.
        default:
            break;
    }
    // Last: the receiver may end the link.
    ReportHealth(true);
}

void TPeerLink::TakeHello(unsigned char const* frame, unsigned length) {
    unsigned char const id = frame[1];
    TPlayerData& player = mPlayers[id];
    // Check made sure of the kind and id bytes, so length - 2 is 0 or more; a hello without a name
    // gives an empty one. The record is complete before OnPlayerEnters, which may look it up.
    player.name = CleanName(reinterpret_cast<char const*>(frame + 2), length - 2);
    player.address = mPeerAddress;
    if (mNotify) {
        mNotify->OnPlayerEnters(id);
    }
}

// Reports changes only. mHealthy starts true, so the first good frame is silent, and it is set
// before the callback, after which the link may no longer exist.
void TPeerLink::ReportHealth(bool healthy) {
    if (healthy == mHealthy) {
        return;
    }
    mHealthy = healthy;
    if (mOnHealth) {
        mOnHealth(PeerId(), healthy);
    } else if (mNotify) {
        mNotify->OnConnectionHeath(PeerId(), healthy);
    }
}

// Several causes can lead here for one partner, such as a bye and an overfull send queue;
// mLeaveQueued lets the first through. Items already pending stay ahead of the leave.
void TPeerLink::PeerLeft() {
    mReading = false;
    if (!mLeaveQueued) {
        mLeaveQueued = true;
        Queue(kPendingLeave, str());
    }
}

void TPeerLink::Queue(EPendingKind kind, str const& text) {
    unsigned jitter = 0;
    if (mJitterMs > 0) {
        jitter = static_cast<unsigned>(mJitter.RandRange(0, static_cast<int>(mJitterMs)));
    }
    unsigned due = qzPlatformTimer() + mDelayMs + jitter;
    // Keeps the order despite the jitter. With a delay of 100, a frame at 1000 with jitter 40 is
    // due at 1140; the next, at 1010 with jitter 5, would be due at 1115 and is moved to 1140.
    if (!mPending.empty() && static_cast<int>(due - mPending.back().due) < 0) {
        due = mPending.back().due;
    }
    mPending.push_back(TPending{due, kind, text});
}

// Before the hello this falls back on the id the other side is expected to have, so a leave or
// health report still names a player; GetPeerId gives 0 then.
unsigned char TPeerLink::PeerId() const {
    if (mCheck.PeerId() != 0) {
        return mCheck.PeerId();
    }
    return mLocalId == kHostId ? kJoinerId : kHostId;
}

unsigned char TPeerLink::GetPlayerId(int index) const {
    if (index < 0) {
        return 255;
    }
    // The map is sorted by id, so with both players known index 0 is the host, 1, and index 1 the
    // joiner, 2.
    for (auto const& player : mPlayers) {
        if (index-- == 0) {
            return player.first;
        }
    }
    return 255;
}

str TPeerLink::GetName(unsigned char id) const {
    auto const found = mPlayers.find(id);
    return found == mPlayers.end() ? str() : found->second.name;
}

str TPeerLink::GetAddress(unsigned char id) const {
    auto const found = mPlayers.find(id);
    return found == mPlayers.end() ? str() : found->second.address;
}

str TPeerLink::CleanName(char const* bytes, unsigned length) {
    str name;
    for (unsigned i = 0; i < length && name.length() < kMaxNameBytes; ++i) {
        unsigned char const byte = static_cast<unsigned char>(bytes[i]);
        // Dropped bytes do not count towards the 64. The unsigned value keeps bytes from 0x80 up,
        // as in UTF-8 names, which a signed char would make negative and lose.
        if (byte >= 0x20 && byte != 0x7F) {
            name += static_cast<char>(byte);
        }
    }
    return name;
}
