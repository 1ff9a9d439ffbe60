// cheatcode: prints the developer cheat code of this machine, for "--cheat=CODE".
//   cheatcode
// The code is the machine's computer id enciphered with the game's settings key, which is
// what the engine deciphers and compares when the game starts.
#include <cstdio>

#include "base/encrypt.h"
#include "base/identifiers.h"
#include "frontend/lua_functions.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    if (argc != 1) {
        fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }
    SetSettingsKey();
    str key = TPlatform::GetConfig(TPlatform::kEncryptionKey, "");
    str id = qzGetComputerId();
    if (key.length() == 0 || id.length() == 0) {
        fprintf(stderr, "cheatcode: this machine has no computer id or the game no key\n");
        return 1;
    }
    str code = TEncrypt(key).EncryptStr(id);
    printf("%s\n", code.c_str());
    return 0;
}
