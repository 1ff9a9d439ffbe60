// The platform facade on Linux: the second half of start-up, the timer, the generator, the
// task lists and the managers, over the platform data.
//
// Provides: start-up and tear-down in the engine's order, configuration from the settings
// file, the string table with the user's and the common sheets, the event pump (through the
// platform data).
// Leaves out: the display, the cursor, the clipboard and the browser, which come with their
// own layers.
#include "platform/platform.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/debug.h"
#include "base/identifiers.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_check.h"
#include "files/xml_node.h"
#include "files/zxml.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "lua/lua_memory.h"
#include "platform/config.h"
#include "platform/sdl/platform_data.h"
#include "sound/sound_manager.h"
#include "ui/game_state.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

TPlatform* TPlatform::mPlatform = nullptr;

namespace {

char const* const kSettingsFile = "::assets/settings.xml";
char const* const kStringTableFile = "strings.xml";

// The settings file's text, unpacked when it is compressed; false when it is missing or does
// not unpack. The file is read once: its check and its parse take the same text.
bool ReadSettingsText(std::string* text) {
    TFile* file = qz_open(kSettingsFile, kFileRead);
    if (!file) {
        return false;
    }
    qz_seek(file, 0, kSeekEnd);
    long size = qz_tell(file);
    qz_seek(file, 0, kSeekStart);
    unsigned long const most = kZxmlHeaderSize + kZxmlMaxTextSize;
    bool fits = size > 0 && static_cast<unsigned long>(size) <= most;
    std::string bytes(fits ? size_t(size) : 0, '\0');
    bytes.resize(bytes.empty() ? 0 : qz_read(file, &bytes[0], bytes.size()));
    qz_close(file);
    if (!qzIsZxml(bytes.data(), bytes.size())) {
        text->swap(bytes);
        return true;
    }
    if (!qzZxmlUnpack(bytes.data(), bytes.size(), text)) {
        WriteDbg("Settings file %s is damaged: its compressed text does not unpack; no "
                 "settings are read", kSettingsFile + 2);
        return false;
    }
    return true;
}

// The reader takes any bytes as some tree, so a damaged settings file is named here: one line
// saying where it is broken, or that it holds no settings. A missing file is no damage.
void CheckSettingsText(std::string const& text, TXmlNode const& document) {
    char const* shown = kSettingsFile + 2;
    std::string fault = qzFindXmlFault(text.data(), text.size());
    if (!fault.empty()) {
        WriteDbg("Settings file %s is damaged at %s", shown, fault.c_str());
    } else if (!document.GetChild("settings")) {
        WriteDbg("Settings file %s holds no <settings> element; no settings are read", shown);
    }
}

// The children of the settings file's "settings" element, in document order: a later one of the
// same name wins.
void ReadSettings() {
    std::string text;
    if (!ReadSettingsText(&text)) {
        return;
    }
    TXmlNode document;
    TGetCharString source(text.data(), text.size());
    document.Parse(&source);
    CheckSettingsText(text, document);
    TXmlNode* settings = document.GetChild("settings");
    if (!settings) {
        return;
    }
    settings->ResetChildren();
    str name;
    TXmlNode* child = nullptr;
    while (settings->GetNextChild(&name, &child)) {
        TPlatform::SetConfig(name, child->GetContent());
    }
}

// Merges the folder's sheets named "string...xml", in the file layer's order.
void MergeStringSheets(TStringTable* table, str folder) {
    str name;
    while (TFile::GetNextFile(folder, &name, false)) {
        str leaf = name.substr(folder.length());
        if (leaf.find("string") == 0 && leaf.find(".xml") >= 0) {
            table->MergeStringTable(name);
        }
    }
}

// Three fresh values of the standard generator make one seed word, in 32-bit arithmetic.
unsigned long SeedWord() {
    uint32_t r1 = static_cast<uint32_t>(rand());
    uint32_t r2 = static_cast<uint32_t>(rand());
    uint32_t r3 = static_cast<uint32_t>(rand());
    return r1 * (r2 * 8) + (r3 >> 3);
}

}  // namespace

