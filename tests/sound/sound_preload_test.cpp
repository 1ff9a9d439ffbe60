// Sounds decoded ahead on a worker thread: what a Get takes from a preload must be what it
// would have decoded itself, debug lines included, and a preload nobody takes must go without
// a trace. Real Ogg Vorbis files made by sox and oggenc, damaged copies and an archive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/file.h"
#include "files/preload_workers.h"
#include "sound/sound.h"
#include "support/file_fixture.h"
#include "support/ogg_tools.h"

namespace {

// Checks that decoding a sound ahead changes neither what a later Get returns nor what it writes.
// One file is registered under two names, fetched directly through one and preloaded through the
// other, and the two outcomes are compared. Elsewhere a file is deleted or a name moved between
// Preload and Get, which shows whether the Get used the preload or the disk. Tests that depend on
// timing start the workers themselves or block a single one with a job, so that a preload stays
// queued. Teardown drops preloads before it stops the workers.
class SoundPreloadTest : public FileLayerTest {
protected:
    void TearDown() override {
        TSound::DropPreloads();
        TPreloadWorkers::Stop();
        FileLayerTest::TearDown();
    }

    // Keeps the only worker busy until Release, so that what is posted meanwhile waits.
    void HoldTheWorker() {
        // Exactly one worker, since a second would be free to take the jobs that should stay
        // queued.
        ASSERT_TRUE(TPreloadWorkers::Start(1));
        mHold = TPreloadWorkers::Post(
            [this] {
                std::unique_lock<std::mutex> hold(mHoldLock);
                mHeld = true;
                mHoldChanged.notify_all();
                // Waiting gives up mHoldLock, so the test can set mReleased under it. The
                // predicate keeps a stray wake-up from ending the hold.
                mHoldChanged.wait(hold, [this] { return mReleased; });
            },
            [] {});
        std::unique_lock<std::mutex> hold(mHoldLock);
        // Returns only once the worker is inside the job. Otherwise a preload could be posted
        // while the worker was still free.
        mHoldChanged.wait(hold, [this] { return mHeld; });
    }
    void Release() {
        std::lock_guard<std::mutex> hold(mHoldLock);
        mReleased = true;
        mHoldChanged.notify_all();
    }

    std::shared_ptr<TPreloadWorkers::TJob> mHold;
    std::mutex mHoldLock;
    std::condition_variable mHoldChanged;
    // Both flags are guarded by mHoldLock while a worker runs: the job sets mHeld, the test sets
    // mReleased.
    bool mHeld = false;
    bool mReleased = false;

    // The resource map is static and outlasts a single call; naming the same name again replaces
    // its location, which is how a test moves a name to another file.
    static void Name(std::string const& name, std::string const& location) {
        TFile::mResourceMap[str(name.c_str())] = location.c_str();
    }

    std::string Tone(std::string const& leaf, int rate, int channels, double seconds) {
        std::string path = Path(leaf);
        EXPECT_TRUE(qztest::MakeTone(path, rate, channels, seconds)) << leaf;
        return path;
    }

    // Everything a Get gives, and what it writes, with the name's folder taken out.
    struct TOutcome {
        // The defaults stand for a Get that found nothing, so two failures compare equal and only
        // their logs can tell them apart.
        bool found = false;
        int rate = 0;
        int channels = 0;
        double duration = 0;
        int capacity = 0;
        int length = 0;
        std::string pcm;
        std::string log;
    };

