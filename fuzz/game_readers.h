// The fuzz targets' readers of the game's outside input: the partner's records and link
// frames, the hiscore file and the event log's setting. Included by readers.h; each takes
// arbitrary bytes and leaves nothing registered behind.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/encrypt.h"
#include "files/file.h"
#include "levels/restaurant_info.h"
#include "multiplayer/choose_game_type.h"
#include "multiplayer/game_offer.h"
#include "multiplayer/lan_link.h"
#include "multiplayer/loopback_link.h"
#include "multiplayer/mp_loader_lists.h"
#include "multiplayer/mp_game.h"
#include "multiplayer/mp_records.h"
#include "online/hiscores.h"
#include "platform/platform.h"
#include "play/event_logger.h"

namespace qzfuzz {

// The clock a partner's record is checked against.
constexpr unsigned kRecordClockMs = 60000;

// A reader that found the program broken stops the run, so that the fuzzer keeps the input.
inline void Broken(bool broken) {
    if (broken) {
        abort();
    }
}

// One message of the partner, as the game receives it: decoded, checked, parsed, and what
// decodes written again by the record writers, which must give the same bytes back.
inline int ReadMpRecord(uint8_t const* data, size_t size) {
    // The link drops a message holding a zero byte or longer than its limit.
    if (size > TLoopbackLink::kMaxMessageBytes || std::memchr(data, 0, size)) {
        return 0;
    }
    str const text(reinterpret_cast<char const*>(data), static_cast<unsigned long>(size));
    char record[256];
    std::memset(record, 0xFF, sizeof(record));
    int const length = QzBinaryDecodedLength(text);
    bool const decoded = QzBinaryDecode(text, record, sizeof(record));
    Broken(decoded != (length <= int(sizeof(record))));
    if (!decoded) {
        return 0;
    }
    // The bytes encode again into a text without zero bytes that decodes to them.
    if (length > 0) {
        str const again = QzBinaryEncode(record, length);
        Broken(std::memchr(again.c_str(), 0, again.length()) != nullptr);
        char back[256];
        Broken(QzBinaryDecodedLength(again) != length ||
               !QzBinaryDecode(again, back, sizeof(back)) ||
               std::memcmp(back, record, size_t(length)) != 0);
    }
    if (!CheckMPRecord(text, record, kRecordClockMs)) {
        return 0;
    }
    int const type = GetMPMessageType(record);
    Broken(type < 0 || type >= kMPUnknown || GetMPRecordLength(type) != length);
    unsigned time = 0, timer = 0;
    unsigned short station = 0, party = 0, table = 0;
    unsigned char detail = 0, seat = 0, answer = 0, show = 0;
    char made[256];
    int madeLength = 0;
    switch (type) {
    case kMPStationClick:
        ParseStationClick(record, time, station, detail);
        madeLength = CreateStationClick(made, sizeof(made), time, station, detail);
        break;
    case kMPPartySeated:
        ParsePartySeated(record, time, party, table, seat);
        madeLength = CreatePartySeated(made, sizeof(made), time, party, table, seat);
        break;
    case kMPPartyPickup:
        ParsePartyPickup(record, time, party);
        madeLength = CreatePartyPickup(made, sizeof(made), time, party);
        break;
    case kMPPartyRelease:
        ParsePartyRelease(record, time, party);
        madeLength = CreatePartyRelease(made, sizeof(made), time, party);
        break;
    case kMPPartyBenched:
        ParsePartyBenched(record, time, party);
        madeLength = CreatePartyBenched(made, sizeof(made), time, party);
        break;
    case kMPHeartbeat:
        ParseHeartbeat(record, time);
        madeLength = CreateHeartbeat(made, sizeof(made), time);
        break;
    case kMPPing:
        ParsePing(record, timer, answer, show);
        madeLength = CreatePing(made, sizeof(made), timer, answer, show);
        break;
    }
    Broken(madeLength != length || std::memcmp(made, record, size_t(length)) != 0);
    return 0;
}

// What a link reports, kept only as far as a game would look at it.
class TFuzzNotify : public TMPGameNotify {
public:
    void OnGameMessage(unsigned char, str const& text) override {
        Broken(text.length() > TLoopbackLink::kMaxMessageBytes);
        Broken(std::memchr(text.c_str(), 0, text.length()) != nullptr);
        ++mMessages;
        mLast = text;
    }
    void OnPlayerMessage(unsigned char, str const&) override {}
    void OnPlayerEnters(unsigned char player) override {
        Broken(player == 0 || player == 255);
        ++mEnters;
    }
    void OnPlayerLeaves(unsigned char) override { ++mLeaves; }
    int mMessages = 0;
    int mEnters = 0;
    int mLeaves = 0;
    str mLast;
};

// The partner's frames over a real SOCK_SEQPACKET pair. The input: a byte for the side (its
// lowest bit: this side hosts) and then frames, each two bytes of length (little-endian, at
// most 4200) and its bytes; the partner writes them all, as many as the socket takes, and
// the link is polled until it has read them, answering every message it delivers.
inline int ReadLinkFrames(uint8_t const* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) {
        return 0;
    }
    bool const host = data[0] & 1;
    TFuzzNotify notify;
    std::unique_ptr<TLoopbackLink> link = TLoopbackLink::Open(fds[0], host, 0, 0, 1);
    if (!link) {
        close(fds[1]);
        return 0;
    }
    link->Start(&notify, "fuzz", nullptr);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    size_t at = 1;
    bool closed = false;
    char sink[8192];
    for (int pass = 0; pass < 64 && !closed; ++pass) {
        while (at + 2 <= size) {
            size_t const length = data[at] | size_t(data[at + 1]) << 8;
            if (length > 4200 || at + 2 + length > size) {
                at = size;
                break;
            }
            if (send(fds[1], data + at + 2, length, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
                break;
            }
            at += 2 + length;
        }
        if (at + 2 > size && (data[0] & 2)) {
            // The partner goes, without reading what it was sent.
            close(fds[1]);
            closed = true;
        }
        int const before = notify.mMessages;
        link->Poll();
        if (notify.mMessages > before && link->IsOpen()) {
            link->SendGameMessage(notify.mLast);
        }
        while (!closed && recv(fds[1], sink, sizeof(sink), MSG_DONTWAIT) > 0) {
        }
        if (at + 2 > size && pass > 4) {
            break;
        }
    }
    for (int index = -1; index < 3; ++index) {
        unsigned char const id = link->GetPlayerId(index);
        str const name = link->GetName(id);
        Broken(name.length() > TLoopbackLink::kMaxNameBytes);
    }
    Broken(notify.mLeaves > 1 || notify.mEnters > 1);
    link.reset();
    if (!closed) {
        close(fds[1]);
    }
    return 0;
}

// The levels and catalogue a fuzzed offer is checked against.
inline std::vector<TLevelDefinition> const& PeerLevels() {
    static std::vector<TLevelDefinition> const sLevels = [] {
        std::vector<TLevelDefinition> levels(2);
        levels[0].mFile = "downloads/_default/mplevels/_default/quickshift.xml";
        levels[0].mShiftType = 1;
        levels[0].mDifficulty = 2;
        levels[1].mFile = "downloads/_default/mplevels/_default/team.xml";
        levels[1].mTableType = 1;
        levels[1].mLayout = 1;
        return levels;
    }();
    return sLevels;
}

inline std::vector<TRestaurantSetup*> const& PeerCatalogue() {
    static TRestaurantSetup sFirst, sSecond;
    static std::vector<TRestaurantSetup*> const sCatalogue = [] {
        sFirst.mName = "prehistoric";
        sFirst.mHasLayout = true;
        sSecond.mName = "seaside";
        sSecond.mHasLayout = true;
        sSecond.mLayout = 1;
        return std::vector<TRestaurantSetup*>{&sFirst, &sSecond};
    }();
    return sCatalogue;
}

// A pre-game loader's outfit or diner list as the loader reads it: whatever is taken is a
// slot from 0 to 7 or one of the diner's options, and names a plain asset.
inline void ReadLoaderList(str const& text) {
    char const* bytes = text.c_str() ? text.c_str() : "";
    if (std::strncmp(bytes, "@CLOTHING", 9) == 0) {
        std::vector<MPLoaderLists::TClothingEntry> entries;
        MPLoaderLists::ParseClothingList(text.length() > 10 ? text.substr(10) : str(""),
                                         &entries);
        for (MPLoaderLists::TClothingEntry const& entry : entries) {
            Broken(entry.slot < 0 || entry.slot > MPLoaderLists::kModelSlot ||
                   !MPLoaderLists::IsPlainAssetName(entry.item));
        }
    } else if (std::strncmp(bytes, "@MYDINER", 8) == 0) {
        MPLoaderLists::TDinerList list;
        if (MPLoaderLists::ParseDinerList(text, &list)) {
            Broken(list.seatLevel < 0 || list.seatLevel >= MPLoaderLists::kSeatLevels);
            for (int option = 0; option < MPLoaderLists::kDinerOptions; ++option) {
                Broken(list.hasChoice[option] &&
                       !MPLoaderLists::IsPlainAssetName(list.choices[option]));
            }
        }
    }
}

// What a TCP partner sends after connecting. The first byte: its lowest bit, this side hosts;
// the rest, one less than the size of the pieces the stream arrives in. Then the stream: cut
// into frames by the LAN link's decoder, each frame checked as the link checks it until the
// first fault, and an offer through the offer check. A frame written again by the link's
// writer gives the bytes it came from.
inline int ReadPeerStream(uint8_t const* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    bool const host = data[0] & 1;
    size_t const piece = 1 + (data[0] >> 1);
    TFrameDecoder decoder;
    TPeerLink::TFrameCheck check(host ? TPeerLink::kHostId : TPeerLink::kJoinerId);
    size_t fed = 1;
    size_t at = 1;
    int offers = 0;
    for (;;) {
        unsigned char const* frame = nullptr;
        unsigned length = 0;
        std::string why;
        TFrameDecoder::EResult const result = decoder.Next(&frame, &length, &why);
        if (result == TFrameDecoder::kFault) {
            Broken(why.empty());
            break;
        }
        if (result == TFrameDecoder::kNeedMore) {
            if (fed >= size) {
                break;
            }
            size_t const count = std::min(piece, size - fed);
            decoder.Feed(data + fed, count);
            fed += count;
            continue;
        }
        Broken(length < 1 || length > TPeerLink::kMaxFrameBytes || at + 2 + length > size);
        std::string const again = TLanLink::WriteFrame(
            TPeerLink::EFrameKind(frame[0]), reinterpret_cast<char const*>(frame + 1),
            length - 1);
        Broken(again.size() != 2 + size_t(length) || std::memcmp(again.data(), data + at,
                                                                 again.size()) != 0);
        at += again.size();
        bool const hadPeer = check.PeerId() != 0;
        if (!check.Check(frame, length).empty()) {
            break;
        }
        unsigned const payload = length - 1;
        switch (frame[0]) {
        case TPeerLink::kHello:
            Broken(hadPeer || payload < 1 || payload > 1 + TPeerLink::kMaxNameBytes);
            Broken(check.PeerId() == 0 || check.PeerId() == 255 ||
                   check.PeerId() == (host ? TPeerLink::kHostId : TPeerLink::kJoinerId));
            break;
        case TPeerLink::kMessage:
            Broken(payload > TPeerLink::kMaxMessageBytes ||
                   std::memchr(frame + 1, 0, payload) != nullptr);
            ReadLoaderList(str(reinterpret_cast<char const*>(frame + 1), payload));
            break;
        case TPeerLink::kChat:
            Broken(payload < 1 || payload > TPeerLink::kMaxChatBytes ||
                   std::memchr(frame + 1, 0, payload) != nullptr);
            break;
        case TPeerLink::kOffer: {
            Broken(host || ++offers > 1 || payload < 1 || payload > TPeerLink::kMaxOfferBytes);
            str const type(reinterpret_cast<char const*>(frame + 1), payload);
            if (CheckGameOffer(type, PeerLevels(), PeerCatalogue()).empty()) {
                // What is taken names a level of the list and a restaurant that fits it.
                bool known = false;
                for (TLevelDefinition const& level : PeerLevels()) {
                    for (char const* restaurant : {"prehistoric", "seaside", "mydiner"}) {
                        known = known || type == str::getFormatted(
                                                     "%s:%s:%d,%d,%d", level.mFile.c_str(),
                                                     restaurant, level.mShiftType,
                                                     level.mTableType, level.mDifficulty);
                    }
                }
                Broken(!known);
            }
            break;
        }
        case TPeerLink::kBye:
        case TPeerLink::kKeepalive:
            Broken(payload != 0);
            break;
        default:
            Broken(true);
        }
    }
    return 0;
}

// The key the hiscore seeds are enciphered with.
constexpr char kHiscoreKey[] = "Rm9yVGVzdHMA";

// The hiscore file. The first byte's lowest bit chooses: 0, the rest is the file as stored;
// 1, the rest is the plaintext the file holds, enciphered and summed as a save writes it.
// Then every table, score and medal count is read back.
inline int ReadHiscores(uint8_t const* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    TPlatform::SetConfig(TPlatform::kEncryptionKey, kHiscoreKey);
    std::vector<char> bytes;
    if (data[0] & 1) {
        str const text(reinterpret_cast<char const*>(data + 1),
                       static_cast<unsigned long>(size - 1));
        TEncrypt cipher(kHiscoreKey);
        bytes = QzHiscoreFileBytes(&cipher, text);
    } else {
        bytes.assign(data + 1, data + size);
    }
    bytes.push_back(0);
    TFile::AddMemoryFile(TQzHiscores::kFileName, bytes.data(),
                         static_cast<unsigned>(bytes.size() - 1));
    {
        TQzHiscores scores(false);
        scores.SetProperty(TQzHiscores::kUserName, "fuzz");
        for (bool local : {true, false}) {
            int const count = scores.GetScoreCount(local);
            Broken(count < 0 || count > TQzHiscoreTable::kMaxLocalRows);
            for (int i = 0; i < count; ++i) {
                int rank = 0, score = 0;
                bool anonymous = false;
                char name[64], game[256];
                scores.GetScore(local, i, &rank, name, sizeof(name), &anonymous, &score, game,
                                sizeof(game));
            }
        }
        int score = 0, rank = 0;
        char game[256];
        scores.GetUserBestScore(0, &score, &rank, game, sizeof(game));
        scores.GetUserEligibleScore(&score, &rank, game, sizeof(game));
        scores.GetNumMedalsToSubmit();
        str account, password;
        scores.GetRememberedUserInfo(&account, &password);
    }
    TFile::AddMemoryFile(TQzHiscores::kFileName, nullptr, 0);
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
    return 0;
}

// The event log's setting: the input is the configuration value "eventlog". Whatever it
// names, the log is opened only in the player's folder (a scratch folder, emptied after each
// input) and nothing is written anywhere else.
inline int ReadEventLogSetting(uint8_t const* data, size_t size) {
    namespace fs = std::filesystem;
    static fs::path const sRoot = [] {
        char pattern[] = "/tmp/qzfuzz-eventlog-XXXXXX";
        char* made = mkdtemp(pattern);
        fs::path root = made ? fs::path(made) : fs::temp_directory_path() / "qzfuzz-eventlog";
        fs::create_directories(root / "user");
        fs::create_directories(root / "common");
        return root;
    }();
    if (std::memchr(data, 0, size)) {
        return 0;
    }
    str const oldUser = TFile::mUserDir;
    str const oldCommon = TFile::mCommonDir;
    TFile::mUserDir = (sRoot / "user").string().c_str();
    TFile::mCommonDir = (sRoot / "common").string().c_str();
    std::string const value(reinterpret_cast<char const*>(data), size);
    TPlatform::SetConfig(TEventLogger::kEventLogKey, value.c_str());
    std::error_code error;
    fs::path const cwd = fs::current_path(error);
    fs::current_path(sRoot, error);
    // Where the name leads: a log that opens there must lie below the player's folder, also
    // a name that climbs out of it.
    str const place = TFile::TranslateResource(value.c_str(), false);
    TEventLogger* logger = TEventLogger::Create(0);
    if (logger->IsValid() && place.length() > 0) {
        fs::path const user = fs::weakly_canonical(sRoot / "user", error);
        fs::path const file = fs::weakly_canonical(fs::path(place.c_str()), error);
        fs::path const inside = file.lexically_relative(user);
        Broken(inside.empty() || *inside.begin() == fs::path(".."));
    }
    logger->LogEvent("fuzz");
    logger->SetReplayMode(true);
    logger->LogEvent("fuzz again");
    TEventLogger::Free();
    fs::current_path(cwd, error);
    TPlatform::SetConfig(TEventLogger::kEventLogKey, "");
    TFile::mUserDir = oldUser;
    TFile::mCommonDir = oldCommon;
    // Anything written lies below the player's folder; it is emptied for the next input.
    bool stray = false;
    for (auto const& entry : fs::recursive_directory_iterator(sRoot, error)) {
        fs::path const relative = entry.path().lexically_relative(sRoot);
        bool const mine = relative == "user" || relative == "common" ||
                          *relative.begin() == fs::path("user");
        stray = stray || !mine;
    }
    Broken(stray);
    for (auto const& entry : fs::directory_iterator(sRoot / "user", error)) {
        fs::remove_all(entry.path(), error);
    }
    return 0;
}

}  // namespace qzfuzz
