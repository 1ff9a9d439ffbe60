/*
 * Keeps each player's local scores, medals and remembered login, saves them in one enciphered
 * file, and exchanges scores with the hiscore server. A request or submit call builds the
 * arguments and starts the transfer; the caller then polls GetServerRequestStatus, whose first
 * poll after the end parses the reply and caches the outcome. One HTTP object serves all requests,
 * so a new request takes the place of an earlier one. Recording, reading and submitting work on
 * the current table id and player, so SetProperty has to set both first. The constructor loads the
 * file, and saving rewrites it whole from memory.
 */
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
#include "frontend/build_settings.h"
#include "net/simple_http.h"
#include "platform/platform.h"

namespace {

// The enciphered check value that ends the saved file.
constexpr unsigned kCheckBytes = 4;
// The 4 check bytes take 8 once enciphered. The loader finds them by cutting this many bytes off
// the end, so QzHiscoreFileBytes refuses to build a file with another size.
constexpr unsigned kCheckCipherBytes = 8;

// Heads the saved text and both kinds of submitted document.
char const* const kXmlDeclaration = "<?xml version=\"1.0\"?>\n";

// The hiscore server's protocol: argument names and values in the orders the requests send
// them, and the texts of its replies that the service looks for.
namespace protocol {
char const* const kLang = "lang";
char const* const kVer = "ver";
char const* const kVersion = "1.0";
char const* const kAction = "action";
char const* const kGame = "game";
char const* const kType = "type";
char const* const kTable = "table";
char const* const kNumScores = "numScores";
int const kScoreCount = 500;
char const* const kUsername = "username";
char const* const kScore = "score";
char const* const kMedals = "medals";
char const* const kActionTables = "tables";
char const* const kActionGet = "get";
char const* const kActionSubmit = "submit";
char const* const kActionMedals = "medals";
char const* const kMissingType = "Missing required parameter: type";
char const* const kInvalidLogin = "hiscore.error.invalidUsernameOrPassword";
}  // namespace protocol

char const* const kUnableToConnect = "Unable to connect to server. Please try again later.";
char const* const kBadGameMode = "Score request failed because game mode is not valid";
char const* const kNoCategories =
    "Score request failed because no category information has been received yet";
// The override of the server address, in the resource folder (the current folder).
char const* const kServerFile = "hiscoreserver.txt";
// Longer lines are cut here; the buffer has one byte more for the terminator.
constexpr unsigned kMaxServerLine = 511;

// Copies at most size - 1 bytes, always terminated; a cut never splits a UTF-8 character.
void CopyText(str const& text, char* out, unsigned size) {
    if (!out || size == 0) {
        return;
    }
    char const* bytes = text.c_str();
    unsigned n = text.length();
    if (n > size - 1) {
        n = size - 1;
        // Steps back while the first byte left out is a continuation byte. With "aé" (61 C3 A9)
        // and size 3, n starts at 2 where A9 is one, so n becomes 1; C3 is a lead byte, and only
        // "a" is kept.
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) {
            --n;
        }
    }
    if (n) {
        memcpy(out, bytes, n);
    }
    out[n] = 0;
}

// The server takes no name with a byte of 0xC0 or above (any accented UTF-8 letter).
bool NameIsAccepted(str const& name) {
    for (char const* p = name.c_str(); *p; ++p) {
        // In UTF-8 each character beyond ASCII starts with a byte of 0xC0 or above, such as C3 for
        // "é", so this one test finds them.
        if (static_cast<unsigned char>(*p) >= 0xC0) {
            WriteDbg("ERROR -------- ERROR -------- Invalid User name %s", name.c_str());
            return false;
        }
    }
    return true;
}

// The children of node with that name, in document order.
std::vector<TXmlNode*> ChildrenNamed(TXmlNode* node, char const* name) {
    std::vector<TXmlNode*> found;
    str childName;
    TXmlNode* child = nullptr;
    // GetNextChild goes on from the node's own cursor, so it is rewound first. The collected
    // pointers belong to the tree and last only as long as the document does.
    node->ResetChildren();
    while (node->GetNextChild(&childName, &child)) {
        if (childName == str(name)) {
            found.push_back(child);
        }
    }
    return found;
}

bool IsPlayerRowToSubmit(TQzHiscoreRow const& row, str const& player) {
    return row.mName == player && !row.mSubmitted;
}

// Cuts the serialised element at its first closing tag, appends the insert, then the tag.
void InsertBeforeClose(str* element, char const* closing, str const& insert) {
    // What follows the first closing tag, such as a line break, is dropped. An element without
    // that tag is left unchanged.
    int at = element->find(str(closing));
    if (at < 0) {
        return;
    }
    *element = element->substr(0, at) + insert + str(closing);
}

