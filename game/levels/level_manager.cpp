/*
 * Loads the XML definition of one level, reads and changes its values in memory and saves it
 * again. LoadLevelDocument picks a career file, an endless file or the one-off document read by
 * the constructor, and leaves mRoot and mLevelNode pointing into mDocument; either may be null.
 * Getters look up a child of mLevelNode and use a default when it is absent, while setters create,
 * replace or remove such a child and sometimes update a field too. Disk is touched only by
 * SaveLevelDefinition, which stamps the root, turns it into text and hands it to WriteLevelFile.
 */
#include "levels/level_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/debug.h"
#include "files/file.h"
#include "files/zxml.h"
#include "levels/downloads.h"
#include "levels/my_diner.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "people/customer_settings.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Missing settings count as restaurant mode, so code that runs after a false result may use
// gSettings without testing it, as the constructor does.
bool IsRestaurantLevelMode() { return !gSettings || gSettings->mLevelMode == 0; }

str NewGuid() {
    long words[4] = {0, 0, 0, 0};
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->GenerateGUID(words);
    }
    // Each word is cut to its low 32 bits, so a negative long prints at most eight digits: -1
    // gives ffffffff. Nothing is padded; without a platform the four zero words give "0000".
    return str::getFormatted("%x%x%x%x", static_cast<unsigned>(words[0] & 0xFFFFFFFF),
                             static_cast<unsigned>(words[1] & 0xFFFFFFFF),
                             static_cast<unsigned>(words[2] & 0xFFFFFFFF),
                             static_cast<unsigned>(words[3] & 0xFFFFFFFF));
}

// The editor's paths are relative to the asset or download-pack folders; anything else could
// write outside them.
bool SafeSavePath(str const& path) {
    char const* text = path.c_str();
    if (!text || !*text || text[0] == '/') {
        return false;
    }
    char const* part = text;
    while (true) {
        char const* end = strchr(part, '/');
        size_t n = end ? static_cast<size_t>(end - part) : strlen(part);
        // Only a whole component of two dots is refused: "a/../b" fails at its second part, while
        // "a/..b" passes because that part is three characters long.
        if (n == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        if (!end) {
            return true;
        }
        part = end + 1;
    }
}

}  // namespace

// The file layer replaces only files it can find, so a new file is made empty first (with
// its folders) and taken away again when the replacement fails.
bool WriteLevelFile(str const& path, str const& text) {
    bool created = false;
    if (access(path.c_str(), F_OK) != 0) {
        std::error_code error;
        std::filesystem::path parent = std::filesystem::path(path.c_str()).parent_path();
        if (!parent.empty()) {
            std::filesystem::create_directories(parent, error);
        }
        // The error code is tested, not the result of create_directories, which is also false when
        // the folders already exist. An empty parent leaves the code clear.
        if (error) {
            WriteDbg("Level file %s not saved: %s", path.c_str(), error.message().c_str());
            return false;
        }
        // With O_EXCL the open fails if the file has appeared since the access test, so "created"
        // is true only for a file this call made. The unlink below relies on that.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            WriteDbg("Level file %s not saved: %s", path.c_str(), strerror(errno));
            return false;
        }
        close(fd);
        created = true;
    }
    if (TFile::ReplaceFile("::" + path, text.c_str(), text.length())) {
        return true;
    }
    // An older file that could not be replaced must stay, so only the empty placeholder is
    // removed.
    if (created) {
        unlink(path.c_str());
    }
    WriteDbg("Level file %s not saved", path.c_str());
    return false;
}

