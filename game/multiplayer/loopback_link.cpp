/*
 * Carries frames between two copies of the game over one packet socket without blocking. Start
 * sends the hello and hands polling to a task; before it, Poll does nothing. A pass flushes
 * mOutgoing, reads frames through ReadFrame and TakeFrame into mPending, then hands the due
 * entries to the notifier. New frames go straight to the socket unless older ones wait in
 * mOutgoing. Losing the partner leads to PeerLeft, which puts a single leave behind the messages
 * already pending.
 */
#include "multiplayer/loopback_link.h"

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

// The largest frame: the kind byte and a whole message.
constexpr unsigned kMaxFrameBytes = 1 + TLoopbackLink::kMaxMessageBytes;

// Accepts only a connected AF_UNIX packet socket; on false, *why holds the reason that Open logs.
bool ConnectedSeqPacketSocket(int fd, char const** why) {
    int type = 0, domain = 0;
    socklen_t size = sizeof(type);
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
        *why = errno == ENOTSOCK ? "not a socket" : strerror(errno);
        return false;
    }
    // getsockopt writes the length back into size, so it is set again before the second query.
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

// One whole frame without waiting: its size, or -1 with errno.
ssize_t SendNow(int fd, std::string const& frame) {
    ssize_t sent;
    do {
        // Without MSG_NOSIGNAL, a send to a partner that has closed would raise SIGPIPE, which
        // ends the process by default.
        sent = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

// The socket's buffer is full for now; a frame of a packet socket goes whole or not at all.
bool SocketFull(ssize_t sent) { return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK); }

}  // namespace

// Polls its link on every pass of the list; finishes once the link is closed or gone. The
// link and the task forget each other when either goes, so neither outlives the other's
// pointer.
class TLoopbackLink::TReadTask : public TTask {
public:
    explicit TReadTask(TLoopbackLink* link) : mLink(link) {}
    ~TReadTask() override {
        // When the list deletes the task first, this keeps the link's destructor from writing into
        // a freed task.
        if (mLink) {
            mLink->mTask = nullptr;
        }
    }

    bool DoTask() override {
        if (mLink) {
            mLink->Poll();
        }
        // mLink is tested again because a delivery inside Poll may destroy the link, whose
        // destructor nulls this pointer.
        return mLink && mLink->IsOpen();
    }

    TLoopbackLink* mLink;
};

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
    // F_GETFL gives -1 on failure, and the flags are then left alone; sends and reads also pass
    // MSG_DONTWAIT themselves.
    if (flags >= 0 && !(flags & O_NONBLOCK)) {
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return std::unique_ptr<TLoopbackLink>(new TLoopbackLink(fd, host, delayMs, jitterMs, seed));
}

TLoopbackLink::TLoopbackLink(int fd, bool host, unsigned delayMs, unsigned jitterMs,
                             unsigned seed)
    : mFd(fd),
      mLocalId(host ? kHostId : kJoinerId),
      mDelayMs(delayMs),
      mJitterMs(jitterMs),
      mAlive(std::make_shared<bool>(true)) {
    mJitter.Seed(seed);
}

// mAlive is cleared before anything else: a Poll further up the stack holds its own copy of the
// shared flag and can read it after this object is gone.
TLoopbackLink::~TLoopbackLink() {
    *mAlive = false;
    Close();
    if (mTask) {
        // The list deletes the task at its next pass, when it finds no link.
        mTask->mLink = nullptr;
    }
}

// Works once, and only on an open link. This side's name enters mPlayers here, so the player count
// is 1 before the partner's hello arrives.
void TLoopbackLink::Start(TMPGameNotify* notify, str const& name, TTaskList* tasks) {
    if (mStarted || !IsOpen()) {
        return;
    }
    mStarted = true;
    mNotify = notify;
    str const own = CleanName(name.c_str(), name.length());
    mPlayers[mLocalId] = own;
    // Holds the id and the name without a terminator; SendFrame puts the kind byte in front. The
    // name "Ann" gives 4 bytes here and 5 on the wire.
    char hello[2 + kMaxNameBytes];
    hello[0] = static_cast<char>(mLocalId);
    std::memcpy(hello + 1, own.c_str(), own.length());
    SendFrame(kHello, hello, 1 + own.length());
    if (tasks) {
        mTask = new TReadTask(this);
        tasks->AdoptTask(mTask);
    }
}

// mReading is false after a bye or end of file, mPeerGone is true after a reset or failed send;
// either way nobody is left to receive. True means sent or queued, not that the partner has read
// it.
bool TLoopbackLink::SendGameMessage(str const& text) {
    if (!IsOpen() || !mReading || mPeerGone) {
        return false;
    }
    // A message of 4096 bytes plus its kind byte exactly fills the reader's buffer; a longer one
    // would be cut and dropped there.
    if (text.length() > kMaxMessageBytes) {
        WriteDbg("A two-player message of %u bytes is over the link's limit of %u: not sent",
                 text.length(), kMaxMessageBytes);
        return false;
    }
    return SendFrame(kMessage, text.c_str(), text.length());
}

