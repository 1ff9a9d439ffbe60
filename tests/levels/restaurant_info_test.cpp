// The restaurant catalogue over real restaurant folders written by each test.
#include <filesystem>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "frontend/validate.h"
#include "levels_fixture.h"
#include "platform/platform.h"

namespace {

using qztest::LevelsTest;

// Tests write their info files first and then call Reparse, since changes on disk or in the
// configuration are only looked at during a parse.
class RestaurantInfoTest : public LevelsTest {
protected:
    // The catalogue is one shared object that is filled again in place, so a pointer to it stays
    // good across calls. Pointers to its entries should be fetched again after each parse.
    TRestaurantInfo* Reparse() {
        TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
        catalogue->ParseRestaurants();
        return catalogue;
    }
    // The whole "downloads" folder goes, with every pack in it. It is deleted directly on disk, so
    // Rescan has to follow before new files are written and parsed.
    void ClearRestaurants() {
        std::filesystem::remove_all(mPlatform.AssetPath("downloads"));
        Rescan();
    }
};

// Each row puts a single restaurant on disk and checks whether it is listed. The name in the file
// must match the folder in case, and an id must be present, though one that isn't a number is read
// as 0 and still passes. Ids 5 and -2 are accepted for "pirateship" and 6 is refused. Without a
// "map" element the page is "hidden", while an element without the attribute gives an empty page.
TEST_F(RestaurantInfoTest, EachInfoFileIsTestedOnItsOwn) {
    // The id and the page are only compared for rows that are listed; the others carry 0 and "" as
    // fillers.
    struct Case {
        char const* folder;
        std::string xml;
        bool listed;
        int id;
        char const* page;
    } const cases[] = {
        {"medieval", Info("medieval", 3), true, 3, "hidden"},
        {"medieval", "<restaurant><file>Medieval</file><id>3</id></restaurant>", false, 0, ""},
        {"medieval", "<restaurant><file>medieval</file></restaurant>", false, 0, ""},
        {"medieval", "<restaurant><file>medieval</file><id>PLACEHOLDER</id></restaurant>", true, 0,
         "hidden"},
        {"future", Info("future", 2, "<map/>"), true, 2, ""},
        {"future", Info("future", 2, "<map page=\"valley\"/>"), true, 2, "valley"},
        {"mydiner", Info("mydiner", 1), false, 0, ""},
        {"zoo", Info("zoo", 1), false, 0, ""},
        // The name test is a substring search.
        {"medi", Info("medi", 4), true, 4, "hidden"},
        {"pirateship", Info("pirateship", 5), true, 5, "hidden"},
        {"pirateship", Info("pirateship", 6), false, 0, ""},
        {"pirateship", Info("pirateship", -2), true, -2, "hidden"},
        {"pirateship", "<other><file>pirateship</file><id>1</id></other>", false, 0, ""},
        {"pirateship", "", false, 0, ""},
    };
    for (Case const& c : cases) {
        // A restaurant left over from the row before would spoil the count of one entry at most.
        ClearRestaurants();
        WriteInfo(c.folder, c.xml);
        TRestaurantInfo* catalogue = Reparse();
        TRestaurantSetup* entry = catalogue->GetRestaurant(c.folder);
        // An ASSERT stops at the first row whose listing is wrong. After it a null entry is the
        // expected answer for refused rows, hence the test before the fields are read.
        ASSERT_EQ(entry != nullptr, c.listed) << c.xml;
        // The size is checked as well, so that a refused file can't slip in under some other name.
        EXPECT_EQ(catalogue->mRestaurants.size(), c.listed ? 1u : 0u) << c.xml;
        if (entry) {
            EXPECT_EQ(entry->mId, c.id) << c.xml;
            EXPECT_EQ(S(entry->mPage), c.page) << c.xml;
            EXPECT_EQ(S(entry->mFolder), Folder(c.folder));
        }
    }
}

// Two kinds of unreadable file are used, an empty one and one that isn't XML. Neither gives an
// entry, and one bad file doesn't keep the other from being reported, even without cheat mode.
TEST_F(RestaurantInfoTest, ABrokenFileIsNamedOnTheDebugOutput) {
    WriteInfo("medieval", "");
    WriteInfo("future", "not xml at all");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Reparse()->mRestaurants.empty());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(Folder("medieval") + "/info.xml"), std::string::npos) << err;
    EXPECT_NE(err.find(Folder("future") + "/info.xml"), std::string::npos) << err;
}

