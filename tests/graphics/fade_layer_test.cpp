// The fade layer's reservation and alpha schedule on a hand-driven platform timer.
#include "graphics/fade_layer.h"

#include <gtest/gtest.h>

#include "graphics/renderer.h"
#include "support/manual_timer.h"

namespace {

TEST(FadeLayer, FadeInFallsFromBlackToClearOnThePlatformTimer) {
    qztest::ManualTimer timer(70000);
    TFadeLayer layer;
    EXPECT_EQ(layer.GetAlpha(), 0);
    layer.FadeIn(3000);
    struct {
        unsigned at;
        float alpha;
    } const schedule[] = {{0, 1}, {750, 0.75f}, {1500, 0.5f}, {2999, 1.0f / 3000}, {3000, 0},
                          {9000, 0}};
    for (auto const& s : schedule) {
        timer.Set(70000 + s.at);
        EXPECT_NEAR(layer.GetAlpha(), s.alpha, 1e-6) << s.at << " ms";
    }
    // Ended: it stays clear, also when the timer runs on or back.
    timer.Set(70000);
    EXPECT_EQ(layer.GetAlpha(), 0);

    // Across the timer's wrap-around the elapsed time still counts up.
    timer.Set(0xFFFFFFFFu - 999);
    layer.FadeIn(2000);
    timer.Set(0);
    EXPECT_NEAR(layer.GetAlpha(), 0.5f, 1e-3);
}

TEST(FadeLayer, AReservationIsHeldOnceAndLapsesWithTheLayerAfterItsTime) {
    qztest::ManualTimer timer(1000);
    TFadeLayer layer;
    EXPECT_TRUE(layer.Reserve(TFadeLayer::kMaxReservationMs));
    EXPECT_TRUE(layer.IsReserved());
    // A switch inside another gets none and skips its fades.
    EXPECT_FALSE(layer.Reserve(TFadeLayer::kMaxReservationMs));
    layer.Release();
    EXPECT_FALSE(layer.IsReserved());
    EXPECT_TRUE(layer.Reserve(TFadeLayer::kMaxReservationMs));

    // No frame can be begun here (no display): the fade out draws nothing, waits for nothing,
    // and leaves the layer black.
    int waits = 0;
    layer.FadeOut(TFadeLayer::kFadeOutMs, [&](unsigned) { ++waits; });
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(layer.GetAlpha(), 1);
    timer.Advance(14999);
    EXPECT_EQ(layer.GetAlpha(), 1);
    EXPECT_TRUE(layer.IsReserved());
    // Never given back: after 15 seconds the reservation lapses and the picture returns.
    timer.Advance(1);
    EXPECT_EQ(layer.GetAlpha(), 0);
    EXPECT_FALSE(layer.IsReserved());

    // More than 15 seconds cannot be asked for.
    EXPECT_TRUE(layer.Reserve(60000));
    timer.Advance(TFadeLayer::kMaxReservationMs);
    EXPECT_FALSE(layer.IsReserved());

    // A fade back that runs when the reservation is given back goes on to its end.
    EXPECT_TRUE(layer.Reserve(TFadeLayer::kMaxReservationMs));
    layer.FadeIn(TFadeLayer::kFadeInMs);
    layer.Release();
    timer.Advance(TFadeLayer::kFadeInMs / 3);
    EXPECT_NEAR(layer.GetAlpha(), 2.0f / 3, 1e-3);
    TRenderer::ShutDown();
}

}  // namespace
