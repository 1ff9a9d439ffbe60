// The player's own diner on the demo's assets under Xvfb: a fresh diner's floor, overlays and
// counter for each stored layout, a changed decoration, and the mirroring of the layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/levels_fixture.h"
#include "levels/my_diner.h"
#include "levels/static_overlay.h"
#include "levels/static_overlay_refresh.h"
#include "people/ram_animation.h"
#include "stations/game_lua_api.h"
#include "support/asset_files.h"
#include "support/test_display.h"

namespace {

namespace fs = std::filesystem;
// Builds a TMyDiner from the choices stored in the settings and checks the scene it holds: the
// floor in mBackground, the counter in mCounter, and the remaining pictures as overlays that sit
// both in mChoiceOverlays, by option, and in mAmbientOverlays, in order. Initialize comes first
// and builds everything; SetupChoice then replaces one picture, and SetupForLayout applies the
// mirroring again after the restaurant settings change. Stderr is captured around Initialize,
// because one test searches its messages while the others drop them.
typedef TMyDiner MD;

// The mask lies in the folder "m" beside the wall's own item and has the same base name.
char const* const kDefaultWallMask =
    "downloads/_default/mydiner/wall_arched/archedwall-basicwall_blue/m/item.png";

// A sheet's name is its file's, ".", and its mask's.
::testing::AssertionResult EndsWith(str name, std::string const& tail) {
    // Constructing a std::string from a null pointer is undefined, so an unset name becomes empty
    // text and fails with a readable message.
    std::string text = name.c_str() ? name.c_str() : "";
    // The sizes are compared first: with a tail longer than the text the unsigned subtraction
    // would wrap and compare would throw.
    if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << text << " does not end with " << tail;
}

class MyDinerScene : public qztest::LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        CopyGameAssets();
        // Animations cached by an earlier test in the same process would otherwise be reused here.
        TRamAnimation::ClearCache();
        TGameLuaAPI::CreateInstance();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        // The order counts: the diner is created for the new user, and it can be selected by name
        // once it exists.
        mSettings->CreateNewUser("Ann");
        mSettings->CreateMyDiner("Mine");
        mSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    }
    void TearDown() override {
        TGameLuaAPI::DestroyInstance();
        TRamAnimation::ClearCache();
        LevelsTest::TearDown();
    }
    // A third catalogue restaurant of layout 4 whose waiting line starts at x.
    void LayoutFour(int x) {
        std::string const folder = Folder("future");
        // The layout type comes from info.xml and the place of the waiting line from setup.xml, so
        // both are written.
        WriteInfo("future", Info("future", 3, "<layout type=\"4\"/>"));
        mPlatform.WriteAsset(folder + "/setup.xml", "<restaurant><queue x=\"" +
                                                        std::to_string(x) +
                                                        "\" y=\"262\"/></restaurant>");
        // The new restaurant borrows the path picture of the demo's one.
        fs::copy_file(mPlatform.AssetPath(Folder("prehistoric") + "/path.png"),
                      mPlatform.AssetPath(folder + "/path.png"),
                      fs::copy_options::overwrite_existing);
        // The files are new, so they are scanned and the catalogue parsed a second time; SetUp had
        // already done both without this restaurant.
        Rescan();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
    }
    // The defaults are stored without an extension, while an overlay is named after its ".anm"
    // file.
    static str Anm(int option) { return str(MD::kMyDinerDefaults[option]) + ".anm"; }

    // As a member the display is constructed before SetUp and destroyed after TearDown, so it is
    // there whenever art is loaded or released.
    qztest::TTestDisplay mDisplay;
};

