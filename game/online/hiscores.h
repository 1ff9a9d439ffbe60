// TQzHiscores: the game's hiscore service. This half keeps the tables, medals and remembered
// logins of this computer and the file "user:hiscore.dat" that holds them between runs; the
// requests to the hiscore server come with the hiscore screens.
#pragma once

#include <map>
#include <vector>

#include "base/str.h"

class TEncrypt;

// One row of a table.
class TQzHiscoreRow {
public:
    int mRank = 0;
    int mScore = 0;
    str mName;
    str mGameData;
    str mServerData;
    str mVersion;
    bool mAnonymous = false;
    bool mSubmitted = false;
    str mGuid;
};

class TQzHiscoreTable {
public:
    // Local tables never grow past this many rows.
    static constexpr int kMaxLocalRows = 500;

    TQzHiscoreTable() = default;
    ~TQzHiscoreTable() { delete[] mRows; }
    TQzHiscoreTable(TQzHiscoreTable const&) = delete;
    TQzHiscoreTable& operator=(TQzHiscoreTable const&) = delete;

    // Takes rows (new[]) of count entries, dropping the old ones.
    void AdoptRows(TQzHiscoreRow* rows, int count);
    void Clear() { AdoptRows(nullptr, 0); }

    str mName;
    int mCount = 0;
    TQzHiscoreRow* mRows = nullptr;
};

class TQzMedal {
public:
    str mName;
    str mPer;
    str mMode;
    str mGameData;
    bool mSubmitted = false;
    TQzMedal* mPrev = nullptr;
    TQzMedal* mNext = nullptr;
};

// One player's medals in the order they were added.
class TQzMedalsTable {
public:
    TQzMedalsTable() = default;
    ~TQzMedalsTable();
    TQzMedalsTable(TQzMedalsTable const&) = delete;
    TQzMedalsTable& operator=(TQzMedalsTable const&) = delete;

    // Takes the medal and appends it.
    void Append(TQzMedal* medal);
    void MarkAsSubmitted();
    int CountUnsubmitted() const;
    // The unsubmitted medals as "<medal name=".." per=".."/>" elements, values as they are.
    str GenerateServerString(bool withType) const;

    TQzMedal* mFirst = nullptr;
    TQzMedal* mLast = nullptr;
};

class TQzHiscoreUserInfo {
public:
    str mPlayer;
    str mAccount;
    str mPassword;
};

// Map order is the byte order of the texts.
struct TQzStrLess {
    bool operator()(str const& a, str const& b) const;
};

typedef std::map<str, TQzHiscoreTable*, TQzStrLess> TQzTableMap;
typedef std::map<str, TQzMedalsTable*, TQzStrLess> TQzMedalsMap;
typedef std::map<str, TQzHiscoreUserInfo*, TQzStrLess> TQzUserMap;

TQzHiscoreTable* GetCurrentLocalTable(TQzTableMap& tables, char const* id);

class TQzHiscoresData {
public:
    TQzHiscoresData(str key, bool saveEnabled);
    ~TQzHiscoresData();
    TQzHiscoresData(TQzHiscoresData const&) = delete;
    TQzHiscoresData& operator=(TQzHiscoresData const&) = delete;

    str mGame;
    str mKey;
    str mLanguage;
    str mVersion;
    str mPlayer;
    str mTableId;
    int mRequestKind;
    str mUserName;
    // Rows of the last score reply of the server; none before the server requests exist.
    TQzHiscoreTable mServerTable;
    int mAccountRow;
    TQzTableMap mLocalTables;
    TQzMedalsMap mMedals;
    TQzUserMap mRememberedUsers;
    bool mLanguageFixed;
    TEncrypt* mEncrypt;
    bool mSaveEnabled;
    // The file could not be read: the next save keeps it aside first.
    bool mDamaged = false;
};

// The bytes of a hiscore file holding text: the text with its terminating zero enciphered,
// then the enciphered check of those bytes. Empty when the cipher refuses.
std::vector<char> QzHiscoreFileBytes(TEncrypt* cipher, str const& text);

class TQzHiscores {
public:
    enum EProperty { kLanguage = 0, kUserName = 1, kGameModeTable = 2 };
    enum EUserScore { kEligibleScore = 0, kGlobalScore = 1 };

    static char const* const kFileName;  // "user:hiscore.dat"
    // A larger file is refused unread: full tables of the longest rows the game writes (a
    // long name and a dozen medals, under 2 KB) take about 1 MB each.
    static constexpr long kMaxFileBytes = 8l << 20;
    // Elements and ends ("<") of its text: every row the game writes has attributes, so
    // 8 MiB hold fewer than 70000 of them.
    static constexpr long kMaxTags = 200000;

    explicit TQzHiscores(bool saveEnabled);
    ~TQzHiscores();
    TQzHiscores(TQzHiscores const&) = delete;
    TQzHiscores& operator=(TQzHiscores const&) = delete;

    void SetProperty(EProperty property, str value);

    // Stand-in until the server requests exist: 0, no request is running.
    int GetServerRequestStatus(char* message, unsigned size, bool* accepted);

    // Records a finished game and saves; false when the save failed.
    bool LogScore(int score, bool keepBest, char const* gameData, char const* serverData);
    bool RecordScore(int score, bool keepBest, char const* gameData, char const* serverData);

    int GetScoreCount(bool local);
    bool GetScore(bool local, int index, int* rank, char* name, unsigned nameSize,
                  bool* anonymous, int* score, char* gameData, unsigned gameDataSize);
    bool GetUserBestScore(int which, int* score, int* rank, char* gameData, unsigned size);
    bool GetUserEligibleScore(int* score, int* rank, char* gameData, unsigned size);
    bool GetUserGlobalScore(int* score, int* rank, char* gameData, unsigned size);
    bool GetRememberedUserInfo(str* account, str* password);
    int GetNumMedalsToSubmit();

    // False when saving is enabled and the file could not be replaced.
    bool SavePreferences();
    void LoadPreferences();

    TQzHiscoresData* mData;
};
