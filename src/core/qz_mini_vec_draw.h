// Stand-in for the glyph rasteriser that the display set-up creates.
#pragma once

class TQzMiniVecDraw {
public:
    virtual ~TQzMiniVecDraw() {}
};
