// The SDL audio output: one SDL audio device at 44,100 Hz, signed 16-bit stereo, whose
// callback runs the mixer. SDL's device lock is the output's lock.
// The device is opened on a thread of its own, which runs SDL's audio calls and nothing else:
// starting SDL's audio and opening a device can take a while (without a device, giving SDL's
// audio back waits up to 100 ms for its device watcher), and the first frame does not wait for
// it. The thread starts at the first poll, the first voice change or WaitForDevice, whichever
// comes first: at start-up that is once the window is up, so the two never wait for each
// other's start of SDL. Voices started before the device is open wait in the mixer and play
// once it is.
// Leaves out: choosing a device (the system's default is used), capture, and any format but
//   the mixer's (SDL converts for the hardware).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "sound/sound_output.h"

class TSdlSoundOutput : public TSoundOutput {
public:
    // Frames per callback: about 23 ms, which bounds how late a finished buffer is seen.
    static constexpr int kDeviceFrames = 1024;

    TSdlSoundOutput()
        : mOpener(nullptr), mMixer(nullptr), mPending(false), mDevice(0), mAudio(false) {}
    ~TSdlSoundOutput() override { Close(); }
    TSdlSoundOutput(TSdlSoundOutput const&) = delete;
    TSdlSoundOutput& operator=(TSdlSoundOutput const&) = delete;

    // Returns at once; the device is opened on the opening thread. A device that fails to open
    // leaves the mixer unpulled, with a debug line.
    bool Open(TSoundMixer* mixer) override;
    // Waits for the opening, then closes the device.
    void Close() override;
    void Lock() override;
    void Unlock() override;
    void Poll() override { StartOpening(); }

    // Waits until the opening has ended; true when the device is open.
    bool WaitForDevice();
    // The open device (an SDL_AudioDeviceID), 0 while closed or still opening.
    uint32_t GetDevice() const { return mDevice.load(); }
    // The device's callback: mixes len bytes of stereo 16-bit frames into stream, and wakes
    // the event pump when a voice's buffer has played.
    static void Pull(void* mixer, uint8_t* stream, int len);

private:
    // Starts the opening thread when an opening is pending.
    void StartOpening();
    // The opening thread, an SDL thread so that SDL frees what it keeps per thread.
    static int OpenDevice(void* output);

    struct SDL_Thread* mOpener;
    TSoundMixer* mMixer;
    bool mPending;  // opened, the thread not started yet
    // Held by the main thread's Lock; the opening thread takes it to publish the device, so
    // that a lock taken before the device was open is never released on it.
    std::recursive_mutex mPublish;
    std::atomic<uint32_t> mDevice;
    bool mAudio;  // SDL's audio subsystem started; written by the opening thread before it ends
};
