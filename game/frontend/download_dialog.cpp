/*
 * Creates a plain window type and registers it on first use.
 */
#include "frontend/download_dialog.h"

TWindow* TDownloadDialogDynamicCreate() { return new TDownloadDialog(); }

int TDownloadDialog::ClassId() {
    static int const sId = qzNewWindowClassId(&TDownloadDialogDynamicCreate);
    return sId;
}
