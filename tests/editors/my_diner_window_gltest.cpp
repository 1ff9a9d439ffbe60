// The player's own diner in miniature under Xvfb, on the demo's assets: the unknown diner's
// picture, the live diner, the saved picture, refreshes on the diner's messages, and the
// current restaurant kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editors/my_diner_window.h"
#include "frontend/game_window_types.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/levels_fixture.h"
#include "levels/my_diner.h"
#include "people/customer_settings.h"
#include "people/ram_animation.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"

namespace {

using qztest::TTestDisplay;
typedef TMyDiner MD;

char const* const kHoneyPlanks = "downloads/_default/mydiner/floor_wood/honeyplanks/item";

// Each channel must be below 4, so (3, 3, 3) counts as black and (4, 0, 0) does not. Alpha is not
// looked at.
bool Black(TColor32 c) { return c.Red() < 4 && c.Green() < 4 && c.Blue() < 4; }

// Every test starts as user "Ann" with "medieval" as the current restaurant. Init and Post check
// that name again after their work, so a window that leaves its own diner selected in the settings
// fails right there.
class MyDinerWindowTest : public qztest::LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        CopyGameAssets();
        TCustomerSettings::LoadCustomerColors();
        TRamAnimation::ClearCache();
        TGameLuaAPI::CreateInstance();
        // The restaurants are parsed and the user is created before a restaurant is chosen by
        // name.
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->CreateNewUser("Ann");
        mSettings->SetCurrentRestaurantByName("medieval");
    }
    void TearDown() override {
        TGameLuaAPI::DestroyInstance();
        TRamAnimation::ClearCache();
        LevelsTest::TearDown();
    }
    std::string Current() { return mSettings->GetCurrentRestaurantName().c_str(); }
    // Builds the window's content as a script's window would, quietly.
    void Init(TMyDinerWindow& window) {
        // Stderr is captured around the work and kept in mMessages for tests to search. Each Init
        // or Post overwrites it, so only the last call's output remains.
        testing::internal::CaptureStderr();
        window.InitAssets();
        mMessages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Current(), "medieval");
    }
    void Post(int type) {
        testing::internal::CaptureStderr();
        // The message is posted and dispatched in the same call, so a test can check the windows
        // as soon as Post returns.
        Windows()->PostWindowMessage(new TMessage(type, "diner", nullptr));
        Windows()->DispatchMessages();
        mMessages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Current(), "medieval");
    }
    // Gives an empty pointer while the window has no live diner. Comparing the result with
    // TTexture::Get compares pointers, so a match means the very same texture object.
    static boost::shared_ptr<TTexture> Floor(TMyDinerWindow& window) {
        return window.GetRestaurant() ? window.GetRestaurant()->mBackground
                                      : boost::shared_ptr<TTexture>();
    }

    // As a member, the display is constructed before SetUp runs and destroyed after TearDown, so
    // it is there for all loading, drawing and cleanup.
    TTestDisplay mDisplay;
    std::string mMessages;
};

