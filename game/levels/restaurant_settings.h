// The current restaurant's "setup.xml" and walking map: where the stations and the waiting
// line stand, how the staff and fixtures look, and which squares the staff may walk on.
// Nothing in it changes during a level.
#pragma once

#include <cstdint>
#include <list>

#include "base/str.h"
#include "base/vec.h"
#include "files/xml_node.h"
#include "levels/restaurant_ambients.h"
#include "stations/phone_station.h"
#include "lua/lua_bind.h"

class TRestaurantOverlay;
class TSimpleStation;

// The binding of "InitializeRestaurantSettings" cuts itself off when the settings go.
class TRestaurantSettings : public TLuaBoundObject {
public:
    enum ELocationSettings {
        kDessertStation = 0,
        kDishCart,
        kDrinkStation,
        kPodium,
        kRadio,
        kStereo,
        kEntertainer,
        kEntertainerProp,
        kSnackStation,
        kTicketStation,
        kFoodStation,
        kDirtyDishes,
        kClosedSign,
        kQueue,
        kHighChair,
        kMop,
        kMopBucket,
        kYoz1,
        kYoz2,
        kHelperStation,
        kFlowerStation,
        kBench,
        kBar,
        kFireplaceStation,
        kFireplaceLogPile,
        kPhoneStation,
        kPhoneStationDialog,
        kSimpleStation,
        kNumLocationSettings
    };
    enum ERestaurantTuning { kYozSpeed = 0 };

    static TRestaurantSettings* GetInstance();
    static void Release();
    static void InitializeRestaurantSettings();
    // Defines the script functions "InitializeRestaurantSettings" and "GetCustomerOutfit" (the
    // screens dress their customer figures in the restaurant's outfit).
    static void Register();

    TRestaurantSettings(TRestaurantSettings const&) = delete;
    TRestaurantSettings& operator=(TRestaurantSettings const&) = delete;

    void LoadSettings(str path);

    // Positions; (0, 0) without the element.
    TVec2 GetLocation(ELocationSettings item, int n);
    TVec2 GetOffscreenLocation(ELocationSettings item, int n);
    // The base is always item 0's position; restaurant data is placed by this rule.
    TVec2 GetStandLocation(ELocationSettings item, int n);
    void GetFoodStationLocations(std::list<TVec2>& positions, std::list<TVec2>& standSpots);
    TVec2 GetQueueSpacing();
    void GetClosedSignEnding(float& endx, float& speed);

    // Files and folders.
    // The folder (with its trailing "/") that a setup file's station art is relative to: the
    // current restaurant's, or for the own diner, which has none, the played layout's.
    static str GetArtFolder();
    // The own diner reads art from the played layout's folder where it is there, else from the
    // top level.
    str GetFilePath(ELocationSettings item);
    str GetStationAsset(ELocationSettings item);
    str GetMusicFolder();
    str GetSeatingFolder();
    str GetEntre();
    str GetCustomerOutfit();
    str GetChefFile();
    str GetFlaslightFile();
    // The map stays the settings'; null when no map was loaded.
    void GetPathInfo(uint8_t** map, int& rows, int& columns);

    // Flags and numbers.
    int GetQueueMaximum();
    bool DoesQueueModifyPathfinding();
    bool GetChefFlipped();
    bool BackgroundCounter();
    float GetCareerTuning(ERestaurantTuning t);
    str GetHelperType();
    int GetHelperMode();
    bool IsPhoneStationHelperEnabled(TPhoneStation::EPhoneCall call);

    str GetLoadedFile() const { return mLoadedFile; }

    // The living decoration; nothing of it for the player's own diner. The caller owns what
    // is appended. The upgrade document receives each ambient's "command" and "blendmode".
    void CreateAmbients(std::list<TRestaurantOverlay*>& overlays, TXmlNode* upgrades);
    // The level number that "minlevel" and "maxlevel" are compared with.
    static int GetAmbientLevelNumber();
    void GetFX(std::list<TParticleEffect>& effects);
    // Null without a "flashlightcover"; the caller owns it.
    TFlashlightCover* CreateFlashlightCover();
    void GetNoiseGeneratorInfo(std::list<TNoiseGenerator>& generators);
    // The first "eventanim"'s animation name; empty, with the outputs untouched, without one.
    str GetEventAnimation(int& layer, str& sound, bool& hideOnIdle);
    float GetEventAnimationTime();
    // The scripted stations of the "simplestation" elements, initialised; the caller owns them.
    void CreateSimpleStations(std::list<TSimpleStation*>& stations);

private:
    TRestaurantSettings();
    ~TRestaurantSettings();

    // The script function's target: a call after Release does nothing.
    void Initialize() { InitializeRestaurantSettings(); }
    // The script function's target: of the living settings; without any, the default outfit
    // (and no settings are made after Release).
    static str CurrentCustomerOutfit();
    TXmlNode* Top() const;
    TXmlNode* Element(char const* name) const;
    TXmlNode* ItemElement(ELocationSettings item, int n) const;
    str Attribute(char const* element, char const* attribute) const;
    void LoadPathMap();

    TXmlNode mDocument;
    uint8_t* mPathMap;
    int32_t mPathRows;
    int32_t mPathColumns;
    str mLoadedFile;

    static TRestaurantSettings* sInstance;
};

// The element name of a location item; empty above the last item.
str itemToStr(TRestaurantSettings::ELocationSettings item);
