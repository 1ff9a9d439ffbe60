// TQzHiscores: the game's hiscore service. It keeps the tables, medals and remembered logins
// of this computer and the file "user:hiscore.dat" that holds them between runs, and talks to
// the hiscore server: the server's tables (categories), their top scores, and submissions of
// the player's best unsubmitted score and medals, each one HTTP GET polled once a frame.
// Nothing is sent unless a server address is configured (the build setting
// QZ_HISCORE_SERVER, or "hiscoreserver.txt" in the resource folder).
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "base/str.h"

class TEncrypt;
class TSimpleHttp;
class TXmlNode;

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

// One table of the server.
struct TQzHiscoreCategory {
    str mId;
    str mName;
};

// Copies message when not empty, else defaultError when not empty, else the unable-to-connect
// text: at most size - 1 bytes, cut at a character boundary, always terminated.
void FillInErrorMessage(char* out, int size, str defaultError, str message);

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
    TSimpleHttp* mHttp;
    int mCategoryCount;
    TQzHiscoreCategory* mCategories;
    str mServerUrl;
    // False while no address is configured: then nothing is ever sent.
    bool mHasServer;
    str mServerMessage;
    str mReply;
    str mUserName;
    // Rows of the last score reply of the server; none before the server requests exist.
    TQzHiscoreTable mServerTable;
    int mAccountRow;
    TQzTableMap mLocalTables;
    TQzMedalsMap mMedals;
    TQzUserMap mRememberedUsers;
    TQzHiscoreTable* mSubmitTable;
    TQzMedalsTable* mSubmitMedals;
    TQzHiscoreRow* mSubmitRow;
    // GUID and score of each of the player's rows when the score submission went out.
    std::vector<std::pair<str, int>> mSentRows;
    bool mLanguageFixed;
    str mDefaultError;
    TEncrypt* mEncrypt;
    bool mSaveEnabled;
    // The file could not be read: the next save keeps it aside first.
    bool mDamaged = false;
    // The outcome of the finished request, worked out once and repeated by later polls.
    bool mOutcomeKnown = false;
    int mOutcome = 0;
    str mOutcomeMessage;
    bool mOutcomeAccepted = false;
};

// The bytes of a hiscore file holding text: the text with its terminating zero enciphered,
// then the enciphered check of those bytes. Empty when the cipher refuses.
std::vector<char> QzHiscoreFileBytes(TEncrypt* cipher, str const& text);

class TQzHiscores {
public:
    enum EProperty { kLanguage = 0, kUserName = 1, kGameModeTable = 2 };
    enum EUserScore { kEligibleScore = 0, kGlobalScore = 1 };
    enum ESubmitMode { kSubmitScores = 1, kSubmitMedals = 2, kSubmitAll = 3 };
    enum ERequestKind { kSubmissionRequest = 0, kScoresRequest = 1, kCategoriesRequest = 2 };
    // What GetServerRequestStatus answers.
    enum { kRequestDone = 0, kRequestRunning = 1, kRequestFailed = 2 };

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

    // Whether a server address is configured; without one the screens show local tables only.
    bool HasServer() const;

    void RequestCategoryInformation();
    void RequestScores(int category);
    // 1 while the request runs, 0 when it finished and its reply was taken, 2 on failure with
    // a text for the player in message (at most size - 1 bytes, terminated). accepted (may be
    // null) tells whether a submitted score entered the server's table. A finished request's
    // outcome is worked out once; later polls repeat it.
    int GetServerRequestStatus(char* message, unsigned size, bool* accepted);
    int GetCategoryCount();
    bool GetCategoryName(int index, char* out, unsigned size);
    // Whether a submission was started.
    bool SubmitData(str name, str password, bool remember, ESubmitMode mode);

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

    // The reply parsers, public for the tests and the benchmark.
    bool ParseReturnForErrors(char const* text);
    bool ParseCategoryData(char const* text);
    bool ParseScoreData(char const* text);

    TQzHiscoresData* mData;

private:
    // Parses a reply into document: its "hiscore" element, or null (with the debug line) when
    // there is none or it refuses; a refusal's message goes to mServerMessage.
    TXmlNode* ReadReply(TXmlNode* document, char const* text);
    void LoadSettings();
    void LoadServerOverride();
    // Starts the request set up on mHttp; false, with a debug line, without a server.
    bool SendRequest(int kind);
    bool SubmitDataToServer(str name, str password, bool remember, bool withMedals);
    bool SubmitMedalsToServer(TQzMedalsTable* medals, str name, str password, bool remember);
    void RememberLogin(str name, str password, bool remember);
    void ForgetLogin();
    int WorkOutOutcome(bool* accepted);
};
