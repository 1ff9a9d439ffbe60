/*
 * Turns each SDL event into one or more TEvents on the queue and passes its side effects (focus,
 * cursor, full screen, sound) to the host as it goes. The queue is a stack, so within one SDL
 * event whatever is pushed last is delivered first, and the push order below is chosen for that.
 * Each path pushes something, an idle event if nothing else, because the pump pops right after
 * translating. Typing takes one of two routes, chosen by the two global flags: key events with
 * separate characters, or key-downs made from the text itself.
 */
#include "platform/sdl/event_translator.h"

#include <vector>

#include "base/debug.h"

// Either flag moves typing to the text route. When both are set this one decides the form: whole
// code points as kUnicodeChar instead of 8-bit kChar.
bool gbQZUnicode = false;
bool gbHarlombUnicode = false;

namespace {

// The character of every function key; the key-down path maps F1-F4 to codes of their own.
constexpr int kFunctionKeyCharacter = 0x10;
constexpr int kHudKey = 0x70;  // F1
// Characters above Latin-1 in the 8-bit paths.
constexpr int kUnrepresentable = 0x3F;
constexpr uint32_t kLastAscii = 0x7F;
constexpr uint32_t kLastLatin1 = 0xFF;

// Mac mouse buttons.
constexpr int kPrimaryButton = 1;
constexpr int kSecondaryButton = 2;
constexpr int kMiddleButton = 3;

struct TKeyCharacter {
    SDL_Keycode key;
    int character;
};

// Keys whose character is not their SDL key code.
constexpr TKeyCharacter kKeyCharacters[] = {
    {SDLK_RETURN2, 13},    {SDLK_KP_ENTER, 3},     {SDLK_LEFT, 28},       {SDLK_RIGHT, 29},
    {SDLK_UP, 30},         {SDLK_DOWN, 31},        {SDLK_PAGEUP, 11},     {SDLK_PAGEDOWN, 12},
    {SDLK_HOME, 1},        {SDLK_END, 4},          {SDLK_INSERT, 5},      {SDLK_HELP, 5},
    {SDLK_KP_TAB, 9},      {SDLK_KP_BACKSPACE, 8}, {SDLK_KP_0, '0'},      {SDLK_KP_1, '1'},
    {SDLK_KP_2, '2'},      {SDLK_KP_3, '3'},       {SDLK_KP_4, '4'},      {SDLK_KP_5, '5'},
    {SDLK_KP_6, '6'},      {SDLK_KP_7, '7'},       {SDLK_KP_8, '8'},      {SDLK_KP_9, '9'},
    {SDLK_KP_PERIOD, '.'}, {SDLK_KP_COMMA, ','},   {SDLK_KP_DIVIDE, '/'}, {SDLK_KP_MULTIPLY, '*'},
    {SDLK_KP_MINUS, '-'},  {SDLK_KP_PLUS, '+'},    {SDLK_KP_EQUALS, '='},
};

// Function keys F1-F4 in kKeyDown; the others arrive as 0.
int FunctionKeyCode(SDL_Keycode key) {
    // These codes equal the letters 'p' to 's', but letters reach key-down in upper case ('p' 0x70
    // becomes 0x50), so the two cannot be confused.
    switch (key) {
    case SDLK_F1:
        return 0x70;
    case SDLK_F2:
        return 0x71;
    case SDLK_F3:
        return 0x72;
    case SDLK_F4:
        return 0x73;
    default:
        return 0;
    }
}

// Two ranges, because SDL's codes for F12 and F13 are not adjacent: other keys lie between them.
bool IsFunctionKey(SDL_Keycode key) {
    return (key >= SDLK_F1 && key <= SDLK_F12) || (key >= SDLK_F13 && key <= SDLK_F24);
}

// Characters arrive as signed 8-bit values: codes 128-255 are negative.
int SignedCharacter(int code) { return static_cast<signed char>(static_cast<unsigned char>(code)); }

// toupper of the "C" locale, safe for the negative characters.
int AsciiUpper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// SDL sends no text input for these: their character comes with the key event.
bool IsControlCharacter(int code) { return code < 0x20 || code == 0x7F; }

// In window coordinates, as SDL last saw the pointer; callers pass it through ToFramePoint.
TPoint MousePoint() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return TPoint(x, y);
}

