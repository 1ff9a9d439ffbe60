// Float colour (channels 0 to 1) and packed colour 0xAARRGGBB, which lies in memory as
// blue, green, red, alpha: the form of vertex records and pixel buffers.
#pragma once

#include <cstdint>

struct TColor {
    float r = 0, g = 0, b = 0, a = 0;

    TColor() = default;
    TColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
};

struct TColor32 {
    uint32_t value = 0;

    TColor32() = default;
    TColor32(unsigned int packed) : value(packed) {}
    TColor32(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
        : value((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b)) {}
    // Each channel times 255, negative and NaN taken as 0, above 255 held at 255.
    explicit TColor32(TColor const& c);

    operator unsigned int() const { return value; }

    unsigned char Alpha() const { return static_cast<unsigned char>(value >> 24); }
    unsigned char Red() const { return static_cast<unsigned char>(value >> 16); }
    unsigned char Green() const { return static_cast<unsigned char>(value >> 8); }
    unsigned char Blue() const { return static_cast<unsigned char>(value); }

    void SetAlpha(unsigned char v) { value = (value & 0x00FFFFFFu) | (uint32_t(v) << 24); }
    void SetRed(unsigned char v) { value = (value & 0xFF00FFFFu) | (uint32_t(v) << 16); }
    void SetGreen(unsigned char v) { value = (value & 0xFFFF00FFu) | (uint32_t(v) << 8); }
    void SetBlue(unsigned char v) { value = (value & 0xFFFFFF00u) | uint32_t(v); }
};

static_assert(sizeof(TColor) == 16 && sizeof(TColor32) == 4, "colour layout");
