// Where the mixer's sound goes.
// Provides: TSoundOutput, the interface between the mixer and whatever pulls mixed sound from
//   it, and TSdlSoundOutput, one SDL audio device at 44,100 Hz, signed 16-bit stereo, whose
//   callback runs the mixer. SDL's device lock is the program's one lock: SDL holds it around
//   the callback, and the main thread takes it only to add, remove or retarget a voice.
// Leaves out: choosing a device (the system's default is used), capture, and any format but
//   the mixer's (SDL converts for the hardware).
#pragma once

#include <cstdint>

class TSoundMixer;

class TSoundOutput {
public:
    virtual ~TSoundOutput() {}
    // Starts pulling mixed sound; false when there is no output to be had.
    virtual bool Open(TSoundMixer* mixer) = 0;
    // No pull runs after it returns.
    virtual void Close() = 0;
    // Excludes the pull while the main thread changes the mixer's voices.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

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
