// The window utilities as the scripts call them, through their Lua globals, on two modal
// windows of the window test bed: which window each search reaches, sliding and fading,
// text-edit limits that never split a character, closing modal windows, and a script file
// name holding a quote.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/fading_window.h"
#include "frontend/game_window_types.h"
#include "frontend/moving_window.h"
#include "frontend/ui_utilities.h"
#include "ui/button.h"
#include "ui/text.h"
#include "ui/text_edit.h"
#include "ui/window_fixture.h"

namespace {

class UtilitiesTest : public qztest::WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        UIUtilities::RegisterUtilities();
        mLower = Modal("lower");
        mToggle = new TButton();
        mToggle->SetName("toggle");
        mLower->AdoptChild(mToggle, false);
        mToggle->SetOn(true);
        mCaption = Named(new TText(false), mLower, "caption");
        mCaption->Create("", 100, 20, 0, TText::kDefaultFont, 12, TColor(0, 0, 0, 1));
        mEdit = Named(new TTextEdit(), mLower, "edit");
        mEdit->SetText("abcdefgh");
        mUpper = Modal("upper");
        Named(new TWindow(), mUpper, "plain");
        RegisterGameWindowTypes();
        mManager->DoLuaString(mLower, "MakeDialog({ MovingWindow({ name = 'slider', x = 100, "
                                      "w = 50, h = 50, dirX = -1 }), FadingWindow({ name = "
                                      "'fader', lengthon = 100, lengthoff = 100 }) })");
        mSlider = TWindow::GetCast<TMovingWindow>(mLower->GetChildWindow("slider", -1));
        mFader = TWindow::GetCast<TFadingWindow>(mLower->GetChildWindow("fader", -1));
    }

    // One step of the slider's own timer: whether it went on (right) or off (left).
    bool Sliding(bool on) {
        int before = SliderLeft();
        mTimer.Advance(20);
        mPlatform->GetTaskList()->DoAll(TTask::kContextIdle);
        return on ? SliderLeft() > before : SliderLeft() < before;
    }
    int SliderLeft() {
        TRect rect;
        mSlider->GetWindowRect(&rect);
        return rect.left;
    }

    TModalWindow* Modal(char const* name) {
        TModalWindow* modal = new TModalWindow();
        modal->SetName(name);
        mManager->PushModal(modal);
        return modal;
    }
    template <class T>
    T* Named(T* window, TWindow* parent, char const* name) {
        window->SetName(name);
        parent->AdoptChild(window, false);
        return window;
    }
    // The Lua text's result as text ("nil" when it returns nothing).
    std::string Lua(std::string const& code) {
        lua_State* L = Script()->GetState();
        int top = lua_gettop(L);
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_settop(L, top);
            return "error: " + error;
        }
        std::string result = "nil";
        if (lua_gettop(L) > top) {
            if (lua_isboolean(L, -1)) {
                result = lua_toboolean(L, -1) ? "true" : "false";
            } else if (lua_isstring(L, -1)) {
                result = lua_tostring(L, -1);
            }
        }
        lua_settop(L, top);
        return result;
    }

    TModalWindow* mLower = nullptr;
    TModalWindow* mUpper = nullptr;
    TButton* mToggle = nullptr;
    TText* mCaption = nullptr;
    TTextEdit* mEdit = nullptr;
    TMovingWindow* mSlider = nullptr;
    TFadingWindow* mFader = nullptr;
};

