/*
 * Runs queued jobs on a small pool of threads that share one lock, one queue and two condition
 * variables. Post puts a job in the queue, Serve takes it out and runs it without the lock, and
 * Settle records the outcome that Wait and Cancel read. Stop takes the queue and the threads out
 * of the shared state, joins the threads, then discards what was left, after which Start may be
 * called again.
 */
#include "files/preload_workers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Held jointly by the poster, the queue and the serving worker, so it outlives whichever lets go
// first. Once queued, its flags change only under the state's lock.
class TPreloadWorkers::TJob {
public:
    std::function<void()> run;
    std::function<void()> discard;
    bool done = false;
    bool ran = false;
};

namespace {

struct TState {
    std::mutex lock;
    std::condition_variable work;
    // Shared by every job, so a waiter that wakes must check its own job's done flag again.
    std::condition_variable finished;
    std::deque<std::shared_ptr<TPreloadWorkers::TJob>> queue;
    std::vector<std::thread> workers;
    bool stopping = false;
};

// Marks the job finished, run or discarded, and lets go of its work. Under the lock.
void Settle(TPreloadWorkers::TJob* job, bool ran) {
    // Dropping the functions frees what they captured even while a caller still keeps the job.
    job->run = nullptr;
    job->discard = nullptr;
    job->ran = ran;
    job->done = true;
}

// Reached from every worker until it is joined; never destroyed, so that no worker outlives
// it at exit.
TState& State() {
    static TState* const sState = new TState();
    return *sState;
}

void Serve() {
    TState& state = State();
    std::unique_lock<std::mutex> hold(state.lock);
    for (;;) {
        state.work.wait(hold, [&] { return state.stopping || !state.queue.empty(); });
        // An empty queue here means stopping is set, since the wait lets nothing else through.
        if (state.queue.empty()) {
            return;
        }
        std::shared_ptr<TPreloadWorkers::TJob> job = state.queue.front();
        state.queue.pop_front();
        // The job runs unlocked so that other workers can take jobs and callers can post
        // meanwhile.
        hold.unlock();
        job->run();
        hold.lock();
        Settle(job.get(), true);
        state.finished.notify_all();
    }
}

}  // namespace

bool TPreloadWorkers::Start(unsigned int count) {
    TState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    // The count is a total, not an addition: with 2 workers running, Start(3) adds one. New
    // threads block in Serve until this lock is released.
    while (state.workers.size() < count) {
        try {
            state.workers.emplace_back(&Serve);
        } catch (std::system_error const&) {
            break;
        }
    }
    return !state.workers.empty();
}

void TPreloadWorkers::Stop() {
    TState& state = State();
    std::deque<std::shared_ptr<TJob>> left;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.stopping = true;
        left.swap(state.queue);
        // Joining must happen without the lock, because a worker needs it to settle its last job.
        // Stop must not be called from a worker, which would join itself.
        workers.swap(state.workers);
    }
    state.work.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::lock_guard<std::mutex> hold(state.lock);
    for (std::shared_ptr<TJob> const& job : left) {
        if (job->discard) {
            job->discard();
        }
        Settle(job.get(), false);
    }
    state.stopping = false;
    state.finished.notify_all();
}

bool TPreloadWorkers::Running() {
    TState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return !state.workers.empty();
}

std::shared_ptr<TPreloadWorkers::TJob> TPreloadWorkers::Post(std::function<void()> run,
                                                             std::function<void()> discard) {
    TState& state = State();
    std::shared_ptr<TJob> job = std::make_shared<TJob>();
    job->run = std::move(run);
    job->discard = std::move(discard);
    {
        std::lock_guard<std::mutex> hold(state.lock);
        // On this null return neither function is called; the caller has to do the work itself.
        if (state.workers.empty() || state.stopping) {
            return nullptr;
        }
        state.queue.push_back(job);
    }
    state.work.notify_one();
    return job;
}

bool TPreloadWorkers::Wait(std::shared_ptr<TJob> const& job) {
    TState& state = State();
    std::unique_lock<std::mutex> hold(state.lock);
    state.finished.wait(hold, [&] { return job->done; });
    return job->ran;
}

bool TPreloadWorkers::Cancel(std::shared_ptr<TJob> const& job) {
    TState& state = State();
    std::unique_lock<std::mutex> hold(state.lock);
    // Still queued means no worker has begun it.
    auto queued = std::find(state.queue.begin(), state.queue.end(), job);
    if (queued != state.queue.end()) {
        state.queue.erase(queued);
        // Taken out before Settle clears it, so that it can be called once the lock is released.
        std::function<void()> discard = std::move(job->discard);
        Settle(job.get(), false);
        hold.unlock();
        if (discard) {
            discard();
        }
        return false;
    }
    state.finished.wait(hold, [&] { return job->done; });
    return job->ran;
}

std::shared_ptr<TPreloadWorkers::TJob> TPreloadWorkers::FaultInAhead(void* first, size_t bytes) {
    uintptr_t const page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The start rounds up and the end down, leaving out pages shared with neighbouring data. With
    // 4096-byte pages, first 5000 and 10000 bytes give 8192 to 12288, one page.
    uintptr_t const begin = (uintptr_t(first) + page - 1) / page * page;
    uintptr_t const end = (uintptr_t(first) + bytes) / page * page;
    // A range holding no whole page also gives null, so null does not prove that workers are
    // missing.
    if (end <= begin) {
        return nullptr;
    }
    return Post(
        [begin, end] {
#if defined(MADV_POPULATE_WRITE)
            // As a write would fault them in, without the write.
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
        },
        [] {});
}
