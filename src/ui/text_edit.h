// TTextEdit: the single-line text entry field. It keeps the edited text apart from what it
// shows: the text, or one "*" per byte for a password, with a blinking cursor while the field
// has the keyboard focus. It takes typed characters (ASCII, or any character the font can
// draw in UTF-8 mode), backspace, delete, left and right and pasting, swallows a set of
// characters and enforces a length limit and its one line: a character that would wrap the
// text is refused as one past the limit. The fields of one modal window share a focus chain
// in the order they registered: Tab moves the focus along it. Every accepted typed edit posts
// kTextEditChanged named after the field.
//
// Every edit passes the filter KeyHit / KeyHitUTF8, which subclasses override to refuse or to
// react.
#pragma once

#include <boost/shared_ptr.hpp>
#include <list>

#include "base/clock.h"
#include "ui/text.h"

TWindow* TTextEditDynamicCreate();

class TTextEdit : public TText {
public:
    enum eKeyType {
        kKeyInsert = 0,
        kKeyMove = 1,  // backspace, left or right
        kKeyReturn = 2,
        kKeyTab = 3,
        kKeyPaste = 4,
        // A notice that the edit cannot be done; the answer is not used.
        kKeyRefused = 5,
    };

    typedef std::list<TTextEdit*> TFocusChain;

    static int const kDefaultLengthLimit = 10;
    // The blink: an animation step every 200 ms, the cursor hidden for the first 400 ms of
    // each 800.
    static unsigned const kBlinkStepMs = 200;
    static unsigned const kBlinkCycleMs = 800;
    static unsigned const kBlinkHiddenMs = 400;

    TTextEdit();
    // Leaves the focus chain.
    ~TTextEdit() override;

    static int ClassId();
    char const* GetTypeName() override { return "TTextEdit"; }
    bool IsKindOf(int id) override { return id == ClassId() || TText::IsKindOf(id); }

    bool OnNewParent() override;
    // "label" is the initial text, taken literally.
    void Init(TWindowStyle& style) override;
    using TText::Init;
    void Draw() override;
    // The blink.
    bool OnTaskAnimate() override;
    bool OnChar(char ch) override;
    bool OnUTF8Char(str text) override;
    bool OnKeyDown(char key, unsigned int modifiers) override;
    // The cursor goes to the end.
    void SetText(str text) override;
    // The edited text, never the stars or the cursor mark.
    str GetText() override;

    // The filter; true accepts the edit.
    virtual bool KeyHit(eKeyType type, char ch);
    virtual bool KeyHitUTF8(eKeyType type, unsigned codePoint);

    void SetIgnoreChars(str chars) { mIgnoreChars = chars; }
    unsigned GetCursor() const { return mCursor; }
    bool IsCursorShown() const { return mCursorPhase; }
    boost::shared_ptr<TFocusChain> GetFocusChain() const { return mFocusChain; }

    // Joins the focus chain of the modal window's first registered field, or starts one, and
    // starts the blink; nothing when registered already or outside any modal window.
    void CheckRegistration();
    void Unregister();
    // Shows the text (or the stars), with the cursor mark while focused in the cursor's phase.
    void UpdateText();
    // Removes the character before the cursor.
    void Backspace();
    // Replaces the whole text by the pasted one, cut to the limit in characters, without
    // ignored characters and control bytes. False for an empty text, and outside UTF-8 mode
    // for one holding characters beyond ASCII. The clipboard of this platform is always
    // empty, so pasting from it never changes the field.
    bool Paste(str text);

    int mLengthLimit;

protected:
    // Whether the font of the field, or failing that the default font, draws the character.
    bool CanDraw(unsigned codePoint);
    // The text as the field shows it: itself, or one "*" per byte for a password.
    str Shown(str const& text) const;
    // Whether the text, shown as the field shows it, lays out on one line of the field.
    bool FitsOnOneLine(str const& text);
    // The byte index of the start of the character that ends at or spans the cursor.
    unsigned CharacterBeforeCursor() const;

    boost::shared_ptr<TFocusChain> mFocusChain;
    str mText;
    unsigned mCursor;
    bool mUTF8;
    bool mPassword;
    bool mCursorPhase;
    str mIgnoreChars;
    TClock mBlinkClock;
};

// True when no byte is a lead byte of a multi-byte UTF-8 character (0xC0 or above).
bool SafeString(str text);

// The search for a modal window's first registered text field other than the one looking.
class TextSpider : public TWindowSpider {
public:
    explicit TextSpider(TTextEdit* self) : mSelf(self) {}
    bool Process(TWindow* child) override;

    TTextEdit* mSelf;
    TTextEdit* mFound = nullptr;
};
