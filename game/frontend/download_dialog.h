// TDownloadDialog (window type "DownloadDialog"): a plain window with a type of its own, for
// scripts that look their download dialog up by class.
#pragma once

#include "ui/window.h"

TWindow* TDownloadDialogDynamicCreate();

class TDownloadDialog : public TWindow {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TDownloadDialog"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
};
