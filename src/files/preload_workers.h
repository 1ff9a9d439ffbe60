// The threads that files are preloaded on, started once, early, by the shell. Starting a
// thread waits while another thread loads a library (the C library holds its thread-local
// storage lock through the whole load), and the display loads its driver on a thread just as
// the first preloads start; workers already running take their work without that wait.
// Without workers each preload gets a thread of its own, as in tests. They also fault memory
// in ahead of the thread that is about to use it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

class TPreloadWorkers {
public:
    class TJob;

    // Starts up to count workers unless some run already; false when none runs.
    static bool Start(unsigned int count);
    // Discards the jobs no worker has begun, lets the begun ones finish and joins the workers.
    static void Stop();
    static bool Running();

    // Queues run for the next free worker; discard is called instead, on the cancelling
    // thread, should the job be cancelled before a worker begins it. Null without workers.
    static std::shared_ptr<TJob> Post(std::function<void()> run, std::function<void()> discard);
    // Returns once the job has run (true) or been discarded (false).
    static bool Wait(std::shared_ptr<TJob> const& job);
    // Discards the job when no worker has begun it, else waits for it; true when it ran.
    static bool Cancel(std::shared_ptr<TJob> const& job);

    // Has a worker fault in the pages wholly inside [first, first + bytes) without changing
    // what they hold, so that the thread about to write that memory finds them present
    // instead of taking each fault itself; that thread may write them meanwhile. Null without
    // workers. Where the system cannot fault pages in ahead, the job does nothing.
    static std::shared_ptr<TJob> FaultInAhead(void* first, size_t bytes);
};
