/*
 * Counts what the waitress and the bus boy unload and turns the count into the cart's look.
 * ArrivedAtStation and DropOffDishes both add to the same count, play one sound and restart the
 * wait through ShowLoads; Update runs the wait down and empties the cart. Update also times how
 * long the local player has carried dishes, which Draw turns into a pulsing second look. A change
 * of the count needs a ShowLoads after it, because Draw uses the sprite's current frame as it
 * finds it.
 */
#include "stations/dish_cart.h"

#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "play/tutorial.h"
#include "sound/sound.h"
#include "stations/kitchen_assets.h"

namespace {

char const* const kOwner = "Dish cart";

}  // namespace

char const* const TDishCart::kDefaultArt = "furniture/dishcart";

TDishCart::TDishCart(TVec2 location) : mLocation(location) {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    str art = settings->GetFilePath(TRestaurantSettings::kDishCart);
    // The restaurant's own art is taken only if its ".anm" file exists; an empty path or a missing
    // file gives the default cart.
    art = art.length() != 0 && TFile::Exists(art + ".anm") ? art : str(kDefaultArt);
    mSprite = kitchen::Sprite(kOwner, art + ".anm");
    mStandLocation = settings->GetStandLocation(TRestaurantSettings::kDishCart, 0);
    mDishSounds[0] = kitchen::Sound(kOwner, "audio/sfx/sfx_dish_dropoff_1_snd.ogg");
    mDishSounds[1] = kitchen::Sound(kOwner, "audio/sfx/sfx_dish_dropoff_2_snd.ogg");
    mDrinkSounds[0] = kitchen::Sound(kOwner, "audio/sfx/sfx_dropoff_drinks_1.ogg");
    mDrinkSounds[1] = kitchen::Sound(kOwner, "audio/sfx/sfx_dropoff_drinks_2.ogg");
    ShowLoads(false);
}

TDishCart::~TDishCart() {}

int TDishCart::LoadFrame() const {
    return mState.mLoads <= 0 ? 0 : mState.mLoads == 1 ? 2 : 4;
}

void TDishCart::ShowLoads(bool restartWait) {
    if (kitchen::HasArt(mSprite)) {
        mSprite->SetCurrentFrame(LoadFrame());
    }
    // A load dropped 0.8 seconds into the wait gives the full cart a whole kEmptyDelay again.
    if (restartWait && mState.mLoads >= 2) {
        mState.mEmptyTime = 0;
    }
}

void TDishCart::Reset() {
    mState.mLoads = 0;
    // A level starts with an empty cart that nobody is bringing dishes to.
    mState.mCarryTime = 0;
    mState.mEmptyTime = 0;
    ShowLoads(false);
}

void TDishCart::DropOffDishes(int loads) {
    mState.mLoads += loads;
    kitchen::PlayOneOf(mDishSounds);
    ShowLoads(true);
}

bool TDishCart::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                 unsigned char detail) {
    (void)score, (void)detail;
    if (!yoz) {
        return false;
    }
    int dropped = 0;
    // DropItem answers -1 once nothing of the kind is left, so the loop empties her hands of
    // dishes.
    while (yoz->DropItem(kCarryDishes, -1, nullptr) != -1) {
        dropped += 1;
        if (yoz->mPlayer == 0 && tutorial) {
            tutorial->AdvanceState(kTutorialDishCart, -1);
        }
    }
    bool drinks = false;
    while (yoz->DropItem(kCarryDrinks, -1, nullptr) != -1) {
        dropped += 1;
        drinks = true;
    }
    for (ECarryables item : {kCarrySnack, kCarryDessert, kCarryFlowers}) {
        while (yoz->DropItem(item, -1, nullptr) != -1) {
            dropped += 1;
        }
    }
    if (dropped == 0) {
        return false;
    }
    mState.mLoads += dropped;
    // However many items were dropped, one sound plays, and a single drink among them selects the
    // drink sounds.
    kitchen::PlayOneOf(drinks ? mDrinkSounds : mDishSounds);
    ShowLoads(true);
    return true;
}

void TDishCart::Update(float dt, TYoz** waitresses, int localPlayer) {
    TYoz* local = waitresses && (localPlayer == 0 || localPlayer == 1) ? waitresses[localPlayer]
                                                                        : nullptr;
    // Back to 0 as soon as the dishes are gone, so the next pulse starts from its beginning.
    mState.mCarryTime =
        local && local->CarryingItem(kCarryDishes, -1) ? mState.mCarryTime + dt : 0.0f;
    // A single load does not run the timer and stays until another joins it.
    if (mState.mLoads >= 2) {
        mState.mEmptyTime += dt;
        if (mState.mEmptyTime > kEmptyDelay) {
            mState.mEmptyTime = 0;
            mState.mLoads = 0;
            ShowLoads(false);
        }
    }
}

void TDishCart::Draw() {
    if (!kitchen::HasArt(mSprite)) {
        return;
    }
    mSprite->Draw(TDrawSpec(mLocation), -1);
    if (mState.mCarryTime > 0) {
        int frame = mSprite->GetCurrentFrame();
        // The frame after the load frame, 1, 3 or 5, is laid over it. The load frame must be put
        // back, or the next Draw would start one frame too far.
        mSprite->SetCurrentFrame(frame + 1);
        mSprite->Draw(TDrawSpec(mLocation, kitchen::Pulse(mState.mCarryTime)), -1);
        mSprite->SetCurrentFrame(frame);
    }
}

bool TDishCart::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                        unsigned char* detail) {
    (void)player;
    if (detail) {
        *detail = 0;
    }
    if ((tutorial && !tutorial->AllowAction(kTutorialDishCart, -1)) ||
        !kitchen::HasArt(mSprite)) {
        return false;
    }
    TRect box = mSprite->GetAnimatedTexture()->GetAnimationBoundingBox();
    int x = int(mLocation.x), y = int(mLocation.y);
    // The animation box is relative to the location. Left and top edges count as hits, right and
    // bottom edges do not.
    return point.x >= box.left + x && point.x < box.right + x && point.y >= box.top + y &&
           point.y < box.bottom + y;
}

bool TDishCart::RestoreState(TStateCursor& at) {
    TDishCartState const* saved = at.ReadOne<TDishCartState>();
    if (!saved) {
        return false;
    }
    mState = *saved;
    // The frame is not part of the saved state and is set anew; false keeps the restored wait time
    // running on.
    ShowLoads(false);
    return true;
}
