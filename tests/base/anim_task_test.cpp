/*
 * Moves a hand-driven timer and checks when animation tasks become due, how often they run and how
 * long a task list may wait. A task's due time is set by SetDelay, on a TClock if it has one and
 * on the timer otherwise; DoTask calls Animate and moves the due time on. GetTimeUntilReady is
 * negative while a task waits and positive once it is late, but a paused task also answers -1.
 * Each test creates its ManualTimer before its clocks and tasks, so the expected times are exact.
 */
#include "base/anim_task.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/clock.h"
#include "support/manual_timer.h"

namespace {

// Counts its Animate calls and lets a test supply the step as a function. The deleted flag belongs
// to the test and must outlive the task, since the destructor writes to it.
class TCountingTask : public TAnimTask {
public:
    explicit TCountingTask(TClock* clock = nullptr, bool* deleted = nullptr)
        : TAnimTask(clock), mDeleted(deleted) {}
    ~TCountingTask() override {
        if (mDeleted) {
            *mDeleted = true;
        }
    }

    bool Animate() override {
        ++mCalls;
        // An empty std::function would throw when called, so a task without a step just answers
        // true and goes on.
        return mStep ? mStep() : true;
    }

    int mCalls = 0;
    std::function<bool()> mStep;

private:
    bool* mDeleted;
};

TEST(AnimTask, NewTaskIsDueAtOnceInTheIdlePassOnly) {
    qztest::ManualTimer timer(5000);
    TCountingTask task;
    EXPECT_EQ(task.GetTimeUntilReady(), 0);
    EXPECT_TRUE(task.Ready(TTask::kContextIdle));
    EXPECT_FALSE(task.Ready(TTask::kContextDraw));

    TTaskList list;
    bool deleted = false;
    TCountingTask* owned = new TCountingTask(nullptr, &deleted);
    owned->mStep = [] { return false; };
    // The list now owns the task and deletes it when it finishes, so the test holds no further
    // claim and watches the flag instead.
    list.AdoptTask(owned);
    list.DoAll(TTask::kContextDraw);
    EXPECT_FALSE(deleted);
    list.DoAll(TTask::kContextIdle);
    EXPECT_TRUE(deleted);  // Animate returned false: finished
}

TEST(AnimTask, SetDelayKeepsThePhaseUnlessFromNowOrPaused) {
    struct Case {
        char const* name;
        bool pausedFirst;
        bool fromNow;
        int expectedUntilReady;
    };
    // The task is first due at 1050. Keeping the phase adds 100 to that, giving 1150, which is 150
    // ms away; from now gives 1100. A paused task has no due time to build on and also counts from
    // now.
    Case const cases[] = {
        {"keeps phase", false, false, -150},
        {"from now", false, true, -100},
        {"paused", true, false, -100},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::ManualTimer timer(1000);
        TCountingTask task;
        task.SetDelay(50, false, false, false);  // due 50 ms in the future
        if (c.pausedFirst) {
            task.Pause();
            EXPECT_EQ(task.GetTimeUntilReady(), -1);
        }
        task.SetDelay(100, true, c.fromNow, false);
        EXPECT_EQ(task.GetTimeUntilReady(), c.expectedUntilReady);
    }
}

TEST(AnimTask, CatchUpRunsOneStepPerMissedPeriodUpToTheResync) {
    struct Case {
        unsigned late;
        int calls;
        int untilReadyAfter;
    };
    // The task is first due at 10020. At 95 ms late it is 10115: the steps for 10020, 10040,
    // 10060, 10080 and 10100 run, and 10120 is 5 ms away. At 1000 late, 50 steps bring the due
    // time exactly to now, where catching up ends. From 1001 on, one step runs and the period
    // restarts from now.
    Case const cases[] = {
        {0, 1, -20}, {95, 5, -5}, {1000, 50, 0}, {1001, 1, -20}, {1500, 1, -20},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.late);
        qztest::ManualTimer timer(10000);
        TCountingTask task;
        task.SetDelay(20, true, false, true);
        timer.Advance(20 + c.late);
        ASSERT_TRUE(task.Ready(TTask::kContextIdle));
        EXPECT_TRUE(task.DoTask());
        EXPECT_EQ(task.mCalls, c.calls);
        EXPECT_EQ(task.GetTimeUntilReady(), c.untilReadyAfter);
    }
}