// Strict UTF-8: a malformed or overlong sequence, or an encoded surrogate, is passed over.
std::vector<uint32_t> DecodeUtf8(char const* text, bool* malformed) {
    std::vector<uint32_t> out;
    *malformed = false;
    unsigned char const* p = reinterpret_cast<unsigned char const*>(text);
    while (*p) {
        unsigned lead = *p;
        int n;
        uint32_t cp;
        uint32_t least;
        if (lead < 0x80) {
            out.push_back(lead);
            ++p;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            // n counts the continuation bytes, cp starts with the lead's payload bits, and least
            // is the smallest code point that needs this length. For C3 A9, cp starts at 3 and
            // becomes (3 << 6) | 0x29 = 233; C0 80 gives 0, below 0x80, and is refused as
            // overlong.
            n = 1, cp = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            n = 2, cp = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            n = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            *malformed = true;
            // A stray continuation byte or an impossible lead: only this byte is skipped.
            ++p;
            continue;
        }
        int i = 1;
        for (; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) {  // also stops at the terminator
                break;
            }
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // A complete sequence leaves i at n + 1, a broken one at the offending byte. Advancing by
        // i therefore keeps that byte for the next round: E2 41 drops E2 and still yields 'A'.
        if (i <= n || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *malformed = true;
            p += i;
            continue;
        }
        out.push_back(cp);
        p += n + 1;
    }
    return out;
}

}  // namespace

// Either the left or the right key sets a bit. Other modifiers, such as Caps Lock, are not
// reported.
int TEventTranslator::Modifiers(uint16_t sdlModifiers) {
    int bits = 0;
    if (sdlModifiers & KMOD_SHIFT) {
        bits |= TEvent::kShift;
    }
    if (sdlModifiers & KMOD_CTRL) {
        bits |= TEvent::kControl;
    }
    if (sdlModifiers & KMOD_ALT) {
        bits |= TEvent::kOption;
    }
    return bits;
}

// The state at the time of translation; key events use the modifiers stored in the event itself.
int TEventTranslator::CurrentModifiers() {
    return Modifiers(static_cast<uint16_t>(SDL_GetModState()));
}

int TEventTranslator::KeyCharacter(SDL_Keycode key) {
    // The table and the function keys must be tried before the scancode mask test: arrows, keypad
    // keys and F1 carry that bit too and would otherwise come out as 0, no character.
    for (TKeyCharacter const& entry : kKeyCharacters) {
        if (entry.key == key) {
            return entry.character;
        }
    }
    if (IsFunctionKey(key)) {
        return kFunctionKeyCharacter;
    }
    if (key & SDLK_SCANCODE_MASK) {
        return 0;  // modifiers, media keys and the like
    }
    // Key codes of character keys are their character: ASCII (Return, Escape, Backspace, Tab
    // and Delete included) and Latin-1; a key of another script cannot be told in 8 bits.
    if (key > 0 && static_cast<uint32_t>(key) <= kLastLatin1) {
        return key;
    }
    // A Cyrillic key such as 0x444 becomes 0x3F, so it still sends key events, though not distinct
    // ones.
    return key > 0 ? kUnrepresentable : 0;
}

// Cases that return have pushed their own events; those that break share the idle event at the
// end. A quit request thus gives an idle event now and kCloseRequest on the pump's next call.
void TEventTranslator::Translate(SDL_Event const& event, TEventQueue* queue) {
    switch (event.type) {
    case SDL_KEYDOWN:
        KeyDown(event.key, queue);
        return;
    case SDL_KEYUP:
        KeyUp(event.key, queue);
        return;
    case SDL_TEXTINPUT:
        TextInput(event.text.text, queue);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        MouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN, queue);
        return;
    case SDL_MOUSEMOTION:
        mHost->InvalidateScreen();
        queue->Push(TEvent(TEvent::kMouseMove, 0,
                           mHost->ToFramePoint(TPoint(event.motion.x, event.motion.y)),
                           CurrentModifiers()));
        return;
    case SDL_MOUSEWHEEL:
        Wheel(event.wheel, queue);
        return;
    case SDL_WINDOWEVENT:
        Window(event.window, queue);
        return;
    case SDL_QUIT:
        queue->RequestClose();
        break;
    case SDL_DISPLAYEVENT:
        mHost->DisplayChanged();
        break;
    default:
        break;
    }
    queue->Push(TEvent(TEvent::kIdle, 0, TPoint(), CurrentModifiers()));
}