namespace {

// Expects the value on top of the stack and takes it off. The name is pushed above it and then
// moved below, because lua_settable wants the key under the value.
void SetGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace

char const* const TLevelManager::kArrivalSound = "audio/sfx/sfx_party_arrive_1_snd.ogg";

TLevelManager::TLevelManager(eLevelMode mode)
    : mFlashLight(false),
      mAIType(0),
      mTableType(0),
      mMode(mode),
      mHasDessertStation(false),
      mHasMopStation(false),
      mHasHighChairStation(false),
      mHasSnackStation(false),
      mHasFlowerStation(false),
      mHasBench(false),
      mHasPhoneStation(false),
      mHasPodium(false),
      mHasDrinkStation(false),
      mHasFireplace(false),
      mHasAlways(false),
      mGroupType(""),
      mGroupColors(""),
      mWorld(nullptr),
      mRoot(nullptr),
      mLevelNode(nullptr),
      mCustomers(new TCustomerSettings()),
      mBrokenReported(false),
      mLevelFile("") {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    if (TWindowScript* script = windows ? windows->GetScript() : nullptr) {
        lua_State* L = script->GetState();
        lua_pushdirectclosure(L, this, &TLevelManager::GetTableTypeInt);
        SetGlobal(L, "GetTableType");
    }

    // A one-off file is parsed here a single time and stays in mDocument; LoadLevelDocument later
    // only selects nodes in it. This must therefore come before SetupLevel.
    if (!IsRestaurantLevelMode()) {
        str name = gSettings->mOneOffLevelName;
        str local = name + "_loc";
        str chosen = TFile::Exists(local) ? local : name;
        mLevelFile = chosen;
        if (TFile::Exists(chosen)) {
            // ParseWithinLimits has already written its own debug line when it returns false, so
            // only a parsed document without the root element is reported here.
            if (ParseWithinLimits(chosen) && !mDocument.GetChild("dataroot")) {
                WriteDbg("Level file %s is unreadable or has no element \"dataroot\"",
                         chosen.c_str());
            }
        } else {
            // Without a file the document gets the smallest tree in which LoadLevelDocument finds
            // a career node: dataroot, career, level 1. For an endless manager that method adds
            // the "endless" node itself.
            mDocument.CreateChild("dataroot")->CreateChild("career")->CreateChild("level")->SetContent(
                "1");
        }
    }
    SetupLevel();
    mArrivalSound = TSound::Get(kArrivalSound, true, 1000);
}

// Defined here, where customer_settings.h is included, because the header only forward-declares
// TCustomerSettings and unique_ptr needs the complete type to delete it.
TLevelManager::~TLevelManager() {}

void TLevelManager::LoadLevelDocument() {
    // Both pointers refer to nodes inside mDocument, which the restaurant paths below clear and
    // parse again, so they are dropped before anything else happens.
    mRoot = nullptr;
    mLevelNode = nullptr;
    if (IsRestaurantLevelMode()) {
        if (mMode == kEndless) {
            OpenEndlessFile();
        } else {
            OpenCareerFile();
        }
    } else if ((mRoot = mDocument.GetChild("dataroot")) != nullptr) {
        // One-off files are read once, by the constructor, and skip the "filename" test.
        if (mMode == kEndless) {
            mLevelNode = mRoot->GetChild("endless");
            if (!mLevelNode) {
                mLevelNode = mRoot->CreateChild("endless");
            }
        } else {
            mLevelNode = mRoot->GetChild("career");
        }
    }

    // The root is dropped along with the level node, so a refused level also gives an empty
    // LevelAsStr and cannot be saved.
    if (mLevelNode && !LevelNodeWithinLimits()) {
        mLevelNode = nullptr;
        mRoot = nullptr;
    }

    // When this holds, the AI type is 2 whatever the file says, and "aitype" is not even read.
    bool localTwoPlayer = gSettings && gSettings->MultiPlayerGame(true) &&
                          !gSettings->MultiPlayerGame(false);
    // Kinds are compared, never computed with: any int will do.
    mAIType = localTwoPlayer ? 2 : LevelInt("aitype", INT_MIN, INT_MAX, 0);
    // This and the table type are copies of node values, which is why their setters update the
    // field as well. With no level node they become false and 0.
    mFlashLight = GetLevelValue("flashlight") == "1";
    mTableType = LevelInt("mpTableType", INT_MIN, INT_MAX, 0);
}

// Clears first because the static ParseLevelFile appends to the document it is given. A refused
// file thus leaves an empty document, not the previous level.
bool TLevelManager::ParseWithinLimits(str const& file) {
    mDocument.Clear();
    return ParseLevelFile(file, &mDocument);
}

// Limits are checked from cheap to costly: stored size before the read, declared size before
// unpacking, tag count before the tree is built. True means only that the text reached the parser;
// callers still have to look for "dataroot".
bool TLevelManager::ParseLevelFile(str const& file, TXmlNode* document) {
    char const* name = file.c_str() ? file.c_str() : "";
    // Read as the parser reads a file: in text mode, unless it is a compressed container.
    TFile in;
    if (!in.Open(file, kFileReadText)) {
        WriteDbg("Level file %s cannot be opened", name);
        return false;
    }
    char magic[4];
    // A file shorter than four bytes cannot fill the buffer and is treated as plain text.
    bool packed = in.Read(magic, sizeof magic) == sizeof magic && qzIsZxml(magic, sizeof magic);
    if (packed) {
        // The container holds binary data, which text mode could alter, so the file is opened
        // again in binary mode.
        in.Close();
        if (!in.Open(file, kFileRead)) {
            WriteDbg("Level file %s cannot be opened", name);
            return false;
        }
    }
    long size = in.Size();
    // The limit is tested before the buffer is allocated. It is 32 << 20 = 33554432 bytes, and a
    // file of exactly that size passes.
    if (size < 0 || size > kMaxFileBytes) {
        WriteDbg("Level file %s is refused: %ld bytes, more than %ld", name, size, kMaxFileBytes);
        return false;
    }
    // The test for the container has already consumed the first bytes of a plain file, so reading
    // starts over.
    in.Seek(0, kSeekStart);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Text mode may deliver fewer bytes than are stored.
    bytes.resize(size > 0 ? in.Read(&bytes[0], bytes.size()) : 0);
    in.Close();
    std::string text;
    if (packed) {
        // The container says how large its text is before anything is unpacked.
        unsigned long plain =
            bytes.size() >= kZxmlHeaderSize
                ? static_cast<unsigned char>(bytes[8]) |
                      static_cast<unsigned long>(static_cast<unsigned char>(bytes[9])) << 8 |
                      static_cast<unsigned long>(static_cast<unsigned char>(bytes[10])) << 16 |
                      static_cast<unsigned long>(static_cast<unsigned char>(bytes[11])) << 24
                : 0;
        // The size is stored low byte first in bytes 8 to 11: 00 00 00 02 is 33554432 and just
        // passes, 01 00 00 02 is refused. Data shorter than the header counts as 0 here and is
        // left to qzZxmlUnpack.
        if (plain > static_cast<unsigned long>(kMaxFileBytes)) {
            WriteDbg("Level file %s is refused: its text is %lu bytes, more than %ld", name,
                     plain, kMaxFileBytes);
            return false;
        }
        if (!qzZxmlUnpack(bytes.data(), bytes.size(), &text)) {
            WriteDbg("Level file %s does not unpack", name);
            return false;
        }
    } else {
        text.swap(bytes);
    }
    // A start tag and its end tag count separately, so <a><b>1</b></a> makes four. Declarations
    // and comments count too, which makes this an upper bound for the elements.
    long tags = 0;
    for (char c : text) {
        tags += c == '<' ? 1 : 0;
    }
    if (tags > kMaxTags) {
        WriteDbg("Level file %s is refused: %ld tags, more than %ld", name, tags, kMaxTags);
        return false;
    }
    // From memory: the file's own reader fetches and steps back byte by byte.
    TGetCharString source(text.data(), text.size());
    document->Parse(&source);
    return true;
}

// Needs a non-null mLevelNode, which the caller has checked. Endless candidates are named like
// "group1_a" and do not match the prefix, so they do not count towards the limit.
bool TLevelManager::LevelNodeWithinLimits() {
    int groups = 0;
    str name;
    TXmlNode* child;
    // The node itself keeps the position of the walk, so it has to be rewound before the loop.
    mLevelNode->ResetChildren();
    while (mLevelNode->GetNextChild(&name, &child)) {
        if (strncmp(name.c_str() ? name.c_str() : "", "groupType", 9) == 0) {
            ++groups;
        }
    }
    if (groups > kMaxGroups) {
        WriteDbg("Level file %s is refused: %d groups, more than %d",
                 mLevelFile.length() != 0 ? mLevelFile.c_str() : "(none)", groups, kMaxGroups);
        return false;
    }
    return true;
}

void TLevelManager::ReportRefusedValue(char const* what, str const& text, str const& used) {
    // A file full of bad values says so once per value, and not without end.
    static constexpr size_t kMaxReports = 16;
    // Values are remembered by name, so a second bad text under the same name is silent. The first
    // 16 names get a line each; the 17th is still inserted, raises the size to 17 and triggers the
    // closing line below; from then on the size test returns at once.
    if (mRefusedValues.size() > kMaxReports || !mRefusedValues.insert(what).second) {
        return;
    }
    char const* file = mLevelFile.length() != 0 ? mLevelFile.c_str() : "(none)";
    if (mRefusedValues.size() > kMaxReports) {
        WriteDbg("Level file %s: more values are out of range; they are not reported", file);
        return;
    }
    WriteDbg("Level file %s: %s \"%s\" is out of range; %s is used", file, what,
             text.c_str() ? text.c_str() : "", used.c_str());
}

// The fallback is not checked against the range, so callers may pass one outside it as a marker,
// as OpenEndlessFile does with 0 for the range 1 to 3.
int TLevelManager::CheckedInt(str const& text, char const* what, int low, int high,
                              int fallback) {
    char const* s = text.c_str() ? text.c_str() : "";
    // strtoll sets errno on overflow but does not reset it on success, so a leftover ERANGE would
    // make a good number look refused.
    errno = 0;
    // As the integers were always read: leading space, a sign, digits; the rest is ignored,
    // and a text without digits is 0.
    long long value = strtoll(s, nullptr, 10);
    // "12abc" is read as 12. An empty text is read as 0, which is accepted for a range from 0 but
    // refused for one from 1.
    if (errno == ERANGE || value < low || value > high) {
        ReportRefusedValue(what, text, str::getFormatted("%d", fallback));
        return fallback;
    }
    return static_cast<int>(value);
}

float TLevelManager::CheckedFloat(str const& text, char const* what, float low, float high,
                                  float fallback) {
    char const* s = text.c_str() ? text.c_str() : "";
    double value = strtod(s, nullptr);
    // The finite test is needed for "nan", since both comparisons with it are false and would let
    // it through. The range is checked in double, before the value is narrowed.
    if (!std::isfinite(value) || value < double(low) || value > double(high)) {
        ReportRefusedValue(what, text, str::getFormatted("%f", double(fallback)));
        return fallback;
    }
    return static_cast<float>(value);
}

int TLevelManager::LevelInt(str const& name, int low, int high, int fallback, bool* present) {
    TXmlNode* child = FindChild(name);
    // Tells only whether the element exists: a child with a refused value still reports true
    // although the fallback is returned.
    if (present) {
        *present = child != nullptr;
    }
    return child ? CheckedInt(child->GetContent(), name.c_str(), low, high, fallback) : fallback;
}

float TLevelManager::LevelFloat(str const& name, float low, float high, float fallback) {
    TXmlNode* child = FindChild(name);
    return child ? CheckedFloat(child->GetContent(), name.c_str(), low, high, fallback)
                 : fallback;
}

// Returns the chosen name even on failure, so success shows only in mRoot being non-null.
str TLevelManager::ParseLevelFile(str const& name) {
    str local = name + "_loc";
    str chosen = TFile::Exists(local) ? local : name;
    // Set before parsing, because the debug lines for refused values and IsLocalLevel go by this
    // name.
    mLevelFile = chosen;
    mDocument.Clear();
    mRoot = nullptr;
    if (!TFile::Exists(chosen)) {
        WriteDbg("Level file %s is missing", chosen.c_str());
        return chosen;
    }
    if (!ParseWithinLimits(chosen)) {
        return chosen;
    }
    mRoot = mDocument.GetChild("dataroot");
    if (!mRoot) {
        WriteDbg("Level file %s is unreadable or has no element \"dataroot\"", chosen.c_str());
        return chosen;
    }
    // A level file copied over another level's name is not played.
    str owner = mRoot->GetAttribute("filename");
    // The attribute need only occur somewhere in the name read, so a folder in front or "_loc"
    // behind does not matter: "restaurants/a/levels/endless.xml" matches
    // "assets/restaurants/a/levels/endless.xml_loc". A file without the attribute is accepted.
    if (owner.length() != 0 && chosen.find(owner) < 0) {
        WriteDbg("Level file %s belongs to %s and is not played", chosen.c_str(), owner.c_str());
        mRoot = nullptr;
    }
    return chosen;
}

bool TLevelManager::IsLocalLevel() const {
    static char const kSuffix[] = "_loc";
    size_t const n = sizeof kSuffix - 1;
    size_t const length = mLevelFile.length();
    // The length is compared first; otherwise a name shorter than the suffix would put the pointer
    // before its start.
    return length >= n && std::strcmp(mLevelFile.c_str() + length - n, kSuffix) == 0;
}

void TLevelManager::OpenCareerFile() {
    if (!gSettings) {
        return;
    }
    str folder = gSettings->GetCurrentRestaurantFolder();
    // mCurrentLevel counts from 0 and the files from 1, so 0 opens level_001.xml. No slash is
    // inserted here: the folder has to end with one.
    ParseLevelFile(str::getFormatted("%slevels/level_%03d.xml", folder.c_str() ? folder.c_str() : "",
                                     gSettings->mCurrentLevel + 1));
    if (mRoot) {
        mLevelNode = mRoot->GetChild("career");
    }
}

void TLevelManager::OpenEndlessFile() {
    if (!gSettings) {
        return;
    }
    str folder;
    if (gSettings->GetCurrentRestaurantName() == TSettings::kMyDinerName) {
        // The layout folder comes without the closing slash that the path built below needs.
        folder = TMyDiner::GetPlayedLayoutFolder() + "/";
    } else {
        folder = gSettings->GetCurrentRestaurantFolder();
    }
    ParseLevelFile(folder + "levels/endless.xml");
    if (!mRoot) {
        return;
    }
    // One file holds several endless levels, told apart by their "level" child: mCurrentLevel 1
    // looks for the value 2, and the first match wins. Without a match mRoot stays set while
    // mLevelNode stays null.
    int wanted = gSettings->mCurrentLevel + 1;
    str name;
    TXmlNode* child;
    mRoot->ResetChildren();
    while (mRoot->GetNextChild(&name, &child)) {
        TXmlNode* level = child->GetChild("level");
        // A value outside 1 to 3 turns into 0, which cannot equal the wanted number as long as
        // mCurrentLevel is not negative.
        if (level && CheckedInt(level->GetContent(), "level", 1, 3, 0) == wanted) {
            mLevelNode = child;
            return;
        }
    }
}

// Values of the level node.

TXmlNode* TLevelManager::FindChild(str const& name) const {
    // The null test here lets the getters run without a level: they see an absent child and return
    // their default.
    return mLevelNode ? mLevelNode->GetChild(name.c_str() ? name.c_str() : "") : nullptr;
}

// An absent child and an empty one both give "", so callers cannot tell them apart.
str TLevelManager::GetLevelValue(str name) {
    TXmlNode* child = FindChild(name);
    return child ? child->GetContent() : str("");
}

// Does nothing without a level node, while setters that also keep a field, such as SetAIType,
// still change that field. An existing child has its content replaced, so repeated calls do not
// pile up elements.
void TLevelManager::SetLevelValue(str name, str value) {
    if (!mLevelNode || !name.c_str()) {
        return;
    }
    TXmlNode* child = FindChild(name);
    if (!child) {
        child = mLevelNode->CreateChild(name.c_str());
    }
    child->SetContent(value.c_str() ? value.c_str() : "");
}

void TLevelManager::RemoveLevelValue(str name) {
    // A child can be found only when mLevelNode is set, so the node needs no test of its own.
    if (TXmlNode* child = FindChild(name)) {
        mLevelNode->DeleteChild(child);
    }
}

// Off is stored as absence, not as "0"; the matching getters accept nothing but "1" as on.
void TLevelManager::SetFlag(char const* name, bool on) {
    if (on) {
        SetLevelValue(name, "1");
    } else {
        RemoveLevelValue(name);
    }
}

void TLevelManager::SetFloat(char const* name, float value) {
    // Six decimals are kept: 0.25 becomes "0.250000", and an amount below half a millionth is
    // written as zero.
    SetLevelValue(name, str::getFormatted("%f", static_cast<double>(value)));
}

void TLevelManager::SetInt(char const* name, int value) {
    SetLevelValue(name, str::getFormatted("%d", value));
}

str TLevelManager::GetDoodle() { return GetLevelValue("doodle"); }
bool TLevelManager::GetStartDirty() { return GetLevelValue("startdirty") == "1"; }
bool TLevelManager::GetMustColorMatch() { return GetLevelValue("mustcolor") == "1"; }
int TLevelManager::GetLevelDifficulty() { return LevelInt("difficulty", 0, kMaxDifficulty, 0); }
int TLevelManager::GetMPLevelLayout() { return LevelInt("mpLayout", INT_MIN, INT_MAX, 0); }
int TLevelManager::GetMPShiftType() { return LevelInt("mpShift", INT_MIN, INT_MAX, 0); }
int TLevelManager::BGState() { return LevelInt("bgState", INT_MIN, INT_MAX, 0); }
str TLevelManager::GetLevelGuid() { return mRoot ? mRoot->GetAttribute("guid") : str(""); }

void TLevelManager::GetDashBarValue(float* power, float* length, float* avail) {
    float* outs[3] = {power, length, avail};
    char const* const names[3] = {"dashpower", "dashlength", "dashavail"};
    for (int i = 0; i < 3; ++i) {
        // Callers may pass null for a value they do not want. An absent or out-of-range element
        // gives 0.
        if (outs[i]) {
            *outs[i] = LevelFloat(names[i], 0.0f, kMaxAmount, 0.0f);
        }
    }
}

void TLevelManager::GetShakeValue(float* freq, float* length, float* spill) {
    float* outs[3] = {freq, length, spill};
    char const* const names[3] = {"shakefreq", "shakelength", "shakespill"};
    for (int i = 0; i < 3; ++i) {
        if (outs[i]) {
            *outs[i] = LevelFloat(names[i], 0.0f, kMaxAmount, 0.0f);
        }
    }
}

void TLevelManager::Get4HandValue(float* life, float* avail) {
    if (life) {
        *life = LevelFloat("handlife", 0.0f, kMaxAmount, 0.0f);
    }
    if (avail) {
        *avail = LevelFloat("handavail", 0.0f, kMaxAmount, 0.0f);
    }
}

// Groups count from 0 in the code and from 1 in the file: group 0 reads "time1". In an endless
// node the same names hold section times, see SetSectionInfo.
int TLevelManager::GetGroupTime(int i) {
    return LevelInt(str::getFormatted("time%d", i + 1), 0, kMaxDurationMs, 0);
}

// -1 means no reservation, and an absent or refused value gives the same result.
int TLevelManager::GetGroupReservation(int i) {
    return LevelInt(str::getFormatted("groupReservation%d", i + 1), -1, kMaxTableNumber, -1);
}

str TLevelManager::GetGroupType(int i) {
    return GetLevelValue(str::getFormatted("groupType%d", i + 1));
}

str TLevelManager::GetGroupDef(int i) {
    return GetLevelValue(str::getFormatted("groupDef%d", i + 1));
}

void TLevelManager::SetGroupDefinition(int i, int timeMs, int reservation, str def, str type) {
    int n = i + 1;
    SetLevelValue(str::getFormatted("time%d", n), str::getFormatted("%d", timeMs));
    SetLevelValue(str::getFormatted("groupDef%d", n), def);
    SetLevelValue(str::getFormatted("groupType%d", n), type);
    str reservationName = str::getFormatted("groupReservation%d", n);
    // "No reservation" is stored by leaving the element out; an old one has to be removed or the
    // group would keep its former table number.
    if (reservation < 0) {
        RemoveLevelValue(reservationName);
    } else {
        SetLevelValue(reservationName, str::getFormatted("%d", reservation));
    }
}

// Changes the level node only: mState keeps the goal and expert score it holds, so GetCurrentGoal
// does not follow this call.
void TLevelManager::SetCurrentLevelDefinition(str restaurant, int goal, int expert,
                                              int leavePenalty, int snackChance, str doodle) {
    SetInt("goal", goal);
    SetInt("expert", expert);
    SetInt("leavePenalty", leavePenalty);
    SetInt("snackChance", snackChance);
    SetLevelValue("doodle", doodle);
    // Only one-off levels record their restaurant; for the others the folder already comes from
    // the settings.
    if (!IsRestaurantLevelMode()) {
        SetLevelValue("restaurant", restaurant);
    }
}

void TLevelManager::SetLevelSnackChance(int chance) { SetInt("snackChance", chance); }
// The number is written unchecked; the range applies on reading, so a stored 3 comes back from
// GetLevelDifficulty as 0.
void TLevelManager::SetLevelDifficulty(int difficulty) { SetInt("difficulty", difficulty); }
void TLevelManager::SetMPLevelLayout(int layout) { SetInt("mpLayout", layout); }
void TLevelManager::SetMPShiftType(EMPShiftType type) { SetInt("mpShift", type); }

void TLevelManager::SetTableType(ETableType type) {
    SetInt("mpTableType", type);
    // The Lua function "GetTableType" answers from this field, not from the document, so both have
    // to change together.
    mTableType = type;
}

void TLevelManager::SetAIType(eAIType type) {
    // Type 0 is also what LoadLevelDocument assumes for a missing element, so it is stored by
    // removing it.
    if (type != 0) {
        SetInt("aitype", type);
    } else {
        RemoveLevelValue("aitype");
    }
    mAIType = type;
}

void TLevelManager::SetFlashLight(bool on) {
    SetFlag("flashlight", on);
    mFlashLight = on;
}

void TLevelManager::SetStartDirty(bool on) { SetFlag("startdirty", on); }
void TLevelManager::SetMustColorMatch(bool on) { SetFlag("mustcolor", on); }

void TLevelManager::SetShakeValue(float freq, float length, float spill) {
    // A zero frequency drops the length as well, even a non-zero one. The spill does not depend on
    // the frequency and is written in either case.
    if (freq != 0.0f) {
        SetFloat("shakefreq", freq);
        SetFloat("shakelength", length);
    } else {
        RemoveLevelValue("shakefreq");
        RemoveLevelValue("shakelength");
    }
    SetFloat("shakespill", spill);
}

void TLevelManager::Set4HandValue(float life, float avail) {
    // Life decides for both values: when it is zero the availability passed in is discarded and
    // both read back as 0.
    if (life == 0.0f) {
        RemoveLevelValue("handlife");
        RemoveLevelValue("handavail");
    } else {
        SetFloat("handlife", life);
        SetFloat("handavail", avail);
    }
}

void TLevelManager::SetDashBarValue(float power, float length, float avail) {
    // Zero power removes the three elements together, whatever length and availability were
    // passed.
    if (power == 0.0f) {
        RemoveLevelValue("dashpower");
        RemoveLevelValue("dashlength");
        RemoveLevelValue("dashavail");
    } else {
        SetFloat("dashpower", power);
        SetFloat("dashlength", length);
        SetFloat("dashavail", avail);
    }
}

// Endless values.

void TLevelManager::SetEndlessLevelDefinition(int numStars, int difficultyIncreaseMs,
                                              float startingTimeMultiplier,
                                              float timeMultiplierMinimum,
                                              float timeMultiplierDecrease, int numShiftCustomers,
                                              bool doubleUpGroups) {
    if (mMode != kEndless || !mLevelNode) {
        return;
    }
    SetInt("numStars", numStars);
    SetInt("difficultyIncreaseMS", difficultyIncreaseMs);
    SetFloat("startingTimeMultiplier", startingTimeMultiplier);
    SetFloat("timeMultiplierMinimum", timeMultiplierMinimum);
    SetFloat("timeMultiplierDecrease", timeMultiplierDecrease);
    // Counts below 1 are stored as a missing element.
    if (numShiftCustomers >= 1) {
        SetInt("numShiftCustomers", numShiftCustomers);
    } else {
        RemoveLevelValue("numShiftCustomers");
    }
    SetFlag("doubleUpGroups", doubleUpGroups);
}

void TLevelManager::SetSectionInfo(int s, int goal, int timeMs) {
    if (mMode != kEndless || !mLevelNode) {
        return;
    }
    // Sections count from 0 here and from 1 in the file, so section 0 is kept in "goal1" and
    // "time1".
    SetInt(str::getFormatted("goal%d", s + 1).c_str(), goal);
    SetInt(str::getFormatted("time%d", s + 1).c_str(), timeMs);
}

void TLevelManager::GetSectionInfo(int s, int* goal, int* timeMs) {
    // For a career manager this must be false: its node uses "time1" for the gap of a group, which
    // would otherwise be returned as a section's time.
    bool active = mMode == kEndless && mLevelNode;
    if (goal) {
        *goal = active ? GetLevelValue(str::getFormatted("goal%d", s + 1)).to_int() : 0;
    }
    if (timeMs) {
        *timeMs = active ? GetLevelValue(str::getFormatted("time%d", s + 1)).to_int() : 0;
    }
}

namespace {

// Candidates are lettered from "a"; a slot that gives no letter names no element.
bool CandidateLetter(int slot, char* letter) {
    // Slot 0 gives "a" and slot 25 gives "z". The letter is left unset on failure, so callers may
    // use it only after a true result.
    if (slot < 0 || slot > 25) {
        return false;
    }
    *letter = static_cast<char>(97 + slot);
    return true;
}

}  // namespace

void TLevelManager::SetPartyInfo(int s, int slot, str type, int frequency) {
    char letter;
    if (mMode != kEndless || !mLevelNode || !CandidateLetter(slot, &letter)) {
        return;
    }
    // Section and slot together form the name: section 0, slot 1 is kept in "group1_b" and
    // "frequency1_b".
    SetLevelValue(str::getFormatted("group%d_%c", s + 1, letter), type);
    SetInt(str::getFormatted("frequency%d_%c", s + 1, letter).c_str(), frequency);
}

void TLevelManager::GetPartyInfo(int s, int slot, str* type, int* frequency) {
    char letter;
    // The letter is filled in last, and only when the other conditions hold; the code below reads
    // it only if "active" is true.
    bool active = mMode == kEndless && mLevelNode && CandidateLetter(slot, &letter);
    if (type) {
        *type = active ? GetLevelValue(str::getFormatted("group%d_%c", s + 1, letter)) : str("");
    }
    if (frequency) {
        *frequency =
            active ? GetLevelValue(str::getFormatted("frequency%d_%c", s + 1, letter)).to_int() : 0;
    }
}

// The document.

str TLevelManager::LevelAsStr() {
    // An empty text stands for no document, so the XML declaration is not returned on its own.
    if (!mRoot) {
        return "";
    }
    return str(kXmlDeclaration) + mRoot->AsString();
}

bool TLevelManager::SaveLevelDefinition(str path, bool encipher) {
    // The refusals come first, so a rejected call leaves the document's attributes as they were.
    // Once past them, a failed write does not take the new attributes back.
    if (!TSettings::CheatsEnabled()) {
        WriteDbg("Level file %s not saved: saving needs the cheat mode", path.c_str());
        return false;
    }
    if (!mRoot) {
        WriteDbg("Level file %s not saved: there is no level document", path.c_str());
        return false;
    }
    if (!SafeSavePath(path)) {
        WriteDbg("Level file %s not saved: the path must be relative and stay in its folder",
                 path.c_str());
        return false;
    }
    // Each save gives the level a new identity. The attributes have to be set before LevelAsStr,
    // or the file would carry the old ones.
    mRoot->SetAttribute("guid", NewGuid().c_str());
    // Records the name that ParseLevelFile compares on loading, without leading folders or "_loc":
    // "assets/restaurants/a/levels/endless.xml_loc" gives "restaurants/a/levels/endless.xml". A
    // path without "restaurants/" leaves the attribute unchanged.
    int from = path.find("restaurants/");
    if (from >= 0) {
        str owner = path.substr(static_cast<unsigned>(from));
        int loc = owner.find("_loc");
        if (loc >= 0) {
            owner = owner.substr(0, loc);
        }
        mRoot->SetAttribute("filename", owner.c_str() ? owner.c_str() : "");
    }
    str text = LevelAsStr();
    if (encipher) {
        text = TSettings::EncryptString(text);
    }
    // A path that names neither folder is taken as relative to the assets:
    // "restaurants/a/levels/endless.xml" is written below "assets/". The parameter is a copy, so
    // the caller's string does not change.
    if (path.find("assets") < 0 && path.find("downloadpacks") < 0) {
        path = "assets/" + path;
    }
    if (!WriteLevelFile(path, text)) {
        return false;
    }
    // Runs only after the file is in place; a failed write has returned before this.
    ScanForResources(false, true);
    return true;
}
