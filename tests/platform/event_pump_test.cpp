// The event pump on real SDL events (pushed onto SDL's queue, dummy video driver).
#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sdl/event_pump.h"
#include "platform/sdl/event_translator.h"
#include "recording_host.h"

namespace {

// SetUp moves the mouse here. Key and character events take their position from the mouse, so the
// expected events below can name this point although the SDL events hold none.
constexpr int kMouseX = 40;
constexpr int kMouseY = 30;
TPoint const kMouse(kMouseX, kMouseY);
// The default point, expected from events that carry no position, such as idle and window events
// and the characters of both Unicode modes.
TPoint const kNone;

// Types as the tests below use them: 1 idle, 3 close, 4 quit, 5 and 7 left button down and up, 6
// other buttons and the wheel, 8 move, 9 leaving the window, 11 key down, 12 key up, 13 an 8-bit
// character, 14 a code point, 18 activation, 19 the full-screen toggle. The modifiers add up from
// Shift 1, Control 2 and Alt 4.
TEvent Ev(int type, int parameter, TPoint point, int modifiers = 0) {
    return TEvent(type, parameter, point, modifiers);
}

// Runs the pump against a real SDL window and a host that records the calls it receives. The pump
// holds the host's address, so the host is declared first: it is built before the pump and
// destroyed after it.
class EventPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These two globals choose how characters are delivered. They outlive a test, so they are
        // cleared on both sides of it; a leftover true would change the expected events of the
        // next test.
        gbQZUnicode = false;
        gbHarlombUnicode = false;
        // SDL picks its video driver during SDL_Init, so the hint has to come before it.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        mWindow = SDL_CreateWindow("events", 0, 0, 320, 240, 0);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
        mWindowId = SDL_GetWindowID(mWindow);
        // The translator compares window events with this id; without it the window tests could
        // not tell this window's events from another's.
        mPump.GetTranslator().SetWindowId(mWindowId);
        SDL_WarpMouseInWindow(mWindow, kMouseX, kMouseY);
        SDL_SetModState(KMOD_NONE);
        // Creating the window and moving the mouse can queue events of their own. They are
        // gathered first and then thrown away, so that a test sees just what it pushes.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void TearDown() override {
        // TearDown runs even after a failed assertion in SetUp, when there may be no window yet.
        if (mWindow) {
            SDL_DestroyWindow(mWindow);
        }
        SDL_Quit();
        gbQZUnicode = false;
        gbHarlombUnicode = false;
    }

    // Queues the SDL events in order and returns what the pump makes of them. The idle pass that
    // ends the drain is not in the result, whereas an SDL event that yields nothing shows up as an
    // idle event of type 1. One SDL event can also give several results, such as a button release
    // and its move.
    std::vector<TEvent> Deliver(std::vector<SDL_Event> events) {
        PushEvents(events);
        return DrainEvents(&mPump, &mHost);
    }

    SDL_Window* mWindow = nullptr;
    uint32_t mWindowId = 0;
    TRecordingHost mHost;
    TEventPump mPump{&mHost};
};

using std::vector;

