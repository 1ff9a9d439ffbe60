/*
 * Keeps the edited bytes and a byte cursor, and builds from them the string that the base class
 * lays out. A typed character passes OnUTF8Char, then the filters KeyHitUTF8 and KeyHit, and is
 * inserted when they accept it; cursor keys, delete and paste come in through OnKeyDown. Code that
 * changes the text or the cursor calls UpdateText afterwards to renew the display. Fields of one
 * modal window share a list of plain pointers for Tab, so a field has to leave it before it dies.
 */
#include "ui/text_edit.h"

#include <algorithm>

#include "base/event.h"
#include "graphics/font_data.h"
#include "graphics/mvec_font.h"
#include "graphics/text_graphic.h"
#include "platform/platform.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

char const* const kCursorMark = "<cursor>";
char const* const kFallbackFont = "fonts/default.mvec";

int const kTab = 9;
int const kReturn = 13;
int const kBackspace = 8;
int const kFirstPrintable = 32;
int const kFirstNonAscii = 128;

// Modifier bits that leave a key to other windows (hot keys).
unsigned const kHotKeyModifiers = 2 | 4 | 8;
unsigned const kControl = 2;

// The bytes of the character a lead byte starts.
unsigned LeadLength(unsigned char byte) {
    // A continuation byte (0x80 to 0xBF) counts as one, so a walk that meets one out of place
    // still moves forward.
    if (byte < 0xC0) {
        return 1;
    }
    if (byte < 0xE0) {
        return 2;
    }
    if (byte < 0xF0) {
        return 3;
    }
    return 4;
}

unsigned char ByteAt(str const& text, unsigned index) {
    return static_cast<unsigned char>(text.c_str()[index]);
}

// Characters, counted by their lead bytes.
unsigned CharacterCount(str const& text) {
    unsigned count = 0;
    for (char const* p = text.c_str(); *p; ++p) {
        unsigned char byte = static_cast<unsigned char>(*p);
        if (byte < 0x80 || byte >= 0xC0) {
            ++count;
        }
    }
    return count;
}

// The bytes of the first count characters, walked by lead bytes.
unsigned PrefixBytes(str const& text, unsigned count) {
    unsigned length = text.length();
    unsigned at = 0;
    for (unsigned i = 0; i < count && at < length; ++i) {
        at += LeadLength(ByteAt(text, at));
    }
    // A text cut inside its last character would carry the walk past the end. For the bytes 61 C3
    // A9, two characters give 1 + 2 = 3.
    return std::min(at, length);
}

bool FontHasGlyph(TFontData* fonts, str const& name, unsigned codePoint) {
    TMvecFont* font = fonts->GetMvec(name);
    return font && font->GetGlyphIndex(codePoint) != -1;
}

}  // namespace

TWindow* TTextEditDynamicCreate() { return new TTextEdit(); }

bool SafeString(str text) {
    for (char const* p = text.c_str(); *p; ++p) {
        if (static_cast<unsigned char>(*p) >= 0xC0) {
            return false;
        }
    }
    return true;
}

bool TextSpider::Process(TWindow* child) {
    TTextEdit* field = TWindow::GetCast<TTextEdit>(child);
    // Only a field that registered has a chain to share.
    if (field && field != mSelf && field->GetFocusChain()) {
        mFound = field;
        return false;
    }
    if (!field || field == mSelf) {
        child->ForEachChild(this, false);
    }
    return mFound == nullptr;
}

TTextEdit::TTextEdit()
    : TText(false),
      mLengthLimit(kDefaultLengthLimit),
      mCursor(0),
      mUTF8(false),
      mPassword(false),
      mCursorPhase(false) {
    mFlags |= kWindowFocusable;
    mBlinkClock.Reset();
    mBlinkClock.Start();
}

TTextEdit::~TTextEdit() { Unregister(); }

int TTextEdit::ClassId() {
    static int const sId = qzNewWindowClassId(&TTextEditDynamicCreate);
    return sId;
}

bool TTextEdit::OnNewParent() {
    CheckRegistration();
    return true;
}

