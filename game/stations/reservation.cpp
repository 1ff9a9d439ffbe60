/*
 * Draws the reservation signs as stacked sprites, in an order where later art covers earlier:
 * sign, pulse, stand, then the timer. Both drawing calls place their art through Centred and take
 * the pulse's strength from the game clock, while the timer runs on the times the caller passes
 * in. The timer is built from a lit and an unlit quarter texture, turned about a common corner.
 * Nothing is kept between calls, and missing art is skipped.
 */
#include "stations/reservation.h"

#include <cmath>

#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "profile/settings.h"

namespace {

constexpr float kQuarterTurn = float(M_PI) / 2.0f;

TDrawSpec Centred(TVec2 position, float cx, float cy) {
    TDrawSpec spec(position, 1.0f, 1.0f, 0);
    spec.mCenter = TVec2(cx, cy);
    spec.mFlags |= TDrawSpec::kUseCenter;
    return spec;
}

unsigned GameTime() { return gSettings ? gSettings->mGameClock.GetTime() : 0; }

}  // namespace

TReservation::TReservation()
    : mStand(TTexture::Get("ui/reservation_stand", 0)),
      mSign(TTexture::Get("ui/reservation", 0)),
      mPulse(TTexture::Get("ui/reservation_pulse", 0)),
      mTimerOn(TTexture::Get("ui/reservation_timer_on", 0)),
      mTimerOff(TTexture::Get("ui/reservation_timer_off", 0)) {}

float TReservation::PulseAlpha(unsigned t) {
    // t = 125 gives 0.5, t = 250 gives 1, and t = 375 gives 1.5, which is folded back to 0.5.
    float a = 2.0f * float(t % kPulsePeriod) / float(kPulsePeriod);
    return a > 1 ? 2 - a : a;
}

void TReservation::DrawLineReservation(TVec2 position) {
    if (!mSign) {
        return;
    }
    TDrawSpec spec = Centred(position, 0, float(mSign->GetHeight() / 2));
    mSign->DrawSprite(spec);
    if (mPulse) {
        spec.mAlpha = PulseAlpha(GameTime());
        mPulse->DrawSprite(spec);
    }
}

void TReservation::DrawTableReservation(TVec2 position, unsigned int now, unsigned int arrival,
                                        bool arrived) {
    if (!mSign || !mStand) {
        return;
    }
    position.y += 10;
    TDrawSpec sign = Centred(position, float(mSign->GetWidth() / 2), float(mSign->GetHeight()));
    mSign->DrawSprite(sign);
    if (arrived && mPulse) {
        sign.mAlpha = PulseAlpha(GameTime());
        mPulse->DrawSprite(sign);
    }
    mStand->DrawSprite(
        Centred(position, float(mStand->GetWidth() / 2), float(mStand->GetHeight() / 4)));

    // An arrival of 0 means no timer, which also keeps the division below from dividing by zero.
    if (!mTimerOn || !mTimerOff || arrival == 0) {
        return;
    }
    float f = float(now) / float(arrival);
    TVec2 p(position.x, position.y - float(mSign->GetHeight() / 2) - 3);
    TDrawSpec base = Centred(p, 0, float(mTimerOn->GetHeight()));

    // Each quarter turns about its corner at P; turning the linear part keeps P in place.
    TDrawSpec empty = base;
    for (int i = 0; i < 4; ++i) {
        mTimerOff->DrawSprite(empty);
        empty.mMatrix.Rotate(kQuarterTurn);
    }
    // With now 40 and arrival 100, f is 0.4, q is 2 and rest is 0.15, so the partial quarter lands
    // at 2 - 0.6 = 1.4 quarters and ends at 2.4, the share left; the whole quarters drawn later
    // cover the overlap. At f = 0, q is 4 and there is no partial quarter; from f = 1 on nothing
    // is lit.
    int q = int((1 - f) * 4);
    if (f < 1 && q <= 3) {
        TDrawSpec part = base;
        part.mMatrix.Rotate(float(q) * kQuarterTurn);
        float rest = f - float(3 - q) * 0.25f;
        part.mMatrix.Rotate(((0.25f - rest) * -4 + 1) * -kQuarterTurn);
        mTimerOn->DrawSprite(part);
        // With no whole quarter left, the partial one reaches back before the start, so an unlit
        // quarter hides that stretch.
        if (q == 0) {
            TDrawSpec cover = base;
            cover.mMatrix.Rotate(-kQuarterTurn);
            mTimerOff->DrawSprite(cover);
        }
    }
    TDrawSpec full = base;
    for (int i = 0; i < q; ++i) {
        mTimerOn->DrawSprite(full);
        full.mMatrix.Rotate(kQuarterTurn);
    }
}
