/*
 * Mixes 16-bit PCM voices into one interleaved output stream, resampling each to the output rate
 * by linear interpolation. The main thread opens a voice, starts it on a shared sample buffer and
 * closes it, while Mix pulls frames chunk by chunk through MixVoice. Both sides meet in the voice
 * list and the voice fields, guarded by the output's lock; the level alone is atomic. A voice that
 * runs out of frames reports it once through its played function.
 */
#include "sound/sound_mixer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/debug.h"
#include "sound/sound_output.h"

// One voice. Everything but the level is written by the main thread under the output's lock
// and read by Mix, which runs with the lock held.
struct TSoundVoice {
    TSoundVoice(int rate, int channels, TSoundMixer::TPlayedFunc played, void* param)
        : mChannels(channels),
          mStep((static_cast<uint64_t>(rate) << 32) / TSoundMixer::kRate),
          mFrames(0), mPosition(0), mPlaying(false), mLevel(TSoundMixer::kFullLevel),
          mPlayed(played), mParam(param) {}

    int mChannels;
    // Source frames per output frame, and the read position, in 32.32 fixed point.
    uint64_t mStep;
    boost::shared_array<unsigned char> mSamples;
    uint32_t mFrames;
    uint64_t mPosition;
    bool mPlaying;
    std::atomic<int> mLevel;
    TSoundMixer::TPlayedFunc mPlayed;
    void* mParam;
};

namespace {

int32_t Sample(unsigned char const* samples, uint32_t index) {
    // The cast restores the sign: bytes FF FF give 65535, which becomes -1.
    return static_cast<int16_t>(samples[2 * index] | (samples[2 * index + 1] << 8));
}

class TOutputLock {
public:
    explicit TOutputLock(TSoundOutput* output) : mOutput(output) { mOutput->Lock(); }
    ~TOutputLock() { mOutput->Unlock(); }
    TOutputLock(TOutputLock const&) = delete;
    TOutputLock& operator=(TOutputLock const&) = delete;

private:
    TSoundOutput* mOutput;
};

}  // namespace

// Takes no lock, so the output must have stopped calling Mix by now.
TSoundMixer::~TSoundMixer() {
    for (TSoundVoice* voice : mVoices) {
        delete voice;
    }
}

TSoundVoice* TSoundMixer::OpenVoice(int rate, int channels, TPlayedFunc played, void* param) {
    if (channels < 1 || channels > kChannels || rate < 1) {
        WriteDbg("Sound output: cannot play %d channels at %d Hz", channels, rate);
        return nullptr;
    }
    TSoundVoice* voice = new TSoundVoice(rate, channels, played, param);
    TOutputLock lock(mOutput);
    mVoices.push_back(voice);
    return voice;
}

void TSoundMixer::CloseVoice(TSoundVoice* voice) {
    if (!voice) {
        return;
    }
    {
        TOutputLock lock(mOutput);
        mVoices.erase(std::remove(mVoices.begin(), mVoices.end(), voice), mVoices.end());
    }
    // The samples are let go of here, on the main thread, after the output has let go.
    delete voice;
}

void TSoundMixer::StartVoice(TSoundVoice* voice, boost::shared_array<unsigned char> const& samples,
                             int bytes) {
    // Declared before the lock, so destroyed after it: the buffer swapped out is released once the
    // output is unlocked.
    boost::shared_array<unsigned char> held = samples;
    TOutputLock lock(mOutput);
    voice->mSamples.swap(held);
    // A trailing partial frame is dropped: 10 bytes of stereo make 2 frames. With 0 frames the
    // voice still starts, and the next Mix reports its end.
    voice->mFrames = bytes > 0 && voice->mSamples ? bytes / (2 * voice->mChannels) : 0;
    voice->mPosition = 0;
    voice->mPlaying = true;
}

// Clearing mPlaying here means the played function is not called for a stopped voice.
void TSoundMixer::StopVoice(TSoundVoice* voice) {
    boost::shared_array<unsigned char> held;
    TOutputLock lock(mOutput);
    voice->mSamples.swap(held);
    voice->mFrames = 0;
    voice->mPlaying = false;
}

void TSoundMixer::SetLevel(TSoundVoice* voice, int level) {
    voice->mLevel.store(std::clamp(level, 0, kFullLevel), std::memory_order_relaxed);
}

bool TSoundMixer::Mix(int16_t* out, int frames) {
    int32_t sum[kChunkFrames * kChannels];
    bool ended = false;
    while (frames > 0) {
        int n = std::min(frames, kChunkFrames);
        memset(sum, 0, sizeof(int32_t) * n * kChannels);
        for (TSoundVoice* voice : mVoices) {
            // MixVoice stands first so that an earlier end cannot short-circuit it and silence the
            // remaining voices.
            ended = MixVoice(voice, sum, n) || ended;
        }
        for (int i = 0; i < n * kChannels; ++i) {
            // Clamped only after all voices are added: 30000 + 10000 gives 32767 instead of
            // wrapping.
            out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
        }
        out += n * kChannels;
        frames -= n;
    }
    return ended;
}

bool TSoundMixer::MixVoice(TSoundVoice* voice, int32_t* sum, int frames) {
    if (!voice->mPlaying) {
        return false;
    }
    int32_t level = voice->mLevel.load(std::memory_order_relaxed);
    unsigned char const* samples = voice->mSamples.get();
    uint32_t const count = voice->mFrames;
    int const channels = voice->mChannels;
    for (int k = 0; k < frames && (voice->mPosition >> 32) < count; ++k) {
        uint32_t index = static_cast<uint32_t>(voice->mPosition >> 32);
        int64_t fraction = static_cast<uint32_t>(voice->mPosition);
        // The last frame has no successor and is interpolated with itself.
        uint32_t following = index + 1 < count ? index + 1 : index;
        for (int side = 0; side < kChannels; ++side) {
            // A mono voice feeds its one channel to every side.
            int channel = side < channels ? side : 0;
            int32_t a = Sample(samples, index * channels + channel);
            int32_t b = Sample(samples, following * channels + channel);
            // Halfway between 100 and 200 the fraction is 0x80000000, giving 150; the product
            // needs 64 bits.
            int32_t value = a + static_cast<int32_t>(((b - a) * fraction) >> 32);
            sum[k * kChannels + side] += value * level / kFullLevel;
        }
        voice->mPosition += voice->mStep;
    }
    if ((voice->mPosition >> 32) < count) {
        return false;
    }
    // Cleared first, so the end is reported once. The played function runs under the output's lock
    // while Mix walks mVoices, so it must not open or close voices.
    voice->mPlaying = false;
    if (voice->mPlayed) {
        voice->mPlayed(voice->mParam);
    }
    return true;
}
