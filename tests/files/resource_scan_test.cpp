// The resource scan on real folders: keys, masks, the user folders and the archives found.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/file.h"
#include "files/prefs.h"
#include "support/file_fixture.h"

namespace {

using Scan = FileLayerTest;

TEST_F(Scan, MapsTheAssetFolderWithDiskSpelling) {
    Write("assets/Images/Foo.PNG", "foo");
    Write("assets/settings.xml", "<settings/>");
    Write("assets/.svn/entries", "svn");
    Write("assets/sub/.svn/entries", "svn");
    Write("assets/other/.svn", "a file");
    TFile::ScanForResources();

    EXPECT_EQ(Lookup("images/foo.png"), "assets/Images/Foo.PNG");
    EXPECT_EQ(ReadAll("IMAGES/foo.png"), "foo");
    EXPECT_EQ(Lookup("settings.xml"), "assets/settings.xml");
    EXPECT_EQ(Lookup(".svn/entries"), "<none>");
    EXPECT_EQ(Lookup("sub/.svn/entries"), "<none>");
    EXPECT_EQ(Lookup("other/.svn"), "assets/other/.svn");
    EXPECT_EQ(ReadAll("assets/images/FOO.png"), "foo");
}

TEST_F(Scan, UserAndCommonFolders) {
    UseUserFolders();
    Write("home/user/Strings_FR.xml", "fr");
    Write("home/user/saves/One.dat", "1");
    Write("home/common/scores.dat", "s");
    TFile::ScanForResources();
    EXPECT_EQ(Lookup("user:strings_fr.xml"), Path("home/user/Strings_FR.xml"));
    EXPECT_EQ(Lookup("user:saves/one.dat"), Path("home/user/saves/One.dat"));
    EXPECT_EQ(Lookup("common:scores.dat"), Path("home/common/scores.dat"));
    EXPECT_EQ(ReadAll("user:Saves/one.dat"), "1");

    // In the embedded mode the user folders are not scanned, but still resolve.
    Reset();
    UseUserFolders();
    TPlatform::SetConfig("activex", "1");
    TFile::ScanForResources();
    EXPECT_EQ(Lookup("common:scores.dat"), "<none>");
    EXPECT_EQ(ReadAll("common:scores.dat"), "s");
}

TEST_F(Scan, FolderUnderItsOwnPrefix) {
    Write("extra/Sub/a.txt", "a");
    Write("extra/b.txt", "b");
    TFile::ScanFolderForResources(Path("extra").c_str(), "Mod:");
    EXPECT_EQ(Lookup("mod:sub/a.txt"), Path("extra/Sub/a.txt"));
    EXPECT_EQ(Lookup("mod:b.txt"), Path("extra/b.txt"));
    TFile::ScanFolderForResources(Path("extra").c_str(), ".");
    EXPECT_EQ(Lookup("sub/a.txt"), Path("extra/Sub/a.txt"));
    EXPECT_EQ(Lookup("b.txt"), Path("extra/b.txt"));
}

TEST_F(Scan, MaskFile) {
    Write("final.txt", "Images\r\n\tuser:notes.txt  sounds/loud.ogg");
    Write("firstpeek.txt", "sounds");
    Write("assets/images/a.png", "a");
    Pack("assets/images/inner.qzp", {{"inner.png", "i"}});
    Pack("assets/pack.qzp", {{"images/x.png", "x"}});
    Write("assets/sounds/loud.ogg", "l");
    Write("assets/sounds/soft.ogg", "s");
    UseUserFolders();
    Write("home/user/notes.txt", "n");
    TFile::ScanForResources();

    EXPECT_EQ(Lookup("images/a.png"), "<none>");
    EXPECT_EQ(Lookup("inner.png"), "<none>");
    // Masks do not apply to archive entries.
    EXPECT_EQ(ReadAll("images/x.png"), "x");
    EXPECT_EQ(Lookup("sounds/loud.ogg"), "<none>");
    EXPECT_EQ(ReadAll("sounds/loud.ogg"), "<closed>");
    EXPECT_EQ(Lookup("sounds/soft.ogg"), "assets/sounds/soft.ogg");
    EXPECT_EQ(Lookup("user:notes.txt"), "<none>");
    EXPECT_FALSE(TFile::Exists("user:notes.txt"));
    // A masked name still resolves for writing.
    EXPECT_EQ(TFile::TranslateResource("user:notes.txt", false).c_str(),
              Path("home/user/notes.txt"));

    Reset();
    TFile::mFirstPeek = true;
    TFile::ScanForResources();
    EXPECT_EQ(Lookup("images/a.png"), "assets/images/a.png");
    EXPECT_EQ(Lookup("sounds/soft.ogg"), "<none>");
}

TEST_F(Scan, MaskFileSizeLimit) {
    Write("assets/images/a.png", "a");
    for (size_t size : {99999u, 100000u}) {
        Reset();
        std::string text = "images";
        text.resize(size, ' ');
        Write("final.txt", text);
        TFile::ScanForResources();
        EXPECT_EQ(Lookup("images/a.png") == "<none>", size == 99999u) << size;
    }
}

TEST_F(Scan, MaskTokens) {
    EXPECT_FALSE(TFile::InternalAddFileMask(" \t\r\n", true));
    EXPECT_TRUE(TFile::InternalAddFileMask("a -* B", true));
    EXPECT_EQ(TFile::mIgnoredFiles, (std::set<str>{"b"}));
    EXPECT_FALSE(TFile::InternalAddFileMask("c d", true));
    EXPECT_FALSE(TFile::InternalAddFileMask("B", false));
    EXPECT_EQ(TFile::mIgnoredFiles, (std::set<str>{"c", "d"}));
}

TEST_F(Scan, AddFileMaskRescans) {
    Write("final.txt", "fixed.txt");
    Write("assets/fixed.txt", "f");
    Write("assets/a.txt", "a");
    Write("assets/b.txt", "b");
    UseUserFolders();
    Write("home/user/u.txt", "u");
    TFile::ScanForResources();
    static char kMemory[] = "m";
    TFile::AddMemoryFile("memory.txt", kMemory, 1);

    TFile::AddFileMask("A.txt", true);
    EXPECT_EQ(Lookup("a.txt"), "<none>");
    EXPECT_EQ(Lookup("b.txt"), "assets/b.txt");
    EXPECT_EQ(Lookup("user:u.txt"), Path("home/user/u.txt"));
    // The map was emptied first.
    EXPECT_EQ(Lookup("memory.txt"), "<none>");

    TFile::AddFileMask("a.txt", false);
    EXPECT_EQ(Lookup("a.txt"), "assets/a.txt");
    EXPECT_EQ(Lookup("fixed.txt"), "<none>");

    // "-*" clears everything; the mask file's own masks come back with the full scan.
    TFile::AddFileMask("-* b.txt", true);
    EXPECT_EQ(TFile::mIgnoredFiles, (std::set<str>{"b.txt", "fixed.txt"}));
    EXPECT_EQ(Lookup("b.txt"), "<none>");
    EXPECT_EQ(Lookup("a.txt"), "assets/a.txt");
}

TEST_F(Scan, LinksAreFollowedButLoopsEnd) {
    Write("assets/real/a.txt", "a");
    Write("elsewhere/b.txt", "b");
    ASSERT_EQ(symlink("../elsewhere", Path("assets/linked").c_str()), 0);
    ASSERT_EQ(symlink("..", Path("assets/real/loop").c_str()), 0);
    ASSERT_EQ(symlink("missing", Path("assets/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("assets/pipe").c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string debug = testing::internal::GetCapturedStderr();

    EXPECT_EQ(ReadAll("linked/b.txt"), "b");
    EXPECT_EQ(Lookup("real/a.txt"), "assets/real/a.txt");
    EXPECT_EQ(Lookup("real/loop/real/a.txt"), "<none>");
    EXPECT_NE(debug.find("assets/real/loop"), std::string::npos) << debug;
    EXPECT_EQ(Lookup("dangling"), "<none>");
    EXPECT_EQ(Lookup("pipe"), "<none>");
}

TEST_F(Scan, LooseFilesNamedLikeThePlayersFilesDoNotTakeTheirPlace) {
    TPlatform::SetConfig("encryptionkey", "UHJlZnNUZXN0");
    // A real store of another player, planted at the top of the assets with the player's
    // own file name, and a hiscore file beside it.
    Write("home/other/.keep", "");
    TFile::mUserDir = Path("home/other").c_str();
    {
        TPrefs other(true);
        other.SetStr("name", "Mallory", 0, true);
    }
    std::string planted = qztest::ReadWholeFile(Path("home/other/prefs.dat"));
    ASSERT_FALSE(planted.empty());
    Reset();
    Write("assets/user:prefs.dat", planted);
    Write("assets/User:HISCORE.dat", "planted scores");
    Write("assets/sub/common:x.txt", "x");
    Write("assets/a:b/c.txt", "c");
    UseUserFolders();
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string debug = testing::internal::GetCapturedStderr();

    EXPECT_NE(debug.find("assets/user:prefs.dat is skipped"), std::string::npos) << debug;
    EXPECT_NE(debug.find("assets/User:HISCORE.dat is skipped"), std::string::npos) << debug;
    EXPECT_NE(debug.find("assets/sub/common:x.txt is skipped"), std::string::npos) << debug;
    EXPECT_EQ(Lookup("sub/common:x.txt"), "<none>");
    EXPECT_EQ(Lookup("a:b/c.txt"), "<none>");
    EXPECT_EQ(TFile::TranslateResource("user:hiscore.dat", false).c_str(),
              Path("home/user/hiscore.dat"));
    {
        // The player's folder holds no store yet: nobody is loaded, and the save goes there.
        TPrefs prefs(true);
        EXPECT_EQ(prefs.GetNumUsers(), 0u);
        prefs.SetStr("name", "Ann", 0, true);
    }
    EXPECT_TRUE(std::filesystem::exists(Path("home/user/prefs.dat")));
    EXPECT_EQ(qztest::ReadWholeFile(Path("assets/user:prefs.dat")), planted);
    TPrefs again(false);
    EXPECT_STREQ(again.GetStr("name", "", 0).c_str(), "Ann");
    TPlatform::SetConfig("encryptionkey", "");
}

TEST_F(Scan, ShutDownEmptiesOnlyTheMap) {
    Pack("assets/a.qzp", {{"x", "x"}});
    TFile::mIgnoredFiles.insert("y");
    TFile::ScanForResources();
    ASSERT_FALSE(TFile::mResourceMap.empty());
    TFile::ShutDownFileSystem();
    EXPECT_TRUE(TFile::mResourceMap.empty());
    EXPECT_EQ(TFile::mIgnoredFiles.size(), 1u);
    EXPECT_EQ(TFlatFile::mFlatFiles.size(), 1u);
}

}  // namespace