bool TLoopbackLink::SendChatMessage(str const& text) {
    if (!IsOpen() || !mReading || mPeerGone) {
        return false;
    }
    if (text.length() == 0 || text.length() > kMaxChatBytes) {
        WriteDbg("A two-player chat line of %u bytes is empty or over %u bytes: not sent",
                 text.length(), kMaxChatBytes);
        return false;
    }
    return SendFrame(kChat, text.c_str(), text.length());
}

// Tries the socket only when nothing waits, so a new frame cannot overtake queued ones. A full
// socket puts the frame in the queue; any other failure gives the partner up.
bool TLoopbackLink::SendFrame(EFrameKind kind, char const* body, unsigned length) {
    std::string frame(1, static_cast<char>(kind));
    frame.append(body, length);
    if (mOutgoing.empty()) {
        ssize_t const sent = SendNow(mFd, frame);
        if (sent == static_cast<ssize_t>(frame.size())) {
            return true;
        }
        if (!SocketFull(sent)) {
            SendFailed(sent);
            return false;
        }
    }
    mOutgoingBytes += frame.size();
    mOutgoing.push_back(std::move(frame));
    // Checked after the push, so 256 small frames may wait and the 257th drops the partner. Full
    // frames of 4097 bytes reach the byte limit sooner: 63 take 258111 bytes, and the 64th makes
    // 262208, over 262144.
    if (mOutgoing.size() > kMaxQueuedFrames || mOutgoingBytes > kMaxQueuedBytes) {
        WriteDbg("The two-player partner reads nothing: %u frames (%u bytes) wait to be sent; "
                 "the partner is dropped",
                 static_cast<unsigned>(mOutgoing.size()), static_cast<unsigned>(mOutgoingBytes));
        mOutgoing.clear();
        mOutgoingBytes = 0;
        // What it sent meanwhile is not read: it leaves now.
        mPeerGone = true;
        PeerLeft();
        return false;
    }
    return Flush();
}

// A frame leaves the queue only once the socket has taken it whole. A full socket still returns
// true, with the rest kept for the next pass.
bool TLoopbackLink::Flush() {
    while (!mOutgoing.empty()) {
        std::string const& frame = mOutgoing.front();
        ssize_t const sent = SendNow(mFd, frame);
        if (sent == static_cast<ssize_t>(frame.size())) {
            // The size is subtracted before pop_front, because frame is a reference to the element
            // being removed.
            mOutgoingBytes -= frame.size();
            mOutgoing.pop_front();
            continue;
        }
        if (SocketFull(sent)) {
            return true;
        }
        SendFailed(sent);
        return false;
    }
    return true;
}

// Must run right after the failed send, since it reads errno. It does not call PeerLeft: mReading
// stays true so that ReadFrame can first empty the socket.
void TLoopbackLink::SendFailed(ssize_t sent) {
    WriteDbg("The two-player link could not send: %s; the partner is gone",
             sent < 0 ? strerror(errno) : "the frame was cut");
    mOutgoing.clear();
    mOutgoingBytes = 0;
    // What it sent before it went may still wait here: its leave comes once that is read.
    mPeerGone = true;
}

