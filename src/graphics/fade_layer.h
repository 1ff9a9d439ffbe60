// TFadeLayer: the engine's own black layer over the whole frame, through which the full-screen
// switch fades the picture out and back in. It is drawn by the renderer rather than set on the
// display: a gamma ramp set through the display would outlive a process that crashed in the
// middle of a fade and leave the player's whole screen black. A reservation of the layer lapses
// on its own after its time, and the layer with it.
//
// Alphas are measured on the platform timer (qzPlatformTimer). The renderer owns the layer
// (TRenderer::GetFadeLayer) and draws it over every frame it ends while it shows.
#pragma once

#include <functional>

class TFadeLayer {
public:
    // The longest a reservation holds; the full-screen switch asks for all of it.
    static constexpr unsigned kMaxReservationMs = 15000;
    // The two fades of the full-screen switch.
    static constexpr unsigned kFadeOutMs = 500;
    static constexpr unsigned kFadeInMs = 3000;
    // Between two frames of the fade out.
    static constexpr unsigned kFadeOutStepMs = 16;

    // Takes the layer for at most ms; false while another reservation holds it (a switch
    // nested in another then skips its fades).
    bool Reserve(unsigned ms);
    // Gives the reservation back; a fade that runs goes on to its end.
    void Release();
    bool IsReserved();

    // Draws the last frame shown again under the layer, its alpha rising from 0 to 1 over ms,
    // one frame every kFadeOutStepMs, and returns once the frame is black; the layer then stays
    // black until FadeIn. wait(ms) lets the time between two frames pass. Nothing is drawn when
    // no frame can be begun.
    void FadeOut(unsigned ms, std::function<void(unsigned)> const& wait);
    // Starts the alpha falling from 1 to 0 over ms without waiting; the frames ended meanwhile
    // are drawn under it, and the screen is asked for a new frame after each.
    void FadeIn(unsigned ms);
    // The layer's alpha at this moment of the platform timer; 0 when it is not shown.
    float GetAlpha();
    // Draws the layer over the frame being ended while it shows (TRenderer::EndDraw calls it).
    void DrawOverFrame();

private:
    void Show(float from, float to, unsigned ms);
    // The whole viewport in black at the alpha, blended over what is there.
    static void DrawLayer(float alpha);

    bool mHeld = false;
    unsigned mHeldSince = 0;
    unsigned mHeldFor = 0;
    bool mShown = false;
    float mFrom = 0;
    float mTo = 0;
    unsigned mStart = 0;
    unsigned mDuration = 0;
    bool mFadingOut = false;
};
