/*
 * Starts the platform over a temporary folder tree and checks what start-up leaves behind:
 * configuration values, the file layer's folders and resource map, merged strings, the random
 * generator, tasks and managers. A test first writes its input files or presets configuration,
 * then calls Start, which builds the platform, and looks at the results through the platform and
 * through static state. That static state, in TConfig and TFile, is shared by the whole process,
 * so the fixture resets it around the tests. Stop deletes the platform early where a test has to
 * see what shutdown releases.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/anim_task.h"
#include "base/identifiers.h"
#include "base/random.h"
#include "files/asset.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/zxml.h"
#include "platform/config.h"
#include "platform/sdl/platform_data.h"
#include "qz_version.h"
#include "support/manual_timer.h"
#include "support/test_support.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// Counts matches that may overlap, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa". An empty search text would match at each position, giving the
// length plus one.
int Count(std::string const& text, std::string const& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Builds a workbook with a single row, the label in the first cell and its text in the second.
// Both are pasted in unescaped, so they must not contain markup characters such as < or &.
std::string Sheet(std::string const& label, std::string const& text) {
    return "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n"
           "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell>"
           "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>\n"
           "</Table></Worksheet></Workbook>\n";
}

// A resource folder with its asset folder, and user, common and desktop folders, all in a
// fresh temporary folder; the working folder and the file layer's folders are put back after.
class PlatformTest : public testing::Test {
protected:
    // Prepares the folders but does not build the platform, so a test can still write files,
    // preset configuration or choose another timer before start-up reads them.
    void SetUp() override {
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        std::filesystem::create_directories(mRoot.Join("res/assets"));
        std::filesystem::create_directories(mRoot.Join("user"));
        std::filesystem::create_directories(mRoot.Join("common"));
        std::filesystem::create_directories(mRoot.Join("desktop"));
        mFolders.mResource = mRoot.Join("res");
        mFolders.mUser = mRoot.Join("user");
        mFolders.mCommon = mRoot.Join("common");
        mFolders.mDesktop = mRoot.Join("desktop");
    }

    void TearDown() override {
        // Null after Stop or when a test never started the platform, and deleting null does
        // nothing.
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TFile::mFirstPeek = false;
        TFile::mIgnoredFiles.clear();
        TConfig::mConfigMap.clear();
    }

    // The platform data gets the address of mTimer, which lives until the fixture is destroyed,
    // after TearDown has deleted the platform.
    void Start() { mPlatform = new TPlatform(new TPlatformData(mFolders, &mTimer)); }
    void Stop() {
        delete mPlatform;
        // Cleared so that TearDown does not delete the platform a second time and a test can call
        // Start again.
        mPlatform = nullptr;
    }
    str Text(char const* label) {
        return mPlatform->GetStringTable()->GetString(label, 0, nullptr);
    }

    qztest::TempDir mRoot;
    TPlatformFolders mFolders;
    qztest::ManualTimer mTimer;
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

TEST_F(PlatformTest, StartUpFillsTheConfigurationInItsOrder) {
    mRoot.WriteFile("res/assets/settings.xml",
                    "<settings>\n"
                    "  <memorymax>5</memorymax>\n"
                    "  <memorymax>77</memorymax>\n"
                    "  <blank></blank>\n"
                    "  <gamename>from settings</gamename>\n"
                    "  <version>9.9</version>\n"
                    "  <computerid>forged</computerid>\n"
                    "</settings>\n");
    // What the game's hook stores before start-up.
    TPlatform::SetConfig("gamename", "The Full Name");
    TPlatform::SetConfig("utf8mode", "1");
    Start();

    EXPECT_EQ(TPlatform::GetInstance(), mPlatform);
    // The file gives memorymax twice, 5 and then 77, and the later element wins.
    EXPECT_EQ(TPlatform::GetConfig("memorymax", ""), str("77"));
    // The settings file does not name this key, so its start-up default remains.
    EXPECT_EQ(TPlatform::GetConfig("texturememorymax", ""), str("100000000"));
    // An empty element still stores its key: the result is the empty string, not the fallback "x".
    EXPECT_EQ(TPlatform::GetConfig("blank", "x"), str(""));
    // Follows the utf8mode value stored before Start; the settings file has no such element.
    EXPECT_EQ(TPlatform::GetConfig("utf8modeinit", ""), str("1"));
    // The settings file comes after the computer id, so it could replace it.
    EXPECT_EQ(TPlatform::GetConfig("computerid", ""), str("forged"));
    str product = QZ_PROJECT_NAME;
    product.downcase();
    // Neither the name stored before start-up nor the one in the settings file survives: the
    // lowercased product name is written after both, and the built-in version likewise replaces
    // 9.9.
    EXPECT_EQ(TPlatform::GetConfig("gamename", ""), product);
    EXPECT_EQ(TPlatform::GetConfig("version", ""), str(QZ_VERSION));

    Stop();
    EXPECT_EQ(TPlatform::GetInstance(), nullptr);
    EXPECT_TRUE(TConfig::mConfigMap.empty());
}

TEST_F(PlatformTest, WithoutSettingsOrStringsTheDefaultsStay) {
    testing::internal::CaptureStderr();
    Start();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TPlatform::GetConfig("memorymax", ""), str("100000000"));
    // The empty result instead of the fallback "x" shows that the key is stored even when utf8mode
    // was not set before start-up.
    EXPECT_EQ(TPlatform::GetConfig("utf8modeinit", "x"), str(""));
    EXPECT_EQ(TPlatform::GetConfig("computerid", ""), qzGetComputerId());
    EXPECT_FALSE(mPlatform->GetWindowManager()->GetScript()->IsStringTableEnabled());
    str product = QZ_PROJECT_NAME;
    product.downcase();
    EXPECT_NE(log.find(str::getFormatted("%s, version %s.", product.c_str(), QZ_VERSION).c_str()),
              std::string::npos);
}

TEST_F(PlatformTest, DamagedSettingsFileSaysWhere) {
    std::string packed;
    std::string const sound = "<settings>\n<utf8mode>1</utf8mode>\n</settings>\n";
    ASSERT_TRUE(qzZxmlPack(sound.data(), sound.size(), &packed));
    // A header that claims 40 compressed bytes, 8 following.
    std::string const cut = std::string("ZXML\x28\0\0\0\x64\0\0\0", 12) + "12345678";
    struct {
        char const* what;
        std::string bytes;
        std::vector<char const*> lines;  // each written exactly once
        char const* utf8;
    } const cases[] = {
        {"sound", sound, {}, "1"},
        {"sound, compressed", packed, {}, "1"},
        {"broken", "<settings>\n<utf8mode>1</utf8>\n</settings>\n",
         {"Settings file assets/settings.xml is damaged at line 2: </utf8> closes <utf8mode> of "
          "line 2\n"},
         nullptr},
        {"random bytes", std::string("\x17\xe2\x01<se\x90\x00\x7f", 9),
         {"Settings file assets/settings.xml is damaged at line 1: text outside any element\n"},
         nullptr},
        {"no settings", "<config><utf8mode>1</utf8mode></config>",
         {"Settings file assets/settings.xml holds no <settings> element; no settings are read\n"},
         ""},
        {"compressed, cut short", cut,
         {"ZXML: header claims 40 compressed bytes but only 8 follow\n",
          "Settings file assets/settings.xml is damaged: its compressed text does not unpack; no "
          "settings are read\n"},
         ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file and runs a full start and stop. Stop empties the
        // configuration, so a utf8mode read in one case cannot satisfy the next.
        mRoot.WriteFile("res/assets/settings.xml", c.bytes);
        testing::internal::CaptureStderr();
        Start();
        std::string log = testing::internal::GetCapturedStderr();
        for (char const* line : c.lines) {
            // Counting, rather than just finding, also catches a message that is logged twice.
            EXPECT_EQ(Count(log, line), 1) << line << log;
        }
        // A case that lists no messages must load without any complaint about the settings file or
        // its compression.
        if (c.lines.empty()) {
            EXPECT_EQ(log.find("Settings file"), std::string::npos) << log;
            EXPECT_EQ(log.find("ZXML"), std::string::npos) << log;
        }
        // A null value leaves utf8mode unchecked for that case, while an empty string demands that
        // nothing was read.
        if (c.utf8) {
            EXPECT_EQ(TPlatform::GetConfig("utf8mode", ""), str(c.utf8));
        }
        Stop();
    }
}

TEST_F(PlatformTest, HandsTheFoldersToTheFileLayerAndScansAgain) {
    mRoot.WriteFile("res/assets/settings.xml", "<settings><firstpeek>1</firstpeek></settings>");
    // The mask entry is written in the same prefixed form as the keys of the resource map, so it
    // hides the file in the user folder.
    mRoot.WriteFile("res/firstpeek.txt", "user:secret.txt\n");
    mRoot.WriteFile("res/assets/shown.txt", "x");
    mRoot.WriteFile("user/notes.txt", "x");
    mRoot.WriteFile("user/secret.txt", "x");
    mRoot.WriteFile("common/shared.txt", "x");
    Start();

    EXPECT_EQ(TFile::mUserDir, str(mFolders.mUser.c_str()));
    EXPECT_EQ(TFile::mCommonDir, str(mFolders.mCommon.c_str()));
    EXPECT_EQ(TFile::mDesktopDir, str(mFolders.mDesktop.c_str()));
    EXPECT_TRUE(TFile::mFirstPeek);
    // Files of the asset folder are found by their bare name, while those of the user and common
    // folders carry a prefix.
    EXPECT_TRUE(TFile::Exists("shown.txt"));
    EXPECT_EQ(TFile::mResourceMap.count("user:notes.txt"), 1u);
    // The second scan read the first-peek mask list that the settings asked for.
    EXPECT_EQ(TFile::mResourceMap.count("user:secret.txt"), 0u);
    EXPECT_FALSE(TFile::Exists("user:secret.txt"));
    EXPECT_EQ(TFile::mResourceMap.count("common:shared.txt"), 1u);

    Stop();
    EXPECT_TRUE(TFile::mResourceMap.empty());
}

TEST_F(PlatformTest, LoadsTheStringTableAndMergesTheUserThenTheCommonSheets) {
    // Two complete workbooks stand back to back in one file. Who gets a value in the asset, user
    // and common layers, so its final text shows which was merged last.
    mRoot.WriteFile("res/assets/strings.xml", Sheet("Greeting", "Hello") + Sheet("Who", "asset"));
    mRoot.WriteFile("user/strings_fr.xml", Sheet("Fr", "Bonjour"));
    mRoot.WriteFile("user/stringsheet.xml", Sheet("Who", "user"));
    // The sheets that are merged have names beginning with "strings"; this one only contains the
    // word, so it must be left out.
    mRoot.WriteFile("user/mystrings.xml", Sheet("Mine", "not merged"));
    mRoot.WriteFile("common/strings.xml", Sheet("Who", "common"));
    Start();

    EXPECT_TRUE(mPlatform->GetWindowManager()->GetScript()->IsStringTableEnabled());
    EXPECT_EQ(Text("Greeting"), str("Hello"));
    EXPECT_EQ(Text("Fr"), str("Bonjour"));
    EXPECT_EQ(Text("Who"), str("common"));
    // The table answers a label it does not hold with this marker.
    EXPECT_EQ(Text("Mine"), str("#####"));
}

TEST_F(PlatformTest, SeedsItsGeneratorFromTheStandardGenerator) {
    // The platform data seeds rand() with the time; the test reseeds it before the facade.
    TPlatformData* data = new TPlatformData(mFolders, &mTimer);
    // The expected key is drawn from this seed first. The same seed is set again before the
    // platform is built, so its constructor draws the same twelve numbers.
    srand(1234);
    unsigned long key[4];
    for (unsigned long& word : key) {
        uint32_t r1 = static_cast<uint32_t>(rand());
        uint32_t r2 = static_cast<uint32_t>(rand());
        uint32_t r3 = static_cast<uint32_t>(rand());
        // The arithmetic is done in 32 bits and wraps there, even where unsigned long is wider.
        // With r1 = 3, r2 = 5 and r3 = 17 the word is 3 * 40 + 2 = 122. The three draws are
        // separate statements because their order matters.
        word = r1 * (r2 * 8) + (r3 >> 3);
    }
    TRandom expected;
    expected.SeedArray(key, 4);
    srand(1234);
    // Construction has to follow srand directly: one extra rand() call between them would shift
    // the whole key.
    mPlatform = new TPlatform(data);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mPlatform->Rand(), expected.Rand32());
    }
}

// An animation task with a delay of 100 that counts its runs and reports its own deletion. Both
// pointers refer to variables of the test, and the destructor writes through one of them, so the
// task must be deleted before those variables go out of scope.
class TTick : public TAnimTask {
public:
    TTick(int* count, bool* deleted) : TAnimTask(nullptr), mCount(count), mDeleted(deleted) {
        SetDelay(100, true, false, false);
    }
    ~TTick() override { *mDeleted = true; }
    bool Animate() override {
        ++*mCount;
        return true;
    }

private:
    int* mCount;
    bool* mDeleted;
};

TEST_F(PlatformTest, TimerDrivesThePlatformTaskList) {
    mTimer.Set(0);
    Start();
    EXPECT_EQ(mPlatform->Timer(), 0u);
    int ticks = 0;
    bool deleted = false;
    TTick* tick = new TTick(&ticks, &deleted);
    mPlatform->AdoptTask(tick);
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    // The clock still stands at 0, so the delay of 100 has not passed and the pass runs nothing.
    EXPECT_EQ(ticks, 0);
    mTimer.Advance(100);
    EXPECT_EQ(mPlatform->Timer(), 100u);
    mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
    EXPECT_EQ(ticks, 1);

    EXPECT_TRUE(mPlatform->OrphanTask(tick));
    // The first call took the task off the list without deleting it, so the second finds nothing.
    // The test owns the task until it is adopted again below.
    EXPECT_FALSE(mPlatform->OrphanTask(tick));
    mPlatform->AdoptTask(tick);
    // Called here rather than left to TearDown, because deleting the task writes to the local
    // variable deleted.
    Stop();
    EXPECT_TRUE(deleted);
}

TEST_F(PlatformTest, WithoutAGivenTimerTheMonotonicClockStartsAtConstruction) {
    // Built directly because Start would pass the manual timer; null makes the platform data use
    // its own clock.
    mPlatform = new TPlatform(new TPlatformData(mFolders, nullptr));
    EXPECT_LT(mPlatform->Timer(), 1000u);
    EXPECT_LE(mPlatform->Timer(), qzPlatformTimer());
    Stop();
    EXPECT_EQ(qzPlatformTimer(), mTimer.GetTime());  // the test's timer is back
}

TEST_F(PlatformTest, OwnsItsManagersAndTearsThemDown) {
    Start();
    EXPECT_EQ(TAssetManager::GetInstance(), mPlatform->GetAssetManager());
    EXPECT_EQ(TWindowManager::GetInstance(), mPlatform->GetWindowManager());
    EXPECT_NE(mPlatform->GetStringTable(), nullptr);

    EXPECT_EQ(mPlatform->GetSoundManager(), nullptr);
    EXPECT_TRUE(mPlatform->InitSound());
    TSoundManager* sound = mPlatform->GetSoundManager();
    EXPECT_NE(sound, nullptr);
    EXPECT_TRUE(mPlatform->InitSound());
    // A second InitSound succeeds but keeps the existing manager, so pointers to it stay valid.
    EXPECT_EQ(mPlatform->GetSoundManager(), sound);

    boost::shared_ptr<TAsset> asset = boost::make_shared<TAsset>();
    mPlatform->GetAssetManager()->AddAsset("kept", asset);
    int ticks = 0;
    bool listenerDeleted = false;
    bool orphanDeleted = false;
    mPlatform->AdoptTextureRefreshListener(new TTick(&ticks, &listenerDeleted));
    TTick* orphan = new TTick(&ticks, &orphanDeleted);
    mPlatform->AdoptTextureRefreshListener(orphan);
    // Orphaning gives the listener back to the test, so Stop must delete only the other one and
    // the test deletes this one itself.
    EXPECT_TRUE(mPlatform->OrphanTextureRefreshListener(orphan));

    Stop();
    EXPECT_EQ(TAssetManager::GetInstance(), nullptr);
    EXPECT_EQ(TWindowManager::GetInstance(), nullptr);
    EXPECT_TRUE(listenerDeleted);
    EXPECT_FALSE(orphanDeleted);
    delete orphan;
    // Only the test's own reference is left, so the manager has dropped its share without
    // destroying the asset.
    EXPECT_EQ(asset.use_count(), 1);  // assets outlive the manager
}

}  // namespace
