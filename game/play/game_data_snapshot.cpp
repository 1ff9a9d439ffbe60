// The world's snapshot order: what SaveGameState writes and RestoreGameState reads, each as
// one list in one order. Every object of the level that changes while it is played writes its
// records at its place; a reader consumes exactly its writer's records, so the readers follow
// each other along one cursor.
#include <algorithm>
#include <vector>

#include "base/debug.h"
#include "base/random.h"
#include "levels/level_manager.h"
#include "people/party.h"
#include "people/pathfinder.h"
#include "people/phone_staff.h"
#include "people/yoz.h"
#include "play/game_data.h"
#include "play/score_manager.h"
#include "play/state_buffer.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/bench.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/oven.h"
#include "stations/station.h"

char const* const TGameData::kSaveStepNames[kNumSaveSteps] = {
    "generator", "world",   "line",         "level manager", "score manager",
    "stations",  "food stations", "bench",  "oven",          "interactions",
    "waitresses and staff", "obstacles", "parties"};

namespace {

// Marks where a save step ends, for the state hash's values per step.
void EndStep(TStateList const& records, std::vector<size_t>* stepEnds) {
    if (stepEnds) {
        stepEnds->push_back(records.size());
    }
}

bool Damaged(int step, char const* what) {
    WriteDbg("Snapshot: step %d (%s): %s; the restore stops", step + 1,
             TGameData::kSaveStepNames[step], what);
    return false;
}

}  // namespace

void TGameData::SaveGameState(TStateList& records) { SaveGameState(records, nullptr); }

void TGameData::SaveGameState(TStateList& records, std::vector<size_t>* stepEnds) {
    // 1. The profile's gameplay generator.
    if (gSettings) {
        unsigned size = gSettings->mRandom.SaveState(nullptr, 0);
        std::vector<char> bytes(size);
        gSettings->mRandom.SaveState(bytes.data(), size);
        SaveStateArray(records, bytes.data(), size);
    } else {
        SaveStateArray<char>(records, nullptr, 0);
    }
    EndStep(records, stepEnds);
    // 2. The world's scalar state, whole.
    SaveStateRecord(records, mState);
    EndStep(records, stepEnds);
    // 3. The line.
    SaveQueueState(records);
    EndStep(records, stepEnds);
    // 4. The level manager.
    if (mLevelManager) {
        mLevelManager->SaveState(&records);
    }
    EndStep(records, stepEnds);
    // 5. The score manager.
    if (mScoreManager) {
        mScoreManager->SaveState(records);
    }
    EndStep(records, stepEnds);
    // 6. Where the level has bars, the station-id counter and every bar's sections (made and
    //    deleted during play); then the stations, in the station list's order. A level without
    //    bars makes no stations during play, and its snapshots do not depend on the ids that
    //    the levels before it took.
    if (!mBars.empty()) {
        SaveStateRecord(records, int(IStation::mStationIdCounter));
    }
    for (TBar* bar : mBars) {
        std::vector<TBar::TSection> sections = bar->GetSections();
        SaveStateRecord(records, int(sections.size()));
        if (!sections.empty()) {
            SaveStateArray(records, sections.data(), unsigned(sections.size()));
        }
    }
    for (IStation* station : mStations) {
        station->SaveState(records);
    }
    EndStep(records, stepEnds);
    // 7. The food stations.
    for (TFoodStation* station : mFoodStations) {
        station->SaveState(records);
    }
    EndStep(records, stepEnds);
    // 8. The bench.
    if (mBench) {
        mBench->SaveState(records);
    }
    EndStep(records, stepEnds);
    // 9. The oven.
    if (mOven) {
        mOven->SaveState(records);
    }
    EndStep(records, stepEnds);
    // 10. The interactions: their number, the class of each, then each one's records.
    SaveStateRecord(records, int(mInteractions.size()));
    if (!mInteractions.empty()) {
        std::vector<TInteraction::TClassEntry> classes;
        for (TInteraction* effect : mInteractions) {
            classes.push_back(TInteraction::TClassEntry{TInteraction::ClassIdOf(effect)});
        }
        SaveStateArray(records, classes.data(), unsigned(classes.size()));
        for (TInteraction* effect : mInteractions) {
            effect->SaveState(records);
        }
    }
    EndStep(records, stepEnds);
    // 11. The waitresses, player 0 then player 1; then the staff the phone calls, who change
    //     tables, parties and the drink station: the hostess, the drink server, the bus boy.
    for (TYoz* yoz : mYoz) {
        if (yoz) {
            yoz->SaveState(records);
        }
    }
    if (mHostess) {
        mHostess->SaveState(records);
    }
    if (mDrinkServer) {
        mDrinkServer->SaveState(records);
    }
    if (mBusBoy) {
        mBusBoy->SaveState(records);
    }
    EndStep(records, stepEnds);
    // 12. The walking grid's layout version.
    TPathfinder::SaveObstacleState(records);
    EndStep(records, stepEnds);
    // 13. The parties that have not gone.
    for (TParty* party : mParties) {
        if (!party->mState.mGone) {
            party->SaveState(records);
        }
    }
    EndStep(records, stepEnds);
}

