// Rollbacks across the bar's splits and merges, on the tavern's ninth level played online:
// a late record of the other player rolls the level back to a snapshot taken with other
// sections than the present ones, and the re-simulation ends in the world of the run that had
// the record on time, the sections' numbers and ids and the station-id counter included. A
// record list out of order stops the restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "online_fixture.h"
#include "stations/bar.h"
#include "stations/eating_station.h"

namespace {

using qztest::OnlineLevelTest;

class BarRollback : public OnlineLevelTest {
protected:
    static constexpr int kBarLevel = 8;

    TBar* Bar() { return mWorld->mBars.empty() ? nullptr : mWorld->mBars.front(); }
    std::string Sections() {
        std::string text;
        for (TBar::TSection const& s : Bar()->GetSections()) {
            text += std::to_string(s.mFirst) + "-" + std::to_string(s.mEnd) + ":" +
                    std::to_string(s.mNumber) + "#" + std::to_string(s.mStationId) + " ";
        }
        return text + "next " + std::to_string(IStation::mStationIdCounter);
    }
    // Player 1 seats the front party on the bar's first stools.
    TGameEvent SeatAtBar(TParty* party, unsigned time) {
        TGameEvent seat = Remote(TGameEvent::kSeatParty, time,
                                 Bar()->mStations.front()->GetStationId(), party->mState.mId, 0,
                                 uint8_t(Bar()->mStations.front()->GetFirstSeat() + 2));
        seat.mPlayer = 1;
        return seat;
    }
    TGameEvent PickUp(TParty* party, unsigned time) {
        TGameEvent pick = Remote(TGameEvent::kPickupParty, time, 0, party->mState.mId);
        pick.mPlayer = 1;
        return pick;
    }
    // Hashes at every snapshot time from the clock given on.
    void Record(std::map<unsigned, TWorldHash>* hashes, unsigned from) {
        if (Clock() % TGame::kSnapshotPeriodMs == 0 && Clock() >= from) {
            (*hashes)[Clock()] = Hash();
        }
    }
};

TEST_F(BarRollback, LateRecordsAcrossSplitsAndMergesEndInTheOnTimeWorld) {
    struct TCase {
        char const* name;
        // Times are whole 32-ms steps.
        unsigned seatLate;   // the seat reaches this machine this long after its stamp
        int pickOffset;      // a pick-up of the second party, stamped this long after the seat
        unsigned pickLate;   // and delivered this long after its stamp (0: no pick-up)
        bool walkOut;        // the seated party gets up angry at once, and the bar merges
    } const cases[] = {
        // A rollback to a snapshot taken before the seat split the bar.
        {"the seat comes late", 416, 0, 0, false},
        // From three sections back to one, and split again by the replayed seat.
        {"three sections back to one", 0, -192, 800, false},
        // From one merged section back to the three of the snapshot.
        {"one section back to three", 0, 512, 4192, true},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<unsigned, TWorldHash> hashes[2];
        std::string split[2], atDelivery[2], last[2];
        TWorldHash ends[2];
        for (int late = 0; late < 2; ++late) {
            OpenLevel(kOnline, kBarLevel, "medieval");
            ASSERT_NE(Bar(), nullptr);
            ASSERT_TRUE(PlayUntilLine(2));
            std::vector<TParty*> line(mWorld->mLine.begin(), mWorld->mLine.end());
            TParty* seated = line[0];
            unsigned const seatTime = Clock() + 640;
            unsigned const pickTime = unsigned(int(seatTime) + c.pickOffset);
            unsigned const seatAt = late && c.seatLate ? seatTime + c.seatLate : seatTime - 32;
            unsigned const pickAt = late ? pickTime + c.pickLate : pickTime - 32;
            TGameEvent const seat = SeatAtBar(seated, seatTime);
            // Compared from the late run's last delivery on, in both runs.
            unsigned const lastDelivery =
                std::max(seatTime + c.seatLate, c.pickLate ? pickTime + c.pickLate : 0u);
            unsigned const end = std::max(seatTime + 6400, lastDelivery + 2400);
            bool impatient = false;
            while (Clock() < end) {
                if (Clock() == seatAt) {
                    Events().HandleRemoteEvent(seat, mWorld);
                }
                if (c.pickLate && Clock() == pickAt) {
                    atDelivery[late] = Sections();
                    Events().HandleRemoteEvent(PickUp(line[1], pickTime), mWorld);
                }
                if (c.walkOut && !impatient && seated->GetState() != kStateInLine) {
                    seated->SetState(kStateLeavingAngry);
                    impatient = true;
                }
                Record(&hashes[late], lastDelivery + 32);
                PlayStep();
                if (Clock() == seatTime + c.seatLate + 96) {
                    split[late] = Sections();
                }
            }
            last[late] = Sections();
            ends[late] = Hash();
            EXPECT_FALSE(Events().RollbackFailed());
        }
        // The seat split the bar: the pair on stools 2 and 3, the free stools on either side.
        EXPECT_EQ(split[0].substr(0, 4), "2-4:") << split[0];
        EXPECT_EQ(split[1], split[0]);
        if (c.walkOut) {
            // The late pick-up came after the walk-out had merged the sections again.
            EXPECT_EQ(atDelivery[1].find("0-8:"), 0u) << atDelivery[1];
        }
        EXPECT_EQ(last[1], last[0]);
        ASSERT_EQ(hashes[0].size(), hashes[1].size());
        EXPECT_GE(hashes[0].size(), 4u);
        for (auto const& [time, onTime] : hashes[0]) {
            EXPECT_EQ(hashes[1][time].mWhole, onTime.mWhole)
                << "at " << time << ": " << Differing(onTime, hashes[1][time]);
        }
        EXPECT_EQ(ends[1].mWhole, ends[0].mWhole) << Differing(ends[0], ends[1]);
    }
}

TEST_F(BarRollback, SectionRecordsOutOfOrderStopTheRestore) {
    OpenLevel(kOnline, kBarLevel, "medieval");
    ASSERT_TRUE(PlayUntilLine(1));
    PlayFor(640);
    ASSERT_FALSE(Events().mSnapShots.empty());
    TSnapShot* snapshot = Events().mSnapShots.back();
    // The bar's section count and its section array change places.
    std::vector<size_t> ends;
    TStateList copy;
    mWorld->SaveGameState(copy, &ends);
    auto count = std::next(copy.begin(), long(ends[4]) + 1);
    auto array = std::next(count);
    ASSERT_NE(dynamic_cast<TStateBuffer<TBar::TSection>*>(*array), nullptr);
    std::iter_swap(count, array);
    std::string const before = Sections();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mWorld->RestoreGameState(copy));
    std::string const lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("step 6 (stations): the bars' sections are damaged"), std::string::npos)
        << lines;
    EXPECT_EQ(Sections(), before);
    for (TStateBufferBase* record : copy) {
        delete record;
    }
    // The snapshot itself restores.
    EXPECT_TRUE(mWorld->RestoreGameState(snapshot->mStates));
}

}  // namespace
