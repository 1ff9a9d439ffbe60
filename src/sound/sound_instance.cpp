// Playing sounds on the sound output: instances, their completion actions and the notices
// that reach their callbacks.
// Provides: TSound's playing, pausing, killing and chaining; TSoundInstance; TSoundCallBack;
//   TSoundData's completion notice.
// Leaves out: playing from an open decoder: a sound is decoded whole before it can play.
#include <vector>

#include "base/debug.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "sound/sound_stream.h"

namespace {

constexpr int kBits = 16;
constexpr float kRatio = 2.0f;

// A stream made ready to follow another: it never played, so it has nothing to report.
void CancelPrepared(TSoundStream* current) {
    boost::shared_ptr<TSoundStream> prepared = current ? current->GetNextSound() : nullptr;
    if (!prepared) {
        return;
    }
    current->SetNextSoundInfo(nullptr);
    prepared->ClearNotify();
    prepared->Kill(false);
}

}  // namespace

TSound::~TSound() {
    for (boost::shared_ptr<TSoundInstance> const& instance : mData->mInstances) {
        instance->mCallBack = nullptr;
    }
    mData->mOwner = nullptr;
    Kill();
}

boost::shared_ptr<TSoundInstance> TSound::Play(bool loop) {
    if (!mData) {
        WriteDbg("Play of uninitialized sound");
        return boost::shared_ptr<TSoundInstance>();
    }
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform || !platform->GetSoundManager()) {
        WriteDbg("TSound error: No Sound Manager");
        return boost::shared_ptr<TSoundInstance>();
    }
    TSoundStream* stream =
        new TSoundStream(platform, new TMemSpooler(mData, 0), loop, mData->mType, mData);
    boost::shared_ptr<TSoundInstance> instance(
        new TSoundInstance(stream, GetCast<TSound>()));
    if (!stream->Init(mData->mRate, mData->mChannels, kBits, kRatio)) {
        stream->ClearNotify();
        stream->Kill(false);
        return boost::shared_ptr<TSoundInstance>();
    }
    mData->mInstances.insert(instance);
    stream->Play(true);
    stream->SetInstance(instance);
    return instance;
}

bool TSound::Pause(bool pause) {
    if (mData->mInstances.empty()) {
        return false;
    }
    for (boost::shared_ptr<TSoundInstance> const& instance : mData->mInstances) {
        if (instance->mStream) {
            instance->mStream->Pause(pause);
        }
    }
    return true;
}

bool TSound::Kill() {
    if (mData->mInstances.empty()) {
        return false;
    }
    // Callbacks heard during the kills may change the set.
    std::vector<boost::shared_ptr<TSoundInstance>> instances(mData->mInstances.begin(),
                                                              mData->mInstances.end());
    for (boost::shared_ptr<TSoundInstance> const& instance : instances) {
        KillInstance(instance);
    }
    return true;
}

bool TSound::KillInstance(boost::shared_ptr<TSoundInstance> instance) {
    if (!instance) {
        return false;
    }
    mData->mInstances.erase(instance);
    TSoundStream* stream = instance->mStream;
    if (!stream) {
        return true;
    }
    // Taken now: the stream's end runs the callback, which may chain or kill other streams.
    boost::shared_ptr<TSoundStream> prepared = stream->GetNextSound();
    stream->SetNextSoundInfo(nullptr);
    // A stream of a chained sound belongs to that sound.
    if (stream->GetNotify().get() == mData.get()) {
        stream->Kill(false);
    }
    if (prepared) {
        prepared->ClearNotify();
        prepared->Kill(false);
    }
    return true;
}

void TSound::SetCompleteAction(boost::shared_ptr<TSoundInstance> instance,
                               TSoundCallBack* callback, boost::shared_ptr<TSound> next) {
    // An instance that has ended stays ended.
    if (!instance || !instance->mStream) {
        return;
    }
    TSoundStream* current = instance->mStream;
    // A sound chained before is replaced or dropped: it never plays.
    CancelPrepared(current);
    if (instance->mCallBack && instance->mCallBack != callback) {
        instance->mCallBack->mInstances.erase(instance);
    }

    if (next) {
        // The next stream opens its voice now, so that only its buffer remains to be started.
        TPlatform* platform = TPlatform::GetInstance();
        boost::shared_ptr<TSoundData> data = next->mData;
        TSoundStream* stream = nullptr;
        if (platform && platform->GetSoundManager()) {
            stream = new TSoundStream(platform, new TMemSpooler(data, 0), false, data->mType, data);
            if (!stream->Init(data->mRate, data->mChannels, kBits, kRatio)) {
                stream->ClearNotify();
                stream->Kill(false);
                stream = nullptr;
            }
        }
        if (stream) {
            current->SetNextSoundInfo(stream);
            stream->SetInstance(instance);
        } else {
            next.reset();
        }
    }
    if (callback) {
        callback->mInstances.insert(instance);
        if (!next) {
            instance->mSound = GetCast<TSound>();
        }
    }
    instance->mCallBack = callback;
    instance->mNext = next;
}

void TSoundData::StreamFinished(TSoundStream* stream) {
    // Callbacks cannot destroy the sound while its notice runs.
    boost::shared_ptr<TSound> owner;
    if (mOwner) {
        owner = boost::static_pointer_cast<TSound>(mOwner->weak_from_this().lock());
    }
    boost::shared_ptr<TSoundInstance> instance = stream ? stream->GetInstance() : nullptr;
    if (!instance) {
        return;
    }
    boost::shared_ptr<TSound> next = instance->mNext.lock();
    instance->mNext.reset();
    TSoundManager* manager = stream->GetSoundManager();
    if (instance->mCallBack && !(manager && manager->IsShuttingDown())) {
        // The callback stays stored and attached, so that destroying it still clears it here.
        instance->mCallBack->OnComplete(instance, next);
    }
    if (!next) {
        mInstances.erase(instance);
    }
}

TSoundInstance::TSoundInstance(TSoundStream* stream, boost::shared_ptr<TSound> const& sound)
    : mStream(stream), mSound(sound), mCallBack(nullptr) {}

void TSoundInstance::Pause(bool pause) {
    if (mStream) {
        mStream->Pause(pause);
    }
}

void TSoundInstance::Kill() {
    if (boost::shared_ptr<TSound> sound = mSound.lock()) {
        sound->KillInstance(shared_from_this());
    }
}

void TSoundInstance::SetCompleteAction(TSoundCallBack* callback, boost::shared_ptr<TSound> next) {
    if (boost::shared_ptr<TSound> sound = mSound.lock()) {
        sound->SetCompleteAction(shared_from_this(), callback, next);
    }
}

TSoundCallBack::~TSoundCallBack() {
    std::vector<boost::shared_ptr<TSoundInstance>> alive;
    for (boost::weak_ptr<TSoundInstance> const& entry : mInstances) {
        if (boost::shared_ptr<TSoundInstance> instance = entry.lock()) {
            alive.push_back(instance);
        }
    }
    mInstances.clear();
    for (boost::shared_ptr<TSoundInstance> const& instance : alive) {
        // An instance that took another callback since is not this one's to change.
        if (instance->mCallBack != this) {
            continue;
        }
        instance->SetCompleteAction(nullptr, boost::shared_ptr<TSound>());
        // Also where the action could not be changed: the sound is gone or the instance ended.
        if (instance->mCallBack == this) {
            instance->mCallBack = nullptr;
        }
    }
}