void TEventTranslator::KeyDown(SDL_KeyboardEvent const& key, TEventQueue* queue) {
    // The flag concerns only the text that follows its own key-down. Clearing it on each key event
    // keeps a Control combination that made no text from swallowing the next key's text.
    mPassOverText = false;
    int modifiers = Modifiers(key.keysym.mod);
    TEvent result(TEvent::kIdle, 0, TPoint(), modifiers);
    int code = KeyCharacter(key.keysym.sym);
    if (code == 0) {  // a modifier key alone, or a key without a character
        queue->Push(result);
        return;
    }
    // 'a' gives typed 97 and upper 65. 0xE9 gives -23 for both, since only ASCII letters are
    // raised.
    int typed = SignedCharacter(code);
    int upper = AsciiUpper(typed);
    // F1 leaves here with upper 0x70, F5 with 0. Clearing typed stops the plain route below from
    // sending a kChar, as 0x10 would count as a control character.
    if (upper == kFunctionKeyCharacter) {
        upper = FunctionKeyCode(key.keysym.sym);
        typed = 0;
    }
    TPoint mouse = mHost->ToFramePoint(MousePoint());
    bool option = (modifiers & TEvent::kOption) != 0;
    // The two Alt shortcuts come first, so the key's own key-down and character are not sent.
    // While a movie plays the combination is still consumed and gives only an idle event.
    if (upper == TEvent::kEnter && option) {
        if (!mHost->IsMoviePlaying()) {
            mHost->SetFullscreen(!mHost->IsFullscreen());
            result = TEvent(TEvent::kFullscreenToggled, 0, TPoint(), modifiers);
        }
    } else if (upper == kHudKey && option) {
        mHost->ToggleHUD();
    } else if (gbHarlombUnicode || gbQZUnicode) {
        // Keys that make no text input go through the text path from here.
        if (IsControlCharacter(code)) {
            // The idle result is still pushed after these events, so it is delivered ahead of
            // them. A printable key without Control gives only that idle event here; its character
            // and key-down follow with SDL's text input.
            UnicodeInput(static_cast<uint32_t>(code), modifiers, queue);
        } else if ((modifiers & TEvent::kControl) && !option) {
            // SDL sends no text for a Control+letter, so its key-down comes from here, with no
            // character. Alt is left out: AltGr (Control+Alt on some systems) types text.
            // X11 does give text for a Control+digit: that text is passed over, or the key
            // would type its digit and send its key-down twice.
            result = TEvent(TEvent::kKeyDown, upper, TPoint(), modifiers);
            mPassOverText = true;
        }
    } else {
        // Printable keys get their kChar from TextInput. For Return or Backspace it is pushed here
        // beneath the key-down, so the game sees kKeyDown first and kChar second.
        if (typed != 0 && IsControlCharacter(code)) {
            queue->Push(TEvent(TEvent::kChar, typed, mouse, modifiers));
        }
        result = TEvent(TEvent::kKeyDown, upper, mouse, modifiers);
    }
    queue->Push(result);
}

void TEventTranslator::KeyUp(SDL_KeyboardEvent const& key, TEventQueue* queue) {
    mPassOverText = false;
    int modifiers = Modifiers(key.keysym.mod);
    int code = KeyCharacter(key.keysym.sym);
    if (code == 0) {
        queue->Push(TEvent(TEvent::kIdle, 0, TPoint(), modifiers));
        return;
    }
    // Function keys are not remapped on release: F1 goes down as 0x70 on the plain route but comes
    // up as 0x10. The release after an Alt shortcut is sent too.
    queue->Push(TEvent(TEvent::kKeyUp, AsciiUpper(SignedCharacter(code)),
                       mHost->ToFramePoint(MousePoint()), modifiers));
}

