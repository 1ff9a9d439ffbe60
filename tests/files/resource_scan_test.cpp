// The resource scan on real folders: keys, masks, the user folders and the archives found.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "files/directory_search.h"
#include "files/file.h"
#include "files/prefs.h"
#include "support/file_fixture.h"

namespace {

using Scan = FileLayerTest;

// Keys are lower-cased while the location keeps the spelling on disk, which a case-sensitive file
// system needs to open the file: images/foo.png leads to assets/Images/Foo.PNG.
TEST_F(Scan, MapsTheAssetFolderWithDiskSpelling) {
    Write("assets/Images/Foo.PNG", "foo");
    Write("assets/settings.xml", "<settings/>");
    Write("assets/.svn/entries", "svn");
    Write("assets/sub/.svn/entries", "svn");
    // The .svn folders are left out at the top and further down, but this plain file of the same
    // name is mapped, so the exclusion depends on the entry being a folder and not on its name
    // alone.
    Write("assets/other/.svn", "a file");
    TFile::ScanForResources();

    EXPECT_EQ(Lookup("images/foo.png"), "assets/Images/Foo.PNG");
    EXPECT_EQ(ReadAll("IMAGES/foo.png"), "foo");
    EXPECT_EQ(Lookup("settings.xml"), "assets/settings.xml");
    EXPECT_EQ(Lookup(".svn/entries"), "<none>");
    EXPECT_EQ(Lookup("sub/.svn/entries"), "<none>");
    EXPECT_EQ(Lookup("other/.svn"), "assets/other/.svn");
    // A name that already starts with the asset folder opens too, even though its case matches
    // neither the key nor the disk.
    EXPECT_EQ(ReadAll("assets/images/FOO.png"), "foo");
}

TEST_F(Scan, UserAndCommonFolders) {
    UseUserFolders();
    Write("home/user/Strings_FR.xml", "fr");
    Write("home/user/saves/One.dat", "1");
    Write("home/common/scores.dat", "s");
    TFile::ScanForResources();
    // The prefix stands in for the folder and the rest is lower-cased, so home/user/saves/One.dat
    // is found as user:saves/one.dat.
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
    // The read succeeds with no entry in the map, so opening falls back to turning the prefix into
    // its folder. The file was written before the Reset, which leaves the disk as it was.
    EXPECT_EQ(ReadAll("common:scores.dat"), "s");
}

TEST_F(Scan, FolderUnderItsOwnPrefix) {
    Write("extra/Sub/a.txt", "a");
    Write("extra/b.txt", "b");
    // The given prefix is lower-cased along with the path: Mod: and Sub/a.txt make the key
    // mod:sub/a.txt.
    TFile::ScanFolderForResources(Path("extra").c_str(), "Mod:");
    EXPECT_EQ(Lookup("mod:sub/a.txt"), Path("extra/Sub/a.txt"));
    EXPECT_EQ(Lookup("mod:b.txt"), Path("extra/b.txt"));
    // A prefix of "." adds nothing to the keys, so the same files are now found under their bare
    // relative names.
    TFile::ScanFolderForResources(Path("extra").c_str(), ".");
    EXPECT_EQ(Lookup("sub/a.txt"), Path("extra/Sub/a.txt"));
    EXPECT_EQ(Lookup("b.txt"), Path("extra/b.txt"));
}

TEST_F(Scan, MaskFile) {
    // Names are split at spaces, tabs and line ends and compared in lower case. Images names a
    // folder and hides what lies under it, while sounds/loud.ogg hides one file and leaves its
    // neighbour soft.ogg mapped.
    Write("final.txt", "Images\r\n\tuser:notes.txt  sounds/loud.ogg");
    Write("firstpeek.txt", "sounds");
    Write("assets/images/a.png", "a");
    // This archive lies inside a masked folder, so it is not opened and its entry inner.png stays
    // unknown. The one below lies outside, so its images/x.png is readable although that name
    // falls under the same mask.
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
    // With this flag set the masks come from firstpeek.txt instead of final.txt, so the images
    // return and the whole sounds folder goes. It has to be set before the scan, which is when the
    // masks are read.
    TFile::mFirstPeek = true;
    TFile::ScanForResources();
    EXPECT_EQ(Lookup("images/a.png"), "assets/images/a.png");
    EXPECT_EQ(Lookup("sounds/soft.ogg"), "<none>");
}

TEST_F(Scan, MaskFileSizeLimit) {
    Write("assets/images/a.png", "a");
    for (size_t size : {99999u, 100000u}) {
        Reset();
        // Both rounds hold the same single mask padded with spaces, so only the size differs. At
        // 99999 bytes the mask works; at 100000 the file is ignored as a whole, not cut short, and
        // the image stays mapped.
        std::string text = "images";
        text.resize(size, ' ');
        Write("final.txt", text);
        TFile::ScanForResources();
        EXPECT_EQ(Lookup("images/a.png") == "<none>", size == 99999u) << size;
    }
}

TEST_F(Scan, MaskTokens) {
    // Text with separators only holds no mask and changes nothing.
    EXPECT_FALSE(TFile::InternalAddFileMask(" \t\r\n", true));
    // Tokens are taken from left to right: a is added, -* empties the set, then B is added as b,
    // leaving only b. The result is true here and false for the calls without -*, even when they
    // add or remove masks, so it tells that the set was cleared and not that it changed.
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

    // The mask takes effect at once, without a separate scan, and the user folder is mapped again
    // along with the assets.
    TFile::AddFileMask("A.txt", true);
    EXPECT_EQ(Lookup("a.txt"), "<none>");
    EXPECT_EQ(Lookup("b.txt"), "assets/b.txt");
    EXPECT_EQ(Lookup("user:u.txt"), Path("home/user/u.txt"));
    // The map was emptied first.
    EXPECT_EQ(Lookup("memory.txt"), "<none>");

    // Passing false removes just the names given, so fixed.txt, which came from the mask file, is
    // still hidden afterwards.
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
    // A link's target is relative to the folder holding the link: from assets/linked, ../elsewhere
    // is the folder beside assets, and from assets/real/loop, .. is assets itself, which would
    // make the scan descend without end.
    ASSERT_EQ(symlink("../elsewhere", Path("assets/linked").c_str()), 0);
    ASSERT_EQ(symlink("..", Path("assets/real/loop").c_str()), 0);
    ASSERT_EQ(symlink("missing", Path("assets/dangling").c_str()), 0);
    // A pipe is neither a regular file nor a folder. Opening one for reading blocks until a writer
    // appears, so a scan that tried it would hang here.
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
    // The store is saved in the folder this points to, which is how its file comes to be
    // home/other/prefs.dat.
    TFile::mUserDir = Path("home/other").c_str();
    {
        TPrefs other(true);
        other.SetStr("name", "Mallory", 0, true);
    }
    std::string planted = qztest::ReadWholeFile(Path("home/other/prefs.dat"));
    // An empty file would hold no user, and the later check that nobody is loaded would then pass
    // without proving anything.
    ASSERT_FALSE(planted.empty());
    Reset();
    Write("assets/user:prefs.dat", planted);
    // Lower-cased, this path under the assets would become user:hiscore.dat, the very key of the
    // player's own file. A colon also gets an entry skipped in a subfolder or in a folder's name,
    // as the next two show.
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
    // With no planted entry in the map, the prefix resolves to the player's folder.
    EXPECT_EQ(TFile::TranslateResource("user:hiscore.dat", false).c_str(),
              Path("home/user/hiscore.dat"));
    {
        // The player's folder holds no store yet: nobody is loaded, and the save goes there.
        TPrefs prefs(true);
        EXPECT_EQ(prefs.GetNumUsers(), 0u);
        prefs.SetStr("name", "Ann", 0, true);
    }
    EXPECT_TRUE(std::filesystem::exists(Path("home/user/prefs.dat")));
    // The planted file still has its old bytes, so the save did not go through to it.
    EXPECT_EQ(qztest::ReadWholeFile(Path("assets/user:prefs.dat")), planted);
    TPrefs again(false);
    EXPECT_STREQ(again.GetStr("name", "", 0).c_str(), "Ann");
    TPlatform::SetConfig("encryptionkey", "");
}

// Masks and opened archives outlive the shutdown, so code that wants a fresh start has to clear
// those lists itself.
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

// Listings begun per folder, while a test counts them.
std::map<std::string, int> sListings;
// Counts go by the path text as passed in, so one folder listed under two spellings would show up
// as an extra entry.
void CountListing(char const* path) { ++sListings[path]; }

TEST_F(Scan, EachFolderIsListedOncePerScanAndArchivesStillComeFirst) {
    Pack("assets/a.qzp", {{"Logo.png", "a logo"}, {"only_a.txt", "a"}, {"over.txt", "packed"}});
    Pack("assets/b.qzp", {{"logo.png", "b logo"}, {"Sub/Packed.txt", "p"}});
    Write("assets/loose.txt", "l");
    Write("assets/over.txt", "loose");
    Pack("assets/sub/c.qzp", {{"inner.txt", "i"}});
    Write("assets/sub/deep/x.txt", "x");
    UseUserFolders();
    Write("home/user/u.txt", "u");
    Write("home/user/saves/s.dat", "s");
    std::map<std::string, std::string> const files = {
        {"a.qzp", "assets/a.qzp"},
        {"b.qzp", "assets/b.qzp"},
        {"loose.txt", "assets/loose.txt"},
        {"over.txt", "assets/over.txt"},
        {"sub/c.qzp", "assets/sub/c.qzp"},
        {"sub/deep/x.txt", "assets/sub/deep/x.txt"},
        {"user:.keep", Path("home/user/.keep")},
        {"user:u.txt", Path("home/user/u.txt")},
        {"user:saves/s.dat", Path("home/user/saves/s.dat")},
        {"common:.keep", Path("home/common/.keep")},
    };
    // Archive entries: the archive (by its place in the scan's order) and what they read.
    struct TPacked {
        // The archives are numbered a.qzp 0, b.qzp 1 and c.qzp 2. Both a and b hold logo.png, and
        // the later one takes the key, hence 1.
        int archive;
        std::string bytes;
    };
    std::map<std::string, TPacked> const packed = {
        {"logo.png", {1, "b logo"}},
        {"only_a.txt", {0, "a"}},
        {"sub/packed.txt", {1, "p"}},
        {"inner.txt", {2, "i"}},
    };
    std::set<std::string> const folders = {"assets", "assets/sub", "assets/sub/deep",
                                           Path("home/user"), Path("home/user") + "/saves",
                                           Path("home/common")};

    // Set only once the files are in place, so that nothing done during the setup is counted.
    TDirectorySearch::mListingHook = CountListing;
    // The two scans of a start.
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        sListings.clear();
        TFile::ScanForResources();
        std::map<std::string, int> const once = [&folders] {
            std::map<std::string, int> m;
            for (std::string const& folder : folders)
                m[folder] = 1;
            return m;
        }();
        // Comparing whole maps catches a folder listed twice, one missed and one that should not
        // be visited.
        EXPECT_EQ(sListings, once);

        std::set<std::string> keys;
        for (auto const& entry : TFile::mResourceMap)
            keys.insert(entry.first.c_str());
        std::set<std::string> expectedKeys;
        for (auto const& entry : files)
            expectedKeys.insert(entry.first);
        for (auto const& entry : packed)
            expectedKeys.insert(entry.first);
        // Equal sets also rule out keys that nobody expected, which the lookups below would not
        // notice.
        EXPECT_EQ(keys, expectedKeys);
        for (auto const& [key, location] : files)
            EXPECT_EQ(Lookup(key.c_str()), location) << key;
        for (auto const& [key, entry] : packed) {
            // The second scan opens the three archives again behind the first three, so the places
            // move up by 3: logo.png is at @1: after the first scan and at @4: after the second.
            std::string at = "@" + std::to_string(3 * scan + entry.archive) + ":";
            // Searching backwards from position 0 can only match at the start, so this checks that
            // the location begins with the archive's place.
            EXPECT_EQ(Lookup(key.c_str()).rfind(at, 0), 0u) << key << " " << Lookup(key.c_str());
            EXPECT_EQ(ReadAll(key.c_str()), entry.bytes) << key;
        }
        EXPECT_EQ(ReadAll("over.txt"), "loose") << "a loose file wins over an archive's entry";
    }
    TDirectorySearch::mListingHook = nullptr;
    // Two scans of three archives each: the second adds to the list and drops nothing from the
    // first.
    EXPECT_EQ(TFlatFile::mFlatFiles.size(), 6u);
}

}  // namespace
