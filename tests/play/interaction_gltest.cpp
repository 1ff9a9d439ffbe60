// The interaction effects in the tavern's seventh level, played online by the computer on both
// waitresses under Xvfb: the drum's noise and the guests' rings, hearts and stars come and go,
// every snapshot with effects in flight restores to its saved hash, a damaged class list stops
// the restore with its line, and the effects are drawn where their state puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online_fixture.h"

#include "levels/restaurant_settings.h"
#include "people/autopilot.h"
#include "people/customer_settings.h"
#include "people/interaction.h"
#include "people/customer.h"
#include "people/party.h"
#include "play/state_buffer.h"
#include "stations/eating_station.h"
#include "stations/table.h"

namespace {

using qztest::OnlineLevelTest;

class InteractionLevel : public OnlineLevelTest {
protected:
    static constexpr int kTavernLevel7 = 6;

    void OpenTavern() {
        gSettings->SetCurrentRestaurantByName("medieval");
        OpenLevel(kOnline, kTavernLevel7);
    }
    // The kinds of effect in the world now, by type name.
    std::set<std::string> Kinds() {
        std::set<std::string> kinds;
        for (TInteraction* effect : mWorld->mInteractions) {
            kinds.insert(effect->GetTypeName());
        }
        return kinds;
    }
};

TEST_F(InteractionLevel, EffectsComeAndGoAndEverySnapshotRestoresToItsHash) {
    OpenTavern();
    mGame->mAutopilot = true;
    std::map<unsigned, TWorldHash> saved;
    std::map<unsigned, size_t> inFlight;
    std::set<std::string> seen;
    char const* const kinds[] = {"TSpeakerNoise", "TNoiseRing", "TCelebrityNoise", "TFlirtNoise"};
    auto allSeen = [&] {
        for (char const* kind : kinds) {
            if (!seen.count(kind)) {
                return false;
            }
        }
        return true;
    };
    // Until every kind has come, within the level's first three minutes.
    while (Clock() < 180000 && !allSeen()) {
        if (Clock() % TGame::kSnapshotPeriodMs == 0) {
            saved[Clock()] = Hash();
            inFlight[Clock()] = mWorld->mInteractions.size();
        }
        PlayStep(true);
        std::set<std::string> now = Kinds();
        seen.insert(now.begin(), now.end());
    }
    for (char const* kind : kinds) {
        EXPECT_TRUE(seen.count(kind)) << kind;
    }
    int withEffects = 0;
    for (auto it = Events().mSnapShots.rbegin(); it != Events().mSnapShots.rend(); ++it) {
        TSnapShot* snapshot = *it;
        ASSERT_TRUE(mWorld->RestoreGameState(snapshot->mStates)) << snapshot->mTime;
        TWorldHash now = Hash();
        EXPECT_EQ(now.mWhole, saved[snapshot->mTime].mWhole)
            << "at " << snapshot->mTime << " the steps differ: "
            << Differing(now, saved[snapshot->mTime]);
        EXPECT_EQ(mWorld->mInteractions.size(), inFlight[snapshot->mTime]);
        withEffects += inFlight[snapshot->mTime] > 0;
    }
    EXPECT_GT(withEffects, 0);
}

// A celebrity seated by the other player beside a seated family: its stars start at the seat.
// Delivered late, the rollback ends in the world of the run that had the seat on time.
TEST_F(InteractionLevel, ACelebritySeatedLateEndsInTheWorldOfTheOnTimeRun) {
    std::map<unsigned, TWorldHash> hashes[2];
    TWorldHash ends[2];
    bool stars[2] = {false, false};
    for (int late = 0; late < 2; ++late) {
        SCOPED_TRACE(late);
        OpenTavern();
        ASSERT_TRUE(PlayUntilLine(1));
        TParty* family = mWorld->mLine.front();
        TTable* familyTable = nullptr;
        for (TTable* table : mWorld->mTables) {
            if (!table->mParty && mWorld->CanPartySitAtTable(family, table, true, 1, true)) {
                familyTable = table;
                break;
            }
        }
        ASSERT_NE(familyTable, nullptr);
        TGameEvent seat = Remote(TGameEvent::kSeatParty, Clock() + 64,
                                 familyTable->GetStationId(), family->mState.mId);
        seat.mSeat = uint8_t(familyTable->GetFirstSeat());
        seat.mPlayer = 1;
        Events().HandleRemoteEvent(seat, mWorld);
        TParty* celebrity = nullptr;
        for (int i = 0; i < 1000 && !celebrity; ++i) {
            PlayStep();
            for (TParty* party : mWorld->mLine) {
                if (party->mType.interaction == 3) {
                    celebrity = party;
                }
            }
        }
        ASSERT_NE(celebrity, nullptr);
        ASSERT_EQ(familyTable->mParty, family);
        // A free table whose stars reach the family's.
        TTable* table = nullptr;
        TRect const box = familyTable->BoundingBox();
        for (TTable* t : mWorld->mTables) {
            if (t->mParty || !mWorld->CanPartySitAtTable(celebrity, t, true, 1, true)) {
                continue;
            }
            TPoint c = t->GetNoiseLocation();
            int const xs[4] = {c.x + int(celebrity->mType.noiseRangeX),
                               c.x - int(celebrity->mType.noiseRangeX), c.x, c.x};
            int const ys[4] = {c.y, c.y, c.y + int(celebrity->mType.noiseRangeY),
                               c.y - int(celebrity->mType.noiseRangeY)};
            for (int i = 0; i < 4 && !table; ++i) {
                if (box.left <= xs[i] && xs[i] < box.right && box.top <= ys[i] &&
                    ys[i] < box.bottom) {
                    table = t;
                }
            }
        }
        ASSERT_NE(table, nullptr);
        unsigned const stamp = Clock() + 64;
        TGameEvent star = Remote(TGameEvent::kSeatParty, stamp, table->GetStationId(),
                                 celebrity->mState.mId);
        star.mSeat = uint8_t(table->GetFirstSeat());
        star.mPlayer = 1;
        unsigned const at = late ? stamp + 200 : stamp - 32;
        unsigned const end = stamp + 3000;
        bool delivered = false;
        while (Clock() < end) {
            if (!delivered && Clock() >= at) {
                Events().HandleRemoteEvent(star, mWorld);
                delivered = true;
            }
            if (Clock() % TGame::kSnapshotPeriodMs == 0 && Clock() > stamp + 200) {
                hashes[late][Clock()] = Hash();
            }
            PlayStep();
            std::set<std::string> kinds = Kinds();
            stars[late] = stars[late] || kinds.count("TCelebrityNoise") > 0;
        }
        ends[late] = Hash();
    }
    EXPECT_TRUE(stars[0]);
    EXPECT_TRUE(stars[1]);
    ASSERT_EQ(hashes[0].size(), hashes[1].size());
    EXPECT_GE(hashes[0].size(), 4u);
    for (auto const& [time, onTime] : hashes[0]) {
        EXPECT_EQ(hashes[1][time].mWhole, onTime.mWhole)
            << "at " << time << ": " << Differing(onTime, hashes[1][time]);
    }
    EXPECT_EQ(ends[1].mWhole, ends[0].mWhole) << Differing(ends[0], ends[1]);
}

// The drum's noise event replayed by a rollback makes its noise again but plays no sound: the
// sound played in the first run. (Without a sound output, every play writes a line.)
TEST_F(InteractionLevel, TheDrumSoundsOnceAcrossARollback) {
    OpenTavern();
    mGame->mAutopilot = true;
    unsigned noiseAt = 0;
    std::string live;
    while (Clock() < 60000 && !noiseAt) {
        testing::internal::CaptureStderr();
        PlayStep(true);
        live = testing::internal::GetCapturedStderr();
        if (Kinds().count("TSpeakerNoise")) {
            noiseAt = Clock() - 32;
        }
    }
    ASSERT_GT(noiseAt, 0u) << "the level's shake brought the drum";
    EXPECT_NE(live.find("No Sound Manager"), std::string::npos) << "the drum played live";
    PlayStep(true);
    // A click of the other player stamped before the noise event arrives now.
    TGameEvent click = Remote(TGameEvent::kStationClick, noiseAt - 96,
                              mWorld->mTables.front()->GetStationId(), 0);
    click.mPlayer = 1;
    Events().HandleRemoteEvent(click, mWorld);
    ASSERT_TRUE(Events().mReplayPending);
    EXPECT_LE(Events().mReplayTime, noiseAt - 96);
    testing::internal::CaptureStderr();
    Events().UpdatePendingActions(mGame, mWorld);
    std::string const replay = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Events().mReplayPending);
    EXPECT_TRUE(Kinds().count("TSpeakerNoise")) << "the replay made the drum's noise again";
    EXPECT_EQ(replay.find("No Sound Manager"), std::string::npos) << replay;
}

