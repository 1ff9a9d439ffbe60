// Text windows made from Lua tables: label resolution through the string table, font
// defaults, zero-sized windows, and links whose target is not a button.
#include "ui/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "files/string_table.h"
#include "graphics/text_graphic.h"
#include "widget_fixture.h"

// Makes text windows from Lua table strings inside the fixture's panel and reads back their text,
// font and size without drawing a frame. SetUp loads the string sheet first, because a label is
// resolved while its window is being made. The lookup switch and gCurrentDefaultStyle are shared
// state that a new window reads, so a test sets them before it calls Text().
class TextWindowTest : public qztest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::ifstream in(qztest::DataPath("xml/strings.xml"));
        std::stringstream sheet;
        sheet << in.rdbuf();
        mPlatform->GetStringTable()->MergeSheet(sheet.str());  // NAME is "Ann"
    }
    TText* Text(std::string const& table) { return Make(mPanel, new TText(false), table); }
};

// With lookup on, a leading # is dropped and the rest is shown literally, so "#NAME" gives "NAME"
// and not "Ann". An unknown key such as "3.5x" shows as "#####". With lookup off, the label is
// kept whole, # included.
TEST_F(TextWindowTest, LabelsResolveThroughTheStringTableWhileLookupIsOn) {
    struct Case {
        bool lookup;
        char const* label;
        char const* shown;
    } const cases[] = {
        {true, "#NAME", "NAME"},
        {true, "#", ""},
        {true, "3.50", "3.50"},
        {true, "12", "12"},
        {true, "NAME", "Ann"},
        {true, "3.5x", "#####"},  // not only digits and points: a key
        {false, "#NAME", "#NAME"},
        {false, "NAME", "NAME"},
    };
    for (Case const& c : cases) {
        mManager->EnableStringTable(c.lookup);
        testing::internal::CaptureStderr();
        TText* text = Text(std::string("{name = 't', w = 100, h = 20, label = '") + c.label +
                           "'}");
        // Ends the capture and discards its text; gtest allows one stderr capture at a time, so
        // the next round could not start without this.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(text->GetText(), str(c.shown)) << c.label;
        // Looking the setting up leaves it as it was.
        EXPECT_EQ(Script()->IsStringTableEnabled(), c.lookup);
    }
}

TEST_F(TextWindowTest, FontComesFromTheStyleWithDefaults) {
    EXPECT_EQ(Text("{w = 100, h = 20}")->GetTextGraphic()->GetFont(), str("__DEFAULT"));
    EXPECT_EQ(Text("{w = 100, h = 20, font = {'fonts/serif.mvec'}}")->GetTextGraphic()->GetFont(),
              str("fonts/serif.mvec"));
    // The default style's font applies too.
    Run("gCurrentDefaultStyle = {font = {'fonts/inherited.mvec', 0}}");
    EXPECT_EQ(Text("{w = 100, h = 20}")->GetTextGraphic()->GetFont(),
              str("fonts/inherited.mvec"));
    Run("gCurrentDefaultStyle = nil");
}

TEST_F(TextWindowTest, ZeroSizedTextStaysInert) {
    mManager->EnableStringTable(true);
    // One zero dimension is enough: the second table is 100 wide, yet gives the same size(0,0)
    // message. The label in it is already resolved to 'Ann'.
    for (char const* table : {"{name = 'tiny', label = 'NAME'}",
                              "{name = 'tiny', label = 'NAME', w = 100, h = 0}"}) {
        testing::internal::CaptureStderr();
        TText* text = Text(table);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "ERROR: Attempting to create text window of size(0,0): named 'tiny', "
                      "label 'Ann'"),
                  std::string::npos)
            << table;
        EXPECT_EQ(text->GetTextGraphic(), nullptr);
        text->SetText("changed");
        EXPECT_EQ(text->GetText(), str(""));
        EXPECT_EQ(text->GetLineCount(), 0);
        // Starts non-zero, so the zeros expected below prove that GetTextBounds writes the
        // rectangle.
        TRect bounds(1, 2, 3, 4);
        text->GetTextBounds(&bounds);
        EXPECT_EQ(qztest::RectText(bounds), "0,0,0,0");
        EXPECT_FALSE(text->OnMouseDown(TPoint(1, 1)));
        EXPECT_FALSE(text->OnMouseMove(TPoint(1, 1)));
        // Passes simply by returning, as there is no text graphic to scroll.
        text->SetScroll(1, 0);
    }
    TText direct(true);
    EXPECT_TRUE(direct.GetFlags() & 0x4u);
    // A refused Create leaves the object usable: the same window succeeds next at 10 by 10.
    EXPECT_FALSE(direct.Create("x", 0, 10, 0, TText::kDefaultFont, 12, TColor()));
    EXPECT_TRUE(direct.Create("x", 10, 10, 0, TText::kDefaultFont, 12, TColor()));
    EXPECT_EQ(direct.GetText(), str("x"));
    EXPECT_EQ(direct.GetWindowWidth(), 10u);
}
