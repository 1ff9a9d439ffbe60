// Numbers of the tuning files, read from element and attribute text the same way everywhere
// and independent of the C library's locale.
#pragma once

#include "base/str.h"

// Blanks, an optional sign, then the leading decimal digits; 0 without digits. Values beyond
// the int range stop at its limits.
int ReadTuningInt(str const& text);
// Blanks, then the leading decimal number (sign, digits, a fraction, an exponent); 0 when the
// text does not start with one. Values beyond the float range stop at its limits.
float ReadTuningFloat(str const& text);
