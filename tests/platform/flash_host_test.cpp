// The movie host on a platform without a player: it never starts, and the files and the page
// it would hand to a player are made in the temporary folder.
#include "ui/flash_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/file.h"
#include "files/string_table.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/test_support.h"
#include "ui/window_manager.h"

namespace {

// Builds a two-column sheet of key and text. Values go in without XML escaping, so a row must not
// hold an ampersand or a less-than sign.
std::string Sheet(std::vector<std::pair<std::string, std::string>> const& rows) {
    std::string sheet = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
    for (auto const& row : rows) {
        sheet += "<Row><Cell><Data ss:Type=\"String\">" + row.first +
                 "</Data></Cell><Cell><Data ss:Type=\"String\">" + row.second +
                 "</Data></Cell></Row>\n";
    }
    return sheet + "</Table></Worksheet></Workbook>\n";
}

// A missing file reads as "", just like an empty one, so tests that care about the difference
// check that the file exists or count files.
std::string Slurp(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool EndsWith(std::string const& text, std::string const& end) {
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A platform on scratch folders, with the temporary folder moved into one of them.
class FlashHostTest : public testing::Test {
protected:
    void SetUp() override {
        // Building the platform makes the resource folder the working folder, so the old one is
        // kept for TearDown.
        mOldCwd = std::filesystem::current_path().string();
        char const* tmp = getenv("TMPDIR");
        mHadTmp = tmp != nullptr;
        // The value is copied before setenv, which may invalidate the pointer from getenv. mHadTmp
        // tells an unset variable from an empty one.
        mOldTmp = tmp ? tmp : "";
        setenv("TMPDIR", mRoot.Join("tmp").c_str(), 1);
        // GetTempFile fails when the folder is missing, so it is made up front.
        std::filesystem::create_directories(mRoot.Join("tmp"));
        mRoot.WriteFile("res/assets/movies/intro.swf", "FWS");
        // The settings map is static and could still hold entries from an earlier test.
        TConfig::mConfigMap.clear();
        TPlatformFolders folders;
        folders.mResource = mRoot.Join("res");
        folders.mUser = mRoot.Join("user");
        testing::internal::CaptureStderr();
        mPlatform = new TPlatform(new TPlatformData(folders, &mTimer));
        testing::internal::GetCapturedStderr();
    }

    void TearDown() override {
        // The platform goes first, while its folders and TMPDIR are still in place.
        delete mPlatform;
        // Leaves the scratch tree before mRoot is destroyed, which happens after TearDown.
        if (chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        if (mHadTmp) {
            setenv("TMPDIR", mOldTmp.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        // These static paths point into the scratch tree and would otherwise carry over into the
        // next test.
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    size_t TempFileCount() {
        // A default-constructed directory_iterator is the end, so this counts the direct entries
        // of the folder without descending.
        return size_t(std::distance(std::filesystem::directory_iterator(mRoot.Join("tmp")),
                                    std::filesystem::directory_iterator()));
    }

    qztest::TempDir mRoot;
    qztest::ManualTimer mTimer;
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
    std::string mOldTmp;
    bool mHadTmp = false;
};

TEST_F(FlashHostTest, NoMovieEverStartsAndTheGameGoesOn) {
    // One movie exists and the other does not. Both fail in the same way and differ just in the
    // reason logged.
    for (char const* movie : {"movies/intro.swf", "movies/missing.swf"}) {
        testing::internal::CaptureStderr();
        // The capture surrounds the constructor alone, so the log checked below is written while
        // the host is being built, before Start is called.
        TFlashHost* host = new TFlashHost(movie);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(host->mMovieName, movie);
        EXPECT_FALSE(host->mData->mValid);
        EXPECT_FALSE(gbFlashPlaying);
        EXPECT_FALSE(host->Start(false, true, true));
        EXPECT_FALSE(host->IsPlaying());
        // Stop and the destructor must both cope with a host that never started.
        host->Stop();
        delete host;
        EXPECT_NE(log.find(movie), std::string::npos) << log;
        EXPECT_NE(log.find(TFile::Exists(movie) ? "no movie player" : "not found"),
                  std::string::npos)
            << log;
    }
    EXPECT_TRUE(TFile::Exists("movies/intro.swf"));
    // Where a player would find the movie: the resource folder is the working folder.
    EXPECT_EQ(std::filesystem::path(GetAssetsFolder()),
              std::filesystem::canonical(mRoot.Join("res/assets")) / "");
    // A failed start writes no files.
    EXPECT_EQ(TempFileCount(), 0u);
}

TEST(FlashHostAddress, EscapesOnlyBlanksAndPlusSigns) {
    struct {
        char const* path;
        char const* url;
    } const cases[] = {
        {"/games/assets/movies/intro.swf", "file:///games/assets/movies/intro.swf"},
        {"/my games/a+b c.swf", "file:///my%20games/a%2Bb%20c.swf"},
        // A literal "%20" or "%2B" is not escaped again, nor are other characters.
        {"/x%20y/&?#'\"\xc3\xa9.swf", "file:///x%20y/&?#'\"\xc3\xa9.swf"},
        {"", "file://"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(AsFileURL(c.path), c.url) << c.path;
    }
}

TEST_F(FlashHostTest, TempFilesAreNewFilesInTheTemporaryFolder) {
    // Starts with a value to show that success overwrites the path; the failure further down must
    // leave it alone.
    std::string first = "unchanged";
    std::string second;
    FILE* a = GetTempFile(".txt", &first);
    FILE* b = GetTempFile(".txt", &second);
    // Stops the test here, since the handles are used below without another check.
    ASSERT_TRUE(a && b);
    EXPECT_NE(first, second);
    for (std::string const& path : {first, second}) {
        EXPECT_EQ(std::filesystem::path(path).parent_path(), mRoot.Join("tmp"));
        EXPECT_TRUE(EndsWith(path, ".txt")) << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
    }
    fputs("written", a);
    // Closing flushes the buffered text, which has to reach the disk before Slurp reads the file.
    fclose(a);
    fclose(b);
    EXPECT_EQ(Slurp(first), "written");

    // A temporary folder that does not exist: a debug line, no file, the path as it was.
    setenv("TMPDIR", mRoot.Join("gone").c_str(), 1);
    std::string path = "unchanged";
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetTempFile(".html", &path), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(path, "unchanged");
    // The message gives the folder, a slash and then a generated name, so the search ends at the
    // slash.
    EXPECT_NE(log.find("unable to open tmp file " + mRoot.Join("gone") + "/"), std::string::npos)
        << log;
}

TEST_F(FlashHostTest, StringsFileCarriesTheMovieTextsWhenTranslating) {
    mPlatform->GetStringTable()->MergeSheet(Sheet({{"FLASH_TITLE", "Lunch rush"},
                                                   {"FLASH_b", "Tip: %%"},
                                                   {"flash01_02", "not for movies"},
                                                   {"menu", "Menu"}}));
    // The "FLASH_" prefix is cut off, "%%" becomes "%", and the separator follows every key and
    // every text. While "FLASH_" keys exist, "flash01_02" is left out, as is "menu".
    EXPECT_EQ(MovieStrings(*mPlatform->GetStringTable()),
              "TITLE@@~~@@~~Lunch rush@@~~@@~~b@@~~@@~~Tip: %@@~~@@~~");

    for (bool translate : {true, false}) {
        // Declared inside the loop so that its destructor removes the files before the next pass;
        // otherwise the second pass would count four files instead of two.
        TFlashHostData data("movies/missing.swf");
        data.mTranslate = translate;
        // The temporary files are made even though the movie is missing. No wrapper is written, so
        // its path stays empty.
        data.CreateTempFiles();
        EXPECT_TRUE(data.mWrapperPath.empty());
        ASSERT_TRUE(EndsWith(data.mStringsPath, ".txt")) << data.mStringsPath;
        ASSERT_TRUE(EndsWith(data.mEndPagePath, ".html")) << data.mEndPagePath;
        // Without translation the strings file is still created, but empty. Slurp could not tell
        // that from a missing file; the count of two below does.
        EXPECT_EQ(Slurp(data.mStringsPath),
                  translate ? MovieStrings(*mPlatform->GetStringTable()) : "");
        std::string end = Slurp(data.mEndPagePath);
        EXPECT_EQ(end.size(), 65u);
        EXPECT_EQ(end, "<html><body style=\"margin: 0px\" bgcolor='#000000'></body></html>\n");
        EXPECT_EQ(TempFileCount(), 2u);
    }
    // Each host's files go with it.
    EXPECT_EQ(TempFileCount(), 0u);
}

TEST(FlashHostStrings, KeysInTheOlderFormKeepTheirWholeName) {
    // Without any "FLASH_" key the table hands out the "flashNN_NN" keys.
    TStringTable table;
    // The older keys are used whole, with no prefix cut off, and "x" matches neither form.
    table.MergeSheet(Sheet({{"flash01_02", "Welcome"}, {"flash03_04", "Bye"}, {"x", "y"}}));
    EXPECT_EQ(MovieStrings(table), "flash01_02@@~~@@~~Welcome@@~~@@~~flash03_04@@~~@@~~Bye@@~~@@~~");
    EXPECT_EQ(MovieStrings(TStringTable()), "");
}

TEST(FlashHostPage, JoinsTheAddressesIntoThePlayerPage) {
    // No movie is needed, because PageText works from the fields set by hand below.
    TFlashHostData data(nullptr);
    data.mWrapperPath = "/tmp/w 1.swf";
    data.mStringsPath = "/tmp/s.txt";
    data.mEndPagePath = "/tmp/e+.html";
    data.mMovieAddress = AsFileURL("/games/assets/movies/intro.swf");
    std::string const head =
        "<html><body style=\"margin: 0px\" bgcolor='#000000'><object name=\"flash\" "
        "data=\"file:///tmp/w%201.swf\" border=\"0\" width=\"800\" height=\"600\" loop=\"";
    std::string const tail =
        "\" ><PARAM NAME=\"flashvars\" VALUE=\"strings=file:///tmp/s.txt"
        "&swf=file:///games/assets/movies/intro.swf&endurl=file:///tmp/e%2B.html\">"
        "</object></body></html>";
    // mLoop has not been set yet, so this also checks that it is false by default.
    EXPECT_EQ(data.PageText(800, 600), head + "false" + tail);
    data.mLoop = true;
    EXPECT_EQ(data.PageText(800, 600), head + "true" + tail);

    // An address that holds a placeholder's name is joined as it is.
    data.mWrapperPath = "/tmp/$width.swf";
    std::string page = data.PageText(1024, 768);
    // Replacing placeholders one after another over the growing page would turn this address into
    // "/tmp/1024.swf". Inserted values must not be searched again.
    EXPECT_NE(page.find("data=\"file:///tmp/$width.swf\""), std::string::npos) << page;
    EXPECT_NE(page.find("width=\"1024\" height=\"768\""), std::string::npos) << page;
}

}  // namespace