// The same files are parsed twice, first in normal mode and then in cheat mode. The first pass
// must leave both the debug output and the validation log empty, although the file is full of
// placeholders and "zoo" is refused.
TEST_F(RestaurantInfoTest, CheatModeShowsTheValidationMessages) {
    WriteInfo("medieval", "<restaurant><file>medieval</file><id>PLACEHOLDER</id>"
                          "<layout type=\"PLACEHOLDER\"/><map page=\"PLACEHOLDER\"/></restaurant>");
    WriteInfo("zoo", Info("zoo", 1));
    std::string prefix = "<font size=\"14\"><i>" + Folder("medieval") + "/info.xml</i></font>:\n";

    testing::internal::CaptureStderr();
    Reparse();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_TRUE(TValidate::sValidate.IsEmpty());
    // The log is a static object shared by the whole program, so it is emptied before the run
    // whose messages are compared one by one.
    TValidate::sValidate.ClearLog();
    // The switch has to be set before the parse, as the messages are made while the files are
    // read.
    TPlatform::SetConfig("cheatmode", "1");
    testing::internal::CaptureStderr();
    TRestaurantSetup* entry = Reparse()->GetRestaurant("medieval");
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(entry);
    // A placeholder in a number is read as 0, while the page is text and keeps the placeholder as
    // it stands.
    EXPECT_EQ(entry->mId, 0);
    EXPECT_EQ(entry->mLayout, 0);
    EXPECT_EQ(S(entry->mPage), "PLACEHOLDER");
    // The messages go to the validation log, in the order of the file.
    std::vector<std::string> logged;
    // The entries are copied into strings of the test's own, because the log is cleared right
    // after the loop.
    for (int i = 0; i < TValidate::sValidate.GetNumEntries(); ++i) {
        logged.push_back(S(TValidate::sValidate.GetEntry(i)));
    }
    // Cleared before the comparison, so that a mismatch doesn't leave messages behind for later
    // tests.
    TValidate::sValidate.ClearLog();
    EXPECT_EQ(logged,
              (std::vector<std::string>{
                  prefix + "  Replace value of <b>id</b> with the index of the restaurant.  This "
                           "is found by looking at the release order of restaurants.",
                  prefix + " Replace value of <b>layout</b> with the index of the counter layout.",
                  prefix + " Replace value of <b>page</b> attribute with the string id of the meta "
                           "map page where this restaurant will be located at."}));
    // The placeholder messages belong to the log alone and must not show up on the debug output
    // too.
    EXPECT_EQ(err.find("Replace value"), std::string::npos) << err;
    // The refused folder is named too, in cheat mode only.
    EXPECT_NE(err.find(Folder("zoo") + "/info.xml"), std::string::npos) << err;
}