TEST_F(UtilitiesTest, EachGlobalSearchesItsScope) {
    struct Case {
        char const* lua;
        char const* result;
        std::function<bool(UtilitiesTest*)> check;
    };
    Case const cases[] = {
        // The top modal window only.
        {"return GetChecked('toggle')", "false", nullptr},
        {"SetChecked('toggle', false)", "nil", [](UtilitiesTest* t) { return t->mToggle->IsOn(); }},
        {"return IsEnabled('caption')", "false", nullptr},
        {"return IsEnabled('plain')", "true", nullptr},
        // The top modal window, then the window it hangs on.
        {"SetWindowText('caption', 'Hello')", "nil",
         [](UtilitiesTest* t) { return std::string(t->mCaption->GetText().c_str()) == "Hello"; }},
        {"return GetWindowText('caption')", "Hello", nullptr},
        {"return GetLabelSafe('caption')", "Hello", nullptr},
        {"return GetWindowText('plain')", "", nullptr},
        {"return GetWindowText('missing')", "", nullptr},
        {"EnableWindow('caption', false)", "nil",
         [](UtilitiesTest* t) { return !(t->mCaption->GetFlags() & TWindow::kWindowEnabled); }},
        {"EnableWindow('caption', true)", "nil",
         [](UtilitiesTest* t) { return (t->mCaption->GetFlags() & TWindow::kWindowEnabled) != 0; }},
        // Anywhere under the root screen.
        {"return IsWindowOpen('toggle')", "true", nullptr},
        {"return IsWindowOpen('missing')", "false", nullptr},
        // Sliding and fading containers anywhere; a plain window of such a name is ignored.
        {"SlideMovingWindow('plain', true) FadeWindow('plain', true) "
         "return IsWindowFading('plain')",
         "false", nullptr},
        {"return IsWindowFading('missing')", "false", nullptr},
        {"SlideMovingWindow('slider', false)", "nil",
         [](UtilitiesTest* t) { return t->mSlider->mMoving && t->Sliding(false); }},
        {"SlideMovingWindow('slider', true)", "nil",
         [](UtilitiesTest* t) { return t->mSlider->mMoving && t->Sliding(true); }},
        {"return IsWindowFading('fader')", "false", nullptr},
        {"FadeWindow('fader', true) return IsWindowFading('fader')", "true",
         [](UtilitiesTest* t) { return t->mFader->IsFadingOff(); }},
        {"FadeWindow('fader', false) return IsWindowFading('fader')", "true",
         [](UtilitiesTest* t) { return !t->mFader->IsFadingOff(); }},
        // Text-edit limits: five of eight characters, the limit refusing more.
        {"SetTextEditLength('edit', 5) return GetWindowText('edit')", "abcde",
         [](UtilitiesTest* t) { return !t->mEdit->OnChar('x') || t->mEdit->GetText() == "abcde"; }},
        {"SetTextEditIllegals('edit', 'z')", "nil",
         [](UtilitiesTest* t) {
             t->mEdit->mLengthLimit = 100;
             t->mEdit->OnChar('z');
             return std::string(t->mEdit->GetText().c_str()) == "abcde";
         }},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Lua(c.lua), c.result) << c.lua;
        if (c.check) {
            EXPECT_TRUE(c.check(this)) << c.lua;
        }
    }
    // With the upper window gone, the lower one is searched first.
    mManager->PopModal("upper");
    EXPECT_EQ(Lua("return GetChecked('toggle')"), "true");
}

TEST_F(UtilitiesTest, TextEditLengthsCutOnCharacterBoundaries) {
    struct Case {
        char const* text;
        int length;
        char const* kept;
    };
    Case const cases[] = {
        {"abc", 5, "abc"},                  // shorter: only the limit is set
        {"abcd\xc3\xa9xyz", 5, "abcd"},     // "é" would be split after its first byte
        {"abcd\xc3\xa9xyz", 6, "abcd\xc3\xa9"},
        {"\xe2\x82\xac\xe2\x82\xac", 4, "\xe2\x82\xac"},  // two euro signs, three bytes each
        {"abc", 0, ""},
        {"abc", -2, ""},
    };
    for (Case const& c : cases) {
        mEdit->mLengthLimit = 100;
        mEdit->SetText(c.text);
        UIUtilities::SetTextEditLength("edit", c.length);
        EXPECT_EQ(std::string(mEdit->GetText().c_str()), c.kept) << c.text << " to " << c.length;
        EXPECT_EQ(mEdit->mLengthLimit, c.length);
    }
}

