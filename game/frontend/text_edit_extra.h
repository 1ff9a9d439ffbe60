// TTextEditExtra (window type "TextEdit", replacing the engine's): the engine's text field
// with a prompt that the first click or key clears ("clearinitial"), a soft click for every
// character it takes, and a window of its modal window ("enablewindow", an OK button say)
// that is shown only while the field holds text. A field given a "command" runs it on Enter.
#pragma once

#include <memory>

#include "sound/asset_map.h"
#include "ui/text_edit.h"

class TLuaFunction;

TWindow* TTextEditExtraDynamicCreate();

class TTextEditExtra : public TTextEdit {
public:
    static char const* const kKeystrokeSound;

    // Loads the keystroke sound; a missing one costs a debug line and plays nothing.
    TTextEditExtra();
    ~TTextEditExtra() override;

    static int ClassId();
    char const* GetTypeName() override { return "TTextEditExtra"; }
    bool IsKindOf(int id) override { return id == ClassId() || TTextEdit::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    using TTextEdit::Init;
    // The first click into a prompted field only clears it.
    bool OnMouseUp(TPoint const& point) override;
    // Delete does not pass the filter: the enabled window follows the text after it.
    bool OnKeyDown(char key, unsigned int modifiers) override;
    bool KeyHit(eKeyType type, char ch) override;
    // Clears a prompt before the engine's checks, so that a prompt as long as the limit or
    // the line does not refuse the first key.
    bool KeyHitUTF8(eKeyType type, unsigned codePoint) override;

    // Shows the enabled window while the text's length in characters plus delta (the edit
    // about to be made) is above 0, hides it otherwise.
    void TestEnable(int delta);
    // The field still shows the prompt it opened with: it holds no text of the player's.
    bool ShowsPrompt() const { return !mCleared; }

private:
    void ClearPrompt();

    TAssetMap mSounds;
    // The prompt was cleared, or there is none to clear.
    bool mCleared;
    str mEnableWindow;
    // Run on Enter; without one Enter is left to the windows above.
    std::unique_ptr<TLuaFunction> mCommand;
};
