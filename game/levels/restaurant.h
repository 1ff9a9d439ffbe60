// The drawable scene of the current restaurant: background and mask, path picture, counter,
// ambient and upgrade overlays, the event animation, particle effects and the flashlight
// cover; it also owns the music and keeps the table animations and sound effects loaded.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "files/xml_node.h"
#include "levels/event_animation.h"
#include "levels/restaurant_ambients.h"
#include "levels/restaurant_music.h"
#include "levels/upgrade_description.h"
#include "lua/lua_bind.h"
#include "sound/asset_map.h"

class TAnimatedSprite;
class TRestaurantOverlay;
class TTexture;

class TRestaurant : public TLuaBoundObject {
public:
    // Layers 0 to kLastUnderLayer are drawn by Draw; ambients above it by DrawOverlay.
    static constexpr int kLastUnderLayer = 2;

    // Binds "PauseMusic" to this scene and preloads the table animations and sound effects.
    TRestaurant();
    virtual ~TRestaurant();
    TRestaurant(TRestaurant const&) = delete;
    TRestaurant& operator=(TRestaurant const&) = delete;

    virtual int GetChairUpgrade() { return mChairUpgrade; }
    virtual void ReleaseAssets();
    virtual void LoadAssets();
    virtual void Initialize();

    void SetupForLevel();
    void Update(float seconds);
    void Draw(bool unused, bool showPath);
    void DrawLayeredItems(int layer, bool unused = false, float unusedScale = 0);
    void DrawOverlay();
    void DrawCounter();
    float GetCounterY() const { return mCounterPosition.y; }
    void EnableFlashlightMode(bool on);

    void StartMusic();
    void PauseMusic(bool pause);

    void EnableChairUpgrade(int level) { mChairUpgrade = level; }
    void SetCounter(str name);
    void SetUpgrades(std::list<TUpgradeDescription>& upgrades);
    TVec2 GetUpgradeLocation(str frameName);

    // Read by level play.
    boost::shared_ptr<TRamAnimation> GetEventSprite() const { return mEventAnimation.mAnimation; }
    float GetEventTime() const { return mEventTime; }

    boost::shared_ptr<TTexture> mBackground;
    boost::shared_ptr<TTexture> mPathPicture;
    boost::shared_ptr<TAnimatedSprite> mCounter;
    bool mCounterMirrored;
    TVec2 mCounterPosition;
    TRestaurantMusic mMusic;
    std::list<TRestaurantOverlay*> mAmbientOverlays;
    int32_t mChairUpgrade;
    TVec2 mSequenceOrigin;
    TXmlNode mUpgradeDocument;
    float mSceneClock;
    TFlashlightCover* mFlashlightCover;
    std::list<TRestaurantOverlay*> mUpgradeOverlays;
    TAssetMap mPreloads;
    TEventAnimation mEventAnimation;
    float mEventTime;
    std::list<TParticleEffect> mEffects;

private:
    void ReadUpgradeDocument();
};