// Shared by the methods that hand a row to the caller. Each output may be null and is then passed
// over; for the game data CopyText makes that check.
void FillRow(TQzHiscoreRow const& row, int* score, int* rank, char* gameData, unsigned size) {
    if (score) {
        *score = row.mScore;
    }
    if (rank) {
        *rank = row.mRank;
    }
    CopyText(row.mGameData, gameData, size);
}

// Folds the bytes into four by XOR, each going to its position modulo 4: 01 02 03 04 05 gives 04
// 02 03 04, as 01 and 05 meet in the first place. Saving and loading both run it over the
// enciphered text, not the plain one.
void ComputeCheck(unsigned char const* bytes, unsigned long length,
                  unsigned char check[kCheckBytes]) {
    memset(check, 0, kCheckBytes);
    for (unsigned long i = 0; i < length; ++i) {
        check[i % kCheckBytes] ^= bytes[i];
    }
}

// Enciphers in binary form; false when the cipher refuses.
bool Encipher(TEncrypt* cipher, void const* in, unsigned length, std::vector<char>* out) {
    // Called twice: without a buffer the cipher reports the size it needs, then it fills a buffer
    // of that size and gives 0 for success.
    unsigned size = cipher->EncryptBinary(in, length, nullptr, 0, false);
    if (size == TEncrypt::kRefused) {
        return false;
    }
    out->assign(size, 0);
    return cipher->EncryptBinary(in, length, out->data(), size, false) == 0;
}

// The same two calls as in Encipher, but a refusal, an error and empty content all come back as an
// empty vector, so callers have one case to test.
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
    // errno is cleared first because strtoll sets it on overflow but does not reset it on success.
    // "12abc" gives 12, and "99999999999" lies beyond a 32-bit int and gives 0.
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

// Orders the map keys by their bytes. A null c_str() counts as empty, so a null and an empty
// string are the same key.
bool TQzStrLess::operator()(str const& a, str const& b) const {
    char const* x = a.c_str() ? a.c_str() : "";
    char const* y = b.c_str() ? b.c_str() : "";
    return strcmp(x, y) < 0;
}

// Takes over an array made with new[] and frees the old one, so pointers to earlier rows are
// invalid afterwards, and rows must not be the array already held. Null rows make an empty table
// whatever the count says.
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

// The list owns the medal from here on and deletes it in its destructor. Adding at the end keeps
// the order of the saved file.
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

// Writes one element for each medal not yet submitted, and an empty string when there is none. The
// type attribute appears only if withType is set and the medal's mPer is "type"; a medals-only
// submission asks for it, medals that travel inside a score do not.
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

// Null means nothing has been recorded under that id yet. The table still belongs to the map, and
// a null id is looked up as the empty string.
TQzHiscoreTable* GetCurrentLocalTable(TQzTableMap& tables, char const* id) {
    auto it = tables.find(str(id ? id : ""));
    return it == tables.end() ? nullptr : it->second;
}

TQzHiscoresData::TQzHiscoresData(str key, bool saveEnabled)
    : mKey(key),
      mLanguage("en"),
      mRequestKind(0),
      mHttp(new TSimpleHttp()),
      mCategoryCount(0),
      mCategories(nullptr),
      mHasServer(false),
      mAccountRow(-1),
      mSubmitTable(nullptr),
      mSubmitMedals(nullptr),
      mSubmitRow(nullptr),
      mLanguageFixed(false),
      mEncrypt(new TEncrypt(key)),
      mSaveEnabled(saveEnabled) {}

// The three maps hold plain pointers and own what they point to. mSubmitTable and mSubmitMedals
// only refer to entries of these maps, so they are not deleted.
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
    // Lets go of a running request without waiting for it.
    delete mHttp;
    delete[] mCategories;
    delete mEncrypt;
}

// Lays out the saved file: the enciphered text with its terminating zero, then the enciphered
// check over those cipher bytes. An empty vector means the cipher failed, and SavePreferences then
// leaves the old file alone.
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

// The order matters: the key has to be read before the data object makes its cipher, and the saved
// file can be read only with that cipher. The server override comes last because it replaces the
// address set from the build.
TQzHiscores::TQzHiscores(bool saveEnabled) : mData(nullptr) {
    str key = TPlatform::GetConfig(TPlatform::kEncryptionKey, "");
    // Only logged; construction goes on with the empty key.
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
    // Empty unless the build names a server: nothing is sent to a machine nobody chose.
    mData->mServerUrl = QZ_HISCORE_SERVER;
    mData->mHasServer = mData->mServerUrl.length() != 0;
    LoadPreferences();
    LoadSettings();
    LoadServerOverride();
}

TQzHiscores::~TQzHiscores() {
    mData->mServerTable.Clear();
    delete mData;
}

