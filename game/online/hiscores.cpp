#include "online/hiscores.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/debug.h"
#include "base/encrypt.h"
#include "base/identifiers.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "platform/platform.h"

namespace {

// The enciphered check value that ends the saved file.
constexpr unsigned kCheckBytes = 4;
constexpr unsigned kCheckCipherBytes = 8;

char const* const kXmlDeclaration = "<?xml version=\"1.0\"?>\n";

void CopyText(str const& text, char* out, unsigned size) {
    if (!out || size == 0) {
        return;
    }
    unsigned n = text.length();
    if (n > size - 1) {
        n = size - 1;
    }
    if (n) {
        memcpy(out, text.c_str(), n);
    }
    out[n] = 0;
}

void FillRow(TQzHiscoreRow const& row, int* score, int* rank, char* gameData, unsigned size) {
    if (score) {
        *score = row.mScore;
    }
    if (rank) {
        *rank = row.mRank;
    }
    CopyText(row.mGameData, gameData, size);
}

void ComputeCheck(unsigned char const* bytes, unsigned long length,
                  unsigned char check[kCheckBytes]) {
    memset(check, 0, kCheckBytes);
    for (unsigned long i = 0; i < length; ++i) {
        check[i % kCheckBytes] ^= bytes[i];
    }
}

// Enciphers in binary form; false when the cipher refuses.
bool Encipher(TEncrypt* cipher, void const* in, unsigned length, std::vector<char>* out) {
    unsigned size = cipher->EncryptBinary(in, length, nullptr, 0, false);
    if (size == TEncrypt::kRefused) {
        return false;
    }
    out->assign(size, 0);
    return cipher->EncryptBinary(in, length, out->data(), size, false) == 0;
}

std::vector<char> Decipher(TEncrypt* cipher, void const* in, unsigned length) {
    std::vector<char> out;
    unsigned size = cipher->DecryptBinary(in, length, nullptr, 0, false);
    if (size == TEncrypt::kRefused || size == 0) {
        return out;
    }
    out.assign(size, 0);
    if (cipher->DecryptBinary(in, length, out.data(), size, false) != 0) {
        out.clear();
    }
    return out;
}

// A number of the file as atoi reads it; 0 beyond int, where atoi is undefined.
int Integer(str const& text) {
    errno = 0;
    long long value = strtoll(text.c_str() ? text.c_str() : "", nullptr, 10);
    return errno == ERANGE || value < INT_MIN || value > INT_MAX ? 0 : int(value);
}

void SetIfNotEmpty(TXmlNode* node, char const* name, str const& value) {
    if (value.length()) {
        node->SetAttribute(name, value.c_str());
    }
}

}  // namespace

bool TQzStrLess::operator()(str const& a, str const& b) const {
    char const* x = a.c_str() ? a.c_str() : "";
    char const* y = b.c_str() ? b.c_str() : "";
    return strcmp(x, y) < 0;
}

void TQzHiscoreTable::AdoptRows(TQzHiscoreRow* rows, int count) {
    delete[] mRows;
    mRows = rows;
    mCount = rows ? count : 0;
}

TQzMedalsTable::~TQzMedalsTable() {
    TQzMedal* medal = mFirst;
    while (medal) {
        TQzMedal* next = medal->mNext;
        delete medal;
        medal = next;
    }
}

void TQzMedalsTable::Append(TQzMedal* medal) {
    medal->mPrev = mLast;
    medal->mNext = nullptr;
    if (mLast) {
        mLast->mNext = medal;
    } else {
        mFirst = medal;
    }
    mLast = medal;
}

void TQzMedalsTable::MarkAsSubmitted() {
    for (TQzMedal* medal = mFirst; medal; medal = medal->mNext) {
        medal->mSubmitted = true;
    }
}

int TQzMedalsTable::CountUnsubmitted() const {
    int count = 0;
    for (TQzMedal* medal = mFirst; medal; medal = medal->mNext) {
        count += medal->mSubmitted ? 0 : 1;
    }
    return count;
}

str TQzMedalsTable::GenerateServerString(bool withType) const {
    str text("");
    for (TQzMedal* medal = mFirst; medal; medal = medal->mNext) {
        if (medal->mSubmitted) {
            continue;
        }
        text += "<medal";
        text += " name=\"" + medal->mName + "\"";
        text += " per=\"" + medal->mPer + "\"";
        if (withType && medal->mPer == str("type")) {
            text += " type=\"" + medal->mMode + "\"";
        }
        text += "/>";
    }
    return text;
}

