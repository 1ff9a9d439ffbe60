// The station at which a party sits: a table, two tables joined into one, or a group of bar
// stools. It owns its chairs, holds at most one seated party and one party being dragged over
// it, and keeps the state of the meal served there. The first group of fields is the snapshot
// record; positions and art are not part of a snapshot.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"
#include "people/customer_types.h"
#include "people/interaction.h"
#include "stations/reservation.h"
#include "stations/station.h"

class TAnimatedSprite;
class TAnimatedTexture;
class TChair;
class TFoodStation;
class TLuaParticleSystem;
class TOven;
class TParty;
class TSound;
class TTextGraphic;
class TTexture;

class TEatingStation : public IStation {
public:
    // The plate flags hold one entry per chair.
    static constexpr int kMaxChairs = 8;
    static char const* const kFlowerEffect;

    enum ESound {
        kSoundServe1 = 0,
        kSoundServe2,
        kSoundOrder,
        kSoundHighChair,
        kSoundSpill,
        kSoundMop,
        kSoundDitch,
        kSoundDrink,
        kNumSounds
    };
    // Zone marks: player 0, player 1, shared.
    static constexpr int kNumZoneMarks = 3;
    static constexpr int kNumDessertPlates = 3;

    struct TEatingStationState {
        uint8_t mDirty = 0;
        uint8_t mCheckCollected = 1;
        uint8_t mHasFlowers = 0;
        int32_t mFlowerBoost = 0;
        uint8_t mSeatsWrap = 0;
        uint8_t mSpillTried = 0;
        uint8_t mSpilled = 0;
        int32_t mFoodCarrier = -1;
        uint8_t mFoodQueued = 0;
        uint8_t mPlates[kMaxChairs] = {};
        int32_t mFoodDelivered = 0;
        int32_t mSavedPartyId = -1;
        int32_t mSavedTryOutId = -1;
        int32_t mReservationsUsed = 0;
        // The party holding the next reservation waits in the line: the sign pulses.
        uint8_t mReservationArrived = 0;
        int32_t mZone = -1;
        int32_t mHomeZone = -1;
        uint8_t mHidden = 0;
        uint8_t mZoned = 0;
        uint8_t mHighChairsAllowed = 0;
        int32_t mUpgradeLevel = 0;
        uint8_t mShowcase = 0;
        float mIdleTime = 0;
    };

    // A seat count above kMaxChairs is held at kMaxChairs.
    TEatingStation(int tableNumber, int seatCount, bool seatsWrap, bool zoned,
                   bool highChairsAllowed, TOven* oven);
    ~TEatingStation() override;