// A party on the phone at one table and a party at the next table to its right: the second
// wave of the ring costs the neighbour a heart, its smoke turned left, towards the phone.
TEST_F(InteractionLevel, ACellphonesRingUpsetsTheNeighbourFromItsSide) {
    OpenTavern();
    ASSERT_TRUE(PlayUntilLine(2));
    std::vector<TParty*> line(mWorld->mLine.begin(), mWorld->mLine.end());
    TTable* phoneTable = nullptr;
    TTable* nextTable = nullptr;
    for (TTable* a : mWorld->mTables) {
        for (TTable* b : mWorld->mTables) {
            int dx = b->GetLocation().x - a->GetLocation().x;
            int dy = b->GetLocation().y - a->GetLocation().y;
            if (!phoneTable && dx > 0 && dx < 250 && std::abs(dy) < 20 &&
                mWorld->CanPartySitAtTable(line[0], a, true, 0, true) &&
                mWorld->CanPartySitAtTable(line[1], b, true, 0, true)) {
                phoneTable = a;
                nextTable = b;
            }
        }
    }
    ASSERT_NE(phoneTable, nullptr);
    mWorld->HandleSeatParty(0, line[0]->mState.mId, phoneTable->GetStationId(),
                            uint8_t(phoneTable->GetFirstSeat()));
    mWorld->HandleSeatParty(0, line[1]->mState.mId, nextTable->GetStationId(),
                            uint8_t(nextTable->GetFirstSeat()));
    ASSERT_EQ(phoneTable->mParty, line[0]);
    ASSERT_EQ(nextTable->mParty, line[1]);
    TParty* phone = line[0];
    TParty* neighbour = line[1];
    phone->mType.interaction = 1;
    phone->mType.noiseRangeX = 300;
    phone->mType.noiseRangeY = 150;
    phone->mType.noiseMood = 10;
    phone->mType.noiseRate = 0.5f;
    neighbour->mType.interaction = 0;
    neighbour->mType.noiseEffect = 1;
    int const hearts = neighbour->mState.mHearts;
    bool ring = false;
    bool upset = false;
    for (int i = 0; i < 120 && !upset; ++i) {
        PlayStep();
        ring = ring || Kinds().count("TNoiseRing") > 0;
        for (TCustomer* c : neighbour->mCustomers) {
            std::string anim = c->GetCurrentAnimation().c_str();
            if (anim.find("Buzz") == 0) {
                upset = true;
                EXPECT_EQ(anim, c->mState.mMirrored ? "BuzzRightMad" : "BuzzLeftMad");
            }
        }
    }
    EXPECT_TRUE(ring);
    ASSERT_TRUE(upset) << "the ring reached the neighbour";
    EXPECT_EQ(neighbour->mState.mHearts, hearts - 1);
    EXPECT_EQ(neighbour->mState.mNoiseSource.x, phoneTable->GetNoiseLocation().x);
}

