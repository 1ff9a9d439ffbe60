#include "frontend/delayed_popup.h"

#include "base/debug.h"
#include "frontend/lua_functions.h"
#include "lua/script.h"
#include "profile/settings.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

TWindow* TDelayedPopupDynamicCreate() { return new TDelayedPopup(); }

int TDelayedPopup::ClassId() {
    static int const sId = qzNewWindowClassId(&TDelayedPopupDynamicCreate);
    return sId;
}

void TDelayedPopup::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    mCondition = style.GetString("condition", "");
    mDialog = style.GetString("dialog", "");
    StartWindowAnimation(1, true, true, false);
}

bool TDelayedPopup::OnTaskAnimate() {
    if (!gSettings || !gSettings->GetBoolSetting(mCondition, true)) {
        return false;
    }
    gSettings->SetBoolSetting(mCondition, false);
    if (!mDialog.length()) {
        WriteDbg("DelayedPopup '%s': no dialog to open", mName.c_str());
        return false;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (script) {
        // The name goes in as a literal, so that it is only ever a name. DoModal waits in
        // the window script's thread, which DoLuaString runs it in.
        script->DoLuaString(str("DoModal(") + LuaQuoted(mDialog) + ");", -1, 0);
    }
    return false;
}