// Presses are sent here without text events. Keys for which SDL sends no text, such as Return and
// the arrows, must therefore make their own character, while a printable key gives its key-down
// alone; otherwise its letter would be typed twice once the text arrived.
TEST_F(EventPumpTest, KeysGiveTheirCharacterCodesAndKeyDownBeforeChar) {
    struct Case {
        SDL_Keycode key;
        vector<TEvent> expected;
    };
    // The parameter is a character code, not the SDL key code: keypad Enter gives 3 where Return
    // gives 13. The Latin-1 key 0xE4 is 228, which as a signed 8-bit value is 228 - 256 = -28.
    Case const cases[] = {
        {SDLK_RETURN, {Ev(11, 13, kMouse), Ev(13, 13, kMouse)}},
        {SDLK_KP_ENTER, {Ev(11, 3, kMouse), Ev(13, 3, kMouse)}},
        {SDLK_ESCAPE, {Ev(11, 27, kMouse), Ev(13, 27, kMouse)}},
        {SDLK_LEFT, {Ev(11, 28, kMouse), Ev(13, 28, kMouse)}},
        {SDLK_RIGHT, {Ev(11, 29, kMouse), Ev(13, 29, kMouse)}},
        {SDLK_UP, {Ev(11, 30, kMouse), Ev(13, 30, kMouse)}},
        {SDLK_DOWN, {Ev(11, 31, kMouse), Ev(13, 31, kMouse)}},
        {SDLK_PAGEUP, {Ev(11, 11, kMouse), Ev(13, 11, kMouse)}},
        {SDLK_PAGEDOWN, {Ev(11, 12, kMouse), Ev(13, 12, kMouse)}},
        {SDLK_HOME, {Ev(11, 1, kMouse), Ev(13, 1, kMouse)}},
        {SDLK_END, {Ev(11, 4, kMouse), Ev(13, 4, kMouse)}},
        {SDLK_DELETE, {Ev(11, 127, kMouse), Ev(13, 127, kMouse)}},
        {SDLK_BACKSPACE, {Ev(11, 8, kMouse), Ev(13, 8, kMouse)}},
        {SDLK_TAB, {Ev(11, 9, kMouse), Ev(13, 9, kMouse)}},
        // Function keys make no character.
        {SDLK_F1, {Ev(11, 0x70, kMouse)}},
        {SDLK_F2, {Ev(11, 0x71, kMouse)}},
        {SDLK_F3, {Ev(11, 0x72, kMouse)}},
        {SDLK_F4, {Ev(11, 0x73, kMouse)}},
        {SDLK_F5, {Ev(11, 0, kMouse)}},
        {SDLK_F12, {Ev(11, 0, kMouse)}},
        // Printable keys: the upper-cased key now, the character with the text input.
        {SDLK_a, {Ev(11, 'A', kMouse)}},
        {SDLK_1, {Ev(11, '1', kMouse)}},
        {SDLK_SPACE, {Ev(11, ' ', kMouse)}},
        {SDLK_KP_7, {Ev(11, '7', kMouse)}},
        // Latin-1 keys arrive as signed 8-bit characters and are not upper-cased.
        {0xE4, {Ev(11, -28, kMouse)}},
        // Modifier keys alone make an idle event.
        {SDLK_LSHIFT, {Ev(1, 0, kNone)}},
        {SDLK_RALT, {Ev(1, 0, kNone)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, c.key)}), c.expected);
    }
}

// A release gives one event and no character. F1 reports 0x10 here but 0x70 when pressed, so a
// function key's press and release cannot be paired by their parameters.
TEST_F(EventPumpTest, KeyUpCarriesTheUpperCasedCharacter) {
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYUP, SDLK_a, KMOD_LSHIFT)}),
              vector<TEvent>{Ev(12, 'A', kMouse, 1)});
    // The function-key mapping belongs to the key-down path only.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYUP, SDLK_F1)}), vector<TEvent>{Ev(12, 0x10, kMouse)});
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYUP, SDLK_RETURN)}), vector<TEvent>{Ev(12, 13, kMouse)});
    // Releasing a modifier key is idle like pressing it, yet the idle event still carries the
    // modifier bits of the key event.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYUP, SDLK_LCTRL, KMOD_LCTRL)}),
              vector<TEvent>{Ev(1, 0, kNone, 2)});
}