TEST_F(InteractionLevel, AClassListWithAnUnknownIdStopsTheRestoreWithItsLine) {
    OpenTavern();
    mWorld->mInteractions.push_back(new TNoiseRing(TVec2(300, 300), 200, 100, 1, false));
    TStateList records;
    std::vector<size_t> ends;
    mWorld->SaveGameState(records, &ends);
    // Step 10's records: the count, the class list, then the ring's two.
    auto list = std::next(records.begin(), long(ends[8]) + 1);
    auto* classes = dynamic_cast<TStateBuffer<TInteraction::TClassEntry>*>(*list);
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->mCount, 1u);
    EXPECT_EQ(classes->mArray[0].mClassId, TNoiseRing::ClassId());
    ASSERT_TRUE(mWorld->RestoreGameState(records));
    ASSERT_EQ(mWorld->mInteractions.size(), 1u);
    EXPECT_EQ(Kinds(), std::set<std::string>{"TNoiseRing"});
    classes->mArray[0].mClassId = 99999;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mWorld->RestoreGameState(records));
    std::string const lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("class id 99999"), std::string::npos) << lines;
    EXPECT_NE(lines.find("step 10 (interactions)"), std::string::npos) << lines;
    for (TStateBufferBase* record : records) {
        delete record;
    }
}

