// Text fields made from Lua tables in a dialog, driven by real key and character events
// through the window manager: limits, UTF-8 mode, the glyph check against real font files,
// cursor keys, ignored characters, passwords, the blink, the focus chain and pasting.
#include "ui/text_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/string_table.h"
#include "graphics/text_graphic.h"
#include "support/mvec_image.h"
#include "widget_fixture.h"

namespace {

// Records what the filter is offered; refuses the types in mRefuse.
class TFilterProbe : public TTextEdit {
public:
    bool KeyHit(eKeyType type, char ch) override {
        mCalls.push_back("hit " + std::to_string(type) + " " + std::to_string(int(ch)));
        return mRefuse.count(type) ? false : TTextEdit::KeyHit(type, ch);
    }
    bool KeyHitUTF8(eKeyType type, unsigned codePoint) override {
        mCalls.push_back("utf8 " + std::to_string(type) + " " + std::to_string(codePoint));
        if (type == kKeyReturn && mAcceptReturn) {
            return true;
        }
        return TTextEdit::KeyHitUTF8(type, codePoint);
    }

    std::vector<std::string> mCalls;
    std::set<int> mRefuse;
    bool mAcceptReturn = false;
};

// A font with one box glyph per code.
std::string Font(std::vector<uint32_t> codes) {
    std::vector<qztest::TMvecGlyph> glyphs;
    for (uint32_t code : codes) {
        glyphs.push_back({code, 0.5f, 6.0f, 0.0f, 9.0f, 7.0f, {}});
    }
    return qztest::MvecImage(glyphs);
}

}  // namespace

class TextEditTest : public qztest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::vector<uint32_t> ascii;
        for (uint32_t c = 32; c < 127; ++c) {
            ascii.push_back(c);
        }
        ascii.push_back(0xE9);  // é
        mRoot.WriteFile("res/assets/fonts/field.mvec", Font(ascii));
        mRoot.WriteFile("res/assets/fonts/default.mvec", Font({0xDF}));  // ß
        TFile::ScanForResources();
    }

    TTextEdit* Field(std::string const& table, TWindow* parent = nullptr) {
        return Make(parent ? parent : mPanel, new TTextEdit(), table);
    }
    // Characters as the platform delivers them: one Unicode event each, to the focus.
    void Type(std::string const& text) {
        for (size_t i = 0; i < text.size();) {
            unsigned char lead = static_cast<unsigned char>(text[i]);
            size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            Send(TEvent::kUnicodeChar, 0, 0, int(str::to_utf32(text.c_str() + i)));
            i += bytes;
        }
    }
    void Key(int code, int modifiers = 0) { Send(TEvent::kKeyDown, 0, 0, code, modifiers); }
    // What the field shows: the text graphic's text.
    static std::string Shown(TTextEdit* field) { return field->TText::GetText().c_str(); }
    size_t Changes() {
        size_t count = 0;
        for (std::string const& line : Messages()) {
            count += line.rfind("dialog message 7 ", 0) == 0;
        }
        return count;
    }
};