TEST_F(EventPumpTest, TypedTextGivesEightBitCharactersAtTheMouse) {
    // SDL's text event has no modifier field, so the character's modifiers come from SDL's current
    // state. That state has to be set to agree with the key event.
    SDL_SetModState(KMOD_LSHIFT);
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT), TextEvent("A")}),
              (vector<TEvent>{Ev(11, 'A', kMouse, 1), Ev(13, 'A', kMouse, 1)}));
    SDL_SetModState(KMOD_NONE);
    // Case is kept in the character, unlike in the key-down. The two bytes in the next check
    // decode to U+00E9, or 233, and 233 - 256 = -23 as a signed 8-bit value.
    EXPECT_EQ(Deliver({TextEvent("a")}), vector<TEvent>{Ev(13, 'a', kMouse)});
    // Latin-1 as signed 8-bit; beyond Latin-1 a question mark; several in typing order.
    EXPECT_EQ(Deliver({TextEvent("\xC3\xA9")}), vector<TEvent>{Ev(13, -23, kMouse)});
    // Three bytes, one code point: U+20AC is above 0xFF, so a single question mark stands for it
    // and not one for each byte.
    EXPECT_EQ(Deliver({TextEvent("\xE2\x82\xAC")}), vector<TEvent>{Ev(13, '?', kMouse)});
    EXPECT_EQ(Deliver({TextEvent("ab")}),
              (vector<TEvent>{Ev(13, 'a', kMouse), Ev(13, 'b', kMouse)}));
    // Malformed UTF-8 is passed over; an event with nothing left is idle.
    EXPECT_EQ(Deliver({TextEvent("\xC3")}), vector<TEvent>{Ev(1, 0, kNone)});
    // ED A0 80 would encode the surrogate U+D800, which UTF-8 does not allow. It is dropped and
    // reading goes on, so the x behind it survives.
    EXPECT_EQ(Deliver({TextEvent("\xED\xA0\x80x")}), vector<TEvent>{Ev(13, 'x', kMouse)});
}

// The left and right key of a pair share one bit, and the bits combine: Shift 1, Control 2 and Alt
// 4 make 7.
TEST_F(EventPumpTest, ModifierBitsAreShiftControlAndAlt) {
    EXPECT_EQ(TEventTranslator::Modifiers(KMOD_NONE), 0);
    EXPECT_EQ(TEventTranslator::Modifiers(KMOD_RSHIFT), 1);
    EXPECT_EQ(TEventTranslator::Modifiers(KMOD_LCTRL), 2);
    EXPECT_EQ(TEventTranslator::Modifiers(KMOD_RALT), 4);
    EXPECT_EQ(TEventTranslator::Modifiers(KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT), 7);
    // The Super key and the lock keys are not reported.
    EXPECT_EQ(TEventTranslator::Modifiers(KMOD_LGUI | KMOD_CAPS | KMOD_NUM), 0);
}

TEST_F(EventPumpTest, AltReturnTogglesFullScreenWithoutKeyEvents) {
    // The toggle event takes the place of both the key-down and the character, so Return does not
    // also reach the game as input. The second press asks for the opposite of the first, hence the
    // recorded 1 and then 0.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)}),
              vector<TEvent>{Ev(19, 0, kNone, 4)});
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT)}),
              vector<TEvent>{Ev(19, 0, kNone, 4)});
    EXPECT_EQ(mHost.mCalls, (vector<std::string>{"SetFullscreen 1", "SetFullscreen 0"}));

    // In Unicode mode too, and never while a movie plays.
    gbQZUnicode = true;
    // Drops the two calls recorded above, so that the empty list further down proves the press
    // during a movie asked for nothing.
    mHost.mCalls.clear();
    mHost.mMoviePlaying = true;
    // The combination is swallowed during a movie too: the result is idle with the Alt bit, not an
    // ordinary Return.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)}),
              vector<TEvent>{Ev(1, 0, kNone, 4)});
    EXPECT_TRUE(mHost.mCalls.empty());
    mHost.mMoviePlaying = false;
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)}),
              vector<TEvent>{Ev(19, 0, kNone, 4)});
}

TEST_F(EventPumpTest, AltF1TogglesTheHudWithoutKeyEvents) {
    // The press is used up by the toggle, leaving an idle event that still reports Alt.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_F1, KMOD_LALT)}),
              vector<TEvent>{Ev(1, 0, kNone, 4)});
    EXPECT_EQ(mHost.mCalls, vector<std::string>{"ToggleHUD"});
    // Alt with another function key is an ordinary key.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_F2, KMOD_LALT)}),
              vector<TEvent>{Ev(11, 0x71, kMouse, 4)});
}