// Reads the optional settings file. A language named there is final: mLanguageFixed makes
// SetProperty ignore later language changes. Without the file the language stays "en" and there is
// no default error text.
void TQzHiscores::LoadSettings() {
    TQzHiscoresData* d = mData;
    d->mLanguageFixed = false;
    d->mDefaultError = "";
    if (!TFile::Exists("::hiscore.xml")) {
        return;
    }
    TXmlNode document;
    document.ParseFile("::hiscore.xml");
    TXmlNode* hiscore = document.GetChild("hiscore");
    if (!hiscore) {
        return;
    }
    if (TXmlNode* language = hiscore->GetChild("language")) {
        d->mLanguage = language->GetContent();
        d->mLanguageFixed = true;
    }
    if (TXmlNode* error = hiscore->GetChild("defaulterror")) {
        d->mDefaultError = error->GetContent();
    }
}

void TQzHiscores::LoadServerOverride() {
    FILE* file = fopen(kServerFile, "rb");
    if (!file) {
        return;
    }
    char line[kMaxServerLine + 1];
    size_t n = 0;
    int c;
    // Takes the first line only. The length is tested before the read, so no byte is taken from
    // the file that the buffer has no room for.
    while (n < kMaxServerLine && (c = fgetc(file)) != EOF && c != '\n') {
        line[n++] = char(c);
    }
    fclose(file);
    // A file saved with CR LF ends its line the same way.
    if (n > 0 && line[n - 1] == '\r') {
        --n;
    }
    line[n] = 0;
    mData->mServerUrl = line;
    // A build without a server address of its own gets a server this way.
    mData->mHasServer = true;
}

bool TQzHiscores::HasServer() const { return mData->mHasServer; }

// Expects Init and the arguments to be done already and starts the transfer. The kind decides
// later which parser reads the reply, and clearing mOutcomeKnown makes the next poll work out a
// new outcome instead of repeating the last.
bool TQzHiscores::SendRequest(int kind) {
    TQzHiscoresData* d = mData;
    d->mRequestKind = kind;
    d->mOutcomeKnown = false;
    if (!d->mHasServer) {
        WriteDbg("HiScores: no hiscore server is configured");
        // Lets go of any earlier request: the next poll reports the failure.
        d->mHttp->Init("", false, nullptr);
        return false;
    }
    d->mHttp->DoRequest(1);
    return true;
}

// Asks for the list of server tables. The answer fills mCategories, whose ids RequestScores sends,
// so this request comes first.
void TQzHiscores::RequestCategoryInformation() {
    TQzHiscoresData* d = mData;
    d->mHttp->Init(d->mServerUrl.c_str(), false, nullptr);
    d->mHttp->AddArg(protocol::kLang, d->mLanguage.c_str());
    d->mHttp->AddArg(protocol::kVer, protocol::kVersion);
    d->mHttp->AddArg(protocol::kAction, protocol::kActionTables);
    d->mHttp->AddArg(protocol::kGame, d->mGame.c_str());
    SendRequest(kCategoriesRequest);
}

// Asks for the rows of the current table id within one category. The reply is read by
// ParseScoreData at the poll that finds the transfer finished.
void TQzHiscores::RequestScores(int category) {
    TQzHiscoresData* d = mData;
    d->mHttp->Init(d->mServerUrl.c_str(), false, nullptr);
    d->mHttp->AddArg(protocol::kLang, d->mLanguage.c_str());
    d->mHttp->AddArg(protocol::kVer, protocol::kVersion);
    d->mHttp->AddArg(protocol::kAction, protocol::kActionGet);
    d->mHttp->AddArg(protocol::kGame, d->mGame.c_str());
    d->mHttp->AddArg(protocol::kType, d->mTableId.c_str());
    // Before a category list has arrived the count is 0, so the request goes out without a table;
    // if it then fails, WorkOutOutcome can explain why.
    if (category >= 0 && category < d->mCategoryCount) {
        d->mHttp->AddArg(protocol::kTable, d->mCategories[category].mId.c_str());
    }
    d->mHttp->AddArg(protocol::kNumScores, protocol::kScoreCount);
    // Set only by a submission under an account, and cleared when the player changes.
    if (d->mUserName.length()) {
        d->mHttp->AddArg(protocol::kUsername, d->mUserName.c_str());
    }
    SendRequest(kScoresRequest);
}

