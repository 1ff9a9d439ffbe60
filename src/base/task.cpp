#include "base/task.h"

#include <algorithm>
#include <iterator>

bool TTask::Ready(ETaskContext) { return true; }

TTaskList::~TTaskList() {
    DestroyAll();
    mTasks.clear();
    mPlaces.clear();
    mRepeats = 0;
    mPendingOrphans.clear();
    mPendingDeletes.clear();
}

bool TTaskList::Contains(TList const& list, TTask* task) {
    return std::find(list.begin(), list.end(), task) != list.end();
}

void TTaskList::Remove(TList& list, TTask* task) { list.remove(task); }

void TTaskList::AdoptTask(TTask* task) {
    mTasks.push_back(task);
    // A task adopted twice is found at its first place, as a search from the front finds it.
    if (!mPlaces.emplace(task, std::prev(mTasks.end())).second) {
        ++mRepeats;
    }
}

void TTaskList::Erase(TList::iterator node) {
    TTask* task = *node;
    auto place = mPlaces.find(task);
    if (place == mPlaces.end() || place->second != node) {
        --mRepeats;
        mTasks.erase(node);
        return;
    }
    TList::iterator next = mTasks.erase(node);
    if (mRepeats > 0) {
        TList::iterator again = std::find(next, mTasks.end(), task);
        if (again != mTasks.end()) {
            place->second = again;
            --mRepeats;
            return;
        }
    }
    mPlaces.erase(place);
}

bool TTaskList::OrphanTask(TTask* task) {
    auto place = mPlaces.find(task);
    if (place == mPlaces.end()) {
        return false;
    }
    if (mIterating) {
        mPendingOrphans.push_back(task);
    } else {
        Erase(place->second);
    }
    return true;
}

void TTaskList::DoAll(TTask::ETaskContext context) {
    mIterating = true;
    for (TList::iterator it = mTasks.begin(); it != mTasks.end();) {
        // Only the node being run can disappear during its own step.
        TList::iterator next = std::next(it);
        TTask* task = *it;
        if (!Contains(mPendingOrphans, task) && task->Ready(context) && !task->DoTask()) {
            Erase(it);
            if (Contains(mPendingDeletes, task)) {
                Remove(mPendingDeletes, task);
                Remove(mPendingOrphans, task);
                delete task;
            } else if (Contains(mPendingOrphans, task)) {
                // Orphaned during its own step: it already belongs to whoever orphaned it.
                Remove(mPendingOrphans, task);
            } else {
                delete task;
            }
        }
        it = next;
    }
    mIterating = false;

    if (!mPendingOrphans.empty()) {
        TList orphans;
        orphans.swap(mPendingOrphans);
        for (TTask* task : orphans) {
            OrphanTask(task);
        }
    }
    if (!mPendingDeletes.empty()) {
        TList deletes;
        deletes.swap(mPendingDeletes);
        for (TTask* task : deletes) {
            delete task;
        }
    }
}

unsigned TTaskList::TimeUnready() const {
    unsigned shortest = TTask::kUnreadyForever;
    for (TTask* task : mTasks) {
        if (shortest == 0) {
            break;
        }
        if (!Contains(mPendingOrphans, task)) {
            shortest = std::min(shortest, task->TimeUnready());
        }
    }
    return shortest;
}

void TTaskList::DestroyAll() {
    if (mIterating) {
        for (TTask* task : mTasks) {
            // A task orphaned earlier in this run has been handed back and is not ours to
            // delete; one already pending deletion must not be deleted twice.
            if (Contains(mPendingOrphans, task) || Contains(mPendingDeletes, task)) {
                continue;
            }
            mPendingOrphans.push_back(task);
            mPendingDeletes.push_back(task);
        }
        return;
    }
    // Detach everything first: a destructor may reach back into this list.
    TList tasks, orphans, deletes;
    tasks.swap(mTasks);
    mPlaces.clear();
    mRepeats = 0;
    orphans.swap(mPendingOrphans);
    deletes.swap(mPendingDeletes);
    for (TTask* task : tasks) {
        if (!Contains(orphans, task)) {
            delete task;
        }
    }
    for (TTask* task : deletes) {
        if (!Contains(tasks, task) || Contains(orphans, task)) {
            delete task;
        }
    }
}