TEST_F(RestaurantInfoTest, LookupsIterationAndNeighbours) {
    // "medieval" and "future" share the id 2 to test the order of equal ids. "medieval" is written
    // first on purpose of no effect: the expected order below has "future" ahead of it.
    WriteInfo("medieval",
              Info("medieval", 2,
                   "<lock default=\"1\" restaurant=\"prehistoric\"/><score table=\"t2\"/>"
                   "<layout type=\"3\"/><mpiconpath>icons/med</mpiconpath>"
                   "<moviemusic intro=\"in.ogg\" outro=\"out.ogg\"/>"));
    WriteInfo("prehistoric", Info("prehistoric", 1, "<lock default=\"2\"/>"));
    WriteInfo("future", Info("future", 2, "<layout type=\"0\"/>"));
    TRestaurantInfo* catalogue = Reparse();

    // Sorted by id; equal ids keep the walk's (name) order.
    std::vector<std::string> order;
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    // Each call hands out one entry and moves the iterator on, and it returns false once the list
    // is at its end. A null iterator is answered with false as well.
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        order.push_back(S(entry->mName));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"prehistoric", "future", "medieval"}));
    EXPECT_FALSE(catalogue->GetNextRestaurant(nullptr, &entry));
    // The tutorial is the first restaurant of the sorted list, here the one with id 1.
    EXPECT_EQ(S(catalogue->GetTutorialRestaurantName()), "prehistoric");

    TRestaurantSetup* medieval = catalogue->GetRestaurant("medieval");
    ASSERT_TRUE(medieval);
    EXPECT_TRUE(medieval->mLocked);
    EXPECT_FALSE(catalogue->GetRestaurant("prehistoric")->mLocked);  // only 1 locks
    EXPECT_EQ(S(medieval->mLockRestaurant), "prehistoric");
    EXPECT_EQ(S(medieval->mScoreTable), "t2");
    EXPECT_EQ(S(medieval->mMPIconPath), "icons/med");
    EXPECT_EQ(S(medieval->mWriteFolder), Folder("medieval") + "/");
    // Names are compared with their case, so "Medieval" finds nothing. Lookups that return a
    // string answer "" for an unknown restaurant, where this one answers null.
    EXPECT_EQ(catalogue->GetRestaurant("Medieval"), nullptr);
    EXPECT_TRUE(catalogue->RestaurantExists("future"));
    EXPECT_FALSE(catalogue->RestaurantExists("zoo"));
    EXPECT_EQ(S(catalogue->GetRestaurantFolder("future")), Folder("future"));
    EXPECT_EQ(S(catalogue->GetRestaurantFolder("zoo")), "");

    EXPECT_EQ(S(catalogue->GetRestaurantMovieMusic("medieval", "intro")), "in.ogg");
    EXPECT_EQ(S(catalogue->GetRestaurantMovieMusic("medieval", "outro")), "out.ogg");
    // The key is matched with its case too, and "Intro" isn't "intro".
    EXPECT_EQ(S(catalogue->GetRestaurantMovieMusic("medieval", "Intro")), "");
    EXPECT_EQ(S(catalogue->GetRestaurantMovieMusic("zoo", "intro")), "");

    // Layout 0 belongs to the restaurant that says so, never to one without a layout.
    EXPECT_EQ(S(catalogue->GetRestaurantFolderWithLayout(0)), Folder("future"));
    EXPECT_EQ(S(catalogue->GetRestaurantFolderWithLayout(3)), Folder("medieval"));
    EXPECT_EQ(S(catalogue->GetRestaurantFolderWithLayout(7)), "");

    // An empty string in next or previous stands for "no neighbour".
    struct Step {
        char const* from;
        bool wrap;
        char const* next;
        char const* previous;
    } const steps[] = {
        {"prehistoric", false, "future", ""},   {"prehistoric", true, "future", "medieval"},
        {"medieval", false, "", "future"},      {"medieval", true, "prehistoric", "future"},
        {"zoo", true, "", ""},
    };
    // The sorted order is prehistoric, future, medieval. After "medieval" comes nothing without
    // wrapping and "prehistoric" with it, and the way back mirrors this. An unknown name has no
    // neighbours even when wrapping is on.
    for (Step const& s : steps) {
        EXPECT_EQ(S(catalogue->GetNextRestaurantName(s.from, s.wrap)), s.next) << s.from;
        EXPECT_EQ(S(catalogue->GetPreviousRestaurantName(s.from, s.wrap)), s.previous) << s.from;
    }

    // Without a "layout" element no layout lookup finds the restaurant.
    ClearRestaurants();
    WriteInfo("prehistoric", Info("prehistoric", 1));
    // The layout of such a restaurant must not look like a 0 that was written in the file.
    EXPECT_EQ(S(Reparse()->GetRestaurantFolderWithLayout(0)), "");
    ClearRestaurants();
    EXPECT_EQ(S(Reparse()->GetTutorialRestaurantName()), "");
    // With an empty catalogue even the wrapping search has to come back with "". The old pointer
    // can still be used, as the parse refilled the same object.
    EXPECT_EQ(S(catalogue->GetNextRestaurantName("prehistoric", true)), "");
}