TEST(AnimTask, WithoutCatchUpALateTaskRunsOnceAndFromNowMeasuresFromTheRun) {
    qztest::ManualTimer timer(0);
    TCountingTask fixed;
    fixed.SetDelay(20, true, false, false);
    TCountingTask fromNow;
    fromNow.SetDelay(20, true, true, false);
    timer.Advance(75);
    fixed.DoTask();
    fromNow.DoTask();
    EXPECT_EQ(fixed.mCalls, 1);
    EXPECT_EQ(fixed.GetTimeUntilReady(), 35);  // still late: next due at 40
    EXPECT_EQ(fromNow.mCalls, 1);
    // The run at 75 sets the next due time to 95.
    EXPECT_EQ(fromNow.GetTimeUntilReady(), -20);
}

TEST(AnimTask, CatchUpStopsAcrossTheTimerWrapAndWhenTheTaskPausesItself) {
    qztest::ManualTimer timer(0xFFFFFFA0u);
    TCountingTask task;
    task.SetDelay(64, true, false, true);  // due 0xFFFFFFE0
    timer.Set(0xFFFFFFF0u);
    task.DoTask();  // the next due time wraps past 0, to 0x20
    // Compared as plain unsigned numbers, 0x20 would look long past at 0xFFFFFFF0 and a second
    // step would run.
    EXPECT_EQ(task.mCalls, 1);
    EXPECT_EQ(task.GetTimeUntilReady(), -48);
    timer.Advance(48 + 40);
    task.DoTask();
    EXPECT_EQ(task.mCalls, 2);

    TCountingTask pausing;
    pausing.SetDelay(10, true, false, true);
    // At 490 ms late with a period of 10, catching up would take 49 steps; the pause inside the
    // first has to end it.
    pausing.mStep = [&] {
        pausing.Pause();
        return true;
    };
    timer.Advance(500);
    pausing.DoTask();
    EXPECT_EQ(pausing.mCalls, 1);
    EXPECT_EQ(pausing.GetTimeUntilReady(), -1);
    EXPECT_FALSE(pausing.Ready(TTask::kContextIdle));
}

TEST(AnimTask, PauseAndRunOnDraw) {
    qztest::ManualTimer timer(100);
    TCountingTask task;
    task.RunOnDraw(true);
    // Due and run on draw: ready in both passes.
    EXPECT_TRUE(task.Ready(TTask::kContextIdle));
    EXPECT_TRUE(task.Ready(TTask::kContextDraw));
    task.SetDelay(10, false, false, false);
    EXPECT_FALSE(task.Ready(TTask::kContextIdle));
    // Running on draw ignores the due time, but a pause, as below, holds the task in both passes.
    EXPECT_TRUE(task.Ready(TTask::kContextDraw));

    task.Pause();
    timer.Advance(100000);
    EXPECT_FALSE(task.Ready(TTask::kContextIdle));
    EXPECT_FALSE(task.Ready(TTask::kContextDraw));
    EXPECT_EQ(task.GetTimeUntilReady(), -1);
    task.SetDelay(30, false, false, false);
    EXPECT_EQ(task.GetTimeUntilReady(), -30);
}

TEST(AnimTask, SetClockKeepsTheTimeLeftUntilDue) {
    qztest::ManualTimer timer(0);
    TClock early, late;
    // The clocks start before their times are set, because a first Start would put them back to 0.
    early.Start();
    late.Start();
    early.SetTime(1000);
    late.SetTime(50000);

    TCountingTask task(&early);
    task.SetDelay(200, false, false, false);
    // The due time 1200 on the first clock must become 50200 on the second; carried over
    // unchanged, it would be 48800 ms late.
    task.SetClock(&late);
    EXPECT_EQ(task.GetTimeUntilReady(), -200);
    task.SetClock(nullptr);
    EXPECT_EQ(task.GetTimeUntilReady(), -200);
    timer.Advance(200);
    EXPECT_TRUE(task.Ready(TTask::kContextIdle));

    task.Pause();
    task.SetClock(&early);
    EXPECT_EQ(task.GetTimeUntilReady(), -1);
}

TEST(AnimTask, APausedClockHoldsItsTasks) {
    qztest::ManualTimer timer(0);
    TClock clock;
    clock.Start();
    TCountingTask task(&clock);
    task.SetDelay(50, false, false, false);
    clock.Pause();
    timer.Advance(1000);
    EXPECT_FALSE(task.Ready(TTask::kContextIdle));
    // The 1000 ms passed while the clock stood still, so the full 50 are still to wait.
    clock.Start();
    timer.Advance(50);
    EXPECT_TRUE(task.Ready(TTask::kContextIdle));
}

