/*
 * Runs one warmth from its delay through a single pay-out to its end. Update counts mReactionDelay
 * down, serves the nearby tables once, sets mFired and from then on spends mLifetime until it
 * returns false. Draw shows the heat ring only while mFired is set. Each constructor makes the
 * ring animation anew, so a snapshot needs only mState besides the base's part.
 */
#include "people/fireplace_warmth.h"

#include <cstdlib>

#include "base/rect.h"
#include "graphics/draw_spec.h"
#include "people/party.h"
#include "people/ram_animation.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/eating_station.h"

namespace {

char const* const kHeatRing = "ui/heatring";

}  // namespace

TInteraction* TFireplaceWarmthDynamicCreate() { return new TFireplaceWarmth(); }

int TFireplaceWarmth::ClassId() {
    static int const sId = qzNewInteractionClassId(&TFireplaceWarmthDynamicCreate);
    return sId;
}

boost::shared_ptr<TTexture> TFireplaceWarmth::HeatRingSheet() {
    return TRamAnimation::Create(kHeatRing, "", 0, "")->GetSheet();
}

TFireplaceWarmth::TFireplaceWarmth() : TInteraction(TVec2(0, 0), 100.0f, 100.0f, 1.0f) {
    MakeHeatRing();
}

TFireplaceWarmth::TFireplaceWarmth(TVec2 position, float range, float reactionDelay,
                                   float lifetime)
    : TInteraction(position, range, range, 1.0f) {
    mState.mReactionDelay = reactionDelay;
    mState.mLifetime = lifetime;
    MakeHeatRing();
}

TFireplaceWarmth::~TFireplaceWarmth() {}

void TFireplaceWarmth::MakeHeatRing() {
    mHeatRing = TRamAnimation::Create(kHeatRing, "", 0, "");
    // Without settings there is no game clock to hand over, and the ring keeps the one it was
    // created with.
    if (gSettings) {
        mHeatRing->SetClock(&gSettings->mGameClock);
    }
}

bool TFireplaceWarmth::Update(float dt, TTableList& tables, TScoreManager* score,
                              TGameData* world) {
    (void)world;
    TFireplaceWarmthState& st = mState;
    if (st.mReactionDelay > 0) {
        st.mReactionDelay -= dt;
    }
    // A delay of 0 fires on the first update.
    if (!st.mFired && st.mReactionDelay <= 0) {
        bool first = true;
        for (TEatingStation* table : tables) {
            if (!table) {
                continue;
            }
            // Near in height only: the fire warms the whole width of the room.
            int const d = std::abs(int(mInfo.mPosition.y - float(table->BoundingBox().top)));
            // Both ranges are held against the same height distance, and one is enough. The
            // comparison is strict: with both at 100, a distance of 99 is in and 100 is out.
            if (!(mInfo.mXRange > float(d) || mInfo.mYRange > float(d))) {
                continue;
            }
            bool const sound = first;
            first = false;
            if (!table->mParty) {
                continue;
            }
            table->mParty->HeartBoost(1, sound);
            if (score) {
                TPoint at = table->GetLocation();
                // Players 0 and 1 both get the action, whoever serves the table.
                for (int player = 0; player < 2; ++player) {
                    score->ScoreAction(player, TScoreManager::kActionWarmth, float(at.x),
                                       float(at.y));
                }
            }
        }
        // Set even when no table was near, so the pay-out is tried only once.
        st.mFired = true;
    }
    if (!st.mFired) {
        return true;
    }
    // The firing update already spends its dt here, so a lifetime of 0 ends at once.
    st.mLifetime -= dt;
    return st.mLifetime >= 0;
}

void TFireplaceWarmth::Draw() {
    if (!mHeatRing || !mHeatRing->GetAnimatedTexture()) {
        return;
    }
    // Restarted only once it has stopped: starting it every frame would hold its first frame.
    if (!mHeatRing->IsPlaying(-1)) {
        mHeatRing->Play("DoAnim");
    }
    if (mState.mFired) {
        mHeatRing->Draw(TDrawSpec(mInfo.mPosition), -1);
    }
}

bool TFireplaceWarmth::RestoreSubState(TStateCursor& at) {
    TFireplaceWarmthState const* saved = at.ReadOne<TFireplaceWarmthState>();
    if (!saved) {
        return false;
    }
    // Assigned only after a successful read; a failed restore leaves mState as it was.
    mState = *saved;
    return true;
}