// "zoo" is refused by the catalogue, yet its strings have to arrive in the table like those of
// "prehistoric". Each sheet has its own label, so neither result can stand in for the other.
TEST_F(RestaurantInfoTest, StringsAreMergedAlsoForARefusedRestaurant) {
    // Builds the smallest workbook with one row, the label in the first cell and its text in the
    // second.
    auto sheet = [](char const* label, char const* text) {
        return std::string("<Workbook><Worksheet><Table><Row><Cell><Data>") + label +
               "</Data></Cell><Cell><Data>" + text +
               "</Data></Cell></Row></Table></Worksheet></Workbook>";
    };
    WriteInfo("prehistoric", Info("prehistoric", 1));
    mPlatform.WriteAsset(Folder("prehistoric") + "/strings.xml", sheet("pre_name", "Stone"));
    WriteInfo("zoo", Info("zoo", 2));
    mPlatform.WriteAsset(Folder("zoo") + "/strings.xml", sheet("zoo_name", "Zoo"));
    Reparse();
    TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
    EXPECT_EQ(S(strings->GetString("pre_name", "", "", "", "", "")), "Stone");
    EXPECT_EQ(S(strings->GetString("zoo_name", "", "", "", "", "")), "Zoo");
}

TEST_F(RestaurantInfoTest, OtherPacksPreviewBuildsAndWriteFolders) {
    WriteInfo("prehistoric", Info("prehistoric", 1));
    WriteInfo("medieval", Info("medieval", 2));
    // "future" would be a valid restaurant in the default pack; here it is left out only because
    // of the pack it lies in, so the count stays at 2.
    mPlatform.WriteAsset("downloads/other/restaurants/future/info.xml", Info("future", 3));
    TRestaurantInfo* catalogue = Reparse();
    EXPECT_EQ(catalogue->mRestaurants.size(), 2u);
    EXPECT_FALSE(catalogue->RestaurantExists("future"));

    // A preview build has only the first restaurant.
    TPlatform::SetConfig("firstpeek", "1");
    Reparse();
    EXPECT_EQ(catalogue->mRestaurants.size(), 1u);
    EXPECT_TRUE(catalogue->RestaurantExists("prehistoric"));
    // Switched off again before the next part, which needs "medieval" back: GetRestaurant would
    // return null for it and the checks below read through that pointer.
    TPlatform::SetConfig("firstpeek", "0");

    // In cheat mode the editor writes into the developers' pack of the same name.
    mPlatform.WriteAsset("downloadpacks/_default/restaurants/medieval/info.xml", "x");
    mPlatform.WriteAsset("downloadpacks/_default/restaurants/zoo/info.xml", "x");
    Reparse();
    // Outside cheat mode the developers' folder is ignored although it is there.
    EXPECT_EQ(S(catalogue->GetRestaurant("medieval")->mWriteFolder), Folder("medieval") + "/");
    TPlatform::SetConfig("cheatmode", "1");
    Reparse();
    EXPECT_EQ(S(catalogue->GetRestaurant("medieval")->mWriteFolder),
              "downloadpacks/_default/restaurants/medieval/");
    // This one has no folder in the developers' pack, so it keeps its own.
    EXPECT_EQ(S(catalogue->GetRestaurant("prehistoric")->mWriteFolder),
              Folder("prehistoric") + "/");
}

TEST_F(RestaurantInfoTest, ScriptFunctionsAndALateCall) {
    WriteInfo("medieval", Info("medieval", 2, "<moviemusic intro=\"m.ogg\"/>"));
    // Releasing first makes GetInstance build a new catalogue, and that one finds "medieval"
    // without a call to ParseRestaurants. The script functions below work on this new object.
    TRestaurantInfo::Release();
    TRestaurantInfo::GetInstance();
    EXPECT_EQ(Lua("return GetRestaurantFolder('medieval')"), Folder("medieval"));
    EXPECT_EQ(Lua("return GetRestaurantFolder('zoo')"), "");
    EXPECT_EQ(Lua("return GetRestaurantMovieMusic('medieval', 'intro')"), "m.ogg");
    EXPECT_EQ(Lua("return RestaurantExists('medieval')"), "true");
    EXPECT_EQ(Lua("return RestaurantExists('zoo')"), "false");

    // After the catalogue is gone the functions answer their defaults.
    TRestaurantInfo::Release();
    // Stderr is caught only to keep the late calls from cluttering the output. The point is that
    // the functions can still be called and give "" and false instead of reaching for the released
    // catalogue.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Lua("return GetRestaurantFolder('medieval')"), "");
    EXPECT_EQ(Lua("return RestaurantExists('medieval')"), "false");
    testing::internal::GetCapturedStderr();
}

}  // namespace