void TTextEdit::Init(TWindowStyle& style) {
    CheckRegistration();
    bool password = style.GetBool("password", false);
    int length = style.GetInt("length", kDefaultLengthLimit);
    str ignore = style.GetString("ignore", "");
    mUTF8 = style.GetBool("utf8", false);

    TWindowManager* manager = TWindowManager::GetInstance();
    // With the lookup off, ResolveLabel hands the label back unchanged, "#" included; the old
    // setting returns after the base Init.
    bool lookup = manager ? manager->EnableStringTable(false) : false;
    // Set before the base Init, because that reaches SetText through Create, and the display built
    // there must already be stars.
    if (password) {
        mPassword = true;
        UpdateText();
    }
    TText::Init(style);
    if (manager) {
        manager->EnableStringTable(lookup);
    }
    mLengthLimit = length;
    mIgnoreChars = ignore;
}

void TTextEdit::Draw() {
    // Tried again at each draw, since the field may have had no modal window above it earlier;
    // once registered, the call returns at once.
    CheckRegistration();
    TText::Draw();
}

bool TTextEdit::OnTaskAnimate() {
    UpdateText();
    return true;
}

void TTextEdit::SetText(str text) {
    mText = text;
    mCursor = mText.length();
    UpdateText();
}

str TTextEdit::GetText() { return mText; }

str TTextEdit::Shown(str const& text) const {
    if (!mPassword) {
        return text;
    }
    str stars;
    // One star per byte keeps the lengths equal, so a cursor index into the text is valid in the
    // stars too: "é" has two bytes and shows two stars.
    for (unsigned i = text.length(); i > 0; --i) {
        stars += '*';
    }
    return stars;
}

bool TTextEdit::FitsOnOneLine(str const& text) {
    if (!mTextGraphic) {
        return true;
    }
    // Laid out on the field's own text graphic, which then gets its display back.
    str display = mTextGraphic->GetText();
    // Goes to the graphic itself and not through SetText, so a trial neither changes the edited
    // text nor asks for a redraw.
    mTextGraphic->SetText(TTextGraphic::EscapeMarkup(Shown(text)));
    bool fits = mTextGraphic->GetLineCount() <= 1;
    mTextGraphic->SetText(display);
    return fits;
}

void TTextEdit::UpdateText() {
    str shown = Shown(mText);
    // What was typed shows as typed: markup in it is escaped, around the cursor mark.
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager || manager->GetFocus() != this) {
        TText::SetText(TTextGraphic::EscapeMarkup(shown));
        return;
    }
    // At 1000 ms the remainder is 200 and the cursor is hidden; at 1300 ms it is 500 and the
    // cursor shows.
    bool show = mBlinkClock.GetTime() % kBlinkCycleMs > kBlinkHiddenMs;
    // TText::SetText asks for no redraw when the old text was empty, so an empty field needs this
    // for its cursor to appear.
    if (show != mCursorPhase) {
        mCursorPhase = show;
        manager->InvalidateScreen();
    }
    if (!show) {
        TText::SetText(TTextGraphic::EscapeMarkup(shown));
        return;
    }
    unsigned cursor = std::min(mCursor, shown.length());
    // "ab" with the cursor at 1 becomes "a", the mark, "b". The mark stays unescaped to work as
    // markup, while a typed "<cursor>" shows as text.
    TText::SetText(TTextGraphic::EscapeMarkup(shown.substr(0, int(cursor))) + kCursorMark +
                   TTextGraphic::EscapeMarkup(shown.substr(cursor)));
}

void TTextEdit::CheckRegistration() {
    if (mFocusChain) {
        return;
    }
    TWindow* modal = FindParentModal();
    if (!modal) {
        return;
    }
    StartWindowAnimation(int(kBlinkStepMs), true, true, false);
    TextSpider spider(this);
    modal->ForEachChild(&spider, false);
    // The first field of a window finds no other and starts the list; later ones share that list
    // and join at its end, which gives the Tab order.
    if (spider.mFound) {
        mFocusChain = spider.mFound->GetFocusChain();
    } else {
        mFocusChain.reset(new TFocusChain());
    }
    mFocusChain->push_back(this);
}

void TTextEdit::Unregister() {
    if (mFocusChain) {
        auto self = std::find(mFocusChain->begin(), mFocusChain->end(), this);
        if (self != mFocusChain->end()) {
            mFocusChain->erase(self);
        }
        mFocusChain.reset();
    }
    StopWindowAnimation();
}

