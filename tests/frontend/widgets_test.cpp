// The front end's small widgets as the game's scripts make them (after the game registered
// its window types), on the front end's test bed: the name field typed into through the
// window manager, counted on the real sound manager; the once-per-player popup over the real
// profile and the window script's own thread; the self-fitting text laid out with the game's
// real font; the developer log window built in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/auto_fit_text.h"
#include "frontend/delayed_popup.h"
#include "frontend/frontend_fixture.h"
#include "frontend/game_window_types.h"
#include "frontend/log_window.h"
#include "frontend/text_edit_extra.h"
#include "graphics/text_graphic.h"
#include "lua/lua_table.h"
#include "support/ogg_tools.h"
#include "ui/button.h"
#include "ui/window_style.h"

namespace {

std::string ReadWhole(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class WidgetsTest : public qztest::FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        std::string font = ReadWhole(QZ_SOURCE_DIR "/assets/fonts/default.mvec");
        ASSERT_FALSE(font.empty());
        mPlatform.WriteAsset("fonts/default.mvec", font);
        RegisterGameWindowTypes();
    }

    // The keystroke sound: a real Ogg tone, long enough to be playing still when counted.
    void MakeKeystrokeSound() {
        std::string path = mPlatform.AssetPath(TTextEditExtra::kKeystrokeSound);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(qztest::MakeTone(path, 22050, 1, 3.0)) << "sox or oggenc failed";
        mPlatform.Rescan();
    }

    // A dialog over the whole frame with the windows the Lua list makes.
    TModalWindow* Screen(std::string const& windows) {
        TModalWindow* dialog = PushDialog("screen");
        dialog->SetWindowPos(0, 0);
        dialog->SetWindowSize(800, 600);
        Windows()->DoLuaString(dialog, str(("MakeDialog({" + windows + "})").c_str()));
        return dialog;
    }

    void Send(int type, int parameter, int x = 0, int y = 0) {
        TEvent event(type, parameter, TPoint(x, y), 0);
        Windows()->HandleEvent(&event);
    }
    // Characters as the platform delivers them in the shipped mode: one code point each.
    void Type(std::string const& text) {
        for (size_t i = 0; i < text.size();) {
            unsigned char lead = static_cast<unsigned char>(text[i]);
            size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            Send(TEvent::kUnicodeChar, int(str::to_utf32(text.c_str() + i)));
            i += bytes;
        }
    }
    void Key(int code) { Send(TEvent::kKeyDown, code); }
    void Click(TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        Send(TEvent::kMouseMove, 0, x, y);
        Send(TEvent::kMouseDown, 0, x, y);
        Send(TEvent::kMouseUp, 0, x, y);
    }

    static bool Shown(TWindow* window) {
        return (window->GetFlags() & TWindow::kWindowEnabled) != 0;
    }
    static std::string Text(TTextEdit* field) { return field->GetText().c_str(); }
    size_t Sounds() { return Sound()->GetStreamCount(); }
};

// The name field with a prompt that the first key or click clears and an OK button that
// follows the text, in both the byte mode and the UTF-8 mode.
std::string Field(bool utf8, char const* extra) {
    return std::string("TextEdit({ name = 'field', x = 20, y = 20, w = 400, h = 40, "
                       "font = { 'fonts/default.mvec', 20 }, utf8 = ") +
           (utf8 ? "true" : "false") + ", " + extra + " }), " +
           "Text({ name = 'ok', x = 20, y = 80, w = 60, h = 30, label = '#OK' })";
}

