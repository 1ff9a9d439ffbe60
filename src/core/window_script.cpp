#include "core/window_script.h"

#include "core/message.h"

bool TWindowScript::OnMessage(TMessage* message, TLuaFunction* command) {
    TOffered offered = {message ? message->mType : -1, message ? message->mName : str(),
                        command != nullptr};
    mOffered.push_back(offered);
    return false;
}