    // Captures stderr around the Get alone and copies the sound's data out, so the outcome stays
    // valid after the sound is released on return.
    static TOutcome Get(std::string const& folder, std::string const& request, int type) {
        testing::internal::CaptureStderr();
        boost::shared_ptr<TSound> sound = TSound::Get((folder + request).c_str(), true, type);
        TOutcome outcome;
        outcome.log = testing::internal::GetCapturedStderr();
        // Removes every occurrence, so a line about plain/x.ogg equals one about ahead/x.ogg. The
        // folder must not be empty: an empty string is found at 0 each time and the loop would not
        // end.
        for (size_t at; (at = outcome.log.find(folder)) != std::string::npos;) {
            outcome.log.erase(at, folder.size());
        }
        if (sound) {
            TSoundData const& data = *sound->GetData();
            outcome.found = true;
            outcome.rate = data.mRate;
            outcome.channels = data.mChannels;
            outcome.duration = data.mDuration;
            outcome.capacity = data.mCapacity;
            outcome.length = data.mLength;
            // Takes four bytes beyond mCapacity, so the sample buffer must be at least that long,
            // and those bytes are compared too.
            outcome.pcm.assign(reinterpret_cast<char const*>(data.mSamples.get()),
                               data.mCapacity + 4);
        }
        return outcome;
    }
};

TEST_F(SoundPreloadTest, APreloadedSoundIsTheSoundTheGetWouldHaveDecoded) {
    Tone("tone.ogg", 22050, 2, 0.4);
    Tone("long.ogg", 44100, 2, 6.0);
    std::vector<std::string> pages = qztest::OggPages(mRoot.ReadFile("long.ogg"));
    // Leaves enough pages that the middle one lies well past the Vorbis headers at the start.
    ASSERT_GT(pages.size(), 6u);
    std::string gap;
    for (size_t i = 0; i < pages.size(); ++i) {
        // Drops one page from the middle: of 7 pages, index 3. The pages around it stay whole, but
        // their sequence numbers jump.
        if (i != pages.size() / 2) {
            gap += pages[i];
        }
    }
    Write("gap.ogg", gap);
    std::string whole = mRoot.ReadFile("long.ogg");
    Write("cut.ogg", whole.substr(0, whole.size() * 2 / 3));
    Write("garbage.ogg", std::string(4000, 'x'));
    Pack("packed.dat", {{"packed/tone.ogg", mRoot.ReadFile("tone.ogg")}});
    TFlatFile::ReadFlatFile(TFile::mResourceMap, "::packed.dat");
    std::string packed = TFile::mResourceMap[str("packed/tone.ogg")].c_str();
    // The location must point into the archive, or the packed case would only repeat the plain
    // file.
    ASSERT_EQ(packed.substr(0, 1), "@");

    struct Case {
        char const* leaf;
        std::string location;
        char const* request;
        int type;
    };
    Case const cases[] = {
        {"tone.ogg", Path("tone.ogg"), "tone.ogg", 1001},
        {"tone.ogg", Path("tone.ogg"), "tone.ogg?group=1002", 1000},
        {"gap.ogg", Path("gap.ogg"), "gap.ogg", 1001},
        {"cut.ogg", Path("cut.ogg"), "cut.ogg", 1001},
        {"garbage.ogg", Path("garbage.ogg"), "garbage.ogg", 1001},
        {"packed.ogg", packed, "packed.ogg", 1001},
        {"missing.ogg", "", "missing.ogg", 1001},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.request);
        // The missing sound has no location and stays unnamed, so both Gets have to fail in the
        // same way.
        if (!c.location.empty()) {
            Name(std::string("plain/") + c.leaf, c.location);
            Name(std::string("ahead/") + c.leaf, c.location);
        }
        // Fetched under its own name, so that neither outcome can come from the other's sound.
        TOutcome plain = Get("plain/", c.request, c.type);
        TSound::Preload((std::string("ahead/") + c.request).c_str(), c.type);
        TOutcome ahead = Get("ahead/", c.request, c.type);
        EXPECT_EQ(ahead.found, plain.found);
        EXPECT_EQ(ahead.rate, plain.rate);
        EXPECT_EQ(ahead.channels, plain.channels);
        EXPECT_EQ(ahead.duration, plain.duration);
        EXPECT_EQ(ahead.capacity, plain.capacity);
        EXPECT_EQ(ahead.length, plain.length);
        EXPECT_TRUE(ahead.pcm == plain.pcm);
        // Capturing starts inside Get, after Preload has returned. Lines the decoder writes for a
        // preload must therefore be held back and written by the Get.
        EXPECT_EQ(ahead.log, plain.log);
    }
}

TEST_F(SoundPreloadTest, TheGetTakesThePreloadOnlyWhileTheNameLeadsToTheSameFile) {
    Tone("first.ogg", 8000, 1, 0.3);
    Tone("second.ogg", 11025, 2, 0.2);
    Name("audio/first.ogg", Path("first.ogg"));
    Name("audio/second.ogg", Path("second.ogg"));
    TOutcome second = Get("audio/", "second.ogg", 1001);
    ASSERT_TRUE(second.found);

    // Gone from the disk after the preload opened it: the Get still has the sound.
    TSound::Preload("audio/first.ogg", 1001);
    // An open file keeps its data after unlink, so only a preload that already holds the file can
    // still supply the sound.
    ASSERT_EQ(unlink(Path("first.ogg").c_str()), 0);
    TOutcome taken = Get("audio/", "first.ogg", 1001);
    EXPECT_TRUE(taken.found);
    EXPECT_EQ(taken.rate, 8000);
    EXPECT_EQ(taken.log, "");

    // The name now leads to another file: the Get decodes that one.
    Tone("first.ogg", 8000, 1, 0.3);
    TSound::Preload("audio/first.ogg", 1001);
    // The preload still holds the 8000 Hz file, so a rate of 11025 below proves that the Get
    // compared locations and decoded the new one.
    Name("audio/first.ogg", Path("second.ogg"));
    TOutcome moved = Get("audio/", "first.ogg", 1001);
    EXPECT_TRUE(moved.found);
    EXPECT_EQ(moved.rate, 11025);
    EXPECT_TRUE(moved.pcm == second.pcm);

    // Another sound type is another sound: its Get decodes the file as it is now.
    TSound::Preload("audio/second.ogg", 1000);
    // With the file gone, finding the sound would mean that the Get took the preload made for type
    // 1000. The log line shows that it went to the disk.
    ASSERT_EQ(unlink(Path("second.ogg").c_str()), 0);
    EXPECT_EQ(Get("audio/", "second.ogg", 1001).log, "OGG file not found: second.ogg\n");
}

