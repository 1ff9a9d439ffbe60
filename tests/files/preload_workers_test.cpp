// The preload workers: jobs run on them, a job cancelled before a worker began it is
// discarded on the cancelling thread instead, one begun is waited for, and stopping discards
// what is still queued; memory they fault in ahead is present and holds what it held.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "files/preload_workers.h"

namespace {

// Holds a worker until released.
class TGate {
public:
    void Pass() {
        std::unique_lock<std::mutex> hold(mLock);
        mEntered = true;
        mChanged.notify_all();
        mChanged.wait(hold, [&] { return mOpen; });
    }
    void WaitEntered() {
        std::unique_lock<std::mutex> hold(mLock);
        mChanged.wait(hold, [&] { return mEntered; });
    }
    void Open() {
        std::lock_guard<std::mutex> hold(mLock);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mEntered = false;
    bool mOpen = false;
};

class PreloadWorkers : public testing::Test {
protected:
    void TearDown() override { TPreloadWorkers::Stop(); }

    // A job the worker holds at the gate until it opens, begun by the time this returns;
    // done is set when it is let go.
    static std::shared_ptr<TPreloadWorkers::TJob> PostHeld(TGate* gate, std::atomic<bool>* done,
                                                           std::function<void()> discard) {
        std::shared_ptr<TPreloadWorkers::TJob> job = TPreloadWorkers::Post(
            [gate, done] {
                gate->Pass();
                *done = true;
            },
            std::move(discard));
        gate->WaitEntered();
        return job;
    }
};

TEST_F(PreloadWorkers, JobsRunOnTheWorkersOnlyWhileTheyRun) {
    EXPECT_FALSE(TPreloadWorkers::Running());
    EXPECT_EQ(TPreloadWorkers::Post([] {}, [] {}), nullptr);

    ASSERT_TRUE(TPreloadWorkers::Start(3));
    EXPECT_TRUE(TPreloadWorkers::Running());
    std::thread::id const self = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn(20);
    std::atomic<int> discarded{0};
    std::vector<std::shared_ptr<TPreloadWorkers::TJob>> jobs;
    for (size_t i = 0; i < ranOn.size(); ++i) {
        jobs.push_back(TPreloadWorkers::Post([&ranOn, i] { ranOn[i] = std::this_thread::get_id(); },
                                             [&discarded] { ++discarded; }));
        ASSERT_NE(jobs.back(), nullptr);
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_TRUE(TPreloadWorkers::Wait(jobs[i]));
        EXPECT_NE(ranOn[i], std::thread::id());
        EXPECT_NE(ranOn[i], self);
    }
    // A job that ran is not discarded by a later cancel.
    EXPECT_TRUE(TPreloadWorkers::Cancel(jobs[0]));
    EXPECT_EQ(discarded.load(), 0);

    TPreloadWorkers::Stop();
    EXPECT_FALSE(TPreloadWorkers::Running());
    EXPECT_EQ(TPreloadWorkers::Post([] {}, [] {}), nullptr);
    // They start again after a stop.
    ASSERT_TRUE(TPreloadWorkers::Start(1));
    std::shared_ptr<TPreloadWorkers::TJob> again = TPreloadWorkers::Post([] {}, [] {});
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(TPreloadWorkers::Wait(again));
}

TEST_F(PreloadWorkers, ACancelDiscardsAJobNotBegunAndWaitsForOneBegun) {
    ASSERT_TRUE(TPreloadWorkers::Start(1));
    TGate gate;
    std::atomic<bool> firstDone{false};
    std::shared_ptr<TPreloadWorkers::TJob> first =
        PostHeld(&gate, &firstDone, [] { ADD_FAILURE() << "a begun job was discarded"; });
    bool secondRan = false;
    std::thread::id discardedOn;
    std::shared_ptr<TPreloadWorkers::TJob> second = TPreloadWorkers::Post(
        [&] { secondRan = true; }, [&] { discardedOn = std::this_thread::get_id(); });

    // The only worker is busy with the first: the second is discarded here.
    EXPECT_FALSE(TPreloadWorkers::Cancel(second));
    EXPECT_EQ(discardedOn, std::this_thread::get_id());
    EXPECT_FALSE(TPreloadWorkers::Wait(second));

    // The begun one is waited for.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Open();
    });
    EXPECT_TRUE(TPreloadWorkers::Cancel(first));
    EXPECT_TRUE(firstDone.load());
    opener.join();
    EXPECT_FALSE(secondRan);
}