    // IStation.
    int GetSortValue() override { return mLocation.y; }
    void Draw() override {}
    TPoint GetStandingSpot() override { return mStandSpot; }
    TPoint GetCheckmarkSpot() override { return mCheckmarkSpot; }
    // The first service rule that matches acts (eating_station_service.cpp); false when none
    // applies.
    bool ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                          unsigned char detail) override;
    void SaveState(TStateList& records) override;
    bool RestoreState(TStateCursor& at) override;

    // Placement.
    virtual void CreateDefaultBoundingBox(bool withChairs);
    virtual TVec2 GetReservationLocation();
    virtual bool HasFlowers() { return mState.mHasFlowers != 0; }
    virtual void SetFlowers(bool flowers) { mState.mHasFlowers = flowers; }

    // The placement steps of the station's set-up, once after construction.
    void Setup(str chairFolder, str artFolder, boost::shared_ptr<TAnimatedTexture> tableArt,
               int* colours, TPoint location, bool keepPosition, bool flipped);

    // Art and drawing (eating_station_art.cpp). The derived class draws its table art between
    // the two passes.
    bool HitTest(int player, TPoint const& point, TTutorial* tutorial,
                 unsigned char* detail) override;
    void DrawPreTable(float fade, float second);
    void DrawPostTable();
    void DrawChairs(bool highChairs, float fade, float second);
    void DrawFood();
    // "1".."100" for tables, a letter per stool for bar numbers above 99.
    static str TableNumberText(int number);
    // Shared art and sounds; a missing file gives an empty pointer and one debug line, the
    // first time it is asked for.
    static boost::shared_ptr<TTexture> GetArt(str name);
    static boost::shared_ptr<TSound> GetSound(str name);
    // One debug line per distinct text over the process's life.
    static void ReportOnce(str const& line);
    void SetLocation(TPoint p, bool snap);
    void SetFlipped(bool flipped);
    TRect MouseOverBox() const;

    void SetStandLocation(TPoint p) { mStandSpot = p; }
    void SetCheckMarkLocation(TPoint p) { mCheckmarkSpot = p; }
    void SetSpillLocation(TPoint p) { mSpillSpot = p; }
    void SetTableNumberLocation(TPoint p) { mNumberSpot = p; }
    void SetBoundingBox(TRect const& box) { mBox = box; }
    void SetHeartLocation(TPoint p, bool column);
    void SetNoiseLocation(TPoint p);
    TPoint GetHeartLocation() const { return mHeartSpot; }
    TPoint GetNoiseLocation() const { return mNoiseSpot; }
    TPoint GetLocation() const { return mLocation; }
    TRect BoundingBox() const { return mBox; }

    // Chairs: appended from the info animation's "chair%d" anchors, numbered from firstNumber;
    // colours holds an entry for every chair number used.
    void CreateChairs(boost::shared_ptr<TAnimatedTexture> info, str chairFolder, int count,
                      int firstNumber, int* colours, bool flipped);
    void SetSeatRange(int first, int end);
    int GetFirstSeat() const { return mFirstSeat; }
    int GetEndSeat() const { return mEndSeat; }
    int GetSeatCount() const { return mEndSeat - mFirstSeat; }
    bool SeatsWrap() const { return mState.mSeatsWrap != 0; }
    // Hidden while it is part of a joined table.
    bool IsHidden() const { return mState.mHidden != 0; }
    int GetTableNumber() const { return mTableNumber; }

    // Seating.
    void TryOutParty(TParty* party);
    void AdoptParty(int player, TParty* party, TScoreManager* score);
    bool AllCustomersMatch(TParty* party);
    int GetClosestChair(TPoint const& point);
    void OccupyChair(int index, bool occupied);
    TPoint GetChairLocation(int index, bool* flipped);
    int GetChairColor(int index);
    bool ColorSeat(int player, int index, eCustomerColors colour, TScoreManager* score);
    void SwapSeats(int a, int b);
    int NumHighChairs();
    int HighChairsNeeded();
    void SetZone(int zone, bool alsoHome);
    void SetUpgradeLevel(int level);
    int GetUpgradeLevel() const { return mState.mUpgradeLevel; }

    // Chair state used by the bar and the joined tables.
    int GetMinOccupiedSeat();
    int GetMaxOccupiedSeat();
    void GetChairColors(int* out);
    void GetChairChains(int* out);
    void SetChairStates(int* colours, int* chains, int first, int end);
    void AddHidingPartner(TEatingStation* partner) { mHidingPartners.insert(partner); }
    void RemoveHidingPartner(TEatingStation* partner) { mHidingPartners.erase(partner); }
    bool AreAnyHidingPartnersVisible(TEatingStation* except);

    // After a restore: the saved party becomes the seated one again when it still exists.
    void ResolvePartiesFromState(std::list<TParty*>* parties);

    // Once per step: 0 nothing happened, 1 the party left, 2 it left angry. waitresses holds
    // two slots, either may be null.
    int Update(float dt, TTableList& tables, TYoz** waitresses,
               std::list<TFoodStation*>* foodStations, TScoreManager* score, TTutorial* tutorial,
               TInteractionList* interactions, bool spillsPossible, bool dessertsPossible,
               int leavePenalty, int localPlayer);

    // The table's dirt, check, spill and high chairs.
    void MopupSpill(TYoz* yoz, TScoreManager* score);
    // Nothing while a spill lies there already.
    void DoSpill();
    // A level that starts with dirty tables; the spill shows at once, silently.
    void MakeDirty(bool withSpill);
    // The party pays; the player gets its tip.
    void ClearCheck(int player);
    void ClearPlates();
    void PlaceHighChair(eCustomerColors colour);

    TEatingStationState mState;
    TParty* mParty;
    TParty* mTryOutParty;
    std::vector<TChair*> mChairs;
    std::vector<TChair*> mDrawChairs;
    TOven* mOven;
    int mFirstSeat;
    int mEndSeat;
    int mTableNumber;
    uint8_t mFlipped;
    // Set and cleared by the level manager for a table that has just been added.
    bool mNewTable;

    TPoint mLocation;
    TPoint mDefaultLocation;
    TPoint mShadowSpot;
    TPoint mStandSpot;
    TPoint mCheckmarkSpot;
    TPoint mHeartSpot;
    TPoint mSpillSpot;
    TPoint mNoiseSpot;
    TPoint mNumberSpot;
    TPoint mFlowerSpot;
    TRect mBox;

    boost::shared_ptr<TAnimatedTexture> mTableArt;
    TReservation mReservation;
    std::vector<uint32_t> mReservationTimes;
    // Made at the table's first shower (its Lua state is costly, and a bar's sections are
    // made during play); null before that and when the effect is missing.
    TLuaParticleSystem* mFlowerEffect;
    // A shower of the effect is running (flowers were used); not part of a snapshot, like
    // the particles.
    bool mFlowerShower = false;
    std::set<TEatingStation*> mHidingPartners;

    // Art and sounds; any of them may be missing.
    boost::shared_ptr<TTexture> mDirtMark;
    boost::shared_ptr<TTexture> mZoneMarks[kNumZoneMarks];
    boost::shared_ptr<TTexture> mNumberMarks[2];
    boost::shared_ptr<TTexture> mMenu;
    boost::shared_ptr<TTexture> mShadow;
    boost::shared_ptr<TTexture> mVase;
    boost::shared_ptr<TTexture> mCheckMark;
    boost::shared_ptr<TAnimatedSprite> mSpill;
    TTextGraphic* mNumberText;
    boost::shared_ptr<TSound> mSounds[kNumSounds];
    boost::shared_ptr<TTexture> mDessertPlates[kNumDessertPlates];

private:
    void UpdateFlowerEffect(float dt);
    void StartFlowerShower();
    void PlayServiceSound(int sound);
    // At the score bubble point, above the table.
    void Score(TScoreManager* score, int player, int action);
    bool PickUpDishes(TYoz* yoz, TScoreManager* score, TTutorial* tutorial);
    void LoadMarks();
    void LoadTableArt(str artFolder);
    void LoadNumberAndSounds();
    bool ValidChair(int index) const { return index >= 0 && index < int(mChairs.size()); }
    void SortDrawChairs();
    TPoint ArtAnchor(char const* name, bool* found) const;
    void SnapToGrid();
    void ReadShadowSpot();
};