// Pixels that differ between two frames inside a box.
int Changed(std::vector<TColor32> const& a, std::vector<TColor32> const& b, int left, int top,
            int right, int bottom) {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(600, bottom); ++y) {
        for (int x = std::max(0, left); x < std::min(800, right); ++x) {
            size_t i = size_t(y) * 800 + size_t(x);
            n += std::memcmp(&a[i], &b[i], sizeof(TColor32)) != 0;
        }
    }
    return n;
}

TEST_F(InteractionLevel, RingsSmoochesAndTokensAreDrawnWhereTheirStateIs) {
    OpenTavern();
    std::vector<TColor32> const bare = Frame();
    // A ring of radius 120 by 60 at (400, 300); a smooch ring at (200, 450).
    TNoiseRing* ring = new TNoiseRing(TVec2(400, 300), 300, 150, 1, false);
    ring->mState.mRadiusX = 120;
    ring->mState.mRadiusY = 60;
    TNoiseRing* smooch = new TNoiseRing(TVec2(200, 450), 300, 150, 1, true);
    mWorld->mInteractions.push_back(ring);
    mWorld->mInteractions.push_back(smooch);
    std::vector<TColor32> const rings = Frame("noise_ring.png");
    // Each train's outer arc is a ring picture as wide as its distance, centred on the edge.
    EXPECT_GT(Changed(bare, rings, 460, 240, 580, 360), 200) << "right";
    EXPECT_GT(Changed(bare, rings, 220, 240, 340, 360), 200) << "left";
    EXPECT_GT(Changed(bare, rings, 370, 330, 430, 390), 50) << "down";
    EXPECT_GT(Changed(bare, rings, 370, 210, 430, 270), 50) << "up";
    // Nothing beyond the trains, or between them on the diagonal.
    EXPECT_EQ(Changed(bare, rings, 590, 280, 640, 320), 0);
    EXPECT_EQ(Changed(bare, rings, 495, 385, 505, 395), 0);
    // The smooch sprite 10 px above its ring's centre, the ring itself still at radius 0.
    EXPECT_GT(Changed(bare, rings, 180, 420, 220, 460), 50);
    EXPECT_EQ(Changed(bare, rings, 150, 465, 175, 480), 0);
    // A faded ring draws nothing.
    ring->mState.mAlpha = 0;
    std::vector<TColor32> const faded = Frame();
    EXPECT_EQ(Changed(bare, faded, 460, 240, 580, 360), 0);
    for (TInteraction* effect : mWorld->mInteractions) {
        delete effect;
    }
    mWorld->mInteractions.clear();

    // A flirt's heart half way to a table on its right; the stars of a celebrity going up.
    TFlirtNoise* heart = new TFlirtNoise(TVec2(300, 300), 100, 100, 1, 1, 2, 1, 2, false, 0);
    heart->mState.mOffsetX = 60;
    mWorld->mInteractions.push_back(heart);
    std::vector<TColor32> const flirt = Frame("flirt.png");
    EXPECT_GT(Changed(bare, flirt, 351, 291, 369, 309), 40);
    EXPECT_EQ(Changed(bare, flirt, 290, 290, 310, 310), 0);  // it left its centre
    for (TInteraction* effect : mWorld->mInteractions) {
        delete effect;
    }
    mWorld->mInteractions.clear();
}

