// Translation of SDL events into TEvent records.
// Provides: TEventTranslator and the two text-input switches gbQZUnicode and gbHarlombUnicode.
//   Each SDL event is translated once and pushes at least one TEvent; the one to deliver
//   first is pushed last.
//   Keys carry the Mac character codes the engine compares against (Return 13, keypad Enter 3,
//   Escape 27, arrows 28-31, Page Up 11, Page Down 12, Home 1, End 4, Help/Insert 5, forward
//   Delete 127, Backspace 8, Tab 9, function keys F1-F4 as 0x70-0x73 and the others as 0).
//   Printable characters arrive with SDL's text input, so a printable key gives its kKeyDown
//   (the unshifted key, upper-cased) from the key event and its kChar from the text event.
//   In the code-point modes a key held with Control (and not Alt) gives its key-down alone,
//   from the key event; text input X11 adds for it (a Control+digit) is passed over.
//   Alt+Return toggles full screen, Alt+F1 the renderer's HUD; Control- and Alt-click give
//   the secondary and middle buttons; wheels; focus, minimise and restore, show and hide,
//   close; SDL_QUIT is a close request.
// Leaves out: surrogate pairing (SDL's text is UTF-8, so code points arrive whole); the
//   mouse tracking region (SDL reports entering and leaving the window itself); characters
//   outside Latin-1 in the 8-bit modes become '?'; Control+letter gives no control character.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "base/event.h"
#include "platform/sdl/event_host.h"
#include "platform/sdl/event_queue.h"

// Text input as code points (kUnicodeChar), set from "utf8mode" at start-up.
extern bool gbQZUnicode;
// Text input reduced to 8-bit characters (kChar), set from "HarlombUnicode" at start-up.
extern bool gbHarlombUnicode;

class TEventTranslator {
public:
    explicit TEventTranslator(TEventHost* host) : mHost(host) {}

    // The application window; window events of any other window (or before there is one)
    // change nothing.
    void SetWindowId(uint32_t id) { mWindowId = id; }
    uint32_t GetWindowId() const { return mWindowId; }

    // True while the application has the focus and is not minimised; starts true.
    bool IsForeground() const { return mForeground; }

    void Translate(SDL_Event const& event, TEventQueue* queue);

    // The engine's modifier bits (TEvent::kShift, kControl, kOption) of an SDL key state.
    static int Modifiers(uint16_t sdlModifiers);
    static int CurrentModifiers();
    // The Mac character code of a key (0..255), 0 when the key has none.
    static int KeyCharacter(SDL_Keycode key);

private:
    void KeyDown(SDL_KeyboardEvent const& key, TEventQueue* queue);
    void KeyUp(SDL_KeyboardEvent const& key, TEventQueue* queue);
    void TextInput(char const* text, TEventQueue* queue);
    // The text-input path of one character in the Unicode modes.
    void UnicodeInput(uint32_t codePoint, int modifiers, TEventQueue* queue);
    void MouseButton(SDL_MouseButtonEvent const& button, bool down, TEventQueue* queue);
    void Wheel(SDL_MouseWheelEvent const& wheel, TEventQueue* queue);
    void Window(SDL_WindowEvent const& window, TEventQueue* queue);
    void SetActive(bool active);

    TEventHost* mHost;
    uint32_t mWindowId = 0;
    bool mForeground = true;
    bool mHiddenInFullscreen = false;
    // A Control key press sent its key-down from the key event: the text input that follows
    // for the same press is passed over. Cleared by the next key event.
    bool mPassOverText = false;
};