// While the transfer runs, each call gives the running status and an empty message. The first call
// after its end works out the outcome and stores it, so further calls repeat the same answer
// without parsing the reply or marking rows twice.
int TQzHiscores::GetServerRequestStatus(char* message, unsigned size, bool* accepted) {
    TQzHiscoresData* d = mData;
    if (!d->mOutcomeKnown) {
        int http = d->mHttp->GetStatus();
        if (http == TSimpleHttp::kRunning) {
            CopyText(str(""), message, size);
            return kRequestRunning;
        }
        d->mOutcomeMessage = "";
        d->mOutcomeAccepted = false;
        // Any end other than finished is a failure without a reply. The server message is cleared
        // so that the text of an earlier reply does not appear as the reason.
        if (http == TSimpleHttp::kFinished) {
            d->mOutcome = WorkOutOutcome(&d->mOutcomeAccepted);
        } else {
            d->mOutcome = kRequestFailed;
            d->mServerMessage = "";
        }
        // Only a failure gets a text, so after a success the message is empty.
        if (d->mOutcome == kRequestFailed) {
            char text[512];
            FillInErrorMessage(text, sizeof text, d->mDefaultError, d->mServerMessage);
            d->mOutcomeMessage = text;
        }
        d->mOutcomeKnown = true;
    }
    CopyText(d->mOutcomeMessage, message, size);
    if (accepted) {
        *accepted = d->mOutcomeAccepted;
    }
    return d->mOutcome;
}

// Reads the reply according to the kind of the last request and does what follows from it: storing
// categories or scores, marking submitted rows and medals, or dropping a refused login.
int TQzHiscores::WorkOutOutcome(bool* accepted) {
    TQzHiscoresData* d = mData;
    char const* reply = d->mHttp->GetContents();
    d->mReply = reply ? reply : "";
    switch (d->mRequestKind) {
        case kScoresRequest:
            if (ParseScoreData(d->mReply.c_str())) {
                return kRequestDone;
            }
            // Runs only after parsing has failed and searches the raw reply, so that the player
            // gets a readable reason in place of the protocol's wording.
            if (d->mReply.find(str(protocol::kMissingType)) >= 0) {
                d->mServerMessage = kBadGameMode;
            } else if (d->mCategoryCount < 1) {
                d->mServerMessage = kNoCategories;
            }
            return kRequestFailed;
        case kCategoriesRequest:
            return ParseCategoryData(d->mReply.c_str()) ? kRequestDone : kRequestFailed;
        case kSubmissionRequest: {
            TXmlNode document;
            TXmlNode* hiscore = ReadReply(&document, d->mReply.c_str());
            if (!hiscore) {
                // The login was remembered when the request went out, before the server had judged
                // it. Forgetting it here keeps a refused password from being offered again.
                if (d->mReply.find(str(protocol::kInvalidLogin)) >= 0) {
                    ForgetLogin();
                }
                return kRequestFailed;
            }
            if (!hiscore->GetChild(protocol::kMedals)) {
                // Only the rows that were sent: a score recorded since stays to be submitted.
                TQzHiscoreTable* table = d->mSubmitTable;
                for (int i = 0; table && i < table->mCount; ++i) {
                    TQzHiscoreRow& row = table->mRows[i];
                    // If a row was sent with 500 and the player reaches 800 while the request
                    // runs, the row keeps its GUID but no longer matches the score, so it stays
                    // unsubmitted.
                    for (auto const& sent : d->mSentRows) {
                        if (row.mName == d->mPlayer && row.mGuid == sent.first &&
                            row.mScore == sent.second) {
                            row.mSubmitted = true;
                        }
                    }
                }
                // Writes the new submitted marks to the file, and with them a login remembered for
                // this submission.
                SavePreferences();
                *accepted = hiscore->GetChild(protocol::kScore) != nullptr;
            } else {
                *accepted = false;
            }
            if (d->mSubmitMedals) {
                d->mSubmitMedals->MarkAsSubmitted();
                d->mSubmitMedals = nullptr;
            }
            return kRequestDone;
        }
        default:
            return kRequestDone;
    }
}

// The first text that is not empty wins: the server's message, then the default from the settings
// file, then the built-in one.
void FillInErrorMessage(char* out, int size, str defaultError, str message) {
    if (!out || size <= 0) {
        return;
    }
    str const& text = message.length() ? message
                      : defaultError.length() ? defaultError
                                              : str(kUnableToConnect);
    CopyText(text, out, unsigned(size));
}

int TQzHiscores::GetCategoryCount() { return mData->mCategoryCount; }

bool TQzHiscores::GetCategoryName(int index, char* out, unsigned size) {
    TQzHiscoresData* d = mData;
    if (!out || !d->mCategories || index < 0 || index >= d->mCategoryCount) {
        return false;
    }
    CopyText(d->mCategories[index].mName, out, size);
    return true;
}

// True means the reply is in order. As a side effect mServerMessage holds the server's message, or
// is empty when there was none.
bool TQzHiscores::ParseReturnForErrors(char const* text) {
    TXmlNode document;
    return ReadReply(&document, text) != nullptr;
}