void TGameData::SaveQueueState(TStateList& records) {
    int count = int(mLine.size());
    SaveStateRecord(records, count);
    if (count > 0) {
        std::vector<int> ids;
        ids.reserve(mLine.size());
        for (TParty* party : mLine) {
            ids.push_back(int(party->mState.mId));
        }
        SaveStateArray(records, ids.data(), unsigned(ids.size()));
    }
}

bool TGameData::RestoreQueueState(TStateCursor& at) {
    int const* count = at.ReadOne<int>();
    if (!count || *count < 0) {
        return false;
    }
    std::vector<int> ids;
    if (*count > 0) {
        unsigned n = 0;
        int const* saved = at.ReadArray<int>(&n);
        if (!saved || n != unsigned(*count)) {
            return false;
        }
        ids.assign(saved, saved + n);
    }
    mLine.clear();
    for (int id : ids) {
        for (TParty* party : mParties) {
            if (int(party->mState.mId) == id) {
                mLine.push_back(party);
                party->SetVisible(true);
                break;
            }
        }
    }
    return true;
}

bool TGameData::RestoreBarSections(TStateCursor& at) {
    if (mBars.empty()) {
        return true;
    }
    int const* counter = at.ReadOne<int>();
    if (!counter || *counter < 0 || *counter > 0xffff) {
        return false;
    }
    std::vector<std::vector<TBar::TSection>> saved;
    for (size_t i = 0; i < mBars.size(); ++i) {
        int const* count = at.ReadOne<int>();
        if (!count || *count < 1 || *count > TBar::kSeatCount) {
            return false;
        }
        unsigned n = 0;
        TBar::TSection const* sections = at.ReadArray<TBar::TSection>(&n);
        if (!sections || n != unsigned(*count)) {
            return false;
        }
        saved.emplace_back(sections, sections + n);
    }
    auto same = [](TBar::TSection const& a, TBar::TSection const& b) {
        return a.mFirst == b.mFirst && a.mEnd == b.mEnd && a.mNumber == b.mNumber &&
               a.mStationId == b.mStationId;
    };
    bool changed = false;
    for (size_t i = 0; i < mBars.size(); ++i) {
        TBar* bar = mBars[i];
        std::vector<TBar::TSection> const present = bar->GetSections();
        if (std::equal(present.begin(), present.end(), saved[i].begin(), saved[i].end(), same)) {
            continue;
        }
        // A try-out over a section that goes ends first.
        if (mTryoutTable && bar->IsBarStation(mTryoutTable)) {
            bool kept = false;
            for (TBar::TSection const& section : saved[i]) {
                kept = kept || (section.mStationId == int(mTryoutTable->GetStationId()) &&
                                section.mNumber == mTryoutTable->GetTableNumber());
            }
            if (!kept) {
                StopTryingOutParty();
                if (mHeldParty) {
                    mHeldParty->SetInLine(mHeldParty->GetLocation(), true);
                }
            }
        }
        if (!bar->RestoreSections(saved[i], mOven)) {
            return false;
        }
        changed = true;
    }
    IStation::mStationIdCounter = uint16_t(*counter);
    if (changed) {
        BuildStationList();
    }
    return true;
}