TEST_F(MyDinerWindowTest, TheUnknownPictureTheLiveDinerAndTheSavedPicture) {
    // A two-player joiner reads the peer's diner until a diner window opens.
    mSettings->mUseOwnDiner = false;
    TMyDinerWindow window;
    // The constructor alone switches the setting back; InitAssets has not run yet.
    EXPECT_TRUE(mSettings->mUseOwnDiner);
    window.SetWindowSize(200, 150);
    EXPECT_TRUE(window.IsKindOf(TMyDinerWindow::ClassId()));
    EXPECT_TRUE(window.IsKindOf(TRestaurantWindow::ClassId()));

    // No diner: no GUID.
    EXPECT_STREQ(window.GetIconName().c_str(), "mydinerui/mydiner_unknown");
    Init(window);
    // The picture and the live diner are alternatives: here there is a thumbnail and no
    // restaurant, next a restaurant and no thumbnail, and at the end a thumbnail and no tables.
    EXPECT_EQ(window.GetThumbnail(), TTexture::Get("mydinerui/mydiner_unknown", 0));
    ASSERT_TRUE(window.GetThumbnail());
    EXPECT_EQ(window.GetRestaurant(), nullptr);

    // A diner without its picture yet: the live diner.
    mSettings->CreateMyDiner("Mine");
    std::string guid = mSettings->GetMyDinerGUID().c_str();
    ASSERT_FALSE(guid.empty());
    // The icon name carries no extension. The saved picture further down adds ".jpg" to this same
    // name, which is how Refresh comes to find it.
    EXPECT_EQ(std::string(window.GetIconName().c_str()), "user:" + guid);
    window.Refresh();
    EXPECT_EQ(Current(), "medieval");
    EXPECT_FALSE(window.GetThumbnail());
    ASSERT_NE(dynamic_cast<MD*>(window.GetRestaurant()), nullptr);
    EXPECT_EQ(Floor(window), TTexture::Get(MD::kMyDinerDefaults[MD::kFloor], 0));
    for (int i = 0; i < TRestaurantWindow::kNumTables; ++i) {
        ASSERT_NE(window.GetTable(i), nullptr) << i;
    }

    // The picture the editor saves.
    boost::shared_ptr<TTexture> picture = TTexture::Create(64, 48, false);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->Save(str(("user:" + guid + ".jpg").c_str()), 0.9f));
    window.Refresh();
    ASSERT_TRUE(window.GetThumbnail());
    EXPECT_EQ(window.GetThumbnail()->GetWidth(), 64u);
    EXPECT_EQ(window.GetTable(0), nullptr);
    EXPECT_EQ(Current(), "medieval");
}

TEST_F(MyDinerWindowTest, EveryOpenWindowFollowsTheDinersMessages) {
    mSettings->CreateMyDiner("Mine");
    TMyDinerWindow first;
    // This window lives on the heap so that it can be deleted halfway through the test while the
    // first one goes on listening.
    TMyDinerWindow* second = new TMyDinerWindow();
    Init(first);
    Init(*second);
    ASSERT_EQ(Floor(first), TTexture::Get(MD::kMyDinerDefaults[MD::kFloor], 0));

    // The choice reaches the settings only. Both windows keep the default floor until one of the
    // diner's messages makes them refresh.
    mSettings->SetMyDinerChoice(MD::kFloor, kHoneyPlanks, false);
    // Other messages leave the windows as they are.
    Post(1004);
    EXPECT_EQ(Floor(first), TTexture::Get(MD::kMyDinerDefaults[MD::kFloor], 0));
    Post(TMyDinerWindowListener::kMyDinerChanged);
    EXPECT_EQ(Floor(first), TTexture::Get(kHoneyPlanks, 0));
    EXPECT_EQ(Floor(*second), TTexture::Get(kHoneyPlanks, 0));
    EXPECT_NE(second->GetTable(3), nullptr);

    // Going back to the default floor gives the second message type a visible change of its own to
    // prove.
    mSettings->SetMyDinerChoice(MD::kFloor, MD::kMyDinerDefaults[MD::kFloor], false);
    Post(TMyDinerWindowListener::kMyDinerScriptChanged);
    EXPECT_EQ(Floor(first), TTexture::Get(MD::kMyDinerDefaults[MD::kFloor], 0));
    EXPECT_EQ(Floor(*second), TTexture::Get(MD::kMyDinerDefaults[MD::kFloor], 0));

    // A closed window hears nothing more.
    delete second;
    mSettings->SetMyDinerChoice(MD::kFloor, kHoneyPlanks, false);
    // If the deleted window were still registered, this dispatch would call into freed memory. The
    // remaining window must still be served.
    Post(TMyDinerWindowListener::kMyDinerChanged);
    EXPECT_EQ(Floor(first), TTexture::Get(kHoneyPlanks, 0));
}