TEST_F(PreloadWorkers, StoppingDiscardsTheQueuedJobsAndFinishesTheBegunOne) {
    ASSERT_TRUE(TPreloadWorkers::Start(1));
    TGate gate;
    std::atomic<bool> firstDone{false};
    std::shared_ptr<TPreloadWorkers::TJob> first = PostHeld(&gate, &firstDone, [] {});
    std::atomic<int> ran{0}, discarded{0};
    std::vector<std::shared_ptr<TPreloadWorkers::TJob>> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(TPreloadWorkers::Post([&] { ++ran; }, [&] { ++discarded; }));
    }
    // Let go once the stop has taken the queue and the workers.
    std::thread opener([&] {
        while (TPreloadWorkers::Running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        gate.Open();
    });
    TPreloadWorkers::Stop();
    opener.join();
    EXPECT_TRUE(firstDone.load());
    EXPECT_TRUE(TPreloadWorkers::Wait(first));
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(discarded.load(), 4);
    for (std::shared_ptr<TPreloadWorkers::TJob> const& job : queued) {
        EXPECT_FALSE(TPreloadWorkers::Wait(job));
        EXPECT_FALSE(TPreloadWorkers::Cancel(job));
    }
    EXPECT_EQ(discarded.load(), 4);
}

// Pages of the range that are in memory.
size_t Resident(unsigned char* first, size_t pages, size_t page) {
    std::vector<unsigned char> in(pages);
    if (mincore(first, pages * page, in.data()) != 0) {
        return 0;
    }
    size_t count = 0;
    for (unsigned char bit : in) {
        count += bit & 1;
    }
    return count;
}

TEST_F(PreloadWorkers, FaultingInAheadMakesPagesPresentAndLeavesWhatTheyHold) {
    size_t const page = size_t(sysconf(_SC_PAGESIZE));
    size_t const pages = 256;
    void* mapped =
        mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    unsigned char* memory = static_cast<unsigned char*>(mapped);
    // Written before: the first page and one in the middle.
    memset(memory, 0x5A, page);
    memset(memory + 100 * page, 0xA5, page);
    ASSERT_EQ(Resident(memory, pages, page), 2u);

    // Without workers nothing is done.
    EXPECT_EQ(TPreloadWorkers::FaultInAhead(memory, pages * page), nullptr);
    EXPECT_EQ(Resident(memory, pages, page), 2u);

    ASSERT_TRUE(TPreloadWorkers::Start(1));
    // Only pages wholly inside the range: from the middle of the first page to the middle of
    // the last, the two are left out.
    std::shared_ptr<TPreloadWorkers::TJob> job =
        TPreloadWorkers::FaultInAhead(memory + page / 2, (pages - 1) * page);
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(TPreloadWorkers::Wait(job));
    EXPECT_EQ(Resident(memory, pages, page), pages - 1);
    EXPECT_EQ(Resident(memory + (pages - 1) * page, 1, page), 0u);
    for (size_t i = 0; i < pages * page; ++i) {
        unsigned char const want = i < page ? 0x5A : (i / page == 100 ? 0xA5 : 0);
        if (memory[i] != want) {
            ADD_FAILURE() << "byte " << i << " is " << int(memory[i]);
            break;
        }
    }
    // A range within one page has no page wholly inside it.
    EXPECT_EQ(TPreloadWorkers::FaultInAhead(memory + 1, page - 2), nullptr);
    munmap(mapped, pages * page);
}

}  // namespace
