// The developer cheat code of the machine the tests run on, as the game's "--cheat" switch
// takes it. The engine turns cheat mode on when the code, deciphered with the settings key,
// is the machine's computer id; the code is that id enciphered with the key. Never print the
// code, the id or the key.
#pragma once

#include <string>

namespace qztest {

// The code for this machine and this build's settings key. The configuration is left as it
// was.
std::string MachineCheatCode();

// Whether the engine's own check, with this machine's id and the build's key, turns cheat
// mode on for code. The configuration is left as it was.
bool EngineAcceptsCheatCode(std::string const& code);

}  // namespace qztest