TEST_F(TextEditTest, TheLimitCountsBytesOrCharacters) {
    struct Case {
        char const* table;
        char const* typed;
        char const* text;
        size_t changes;  // one per character taken
    } const cases[] = {
        // Nine bytes fit under the default limit of 10.
        {"{w = 200, h = 20}", "abcdefghij", "abcdefghi", 9},
        {"{w = 200, h = 20, length = 4}", "abcde", "abc", 3},
        // In UTF-8 mode the limit counts characters, whatever their bytes.
        {"{w = 200, h = 20, utf8 = true}", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                           "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 10},
        // Outside UTF-8 and password mode a character beyond ASCII is refused.
        {"{w = 200, h = 20}", "a\xc3\xa9z", "az", 2},
        {"{w = 200, h = 20, label = 'Ann'}", "ie", "Annie", 2},
    };
    for (Case const& c : cases) {
        TTextEdit* field = Field(std::string("{name = 'field', font = {'fonts/field.mvec'}, ") +
                                 (c.table + 1));
        mManager->SetFocus(field);
        Take();
        Type(c.typed);
        EXPECT_EQ(std::string(field->GetText().c_str()), c.text) << c.table;
        EXPECT_EQ(field->GetCursor(), str(c.text).length()) << c.table;
        EXPECT_EQ(Changes(), c.changes) << c.table;
    }
}

TEST_F(TextEditTest, CursorKeysBackspaceAndDeleteStepOverWholeCharacters) {
    TTextEdit* field = Field("{name = 'field', w = 200, h = 20, utf8 = true}");
    mManager->SetFocus(field);
    field->SetText("a\xc3\xa9" "b");
    EXPECT_EQ(field->GetCursor(), 4u);
    Take();
    struct Step {
        int key;  // a key code, or -1 for the backspace character
        unsigned cursor;
        char const* text;
    } const steps[] = {
        {TEvent::kLeft, 3, "a\xc3\xa9" "b"},
        {TEvent::kLeft, 1, "a\xc3\xa9" "b"},   // over both bytes of é
        {TEvent::kRight, 3, "a\xc3\xa9" "b"},
        {-1, 1, "ab"},                         // backspace takes both bytes
        {TEvent::kLeft, 0, "ab"},
        {TEvent::kLeft, 0, "ab"},              // at the start: refused, still handled
        {TEvent::kDelete, 0, "b"},
        {TEvent::kRight, 1, "b"},
        {TEvent::kRight, 1, "b"},
        {TEvent::kDelete, 1, "b"},             // at the end: nothing
        {-1, 0, ""},
        {-1, 0, ""},                           // nothing before the cursor
    };
    for (Step const& s : steps) {
        if (s.key < 0) {
            Type("\b");
        } else {
            Key(s.key);
        }
        EXPECT_EQ(field->GetCursor(), s.cursor) << s.key;
        EXPECT_EQ(std::string(field->GetText().c_str()), s.text) << s.key;
    }
    // Two backspaces took a character; the keys post nothing.
    EXPECT_EQ(Changes(), 2u);

    field->SetText("\xc3\xa9x");
    Key(TEvent::kLeft);
    Key(TEvent::kLeft);
    Key(TEvent::kDelete);
    EXPECT_EQ(std::string(field->GetText().c_str()), "x");
}

TEST_F(TextEditTest, KeysAreHandledUnlessAHotKeyModifierIsHeld) {
    TTextEdit* field = Field("{name = 'field', w = 200, h = 20}");
    TEvent plain(TEvent::kKeyDown, 'A', TPoint(), 0);
    EXPECT_TRUE(field->HandleEvent(&plain, false));
    for (int modifiers : {2, 4, 8}) {
        EXPECT_FALSE(field->OnKeyDown('A', unsigned(modifiers))) << modifiers;
    }
    EXPECT_TRUE(field->OnKeyDown('A', 1));  // shift is no hot key
    EXPECT_FALSE(field->OnKeyDown('a', 0));  // above 'Z'
}

TEST_F(TextEditTest, IgnoredCharactersAreSwallowedButCountAsEdits) {
    TTextEdit* field = Field("{name = 'field', w = 200, h = 20, ignore = ' -'}");
    mManager->SetFocus(field);
    Take();
    Type("a b-c");
    EXPECT_EQ(field->GetText(), str("abc"));
    EXPECT_EQ(Changes(), 5u);
}

TEST_F(TextEditTest, APasswordShowsOneStarPerByte) {
    TTextEdit* field = Field("{name = 'pin', w = 200, h = 20, password = true, "
                             "font = {'fonts/field.mvec'}}");
    Type("x");  // no focus: nothing reaches the field
    EXPECT_EQ(field->GetText(), str(""));
    mManager->SetFocus(field);
    Type("a\xc3\xa9" "b");
    mManager->SetFocus(nullptr);
    field->UpdateText();
    EXPECT_EQ(field->GetText(), str("a\xc3\xa9" "b"));
    EXPECT_EQ(Shown(field), "****");
}

TEST_F(TextEditTest, OnlyCharactersAFontCanDrawAreTaken) {
    TFilterProbe* field = Make(mPanel, new TFilterProbe(),
                               "{name = 'f', w = 200, h = 20, utf8 = true, "
                               "font = {'fonts/field.mvec'}}");
    mManager->SetFocus(field);
    Take();
    // é is in the field's font, ß only in the default font, € in neither.
    Type("\xc3\xa9\xc3\x9f\xe2\x82\xac");
    EXPECT_EQ(field->GetText(), str("\xc3\xa9\xc3\x9f"));
    EXPECT_EQ(field->GetCursor(), 4u);
    EXPECT_EQ(Changes(), 2u);
    EXPECT_EQ(field->mCalls, (std::vector<std::string>{
                                 "utf8 0 233", "hit 0 32", "utf8 0 223", "hit 0 32",
                                 // The refusal is offered as a notice.
                                 "utf8 0 8364", "utf8 5 8364", "hit 5 32"}));

    // Return and Tab are refused unless a subclass takes them; a full field offers the notice.
    field->mCalls.clear();
    EXPECT_FALSE(field->OnUTF8Char("\r"));
    field->mAcceptReturn = true;
    EXPECT_TRUE(field->OnUTF8Char("\r"));
    field->mLengthLimit = 2;
    EXPECT_FALSE(field->OnUTF8Char("x"));
    field->mRefuse = {TTextEdit::kKeyMove};
    EXPECT_FALSE(field->OnUTF8Char("\b"));
    EXPECT_EQ(field->GetText(), str("\xc3\xa9\xc3\x9f"));
    EXPECT_EQ(field->mCalls,
              (std::vector<std::string>{"utf8 2 13", "hit 2 13", "utf8 2 13", "utf8 0 120",
                                        "hit 5 120", "hit 1 8"}));
}

TEST_F(TextEditTest, TypedMarkupShowsAsTyped) {
    TTextEdit* field = Field("{name = 'field', w = 200, h = 20, length = 20}");
    mManager->SetFocus(field);
    Type("<b>a\\");
    mManager->SetFocus(nullptr);
    field->UpdateText();
    EXPECT_EQ(field->GetText(), str("<b>a\\"));
    EXPECT_EQ(Shown(field), "\\<b>a\\\\");
    // Laid out as five visible characters on one line.
    EXPECT_EQ(field->GetLineCount(), 1);
    TRect bounds;
    field->GetTextBounds(&bounds);
    TTextGraphic* plain = TTextGraphic::Create("Xb>a\\", 200, 20, 0, "__DEFAULT", 16,
                                               TColor(1, 1, 1, 1));
    TRect plainBounds;
    plain->GetTextBounds(&plainBounds, 1);
    TTextGraphic::Destroy(plain);
    EXPECT_GT(bounds.right - bounds.left, 0);
    EXPECT_NEAR(bounds.right - bounds.left, plainBounds.right - plainBounds.left, 12);
}

// The field is one line: a character that would wrap the text is refused as one past the
// limit, typed or pasted, counted on what the field shows.
TEST_F(TextEditTest, ACharacterThatWouldWrapTheTextIsRefused) {
    // Whether the text lays out on one line of a field 60 pixels wide.
    auto oneLine = [](std::string const& text) {
        TTextGraphic* graphic = TTextGraphic::Create(text.c_str(), 60, 20, 0, "fonts/field.mvec",
                                                     16, TColor(1, 1, 1, 1));
        bool fits = graphic->GetLineCount() <= 1;
        TTextGraphic::Destroy(graphic);
        return fits;
    };
    for (bool password : {false, true}) {
        TFilterProbe* field = Make(mPanel, new TFilterProbe(),
                                   std::string("{name = 'f', w = 60, h = 20, length = 40, "
                                               "utf8 = true, font = {'fonts/field.mvec'}, "
                                               "password = ") +
                                       (password ? "true" : "false") + "}");
        mManager->SetFocus(field);
        Take();
        Type("abcdefghijklmnopqrstuvwxyz");
        std::string text = field->GetText().c_str();
        ASSERT_GT(text.size(), 2u) << password;
        EXPECT_LT(text.size(), 26u) << password;
        EXPECT_EQ(text, std::string("abcdefghijklmnopqrstuvwxyz").substr(0, text.size()));
        EXPECT_TRUE(oneLine(text)) << text;
        EXPECT_FALSE(oneLine(text + "a")) << text;
        EXPECT_EQ(field->GetLineCount(), 1) << password;
        EXPECT_EQ(Changes(), text.size()) << password;
        // Each refusal was offered as the notice of a full field.
        std::string const next = std::to_string(int('a' + text.size()));
        auto notice = std::find(field->mCalls.begin(), field->mCalls.end(), "hit 5 " + next);
        EXPECT_NE(notice, field->mCalls.end()) << password;
        // Room again after a backspace, in the middle as at the end.
        Type("\b");
        Key(TEvent::kLeft);
        Type("Z");
        EXPECT_EQ(field->GetText().length(), text.size()) << password;
        EXPECT_FALSE(field->OnUTF8Char("Y"));
        mManager->SetFocus(nullptr);
    }
    // A pasted text is cut to what fits on the line.
    TTextEdit* pasted = Field("{name = 'p', w = 60, h = 20, length = 40, "
                              "font = {'fonts/field.mvec'}}");
    EXPECT_TRUE(pasted->Paste("abcdefghijklmnopqrstuvwxyz"));
    std::string text = pasted->GetText().c_str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, std::string("abcdefghijklmnopqrstuvwxyz").substr(0, text.size()));
    EXPECT_TRUE(oneLine(text)) << text;
    EXPECT_FALSE(oneLine(text + "a")) << text;
    EXPECT_EQ(pasted->GetCursor(), text.size());
}