TEST_F(EventPumpTest, CodePointModeDeliversUnicodeCharsFromTheTextPath) {
    // In this mode the key-down is made from the text, not from the key press, so the press itself
    // must be idle or the game would see the key twice. These events have no mouse position.
    gbQZUnicode = true;
    // The raw key is idle; the text follows with a key-down for ASCII only.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_a), TextEvent("a")}),
              (vector<TEvent>{Ev(1, 0, kNone), Ev(11, 'A', kNone), Ev(14, 'a', kNone)}));
    // U+00E9 is beyond ASCII, so the character comes without a key-down. It is the plain code
    // point 0xE9, not the signed value of the 8-bit path.
    EXPECT_EQ(Deliver({TextEvent("\xC3\xA9")}), vector<TEvent>{Ev(14, 0xE9, kNone)});
    // Four bytes of UTF-8 give one event holding the whole code point, even though it does not fit
    // in 16 bits.
    EXPECT_EQ(Deliver({TextEvent("\xF0\x9F\x98\x80")}), vector<TEvent>{Ev(14, 0x1F600, kNone)});
    // Each letter's key-down comes directly before its own character; the two key-downs are not
    // grouped in front.
    EXPECT_EQ(Deliver({TextEvent("ab")}), (vector<TEvent>{Ev(11, 'A', kNone), Ev(14, 'a', kNone),
                                                          Ev(11, 'B', kNone), Ev(14, 'b', kNone)}));
    // Keys without text input take the text path themselves, after their idle event.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_RETURN)}),
              (vector<TEvent>{Ev(1, 0, kNone), Ev(11, 13, kNone), Ev(14, 13, kNone)}));
    // The Shift bit of the press is repeated on the idle event, the key-down and the character.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_LEFT, KMOD_LSHIFT)}),
              (vector<TEvent>{Ev(1, 0, kNone, 1), Ev(11, 28, kNone, 1), Ev(14, 28, kNone, 1)}));
    // Key releases are not affected by the mode.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYUP, SDLK_a)}), vector<TEvent>{Ev(12, 'A', kMouse)});
}

TEST_F(EventPumpTest, ControlWithACharacterKeySendsItsKeyDownWithoutText) {
    // SDL sends no text input for these, so the key event alone must carry the key-down.
    for (bool codePoints : {true, false}) {
        // The same rules hold in both Unicode modes; just one of the two globals is set in each
        // round.
        SCOPED_TRACE(codePoints ? "code points" : "8-bit");
        gbQZUnicode = codePoints;
        gbHarlombUnicode = !codePoints;
        // The key-down comes straight from the press, with no idle event before it, as no text
        // will follow to bring it.
        EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LCTRL)}),
                  vector<TEvent>{Ev(11, 'A', kNone, 2)});
        // Shift adds its bit to Control, 1 + 2 = 3, and does not bring the character back.
        EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_a,
                                    static_cast<uint16_t>(KMOD_RCTRL | KMOD_LSHIFT))}),
                  vector<TEvent>{Ev(11, 'A', kNone, 3)});
        EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_SPACE, KMOD_LCTRL)}),
                  vector<TEvent>{Ev(11, ' ', kNone, 2)});
        // X11 gives a Control+digit its text as well: one key-down still, and no character.
        SDL_SetModState(KMOD_LCTRL);
        // The press has already given the key-down, so the text that follows must be dropped, or
        // the digit would arrive a second time. It becomes an idle event, and its Control bit
        // comes from the modifier state set above. The release is reported as usual, at the mouse.
        EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_1, KMOD_LCTRL), TextEvent("1"),
                           KeyEvent(SDL_KEYUP, SDLK_1, KMOD_LCTRL)}),
                  (vector<TEvent>{Ev(11, '1', kNone, 2), Ev(1, 0, kNone, 2),
                                  Ev(12, '1', kMouse, 2)}));
        // Control has to be cleared in SDL's state as well, since the next text event takes its
        // modifiers from there.
        SDL_SetModState(KMOD_NONE);
        // The next press types again.
        EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_1), TextEvent("1")}),
                  codePoints ? (vector<TEvent>{Ev(1, 0, kNone), Ev(11, '1', kNone),
                                               Ev(14, '1', kNone)})
                             : (vector<TEvent>{Ev(1, 0, kNone), Ev(11, '1', kNone),
                                               Ev(13, '1', kNone)}));
        // With Alt too (AltGr) the text input brings the character and its key-down.
        EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_a,
                                    static_cast<uint16_t>(KMOD_LCTRL | KMOD_LALT))}),
                  vector<TEvent>{Ev(1, 0, kNone, 6)});
        // Control with a key without text still takes the text path, once.
        int const character = codePoints ? 14 : 13;
        // Return has no text to wait for, so it goes the usual way: idle, key-down, then the
        // character in the type of the current mode, with the Control bit on all three.
        EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LCTRL)}),
                  (vector<TEvent>{Ev(1, 0, kNone, 2), Ev(11, 13, kNone, 2),
                                  Ev(character, 13, kNone, 2)}));
    }
}

