// Environment compiled into every test binary, so it holds however the binary is started:
// sound goes to SDL's dummy audio driver unless the caller chose a driver.
#include <cstdlib>

namespace {

__attribute__((constructor)) void UseDummyAudio() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

}  // namespace
