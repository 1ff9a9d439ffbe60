// The output: what the mixer makes of sounds at their rates, channels and volumes, which of
// the main thread's calls take the output's lock, and the SDL device on the dummy driver,
// opened off the main thread.
#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "base/debug.h"
#include "platform/sdl/event_pump.h"
#include "sound/sdl/sdl_sound_output.h"
#include "sound_fixture.h"

namespace {

// Sign changes of one side of stereo output: twice the frequency per second of tone.
int Crossings(TSamples const& out, int side) {
    int count = 0;
    for (size_t i = 2 + side; i < out.size(); i += 2) {
        if ((out[i - 2] < 0) != (out[i] < 0)) {
            ++count;
        }
    }
    return count;
}

TEST_F(SoundTest, VolumesGiveTheOutputLevel) {
    boost::shared_ptr<TSound> sound = Load("audio/a44s.ogg");
    ASSERT_TRUE(sound->Play(false));
    EXPECT_FLOAT_EQ(mManager->GetVolume(1000), 1.0f);
    struct Case {
        float master;
        float type;
        int level;
    };
    Case const cases[] = {
        {1.0f, 1.0f, 256}, {1.0f, 0.75f, 144}, {1.0f, 0.5f, 64},  {1.0f, 0.25f, 16},
        {1.0f, 0.0f, 0},   {1.0f, 1.2f, 256},  {1.0f, -0.5f, 0},  {0.5f, 0.5f, 16},
        {0.0f, 1.0f, 0},   {1.0f, 0.7f, 125},
    };
    int at = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "master " << c.master << ", type " << c.type);
        mManager->SetVolume(c.master);
        mManager->SetTypeVolume(1000, c.type);
        EXPECT_FLOAT_EQ(mManager->GetVolume(1000), c.master * c.type);
        EXPECT_FLOAT_EQ(mManager->GetVolume(1001), c.master);
        EXPECT_TRUE(SameSamples(Pull(300), Expected(sound, at, 300, c.level)));
        at += 300;
    }
}

TEST_F(SoundTest, SoundsPlayAtTheirOwnRateAndChannels) {
    struct Case {
        char const* name;
        int rate;
        int channels;
        double seconds;
        double frequency;
    };
    Case const cases[] = {{"audio/m11m.ogg", 11025, 1, 0.2, 440},
                          {"audio/m22m.ogg", 22050, 1, 0.1, 440},
                          {"audio/c44m.ogg", 44100, 1, 0.08, 330},
                          {"audio/m48s.ogg", 48000, 2, 0.1, 440}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        boost::shared_ptr<TSound> sound = Load(c.name);
        EXPECT_EQ(sound->GetData()->mChannels, c.channels);
        boost::shared_ptr<TSoundInstance> instance = sound->Play(false);
        ASSERT_TRUE(instance);
        TSoundStream* stream = instance->GetStream();
        // The output takes its own number of frames for the sound's play time.
        double exact = static_cast<double>(Frames(sound)) * TSoundMixer::kRate / c.rate;
        int before = static_cast<int>(std::floor(exact)) - 1;
        TSamples out = Pull(before);
        EXPECT_FALSE(stream->IsDone());
        TSamples rest = Pull(3);
        EXPECT_TRUE(stream->IsDone());
        EXPECT_TRUE(Silent(TSamples(rest.begin() + 4, rest.end())));

        // The pitch stays the sound's, and a stereo tone's right side is 1.5 times higher.
        EXPECT_NEAR(Crossings(out, 0), 2 * c.frequency * c.seconds, 3);
        EXPECT_NEAR(Crossings(out, 1), 2 * c.frequency * (c.channels == 2 ? 1.5 : 1) * c.seconds,
                    3);
        if (c.channels == 1) {
            for (size_t i = 0; i < out.size(); i += 2) {
                ASSERT_EQ(out[i], out[i + 1]) << "frame " << i / 2;
            }
        }
        mManager->HandleNotifications();
        EXPECT_EQ(mOutput->mMixer->GetVoiceCount(), 0u);
    }
}

