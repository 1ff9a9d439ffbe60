// Interaction effects: what spreads over the floor from one point and changes the parties it
// reaches. Noise rings (cellphones, babies, teenagers, smooching couples), the directional
// noise of the restaurant's noise generators, and the tokens a celebrity or a flirt sends to
// another table. The world keeps them in one list, updates each per step, deletes one whose
// update returns false, draws them in list order and snapshots them with their class ids.
// Effects name tables and parties by id only: a record is a plain copy.
#pragma once

#include <cstdint>
#include <list>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "play/state_buffer.h"

class TAnimatedSprite;
class TEatingStation;
class TGameData;
class TLuaParticleSystem;
class TScoreManager;
class TTexture;
class TTutorial;

class TInteraction;

typedef std::list<TInteraction*> TInteractionList;
typedef std::list<TEatingStation*> TTableList;
typedef TInteraction* (*TInteractionFactory)();

// A fresh class id bound to the factory that makes an empty effect of that class.
int qzNewInteractionClassId(TInteractionFactory factory);

TInteraction* TInteractionDynamicCreate();

class TInteraction {
public:
    struct TInteractionInfo {
        TVec2 mPosition;
        float mXRange = 100.0f;
        float mYRange = 100.0f;
        float mScale = 1.0f;
    };
    // One entry of a snapshot's class list; a type of its own, so that a reader or the state
    // hash tells it from the other int arrays.
    struct TClassEntry {
        int32_t mClassId;
    };

    TInteraction() {}
    TInteraction(TVec2 position, float xRange, float yRange, float scale);
    TInteraction(TInteraction const&) = delete;
    TInteraction& operator=(TInteraction const&) = delete;

    static int ClassId();
    // An empty effect of the class, or null for an id no class has.
    static TInteraction* CreateFromId(int classId);
    template <class T>
    static T* GetCast(TInteraction* effect) {
        return effect && effect->IsKindOf(T::ClassId()) ? static_cast<T*>(effect) : nullptr;
    }
    // The class id of the effect's own class, found through GetCast; 0 for the base.
    static int ClassIdOf(TInteraction* effect);
    // A fixed number per kind (ring 1, flirt 2, celebrity 3, speaker 4, warmth 5), the same on every
    // machine, unlike the class ids; 0 for any other id.
    static int KindOfClass(int classId);

    virtual char const* GetTypeName() const { return "TInteraction"; }
    virtual bool IsKindOf(int classId) const { return classId == ClassId(); }
    virtual ~TInteraction() {}
    virtual void Draw() {}
    // False when the effect has ended; the world deletes it.
    virtual bool Update(float seconds, TTableList& tables, TScoreManager* score,
                        TGameData* world);
    virtual void SaveSubState(TStateList& records) { (void)records; }
    virtual bool RestoreSubState(TStateCursor& at) {
        (void)at;
        return true;
    }

    void SaveState(TStateList& records);
    // False when the records are not the ones SaveState wrote.
    bool RestoreState(TStateCursor& at);

    TInteractionInfo mInfo;
};

class TNoiseRing : public TInteraction {
public:
    struct TNoiseRingState {
        float mTime = 0;
        float mRadiusX = 0;
        float mRadiusY = 0;
        float mTestedRadiusX = 0;
        float mTestedRadiusY = 0;
        float mAlpha = 1.0f;
        float mHeldRadius = 0;
        int32_t mWave = 0;
        uint8_t mInBetween = 0;
        uint8_t mSmooch = 0;
    };

    TNoiseRing();
    TNoiseRing(TVec2 position, float xRange, float yRange, float scale, bool smooch);

    static int ClassId();
    char const* GetTypeName() const override { return "TNoiseRing"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TInteraction::IsKindOf(classId);
    }
    void Draw() override;
    bool Update(float seconds, TTableList& tables, TScoreManager* score,
                TGameData* world) override;
    void SaveSubState(TStateList& records) override;
    bool RestoreSubState(TStateCursor& at) override;

    TNoiseRingState mState;
    boost::shared_ptr<TAnimatedSprite> mSmoochSprite;
    boost::shared_ptr<TTexture> mTexture;

private:
    void MakeSmoochSprite();
};

