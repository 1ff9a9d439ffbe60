/*
 * Plays one sound's whole PCM buffer through a mixer voice and keeps the flags the sound manager
 * works from. Init opens the voice and works out the buffer's size; Play, or the return from the
 * background after a deferred Play, leads to Start, which sets the volume and hands the samples
 * over. The mixer reports the end through SoundCallback, which does no more than set mDone. Init
 * has to come before Play, since StartBuffer does nothing without a voice. Destruction closes the
 * voice, then the spooler, and sends the completion notice last.
 */
#include "sound/sound_stream.h"

#include "platform/platform.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "sound/sound_mixer.h"

TSoundStream::TSoundStream(TPlatform* platform, TStreamSpooler* spooler, bool loop, int type,
                           boost::shared_ptr<TStreamNotify> notify)
    : mPlatform(platform), mSpooler(spooler), mNotify(notify), mDone(false), mType(type),
      mLoop(loop), mPaused(false), mSystemPaused(false) {
    if (TSoundManager* manager = GetSoundManager()) {
        manager->RegisterStream(this);
    }
}

TSoundStream::~TSoundStream() {
    // First the voice, so that the output never reports to a stream that is going.
    if (mChannel.mVoice) {
        mChannel.mMixer->CloseVoice(mChannel.mVoice);
        mChannel.mVoice = nullptr;
    }
    if (mSpooler) {
        mSpooler->Destroy();
        mSpooler = nullptr;
    }
    DeliverNotice();
}

TSoundManager* TSoundStream::GetSoundManager() const {
    return mPlatform ? mPlatform->GetSoundManager() : nullptr;
}

// Both links are weak, so an instance or target that is already gone is passed over. mNotify is
// emptied before the call, so a second DeliverNotice, such as the destructor's after an earlier
// one, sends nothing.
void TSoundStream::DeliverNotice() {
    boost::shared_ptr<TSoundInstance> instance = mInstance.lock();
    if (instance && instance->mStream == this) {
        instance->mStream = nullptr;
    }
    boost::shared_ptr<TStreamNotify> notify = mNotify.lock();
    mNotify.reset();
    if (notify) {
        notify->StreamFinished(this);
    }
}

bool TSoundStream::Init(int rate, int channels, int bits, float) {
    TSoundManager* manager = GetSoundManager();
    if (!manager || !manager->IsInitialized()) {
        return false;
    }
    if (!mChannel.mVoice) {
        mChannel.mMixer = manager->GetMixer();
        mChannel.mVoice = mChannel.mMixer
                              ? mChannel.mMixer->OpenVoice(rate, channels, SoundCallback, this)
                              : nullptr;
        mChannel.mResult = mChannel.mVoice ? 0 : kNoVoice;
    }
    boost::shared_ptr<TSoundData> data = mSpooler ? mSpooler->GetData() : nullptr;
    if (!data) {
        return false;
    }
    mChannel.mHeader.mChannels = channels;
    mChannel.mHeader.mRate = rate;
    mChannel.mHeader.mBits = bits;
    // Bytes that do not fill a frame are dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame,
    // give 2 frames. Below 8 bits the frame size comes out as 0, and the test then avoids a
    // division by zero.
    int frameBytes = bits / 8 * channels;
    mChannel.mHeader.mFrames = frameBytes > 0 ? data->mLength / frameBytes : 0;
    return true;
}

void TSoundStream::SoundCallback(void* stream) {
    TSoundStream* self = static_cast<TSoundStream*>(stream);
    if (self && !self->mDone.load(std::memory_order_relaxed)) {
        // The release store pairs with the acquire load in IsDone.
        self->mDone.store(true, std::memory_order_release);
    }
}

void TSoundStream::Play(bool) {
    // Cleared before the voice starts; in the other order the end of a very short buffer could be
    // reported and then wiped out.
    mDone.store(false, std::memory_order_release);
    TSoundManager* manager = GetSoundManager();
    if (manager && !manager->IsActive()) {
        mPaused = true;
        mSystemPaused = true;
        mChannel.mDeferred = true;
    } else {
        Start();
    }

    // A chained stream taking over moves its instance on to the next sound.
    boost::shared_ptr<TSoundInstance> instance = mInstance.lock();
    if (instance && instance->mStream != this) {
        boost::shared_ptr<TSound> next = instance->mNext.lock();
        if (next) {
            instance->mStream = this;
            instance->mSound = next;
            instance->mNext.reset();
        }
    }
}

void TSoundStream::Start() {
    if (TSoundManager* manager = GetSoundManager()) {
        SetVolume(manager->GetVolume(mType));
    }
    boost::shared_ptr<TSoundData> data = mSpooler ? mSpooler->GetData() : nullptr;
    if (data) {
        mChannel.mStarted = true;
        mChannel.mDeferred = false;
        mChannel.mHeader.mSamples = data->mSamples;
        StartBuffer();
    }
}

void TSoundStream::StartBuffer() {
    if (mChannel.mVoice) {
        TBuffer const& header = mChannel.mHeader;
        mChannel.mMixer->StartVoice(mChannel.mVoice, header.mSamples,
                                    header.mFrames * header.mChannels * (header.mBits / 8));
    }
}

void TSoundStream::StopBuffer() {
    if (mChannel.mVoice) {
        mChannel.mMixer->StopVoice(mChannel.mVoice);
    }
}

void TSoundStream::Pause(bool pause) {
    if (mPaused == pause) {
        return;
    }
    mPaused = pause;
    if (pause) {
        if (mChannel.mStarted) {
            StopBuffer();
        }
        mSystemPaused = false;
    } else if (mChannel.mStarted) {
        StartBuffer();
    }
}

void TSoundStream::SystemPause(bool pause) {
    if (pause == mSystemPaused) {
        return;
    }
    if (pause) {
        if (!mPaused) {
            // Pause clears mSystemPaused, so the flag is set after the call. A stream the game has
            // already paused is not marked, and the return to the foreground therefore leaves it
            // paused.
            Pause(true);
            mSystemPaused = true;
        }
        return;
    }
    Pause(false);
    mSystemPaused = false;
    // A Play made in the background only left this flag; its volume and samples are handed over
    // now.
    if (mChannel.mDeferred) {
        Start();
    }
}

void TSoundStream::SetVolume(float volume) {
    // Not-a-number is silence too.
    if (!(volume > 0.0f)) {
        volume = 0.0f;
    } else if (volume > 1.0f) {
        volume = 1.0f;
    }
    mChannel.mVolume = volume;
    if (mChannel.mVoice) {
        // Squaring makes 0.5 come out as 256 x 0.25 = 64, a quarter of the full level.
        mChannel.mMixer->SetLevel(mChannel.mVoice,
                                  static_cast<int>(TSoundMixer::kFullLevel * volume * volume));
    }
}

void TSoundStream::Kill(bool delayed) {
    if (mChannel.mStarted) {
        StopBuffer();
    }
    // Kept to the end of this call: removing it from the manager lets go of the last owner.
    boost::shared_ptr<TSoundStream> hold = weak_from_this().lock();
    TSoundManager* manager = GetSoundManager();
    if (!manager) {
        return;
    }
    if (delayed) {
        manager->StopStreamDelayed(hold);
    } else {
        manager->StopStream(hold);
    }
}

bool TSoundStream::SetNextSoundInfo(TSoundStream* next) {
    mNext = next ? next->weak_from_this() : boost::weak_ptr<TSoundStream>();
    return true;
}
