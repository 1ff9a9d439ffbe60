/*
 * Works out places, alphas and needle angles for the drawing code without drawing anything. The
 * free functions depend only on their arguments and fixed constants, so the same input gives the
 * same result. The banner functions share one slide formula, which keeps rest place and slide in
 * line. Only the goal meter keeps state between calls: its angle, its target and its phase.
 */
#include "play/draw_rules.h"

namespace DrawRules {

namespace {

// The caption's band inside the closed sign, from the image's top edge.
int const kCaptionTop = 8;
int const kCaptionBottom = 28;

// Rest place and slide of the status banners.
int const kBannerRestRise = 100;
float const kBannerSlideDistance = 200.0f;
float const kBannerSlideSeconds = 0.5f;
float const kEndOfGameSeconds = 4.0f;

float const kFlashlightFadeSeconds = 0.5f;

}  // namespace

// The point is the middle of the sign: with y = 100 and a height of 80 the image starts at 60 and
// the caption runs from 68 to 88.
TRect CloseSignCaptionRect(float x, float y, int w, int h) {
    int cx = int(x);
    int cy = int(y);
    int top = cy - h / 2;
    return TRect(cx - w / 2, top + kCaptionTop, cx + w / 2, top + kCaptionBottom);
}

// In state 10 the alpha rises from 0 to 1 within half a second, in state 12 it falls back; 250 ms
// gives 0.5 in both. Other states get full alpha.
float FlashlightAlpha(int gameState, unsigned elapsedMs) {
    float t = float(elapsedMs) / 1000.0f;
    if (gameState == 10) {
        return t < kFlashlightFadeSeconds ? 2.0f * t : 1.0f;
    }
    if (gameState == 12) {
        return t < kFlashlightFadeSeconds ? 1.0f - 2.0f * t : 0.0f;
    }
    return 1.0f;
}

// Covers the screen around the light with four rectangles: a full strip above, both sides from
// there to the bottom, and the piece below. A 200 x 200 light at (400, 300) leaves x 300 to 500
// and y 200 to 400 open.
void FlashlightRects(int mx, int my, int sw, int sh, TRect out[4]) {
    int top = my - sh / 2;
    int bottom = my + sh / 2;
    int left = mx - sw / 2;
    int right = mx + sw / 2;
    out[0] = TRect(0, 0, kScreenWidth, top);
    out[1] = TRect(0, top, left, kScreenHeight);
    out[2] = TRect(right, top, kScreenWidth, kScreenHeight);
    out[3] = TRect(left, bottom, left + sw, kScreenHeight);
}

TRect BannerRestRect() { return TRect(0, -kBannerRestRise, kScreenWidth, kScreenHeight - kBannerRestRise); }

// At 0 this is the rest place and at 1 it is 200 pixels higher; 0.5 gives a rise of 200 in all.
TRect BannerSlideRect(float s) {
    int d = int(s * kBannerSlideDistance) + kBannerRestRise;
    return TRect(0, -d, kScreenWidth, kScreenHeight - d);
}

TBannerPlace BlinkingBanner(float timer, float blink, float slideStart) {
    TBannerPlace place;
    if (!(timer > 0.0f && timer < slideStart + kBannerSlideSeconds)) {
        return place;
    }
    if (timer < slideStart) {
        // Even blink periods show the banner, odd ones hide it: at 1.2 s with a blink of 0.5 s the
        // period is 2, so it shows.
        place.shown = int(timer / blink) % 2 == 0;
        place.rect = BannerRestRect();
    } else {
        place.shown = true;
        place.rect = BannerSlideRect((timer - slideStart) / kBannerSlideSeconds);
    }
    return place;
}

// Slides down into the rest place over four seconds, starting 200 pixels above it, and then stays
// there.
TBannerPlace EndOfGameBanner(float t) {
    float s = 1.0f - t / kEndOfGameSeconds;
    TBannerPlace place;
    place.shown = true;
    place.rect = BannerSlideRect(s > 0.0f ? s : 0.0f);
    return place;
}

// A zero full value counts as 1 to avoid a division by zero. A lead of 30 out of 60 with a range
// of 80 gives 40, or -40 when swapped.
float NeedleTarget(int lead, int full, float range, bool swapped) {
    float r = float(lead) / float(full == 0 ? 1 : full);
    if (r > 1.0f) {
        r = 1.0f;
    } else if (r < -1.0f) {
        r = -1.0f;
    }
    float target = r * range;
    return swapped ? -target : target;
}

// Never passes the target: from 10 toward 12 with a step of 5 it stops at 12.
float MoveToward(float angle, float target, float step) {
    if (target > angle) {
        angle += step;
        if (angle > target) {
            angle = target;
        }
    } else if (angle > target) {
        angle -= step;
        if (angle < target) {
            angle = target;
        }
    }
    return angle;
}

// Moves the needle through two phases, first up to the goal and then from the goal to the expert
// score. The phase changes only once the needle has run past the end of its current phase, not at
// the moment the score crosses the goal.
void TGoalMeter::Update(float dt, int n, int d, int expert, float a0, float a1, float speed) {
    bool finishing = false;
    if (n < d) {
        if (!expertPhase) {
            float f = d > 0 ? float(n) / float(d) : 1.0f;
            // With a0 = 10, a1 = 90 and 30 of 100 points, the target is -(27 + 7) = -34.
            target = -(f * a1 + (1.0f - f) * a0);
        } else {
            // The score fell back below the goal.
            target = -a0;
            finishing = true;
        }
    } else if (!expertPhase) {
        // The goal has just been reached.
        target = 0;
        finishing = true;
    } else {
        int span = expert - d;
        float f = span > 0 ? float(n - d) / float(span) : 1.0f;
        if (f > 1.0f) {
            f = 1.0f;
        }
        target = -(f * a1 + (1.0f - f) * a0);
    }
    auto flip = [&]() {
        // The needle jumps to where the other phase begins: -a0 when entering the expert phase, 0
        // when falling back from it.
        angle = expertPhase ? 0.0f : -a0;
        expertPhase = !expertPhase;
    };
    float step = dt * speed;
    if (target > angle) {
        angle += step;
        if (angle > target) {
            angle = target;
            if (finishing) {
                flip();
            }
        }
    }
    if (angle > target) {
        angle -= step;
        if (target > angle) {
            angle = target;
            if (finishing) {
                flip();
            }
        }
    }
}

}  // namespace DrawRules