TEST_F(MyDinerScene, AFreshDinerShowsTheDefaultsForEachLayout) {
    // At 52 the line stands left of the middle, so this layout is not a flipped one.
    LayoutFour(52);
    // Stored layouts share counters in pairs: 0 and 1 use "layout_1", 2 and 3 use "layout_4", and
    // the last has "layout_5", the one counter that is not mirrored.
    struct Case {
        int stored;
        char const* counter;
        bool mirrored;
    } const cases[] = {
        {0, "layout_1", true}, {1, "layout_1", true}, {2, "layout_4", true},
        {3, "layout_4", true}, {4, "layout_5", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.stored));
        // Stored before the diner is built, which reads the layout while it sets itself up.
        mSettings->SetMyDinerLayout(c.stored, false);
        testing::internal::CaptureStderr();
        MD diner;
        diner.Initialize();
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages.find("does not load"), std::string::npos) << messages;
        EXPECT_EQ(messages.find("missing"), std::string::npos) << messages;
        EXPECT_EQ(messages.find("Restaurant scene"), std::string::npos) << messages;

        ASSERT_TRUE(diner.mBackground);
        // Comparing the pointers shows that the diner holds the shared texture itself and not
        // another copy of it.
        EXPECT_EQ(diner.mBackground, TTexture::Get(MD::kMyDinerDefaults[MD::kFloor], 0));
        // Floor and counter are kept in fields of their own, so their overlay slots stay null.
        EXPECT_EQ(diner.mChoiceOverlays[MD::kFloor], nullptr);
        EXPECT_EQ(diner.mChoiceOverlays[MD::kCounter], nullptr);
        std::vector<TRestaurantOverlay*> held;
        // The loop relies on the options from kScenery to kDecorRight being consecutive; their
        // order is also the order expected in mAmbientOverlays.
        for (int option = MD::kScenery; option <= MD::kDecorRight; ++option) {
            TStaticOverlay* overlay = diner.mChoiceOverlays[option];
            ASSERT_NE(overlay, nullptr) << option;
            EXPECT_EQ(overlay->mName, Anm(option)) << option;
            EXPECT_EQ(overlay->mLayer, 2);
            ASSERT_TRUE(overlay->mAnimation) << option;
            held.push_back(overlay);
        }
        EXPECT_EQ(std::vector<TRestaurantOverlay*>(diner.mAmbientOverlays.begin(),
                                                   diner.mAmbientOverlays.end()),
                  held);
        // The scenery shows through the wall's mask.
        ASSERT_TRUE(diner.mChoiceOverlays[MD::kScenery]->mAnimation->GetSheet());
        EXPECT_TRUE(EndsWith(diner.mChoiceOverlays[MD::kScenery]->mAnimation->GetSheet()->GetName(),
                             kDefaultWallMask));
        // The path turns around on a flipped layout, while the side decorations turn around on one
        // that is not flipped. The centre decoration does not have that second flag.
        EXPECT_TRUE(diner.mChoiceOverlays[MD::kPath]->mMirrorWhenFlipped);
        EXPECT_TRUE(diner.mChoiceOverlays[MD::kDecorLeft]->mMirrorWhenNotFlipped);
        EXPECT_TRUE(diner.mChoiceOverlays[MD::kDecorRight]->mMirrorWhenNotFlipped);
        EXPECT_FALSE(diner.mChoiceOverlays[MD::kDecorCenter]->mMirrorWhenNotFlipped);

        // The counter of the layout, where its own animation would have put it.
        str counter = str("downloads/_default/mydiner/counters_walnut/") + c.counter + "/item.anm";
        ASSERT_TRUE(diner.mCounter);
        boost::shared_ptr<TTexture> texture = diner.mCounter->GetTexture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture, TAnimatedTexture::Get(counter, "", ""));
        EXPECT_EQ(messages.find("layout 4 has no"), std::string::npos) << messages;
        TVec2 at;
        {
            // A temporary overlay of the same animation tells where its first frame would be
            // drawn, which gives a position to compare with that does not come from the diner.
            TStaticOverlay place(2, counter, counter, nullptr, "");
            at = place.GetFrameLocation(0);
        }
        EXPECT_EQ(diner.mCounterMirrored, c.mirrored);
        // Mirroring in the 800 wide scene swaps the edges: a counter 200 wide at x 100 covers 100
        // to 300, and mirrored covers 500 to 700, so its new x is 800 - 100 - 200 = 500.
        float x = c.mirrored ? 800 - at.x - float(texture->GetWidth()) : at.x;
        EXPECT_FLOAT_EQ(diner.mCounterPosition.x, x);
        EXPECT_FLOAT_EQ(diner.mCounterPosition.y, at.y);
        EXPECT_EQ(diner.GetChairUpgrade(), 0);
        mSettings->SetMyDinerSeatLevel(2, false);
        // The seat level is changed after Initialize and still shows, so the diner reads it when
        // asked.
        EXPECT_EQ(diner.GetChairUpgrade(), 2);
        // Put back, because the settings are shared by the cases and the next one expects 0.
        mSettings->SetMyDinerSeatLevel(0, false);
    }
}