TEST_F(SoundPreloadTest, DroppedPreloadsStopAndLeaveTheNextGetToTheFile) {
    Tone("long.ogg", 44100, 2, 20.0);
    Name("audio/long.ogg", Path("long.ogg"));
    TSound::Preload("audio/long.ogg", 1001);
    TSound::DropPreloads();
    // Deleted after the drop, so the Get fails unless something of the preload was kept.
    ASSERT_EQ(unlink(Path("long.ogg").c_str()), 0);
    EXPECT_EQ(Get("audio/", "long.ogg", 1001).log, "OGG file not found: long.ogg\n");

    // Nothing is preloaded for a name that is no Ogg file or does not open.
    Write("noise.wav", "RIFF");
    // This name leads to a file that exists, so the case differs from the missing one: it opens
    // but holds no Ogg data.
    Name("audio/noise.wav", Path("noise.wav"));
    TSound::Preload("audio/noise.wav", 1001);
    TSound::Preload("audio/missing.ogg", 1001);
    TSound::Preload("", 1001);
    EXPECT_EQ(Get("audio/", "missing.ogg", 1001).log, "OGG file not found: missing.ogg\n");
}

TEST_F(SoundPreloadTest, OnTheWorkersAPreloadIsTheSoundTheGetWouldHaveDecoded) {
    ASSERT_TRUE(TPreloadWorkers::Start(2));
    Tone("tone.ogg", 22050, 2, 0.4);
    std::string whole = mRoot.ReadFile("tone.ogg");
    Write("cut.ogg", whole.substr(0, whole.size() * 2 / 3));
    Write("garbage.ogg", std::string(4000, 'x'));
    for (char const* leaf : {"tone.ogg", "cut.ogg", "garbage.ogg"}) {
        SCOPED_TRACE(leaf);
        Name(std::string("plain/") + leaf, Path(leaf));
        Name(std::string("ahead/") + leaf, Path(leaf));
        TOutcome plain = Get("plain/", leaf, 1001);
        TSound::Preload((std::string("ahead/") + leaf).c_str(), 1001);
        // Nothing waits for the worker here, so the Get may find the job queued, under way or
        // finished. The outcome has to be the same each time.
        TOutcome ahead = Get("ahead/", leaf, 1001);
        EXPECT_EQ(ahead.found, plain.found);
        EXPECT_EQ(ahead.length, plain.length);
        EXPECT_TRUE(ahead.pcm == plain.pcm);
        EXPECT_EQ(ahead.log, plain.log);
    }
}

TEST_F(SoundPreloadTest, APreloadNoWorkerBeganLeavesTheGetToTheFile) {
    Tone("tone.ogg", 22050, 1, 0.3);
    Name("plain/tone.ogg", Path("tone.ogg"));
    Name("audio/tone.ogg", Path("tone.ogg"));
    TOutcome plain = Get("plain/", "tone.ogg", 1001);
    ASSERT_TRUE(plain.found);

    // Dropped while queued: its file is let go, and the Get decodes the file itself.
    HoldTheWorker();
    // The only worker is held, so this job stays queued until the drop.
    TSound::Preload("audio/tone.ogg", 1001);
    TSound::DropPreloads();
    Release();
    TOutcome dropped = Get("audio/", "tone.ogg", 1001);
    EXPECT_TRUE(dropped.pcm == plain.pcm);
    EXPECT_EQ(dropped.log, "");
    // The worker has to be gone before HoldTheWorker can start a single one again.
    TPreloadWorkers::Stop();

    // Still queued when the workers stop: the Get does not take an empty result.
    mHeld = mReleased = false;
    HoldTheWorker();
    Name("other/tone.ogg", Path("tone.ogg"));
    TSound::Preload("other/tone.ogg", 1001);
    // Stop waits for the held job, and that job waits for Release, so one thread cannot do both.
    // Releasing only after Running turns false keeps the worker from going on to the queued
    // preload.
    std::thread releaser([this] {
        while (TPreloadWorkers::Running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Release();
    });
    TPreloadWorkers::Stop();
    releaser.join();
    // The preload never ran, so the sound and its samples can only come from the Get decoding the
    // file itself.
    TOutcome stopped = Get("other/", "tone.ogg", 1001);
    EXPECT_TRUE(stopped.found);
    EXPECT_TRUE(stopped.pcm == plain.pcm);
    EXPECT_EQ(stopped.log, "");
}

}  // namespace