// A screen's script makes the window by its type name and it shows the live diner at once.
TEST_F(MyDinerWindowTest, AScreenMakesItByItsTypeName) {
    mSettings->CreateMyDiner("Mine");
    // The type names have to be registered before the script can use MyDinerWindow.
    RegisterGameWindowTypes();
    TModalWindow* modal = new TModalWindow();
    modal->SetName("dinerscreen");
    Windows()->PushModal(modal);
    testing::internal::CaptureStderr();
    Windows()->DoLuaString(modal,
                           "MakeDialog({ MyDinerWindow({ name = 'diner', w = 200, h = 150 }) })");
    // The text is thrown away, but the call is needed because it ends the capture and gives stderr
    // back.
    testing::internal::GetCapturedStderr();
    // The child is found by the name the script gave it. Nothing here calls InitAssets or Refresh,
    // so the live diner checked below must come from making the window.
    TMyDinerWindow* window = TWindow::GetCast<TMyDinerWindow>(modal->GetChildWindow("diner", -1));
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<MD*>(window->GetRestaurant()), nullptr);
    EXPECT_NE(window->GetTable(0), nullptr);
    EXPECT_EQ(Current(), "medieval");
    Windows()->_PopModal();
}

TEST_F(MyDinerWindowTest, TheLiveDinerIsDrawnAtTheWindowsScale) {
    mSettings->CreateMyDiner("Mine");
    TMyDinerWindow window;
    window.SetWindowSize(200, 150);
    Init(window);
    EXPECT_EQ(mMessages.find("missing"), std::string::npos) << mMessages;
    EXPECT_EQ(mMessages.find("does not load"), std::string::npos) << mMessages;
    ASSERT_NE(window.GetRestaurant(), nullptr);
    TRenderer* renderer = TRenderer::GetInstance();
    // Three rounds of 0.016 s run the pending draw tasks and then the update, before anything is
    // measured.
    for (int i = 0; i < 3; ++i) {
        TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kContextDraw);
        window.GetRestaurant()->Update(0.016f);
    }
    // The sizes are 200 by 150 and 400 by 300. The same live diner is drawn at both without a new
    // Init, so the scale must follow the window's size.
    for (int width : {200, 400}) {
        window.SetWindowSize(width, width * 3 / 4);
        ASSERT_TRUE(renderer->BeginDraw(false));
        // With the whole 800 by 600 frame cleared to black, a pixel that is not black was drawn by
        // the window.
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        window.Draw();
        // Draw must leave the shared draw scale at 1, or whatever is drawn next would be scaled as
        // well.
        EXPECT_FLOAT_EQ(mSettings->mDrawScale, 1.0f);
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        // The frame is stored row by row: pixel (197, 147) is at index 147 * 800 + 197 = 117797.
        auto at = [&](int x, int y) { return frame[size_t(y) * 800 + size_t(x)]; };
        int const w = width, h = width * 3 / 4;
        // The floor fills the miniature to its corners and nothing is drawn beyond it.
        EXPECT_FALSE(Black(at(w - 3, h - 3))) << width;
        EXPECT_FALSE(Black(at(2, h - 3))) << width;
        EXPECT_TRUE(Black(at(w + 3, h / 2))) << width;
        EXPECT_TRUE(Black(at(w / 2, h + 3))) << width;
        std::vector<TColor32> corner;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                TColor32 pixel = at(x, y);
                // The picture is written opaque, whatever alpha the frame holds.
                pixel.SetAlpha(255);
                corner.push_back(pixel);
            }
        }
        // Each width has its own file name, so the second pass does not overwrite the first
        // picture.
        EXPECT_TRUE(qztest::WritePng(qztest::ArtifactPath(width == 200 ? "mydiner_window.png"
                                                                       : "mydiner_window_400.png"),
                                     w, h, corner));
        renderer->EndDraw(true);
    }
}

}  // namespace