TEST_F(MyDinerScene, ADecorationChangedTwiceLeavesOneOverlay) {
    MD diner;
    testing::internal::CaptureStderr();
    diner.Initialize();
    testing::internal::GetCapturedStderr();
    size_t const count = diner.mAmbientOverlays.size();
    // The same choice comes twice on purpose: replacing a picture by itself must not add an
    // overlay either.
    for (char const* choice : {"downloads/_default/mydiner/decor_left_frames/pictureframes/item",
                               "downloads/_default/mydiner/decor_left_frames/pictureframes/item"}) {
        diner.SetupChoice(MD::kDecorLeft, choice);
        EXPECT_EQ(diner.mAmbientOverlays.size(), count);
        TStaticOverlay* left = diner.mChoiceOverlays[MD::kDecorLeft];
        EXPECT_EQ(left->mName, str(choice) + ".anm");
        // In its place among the others.
        auto it = diner.mAmbientOverlays.begin();
        // The left decoration is the fourth overlay, index 3; a replacement that was merely
        // appended would be found at the end.
        std::advance(it, 3);
        EXPECT_EQ(*it, left);
    }
    // A wall choice that has no art falls back: the scenery keeps the default mask.
    mSettings->SetMyDinerChoice(MD::kWall, "walls/none", false);
    diner.SetupChoice(MD::kScenery, "downloads/_default/mydiner/scenery_outdoors/sunsethills/item");
    ASSERT_TRUE(diner.mChoiceOverlays[MD::kScenery]->mAnimation->GetSheet());
    EXPECT_TRUE(EndsWith(diner.mChoiceOverlays[MD::kScenery]->mAnimation->GetSheet()->GetName(),
                         kDefaultWallMask));
    EXPECT_EQ(diner.mChoiceOverlays[MD::kScenery]->mName,
              str("downloads/_default/mydiner/scenery_outdoors/sunsethills/item.anm"));
    // A wall named with its ".anm" gives the mask picture of the same name.
    mSettings->SetMyDinerChoice(
        MD::kWall, "downloads/_default/mydiner/wall_arched/archedwall-creambrick/item.anm", false);
    // The scenery takes its mask when it is set up, so it is chosen again after the stored wall
    // has changed.
    diner.SetupChoice(MD::kScenery, MD::kMyDinerDefaults[MD::kScenery]);
    ASSERT_TRUE(diner.mChoiceOverlays[MD::kScenery]->mAnimation->GetSheet());
    EXPECT_TRUE(EndsWith(diner.mChoiceOverlays[MD::kScenery]->mAnimation->GetSheet()->GetName(),
                         "downloads/_default/mydiner/wall_arched/archedwall-creambrick/m/item.png"));
    // Stations, entree and seating are read where they are used.
    diner.SetupChoice(MD::kSeating, "seats/none");
    diner.SetupChoice(MD::kEntre, "food/none");
    EXPECT_EQ(diner.mAmbientOverlays.size(), count);

    // The picture for the screenshot.
    TRenderer* renderer = TRenderer::GetInstance();
    // A few rounds of draw tasks and updates, each about a sixtieth of a second long, let the
    // scene settle before it is drawn.
    for (int i = 0; i < 3; ++i) {
        TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kContextDraw);
        diner.Update(0.016f);
    }
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    // The scene is drawn first, then the counter, then the overlay, so later parts cover earlier
    // ones.
    diner.Draw(false, false);
    diner.DrawCounter();
    diner.DrawOverlay();
    EXPECT_TRUE(qztest::TTestDisplay::SaveFrame("mydiner_scene.png", 800, 600));
    renderer->End2d();
    renderer->EndDraw(true);
}