TPlatform::TPlatform(TPlatformData* data) : mData(nullptr) {
    mPlatform = this;
    SetConfig("memorymax", "100000000");
    SetConfig("texturememorymax", "100000000");
    SetConfig("utf8modeinit", GetConfig(kUTF8Mode, ""));
    mData = data;

    unsigned long seed[4];
    for (unsigned long& word : seed) {
        word = SeedWord();
    }
    mData->mRandom.SeedArray(seed, 4);

    mData->mWindowManager->AttachWindowScript(new TWindowScript(nullptr));
    SetConfig(kComputerId, qzGetComputerId());
    ReadSettings();
    TLuaMemoryBudget::ReadSetting();

    TFile::mUserDir = mData->mUserFolder.c_str();
    TFile::mCommonDir = mData->mCommonFolder.c_str();
    TFile::mDesktopDir = mData->mDesktopFolder.c_str();
    if (GetConfig(kFirstPeek, "").to_int() != 0) {
        TFile::mFirstPeek = true;
    }
    // Again, now that the folders, the first-peek mode and the settings are known.
    TFile::ScanForResources();

    if (mData->mStringTable->LoadStringTable(kStringTableFile)) {
        mData->mWindowManager->EnableStringTable(true);
    }
    MergeStringSheets(mData->mStringTable, "user:");
    MergeStringSheets(mData->mStringTable, "common:");

    str product = mData->GetProductName();
    mData->Init();
    WriteDbg("%s, version %s.", product.c_str(), mData->GetVersion().c_str());
    SetConfig(kGameName, product);
    SetConfig(kGameVersion, mData->GetVersion());
}

TPlatform::~TPlatform() {
    delete mData->mWindowManager;
    mData->mWindowManager = nullptr;
    mData->mTaskList.DestroyAll();
    delete mData->mSoundManager;
    mData->mSoundManager = nullptr;
    delete mData->mVecDraw;
    mData->mVecDraw = nullptr;
    // A decoding still under way reads through the file layer, which goes last.
    TTexture::DropPreloads();
    TRenderer::ShutDown();

    mPlatform = nullptr;
    delete TGameState::GetInstance();
    delete mData->mStringTable;
    mData->mStringTable = nullptr;
    delete mData->mAssetManager;
    mData->mAssetManager = nullptr;
    delete mData;
    mData = nullptr;
    TConfig::mConfigMap.clear();
    TFile::ShutDownFileSystem();
}

TWindowManager* TPlatform::GetWindowManager() { return mData->mWindowManager; }

TAssetManager* TPlatform::GetAssetManager() { return mData->mAssetManager; }

TSoundManager* TPlatform::GetSoundManager() { return mData->mSoundManager; }

TStringTable* TPlatform::GetStringTable() { return mData->mStringTable; }

TFontData* TPlatform::GetFontData() { return &mData->mFontData; }

TQzMiniVecDraw* TPlatform::GetVecDraw() { return mData->mVecDraw; }

bool TPlatform::InitSound() {
    if (!mData->mSoundManager) {
        mData->mSoundManager = new TSoundManager();
    }
    return mData->mSoundManager->Init();
}

void TPlatform::GetEvent(TEvent* event) { mData->GetEvent(event); }

void TPlatform::Exit(int code) { mData->Exit(code); }

void TPlatform::CreateApplicationWindow() { mData->CreateApplicationWindow(); }

unsigned TPlatform::Timer() { return mData->Timer(); }

unsigned int TPlatform::Rand() { return mData->mRandom.Rand32(); }

void TPlatform::GenerateGUID(long* out) { qzGenerateGUID(out); }

void TPlatform::AdoptTask(TTask* task) { mData->mTaskList.AdoptTask(task); }

bool TPlatform::OrphanTask(TTask* task) { return mData->mTaskList.OrphanTask(task); }

TTaskList* TPlatform::GetTaskList() { return &mData->mTaskList; }

void TPlatform::AdoptTextureRefreshListener(TTask* task) {
    mTextureRefreshListeners.AdoptTask(task);
}

bool TPlatform::OrphanTextureRefreshListener(TTask* task) {
    return mTextureRefreshListeners.OrphanTask(task);
}

bool TPlatform::IsForeground() { return mData->IsForeground(); }

int TPlatform::GetCursorMode() const { return mData->mCursorMode; }
