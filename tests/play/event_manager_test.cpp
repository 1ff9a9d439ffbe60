// The event queue of a game on one machine: the playing order, what is due, the questions
// about pending events, the numbering, and the log lines of played events (read back from
// the event-log file).
#include "play/event_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file.h"
#include "play/event_logger.h"
#include "play_fixture.h"
#include "support/test_support.h"

namespace {

// Checks the queue of pending events by filling it with hand-made events and looking straight into
// its list, or by playing it against the game clock and reading the log. Event builds an event and
// gives it the next number from a counter shared by all events, and Add hands it to the queue.
// PlayCurrentEvents then takes out what is due, and Log returns the lines this wrote. Reset in
// SetUp puts the counter back to 0, so the numbers written in the tests hold whatever ran before.
class EventQueue : public qztest::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        TPlatform::SetConfig(TEventLogger::kEventLogKey, "user:events.txt");
        TEventLogger::Create(0);
        mQueue.Reset();
    }
    void TearDown() override {
        TEventLogger::Free();
        TPlatform::SetConfig(TEventLogger::kEventLogKey, "");
        PlayTest::TearDown();
    }

    // The number is taken when the event is built, not when it is added, so a test can add events
    // in another order than their numbers.
    TGameEvent Event(uint32_t type, uint32_t time, int player, uint16_t station = 0,
                     uint16_t party = 0, uint8_t detail = 0, uint8_t seat = 0) {
        TGameEvent event;
        event.mType = type;
        event.mTime = time;
        event.mPlayer = player;
        event.mStationId = station;
        event.mPartyId = party;
        event.mDetail = detail;
        event.mSeat = seat;
        event.mEventNum = TGameEvent::mEventNumCounter++;
        return event;
    }
    // Takes a copy, so the result of Event can be passed directly.
    void Add(TGameEvent event) { mQueue.AddEvent(event, true); }

    // (time, player, number) of the pending events, front to back.
    std::vector<std::vector<uint32_t>> Order() const {
        std::vector<std::vector<uint32_t>> order;
        for (TGameEvent const& event : mQueue.mPending) {
            // The cast turns a player of -1 into 4294967295, so a test with a negative player
            // should read mPlayer itself.
            order.push_back({event.mTime, uint32_t(event.mPlayer), event.mEventNum});
        }
        return order;
    }
    // Reads the file only after Free, then creates a new logger so that the test can go on. That
    // restarts the file, so a second call returns just the lines logged since the first.
    static std::string Log() {
        TEventLogger::Free();
        std::string text =
            qztest::ReadWholeFile(std::string(TFile::mUserDir.c_str()) + "/events.txt");
        TEventLogger::Create(0);
        return text;
    }

    TEventManager mQueue;
};

TEST_F(EventQueue, EventsPlayInTimeThenPlayerThenNumberOrder) {
    // Added out of order: numbers 0 .. 5 as they are made.
    Add(Event(TGameEvent::kHeartbeat, 100, 1));   // 0
    Add(Event(TGameEvent::kHeartbeat, 100, 0));   // 1
    Add(Event(TGameEvent::kHeartbeat, 50, 1));    // 2
    Add(Event(TGameEvent::kHeartbeat, 100, 0));   // 3
    // Compared as signed, this time would be -16 and the event would come first instead of last.
    Add(Event(TGameEvent::kHeartbeat, 0xFFFFFFF0u, 0));  // 4: times compare unsigned
    TGameEvent early = Event(TGameEvent::kHeartbeat, 100, 0);  // 5
    // It was built as number 5, but as 0 it must go ahead of numbers 1 and 3 although it is added
    // last. Player 1's event at 100 is also number 0 and still comes after all of player 0's,
    // because the player is compared before the number.
    early.mEventNum = 0;  // a lower number than the other two at (100, 0)
    Add(early);
    std::vector<std::vector<uint32_t>> const expected = {
        {50, 1, 2}, {100, 0, 0}, {100, 0, 1}, {100, 0, 3}, {100, 1, 0}, {0xFFFFFFF0u, 0, 4}};
    EXPECT_EQ(Order(), expected);
    // A player below 0 sorts first: players compare signed.
    Add(Event(TGameEvent::kHeartbeat, 100, -1));
    // Time still outranks the player: the event at 50 stays in front and the new one comes second,
    // ahead of players 0 and 1 at 100.
    EXPECT_EQ(mQueue.mPending.front().mTime, 50u);
    EXPECT_EQ(std::next(mQueue.mPending.begin())->mPlayer, -1);
}

