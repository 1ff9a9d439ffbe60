// TEvent: the engine's own input event, five 32-bit words. The platform layer turns the
// system's events into these; the game hands each one to the window manager.
#pragma once

#include <cstdint>

#include "base/rect.h"

struct TEvent {
    enum EEventType {
        kIdle = 1,
        kCloseRequest = 3,
        kQuit = 4,
        kMouseDown = 5,
        kExtendedMouse = 6,
        kMouseUp = 7,
        kMouseMove = 8,
        kMouseLeave = 9,
        kMouseHover = 10,  // made by the window layer, never by the platform
        kKeyDown = 11,
        kKeyUp = 12,
        kChar = 13,
        kUnicodeChar = 14,
        kActivate = 18,
        kFullscreenToggled = 19,
    };

    // The parameter of a kExtendedMouse event.
    enum EExtendedMouse {
        kSecondaryUp = 0,
        kSecondaryDown = 1,
        kMiddleUp = 2,
        kMiddleDown = 3,
        kWheelHorizontalUp = 4,    // horizontal wheel, delta 0 or more
        kWheelHorizontalDown = 5,  // horizontal wheel, negative delta
        kWheelVerticalUp = 6,      // vertical wheel, delta 0 or more
        kWheelVerticalDown = 7,    // vertical wheel, negative delta
    };

    // Modifier bits; the Command (Super) key is not reported.
    enum EModifier {
        kShift = 1,
        kControl = 2,
        kOption = 4,
    };

    // Key codes the rest of the system compares kKeyDown parameters against.
    static constexpr int kEnter = 13;
    static constexpr int kEscape = 27;
    static constexpr int kLeft = 28;
    static constexpr int kRight = 29;
    static constexpr int kPageUp = 11;
    static constexpr int kPageDown = 12;
    static constexpr int kDelete = 127;
    static constexpr int kPaste = 0;  // nothing produces it on this platform

    int32_t type = kIdle;
    int32_t parameter = 0;
    TPoint point;
    int32_t modifiers = 0;

    TEvent() = default;
    TEvent(int32_t type_, int32_t parameter_, TPoint point_, int32_t modifiers_)
        : type(type_), parameter(parameter_), point(point_), modifiers(modifiers_) {}
};

static_assert(sizeof(TEvent) == 20, "TEvent is five 32-bit words");