TEST_F(TextEditTest, TheCursorBlinksOnlyInTheFocusedField) {
    TTextEdit* field = Field("{name = 'field', w = 200, h = 20, label = 'ab'}");
    TTextEdit* other = Field("{name = 'other', w = 200, h = 20, y = 30}");
    mManager->SetFocus(field);
    field->OnKeyDown(TEvent::kLeft, 0);
    // Animation steps every 200 ms: the cursor shows in the second half of each 800.
    std::string seen;
    for (int step = 0; step < 8; ++step) {
        mTimer.Advance(200);
        Send(TEvent::kIdle);
        seen += field->IsCursorShown() ? "S" : "-";
        EXPECT_EQ(Shown(field), field->IsCursorShown() ? "a<cursor>b" : "ab");
        EXPECT_EQ(Shown(other), "");
        EXPECT_FALSE(other->IsCursorShown());
    }
    EXPECT_EQ(seen, "--S---S-");
    EXPECT_EQ(field->GetText(), str("ab"));
}

TEST_F(TextEditTest, TabCyclesTheFieldsOfTheDialogInTheirOrder) {
    TTextEdit* first = Field("{name = 'first', w = 100, h = 20}");
    TTextEdit* second = Field("{name = 'second', w = 100, h = 20}", mDialog);
    qztest::TProbe* box = Child(mDialog, "box", 0, 100, 200, 100);
    TTextEdit* third = Field("{name = 'third', w = 100, h = 20}", box);
    ASSERT_TRUE(first->GetFocusChain());
    EXPECT_EQ(first->GetFocusChain(), third->GetFocusChain());
    EXPECT_EQ(*first->GetFocusChain(), (TTextEdit::TFocusChain{first, second, third}));

    // Key events carry the pointer's place: here it rests on the second field, where an
    // unhandled Tab would travel next.
    mManager->SetFocus(third);
    Take();
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        Type("\t");
        order.push_back(mManager->GetFocus()->GetName().c_str());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "first"}));
    // Tab is no edit: nothing is posted.
    EXPECT_EQ(Changes(), 0u);

    // A field that goes leaves the chain.
    box->OrphanChild(third);
    mManager->SafeDestroyWindow(third);
    Send(TEvent::kIdle);
    EXPECT_EQ(*first->GetFocusChain(), (TTextEdit::TFocusChain{first, second}));
}