TEST_F(EventQueue, AnEventDueAtTheClockPlaysOnTheNextCallAndLaterOnesWait) {
    gSettings->mGameClock.SetTime(1000);
    Add(Event(TGameEvent::kStationClick, 1000, 0, 7, 0, 2));
    // Added second but played first, as 999 is before 1000. Its line is stamped 1000, the clock
    // when it was played, not its own time.
    Add(Event(TGameEvent::kSeatParty, 999, 1, 3, 12, 0, 1));
    Add(Event(TGameEvent::kPickupParty, 1001, 0, 0, 12));
    mQueue.PlayCurrentEvents(nullptr);
    ASSERT_EQ(mQueue.mPending.size(), 1u);
    EXPECT_EQ(mQueue.mPending.front().mTime, 1001u);
    // The pickup left over from the first call is now due along with three new events. Player 0's
    // pickup and release play before player 1's bench event, and their lines end in the event
    // numbers 2 and 3. The heartbeat is played too but leaves no line.
    gSettings->mGameClock.SetTime(1001);
    Add(Event(TGameEvent::kReleaseParty, 1001, 0, 0, 12));
    Add(Event(TGameEvent::kBenchParty, 1001, 1, 0, 9));
    Add(Event(TGameEvent::kHeartbeat, 1001, 1));
    mQueue.PlayCurrentEvents(nullptr);
    EXPECT_TRUE(mQueue.mPending.empty());
    // One machine: nothing is kept for replays and no snapshot exists.
    EXPECT_TRUE(mQueue.mPlayed.empty());
    EXPECT_TRUE(mQueue.mSnapShots.empty());
    EXPECT_EQ(mQueue.GetSafeDeleteTime(), 1001u);
    EXPECT_EQ(Log(),
              "1000: Seat Party - player 1: 12 3 1\n"
              "1000: Station Click - player 0: 7 2\n"
              "1001: Party Pickup - player 0: 12 2\n"
              "1001: Party Release - player 0: 12 3\n"
              "1001: Bench Party - player 1: 9\n");
}

TEST_F(EventQueue, QuestionsAboutPendingEvents) {
    Add(Event(TGameEvent::kSeatParty, 10, 0, 4, 21));
    Add(Event(TGameEvent::kBenchParty, 10, 1, 0, 22));
    Add(Event(TGameEvent::kPickupParty, 10, 1, 0, 23));
    Add(Event(TGameEvent::kStationClick, 30, 1, 8));
    Add(Event(TGameEvent::kStationClick, 20, 1, 5));
    Add(Event(TGameEvent::kStationClick, 20, 0, 6));

    struct {
        int party;
        bool seated;
    } const parties[] = {{21, true}, {22, true}, {23, false}, {4, false}};
    // Seating at a table and on the bench both count, a pickup does not. The 4 is the station of
    // the seating event and must not be taken for a party.
    for (auto const& row : parties) {
        EXPECT_EQ(mQueue.IsPartyBeingSeated(row.party), row.seated) << row.party;
    }
    EXPECT_TRUE(mQueue.IsTableBeingSeated(4));
    EXPECT_FALSE(mQueue.IsTableBeingSeated(21));
    EXPECT_FALSE(mQueue.IsTableBeingSeated(8));  // a station click names no table

    std::vector<int> ids;
    // The stations come in playing order, 5 at time 20 before 8 at time 30, although 8 was added
    // first. Station 6 is left out because player 0 clicked it.
    mQueue.GetPendingStationIDs(ids, 1);
    EXPECT_EQ(ids, (std::vector<int>{5, 8}));
    EXPECT_TRUE(mQueue.DoesPlayerHavePendingAction(0));
    EXPECT_TRUE(mQueue.DoesPlayerHavePendingAction(1));

    // A separate queue holding just a pickup and a heartbeat for player 0: neither counts as a
    // pending action.
    TEventManager pickupsOnly;
    TGameEvent pickup = Event(TGameEvent::kPickupParty, 1, 0, 0, 3);
    pickupsOnly.AddEvent(pickup, false);
    TGameEvent beat = Event(TGameEvent::kHeartbeat, 1, 0);
    pickupsOnly.AddEvent(beat, false);
    EXPECT_FALSE(pickupsOnly.DoesPlayerHavePendingAction(0));
}

TEST_F(EventQueue, ResetEmptiesTheQueueAndNumbersFromZero) {
    Add(Event(TGameEvent::kSeatParty, 10, 0, 4, 21));
    mQueue.mLastSendTime = 99;
    mQueue.mReplayPending = true;
    // Makes sure the counter has moved, or the check for 0 after Reset would prove nothing.
    EXPECT_GT(TGameEvent::mEventNumCounter, 0u);
    mQueue.Reset();
    EXPECT_TRUE(mQueue.mPending.empty());
    EXPECT_EQ(mQueue.mLastSendTime, 0u);
    EXPECT_FALSE(mQueue.mReplayPending);
    EXPECT_EQ(TGameEvent::mEventNumCounter, 0u);
    EXPECT_EQ(Event(TGameEvent::kHeartbeat, 0, 0).mEventNum, 0u);
}

}  // namespace
