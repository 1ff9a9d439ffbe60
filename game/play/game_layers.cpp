/*
 * Hands the drawing of both layers back to the parent game window, DrawUI for one and DrawPostUI
 * for the other. Under a parent of another class they draw nothing.
 */
#include "play/game_layers.h"

#include "graphics/renderer.h"
#include "play/game.h"

TWindow* TGameUILayerDynamicCreate() { return new TGameUILayer(); }

int TGameUILayer::ClassId() {
    // Registered on the first call; later calls return the same id.
    static int const sId = qzNewWindowClassId(&TGameUILayerDynamicCreate);
    return sId;
}

void TGameUILayer::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    // Kept so that End2d is called only when Begin2d reported true.
    bool began = renderer->Begin2d();
    if (TGame* game = TWindow::GetCast<TGame>(mParent)) {
        game->DrawUI();
    }
    if (began) {
        renderer->End2d();
    }
}

TWindow* TGamePostUILayerDynamicCreate() { return new TGamePostUILayer(); }

int TGamePostUILayer::ClassId() {
    static int const sId = qzNewWindowClassId(&TGamePostUILayerDynamicCreate);
    return sId;
}

void TGamePostUILayer::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    bool began = renderer->Begin2d();
    if (TGame* game = TWindow::GetCast<TGame>(mParent)) {
        game->DrawPostUI();
    }
    if (began) {
        renderer->End2d();
    }
}