TQzHiscoreTable* GetCurrentLocalTable(TQzTableMap& tables, char const* id) {
    auto it = tables.find(str(id ? id : ""));
    return it == tables.end() ? nullptr : it->second;
}

TQzHiscoresData::TQzHiscoresData(str key, bool saveEnabled)
    : mKey(key),
      mLanguage("en"),
      mRequestKind(0),
      mAccountRow(-1),
      mLanguageFixed(false),
      mEncrypt(new TEncrypt(key)),
      mSaveEnabled(saveEnabled) {}

TQzHiscoresData::~TQzHiscoresData() {
    for (auto& entry : mLocalTables) {
        delete entry.second;
    }
    for (auto& entry : mMedals) {
        delete entry.second;
    }
    for (auto& entry : mRememberedUsers) {
        delete entry.second;
    }
    delete mEncrypt;
}

std::vector<char> QzHiscoreFileBytes(TEncrypt* cipher, str const& text) {
    std::vector<char> bytes;
    std::vector<char> check;
    unsigned char sum[kCheckBytes];
    if (!Encipher(cipher, text.c_str(), text.length() + 1, &bytes)) {
        return std::vector<char>();
    }
    ComputeCheck(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), sum);
    if (!Encipher(cipher, sum, kCheckBytes, &check) || check.size() != kCheckCipherBytes) {
        return std::vector<char>();
    }
    bytes.insert(bytes.end(), check.begin(), check.end());
    return bytes;
}

char const* const TQzHiscores::kFileName = "user:hiscore.dat";

TQzHiscores::TQzHiscores(bool saveEnabled) : mData(nullptr) {
    str key = TPlatform::GetConfig(TPlatform::kEncryptionKey, "");
    if (key.length() == 0) {
        WriteDbg("ERROR: No encryption key set before TQzHiscores construction!");
    }
    mData = new TQzHiscoresData(key, saveEnabled);
    str game = TPlatform::GetConfig(TPlatform::kQZGameHandle, "");
    if (game.length() == 0) {
        game = TPlatform::GetConfig(TPlatform::kGameName, "");
    }
    mData->mGame = game;
    mData->mVersion = TPlatform::GetConfig(TPlatform::kGameVersion, "");
    mData->mLanguage = "en";
    LoadPreferences();
}

TQzHiscores::~TQzHiscores() {
    mData->mServerTable.Clear();
    delete mData;
}

void TQzHiscores::SetProperty(EProperty property, str value) {
    switch (property) {
        case kLanguage:
            if (!mData->mLanguageFixed) {
                mData->mLanguage = value;
            }
            break;
        case kUserName:
            mData->mPlayer = value;
            mData->mUserName = "";
            break;
        case kGameModeTable:
            mData->mTableId = value;
            break;
    }
}

int TQzHiscores::GetServerRequestStatus(char* message, unsigned size, bool* accepted) {
    CopyText(str(""), message, size);
    if (accepted) {
        *accepted = false;
    }
    return 0;
}

bool TQzHiscores::LogScore(int score, bool keepBest, char const* gameData,
                           char const* serverData) {
    return RecordScore(score, keepBest, gameData, serverData);
}

bool TQzHiscores::RecordScore(int score, bool keepBest, char const* gameData,
                              char const* serverData) {
    TQzHiscoresData* d = mData;
    TQzHiscoreTable* table = GetCurrentLocalTable(d->mLocalTables, d->mTableId.c_str());
    TQzHiscoreRow row;
    row.mScore = score;
    row.mName = d->mPlayer;
    row.mGameData = gameData ? gameData : "";
    row.mServerData = serverData ? serverData : "";
    row.mVersion = d->mVersion;
    row.mAnonymous = true;
    row.mSubmitted = false;
    row.mGuid = qzGenerateGUIDStr();

    if (!table) {
        table = new TQzHiscoreTable();
        table->mName = d->mTableId;
        TQzHiscoreRow* rows = new TQzHiscoreRow[1];
        rows[0] = row;
        rows[0].mRank = 1;
        table->AdoptRows(rows, 1);
        d->mLocalTables[d->mTableId] = table;
        return SavePreferences();
    }

    if (keepBest) {
        for (int i = 0; i < table->mCount; ++i) {
            if (table->mRows[i].mName != d->mPlayer) {
                continue;
            }
            if (table->mRows[i].mScore >= score) {
                return SavePreferences();
            }
            row.mGuid = table->mRows[i].mGuid;
            for (int j = i + 1; j < table->mCount; ++j) {
                table->mRows[j - 1] = table->mRows[j];
            }
            --table->mCount;
            break;
        }
    }

    int count = table->mCount + 1;
    if (count > TQzHiscoreTable::kMaxLocalRows) {
        count = TQzHiscoreTable::kMaxLocalRows;
    }
    TQzHiscoreRow* rows = new TQzHiscoreRow[count];
    int n = 0;
    int old = 0;
    while (old < table->mCount && table->mRows[old].mScore >= score && n < count) {
        rows[n++] = table->mRows[old++];
    }
    if (n < count) {
        rows[n++] = row;
        while (old < table->mCount && n < count) {
            rows[n++] = table->mRows[old++];
        }
    }

    int previous = -1;
    int rank = 0;
    int ties = 0;
    for (int i = 0; i < n; ++i) {
        if (rows[i].mScore == previous) {
            ++ties;
        } else {
            rank = rank + 1 + ties;
            ties = 0;
        }
        rows[i].mRank = rank;
        previous = rows[i].mScore;
    }
    table->AdoptRows(rows, n);
    return SavePreferences();
}