TEST_F(EventPumpTest, EightBitUnicodeModeReducesCharactersToLatin1) {
    gbHarlombUnicode = true;
    // The sequence is that of code point mode, but the character has the 8-bit type 13.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_a), TextEvent("a")}),
              (vector<TEvent>{Ev(1, 0, kNone), Ev(11, 'A', kNone), Ev(13, 'a', kNone)}));
    // The character is unsigned, the key-down's is signed.
    EXPECT_EQ(Deliver({TextEvent("\xC3\xA9")}),
              (vector<TEvent>{Ev(11, -23, kNone), Ev(13, 0xE9, kNone)}));
    // Reduction comes before the key-down is made, so that event carries the question mark too.
    // Unlike in code point mode, a character beyond ASCII does have a key-down here.
    EXPECT_EQ(Deliver({TextEvent("\xE2\x82\xAC")}),
              (vector<TEvent>{Ev(11, '?', kNone), Ev(13, '?', kNone)}));
    EXPECT_EQ(Deliver({TextEvent("\xF0\x9F\x98\x80")}),
              (vector<TEvent>{Ev(11, '?', kNone), Ev(13, '?', kNone)}));
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE)}),
              (vector<TEvent>{Ev(1, 0, kNone), Ev(11, 27, kNone), Ev(13, 27, kNone)}));
}

TEST_F(EventPumpTest, MouseButtonsAndTheirReleaseMove) {
    // The position is the one in the SDL event, not the mouse position set up by the fixture.
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20)}),
              vector<TEvent>{Ev(5, 0, TPoint(10, 20))});
    // A release gives two events at the same point, the button first and then a move.
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21)}),
              (vector<TEvent>{Ev(7, 0, TPoint(11, 21)), Ev(8, 0, TPoint(11, 21))}));
    // Right and middle share type 6 for both directions, so the parameter tells them apart: right
    // is 1 down and 0 up, middle is 3 down and 2 up.
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2)}),
              vector<TEvent>{Ev(6, 1, TPoint(1, 2))});
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2)}),
              (vector<TEvent>{Ev(6, 0, TPoint(1, 2)), Ev(8, 0, TPoint(1, 2))}));
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 3, 4)}),
              vector<TEvent>{Ev(6, 3, TPoint(3, 4))});
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 3, 4)}),
              (vector<TEvent>{Ev(6, 2, TPoint(3, 4)), Ev(8, 0, TPoint(3, 4))}));
    // Side buttons have no event of their own; the release still moves.
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 6)}),
              vector<TEvent>{Ev(1, 0, kNone)});
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 5, 6)}),
              (vector<TEvent>{Ev(1, 0, kNone), Ev(8, 0, TPoint(5, 6))}));
}

TEST_F(EventPumpTest, ControlAndAltClicksRemapTheButton) {
    // SDL's button events have no modifier field, so these come from the modifier state too.
    // Control turns the left button into the right one: type 6 with parameter 1 in place of type
    // 5.
    SDL_SetModState(KMOD_LCTRL);
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 8)}),
              vector<TEvent>{Ev(6, 1, TPoint(7, 8), 2)});
    SDL_SetModState(KMOD_RALT);
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 8)}),
              vector<TEvent>{Ev(6, 3, TPoint(7, 8), 4)});
    // Alt is still held, so the release is remapped to the middle button like the press; otherwise
    // the game would get a middle press followed by a left release. The added move keeps the Alt
    // bit.
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 7, 8)}),
              (vector<TEvent>{Ev(6, 2, TPoint(7, 8), 4), Ev(8, 0, TPoint(7, 8), 4)}));
    // Control wins over Alt, and applies to any button.
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_LCTRL | KMOD_LALT));
    EXPECT_EQ(Deliver({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 7, 8)}),
              vector<TEvent>{Ev(6, 1, TPoint(7, 8), 6)});
}

