#include "sound/sound_manager.h"

#include <algorithm>
#include <map>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "base/clock.h"
#include "sound/sound.h"
#include "sound/sound_mixer.h"
#include "sound/sound_output.h"
#include "sound/sound_stream.h"

struct TSoundManagerData {
    explicit TSoundManagerData(TSoundOutput* output)
        : mMasterVolume(1.0f), mOutput(output), mMixer(nullptr) {}

    // In registration order.
    std::vector<boost::shared_ptr<TSoundStream>> mStreams;
    float mMasterVolume;
    std::map<int, float> mTypeVolumes;
    TClock mClock;
    TSoundOutput* mOutput;
    TSoundMixer* mMixer;
};

namespace {

// The output takes a level this far from the target first, then the target.
constexpr float kVolumeNudge = 0.05f;

}  // namespace

TSoundManager::TSoundManager() : TSoundManager(CreateSoundOutput()) {}

TSoundManager::TSoundManager(TSoundOutput* output)
    : mData(new TSoundManagerData(output)), mInitialized(false), mShuttingDown(false),
      mActive(true) {}

TSoundManager::~TSoundManager() {
    mShuttingDown = true;
    // A decoding still under way reads through the file layer, which goes after the manager.
    TSound::DropPreloads();
    // A stream's end can let go of sounds whose end kills further streams; those look for
    // their entry in mStreams, which no longer holds them.
    while (!mData->mStreams.empty()) {
        std::vector<boost::shared_ptr<TSoundStream>> streams;
        streams.swap(mData->mStreams);
        for (boost::shared_ptr<TSoundStream>& stream : streams) {
            stream.reset();
        }
    }
    if (mData->mOutput) {
        mData->mOutput->Close();
    }
    delete mData->mMixer;
    delete mData->mOutput;
    delete mData;
}

bool TSoundManager::Init() {
    if (mInitialized) {
        return true;
    }
    mInitialized = true;
    mData->mClock.Reset();
    mData->mClock.Start();
    mData->mMixer = new TSoundMixer(mData->mOutput);
    if (!mData->mOutput->Open(mData->mMixer)) {
        // Streams then get no voice: they play nothing and never finish.
        delete mData->mMixer;
        mData->mMixer = nullptr;
    }
    return true;
}

float TSoundManager::GetVolume(int type) {
    std::map<int, float>::const_iterator it = mData->mTypeVolumes.find(type);
    return it == mData->mTypeVolumes.end() ? mData->mMasterVolume
                                           : mData->mMasterVolume * it->second;
}

void TSoundManager::SetTypeVolume(int type, float volume) {
    mData->mTypeVolumes[type] = volume;
    UpdateAllVolumes();
}

void TSoundManager::SetVolume(float volume) {
    mData->mMasterVolume = volume;
    UpdateAllVolumes();
}

void TSoundManager::UpdateAllVolumes() {
    for (size_t i = 0; i < mData->mStreams.size(); ++i) {
        SetStreamVolume(mData->mStreams[i]);
    }
}

void TSoundManager::SetStreamVolume(boost::shared_ptr<TSoundStream> stream) {
    if (!stream) {
        return;
    }
    float volume = GetVolume(stream->GetType());
    stream->SetVolume(volume < 0.5f ? volume + kVolumeNudge : volume - kVolumeNudge);
    stream->SetVolume(volume);
}

void TSoundManager::AppActivate(bool active) {
    if (active == mActive) {
        return;
    }
    mActive = active;
    for (size_t i = 0; i < mData->mStreams.size(); ++i) {
        mData->mStreams[i]->SystemPause(!active);
    }
    if (active) {
        UpdateAllVolumes();
    }
}

void TSoundManager::PauseAllSounds(bool pause, int type) {
    for (size_t i = 0; i < mData->mStreams.size(); ++i) {
        TSoundStream* stream = mData->mStreams[i].get();
        if (type == kAllTypes || stream->GetType() == type) {
            stream->Pause(pause);
        }
    }
    if (!pause) {
        UpdateAllVolumes();
    }
}

void TSoundManager::RegisterStream(TSoundStream* stream) {
    mData->mStreams.push_back(boost::shared_ptr<TSoundStream>(stream));
}

void TSoundManager::StopStream(boost::shared_ptr<TSoundStream> stream) {
    std::vector<boost::shared_ptr<TSoundStream>>& streams = mData->mStreams;
    std::vector<boost::shared_ptr<TSoundStream>>::iterator it =
        std::find(streams.begin(), streams.end(), stream);
    if (it == streams.end()) {
        return;
    }
    // Out of the list before it can be destroyed: its end may register or stop others.
    boost::shared_ptr<TSoundStream> entry = *it;
    streams.erase(it);
}

void TSoundManager::StopStreamDelayed(boost::shared_ptr<TSoundStream>) {}

void TSoundManager::HandleNotifications() {
    if (!mInitialized) {
        return;
    }
    mData->mOutput->Poll();
    std::vector<boost::shared_ptr<TSoundStream>>& streams = mData->mStreams;
    if (std::none_of(streams.begin(), streams.end(),
                     [](boost::shared_ptr<TSoundStream> const& s) { return s && s->IsDone(); })) {
        return;
    }
    // The streams of this pass, last registered first. Completion callbacks may stop any of
    // them, and start new ones, which wait for the next pass; each stream here is handled at
    // most once, and only its own entry is removed.
    std::vector<boost::weak_ptr<TSoundStream>> pass(streams.rbegin(), streams.rend());
    for (boost::weak_ptr<TSoundStream> const& entry : pass) {
        boost::shared_ptr<TSoundStream> stream = entry.lock();
        if (!stream || !stream->IsDone()) {
            continue;
        }
        if (stream->IsLooping()) {
            stream->Play(true);
            continue;
        }
        if (boost::shared_ptr<TSoundStream> next = stream->GetNextSound()) {
            next->Play(true);
        }
        stream->DeliverNotice();
        StopStream(stream);
    }
}

TSoundMixer* TSoundManager::GetMixer() { return mData->mMixer; }

TClock* TSoundManager::GetClock() { return &mData->mClock; }

size_t TSoundManager::GetStreamCount() const { return mData->mStreams.size(); }