TEST_F(UtilitiesTest, ClosingModalWindows) {
    TModalWindow* third = Modal("third");
    Modal("fourth");
    Named(new TWindow(), third, "inthird");
    // A plain window of a modal window: everything above that modal window goes.
    UIUtilities::CloseWindowsUntil("inthird");
    EXPECT_EQ(mManager->GetTopModalWindow(), third);
    // A modal window itself.
    UIUtilities::CloseWindowsUntil("upper");
    EXPECT_EQ(mManager->GetTopModalWindow(), mUpper);
    UIUtilities::CloseWindowsUntil("missing");
    EXPECT_EQ(mManager->GetTopModalWindow(), mUpper);
    // A modal window without a name is popped by its id.
    TModalWindow* unnamed = Modal("");
    EXPECT_EQ(Lua("CloseNamedWindow('upper')"), "nil");
    EXPECT_EQ(mManager->GetTopModalWindow(), mLower);
    (void)unnamed;
    Modal("");
    EXPECT_EQ(Lua("CloseAllWindows()"), "nil");
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    EXPECT_TRUE(mScreen->GetChildren().empty());
}

TEST_F(UtilitiesTest, CloseAllWindowsWithOnlyTheRootStillEmptiesIt) {
    mManager->PopModal("lower");
    ASSERT_EQ(mManager->GetTopModalWindow(), mScreen);
    Named(new TWindow(), mScreen, "leftover");
    UIUtilities::CloseAllWindows();
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    EXPECT_TRUE(mScreen->GetChildren().empty());
}

TEST_F(UtilitiesTest, CloseInfoWindowsPopsDialogsAndTheOptionsAndDropsTheLogin) {
    TDialog* dialog = new TDialog();
    dialog->SetName("scripts/ok.lua");
    TModalWindow* options = Modal("scripts/options.lua");
    mManager->PushModal(dialog);
    TWindow* login = Named(new TWindow(), mUpper, "loginconnect");
    UIUtilities::CloseInfoWindows();
    EXPECT_EQ(mManager->GetTopModalWindow(), mUpper);
    EXPECT_EQ(login->GetParent(), nullptr);
    EXPECT_EQ(mUpper->GetChildWindow("loginconnect", -1), nullptr);
    (void)options;

    // A message box as DisplayDialog opens it, a plain modal window named by its script,
    // goes too; a name that only begins like one stays.
    mRoot.WriteFile("res/assets/scripts/ok.lua", "MakeDialog({ Window({ name = 'okbody' }) })");
    TFile::ScanForResources();
    Script()->DoLuaString(str("return function() DisplayDialog({ 'scripts/ok.lua' }) end"), -1,
                          0);
    ASSERT_EQ(mManager->GetTopModalWindow()->GetName(), str("scripts/ok.lua"));
    ASSERT_FALSE(mManager->GetTopModalWindow()->IsKindOf(TDialog::ClassId()));
    UIUtilities::CloseInfoWindows();
    EXPECT_EQ(mManager->GetTopModalWindow(), mUpper);
    TModalWindow* okay = Modal("scripts/okay.lua");
    UIUtilities::CloseInfoWindows();
    EXPECT_EQ(mManager->GetTopModalWindow(), okay);
}

TEST_F(UtilitiesTest, CreateChildPassesTheFileNameAsAValue) {
    mRoot.WriteFile("res/assets/scripts/o'brien.lua",
                    "MakeDialog({ Window({ name = 'made' }) })");
    TFile::ScanForResources();
    TWindow* host = Named(new TWindow(), mUpper, "host");
    EXPECT_EQ(Lua("CreateChild('host', \"scripts/o'brien.lua\")"), "nil");
    TWindow* made = host->GetChildWindow("made", -1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParent(), host);
    // A name written to break out of a quoted string runs nothing.
    testing::internal::CaptureStderr();
    Lua("CreateChild('host', \"x'); injected = 1; --\")");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lua("return tostring(injected)"), "nil");
    // A window that does not exist gets nothing.
    Lua("CreateChild('missing', \"scripts/o'brien.lua\")");
    EXPECT_EQ(mUpper->GetChildWindow("missing", -1), nullptr);
}

}  // namespace