void TEventTranslator::TextInput(char const* text, TEventQueue* queue) {
    int modifiers = CurrentModifiers();
    if (mPassOverText) {
        mPassOverText = false;
        queue->Push(TEvent(TEvent::kIdle, 0, TPoint(), modifiers));
        return;
    }
    bool malformed = false;
    std::vector<uint32_t> codePoints = DecodeUtf8(text, &malformed);
    if (malformed) {
        WriteDbg("Text input with malformed UTF-8 passed over");
    }
    // Empty text, or text with nothing but malformed bytes, still owes the pump an event. Where
    // only part was malformed, the readable characters go on below.
    if (codePoints.empty()) {
        queue->Push(TEvent(TEvent::kIdle, 0, TPoint(), modifiers));
        return;
    }
    bool unicode = gbHarlombUnicode || gbQZUnicode;
    // Events of the text route carry an empty point, not the mouse position.
    TPoint mouse = unicode ? TPoint() : mHost->ToFramePoint(MousePoint());
    // The first character's events are pushed last, so they are delivered first.
    for (auto it = codePoints.rbegin(); it != codePoints.rend(); ++it) {
        if (unicode) {
            UnicodeInput(*it, modifiers, queue);
        } else {
            // 0xE9 is sent as -23, and the euro sign, 0x20AC, as 0x3F.
            int typed = *it <= kLastLatin1 ? static_cast<int>(*it) : kUnrepresentable;
            queue->Push(TEvent(TEvent::kChar, SignedCharacter(typed), mouse, modifiers));
        }
    }
}

// Gives one character both its character event and its key-down, the latter pushed last so that it
// is delivered first. Called for typed text and for control keys, which make no text of their own.
void TEventTranslator::UnicodeInput(uint32_t codePoint, int modifiers, TEventQueue* queue) {
    if (!gbQZUnicode) {
        // Here kChar keeps the unsigned value while the key-down is signed: 0xE9 gives kChar 233
        // and kKeyDown -23, 'a' gives 97 and 65.
        int unit = codePoint <= kLastLatin1 ? static_cast<int>(codePoint) : kUnrepresentable;
        queue->Push(TEvent(TEvent::kChar, unit, TPoint(), modifiers));
        queue->Push(
            TEvent(TEvent::kKeyDown, AsciiUpper(SignedCharacter(unit)), TPoint(), modifiers));
        return;
    }
    queue->Push(TEvent(TEvent::kUnicodeChar, static_cast<int>(codePoint), TPoint(), modifiers));
    // Characters beyond ASCII send no key-down in this form: 0xE9 gives kUnicodeChar 233 alone.
    if (codePoint <= kLastAscii) {
        queue->Push(
            TEvent(TEvent::kKeyDown, AsciiUpper(static_cast<int>(codePoint)), TPoint(), modifiers));
    }
}

void TEventTranslator::MouseButton(SDL_MouseButtonEvent const& button, bool down,
                                   TEventQueue* queue) {
    int modifiers = CurrentModifiers();
    TPoint mouse = mHost->ToFramePoint(TPoint(button.x, button.y));
    int mac;
    // SDL numbers the middle button 2 and the right one 3, the reverse of the numbers used here,
    // so they cannot be passed straight through.
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        mac = kPrimaryButton;
        break;
    case SDL_BUTTON_RIGHT:
        mac = kSecondaryButton;
        break;
    case SDL_BUTTON_MIDDLE:
        mac = kMiddleButton;
        break;
    default:
        mac = button.button + 1;
        break;  // X1 4, X2 5
    }
    // One-button mice: Control-click is the secondary button, Alt-click the middle one.
    if (modifiers & TEvent::kControl) {
        mac = kSecondaryButton;
    } else if (modifiers & TEvent::kOption) {
        mac = kMiddleButton;
    }
    // Pushed before the release and therefore delivered after it: the game sees the button come
    // up, then a move to the same point.
    if (!down) {
        queue->Push(TEvent(TEvent::kMouseMove, 0, mouse, modifiers));
    }
    TEvent result(TEvent::kIdle, 0, TPoint(), modifiers);
    if (mac == kPrimaryButton) {
        result = TEvent(down ? TEvent::kMouseDown : TEvent::kMouseUp, 0, mouse, modifiers);
    } else if (mac == kSecondaryButton) {
        result = TEvent(TEvent::kExtendedMouse,
                        down ? TEvent::kSecondaryDown : TEvent::kSecondaryUp, mouse, modifiers);
    } else if (mac == kMiddleButton) {
        result = TEvent(TEvent::kExtendedMouse, down ? TEvent::kMiddleDown : TEvent::kMiddleUp,
                        mouse, modifiers);
    }
    queue->Push(result);
}

