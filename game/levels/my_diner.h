// The player's own diner: a restaurant scene whose floor, scenery, path, wall, decorations and
// counter come from the player's choices, and whose positions, walking map and rules come
// from the catalogue restaurant of the diner's layout.
#pragma once

#include "base/str.h"
#include "levels/restaurant.h"

class TStaticOverlay;

class TMyDiner : public TRestaurant {
public:
    enum eMyDinerOptions {
        kFloor = 0,
        kScenery = 1,
        kPath = 2,
        kWall = 3,
        kDecorLeft = 4,
        kDecorCenter = 5,
        kDecorRight = 6,
        kCounter = 7,
        kDrinkStation = 8,
        kDessertShelf = 9,
        kSnackStation = 10,
        kEntre = 11,
        kMusic = 12,
        kSeating = 13,
        kNumMyDinerOptions = 14
    };
    // The choices shown as overlays or taken from one: floor to counter.
    static constexpr int kNumChoiceOverlays = 8;
    static constexpr int kNumLayouts = 5;

    static char const* const kMyDinerDefaults[kNumMyDinerOptions];
    static char const* const kMyDinerCounterDefaults[kNumLayouts];

    TMyDiner();
    ~TMyDiner() override;

    int GetChairUpgrade() override;
    // The diner has no folder of its own: the choices bring the pictures.
    void ReleaseAssets() override {}
    void LoadAssets() override {}
    void Initialize() override;

    void SetupChoice(eMyDinerOptions option, str choice);
    // Mirrors the overlays for the layout: flipped when the waiting line stands right of the
    // middle.
    void SetupForLayout();

    // The choice when its art exists, else the option's default.
    static str ValidateMyDinerChoice(int option, str choice);
    // No content is ever fetched for a diner: always 0.
    static int TriggerMyDinerAssetRequests();
    // The layout whose catalogue restaurant the diner is played in: the stored one when the
    // catalogue has it, else its mirror twin, else the tutorial restaurant's.
    static int GetPlayedLayout();
    // The catalogue folder (no trailing "/") of the played layout.
    static str GetPlayedLayoutFolder();

    // Entries 1 to 6 are shown; 0 and 7 stay null. The ambient list owns them.
    TStaticOverlay* mChoiceOverlays[kNumChoiceOverlays];

private:
    void RefillAmbients();
};