TEST_F(TextEditTest, AFieldOutsideAnyModalWindowEditsWithoutRegistering) {
    TWindow loose;
    TTextEdit* field = Make(&loose, new TTextEdit(), "{name = 'loose', w = 100, h = 20}");
    EXPECT_FALSE(field->GetFocusChain());
    mManager->SetFocus(field);
    Type("hi");
    EXPECT_EQ(field->GetText(), str("hi"));
    Type("\t");
    EXPECT_EQ(mManager->GetFocus(), field);
    for (int i = 0; i < 5; ++i) {
        mTimer.Advance(200);
        Send(TEvent::kIdle);
    }
    EXPECT_FALSE(field->GetFocusChain());
    mManager->SetFocus(nullptr);
}

TEST_F(TextEditTest, TheLabelIsTheTextAsWrittenAndSetTextMovesTheCursorToTheEnd) {
    mPlatform->GetStringTable()->MergeSheet(
        "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table><Row>"
        "<Cell><Data ss:Type=\"String\">NAME</Data></Cell>"
        "<Cell><Data ss:Type=\"String\">Ann</Data></Cell></Row></Table></Worksheet></Workbook>");
    mManager->EnableStringTable(true);
    TTextEdit* field = Field("{name = 'field', w = 100, h = 20, label = 'NAME'}");
    EXPECT_EQ(field->GetText(), str("NAME"));
    EXPECT_EQ(field->GetCursor(), 4u);
    EXPECT_TRUE(Script()->IsStringTableEnabled());
    field->SetText("hello");
    EXPECT_EQ(field->GetCursor(), 5u);
    EXPECT_EQ(field->GetText(), str("hello"));
    EXPECT_TRUE(field->GetFlags() & TWindow::kWindowFocusable);
}

