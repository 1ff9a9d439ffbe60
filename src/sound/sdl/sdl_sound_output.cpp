#include "sound/sdl/sdl_sound_output.h"

#include <SDL.h>

#include "base/debug.h"
#include "platform/sdl/event_pump.h"
#include "sound/sound_mixer.h"

namespace {

void SDLCALL DeviceCallback(void* mixer, Uint8* stream, int len) {
    TSdlSoundOutput::Pull(mixer, stream, len);
}

}  // namespace

TSoundOutput* CreateSoundOutput() {
    return new TSdlSoundOutput();
}

void TSdlSoundOutput::Pull(void* mixer, uint8_t* stream, int len) {
    int frames = len / static_cast<int>(sizeof(int16_t) * TSoundMixer::kChannels);
    // The main thread restarts a loop or starts the next sound of a chain as soon as it sees
    // the end, so it is woken rather than left to its next idle pass.
    if (static_cast<TSoundMixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream), frames)) {
        qzWakeEventPump();
    }
}

bool TSdlSoundOutput::Open(TSoundMixer* mixer) {
    Close();
    mMixer = mixer;
    mPending = true;
    return true;
}

void TSdlSoundOutput::StartOpening() {
    if (!mPending) {
        return;
    }
    mPending = false;
    mOpener = SDL_CreateThread(&TSdlSoundOutput::OpenDevice, "sound output", this);
    if (!mOpener) {
        WriteDbg("Sound output unavailable: no thread to open it on (%s)", SDL_GetError());
    }
}

int TSdlSoundOutput::OpenDevice(void* output) {
    TSdlSoundOutput* self = static_cast<TSdlSoundOutput*>(output);
    if (qzSdlInitSubSystem(SDL_INIT_AUDIO) != 0) {
        WriteDbg("Sound output unavailable: %s", SDL_GetError());
        return 0;
    }
    self->mAudio = true;

    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = TSoundMixer::kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = TSoundMixer::kChannels;
    wanted.samples = kDeviceFrames;
    wanted.callback = DeviceCallback;
    wanted.userdata = self->mMixer;
    // No changes allowed: SDL converts to whatever the hardware takes. The device opens paused.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        WriteDbg("Sound output could not be opened: %s", SDL_GetError());
        // Giving SDL's audio back is the slow part without a device; it happens here, off the
        // main thread, which by now has started its video.
        qzSdlQuitSubSystem(SDL_INIT_AUDIO);
        self->mAudio = false;
        return 0;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(self->mPublish);
        self->mDevice = device;
    }
    SDL_PauseAudioDevice(device, 0);
    return 0;
}

bool TSdlSoundOutput::WaitForDevice() {
    StartOpening();
    if (mOpener) {
        SDL_WaitThread(mOpener, nullptr);
        mOpener = nullptr;
    }
    return mDevice.load() != 0;
}

void TSdlSoundOutput::Close() {
    // An opening never started is dropped.
    mPending = false;
    WaitForDevice();
    uint32_t device = mDevice.exchange(0);
    if (device != 0) {
        SDL_CloseAudioDevice(device);
    }
    if (mAudio) {
        qzSdlQuitSubSystem(SDL_INIT_AUDIO);
        mAudio = false;
    }
}

void TSdlSoundOutput::Lock() {
    StartOpening();
    mPublish.lock();
    if (uint32_t device = mDevice.load()) {
        SDL_LockAudioDevice(device);
    }
}

void TSdlSoundOutput::Unlock() {
    if (uint32_t device = mDevice.load()) {
        SDL_UnlockAudioDevice(device);
    }
    mPublish.unlock();
}
