/*
 * Checks how the task list runs, keeps and deletes its tasks, above all when a task changes the
 * list from inside its own step. A probe task logs its id when it runs and when it is deleted, and
 * the tests compare those logs with the expected order. Adopting gives the list ownership,
 * orphaning hands it back to the caller, and a step that returns false ends the task. During a
 * DoAll pass, removals requested by a step take effect at the end, so the pass can finish over an
 * intact list.
 */
#include "base/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Records its runs and its deletion into the test's log; its step is whatever the test says.
class TProbeTask : public TTask {
public:
    TProbeTask(int id, std::vector<int>* ran, std::vector<int>* deleted)
        : mId(id), mRan(ran), mDeleted(deleted) {}
    // Writes to the log vector, which must therefore outlive the task.
    ~TProbeTask() override { mDeleted->push_back(mId); }

    bool DoTask() override {
        // Logged before the step, so a run still shows when the step orphans the task or finishes
        // it. Without a step the task answers true and stays in the list.
        mRan->push_back(mId);
        return mStep ? mStep() : true;
    }

    std::function<bool()> mStep;

private:
    int mId;
    std::vector<int>* mRan;
    std::vector<int>* mDeleted;
};

class TaskListTest : public testing::Test {
protected:
    TProbeTask* Add(int id) {
        TProbeTask* task = new TProbeTask(id, &mRan, &mDeleted);
        mList.AdoptTask(task);
        return task;
    }
    // The task belongs to the test until AdoptTask takes it.
    TProbeTask* Make(int id) { return new TProbeTask(id, &mRan, &mDeleted); }

    std::vector<int> mRan;
    std::vector<int> mDeleted;
    // Declared last so that it is destroyed first: its destructor deletes the remaining tasks, and
    // they still write to mDeleted.
    TTaskList mList;
};

typedef std::vector<int> Ids;

TEST_F(TaskListTest, PlainTaskRunsInBothPassesUntilItFinishes) {
    TProbeTask* a = Add(1);
    Add(2);
    mList.DoAll(TTask::kContextIdle);
    mList.DoAll(TTask::kContextDraw);
    EXPECT_EQ(mRan, (Ids{1, 2, 1, 2}));

    // The finishing run still counts: task 1 is logged once more in this pass, deleted, and absent
    // from the next.
    a->mStep = [] { return false; };
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mDeleted, (Ids{1}));
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mRan, (Ids{1, 2, 1, 2, 1, 2, 2}));
}

TEST_F(TaskListTest, TaskAdoptedDuringARunRunsInThatPassUnlessAddedByTheLast) {
    TProbeTask* a = Add(1);
    TProbeTask* b = Add(2);
    a->mStep = [this, a] {
        // Task 3 lands behind 2, which has yet to run, so this pass reaches it too.
        mList.AdoptTask(Make(3));
        a->mStep = nullptr;
        return true;
    };
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mRan, (Ids{1, 2, 3}));

    mRan.clear();
    b->mStep = [this, b] {
        mList.AdoptTask(Make(4));
        b->mStep = nullptr;
        return true;
    };
    // 3 is last and adopts nothing; 2 adopts 4 while 3 is still to come, so 4 runs too.
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mRan, (Ids{1, 2, 3, 4}));

    mRan.clear();
    TProbeTask* last = Add(5);
    last->mStep = [this, last] {
        // Here the adopting task is itself the last one, so the pass ends without 6, which first
        // runs in the next.
        mList.AdoptTask(Make(6));
        last->mStep = nullptr;
        return true;
    };
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mRan, (Ids{1, 2, 3, 4, 5}));
    mRan.clear();
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mRan, (Ids{1, 2, 3, 4, 5, 6}));
}

TEST_F(TaskListTest, OrphanDuringARunLeavesAtTheEndWithoutDeletion) {
    TProbeTask* a = Add(1);
    TProbeTask* b = Add(2);
    TProbeTask* c = Add(3);
    bool orphanedSelf = false;
    bool orphanedC = false;
    b->mStep = [&] {
        // Both calls report success at once although the tasks leave the list only after the pass;
        // a marked task that has not had its turn is skipped.
        orphanedSelf = mList.OrphanTask(b);
        orphanedC = mList.OrphanTask(c);
        return true;
    };
    mList.DoAll(TTask::kContextIdle);
    EXPECT_TRUE(orphanedSelf);
    EXPECT_TRUE(orphanedC);
    EXPECT_EQ(mRan, (Ids{1, 2}));  // c was orphaned before its turn
    EXPECT_TRUE(mDeleted.empty());

    // Both are gone from the list and belong to the caller now.
    EXPECT_FALSE(mList.OrphanTask(b));
    EXPECT_FALSE(mList.OrphanTask(c));
    mRan.clear();
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mRan, (Ids{1}));
    delete b;
    delete c;
    EXPECT_EQ(mDeleted, (Ids{2, 3}));
    EXPECT_TRUE(mList.OrphanTask(a));
    EXPECT_FALSE(mList.OrphanTask(a));
    delete a;
}

