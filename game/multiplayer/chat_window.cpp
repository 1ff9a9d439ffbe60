#include "multiplayer/chat_window.h"

TWindow* TChatWindowDynamicCreate() { return new TChatWindow(); }

int TChatWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TChatWindowDynamicCreate);
    return sId;
}