bool TTextEdit::KeyHit(eKeyType type, char ch) {
    switch (type) {
    case kKeyMove:
    case kKeyPaste:
        return true;
    // With a limit of 10, a text of 8 bytes takes one more (9 < 10) and one of 9 does not. In
    // UTF-8 mode KeyHitUTF8 has counted characters instead.
    case kKeyInsert:
        // At most limit - 1 bytes can be typed.
        if (mUTF8 || int(mText.length()) + 1 < mLengthLimit) {
            return true;
        }
        // The notice goes through the virtual call, so that an override hears of it.
        KeyHit(kKeyRefused, ch);
        return false;
    // Return, Tab and notices are refused here; the refusal of Tab is what lets OnUTF8Char move
    // the focus.
    default:
        return false;
    }
}

bool TTextEdit::KeyHitUTF8(eKeyType type, unsigned codePoint) {
    // An override of KeyHit sees a space in place of a character beyond ASCII.
    char ch = codePoint < unsigned(kFirstNonAscii) ? char(codePoint) : ' ';
    if (type == kKeyInsert) {
        // The field is one line: a character that would wrap the text fills it too.
        unsigned cursor = std::min(mCursor, mText.length());
        // The line test lays out the whole text with the new character at the cursor, since an
        // insertion in the middle can wrap what follows it.
        bool full = (mUTF8 && int(CharacterCount(mText)) >= mLengthLimit) ||
                    !FitsOnOneLine(mText.substr(0, int(cursor)) + str::from_utf32(codePoint) +
                                   mText.substr(cursor));
        if (full || !CanDraw(codePoint)) {
            if (codePoint >= unsigned(kFirstNonAscii)) {
                KeyHitUTF8(kKeyRefused, codePoint);
            } else {
                KeyHit(kKeyRefused, ch);
            }
            return false;
        }
    }
    return KeyHit(type, ch);
}

bool TTextEdit::CanDraw(unsigned codePoint) {
    TPlatform* platform = TPlatform::GetInstance();
    if (!mTextGraphic || !platform) {
        return true;
    }
    TFontData* fonts = platform->GetFontData();
    return FontHasGlyph(fonts, mTextGraphic->GetFont(), codePoint) ||
           FontHasGlyph(fonts, kFallbackFont, codePoint);
}

bool TTextEdit::OnChar(char ch) { return OnUTF8Char(str(&ch, 1)); }

bool TTextEdit::OnUTF8Char(str text) {
    unsigned char first = ByteAt(text, 0);
    unsigned codePoint = str::to_utf32(text.c_str());
    bool handled = false;
    if (first == kTab) {
        if (KeyHitUTF8(kKeyTab, codePoint)) {
            handled = true;
        } else if (mFocusChain && !mFocusChain->empty()) {
            auto self = std::find(mFocusChain->begin(), mFocusChain->end(), this);
            auto next = self == mFocusChain->end() ? mFocusChain->end() : std::next(self);
            // The last field wraps to the first: with three fields in the chain, Tab in the third
            // goes to the first.
            TTextEdit* target = next == mFocusChain->end() ? mFocusChain->front() : *next;
            if (TWindowManager* manager = TWindowManager::GetInstance()) {
                manager->SetFocus(target);
            }
            // Taken, so that the key does not travel on to a field under the pointer and
            // move the focus a second time. Not an edit: nothing is posted.
            return true;
        }
    } else if (first == kReturn) {
        handled = KeyHitUTF8(kKeyReturn, codePoint);
    } else if (first == kBackspace) {
        if (mCursor == 0) {
            KeyHitUTF8(kKeyRefused, codePoint);
        } else if (KeyHit(kKeyMove, char(kBackspace))) {
            Backspace();
            handled = true;
        }
    } else if (first < kFirstPrintable) {
        return false;
    } else if (first >= kFirstNonAscii && !mUTF8 && !mPassword) {
        return false;
    } else if (mIgnoreChars.length() && mIgnoreChars.find(text) >= 0) {
        // Swallowed: nothing changes, yet the edit counts.
        handled = true;
    } else if (KeyHitUTF8(kKeyInsert, codePoint)) {
        // Takes one character per call, even if the text holds more. Inserting "é" at 1 in "ab"
        // takes 2 bytes, gives "aéb" and moves the cursor to 3.
        unsigned bytes = std::min(LeadLength(first), text.length());
        unsigned cursor = std::min(mCursor, mText.length());
        mText = mText.substr(0, int(cursor)) + text.substr(0, int(bytes)) + mText.substr(cursor);
        mCursor = cursor + bytes;
        UpdateText();
        handled = true;
    }
    if (handled) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->PostWindowMessage(new TMessage(TMessage::kTextEditChanged, mName, nullptr));
        }
    }
    return handled;
}