// The checks shared by all replies: null when the root is absent or the server sent a message or a
// protocol error. Only a message is kept for the player; a protocol error goes to the log alone.
// The returned node belongs to the document, so the caller has to keep that alive while using it.
TXmlNode* TQzHiscores::ReadReply(TXmlNode* document, char const* text) {
    TQzHiscoresData* d = mData;
    d->mServerMessage = "";
    document->ParseString(text ? text : "");
    TXmlNode* hiscore = document->GetChild("hiscore");
    if (!hiscore) {
        WriteDbg("HiScore XML parsing error!\n");
        return nullptr;
    }
    if (TXmlNode* message = hiscore->GetChild("message")) {
        d->mServerMessage = message->GetContent();
        WriteDbg("HiScore User Message: %s\n", d->mServerMessage.c_str());
        return nullptr;
    }
    if (TXmlNode* error = hiscore->GetChild("protocolError")) {
        WriteDbg("HiScore Protocol Error: %s\n", error->GetContent().c_str());
        return nullptr;
    }
    return hiscore;
}

bool TQzHiscores::ParseCategoryData(char const* text) {
    TQzHiscoresData* d = mData;
    // The old list goes before the reply is read, so after a failure there are no categories left
    // over from an earlier one.
    delete[] d->mCategories;
    d->mCategories = nullptr;
    d->mCategoryCount = 0;
    TXmlNode document;
    TXmlNode* hiscore = ReadReply(&document, text);
    if (!hiscore) {
        return false;
    }
    TXmlNode* tables = hiscore->GetChild("tables");
    if (!tables) {
        return false;
    }
    std::vector<TXmlNode*> found = ChildrenNamed(tables, "table");
    if (!found.empty()) {
        d->mCategories = new TQzHiscoreCategory[found.size()];
        for (size_t i = 0; i < found.size(); ++i) {
            d->mCategories[i].mId = found[i]->GetAttribute("table");
            d->mCategories[i].mName = found[i]->GetAttribute("name");
        }
    }
    // An empty list is a success with a count of 0, and mCategories stays null.
    d->mCategoryCount = int(found.size());
    return true;
}

bool TQzHiscores::ParseScoreData(char const* text) {
    TQzHiscoresData* d = mData;
    // Rows and account index go together, as the index points into these rows. After a failed
    // reply both are empty.
    d->mServerTable.Clear();
    d->mAccountRow = -1;
    TXmlNode document;
    TXmlNode* hiscore = ReadReply(&document, text);
    if (!hiscore) {
        return false;
    }
    TXmlNode* scores = hiscore->GetChild("scores");
    if (!scores) {
        WriteDbg("HiScores parsed incorrectly\n");
        return false;
    }
    std::vector<TXmlNode*> found = ChildrenNamed(scores, "score");
    // With no scores rows is null, which AdoptRows turns into an empty table; the reply still
    // counts as a success.
    TQzHiscoreRow* rows = found.empty() ? nullptr : new TQzHiscoreRow[found.size()];
    for (size_t i = 0; i < found.size(); ++i) {
        TXmlNode const* node = found[i];
        TQzHiscoreRow& row = rows[i];
        row.mName = node->GetAttribute("name");
        row.mGameData = node->GetAttribute("data");
        row.mServerData = node->GetAttribute("serverData");
        row.mVersion = node->GetAttribute("ver");
        row.mGuid = node->GetAttribute("guid");
        row.mAnonymous = node->GetAttribute("anonymous") == str("true");
        row.mScore = Integer(node->GetAttribute("score"));
        row.mRank = Integer(node->GetAttribute("rank"));
        // Remembers the first row the server marks as the account's own, so that
        // GetUserGlobalScore need not search by name.
        if (d->mAccountRow < 0 && node->GetAttribute("account") == str("true")) {
            d->mAccountRow = int(i);
        }
    }
    d->mServerTable.AdoptRows(rows, int(found.size()));
    return true;
}

// The mode is a set of bits. With the scores bit, SubmitDataToServer handles both scores and
// medals; with the medals bit alone, a request goes out only if the player has an unsubmitted
// medal. False means that nothing was sent.
bool TQzHiscores::SubmitData(str name, str password, bool remember, ESubmitMode mode) {
    TQzHiscoresData* d = mData;
    if (!NameIsAccepted(name)) {
        return false;
    }
    if (mode & kSubmitScores) {
        return SubmitDataToServer(name, password, remember, (mode & kSubmitMedals) != 0);
    }
    if (mode & kSubmitMedals) {
        auto medals = d->mMedals.find(d->mPlayer);
        if (medals != d->mMedals.end() && medals->second->CountUnsubmitted() > 0) {
            d->mSubmitMedals = medals->second;
            return SubmitMedalsToServer(medals->second, name, password, remember);
        }
    }
    return false;
}

