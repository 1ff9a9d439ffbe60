// A platform with its sound manager playing into a recording output, over an asset folder of
// real Ogg Vorbis tones made once per suite by sox and oggenc. The test pulls mixed sound from
// the mixer by hand, so time passes only when it says so.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "sound/sound_mixer.h"
#include "sound/sound_output.h"
#include "sound/sound_stream.h"
#include "support/manual_timer.h"
#include "support/ogg_tools.h"
#include "support/test_support.h"

typedef std::vector<int16_t> TSamples;

// Hands mixed sound to the test instead of a device, and counts the main thread's locks.
class TRecordingSoundOutput : public TSoundOutput {
public:
    bool Open(TSoundMixer* mixer) override {
        mMixer = mixer;
        return true;
    }
    void Close() override { mMixer = nullptr; }
    void Lock() override {
        EXPECT_FALSE(mLocked) << "the output lock is taken twice";
        mLocked = true;
        ++mLocks;
    }
    void Unlock() override {
        EXPECT_TRUE(mLocked);
        mLocked = false;
    }

    // The next frames of stereo output, as the device's callback would get them.
    TSamples Pull(int frames) {
        TSamples out(static_cast<size_t>(frames) * 2, 0x5a5a);
        if (mMixer) {
            mMixer->Mix(out.data(), frames);
        }
        return out;
    }

    TSoundMixer* mMixer = nullptr;
    bool mLocked = false;
    int mLocks = 0;
};

// Records the notices it hears and runs an optional action on each.
class TRecordingCallBack : public TSoundCallBack {
public:
    struct TCall {
        boost::shared_ptr<TSoundInstance> instance;
        boost::shared_ptr<TSound> next;
        // What the instance plays when it hears the notice.
        boost::shared_ptr<TSound> playing;
    };

    void OnComplete(boost::shared_ptr<TSoundInstance> instance,
                    boost::shared_ptr<TSound> next) override {
        mCalls.push_back({instance, next, instance->GetSound()});
        if (mAction) {
            mAction(instance, next);
        }
    }

    std::vector<TCall> mCalls;
    std::function<void(boost::shared_ptr<TSoundInstance>, boost::shared_ptr<TSound>)> mAction;
};

inline testing::AssertionResult SameSamples(TSamples const& actual, TSamples const& expected) {
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure()
               << "sizes " << actual.size() << " and " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return testing::AssertionFailure() << "sample " << i << " is " << actual[i]
                                               << ", expected " << expected[i];
        }
    }
    return testing::AssertionSuccess();
}

inline bool Silent(TSamples const& samples) {
    return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
}

inline TSamples Mixed(TSamples const& a, TSamples const& b) {
    TSamples sum(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        sum[i] = static_cast<int16_t>(std::clamp(a[i] + b[i], -32768, 32767));
    }
    return sum;
}

class SoundTest : public testing::Test {
protected:
    // The tones of the asset folder, all made at the first SetUp of the suite.
    struct TTone {
        char const* name;
        int rate;
        int channels;
        double seconds;
        double frequency;
    };

    static void SetUpTestSuite() {
        sFolder = new qztest::TempDir();
        TTone const tones[] = {
            {"audio/a44s.ogg", 44100, 2, 0.1, 440},  {"audio/b44s.ogg", 44100, 2, 0.05, 550},
            {"audio/c44m.ogg", 44100, 1, 0.08, 330}, {"audio/m22m.ogg", 22050, 1, 0.1, 440},
            {"audio/m48s.ogg", 48000, 2, 0.1, 440},  {"audio/m11m.ogg", 11025, 1, 0.2, 440},
            {"audio/sfx/turbulence.ogg", 44100, 2, 0.05, 660},
        };
        for (TTone const& tone : tones) {
            std::string path = sFolder->Join(std::string("res/assets/") + tone.name);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            sTonesMade = qztest::MakeTone(path, tone.rate, tone.channels, tone.seconds,
                                          tone.frequency) &&
                         sTonesMade;
        }
    }

    static void TearDownTestSuite() {
        delete sFolder;
        sFolder = nullptr;
    }

    void SetUp() override { StartPlatform(new TSoundManager(mOutput = new TRecordingSoundOutput)); }

    // A platform over the suite's asset folder with the given manager, initialized.
    void StartPlatform(TSoundManager* manager, bool init = true) {
        ASSERT_TRUE(sTonesMade) << "sox or oggenc failed (packages sox and vorbis-tools)";
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        for (char const* folder : {"user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        TPlatformFolders folders;
        folders.mResource = sFolder->Join("res");
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        TPlatformData* data = new TPlatformData(folders, &mTimer);
        data->mSoundManager = manager;
        mPlatform = new TPlatform(data);
        mManager = manager;
        if (init) {
            ASSERT_TRUE(mPlatform->InitSound());
        }
    }

    void TearDown() override {
        delete mPlatform;
        mPlatform = nullptr;
        if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    boost::shared_ptr<TSound> Load(char const* name, int type = 1000) {
        boost::shared_ptr<TSound> sound = TSound::Get(name, true, type);
        EXPECT_TRUE(sound) << name;
        return sound;
    }

    static int Frames(boost::shared_ptr<TSound> const& sound) {
        TSoundData const& data = *sound->GetData();
        return data.mLength / (2 * data.mChannels);
    }

    // What a 44.1 kHz sound gives the output from one of its frames on, at a level; silence
    // past its end.
    static TSamples Expected(boost::shared_ptr<TSound> const& sound, int from, int frames,
                             int level = TSoundMixer::kFullLevel) {
        TSoundData const& data = *sound->GetData();
        EXPECT_EQ(data.mRate, TSoundMixer::kRate);
        unsigned char const* pcm = data.mSamples.get();
        TSamples out(static_cast<size_t>(frames) * 2, 0);
        for (int k = 0; k < frames && from + k < Frames(sound); ++k) {
            for (int side = 0; side < 2; ++side) {
                int index = (from + k) * data.mChannels + (data.mChannels == 2 ? side : 0);
                int32_t s = static_cast<int16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8));
                out[2 * k + side] = static_cast<int16_t>(s * level / TSoundMixer::kFullLevel);
            }
        }
        return out;
    }

    TSamples Pull(int frames) { return mOutput->Pull(frames); }

    static qztest::TempDir* sFolder;
    static bool sTonesMade;

    qztest::TempDir mRoot;
    qztest::ManualTimer mTimer;
    TRecordingSoundOutput* mOutput = nullptr;
    TSoundManager* mManager = nullptr;
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

inline qztest::TempDir* SoundTest::sFolder = nullptr;
inline bool SoundTest::sTonesMade = true;
