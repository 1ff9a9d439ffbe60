// The built-in font: a complete ".mvec" image compiled into the program, the last resort of
// the font cache. The data is generated (default_font_data.cpp).
#pragma once

extern unsigned char const kDefaultFontImage[];
extern unsigned long const kDefaultFontImageSize;