TEST_F(WidgetsTest, APromptGoesWithTheFirstKeyAndTheButtonFollowsTheText) {
    MakeKeystrokeSound();
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "utf8" : "bytes");
        TModalWindow* screen = Screen(Field(
            utf8, "label = 'Your name', clearinitial = true, enablewindow = 'ok', length = 12"));
        TTextEditExtra* field =
            TWindow::GetCast<TTextEditExtra>(screen->GetChildWindow("field", -1));
        TWindow* ok = screen->GetChildWindow("ok", -1);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(ok, nullptr);
        Windows()->SetFocus(field);
        EXPECT_EQ(Text(field), "Your name");

        // The first letter is the only character afterwards; one click per letter taken.
        size_t before = Sounds();
        Type("B");
        EXPECT_EQ(Text(field), "B");
        EXPECT_TRUE(Shown(ok));
        Type("ob");
        EXPECT_EQ(Text(field), "Bob");
        EXPECT_EQ(Sounds(), before + 3);

        // Delete that leaves a letter keeps the button; backspace of the last hides it.
        Key(TEvent::kLeft);
        Key(TEvent::kDelete);
        EXPECT_EQ(Text(field), "Bo");
        EXPECT_TRUE(Shown(ok));
        Type("\b");
        EXPECT_TRUE(Shown(ok));
        Type("\b");
        EXPECT_EQ(Text(field), "");
        EXPECT_FALSE(Shown(ok));
        EXPECT_EQ(Sounds(), before + 3) << "editing keys make no click";
        // A backspace on the empty field changes nothing.
        Type("\b");
        EXPECT_FALSE(Shown(ok));

        // A non-ASCII letter reaches the filter as a blank in UTF-8 mode and counts like any
        // letter; the byte mode refuses it before the filter, silently.
        Type("\xc3\xa9");
        EXPECT_EQ(Text(field), utf8 ? "\xc3\xa9" : "");
        EXPECT_EQ(Shown(ok), utf8);
        EXPECT_EQ(Sounds(), before + (utf8 ? 4 : 3));
        Type("\b");
        EXPECT_EQ(Text(field), "");
        EXPECT_FALSE(Shown(ok)) << "the last character went, whatever its bytes";

        // Delete that takes the last letter hides the button too: it never stands beside an
        // empty field.
        Type("A");
        ASSERT_TRUE(Shown(ok));
        Key(TEvent::kLeft);
        Key(TEvent::kDelete);
        EXPECT_EQ(Text(field), "");
        EXPECT_FALSE(Shown(ok));
        Windows()->PopModal("screen");
    }
}

TEST_F(WidgetsTest, TheFirstClickOrAnyFirstKeyOnlyClearsThePrompt) {
    MakeKeystrokeSound();
    struct Case {
        char const* what;
        bool utf8;
        char const* extra;
        std::string first;  // "click", or keys typed
        char const* text;   // afterwards
        bool okShown;
        size_t sounds;
    } const cases[] = {
        {"click", false, "", "click", "", false, 0},
        {"click", true, "", "click", "", false, 0},
        // A first backspace clears the prompt and leaves no button beside the empty field.
        {"backspace", false, "", "\b", "", false, 0},
        {"backspace", true, "", "\b", "", false, 0},
        // A prompt longer than the limit does not take the first letter's place (an ASCII
        // letter the engine offers twice, so a non-ASCII one shows it).
        {"long prompt", true, "length = 5", "\xc3\x89", "\xc3\x89", true, 1},
        {"long prompt", false, "length = 5", "Z", "Z", true, 1},
        // Without the flag the field is the engine's: the text stays and is typed onto.
        {"no prompt", true, "clearinitial = false, length = 24", "ie", "Your nameie", true, 2},
        {"no prompt", false, "clearinitial = false, length = 24", "click", "Your name", true,
         0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.utf8 ? " utf8" : " bytes"));
        std::string extra = std::string("label = 'Your name', enablewindow = 'ok', ") +
                            (std::string(c.extra).find("clearinitial") == std::string::npos
                                 ? "clearinitial = true, "
                                 : "") +
                            c.extra;
        TModalWindow* screen = Screen(Field(c.utf8, extra.c_str()));
        TTextEditExtra* field =
            TWindow::GetCast<TTextEditExtra>(screen->GetChildWindow("field", -1));
        ASSERT_NE(field, nullptr);
        TWindow* ok = screen->GetChildWindow("ok", -1);
        size_t before = Sounds();
        if (c.first == "click") {
            Click(field);
            Click(field);  // a second click is the engine's again
        } else {
            Windows()->SetFocus(field);
            Type(c.first);
        }
        EXPECT_EQ(Text(field), c.text);
        EXPECT_EQ(Shown(ok), c.okShown);
        EXPECT_EQ(Sounds(), before + c.sounds);
        if (c.first == "click") {
            EXPECT_EQ(Windows()->GetFocus(), field) << "the click gives the field the keyboard";
            Type("x");
            EXPECT_EQ(Text(field), std::string(c.text) + "x");
        }
        Windows()->PopModal("screen");
    }
}