int TQzHiscores::GetScoreCount(bool local) {
    if (!local) {
        return mData->mServerTable.mCount;
    }
    TQzHiscoreTable* table = GetCurrentLocalTable(mData->mLocalTables, mData->mTableId.c_str());
    return table ? table->mCount : 0;
}

bool TQzHiscores::GetScore(bool local, int index, int* rank, char* name, unsigned nameSize,
                           bool* anonymous, int* score, char* gameData, unsigned gameDataSize) {
    TQzHiscoreTable* table =
        local ? GetCurrentLocalTable(mData->mLocalTables, mData->mTableId.c_str())
              : &mData->mServerTable;
    if (!table || table->mCount < 1 || index < 0 || index >= table->mCount) {
        return false;
    }
    TQzHiscoreRow const& row = table->mRows[index];
    FillRow(row, score, rank, gameData, gameDataSize);
    CopyText(row.mName, name, nameSize);
    if (anonymous) {
        *anonymous = row.mAnonymous;
    }
    return true;
}

bool TQzHiscores::GetUserBestScore(int which, int* score, int* rank, char* gameData,
                                   unsigned size) {
    switch (which) {
        case kEligibleScore:
            return GetUserEligibleScore(score, rank, gameData, size);
        case kGlobalScore:
            return GetUserGlobalScore(score, rank, gameData, size);
        default:
            return false;
    }
}

bool TQzHiscores::GetUserEligibleScore(int* score, int* rank, char* gameData, unsigned size) {
    TQzHiscoreTable* table = GetCurrentLocalTable(mData->mLocalTables, mData->mTableId.c_str());
    if (!table) {
        return false;
    }
    for (int i = 0; i < table->mCount; ++i) {
        TQzHiscoreRow const& row = table->mRows[i];
        if (row.mName == mData->mPlayer && !row.mSubmitted) {
            FillRow(row, score, rank, gameData, size);
            return true;
        }
    }
    return false;
}

bool TQzHiscores::GetUserGlobalScore(int* score, int* rank, char* gameData, unsigned size) {
    TQzHiscoresData* d = mData;
    TQzHiscoreTable& server = d->mServerTable;
    if (server.mCount < 1) {
        return false;
    }
    if (d->mAccountRow >= 0 && d->mAccountRow < server.mCount) {
        FillRow(server.mRows[d->mAccountRow], score, rank, gameData, size);
        return true;
    }
    str name = d->mPlayer;
    auto login = d->mRememberedUsers.find(d->mPlayer);
    if (login != d->mRememberedUsers.end()) {
        name = login->second->mAccount;
    } else if (d->mUserName.length()) {
        name = d->mUserName;
    }
    TQzHiscoreTable* local = GetCurrentLocalTable(d->mLocalTables, d->mTableId.c_str());
    if (!local) {
        return false;
    }
    for (int s = 0; s < server.mCount; ++s) {
        TQzHiscoreRow const& row = server.mRows[s];
        if (row.mName != name) {
            continue;
        }
        for (int l = 0; l < local->mCount; ++l) {
            if (local->mRows[l].mGuid == row.mGuid) {
                FillRow(row, score, rank, gameData, size);
                return true;
            }
            if (local->mRows[l].mScore < row.mScore) {
                break;
            }
        }
    }
    return false;
}

