// The mixer behind the sound output: one voice per sound stream, each converting its sound's
// rate and channels to the output's, summed with its level and clipped.
// Provides: voices opened, started, stopped and closed by the main thread under the output's
//   lock; levels set without it; Mix, run by the output (the device's callback), which marks a
//   voice's buffer played through the voice's completion function and nothing else.
// Leaves out: looping inside the mixer (the sound manager restarts a finished loop), panning
//   (both sides get one level) and any resampling finer than linear interpolation.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_array.hpp>

class TSoundOutput;
struct TSoundVoice;

class TSoundMixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    // Levels run from 0 (silent) to this (full).
    static constexpr int kFullLevel = 256;
    // Voices are mixed this many frames at a time, in a buffer on the stack.
    static constexpr int kChunkFrames = 256;

    // Called on the output's side, with the lock held, when a voice's buffer has played.
    typedef void (*TPlayedFunc)(void* param);

    // The output is not owned; it locks for the main thread's changes.
    explicit TSoundMixer(TSoundOutput* output) : mOutput(output) {}
    ~TSoundMixer();
    TSoundMixer(TSoundMixer const&) = delete;
    TSoundMixer& operator=(TSoundMixer const&) = delete;

    // A silent voice for 16-bit PCM of 1 or 2 channels; null for any other format.
    TSoundVoice* OpenVoice(int rate, int channels, TPlayedFunc played, void* param);
    // Frees the voice; its completion function is never called again.
    void CloseVoice(TSoundVoice* voice);
    // Plays bytes of PCM from the first frame, replacing what the voice played, and reports
    // the end once. The voice holds the samples until it is stopped, restarted or closed.
    void StartVoice(TSoundVoice* voice, boost::shared_array<unsigned char> const& samples,
                    int bytes);
    // Ends the voice's output at once; a pending report of its end is dropped.
    void StopVoice(TSoundVoice* voice);
    // 0 .. kFullLevel for both sides; takes effect from the next chunk mixed.
    void SetLevel(TSoundVoice* voice, int level);

    // The output's side: frames of interleaved stereo 16-bit samples. True when a voice's
    // buffer played to its end in them.
    bool Mix(int16_t* out, int frames);

    size_t GetVoiceCount() const { return mVoices.size(); }

private:
    // True when the voice's buffer ended in these frames.
    bool MixVoice(TSoundVoice* voice, int32_t* sum, int frames);

    TSoundOutput* mOutput;
    // Changed only by the main thread, under the lock; read by Mix.
    std::vector<TSoundVoice*> mVoices;
};
