#include "sound/sdl/sdl_sound_output.h"

#include <SDL.h>

#include "base/debug.h"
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
    static_cast<TSoundMixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream),
                                          len / static_cast<int>(sizeof(int16_t) *
                                                                 TSoundMixer::kChannels));
}

bool TSdlSoundOutput::Open(TSoundMixer* mixer) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        WriteDbg("Sound output unavailable: %s", SDL_GetError());
        return false;
    }
    mAudio = true;

    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = TSoundMixer::kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = TSoundMixer::kChannels;
    wanted.samples = kDeviceFrames;
    wanted.callback = DeviceCallback;
    wanted.userdata = mixer;
    // No changes allowed: SDL converts to whatever the hardware takes.
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (mDevice == 0) {
        WriteDbg("Sound output could not be opened: %s", SDL_GetError());
        Close();
        return false;
    }
    SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

void TSdlSoundOutput::Close() {
    if (mDevice != 0) {
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
    }
    if (mAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mAudio = false;
    }
}

void TSdlSoundOutput::Lock() {
    if (mDevice != 0) {
        SDL_LockAudioDevice(mDevice);
    }
}

void TSdlSoundOutput::Unlock() {
    if (mDevice != 0) {
        SDL_UnlockAudioDevice(mDevice);
    }
}