TEST_F(SoundTest, OnlyVoiceChangesTakeTheOutputLock) {
    boost::shared_ptr<TSound> sound = Load("audio/a44s.ogg");
    struct Step {
        char const* what;
        std::function<void()> run;
        int locks;
    };
    boost::shared_ptr<TSoundInstance> instance;
    Step const steps[] = {
        {"play: open and start a voice", [&] { instance = sound->Play(false); }, 2},
        {"volumes", [&] { mManager->SetTypeVolume(1000, 0.5f); mManager->SetVolume(0.8f); }, 0},
        {"an idle poll", [&] { mManager->HandleNotifications(); }, 0},
        {"a mix", [&] { Pull(100); }, 0},
        {"pause: stop the voice", [&] { instance->Pause(true); }, 1},
        {"resume: start it again", [&] { instance->Pause(false); }, 1},
        {"kill: stop and close it", [&] { instance->Kill(); }, 2},
    };
    for (Step const& step : steps) {
        int before = mOutput->mLocks;
        step.run();
        EXPECT_EQ(mOutput->mLocks - before, step.locks) << step.what;
    }
}

TEST_F(SoundTest, AFormatTheOutputCannotTakeGetsNoVoice) {
    boost::shared_ptr<TSound> sound = Load("audio/b44s.ogg");
    sound->GetData()->mChannels = 3;
    testing::internal::CaptureStderr();
    boost::shared_ptr<TSoundInstance> instance = sound->Play(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sound output: cannot play 3 channels at 44100 Hz\n");
    // It plays nothing and never finishes, like a stream whose channel would not open.
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->GetStream()->HasVoice());
    EXPECT_TRUE(Silent(Pull(5000)));
    mManager->HandleNotifications();
    EXPECT_EQ(mManager->GetStreamCount(), 1u);
    EXPECT_TRUE(sound->Kill());
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
}

// The SDL device on SDL's dummy driver, which every test binary selects.
class SoundDeviceTest : public SoundTest {
protected:
    void SetUp() override { StartPlatform(new TSoundManager(mDevice = new TSdlSoundOutput())); }

    TSdlSoundOutput* mDevice = nullptr;
};

TEST_F(SoundDeviceTest, TheDeviceCallbackMixesTheVoices) {
    ASSERT_STREQ(getenv("SDL_AUDIODRIVER"), "dummy");
    ASSERT_TRUE(mDevice->WaitForDevice());
    SDL_AudioDeviceID device = mDevice->GetDevice();
    ASSERT_NE(device, 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
    // Held still, so that only this test's pulls move the sound on.
    SDL_PauseAudioDevice(device, 1);

    boost::shared_ptr<TSound> sound = Load("audio/a44s.ogg");
    boost::shared_ptr<TSoundInstance> instance = sound->Play(false);
    ASSERT_TRUE(instance);
    TSamples out(2 * 512);
    SDL_LockAudioDevice(device);
    TSdlSoundOutput::Pull(mManager->GetMixer(), reinterpret_cast<uint8_t*>(out.data()),
                          static_cast<int>(out.size() * sizeof(int16_t)));
    SDL_UnlockAudioDevice(device);
    EXPECT_TRUE(SameSamples(out, Expected(sound, 0, 512)));

    // The callback that plays a buffer to its end wakes the event pump, and only that one.
    uint32_t wake = qzWakeEventType();
    SDL_FlushEvent(wake);
    auto wakes = [wake] {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wake, wake);
    };
    auto pull = [&](int frames) {
        TSamples rest(2 * static_cast<size_t>(frames));
        SDL_LockAudioDevice(device);
        TSdlSoundOutput::Pull(mManager->GetMixer(), reinterpret_cast<uint8_t*>(rest.data()),
                              static_cast<int>(rest.size() * sizeof(int16_t)));
        SDL_UnlockAudioDevice(device);
    };
    pull(Frames(sound) - 512 - 1);
    EXPECT_EQ(wakes(), 0);
    EXPECT_FALSE(instance->GetStream()->IsDone());
    pull(512);
    EXPECT_EQ(wakes(), 1);
    EXPECT_TRUE(instance->GetStream()->IsDone());
    pull(512);
    EXPECT_EQ(wakes(), 1);
    SDL_FlushEvent(wake);

    instance->Kill();
    delete mPlatform;
    mPlatform = nullptr;
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_STOPPED);
}

