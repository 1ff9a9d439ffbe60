#include "multiplayer/mp_loader.h"

#include "multiplayer/multiplayer.h"

TMPLoader::~TMPLoader() {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (multiplayer && multiplayer->GetMPLoader() == this) {
        multiplayer->SetMPLoader(nullptr);
    }
}