// What a flirt's heart and a celebrity's stars share: the record and the one-axis travel.
struct TTokenState {
    float mTravelTime = 0;
    float mOffsetX = 0;
    float mOffsetY = 0;
    int32_t mOriginTable = 0;
    int32_t mTargetTable = 0;
    int32_t mOriginParty = 0;
    int32_t mTargetParty = 0;
    int32_t mPlayer = -1;
    uint8_t mChained = 0;
};

class TFlirtNoise : public TInteraction {
public:
    struct TFlirtNoiseState : TTokenState {};

    TFlirtNoise();
    TFlirtNoise(TVec2 position, float xRange, float yRange, float scale, int originParty,
                int targetParty, int originTable, int targetTable, bool chained, int player);
    ~TFlirtNoise() override;

    static int ClassId();
    // A flirt from the table's party to a party of the other flirt kind, or null.
    static TFlirtNoise* CheckForFlirt(TEatingStation* table, TTableList& tables, TVec2 centre,
                                      float xRange, float yRange, float scale, int direction,
                                      int player);
    static int GetDirection(TFlirtNoise* effect, TTableList& tables) {
        return effect ? effect->GetDirection(tables) : -1;
    }
    // From the origin table to the target table; -1 when either is gone.
    int GetDirection(TTableList& tables) const;

    char const* GetTypeName() const override { return "TFlirtNoise"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TInteraction::IsKindOf(classId);
    }
    void Draw() override;
    bool Update(float seconds, TTableList& tables, TScoreManager* score,
                TGameData* world) override;
    void SaveSubState(TStateList& records) override;
    bool RestoreSubState(TStateCursor& at) override;

    TFlirtNoiseState mState;
    bool mStarted = false;
    TLuaParticleSystem* mParticles;
    boost::shared_ptr<TTexture> mHeart;
};

class TCelebrityNoise : public TInteraction {
public:
    struct TCelebrityNoiseState : TTokenState {};

    TCelebrityNoise();
    TCelebrityNoise(TVec2 position, float xRange, float yRange, float scale, int originParty,
                    int targetParty, int originTable, int targetTable, bool chained, int player);
    ~TCelebrityNoise() override;

    static int ClassId();
    // Stars from the table's celebrity (or glowing prima donna) to another party, or null.
    static TCelebrityNoise* CheckForNoise(TEatingStation* table, TTableList& tables,
                                          TVec2 centre, float xRange, float yRange, float scale,
                                          int direction, int player);
    static int GetDirection(TCelebrityNoise* effect, TTableList& tables) {
        return effect ? effect->GetDirection(tables) : -1;
    }
    int GetDirection(TTableList& tables) const;

    char const* GetTypeName() const override { return "TCelebrityNoise"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TInteraction::IsKindOf(classId);
    }
    void Draw() override;
    bool Update(float seconds, TTableList& tables, TScoreManager* score,
                TGameData* world) override;
    void SaveSubState(TStateList& records) override;
    bool RestoreSubState(TStateCursor& at) override;

    TCelebrityNoiseState mState;
    bool mStarted = false;
    TLuaParticleSystem* mParticles;
};

class TSpeakerNoise : public TInteraction {
public:
    struct TSpeakerNoiseState {
        float mTime = 0;
        float mRadius = 0;
        float mAlpha = 1.0f;
        float mHeldRadius = 0;
        float mDirection = 0;
        int32_t mWave = 0;
        int32_t mInBetween = 0;
    };

    TSpeakerNoise();
    TSpeakerNoise(TVec2 position, float range, float direction);

    static int ClassId();
    // The point at that distance in that direction (degrees; 90 points down the screen).
    static TVec2 CalcTarget(float distance, float degrees);

    char const* GetTypeName() const override { return "TSpeakerNoise"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TInteraction::IsKindOf(classId);
    }
    void Draw() override;
    bool Update(float seconds, TTableList& tables, TScoreManager* score,
                TGameData* world) override;
    void SaveSubState(TStateList& records) override;
    bool RestoreSubState(TStateCursor& at) override;

    TSpeakerNoiseState mState;
    boost::shared_ptr<TTexture> mTexture;
};

TInteraction* TNoiseRingDynamicCreate();
TInteraction* TFlirtNoiseDynamicCreate();
TInteraction* TCelebrityNoiseDynamicCreate();
TInteraction* TSpeakerNoiseDynamicCreate();
