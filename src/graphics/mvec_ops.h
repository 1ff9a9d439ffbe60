// Opcodes of a glyph's command stream in ".mvec" fonts, shared by the reader, the rasteriser and
// the font converter.
#pragma once

enum {
    kOpGroup = 1,
    kOpFill1 = 2,
    kOpFill2 = 3,
    kOpMove = 4,
    kOpLine = 5,
    kOpCurve = 6,
    kOpColor = 7,
    kOpEnd = 8,
};