TEST_F(TaskListTest, OrphanFindsTasksWhereverTheyAreAndKeepsTheOthersInOrder) {
    std::vector<TProbeTask*> tasks;
    // Ids equal indexes, so tasks[n] is the task that logs n.
    for (int id = 0; id < 50; ++id) {
        tasks.push_back(Add(id));
    }
    // The first, one in the middle, the last; a task the list never held; one already gone.
    TProbeTask* stranger = Make(99);
    for (int id : {0, 25, 49}) {
        EXPECT_TRUE(mList.OrphanTask(tasks[size_t(id)])) << id;
    }
    EXPECT_FALSE(mList.OrphanTask(stranger));
    EXPECT_FALSE(mList.OrphanTask(tasks[25]));
    // One finishes and is deleted; one is orphaned during a run and leaves at its end.
    tasks[10]->mStep = [] { return false; };
    tasks[30]->mStep = [&] {
        // Task 30 comes before 40 in the pass, so 40 is marked before its turn.
        mList.OrphanTask(tasks[40]);
        return true;
    };
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mDeleted, (Ids{10}));
    EXPECT_FALSE(mList.OrphanTask(tasks[40]));
    // Adopted again, an orphan runs last.
    mList.AdoptTask(tasks[25]);
    mRan.clear();
    mList.DoAll(TTask::kContextIdle);
    Ids expected;
    // 0 and 49 were orphaned before the run, 10 finished and 40 was orphaned in it; 25 is added at
    // the end because it was adopted anew.
    for (int id = 1; id < 49; ++id) {
        if (id != 10 && id != 25 && id != 40) {
            expected.push_back(id);
        }
    }
    expected.push_back(25);
    EXPECT_EQ(mRan, expected);

    // A task adopted twice runs twice and is found again after its first place is gone.
    mList.AdoptTask(tasks[5]);
    // Orphaning takes away one place per call, the earlier first, so the remaining run of 5 comes
    // at the back.
    EXPECT_TRUE(mList.OrphanTask(tasks[5]));
    mRan.clear();
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(std::count(mRan.begin(), mRan.end(), 5), 1);
    EXPECT_EQ(mRan.back(), 5);
    EXPECT_TRUE(mList.OrphanTask(tasks[5]));
    EXPECT_FALSE(mList.OrphanTask(tasks[5]));

    delete stranger;
    // These four ended up orphaned and are the test's to delete; the others, 25 included, go with
    // the list.
    for (int id : {0, 5, 40, 49}) {
        delete tasks[size_t(id)];
    }
}

TEST_F(TaskListTest, TaskOrphanedInItsOwnFinishingStepIsHandedBackNotDeleted) {
    TProbeTask* a = Add(1);
    a->mStep = [&] {
        // Returning false would normally delete the task. The orphaning must win, or the caller
        // would be left with a dangling pointer.
        mList.OrphanTask(a);
        return false;
    };
    mList.DoAll(TTask::kContextIdle);
    EXPECT_TRUE(mDeleted.empty());
    EXPECT_FALSE(mList.OrphanTask(a));
    delete a;
    EXPECT_EQ(mDeleted, (Ids{1}));
}

TEST_F(TaskListTest, DestroyAllDuringARunDeletesEveryTaskOnceAtTheEnd) {
    struct Case {
        char const* name;
        bool callerFinishes;  // the destroying task also returns false
        bool destroyTwice;
    };
    Case const cases[] = {
        {"keeps running", false, false},
        {"finishes", true, false},
        {"destroys twice", false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        mRan.clear();
        mDeleted.clear();
        Add(1);
        TProbeTask* b = Add(2);
        Add(3);
        b->mStep = [&] {
            // Only marks the tasks: 3 gets no turn any more, and the deletions follow when the
            // pass is over.
            mList.DestroyAll();
            if (c.destroyTwice) {
                mList.DestroyAll();
            }
            // The list is still intact while the run goes on.
            EXPECT_TRUE(mDeleted.empty());
            // Returning false here gives task 2 two reasons to be deleted, yet it may be deleted
            // only once.
            return !c.callerFinishes;
        };
        mList.DoAll(TTask::kContextIdle);
        EXPECT_EQ(mRan, (Ids{1, 2}));
        std::vector<int> deleted = mDeleted;
        // The order of deletion is left open in this case; sorting ignores it but still reveals a
        // missing or doubled id.
        std::sort(deleted.begin(), deleted.end());
        EXPECT_EQ(deleted, (Ids{1, 2, 3}));
        mRan.clear();
        mList.DoAll(TTask::kContextIdle);
        EXPECT_TRUE(mRan.empty());
    }
}

TEST_F(TaskListTest, DestroyAllSparesATaskOrphanedEarlierInTheRun) {
    TProbeTask* a = Add(1);
    TProbeTask* b = Add(2);
    a->mStep = [&] {
        // Orphaned first, b already belongs to the caller when DestroyAll marks the rest.
        mList.OrphanTask(b);
        mList.DestroyAll();
        return true;
    };
    mList.DoAll(TTask::kContextIdle);
    EXPECT_EQ(mDeleted, (Ids{1}));
    delete b;
}

TEST_F(TaskListTest, DestroyAllAndTheDestructorDeleteTheTasks) {
    Add(1);
    Add(2);
    mList.DestroyAll();
    // Outside a pass nothing is deferred: the tasks are deleted within the call, in the order of
    // adoption.
    EXPECT_EQ(mDeleted, (Ids{1, 2}));
    mList.DoAll(TTask::kContextIdle);
    EXPECT_TRUE(mRan.empty());

    std::vector<int> ran, deleted;
    {
        TTaskList list;
        list.AdoptTask(new TProbeTask(7, &ran, &deleted));
    }
    EXPECT_EQ(deleted, (Ids{7}));
}

}  // namespace