void TEventTranslator::Wheel(SDL_MouseWheelEvent const& wheel, TEventQueue* queue) {
    int modifiers = CurrentModifiers();
    TPoint mouse = mHost->ToFramePoint(TPoint(wheel.mouseX, wheel.mouseY));
    if (wheel.x == 0 && wheel.y == 0) {  // a fraction of a notch: nothing to scroll yet
        queue->Push(TEvent(TEvent::kIdle, 0, TPoint(), modifiers));
        return;
    }
    // One event may move both axes: the vertical one is delivered first.
    if (wheel.x != 0) {
        queue->Push(TEvent(TEvent::kExtendedMouse,
                           wheel.x >= 0 ? TEvent::kWheelHorizontalUp : TEvent::kWheelHorizontalDown,
                           mouse, modifiers));
    }
    // Only the sign counts: a y of 3 gives one kWheelVerticalUp, the same as a y of 1.
    if (wheel.y != 0) {
        queue->Push(TEvent(TEvent::kExtendedMouse,
                           wheel.y >= 0 ? TEvent::kWheelVerticalUp : TEvent::kWheelVerticalDown,
                           mouse, modifiers));
    }
}

// Runs during translation, so the host hears of the change before the game receives kActivate. The
// pump reads mForeground to choose between raising the window and sleeping longer on idle passes.
void TEventTranslator::SetActive(bool active) {
    mForeground = active;
    mHost->AppActivate(active);
}

void TEventTranslator::Window(SDL_WindowEvent const& window, TEventQueue* queue) {
    int modifiers = CurrentModifiers();
    TEvent result(TEvent::kIdle, 0, TPoint(), modifiers);
    // An mWindowId of 0 matches no window, and events of other windows, their close requests
    // included, end as idle events.
    if (mWindowId == 0 || window.windowID != mWindowId) {
        queue->Push(result);
        return;
    }
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        result = TEvent(TEvent::kActivate, 1, TPoint(), modifiers);
        SetActive(true);
        if (mHost->IsFullscreen()) {
            mHost->HideSystemCursorInContent();
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        result = TEvent(TEvent::kActivate, 0, TPoint(), modifiers);
        SetActive(false);
        // Hiding the window here brings SDL's hidden event later, and that case gives back the
        // display mode and pauses the sounds.
        if (mHost->IsFullscreen()) {
            mHost->HideApplication();
        }
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        if (mHost->IsFullscreen()) {
            mHost->PauseAllSounds(true);
            mHost->SwapDisplayMode();
            // SwapDisplayMode works as a toggle, so each call on hiding needs exactly one on
            // showing. The flag keeps a shown event without an earlier hide, such as the window's
            // first appearance, from toggling the wrong way.
            mHiddenInFullscreen = true;
        }
        break;
    case SDL_WINDOWEVENT_SHOWN:
        if (mHost->IsFullscreen() && mHiddenInFullscreen) {
            mHost->SwapDisplayMode();
            mHost->PauseAllSounds(false);
            mHiddenInFullscreen = false;
        }
        break;
    // Minimising and losing the focus are separate SDL events and are not merged: if both arrive,
    // the host gets AppActivate(false) twice and the game two deactivations.
    case SDL_WINDOWEVENT_MINIMIZED:
        result = TEvent(TEvent::kActivate, 0, TPoint(), modifiers);
        SetActive(false);
        mHost->ShowSystemCursorOutsideContent();
        break;
    case SDL_WINDOWEVENT_RESTORED:
        result = TEvent(TEvent::kActivate, 1, TPoint(), modifiers);
        SetActive(true);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Only sets the flag, so repeated clicks before the next delivery count once; this call
        // itself gives an idle event.
        queue->RequestClose();
        break;
    case SDL_WINDOWEVENT_ENTER:
        mHost->HideSystemCursorInContent();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        // Unlike the other window events, this one carries a position, converted to frame pixels.
        result = TEvent(TEvent::kMouseLeave, 0, mHost->ToFramePoint(MousePoint()), modifiers);
        mHost->SetArrowCursor();
        mHost->ShowSystemCursorOutsideContent();
        break;
    default:  // moved, resized, exposed, maximised and the like
        break;
    }
    queue->Push(result);
}
