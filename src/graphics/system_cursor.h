// The built-in mouse cursor: a 32 x 32 palette PNG of an arrow whose tip is the pixel (1, 1),
// on the magenta colour key. The display registers it as the memory file
// "__systemcursor__.png". The data is generated (system_cursor_data.cpp, tools/cursorart).
#pragma once

extern unsigned char const gCursor[];
extern unsigned int const gCursorSize;