TEST_F(EventPumpTest, MotionMovesAndInvalidatesTheScreen) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 50;
    // The event's own position is used, and the host is told to redraw once.
    EXPECT_EQ(Deliver({motion}), vector<TEvent>{Ev(8, 0, TPoint(100, 50))});
    EXPECT_EQ(mHost.mCalls, vector<std::string>{"InvalidateScreen"});
}

TEST_F(EventPumpTest, AWheelNotchScrollsOnce) {
    struct Case {
        int x, y;
        vector<TEvent> expected;
    };
    TPoint const at(12, 34);
    // The sign picks the direction and the amount is ignored: y = 3 scrolls once, just like y = 1.
    // With both axes set there are two events, vertical before horizontal, and with neither the
    // event is idle.
    Case const cases[] = {
        {0, 1, {Ev(6, 6, at)}},    {0, -1, {Ev(6, 7, at)}}, {0, 3, {Ev(6, 6, at)}},
        {1, 0, {Ev(6, 4, at)}},    {-2, 0, {Ev(6, 5, at)}}, {1, -1, {Ev(6, 7, at), Ev(6, 4, at)}},
        {0, 0, {Ev(1, 0, kNone)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(Deliver({WheelEvent(c.x, c.y, at.x, at.y)}), c.expected);
    }
}

TEST_F(EventPumpTest, WindowEventsActivateAndRequestClose) {
    struct Case {
        uint8_t kind;
        bool fullscreen;
        vector<TEvent> expected;
        vector<std::string> calls;
    };
    // The rows share one pump, so their order matters. Hiding in full screen pauses the sounds
    // before it swaps the display mode, and showing undoes this in reverse. The pump remembers the
    // hiding, so a second showing row finds nothing to undo; moved ahead of the others, it would
    // fail.
    Case const cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, false, {Ev(18, 0, kNone)}, {"AppActivate 0"}},
        {SDL_WINDOWEVENT_FOCUS_GAINED, false, {Ev(18, 1, kNone)}, {"AppActivate 1"}},
        {SDL_WINDOWEVENT_FOCUS_LOST,
         true,
         {Ev(18, 0, kNone)},
         {"AppActivate 0", "HideApplication"}},
        {SDL_WINDOWEVENT_FOCUS_GAINED,
         true,
         {Ev(18, 1, kNone)},
         {"AppActivate 1", "HideSystemCursorInContent"}},
        {SDL_WINDOWEVENT_MINIMIZED,
         false,
         {Ev(18, 0, kNone)},
         {"AppActivate 0", "ShowSystemCursorOutsideContent"}},
        {SDL_WINDOWEVENT_RESTORED, false, {Ev(18, 1, kNone)}, {"AppActivate 1"}},
        {SDL_WINDOWEVENT_HIDDEN, false, {Ev(1, 0, kNone)}, {}},
        {SDL_WINDOWEVENT_SHOWN, false, {Ev(1, 0, kNone)}, {}},
        {SDL_WINDOWEVENT_HIDDEN, true, {Ev(1, 0, kNone)}, {"PauseAllSounds 1", "SwapDisplayMode"}},
        {SDL_WINDOWEVENT_SHOWN, true, {Ev(1, 0, kNone)}, {"SwapDisplayMode", "PauseAllSounds 0"}},
        // Shown again without having been hidden in full screen: nothing.
        {SDL_WINDOWEVENT_SHOWN, true, {Ev(1, 0, kNone)}, {}},
        {SDL_WINDOWEVENT_ENTER, false, {Ev(1, 0, kNone)}, {"HideSystemCursorInContent"}},
        {SDL_WINDOWEVENT_LEAVE,
         false,
         {Ev(9, 0, kMouse)},
         {"SetArrowCursor", "ShowSystemCursorOutsideContent"}},
        {SDL_WINDOWEVENT_MOVED, false, {Ev(1, 0, kNone)}, {}},
        {SDL_WINDOWEVENT_SIZE_CHANGED, false, {Ev(1, 0, kNone)}, {}},
        {SDL_WINDOWEVENT_CLOSE, false, {Ev(1, 0, kNone), Ev(3, 0, kNone)}, {"CloseRequested"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "window event " << int(c.kind) << " full screen " << c.fullscreen);
        // Set for each row, because the full-screen state belongs to the host and the window
        // events themselves do not change it.
        mHost.mFullscreen = c.fullscreen;
        mHost.mCalls.clear();
        EXPECT_EQ(Deliver({WindowEvent(mWindowId, c.kind)}), c.expected);
        EXPECT_EQ(mHost.mCalls, c.calls);
    }
}

TEST_F(EventPumpTest, EventsOfAnotherWindowChangeNothing) {
    // Full screen makes the test stricter: if the hidden event were accepted, it would pause the
    // sounds and swap the display mode.
    mHost.mFullscreen = true;
    for (uint8_t kind : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED,
                         SDL_WINDOWEVENT_CLOSE, SDL_WINDOWEVENT_HIDDEN}) {
        // One above the test window's own id, so the event cannot match it.
        EXPECT_EQ(Deliver({WindowEvent(mWindowId + 1, kind)}), vector<TEvent>{Ev(1, 0, kNone)});
    }
    EXPECT_TRUE(mHost.mCalls.empty());
    EXPECT_TRUE(mPump.IsForeground());
}