TEST_F(WidgetsTest, AFullFieldRefusesAKeySilently) {
    MakeKeystrokeSound();
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "utf8" : "bytes");
        TModalWindow* screen = Screen(Field(utf8, "enablewindow = 'ok', length = 4"));
        TTextEditExtra* field =
            TWindow::GetCast<TTextEditExtra>(screen->GetChildWindow("field", -1));
        TWindow* ok = screen->GetChildWindow("ok", -1);
        ASSERT_NE(field, nullptr);
        Windows()->SetFocus(field);
        // The byte mode takes limit - 1 bytes, the UTF-8 mode limit characters.
        std::string const full = utf8 ? "abcd" : "abc";
        Type(full);
        ASSERT_EQ(Text(field), full);
        size_t before = Sounds();
        ok->SetFlags(ok->GetFlags() & ~TWindow::kWindowEnabled);
        Type("e");
        EXPECT_EQ(Text(field), full);
        EXPECT_EQ(Sounds(), before) << "a refused key makes no click";
        EXPECT_FALSE(Shown(ok)) << "a refused key leaves the button alone";
        Windows()->PopModal("screen");
    }
}

TEST_F(WidgetsTest, NoSoundAndNoWindowOfTheNameAreNoErrors) {
    // The sound is not there: its load says so once, and typing still types.
    testing::internal::CaptureStderr();
    TModalWindow* screen = Screen(Field(true, "enablewindow = 'nothere'"));
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(TTextEditExtra::kKeystrokeSound), std::string::npos) << errors;
    TTextEditExtra* field = TWindow::GetCast<TTextEditExtra>(screen->GetChildWindow("field", -1));
    ASSERT_NE(field, nullptr);
    Windows()->SetFocus(field);
    size_t before = Sounds();
    testing::internal::CaptureStderr();
    Type("ab\b");
    errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Text(field), "a");
    EXPECT_EQ(Sounds(), before);
    EXPECT_EQ(errors, "") << "no line per key";
}

// Typed text is the player's: markup and Lua in it stay characters of the field.
TEST_F(WidgetsTest, TypedTextOnlyEverReachesTheFieldsText) {
    TModalWindow* screen = Screen(Field(true, "length = 40"));
    TTextEditExtra* field = TWindow::GetCast<TTextEditExtra>(screen->GetChildWindow("field", -1));
    ASSERT_NE(field, nullptr);
    Windows()->SetFocus(field);
    Lua("gTyped = 0");
    std::string const typed = "'); gTyped = 1 --<b>";
    Type(typed);
    EXPECT_EQ(Text(field), typed);
    EXPECT_EQ(Lua("return gTyped"), "0");
}

class DelayedPopupTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        Create();
        mPlatform.WriteAsset("scripts/menu.lua",
                             "MakeDialog({ DelayedPopup({ name = 'later', condition = 'firsttip', "
                             "dialog = gTipDialog }) })");
        mPlatform.WriteAsset("scripts/tip.lua",
                             "MakeDialog({ Text({ name = 'tiptext', w = 100, h = 20, "
                             "label = '#Tip' }) })");
    }
    void TearDown() override {
        // Closes every screen the window script's thread opened.
        while (Windows()->GetTopModalWindow() != mScreen) {
            Windows()->_PopModal();
        }
        WidgetsTest::TearDown();
    }

    // Opens the menu as the game does, from the window script's thread, and lets its first
    // frame pass; the name of the top screen afterwards.
    std::string VisitMenu(std::string const& dialog) {
        Lua("gTipDialog = " + std::string(LuaQuoted(str(dialog.c_str())).c_str()));
        Windows()->GetScript()->DoLuaString("return function() DoModal('scripts/menu.lua') end",
                                            -1, 0);
        TWindow* menu = Windows()->GetTopModalWindow();
        EXPECT_NE(menu->GetChildWindow("later", -1), nullptr);
        for (int frame = 0; frame < 3; ++frame) {
            mTimer.Advance(20);
            Send(TEvent::kIdle, 0);
        }
        TWindow* top = Windows()->GetTopModalWindow();
        return top == menu ? "menu" : top->GetChildWindow("tiptext", -1) ? "tip" : "other";
    }
    void CloseAll() {
        while (Windows()->GetTopModalWindow() != mScreen) {
            Windows()->_PopModal();
        }
        Send(TEvent::kIdle, 0);
    }
};

