// Stand-in for the renderer: the singleton that start-up creates, the statistics switch of
// the event translation, the shut-down that the platform calls at exit and the two drawing
// calls of the glyph rasteriser, which draw nothing.
#pragma once

#include <boost/shared_ptr.hpp>

#include "core/draw_spec.h"

class TTexture;

class TRenderer {
public:
    enum EDrawType {
        kDrawPoints = 0,
        kDrawPointList = 1,
        kDrawLines = 2,
        kDrawLineStrip = 3,
        kDrawTriangles = 4,
        kDrawTriangleStrip = 5,
        kDrawTriangleFan = 6,
    };

    static TRenderer* GetInstance() {
        static TRenderer sRenderer;
        return &sRenderer;
    }
    static void ShutDown() {}
    void ToggleHUD() {}

    void SetTexture(boost::shared_ptr<TTexture> texture) { (void)texture; }
    void DrawVertices(EDrawType type, TVertexSet const& set) {
        (void)type;
        (void)set;
    }
};
