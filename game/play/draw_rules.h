// The small rules of drawing a level that need no window: the screen-shake offset, the line's
// left-out parties, the close sign's caption band, the flashlight's fade and darkness, the
// status banners' blink and slide, and the HUD's gauges. Each is a pure function of its
// inputs, so the drawing code and the tests share one definition.
#pragma once

#include "base/rect.h"

namespace DrawRules {

// The play area.
int const kScreenWidth = 800;
int const kScreenHeight = 600;

// One axis of the shake from a cosmetic random number: -2 .. 3 pixels.
inline int ShakeOffset(unsigned random) { return 3 - int(random % 6u); }

// How many parties at the end of the line are not drawn.
inline int LineSkip(int lineLength, int queueMaximum) {
    int skip = lineLength - queueMaximum;
    return skip > 0 ? skip : 0;
}

// The caption band of the closed sign centred at (x, y), an image of w x h pixels.
TRect CloseSignCaptionRect(float x, float y, int w, int h);

// Game states the flashlight fades in: 10 the level intro, 12 the level over.
float FlashlightAlpha(int gameState, unsigned elapsedMs);

// The four rectangles of darkness around a light of sw x sh pixels centred on (mx, my):
// above it, to its left, to its right, below it.
void FlashlightRects(int mx, int my, int sw, int sh, TRect out[4]);

// Where a status banner is drawn, if at all.
struct TBannerPlace {
    bool shown = false;
    TRect rect;
};

// The rest place: the text centred 100 pixels above the screen's centre.
TRect BannerRestRect();
// Raised by d = trunc(s x 200) + 100 pixels.
TRect BannerSlideRect(float s);
// A blinking banner of timer T (seconds): blinks at rest on trunc(T / blink) even until
// slideStart, then rises for half a second; nothing outside 0 < T < slideStart + 0.5.
TBannerPlace BlinkingBanner(float timer, float blink, float slideStart);
// The end-of-game banner t seconds into the state: descends to the rest place over 4 s.
TBannerPlace EndOfGameBanner(float t);

// The HUD's needle target: the lead over the full meter (0 counts as 1), clamped to -1 .. 1,
// times the range, negated when the sides are swapped.
float NeedleTarget(int lead, int full, float range, bool swapped);

// Moves angle toward target by at most step, never past it.
float MoveToward(float angle, float target, float step);

// The goal meter: angles in radians, a0 and a1 the start and end angles.
struct TGoalMeter {
    float angle = 0;
    float target = 0;
    bool expertPhase = false;

    void Reset(float startAngle) {
        angle = -startAngle;
        target = 0;
        expertPhase = false;
    }
    // n and d: the score and goal of the current section; expert the expert score. A divisor
    // of 0 or less reads as a full meter.
    void Update(float dt, int n, int d, int expert, float a0, float a1, float speed);
};

}  // namespace DrawRules