TEST_F(TextEditTest, PastingReplacesTheWholeTextWithinTheLimit) {
    TTextEdit* field = Field("{name = 'field', w = 200, h = 20, ignore = ' '}");
    mManager->SetFocus(field);
    Type("old");
    // The platform's clipboard is empty: Control+V changes nothing and is left to hot keys.
    TEvent paste(TEvent::kKeyDown, 'V', TPoint(), 2);
    EXPECT_FALSE(field->HandleEvent(&paste, false));
    EXPECT_EQ(field->GetText(), str("old"));
    EXPECT_EQ(mPlatform->StringFromClipboard(), str(""));

    struct Case {
        bool utf8;
        char const* pasted;
        bool taken;
        char const* text;
    } const cases[] = {
        // Cut to 10 characters first, then blanks and control bytes go.
        {false, "abc\tdef ghijklm", true, "abcdefgh"},
        {false, "new", true, "new"},
        {false, "caf\xc3\xa9", false, "old"},  // beyond ASCII outside UTF-8 mode
        {true, "caf\xc3\xa9 \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         true, "caf\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        {false, "", false, "old"},
        {false, "\t\n", true, ""},
    };
    for (Case const& c : cases) {
        TTextEdit* f = Field(std::string("{name = 'p', w = 200, h = 20, ignore = ' ', utf8 = ") +
                             (c.utf8 ? "true" : "false") + ", label = 'old'}");
        EXPECT_EQ(f->Paste(c.pasted), c.taken) << c.pasted;
        EXPECT_EQ(std::string(f->GetText().c_str()), c.text) << c.pasted;
        EXPECT_EQ(f->GetCursor(), str(c.text).length()) << c.pasted;
    }
    EXPECT_TRUE(SafeString(""));
    EXPECT_TRUE(SafeString("ab\x80\xbf"));
    EXPECT_FALSE(SafeString("a\xc3\xa9"));
}
