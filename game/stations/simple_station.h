// A station whose behaviour lives in Lua: the restaurant's setup gives it pictures and
// animations on named sprite layers and hooks in its table of `stations` (keyed by its station
// id). The station draws its "floor" layer, plays the animations its table asks for in
// `activeAnimations`, hands clicks, visits and steps to the hooks, and saves its table in the
// level's snapshots as Lua source text. The level draws the "background" and "foreground"
// layers itself.
#pragma once

#include <cstdint>
#include <map>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "stations/station.h"

class TAnimatedSprite;
class TSprite;
struct lua_State;

class TSimpleStation : public IStation {
public:
    // Tables nested deeper than this are not saved.
    static constexpr int kMaxSaveDepth = 32;

    explicit TSimpleStation(int ordinal);
    ~TSimpleStation() override;

    // IStation.
    int GetSortValue() override { return mHitBox.top; }
    void Draw() override;
    TPoint GetStandingSpot() override;
    TPoint GetCheckmarkSpot() override { return GetStandingSpot(); }
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void LeavingStation(TYoz* yoz) override;
    void SaveState(TStateList& records) override;
    bool RestoreState(TStateCursor& at) override;

    // A play step of ms: the "OnUpdate" hook, then the animations the table asks for.
    virtual void Update(unsigned int ms);
    // Start of a level: fresh animation scripts at frame 0, then the "OnLevelInit" hook.
    virtual void Init();

    // The restaurant's own file (restaurant folder + restaurantFile) when it exists, else file.
    void AddImage(str file, str restaurantFile, str layer, int spriteLayer,
                  TPoint const& position);
    void AddAnimation(str file, str restaurantFile, str layer, int spriteLayer,
                      TPoint const& offset, bool useCenter);

    bool LayerExists(str name) const;
    // Empty for a layer the station does not have.
    boost::shared_ptr<TSprite> GetLayerSuperSprite(str name) const;

    // Where the restaurant puts this station.
    TPoint GetLocation() const;

    // Lua statements that rebuild the plain data (numbers, strings, tables) of the table at
    // index of L's stack, one per field, indented by depth tabs.
    static str toCompilableCode(lua_State* L, int index, int depth);

    int32_t mOrdinal;
    uint8_t mFlipped;
    std::map<str, boost::shared_ptr<TAnimatedSprite>> mAnimations;
    std::map<str, str> mPlaying;
    TRect mHitBox;
    std::map<str, boost::shared_ptr<TSprite>> mLayers;

private:
    // The layer's root, made when the layer is new.
    boost::shared_ptr<TSprite> const& Layer(str const& name);
    void AddToHitBox(TRect const& box);
    // The hook texts run in the game's Lua state; nothing without one.
    static void Run(str const& text);
};
