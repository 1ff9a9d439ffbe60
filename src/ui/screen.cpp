#include "ui/screen.h"

#include <boost/shared_ptr.hpp>

#include "graphics/renderer.h"
#include "ui/window_manager.h"

namespace {

// A flag bit the screen keeps for its own use.
unsigned int const kScreenOwnFlag = 0x0004;

}  // namespace

TScreen::TScreen() : mAlwaysClear(false), mNoClear(false) {
    mFlags |= kWindowOpaque | kScreenOwnFlag;
    mName = "_screen_";
}

int TScreen::ClassId() {
    static int const sId = qzNewWindowClassId(nullptr);
    return sId;
}

void TScreen::Draw() {
    if (mNoClear) {
        return;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    bool top = manager && manager->GetTopModalWindow() == this;
    if (!mAlwaysClear && !top) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    TRect viewport;
    renderer->GetViewport(&viewport);
    // Fills without a texture are relative to the viewport: (0, 0) is its corner.
    renderer->FillRect(TURect(0, 0, unsigned(viewport.right - viewport.left),
                              unsigned(viewport.bottom - viewport.top)),
                       mClearColor, boost::shared_ptr<TTexture>());
}
