// The warmth of a freshly fed fire: after a short reaction delay it gives one heart to the
// party at every table near the fireplace in height and scores the warmth action for it, then
// lingers for its lifetime with its heat ring showing and ends.
#pragma once

#include <boost/shared_ptr.hpp>

#include "people/interaction.h"

class TRamAnimation;
class TTexture;

TInteraction* TFireplaceWarmthDynamicCreate();

class TFireplaceWarmth : public TInteraction {
public:
    struct TFireplaceWarmthState {
        bool mFired = false;
        float mReactionDelay = 0;
        float mLifetime = 0;
    };

    // The form a snapshot restore fills in.
    TFireplaceWarmth();
    TFireplaceWarmth(TVec2 position, float range, float reactionDelay, float lifetime);
    ~TFireplaceWarmth() override;

    static int ClassId();
    // The heat ring's sheet. Whoever holds it keeps it loaded for the warmths to come: a
    // rollback deletes every warmth and makes them anew, which would read the picture again.
    static boost::shared_ptr<TTexture> HeatRingSheet();
    char const* GetTypeName() const override { return "TFireplaceWarmth"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TInteraction::IsKindOf(classId);
    }
    void Draw() override;
    bool Update(float seconds, TTableList& tables, TScoreManager* score,
                TGameData* world) override;
    void SaveSubState(TStateList& records) override { SaveStateRecord(records, mState); }
    bool RestoreSubState(TStateCursor& at) override;

    TFireplaceWarmthState mState;
    boost::shared_ptr<TRamAnimation> mHeatRing;

private:
    void MakeHeatRing();
};