TEST_F(EventPumpTest, QuitEventAndDisplayChangesAreIdle) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL's quit event leads to a close request, type 3, just like closing the window. Type 4
    // comes from RequestExit.
    EXPECT_EQ(Deliver({quit}), (vector<TEvent>{Ev(1, 0, kNone), Ev(3, 0, kNone)}));
    SDL_Event display{};
    display.type = SDL_DISPLAYEVENT;
    display.display.event = SDL_DISPLAYEVENT_CONNECTED;
    EXPECT_EQ(Deliver({display}), vector<TEvent>{Ev(1, 0, kNone)});
    EXPECT_EQ(mHost.mCalls, (vector<std::string>{"CloseRequested", "DisplayChanged"}));
}

TEST_F(EventPumpTest, QuitComesOnceAndBeforeAPendingClose) {
    // The close is requested before the exit, so the deliveries below show that the exit takes
    // precedence whatever the order of the requests.
    mPump.RequestClose();
    mPump.RequestClose();  // requests before a delivery collapse into one
    mPump.RequestExit();
    TEvent event;
    // Called directly and not through a drain, because the idle pass that ends a drain would add
    // to the notifications counted at the end.
    mPump.GetEvent(&event);
    EXPECT_EQ(event, Ev(4, 0, kNone));
    mPump.GetEvent(&event);
    EXPECT_EQ(event, Ev(3, 0, kNone));
    EXPECT_EQ(mHost.mCalls, vector<std::string>{"CloseRequested"});
    // Neither comes again; the exit request stays.
    EXPECT_EQ(DrainEvents(&mPump, &mHost), vector<TEvent>{});
    EXPECT_TRUE(mPump.IsExitRequested());
    // Once a close has been delivered, a new request counts again and gives a further event.
    mPump.RequestClose();
    EXPECT_EQ(DrainEvents(&mPump, &mHost), vector<TEvent>{Ev(3, 0, kNone)});
    // The quit and close deliveries leave the sound notifications alone.
    EXPECT_EQ(mHost.mNotifications, 2);  // the two idle passes that ended the drains
}

TEST_F(EventPumpTest, QueueIsReadNewestFirstBeforeSdlEvents) {
    // Pushed first but delivered last: the pump's own queue is emptied before SDL's events are
    // looked at. Within that queue the last event pushed comes out first, so y precedes x.
    PushEvents({ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1)});
    mPump.GetQueue().Push(Ev(13, 'x', kNone));
    mPump.GetQueue().Push(Ev(13, 'y', kNone));
    EXPECT_EQ(DrainEvents(&mPump, &mHost),
              (vector<TEvent>{Ev(13, 'y', kNone), Ev(13, 'x', kNone), Ev(5, 0, TPoint(1, 1))}));
    // One notification pass for the translated event and one for the idle pass.
    EXPECT_EQ(mHost.mNotifications, 2);
}

