#include "profile/stand_ins.h"

int TQzHiscores::GetServerRequestStatus(char* message, unsigned size, bool* flag) {
    if (message && size > 0) {
        message[0] = 0;
    }
    if (flag) {
        *flag = false;
    }
    return 0;
}

TWindow* TTextDropButtonDynamicCreate() { return new TTextDropButton(); }

int TTextDropButton::ClassId() {
    static int const sId = qzNewWindowClassId(&TTextDropButtonDynamicCreate);
    return sId;
}