// Sends the player's best unsubmitted score, with the medals inside it when an account is given.
// Without such a score it can fall back to sending the medals alone.
bool TQzHiscores::SubmitDataToServer(str name, str password, bool remember, bool withMedals) {
    TQzHiscoresData* d = mData;
    d->mSubmitMedals = nullptr;
    d->mSubmitTable = GetCurrentLocalTable(d->mLocalTables, d->mTableId.c_str());
    d->mSubmitRow = nullptr;
    // Rows are ordered best first, so the first match is the best score still to be sent.
    for (int i = 0; d->mSubmitTable && i < d->mSubmitTable->mCount; ++i) {
        if (IsPlayerRowToSubmit(d->mSubmitTable->mRows[i], d->mPlayer)) {
            d->mSubmitRow = &d->mSubmitTable->mRows[i];
            break;
        }
    }
    auto medalsEntry = d->mMedals.find(d->mPlayer);
    TQzMedalsTable* medals = medalsEntry != d->mMedals.end() &&
                                     medalsEntry->second->CountUnsubmitted() > 0
                                 ? medalsEntry->second
                                 : nullptr;
    // No score to send: the medals go by themselves if they were asked for and some are left,
    // otherwise nothing is sent.
    if (!d->mSubmitRow) {
        if (withMedals && medals) {
            d->mSubmitMedals = medals;
            return SubmitMedalsToServer(medals, name, password, remember);
        }
        return false;
    }

    TQzHiscoreRow const& row = *d->mSubmitRow;
    // A password makes this a submission under an account. Only then is the name kept in mUserName
    // and may medals go along.
    bool named = password.length() != 0;
    TXmlNode score(protocol::kScore);
    score.SetAttribute("guid", row.mGuid.c_str());
    score.SetAttribute("name", name.c_str());
    if (named) {
        score.SetAttribute("password", password.c_str());
    }
    score.SetAttribute("type", d->mTableId.c_str());
    SetIfNotEmpty(&score, "game", d->mGame);
    score.SetAttribute("score", row.mScore);
    SetIfNotEmpty(&score, "data", row.mGameData);
    SetIfNotEmpty(&score, "ver", row.mVersion);
    str element = score.AsString();
    if (row.mServerData.length()) {
        InsertBeforeClose(&element, "</score>", row.mServerData);
    }
    if (named) {
        d->mUserName = name;
        if (withMedals && medals) {
            d->mSubmitMedals = medals;
            // Inserted before the same closing tag as the server data, so the medals come after
            // it.
            InsertBeforeClose(&element, "</score>", medals->GenerateServerString(false));
        }
    } else {
        d->mUserName = "";
    }
    // The rows this submission stands for, by GUID and score: keep-best keeps a row's GUID
    // when a better score replaces it, and that one has not been sent.
    d->mSentRows.clear();
    // Takes in all of the player's rows, also those below the one being sent; once the server
    // accepts, they all count as submitted.
    for (int i = 0; i < d->mSubmitTable->mCount; ++i) {
        TQzHiscoreRow const& r = d->mSubmitTable->mRows[i];
        if (r.mName == d->mPlayer) {
            d->mSentRows.emplace_back(r.mGuid, r.mScore);
        }
    }
    // Rows move when a score is recorded: the pointer is not kept past the document.
    d->mSubmitRow = nullptr;

    str document = str(kXmlDeclaration) + element;
    d->mHttp->Init(d->mServerUrl.c_str(), false, nullptr);
    d->mHttp->AddArg(protocol::kLang, d->mLanguage.c_str());
    d->mHttp->AddArg(protocol::kVer, protocol::kVersion);
    d->mHttp->AddArg(protocol::kGame, d->mGame.c_str());
    d->mHttp->AddArg(protocol::kAction, protocol::kActionSubmit);
    // The whole document travels as one enciphered text argument.
    d->mHttp->AddArg(protocol::kScore, d->mEncrypt->EncryptStr(document).c_str());
    if (!SendRequest(kSubmissionRequest)) {
        // Nothing is under way, so no reply may mark these medals as submitted.
        d->mSubmitMedals = nullptr;
        return false;
    }
    // Done only once the request has started; a login the server refuses is dropped again in
    // WorkOutOutcome.
    RememberLogin(name, password, remember);
    return true;
}