// A picture of an upgrade folder is placed by that folder's document, also when its texture
// is loaded again long after the choice was made.
TEST_F(MyDinerScene, AnUpgradePictureKeepsItsPlacementDocument) {
    MD diner;
    testing::internal::CaptureStderr();
    diner.Initialize();
    testing::internal::GetCapturedStderr();
    // The placement is the sequence's registration point minus the frame's: 400 - 150 = 250 across
    // and 300 - 220 = 80 down, the values expected in the matrix below.
    mPlatform.WriteAsset("diner/upgrades/upgrades.xml",
                         "<sequence><img regx=\"400\" regy=\"300\"/><framelist>"
                         "<f name=\"lamp.png\" regx=\"150\" regy=\"220\"/>"
                         "</framelist></sequence>");
    mPlatform.WriteAsset("diner/upgrades/lamp.png", "");
    ASSERT_TRUE(qztest::WritePng(mPlatform.AssetPath("diner/upgrades/lamp.png"), 8, 8,
                                 std::vector<TColor32>(64, TColor32(255, 0, 0, 255))));
    // Both files were written after the scan in SetUp, so the choice could not be found without
    // another one.
    mPlatform.Rescan();
    diner.SetupChoice(MD::kDecorCenter, "diner/upgrades/lamp");
    TStaticOverlay* lamp = diner.mChoiceOverlays[MD::kDecorCenter];
    ASSERT_NE(lamp, nullptr);
    // The name is the bare file name without its folder, so it cannot lead a later refresh back to
    // the document; the overlay has to keep that itself.
    EXPECT_EQ(lamp->mName, str("lamp"));
    // The folder has a picture and no animation for this name, so the overlay holds a texture
    // alone.
    EXPECT_FALSE(lamp->mAnimation);
    ASSERT_TRUE(lamp->mTexture);
    EXPECT_FLOAT_EQ(lamp->mSpec.mMatrix.row[2].x, 250);
    EXPECT_FLOAT_EQ(lamp->mSpec.mMatrix.row[2].y, 80);
    // Textures lost and made again: the refresh reads the same document.
    EXPECT_TRUE(lamp->mRefreshTask->DoTask());
    EXPECT_FLOAT_EQ(lamp->mSpec.mMatrix.row[2].x, 250);
    EXPECT_FLOAT_EQ(lamp->mSpec.mMatrix.row[2].y, 80);
    // An upgrade counter is a plain picture.
    diner.SetupChoice(MD::kCounter, "diner/upgrades/lamp");
    ASSERT_TRUE(diner.mCounter);
    EXPECT_EQ(diner.mCounter->GetTexture(), TTexture::Get("diner/upgrades/lamp", 0));
}

TEST_F(MyDinerScene, TheLayoutIsFlippedWhenTheLineStandsRightOfTheMiddle) {
    MD diner;
    testing::internal::CaptureStderr();
    diner.Initialize();
    testing::internal::GetCapturedStderr();
    // The values surround the limit: 401 is flipped and 400 is not. Going from 401 to 400 also
    // checks that a flip is undone, and 700 comes last to leave the layout flipped for the check
    // after the loop.
    for (int x : {401, 400, 52, 700}) {
        std::string const name = Folder("prehistoric") + "/line" + std::to_string(x) + ".xml";
        mPlatform.WriteAsset(name, "<restaurant><queue x=\"" + std::to_string(x) +
                                       "\" y=\"262\"/></restaurant>");
        testing::internal::CaptureStderr();
        TRestaurantSettings::GetInstance()->LoadSettings(name.c_str());
        testing::internal::GetCapturedStderr();
        // Loading the settings does not move the overlays; this call passes the new side of the
        // line on to them.
        diner.SetupForLayout();
        for (int option = MD::kScenery; option <= MD::kDecorRight; ++option) {
            EXPECT_EQ(diner.mChoiceOverlays[option]->mLayoutFlipped, x > 400) << x << " " << option;
        }
    }
    // A new choice on a flipped layout is mirrored as the old one was.
    diner.SetupChoice(MD::kPath, "downloads/_default/mydiner/path_woven/redrunner/item");
    // The new overlay is given the current flip at once, without another SetupForLayout.
    EXPECT_TRUE(diner.mChoiceOverlays[MD::kPath]->mLayoutFlipped);
}

}  // namespace