bool TGameData::RestoreGameState(TStateList const& records) {
    TStateCursor at(records);
    // 1. The generator.
    unsigned size = 0;
    char const* generator = at.ReadArray<char>(&size);
    if (!generator) {
        return Damaged(0, "no generator record");
    }
    if (gSettings) {
        if (size != gSettings->mRandom.SaveState(nullptr, 0)) {
            return Damaged(0, "the generator record has the wrong size");
        }
        gSettings->mRandom.RestoreState(generator);
    }
    // 2. The scalar state. The play-time fields advance only outside replays, so the present
    //    values stay: a rollback must not take back play time.
    TGameDataState const* state = at.ReadOne<TGameDataState>();
    if (!state) {
        return Damaged(1, "no world record");
    }
    float const playTime = mState.mPlayTime;
    float const pausedTime = mState.mPausedTime;
    uint32_t const pauseStamp = mState.mPauseStamp;
    mState = *state;
    mState.mPlayTime = playTime;
    mState.mPausedTime = pausedTime;
    mState.mPauseStamp = pauseStamp;
    // 3. The line.
    if (!RestoreQueueState(at)) {
        return Damaged(2, "the line's records are damaged");
    }
    // 4. The level manager.
    if (mLevelManager && !mLevelManager->RestoreState(at)) {
        return Damaged(3, "the level manager's records are damaged");
    }
    // 5. The score manager.
    if (mScoreManager && !mScoreManager->RestoreState(at)) {
        return Damaged(4, "the score manager's records are damaged");
    }
    // 6. The bars first hold exactly the sections saved, so that the stations' records meet
    //    the stations, chairs and order that wrote them.
    if (!RestoreBarSections(at)) {
        return Damaged(5, "the bars' sections are damaged");
    }
    for (IStation* station : mStations) {
        if (!station->RestoreState(at)) {
            return Damaged(5, "a station's records are damaged");
        }
    }
    // 7. The food stations.
    for (TFoodStation* station : mFoodStations) {
        if (!station->RestoreState(at)) {
            return Damaged(6, "a food station's record is damaged");
        }
    }
    // 8. The bench.
    if (mBench && !mBench->RestoreState(at)) {
        return Damaged(7, "the bench's record is damaged");
    }
    // 9. The oven.
    if (mOven && !mOven->RestoreState(at)) {
        return Damaged(8, "the oven's records are damaged");
    }
    // 10. The interactions: the present ones go, the saved ones are made anew by their class.
    int const* interactions = at.ReadOne<int>();
    if (!interactions || *interactions < 0) {
        return Damaged(9, "no interaction count");
    }
    for (auto it = mInteractions.rbegin(); it != mInteractions.rend(); ++it) {
        delete *it;
    }
    mInteractions.clear();
    if (*interactions > 0) {
        unsigned count = 0;
        TInteraction::TClassEntry const* classes =
            at.ReadArray<TInteraction::TClassEntry>(&count);
        if (!classes || count != unsigned(*interactions)) {
            return Damaged(9, "the interactions' class list is damaged");
        }
        for (unsigned i = 0; i < count; ++i) {
            TInteraction* effect = TInteraction::CreateFromId(classes[i].mClassId);
            if (!effect) {
                WriteDbg("Snapshot: interaction %u has the class id %d, which no interaction "
                         "class has",
                         i, int(classes[i].mClassId));
                return Damaged(9, "an interaction of an unknown class");
            }
            if (!effect->RestoreState(at)) {
                delete effect;
                return Damaged(9, "an interaction's records are damaged");
            }
            mInteractions.push_back(effect);
        }
    }
    // 11. The waitresses.
    for (TYoz* yoz : mYoz) {
        if (yoz && !yoz->RestoreState(at)) {
            return Damaged(10, "a waitress's records are damaged");
        }
    }
    if (mHostess && !mHostess->RestoreState(at)) {
        return Damaged(10, "the hostess's record is damaged");
    }
    if (mDrinkServer && !mDrinkServer->RestoreState(at, &mEatingStations)) {
        return Damaged(10, "the drink server's records are damaged");
    }
    if (mBusBoy && !mBusBoy->RestoreState(at, &mEatingStations)) {
        return Damaged(10, "the bus boy's records are damaged");
    }
    // 12. The walking grid: rebuilt from the present tables when the snapshot's layout differs.
    //     The rebuild counts a new layout; the saved version stays, so that a world that rolled
    //     back counts its layouts as one that did not.
    uint32_t const version = TPathfinder::GetLayoutVersion();
    if (!TPathfinder::RestoreObstacleState(at)) {
        return Damaged(11, "no obstacle record");
    }
    uint32_t const saved = TPathfinder::GetLayoutVersion();
    if (saved != version) {
        UpdateTables();
        TPathfinder::Shared().mLayoutVersion = saved;
    }
    // 13. The parties: each takes its records when they are next. Parties are numbered as the
    //     level makes them, so those numbered from the restored count on did not exist at the
    //     snapshot's time and go; any other party without records had gone by then and stays
    //     as it is, for an older snapshot may still name it.
    bool const counted = mLevelManager != nullptr;
    unsigned const created = counted ? mLevelManager->mState.mPartiesCreated : 0;
    for (auto it = mParties.begin(); it != mParties.end();) {
        TParty* party = *it;
        bool const later = counted ? party->mState.mId >= created : at.AtEnd();
        if (!later) {
            auto* next = at.AtEnd()
                             ? nullptr
                             : dynamic_cast<TStateBuffer<TParty::TPartyState>*>(*at.Position());
            bool const own = next && next->mOne && next->mOne->mId == party->mState.mId;
            if (own && !party->RestoreState(at)) {
                return Damaged(12, "a party's records are damaged");
            }
            ++it;
            continue;
        }
        if (party == mHeldParty) {
            LetGoOfCustomers();
        }
        mLine.remove(party);
        it = mParties.erase(it);
        delete party;
    }
    if (!at.AtEnd()) {
        return Damaged(12, "records are left over after the parties");
    }
    // 14. The tables find their parties again.
    for (TEatingStation* station : mEatingStations) {
        station->ResolvePartiesFromState(&mParties);
    }
    // 15. The local hand's try-out, checked and applied again.
    ValidateTryoutParty();
    if (mHeldParty && mTryoutTable) {
        mTryoutTable->TryOutParty(mHeldParty);
    }
    return true;
}
