// The SDL audio output: one SDL audio device at 44,100 Hz, signed 16-bit stereo, whose
// callback runs the mixer. SDL's device lock is the output's lock.
// Leaves out: choosing a device (the system's default is used), capture, and any format but
//   the mixer's (SDL converts for the hardware).
#pragma once

#include <cstdint>

#include "sound/sound_output.h"

class TSdlSoundOutput : public TSoundOutput {
public:
    // Frames per callback: about 23 ms, which bounds how late a finished buffer is seen.
    static constexpr int kDeviceFrames = 1024;

    TSdlSoundOutput() : mDevice(0), mAudio(false) {}
    ~TSdlSoundOutput() override { Close(); }
    TSdlSoundOutput(TSdlSoundOutput const&) = delete;
    TSdlSoundOutput& operator=(TSdlSoundOutput const&) = delete;

    bool Open(TSoundMixer* mixer) override;
    void Close() override;
    void Lock() override;
    void Unlock() override;

    // The open device (an SDL_AudioDeviceID), 0 while closed.
    uint32_t GetDevice() const { return mDevice; }
    // The device's callback: mixes len bytes of stereo 16-bit frames into stream.
    static void Pull(void* mixer, uint8_t* stream, int len);

private:
    uint32_t mDevice;
    bool mAudio;  // SDL's audio subsystem started
};