TEST_F(SoundDeviceTest, TheDeviceOpensFromTheFirstPollNotFromStartUp) {
    // Start-up only notes that a device is wanted: SDL's audio is not touched yet.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(mDevice->GetDevice(), 0u);
    mManager->HandleNotifications();
    ASSERT_TRUE(mDevice->WaitForDevice());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(mDevice->GetDevice()), SDL_AUDIO_PLAYING);
}

// Held before the device opens, the output's lock keeps the opening thread from putting the
// device in place: the test decides when the device becomes open.
class SoundDeviceOpeningTest : public SoundDeviceTest {
protected:
    void SetUp() override {
        StartPlatform(new TSoundManager(mDevice = new TSdlSoundOutput()), false);
        mDevice->Lock();
        ASSERT_TRUE(mPlatform->InitSound());
    }
    void TearDown() override {
        if (mHeld) {
            mDevice->Unlock();
        }
        SoundDeviceTest::TearDown();
    }

    bool mHeld = true;
};

TEST_F(SoundDeviceOpeningTest, ASoundPlayedBeforeTheDeviceOpensPlaysOnceItIs) {
    EXPECT_NE(mManager->GetMixer(), nullptr);
    boost::shared_ptr<TSound> sound = Load("audio/b44s.ogg");
    boost::shared_ptr<TSoundInstance> instance = sound->Play(false);
    ASSERT_TRUE(instance);
    TSoundStream* stream = instance->GetStream();
    EXPECT_TRUE(stream->HasVoice());
    EXPECT_EQ(mDevice->GetDevice(), 0u) << "the device was put in place under the lock";
    mDevice->Unlock();
    mHeld = false;

    ASSERT_TRUE(mDevice->WaitForDevice());
    SDL_AudioDeviceID device = mDevice->GetDevice();
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
    // From here on only this test's pulls move the sound on: it ends within its length.
    SDL_PauseAudioDevice(device, 1);
    TSamples out(2 * 512);
    int pulls = 0;
    int const enough = Frames(sound) / 512 + 2;
    while (!stream->IsDone() && pulls < enough) {
        SDL_LockAudioDevice(device);
        TSdlSoundOutput::Pull(mManager->GetMixer(), reinterpret_cast<uint8_t*>(out.data()),
                              static_cast<int>(out.size() * sizeof(int16_t)));
        SDL_UnlockAudioDevice(device);
        ++pulls;
    }
    EXPECT_TRUE(stream->IsDone()) << pulls << " pulls";
    mManager->HandleNotifications();
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
}

class SoundNoDeviceTest : public SoundTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        testing::internal::CaptureStderr();
        StartPlatform(new TSoundManager(mDevice = new TSdlSoundOutput()));
        mOpened = mDevice->WaitForDevice();
        mLog = testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        SoundTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    TSdlSoundOutput* mDevice = nullptr;
    bool mOpened = true;
    std::string mLog;
};

TEST_F(SoundNoDeviceTest, WithoutADeviceSoundsPlayNothingAndNeverFinish) {
    EXPECT_FALSE(mOpened);
    EXPECT_NE(mLog.find("Sound output unavailable: "), std::string::npos) << mLog;
    EXPECT_EQ(mDevice->GetDevice(), 0u);
    boost::shared_ptr<TSound> sound = Load("audio/b44s.ogg");
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> instance = sound->Play(false);
    ASSERT_TRUE(instance);
    instance->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    // Its voice waits in a mixer that nothing pulls.
    mManager->HandleNotifications();
    EXPECT_EQ(instance->GetStream()->IsDone(), false);
    EXPECT_TRUE(callback.mCalls.empty());
    // A kill still ends it, with its notice.
    instance->Kill();
    EXPECT_EQ(callback.mCalls.size(), 1u);
}

}  // namespace