TEST_F(DelayedPopupTest, TheDialogOpensOncePerPlayerAlsoAfterARestart) {
    gSettings->CreateNewUser("Ann");
    EXPECT_EQ(VisitMenu("scripts/tip.lua"), "tip");
    EXPECT_FALSE(gSettings->GetBoolSetting("firsttip", true));
    CloseAll();
    EXPECT_EQ(VisitMenu("scripts/tip.lua"), "menu");
    CloseAll();

    // The profile saves the setting at its end; the next start knows it.
    Restart();
    int ann = gSettings->GetCurrentUser();
    EXPECT_EQ(S(gSettings->GetCurrentUserName()), "Ann");
    EXPECT_EQ(VisitMenu("scripts/tip.lua"), "menu");
    CloseAll();

    // Another player sees it once too; Ann still not.
    gSettings->CreateNewUser("Bob");
    EXPECT_EQ(VisitMenu("scripts/tip.lua"), "tip");
    CloseAll();
    EXPECT_EQ(VisitMenu("scripts/tip.lua"), "menu");
    CloseAll();
    gSettings->SetCurrentUser(ann, true);
    EXPECT_EQ(VisitMenu("scripts/tip.lua"), "menu");
}

TEST_F(DelayedPopupTest, ADialogNameIsOnlyEverAName) {
    gSettings->CreateNewUser("Ann");
    // An empty name opens nothing and says so once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(VisitMenu(""), "menu");
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("DelayedPopup 'later': no dialog to open"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Lua"), std::string::npos) << errors;
    CloseAll();

    // Names with a quote, a backslash or a line end open the script of exactly that name, and
    // a statement hidden in the name does not run.
    Lua("gHidden = 0");
    for (std::string const name :
         {"scripts/it's.lua", "scripts/back\\slash.lua", "scripts/two\nlines.lua",
          "scripts/x.lua', (function() gHidden = 1 end)()) --"}) {
        SCOPED_TRACE(name);
        mPlatform.WriteAsset(name, "MakeDialog({ Text({ name = 'tiptext', w = 100, h = 20, "
                                   "label = '#Tip' }) })");
        gSettings->SetBoolSetting("firsttip", true);
        EXPECT_EQ(VisitMenu(name), "tip");
        CloseAll();
    }
    EXPECT_EQ(Lua("return gHidden"), "0");
}

class AutoFitTextTest : public WidgetsTest {
protected:
    TAutoFitText* Fit(int width, char const* font) {
        TModalWindow* screen = Screen(std::string("AutoFitText({ name = 'fit', w = ") +
                                      std::to_string(width) + ", h = 200, " + font + " })");
        return TWindow::GetCast<TAutoFitText>(screen->GetChildWindow("fit", -1));
    }
    // The text's line count when set at that size, measured on a plain text window of the
    // same width and font.
    int Lines(int width, int size, std::string const& text) {
        TText measure(false);
        measure.Create("", unsigned(width), 200, 0, "fonts/default.mvec", unsigned(size),
                       TColor(0, 0, 0, 1));
        measure.SetText(text.c_str());
        return measure.GetLineCount();
    }
};

TEST_F(AutoFitTextTest, TheFontShrinksTwoPointsAtATimeUntilTheTextFitsOnOneLine) {
    std::string const text = "Mushroom soup of the day";
    // The widest box in which the text needs two lines at 18 points but one at 16.
    int width = 0;
    for (int w = 100; w < 800 && !width; ++w) {
        if (Lines(w, 18, text) >= 2 && Lines(w, 16, text) == 1) {
            width = w;
        }
    }
    ASSERT_GT(width, 0);
    TAutoFitText* fit = Fit(width, "font = { 'fonts/default.mvec', 20 }");
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->GetFontSize(), 20);
    fit->SetText(text.c_str());
    EXPECT_EQ(S(fit->TText::GetText()), "<font size=\"16\">" + text + "</font>");
    EXPECT_EQ(fit->GetLineCount(), 1);

    // A text that fits at once keeps the style's font and gets no tag.
    fit->SetText("Soup");
    EXPECT_EQ(S(fit->TText::GetText()), "Soup");
    EXPECT_EQ(fit->GetLineCount(), 1);

    // One that never fits ends at the smallest size tried: 2 from an even size, 3 from an
    // odd one; also without a "font" table, at 20.
    std::string const endless = "Soup Soup Soup Soup Soup Soup Soup Soup Soup Soup Soup Soup";
    struct Case {
        char const* font;
        int size;
        char const* last;
    } const cases[] = {
        {"font = { 'fonts/default.mvec', 20 }", 20, "2"},
        {"font = { 'fonts/default.mvec', 17.9 }", 17, "3"},
        {"", 20, "2"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.font);
        TAutoFitText* narrow = Fit(4, c.font);
        ASSERT_NE(narrow, nullptr);
        EXPECT_EQ(narrow->GetFontSize(), c.size);
        narrow->SetText(endless.c_str());
        EXPECT_EQ(S(narrow->TText::GetText()),
                  std::string("<font size=\"") + c.last + "\">" + endless + "</font>");
    }
}