unsigned TTextEdit::CharacterBeforeCursor() const {
    // In "aéb" with the cursor at 3, the walk steps from 0 to 1 and stops there, since 1 + 2
    // reaches the cursor; the result is 1. A cursor of 0 gives 0.
    unsigned at = 0;
    unsigned length = mText.length();
    while (at < length) {
        unsigned next = at + LeadLength(ByteAt(mText, at));
        if (next >= mCursor) {
            break;
        }
        at = next;
    }
    return at;
}

void TTextEdit::Backspace() {
    if (mCursor == 0) {
        return;
    }
    unsigned start = CharacterBeforeCursor();
    mText.erase(start, int(mCursor - start));
    mCursor = start;
    UpdateText();
}

bool TTextEdit::OnKeyDown(char key, unsigned int modifiers) {
    CheckRegistration();
    unsigned length = mText.length();
    switch (key) {
    case TEvent::kLeft:
        if (mCursor == 0) {
            KeyHit(kKeyRefused, key);
            return true;
        }
        if (KeyHit(kKeyMove, key)) {
            mCursor = CharacterBeforeCursor();
            UpdateText();
            return true;
        }
        break;
    case TEvent::kRight:
        if (mCursor >= length) {
            KeyHit(kKeyRefused, key);
            return true;
        }
        if (KeyHit(kKeyMove, key)) {
            mCursor = std::min(length, mCursor + LeadLength(ByteAt(mText, mCursor)));
            UpdateText();
            return true;
        }
        break;
    case TEvent::kDelete:
        // Delete does not consult the filter.
        if (mCursor < length) {
            mText.erase(mCursor, int(std::min(LeadLength(ByteAt(mText, mCursor)),
                                              length - mCursor)));
            UpdateText();
        } else {
            KeyHit(kKeyRefused, key);
        }
        return true;
    default:
        // Lower-case letters have codes above 'Z' and are left alone; codes from 128 up are
        // negative here and go on.
        if (static_cast<signed char>(key) > 'Z') {
            return false;
        }
        if (((key == 'V' && (modifiers & kControl)) || key == TEvent::kPaste) &&
            KeyHitUTF8(kKeyPaste, 0)) {
            TPlatform* platform = TPlatform::GetInstance();
            if (Paste(platform ? platform->StringFromClipboard() : str(""))) {
                return true;
            }
        }
        break;
    }
    // A plain key counts as taken, while one with a hot key modifier is left to others: Ctrl+V
    // whose paste failed has 2 & 14 = 2 and returns false.
    return (modifiers & kHotKeyModifiers) == 0;
}

bool TTextEdit::Paste(str text) {
    if (!text.length() || !(mUTF8 || SafeString(text))) {
        return false;
    }
    // A negative limit counts as 0, where a bare cast would make it huge. The cut comes before the
    // removals: with a limit of 5 and "-" ignored, "12-3456" becomes "12-34" and then "1234".
    text = text.substr(0, int(PrefixBytes(text, unsigned(std::max(mLengthLimit, 0)))));
    for (unsigned i = 0; i < mIgnoreChars.length();) {
        unsigned bytes = LeadLength(ByteAt(mIgnoreChars, i));
        text.replace(mIgnoreChars.substr(i, int(bytes)), "", str::kReplaceAll);
        i += bytes;
    }
    str kept;
    for (char const* p = text.c_str(); *p; ++p) {
        if (static_cast<unsigned char>(*p) >= kFirstPrintable) {
            kept += *p;
        }
    }
    // Cut further, by whole characters, to what the field shows on its one line.
    for (unsigned count = CharacterCount(kept); count > 0 && !FitsOnOneLine(kept);) {
        kept = kept.substr(0, int(PrefixBytes(kept, --count)));
    }
    SetText("");
    if (kept.length()) {
        // The space is not inserted and the answer is not used: the call lets an override react as
        // to a typed character. The field was emptied first, so its old text does not count
        // against the limit.
        KeyHitUTF8(kKeyInsert, ' ');
        SetText(kept);
    }
    return true;
}