// Sends the unsubmitted medals without a score, with name and password in the element itself. The
// caller sets mSubmitMedals beforehand, so that the reply knows which list to mark.
bool TQzHiscores::SubmitMedalsToServer(TQzMedalsTable* medals, str name, str password,
                                       bool remember) {
    TQzHiscoresData* d = mData;
    if (!NameIsAccepted(name)) {
        return false;
    }
    if (!medals) {
        return false;
    }
    TXmlNode element(protocol::kMedals);
    element.SetAttribute("name", name.c_str());
    element.SetAttribute("password", password.c_str());
    SetIfNotEmpty(&element, "game", d->mGame);
    str text = element.AsString();
    InsertBeforeClose(&text, "</medals>", medals->GenerateServerString(true));
    str document = str(kXmlDeclaration) + text;
    d->mHttp->Init(d->mServerUrl.c_str(), false, nullptr);
    d->mHttp->AddArg(protocol::kLang, d->mLanguage.c_str());
    d->mHttp->AddArg(protocol::kVer, protocol::kVersion);
    d->mHttp->AddArg(protocol::kGame, d->mGame.c_str());
    d->mHttp->AddArg(protocol::kAction, protocol::kActionMedals);
    d->mHttp->AddArg(protocol::kMedals, d->mEncrypt->EncryptStr(document).c_str());
    d->mUserName = name;
    // Rows left from an earlier score submission are dropped, so the reply to this request cannot
    // mark any score.
    d->mSentRows.clear();
    d->mSubmitTable = nullptr;
    if (!SendRequest(kSubmissionRequest)) {
        d->mSubmitMedals = nullptr;
        return false;
    }
    RememberLogin(name, password, remember);
    return true;
}

// Keeps one login for each player, replacing an earlier one. Not wanting to be remembered also
// removes a login stored before. This changes memory only; the next SavePreferences writes it.
void TQzHiscores::RememberLogin(str name, str password, bool remember) {
    TQzHiscoresData* d = mData;
    if (!remember) {
        ForgetLogin();
        return;
    }
    // For a new player the map makes a null entry, and the reference lets the new object be stored
    // straight into it.
    TQzHiscoreUserInfo*& login = d->mRememberedUsers[d->mPlayer];
    if (!login) {
        login = new TQzHiscoreUserInfo();
        login->mPlayer = d->mPlayer;
    }
    login->mAccount = name;
    login->mPassword = password;
}

void TQzHiscores::ForgetLogin() {
    TQzHiscoresData* d = mData;
    auto it = d->mRememberedUsers.find(d->mPlayer);
    if (it != d->mRememberedUsers.end()) {
        // The map holds a plain pointer, so erasing the entry would not free the login.
        delete it->second;
        d->mRememberedUsers.erase(it);
    }
}

void TQzHiscores::SetProperty(EProperty property, str value) {
    switch (property) {
        case kLanguage:
            // A language from the settings file cannot be overridden by the game.
            if (!mData->mLanguageFixed) {
                mData->mLanguage = value;
            }
            break;
        case kUserName:
            mData->mPlayer = value;
            // The account name belonged to the previous player's submission.
            mData->mUserName = "";
            break;
        case kGameModeTable:
            mData->mTableId = value;
            break;
    }
}

bool TQzHiscores::LogScore(int score, bool keepBest, char const* gameData,
                           char const* serverData) {
    return RecordScore(score, keepBest, gameData, serverData);
}

// Inserts the score into the current table, keeping it ordered from high to low and within the row
// limit, then ranks the rows afresh. The result tells whether saving worked, not whether the score
// got in.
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

    // The first score under this table id makes the table, with this row at rank 1. The map owns
    // the table from here on.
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
            // The player already has an equal or better score, so the new one is dropped and the
            // table stays as it is.
            if (table->mRows[i].mScore >= score) {
                return SavePreferences();
            }
            // The better score takes over the GUID of the row it replaces, so the player's row
            // keeps its identity. This loop closes the gap by moving the later rows up.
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
    // With >= a new score goes behind equal older ones: a 700 added to 900, 700, 700, 300 lands at
    // index 3, before the 300.
    while (old < table->mCount && table->mRows[old].mScore >= score && n < count) {
        rows[n++] = table->mRows[old++];
    }
    // When a full table holds only equal or better scores, no place is left and the new score is
    // dropped. Otherwise the rest follows behind it, and a last row beyond the limit falls off.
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
        // Equal scores share a rank and the next score skips the places they took: 900, 700, 700,
        // 500 get 1, 2, 2, 4, as the single tie is added when the rank moves from 2 to 4.
        if (rows[i].mScore == previous) {
            ++ties;
        } else {
            rank = rank + 1 + ties;
            ties = 0;
        }
        rows[i].mRank = rank;
        previous = rows[i].mScore;
    }
    // The old rows are freed here, which is why they were copied into the new array first.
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

// Reads one row by its position, starting at 0. For an absent table or an index out of range it
// gives false and leaves the outputs untouched.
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

// The first unsubmitted row of the player is also the best one, since local tables are ordered
// best first.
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

// Finds the player's row in the downloaded table. The row the server marked as the account's wins;
// without one, a row must match both by name and by a GUID from the local table.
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
    // The name to look for is the remembered account, else the account of the last submission,
    // else the player's own name.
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
        // Another player may use the same name, so a server row counts only if its GUID is known
        // locally.
        for (int l = 0; l < local->mCount; ++l) {
            if (local->mRows[l].mGuid == row.mGuid) {
                FillRow(row, score, rank, gameData, size);
                return true;
            }
            // Local rows fall in score, so no later one can reach the server's score: for a server
            // row of 700 and local rows 900, 650, 400 the search stops at 650.
            if (local->mRows[l].mScore < row.mScore) {
                break;
            }
        }
    }
    return false;
}