TEST_F(AutoFitTextTest, EveryTextStartsAtScaleOne) {
    // A window whose scale a script changed draws the next text at 1 again.
    class TScaled : public TAutoFitText {
    public:
        float Scale() const { return mScale; }
        void SetScale(float scale) { mScale = scale; }
    };
    TModalWindow* screen = Screen("");
    TScaled* fit = new TScaled();
    fit->SetName("fit");
    screen->AdoptChild(fit, false);
    fit->Create("", 300, 100, 0, "fonts/default.mvec", 20, TColor(0, 0, 0, 1));
    for (char const* text : {"Soup", "Soup of the day", ""}) {
        fit->SetScale(0.5f);
        fit->SetText(text);
        EXPECT_EQ(fit->Scale(), 1.0f) << text;
    }
}

TEST_F(WidgetsTest, TheLogWindowRecordsItsPartsAndColumnViewsAreNone) {
    TLogWindow* log = TWindow::GetCast<TLogWindow>(TLogWindowDynamicCreate());
    ASSERT_NE(log, nullptr);
    EXPECT_STREQ(log->GetTypeName(), "TLogWindow");
    EXPECT_NE(TWindow::GetCast<TModalWindow>(log), nullptr);
    Windows()->PushModal(log);
    log->SetName("devlog");
    // Built in code over a small script, as nothing in the game opens one.
    Lua("function LogParts() MakeDialog({ Text({ name = 'log', w = 300, h = 200, label = '#' }), "
        "Button({ name = 'hide', w = 20, h = 20 }), Button({ name = 'show', w = 20, h = 20 }), "
        "Button({ name = 'zoom', w = 20, h = 20 }) }) end");
    Windows()->DoLuaString(log, "LogParts()");
    lua_State* L = Windows()->GetScript()->GetState();
    lua_newtable(L);
    TLuaTable table(L);
    TWindowStyle style(&table);
    log->PostChildrenInit(style);
    EXPECT_EQ(log->GetLog(), TWindow::GetCast<TText>(log->GetChildWindow("log", -1)));
    EXPECT_NE(log->GetLog(), nullptr);
    EXPECT_EQ(log->GetHide(), TWindow::GetCast<TButton>(log->GetChildWindow("hide", -1)));
    EXPECT_EQ(log->GetShow(), TWindow::GetCast<TButton>(log->GetChildWindow("show", -1)));
    EXPECT_EQ(log->GetZoom(), TWindow::GetCast<TButton>(log->GetChildWindow("zoom", -1)));
    EXPECT_NE(log->GetHide(), nullptr);
    EXPECT_NE(log->GetShow(), nullptr);
    EXPECT_NE(log->GetZoom(), nullptr);
    EXPECT_TRUE(log->GetColumnViews().empty());
    EXPECT_TRUE(log->OnTaskAnimate());
    EXPECT_TRUE(log->OnTaskAnimate()) << "it keeps redrawing";

    // No window is a column view, and its factory makes none.
    EXPECT_EQ(TColumnViewDynamicCreate(), nullptr);
    EXPECT_EQ(TWindow::CreateFromId(TColumnView::ClassId()), nullptr);
    for (TWindow* window : {static_cast<TWindow*>(log), log->GetChildWindow("log", -1),
                            static_cast<TWindow*>(mScreen)}) {
        EXPECT_EQ(TWindow::GetCast<TColumnView>(window), nullptr);
    }
    Windows()->PopModal("devlog");
}

}  // namespace