bool TQzHiscores::GetRememberedUserInfo(str* account, str* password) {
    auto it = mData->mRememberedUsers.find(mData->mPlayer);
    if (it == mData->mRememberedUsers.end()) {
        return false;
    }
    if (account) {
        *account = it->second->mAccount;
    }
    if (password) {
        *password = it->second->mPassword;
    }
    return true;
}

int TQzHiscores::GetNumMedalsToSubmit() {
    auto it = mData->mMedals.find(mData->mPlayer);
    return it == mData->mMedals.end() ? 0 : it->second->CountUnsubmitted();
}

bool TQzHiscores::SavePreferences() {
    TQzHiscoresData* d = mData;
    if (!d->mSaveEnabled) {
        return true;
    }
    str text(kXmlDeclaration);
    for (auto const& entry : d->mRememberedUsers) {
        TXmlNode user("user");
        user.SetAttribute("player", entry.second->mPlayer.c_str());
        user.SetAttribute("name", entry.second->mAccount.c_str());
        user.SetAttribute("pass", entry.second->mPassword.c_str());
        text += user.AsString();
    }
    for (auto const& entry : d->mLocalTables) {
        TQzHiscoreTable const* table = entry.second;
        TXmlNode score("score");
        score.SetAttribute("name", table->mName.c_str());
        for (int i = 0; i < table->mCount; ++i) {
            TQzHiscoreRow const& row = table->mRows[i];
            TXmlNode* child = score.CreateChild("row");
            child->SetAttribute("rank", row.mRank);
            child->SetAttribute("score", row.mScore);
            child->SetAttribute("submit", row.mSubmitted ? 1 : 0);
            SetIfNotEmpty(child, "guid", row.mGuid);
            SetIfNotEmpty(child, "name", row.mName);
            SetIfNotEmpty(child, "gameData", row.mGameData);
            SetIfNotEmpty(child, "serverData", row.mServerData);
            SetIfNotEmpty(child, "version", row.mVersion);
        }
        text += score.AsString();
    }
    for (auto const& entry : d->mMedals) {
        TXmlNode medals("medals");
        medals.SetAttribute("user", entry.first.c_str());
        for (TQzMedal* medal = entry.second->mFirst; medal; medal = medal->mNext) {
            TXmlNode* child = medals.CreateChild("medal");
            child->SetAttribute("medalname", medal->mName.c_str());
            child->SetAttribute("type", medal->mPer.c_str());
            child->SetAttribute("mode", medal->mMode.c_str());
            child->SetAttribute("gameData", medal->mGameData.c_str());
            child->SetAttribute("submit", medal->mSubmitted ? 1 : 0);
        }
        text += medals.AsString();
    }

    std::vector<char> const cipher = QzHiscoreFileBytes(d->mEncrypt, text);
    bool ok = !cipher.empty();
    if (ok && d->mDamaged) {
        // What could not be read stays for the player to recover.
        d->mDamaged = false;
        str kept = TFile::KeepDamagedFile(kFileName);
        if (kept.length() != 0) {
            WriteDbg("HiScores: %s could not be read: it is kept as %s, and a new one is "
                     "written",
                     kFileName, kept.c_str());
        }
    }
    // A new file replaces the old one whole, so a failed write keeps the old tables.
    ok = ok && TFile::ReplaceFile(kFileName, cipher.data(), cipher.size());
    if (!ok) {
        WriteDbg("HiScores: the scores could not be saved to %s; the previous file is kept",
                 kFileName);
    }
    return ok;
}