// Gives false and leaves the outputs alone when the current player has no stored login. Either
// output may be null.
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

// Writes everything held in memory as one text: the declaration, then user, score and medals
// elements side by side without a common root. With saving switched off it does nothing and
// reports success.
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
        // Rows are written in table order, best first, which the loader depends on when it cuts a
        // table that is too long.
        for (int i = 0; i < table->mCount; ++i) {
            TQzHiscoreRow const& row = table->mRows[i];
            TXmlNode* child = score.CreateChild("row");
            child->SetAttribute("rank", row.mRank);
            child->SetAttribute("score", row.mScore);
            child->SetAttribute("submit", row.mSubmitted ? 1 : 0);
            // Empty texts are left out of the file.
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
            // The file names differ from the server's: mPer is stored as "type" here but sent as
            // "per". LoadPreferences reads the same pairs back, so the two have to change
            // together.
            child->SetAttribute("type", medal->mPer.c_str());
            child->SetAttribute("mode", medal->mMode.c_str());
            child->SetAttribute("gameData", medal->mGameData.c_str());
            child->SetAttribute("submit", medal->mSubmitted ? 1 : 0);
        }
        text += medals.AsString();
    }

    std::vector<char> const cipher = QzHiscoreFileBytes(d->mEncrypt, text);
    bool ok = !cipher.empty();
    // An unreadable file is set aside before ReplaceFile writes over its name, and only when there
    // is new content to write. The flag is cleared so that this happens once.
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

// Checks the file in steps before any of it is used: size, full read, check value, then number of
// tags. A failed step leaves memory empty and, unless the file was empty, sets mDamaged so that
// the next save keeps the old file. No file at all is the normal first start.
void TQzHiscores::LoadPreferences() {
    TQzHiscoresData* d = mData;
    TFile file;
    if (!file.Open(kFileName, kFileRead)) {
        return;
    }
    long size = file.Size();
    // Tested before the buffer is made, so an oversized file does not lead to a large allocation.
    if (size > kMaxFileBytes) {
        WriteDbg("HiScores: %s is %ld bytes, more than %ld: ignoring saved score data.",
                 kFileName, size, kMaxFileBytes);
        d->mDamaged = true;
        return;
    }
    std::vector<char> bytes(size > 0 ? size_t(size) : 0);
    unsigned long got = bytes.empty() ? 0 : file.Read(bytes.data(), bytes.size());
    file.Close();
    // A usable file holds the 8 check bytes and at least one byte of text, so anything below 9
    // bytes is refused.
    if (got != bytes.size() || bytes.size() < kCheckCipherBytes + 1) {
        WriteDbg("HiScores: Checksum did not match! Ignoring saved score data.\n");
        // An empty file holds nothing to keep.
        d->mDamaged = !bytes.empty();
        return;
    }
    // The last 8 bytes are the check and all before them is the text: a file of 108 bytes has a
    // body of 100.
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
    // Counts each "<", so an element with a separate closing tag counts twice. This bounds the
    // size of the tree before the parser builds it.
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
    // ParseString takes a terminated string, so the vector gets a zero of its own at the end.
    text.push_back(0);

    TXmlNode document;
    document.ParseString(text.data());
    str name;
    TXmlNode* child = nullptr;

    // The same top-level elements are walked three times, for logins, tables and medals. Each walk
    // needs the rewind, as the one before it has left the cursor at the end.
    document.ResetChildren();
    while (document.GetNextChild(&name, &child)) {
        if (name != str("user")) {
            continue;
        }
        str player = child->GetAttribute("player");
        TQzHiscoreUserInfo*& slot = d->mRememberedUsers[player];
        // A second entry for the same player overwrites the first instead of adding another.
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
        // A table without rows is not created; GetCurrentLocalTable then gives null for it, as for
        // a table never played.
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
            // This flag is not in the file: local rows are anonymous, just as RecordScore makes
            // them.
            array[i].mAnonymous = true;
        }
        table->AdoptRows(array, int(rows.size()));
        TQzHiscoreTable*& slot = d->mLocalTables[table->mName];
        // When a table name occurs twice the later one wins and the earlier is freed. For a new
        // name the slot is null, and deleting null does nothing.
        delete slot;
        slot = table;
    }

    document.ResetChildren();
    while (document.GetNextChild(&name, &child)) {
        if (name != str("medals")) {
            continue;
        }
        str user = child->GetAttribute("user");
        // Medals are looked up by player, so a list without one is skipped.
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
        // As with the tables, a later list for the same player replaces the earlier one.
        delete slot;
        slot = medals;
    }
}