// The computer's seating among two free tables of the same size, one beside a seated party and
// one far from it: guests it likes (a celebrity for quiet guests, the other flirt kind) draw it
// to the near table, noise and upset neighbours send it to the far one. The other tables are
// free, or taken by noisy guests that push a quiet party away from the middle of the floor.
TEST_F(InteractionLevel, TheComputerSeatsByTheNeighboursKind) {
    struct TCase {
        char const* mProbe;
        char const* mNeighbour;
        int mNoiseHearts;
        char const* mOthers;
        bool mNear;
    } const cases[] = {
        {"villager", "celebrity", 0, nullptr, true},
        {"villager", "celebrity", 0, "cellphone", true},
        {"celebrity", "celebrity", 0, "mom_baby", true},
        {"villager", "villager", 0, "cellphone", false},
        {"villager", "cellphone", 0, nullptr, false},
        {"primadonna", "mom_baby", 0, nullptr, false},
        {"cellphone", "villager", 2, nullptr, false},
        {"mom_baby", "celebrity", 2, nullptr, false},
        {"teen_male_flirt", "teen_female_flirt", 1, nullptr, true},
        {"teen_female_flirt", "teen_male_flirt", 1, nullptr, true},
        {"teen_male_flirt", "teen_male_flirt", 1, nullptr, false},
    };
    OpenTavern();
    TAutoPilot& pilot = *mWorld->mAutoPilot[0];
    pilot.mSeating = 1.0f;
    auto ours = [&](TTable* t) { return t->mState.mZone == -1 || t->mState.mZone == 0; };
    auto d2 = [](TTable* a, TTable* b) {
        int dx = a->GetLocation().x - b->GetLocation().x;
        int dy = a->GetLocation().y - b->GetLocation().y;
        return dx * dx + dy * dy;
    };
    // The seated table, its nearest table, and the farthest of that one's size.
    TTable* seated = nullptr;
    TTable* nearT = nullptr;
    TTable* farT = nullptr;
    for (TTable* n : mWorld->mTables) {
        TTable* a = nullptr;
        for (TTable* t : mWorld->mTables) {
            if (t != n && ours(t) && t->GetSeatCount() >= 2 && (!a || d2(t, n) < d2(a, n))) {
                a = t;
            }
        }
        TTable* b = nullptr;
        for (TTable* t : mWorld->mTables) {
            if (a && t != n && t != a && ours(t) && t->GetSeatCount() == a->GetSeatCount() &&
                (!b || d2(t, n) > d2(b, n))) {
                b = t;
            }
        }
        if (a && b && ours(n) &&
            (!seated || d2(b, n) - d2(a, n) > d2(farT, seated) - d2(nearT, seated))) {
            seated = n;
            nearT = a;
            farT = b;
        }
    }
    ASSERT_NE(farT, nullptr);
    eCustomerColors colours[2] = {kCustomerRed, kCustomerBlue};
    TCustomerSettings types;
    uint16_t id = 200;
    for (TCase const& c : cases) {
        SCOPED_TRACE(std::string(c.mProbe) + " beside " + c.mNeighbour);
        for (TTable* t : mWorld->mTables) {
            t->mParty = nullptr;
            t->mState.mIdleTime = (t == nearT || t == farT) ? 10.0f : 0.0f;
            if (c.mOthers && t != seated && t != nearT && t != farT) {
                TCustomerDef otherType = types.CreateCustomerDefinition(c.mOthers);
                t->mParty = new TParty(id++, 2, colours, otherType, 0, -1);
                t->mParty->mState.mState = kStateReadyToOrder;
                mWorld->mParties.push_back(t->mParty);
            }
        }
        TCustomerDef neighbourType = types.CreateCustomerDefinition(c.mNeighbour);
        TParty* neighbour = new TParty(id++, 2, colours, neighbourType, 0, -1);
        mWorld->mParties.push_back(neighbour);
        // At its table as the seating leaves it; a baby's high chair is no matter here.
        seated->mParty = neighbour;
        neighbour->mState.mState = kStateReadyToOrder;
        neighbour->mState.mNoiseHearts = c.mNoiseHearts;
        TCustomerDef probeType = types.CreateCustomerDefinition(c.mProbe);
        ASSERT_NE(probeType.graphicType[0], '\0');
        TParty* probe = new TParty(id++, 2, colours, probeType, 0, -1);
        probe->mState.mAge = 100.0f;
        mWorld->mParties.push_back(probe);
        mWorld->mLine.push_back(probe);
        Events().Reset();
        ASSERT_TRUE(pilot.PlaceQueue(&Events(), mWorld));
        uint16_t chosen = 0;
        for (TGameEvent const& event : Events().Pending()) {
            if (event.mType == TGameEvent::kSeatParty && event.mPartyId == probe->mState.mId) {
                chosen = event.mStationId;
            }
        }
        EXPECT_EQ(chosen, (c.mNear ? nearT : farT)->GetStationId());
        // Both leave before the next case.
        Events().Reset();
        mWorld->mLine.remove(probe);
    }
    for (TTable* t : mWorld->mTables) {
        t->mParty = nullptr;
    }
}

}  // namespace