// A task without a schedule of its own, ready in every pass.
class TPlainTask : public TTask {
public:
    bool DoTask() override { return true; }
};

TEST(AnimTask, TheListTellsHowLongItsTasksStayUnready) {
    // Close to the timer's wrap, so that due times past it count from now too.
    qztest::ManualTimer timer(0xFFFFFFF0u);
    TTaskList list;
    EXPECT_EQ(list.TimeUnready(), TTask::kUnreadyForever);

    TCountingTask* paused = new TCountingTask();
    paused->Pause();
    list.AdoptTask(paused);
    EXPECT_EQ(list.TimeUnready(), TTask::kUnreadyForever);
    EXPECT_EQ(paused->TimeUnready(), TTask::kUnreadyForever);

    TCountingTask* later = new TCountingTask();
    later->SetDelay(50, false, true, false);
    TCountingTask* sooner = new TCountingTask();
    sooner->SetDelay(30, true, true, false);
    list.AdoptTask(later);
    list.AdoptTask(sooner);
    EXPECT_EQ(list.TimeUnready(), 30u);
    timer.Advance(10);
    EXPECT_EQ(list.TimeUnready(), 20u);
    EXPECT_EQ(later->TimeUnready(), 40u);

    // An overdue task may run now; once run, a repeating one waits its period again.
    timer.Advance(25);
    EXPECT_EQ(sooner->TimeUnready(), 0u);
    // The list answers with the shortest wait among its tasks, so one overdue task makes it 0.
    EXPECT_EQ(list.TimeUnready(), 0u);
    list.DoAll(TTask::kContextIdle);
    EXPECT_EQ(sooner->mCalls, 1);
    EXPECT_EQ(list.TimeUnready(), 15u);  // the later one, due 50 ms after the start

    // A task on a clock counts the clock's time.
    TClock clock;
    clock.Start();
    TCountingTask* clocked = new TCountingTask(&clock);
    clocked->SetDelay(7, false, true, false);
    list.AdoptTask(clocked);
    EXPECT_EQ(list.TimeUnready(), 7u);
    // Orphaning hands the task back to the test, which deletes it. The clock is declared after the
    // list and so destroyed before it; the task must not stay behind with a pointer to it.
    EXPECT_TRUE(list.OrphanTask(clocked));
    delete clocked;
    EXPECT_EQ(list.TimeUnready(), 15u);

    // A task that cannot tell may be ready at any time.
    list.AdoptTask(new TPlainTask());
    EXPECT_EQ(list.TimeUnready(), 0u);
}

TEST(Clock, PausesAndContinuesFromTheFrozenTime) {
    qztest::ManualTimer timer(1000);
    TClock clock;
    EXPECT_EQ(clock.GetTime(), 0u);
    clock.Start();
    timer.Set(1500);
    EXPECT_EQ(clock.GetTime(), 500u);
    // Pause tells whether the clock was already paused, hence false and then true.
    EXPECT_FALSE(clock.Pause());
    EXPECT_TRUE(clock.Pause());
    timer.Set(3000);
    EXPECT_EQ(clock.GetTime(), 500u);
    clock.Start();
    clock.Start();  // running: nothing changes
    timer.Set(3100);
    // The frozen 500 plus the 100 ms since the restart at 3000.
    EXPECT_EQ(clock.GetTime(), 600u);
}

TEST(Clock, FirstStartBeginsAtZeroAndSetTimeKeepsTheState) {
    qztest::ManualTimer timer(700);
    TClock clock;
    clock.SetTime(5000);
    EXPECT_EQ(clock.GetTime(), 5000u);  // paused, shows the set time
    clock.Start();
    EXPECT_EQ(clock.GetTime(), 0u);

    timer.Advance(10);
    clock.SetTime(5000);
    timer.Advance(25);
    EXPECT_EQ(clock.GetTime(), 5025u);  // still running

    // Reset also stops the clock: the next 100 ms do not count until Start.
    clock.Reset();
    timer.Advance(100);
    EXPECT_EQ(clock.GetTime(), 0u);
    clock.Start();
    timer.Advance(40);
    EXPECT_EQ(clock.GetTime(), 40u);
}

}  // namespace