void TQzHiscores::LoadPreferences() {
    TQzHiscoresData* d = mData;
    TFile file;
    if (!file.Open(kFileName, kFileRead)) {
        return;
    }
    long size = file.Size();
    if (size > kMaxFileBytes) {
        WriteDbg("HiScores: %s is %ld bytes, more than %ld: ignoring saved score data.",
                 kFileName, size, kMaxFileBytes);
        d->mDamaged = true;
        return;
    }
    std::vector<char> bytes(size > 0 ? size_t(size) : 0);
    unsigned long got = bytes.empty() ? 0 : file.Read(bytes.data(), bytes.size());
    file.Close();
    if (got != bytes.size() || bytes.size() < kCheckCipherBytes + 1) {
        WriteDbg("HiScores: Checksum did not match! Ignoring saved score data.\n");
        // An empty file holds nothing to keep.
        d->mDamaged = !bytes.empty();
        return;
    }
    unsigned long body = bytes.size() - kCheckCipherBytes;
    unsigned char sum[kCheckBytes];
    ComputeCheck(reinterpret_cast<unsigned char const*>(bytes.data()), body, sum);
    std::vector<char> stored = Decipher(d->mEncrypt, bytes.data() + body, kCheckCipherBytes);
    std::vector<char> text = Decipher(d->mEncrypt, bytes.data(), unsigned(body));
    if (stored.size() < kCheckBytes || memcmp(stored.data(), sum, kCheckBytes) != 0 ||
        text.empty()) {
        WriteDbg("HiScores: Checksum did not match! Ignoring saved score data.\n");
        d->mDamaged = true;
        return;
    }
    long tags = 0;
    for (char c : text) {
        tags += c == '<' ? 1 : 0;
    }
    if (tags > kMaxTags) {
        WriteDbg("HiScores: %s holds %ld tags, more than %ld: ignoring saved score data.",
                 kFileName, tags, kMaxTags);
        d->mDamaged = true;
        return;
    }
    text.push_back(0);

    TXmlNode document;
    document.ParseString(text.data());
    str name;
    TXmlNode* child = nullptr;

    document.ResetChildren();
    while (document.GetNextChild(&name, &child)) {
        if (name != str("user")) {
            continue;
        }
        str player = child->GetAttribute("player");
        TQzHiscoreUserInfo*& slot = d->mRememberedUsers[player];
        if (!slot) {
            slot = new TQzHiscoreUserInfo();
        }
        slot->mPlayer = player;
        slot->mAccount = child->GetAttribute("name");
        slot->mPassword = child->GetAttribute("pass");
    }

    document.ResetChildren();
    while (document.GetNextChild(&name, &child)) {
        if (name != str("score")) {
            continue;
        }
        std::vector<TXmlNode*> rows;
        str rowName;
        TXmlNode* row = nullptr;
        child->ResetChildren();
        while (child->GetNextChild(&rowName, &row)) {
            if (rowName == str("row")) {
                rows.push_back(row);
            }
        }
        if (rows.empty()) {
            continue;
        }
        // Tables never grow past their limit; rows are saved best first.
        if (rows.size() > size_t(TQzHiscoreTable::kMaxLocalRows)) {
            WriteDbg("HiScores: table %s has %zu rows; the first %d are kept",
                     child->GetAttribute("name").c_str(), rows.size(),
                     TQzHiscoreTable::kMaxLocalRows);
            rows.resize(size_t(TQzHiscoreTable::kMaxLocalRows));
        }
        TQzHiscoreTable* table = new TQzHiscoreTable();
        table->mName = child->GetAttribute("name");
        TQzHiscoreRow* array = new TQzHiscoreRow[rows.size()];
        for (size_t i = 0; i < rows.size(); ++i) {
            TXmlNode* r = rows[i];
            array[i].mRank = Integer(r->GetAttribute("rank"));
            array[i].mScore = Integer(r->GetAttribute("score"));
            array[i].mSubmitted = Integer(r->GetAttribute("submit")) >= 1;
            array[i].mGuid = r->GetAttribute("guid");
            array[i].mName = r->GetAttribute("name");
            array[i].mGameData = r->GetAttribute("gameData");
            array[i].mServerData = r->GetAttribute("serverData");
            array[i].mVersion = r->GetAttribute("version");
            array[i].mAnonymous = true;
        }
        table->AdoptRows(array, int(rows.size()));
        TQzHiscoreTable*& slot = d->mLocalTables[table->mName];
        delete slot;
        slot = table;
    }

    document.ResetChildren();
    while (document.GetNextChild(&name, &child)) {
        if (name != str("medals")) {
            continue;
        }
        str user = child->GetAttribute("user");
        if (user.length() == 0) {
            continue;
        }
        TQzMedalsTable* medals = new TQzMedalsTable();
        str medalName;
        TXmlNode* m = nullptr;
        child->ResetChildren();
        while (child->GetNextChild(&medalName, &m)) {
            if (medalName != str("medal")) {
                continue;
            }
            TQzMedal* medal = new TQzMedal();
            medal->mName = m->GetAttribute("medalname");
            medal->mPer = m->GetAttribute("type");
            medal->mMode = m->GetAttribute("mode");
            medal->mGameData = m->GetAttribute("gameData");
            medal->mSubmitted = Integer(m->GetAttribute("submit")) >= 1;
            medals->Append(medal);
        }
        TQzMedalsTable*& slot = d->mMedals[user];
        delete slot;
        slot = medals;
    }
}
