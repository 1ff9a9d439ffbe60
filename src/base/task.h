// Tasks: small objects that a task list calls again and again until they report that they
// are finished, and the owning list that runs them.
#pragma once

#include <list>
#include <unordered_map>

class TTask {
public:
    // The pass a list runs its tasks for.
    enum ETaskContext {
        kContextIdle = 0,  // every idle pass of the event pump
        kContextDraw = 1,  // the window manager's frame
    };

    // What TimeUnready answers for a task that only a call can make ready again.
    static constexpr unsigned kUnreadyForever = 0xFFFFFFFFu;

    virtual ~TTask() {}
    // Whether the task wants to run in this pass.
    virtual bool Ready(ETaskContext context);
    // Milliseconds of the platform timer for which the task stays unready in the idle pass;
    // 0 when it may be ready now or cannot tell.
    virtual unsigned TimeUnready() { return 0; }
    // One step; false means finished, and the list deletes the task.
    virtual bool DoTask() = 0;
};

// Owns its tasks. A task's DoTask may adopt, orphan or destroy tasks of the list it runs in,
// itself included: every removal but that of the finishing task is deferred to the end of
// the run, so the walk stays valid.
class TTaskList {
public:
    TTaskList() : mIterating(false) {}
    ~TTaskList();
    TTaskList(TTaskList const&) = delete;
    TTaskList& operator=(TTaskList const&) = delete;

    void AdoptTask(TTask* task);
    // Hands the task back to the caller without deleting it; false when the list does not
    // hold it. During a run the task stops running at once and leaves at the end of the run.
    bool OrphanTask(TTask* task);
    void DoAll(TTask::ETaskContext context);
    void DestroyAll();
    // The shortest TimeUnready of the tasks; kUnreadyForever for a list without tasks.
    unsigned TimeUnready() const;

private:
    typedef std::list<TTask*> TList;

    static bool Contains(TList const& list, TTask* task);
    static void Remove(TList& list, TTask* task);
    // Takes the task's node out of mTasks and the index.
    void Erase(TList::iterator node);

    bool mIterating;
    TList mTasks;
    // Each task's node in mTasks, so that finding one does not walk the list (a list holds
    // every sprite's and script's task).
    std::unordered_map<TTask*, TList::iterator> mPlaces;
    // Nodes of tasks adopted again while held, which the index does not point at.
    int mRepeats = 0;
    TList mPendingOrphans;
    TList mPendingDeletes;
};