TEST_F(EventPumpTest, IdlePassesRunTheTasksAndSleepOnlyInTheBackground) {
    TEvent event;
    // Nothing is waiting, so this call is an idle pass. In the foreground it raises once and does
    // not sleep.
    mPump.GetEvent(&event);
    EXPECT_EQ(event, Ev(1, 0, kNone));
    EXPECT_EQ(mHost.mIdlePasses, 1);
    EXPECT_EQ(mHost.mRaises, 1);
    EXPECT_TRUE(mHost.mSleeps.empty());

    EXPECT_EQ(Deliver({WindowEvent(mWindowId, SDL_WINDOWEVENT_FOCUS_LOST)}),
              vector<TEvent>{Ev(18, 0, kNone)});
    mPump.GetEvent(&event);
    mPump.GetEvent(&event);
    // An event received in between resets nothing.
    EXPECT_EQ(Deliver({KeyEvent(SDL_KEYUP, SDLK_a)}), vector<TEvent>{Ev(12, 'A', kMouse)});
    // Four background idle passes, each 10 longer than the one before: the end of the first drain
    // sleeps 10, the two direct calls 20 and 30, and the end of the key drain 40.
    EXPECT_EQ(mHost.mSleeps, (vector<unsigned>{10, 20, 30, 40}));
    EXPECT_EQ(mHost.mRaises, 1);  // never raised in the background

    EXPECT_EQ(Deliver({WindowEvent(mWindowId, SDL_WINDOWEVENT_FOCUS_GAINED)}),
              vector<TEvent>{Ev(18, 1, kNone)});
    // Coming back to the front resets the delay, so the idle pass ending that drain adds no sleep
    // but does raise again.
    EXPECT_EQ(mPump.GetBackgroundDelay().Current(), 0u);
    EXPECT_EQ(mHost.mSleeps.size(), 4u);
    EXPECT_EQ(mHost.mRaises, 2);
}

TEST_F(EventPumpTest, AWakeFromAnotherThreadBringsTheSoundNotificationsWithoutAnIdlePass) {
    // Nothing is due for a long while: only the wake ends the wait early.
    mHost.mIdleWork = 60000;
    SDL_SetModState(KMOD_LSHIFT);
    std::thread waker([] { qzWakeEventPump(); });
    // Joining first means the wake has been posted before the pump starts to wait, so the result
    // does not depend on timing. It also shows that an early wake is not lost.
    waker.join();
    TEvent event;
    mPump.GetEvent(&event);
    // A wake comes out as an ordinary idle event with the current modifiers, hence the Shift bit,
    // though no idle pass ran.
    EXPECT_EQ(event, Ev(1, 0, kNone, TEvent::kShift));
    EXPECT_EQ(mHost.mIdlePasses, 0);
    EXPECT_EQ(mHost.mNotifications, 1);
    EXPECT_TRUE(mHost.mCalls.empty());
    EXPECT_TRUE(mPump.GetQueue().IsEmpty());
    SDL_SetModState(KMOD_NONE);
    // Without one, the wait ends in an idle pass.
    mPump.GetEvent(&event);
    EXPECT_EQ(mHost.mIdlePasses, 1);
    EXPECT_EQ(mHost.mNotifications, 2);
}

TEST(BackgroundDelay, GrowsByTenUpToOneSecondAndResetsInFront) {
    TBackgroundDelay delay;
    // The delay grows before it is returned: the first call gives 10 and the hundredth 1000, where
    // it stays. A call in the foreground returns 0 and starts the count again, so the next one in
    // the background gives 10.
    for (unsigned i = 1; i <= 100; ++i) {
        ASSERT_EQ(delay.Next(false), i * 10);
    }
    EXPECT_EQ(delay.Next(false), 1000u);
    EXPECT_EQ(delay.Next(false), 1000u);
    EXPECT_EQ(delay.Next(true), 0u);
    EXPECT_EQ(delay.Next(false), 10u);
}

}  // namespace