void TLoopbackLink::Close() {
    if (!IsOpen()) {
        return;
    }
    if (!mPeerGone) {
        Flush();
    }
    // Only behind everything sent before it; otherwise the closing alone tells the partner.
    if (mOutgoing.empty()) {
        char const bye = static_cast<char>(kBye);
        (void)send(mFd, &bye, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close(mFd);
    // IsOpen turns false here, which stops a second Close, later sends and a Poll that is in the
    // middle of delivering.
    mFd = -1;
    mReading = false;
    mPending.clear();
    mOutgoing.clear();
    mOutgoingBytes = 0;
}

void TLoopbackLink::Poll() {
    if (!IsOpen() || !mStarted) {
        return;
    }
    if (!mPeerGone) {
        Flush();
    }
    // The mReading test is needed because ReadFrame returns true for a bye, although PeerLeft has
    // just stopped the reading.
    for (unsigned frames = 0; frames < kFramesPerPass && mReading && ReadFrame(); ++frames) {
    }
    std::shared_ptr<bool> const alive = mAlive;
    unsigned const now = qzPlatformTimer();
    // The difference is taken as signed so that the timer may wrap: with now at 4294967290 and due
    // at 5 it is -11, so the entry waits.
    while (!mPending.empty() && static_cast<int>(now - mPending.front().due) >= 0) {
        // Copied and popped before the call, because the receiver may call Close, which clears
        // mPending, or destroy the link.
        TPending const item = mPending.front();
        mPending.pop_front();
        if (!mNotify) {
            continue;
        }
        if (item.leave) {
            mNotify->OnPlayerLeaves(PeerId());
        } else if (item.chat) {
            mNotify->OnChatMessage(PeerId(), item.text);
        } else {
            mNotify->OnGameMessage(PeerId(), item.text);
        }
        // The receiver may have closed or destroyed the link.
        if (!*alive || !IsOpen()) {
            return;
        }
    }
}

// True means another read is worth trying, even if this frame was dropped. recvmsg is used because
// its msg_flags tell when a packet was cut to fit the buffer.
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
            // With the partner known to be gone, an empty socket means its last frames have been
            // read, so the leave can be queued now.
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
    // SendFrame always writes a kind byte, so zero bytes mean end of file and not an empty frame.
    // TakeFrame can therefore rely on a length of at least 1.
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

void TLoopbackLink::TakeFrame(unsigned char const* frame, unsigned length) {
    switch (frame[0]) {
        case kHello:
            TakeHello(frame, length);
            return;
        case kMessage: {
            // mPeerId stays 0 until TakeHello accepts an id, so nothing is delivered from a
            // partner that has not introduced itself.
            if (mPeerId == 0) {
                WriteDbg("A two-player message before the partner's hello was dropped");
                return;
            }
            if (std::memchr(frame + 1, 0, length - 1)) {
                WriteDbg("A two-player message holding a zero byte was dropped");
                return;
            }
            Queue(false, str(reinterpret_cast<char const*>(frame + 1), length - 1));
            return;
        }
        case kBye:
            PeerLeft();
            return;
        case kChat: {
            unsigned const size = length - 1;
            if (mPeerId == 0) {
                WriteDbg("A two-player chat line before the partner's hello was dropped");
                return;
            }
            if (size == 0 || size > kMaxChatBytes || std::memchr(frame + 1, 0, size)) {
                WriteDbg("A two-player chat line of %u bytes (empty, over %u or holding a zero "
                         "byte) was dropped",
                         size, kMaxChatBytes);
                return;
            }
            Queue(false, str(reinterpret_cast<char const*>(frame + 1), size), true);
            return;
        }
        default:
            WriteDbg("A two-player frame of unknown kind %u was dropped", frame[0]);
            return;
    }
}

void TLoopbackLink::TakeHello(unsigned char const* frame, unsigned length) {
    if (mPeerId != 0) {
        WriteDbg("A second hello from the two-player partner was dropped");
        return;
    }
    if (length < 2) {
        WriteDbg("A two-player hello without an id was dropped");
        return;
    }
    unsigned char const id = frame[1];
    // 0 marks a partner not yet known and 255 is GetPlayerId's answer for no player, so neither
    // can be an id. A host, id 1, takes 2 to 254.
    if (id == 0 || id == 255 || id == mLocalId) {
        WriteDbg("A two-player hello with id %u was dropped (0, 255 and %u are not the partner's)",
                 id, mLocalId);
        return;
    }
    mPeerId = id;
    mPlayers[id] = CleanName(reinterpret_cast<char const*>(frame + 2), length - 2);
    // The name is already in mPlayers, so the receiver can ask for it during this call.
    if (mNotify) {
        mNotify->OnPlayerEnters(id);
    }
}

void TLoopbackLink::PeerLeft() {
    mReading = false;
    if (!mLeaveQueued) {
        mLeaveQueued = true;
        Queue(true, str());
    }
}

void TLoopbackLink::Queue(bool leave, str const& text, bool chat) {
    unsigned jitter = 0;
    if (mJitterMs > 0) {
        jitter = static_cast<unsigned>(mJitter.RandRange(0, static_cast<int>(mJitterMs)));
    }
    unsigned due = qzPlatformTimer() + mDelayMs + jitter;
    // Keeps the queue in order of due time, which Poll relies on when it looks only at the front.
    // With a delay of 100, a message arriving at 1000 with jitter 40 is due at 1140; one arriving
    // at 1010 with jitter 5 would be due at 1115 and is moved to 1140.
    if (!mPending.empty() && static_cast<int>(due - mPending.back().due) < 0) {
        due = mPending.back().due;
    }
    mPending.push_back(TPending{due, leave, text, chat});
}

// A partner can leave before its hello; its leave then carries the id of the opposite role.
unsigned char TLoopbackLink::PeerId() const {
    if (mPeerId != 0) {
        return mPeerId;
    }
    return mLocalId == kHostId ? kJoinerId : kHostId;
}

unsigned char TLoopbackLink::GetPlayerId(int index) const {
    if (index < 0) {
        return 255;
    }
    // The map is sorted by id and index counts down to the match: with players 1 and 2, index 1
    // passes over id 1 and returns 2.
    for (auto const& player : mPlayers) {
        if (index-- == 0) {
            return player.first;
        }
    }
    return 255;
}

str TLoopbackLink::GetName(unsigned char id) const {
    auto const found = mPlayers.find(id);
    return found == mPlayers.end() ? str() : found->second;
}

// The limit counts kept bytes, not those read, and Start sizes its hello buffer by it. Bytes from
// 0x80 up pass, so names may hold UTF-8.
str TLoopbackLink::CleanName(char const* bytes, unsigned length) {
    str name;
    for (unsigned i = 0; i < length && name.length() < kMaxNameBytes; ++i) {
        unsigned char const byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte != 0x7F) {
            name += static_cast<char>(byte);
        }
    }
    return name;
}
