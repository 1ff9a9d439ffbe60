// The full-screen option on a real window, on an X server of this test's own (full screen
// at 800 x 600 has no display mode there and shows the letterboxed frame).
#include <SDL.h>
#include <gtest/gtest.h>

#include "profile_fixture.h"
#include "frontend/text_drop_button.h"
#include "support/private_x_server.h"
#include "ui/modal_window.h"

namespace {

class ProfileDisplay : public qztest::ProfileTest {
protected:
    static void SetUpTestSuite() { sServer = new TPrivateXServer("1280x800x24"); }
    static void TearDownTestSuite() {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(sServer->Display().empty()) << "Xvfb did not start";
        ProfileTest::SetUp();
    }

    static TPrivateXServer* sServer;
};

TPrivateXServer* ProfileDisplay::sServer = nullptr;

TEST_F(ProfileDisplay, StartsWindowedTogglesAndUpdatesTheButton) {
    TSettings* s = Create();
    s->mPrefs->SetInt("fullscreen", 0, -1, true);
    s->InitGameToSettings();
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_FALSE(s->IsFullScreen());
    EXPECT_FLOAT_EQ(Sound()->GetVolume(1002), 0.5f);

    EXPECT_TRUE(s->ToggleFullScreen());
    EXPECT_TRUE(s->IsFullScreen());
    EXPECT_EQ(OnDisk("fullscreen", -1), "1");

    // A dialog with a "fullscreen" drop button somewhere below its top.
    TModalWindow* dialog = new TModalWindow();
    TWindow* panel = new TWindow();
    TTextDropButton* button = new TTextDropButton();
    button->SetName("fullscreen");
    ASSERT_TRUE(dialog->AdoptChild(panel, false));
    ASSERT_TRUE(panel->AdoptChild(button, false));
    Windows()->PushModal(dialog);
    EXPECT_FALSE(button->IsOn());

    // The system switched back to a window behind the game's back.
    ASSERT_TRUE(TPlatform::GetInstance()->SetFullscreen(false));
    s->UpdateFullScreen();
    EXPECT_EQ(OnDisk("fullscreen", -1), "0");
    EXPECT_FALSE(button->IsOn());
    ASSERT_TRUE(TPlatform::GetInstance()->SetFullscreen(true));
    s->UpdateFullScreen();
    EXPECT_EQ(OnDisk("fullscreen", -1), "1");
    EXPECT_TRUE(button->IsOn());

    EXPECT_TRUE(s->ToggleFullScreen());
    EXPECT_FALSE(s->IsFullScreen());
    EXPECT_EQ(OnDisk("fullscreen", -1), "0");

    // A plain button of that name is not the game's drop button: it is left alone.
    button->SetName("other");
    TButton* plain = new TButton();
    plain->SetName("fullscreen");
    ASSERT_TRUE(dialog->AdoptChild(plain, false));
    ASSERT_TRUE(TPlatform::GetInstance()->SetFullscreen(true));
    s->UpdateFullScreen();
    EXPECT_FALSE(plain->IsOn());
    EXPECT_TRUE(button->IsOn());  // as the last update left it
}

}  // namespace
