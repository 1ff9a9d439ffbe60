// Builds small ".mvec" images for the font tests, glyph by glyph in whole font units.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qztest {

struct TMvecGlyph {
    uint32_t code;
    float minX, maxX, minY, maxY, advance;
    std::vector<uint8_t> stream;  // empty: a filled box of the glyph's extent
};

inline void Put16(std::string& out, size_t at, int v) {
    out[at] = char(v & 0xFF);
    out[at + 1] = char((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline int Units(float v) { return int(v * 128); }

// A text-form stream: one closed box contour, fill colour 1 after the move.
inline std::vector<uint8_t> BoxStream(float x0, float y0, float x1, float y1) {
    std::vector<uint8_t> s;
    auto point = [&](uint8_t op, float x, float y) {
        s.push_back(op);
        int ux = Units(x), uy = Units(y);
        s.push_back(uint8_t(ux & 0xFF));
        s.push_back(uint8_t((ux >> 8) & 0xFF));
        s.push_back(uint8_t(uy & 0xFF));
        s.push_back(uint8_t((uy >> 8) & 0xFF));
    };
    point(4, x0, y0);
    s.push_back(2);
    s.push_back(1);
    point(5, x1, y0);
    point(5, x1, y1);
    point(5, x0, y1);
    point(5, x0, y0);
    s.push_back(8);
    return s;
}

// The glyphs in the order given; the caller keeps the codes ascending.
inline std::string MvecImage(std::vector<TMvecGlyph> const& glyphs) {
    std::string out(12 + 18 * glyphs.size(), '\0');
    std::memcpy(&out[0], "MVC4", 4);
    Put16(out, 4, int(glyphs.size()));
    for (size_t i = 0; i < glyphs.size(); ++i) {
        TMvecGlyph const& g = glyphs[i];
        size_t at = 12 + 18 * i;
        Put32(out, at, g.code);
        Put16(out, at + 4, Units(g.minX));
        Put16(out, at + 6, Units(g.maxX));
        Put16(out, at + 8, Units(g.minY));
        Put16(out, at + 10, Units(g.maxY));
        Put16(out, at + 12, Units(g.advance));
        Put32(out, at + 14, uint32_t(out.size()));
        std::vector<uint8_t> s =
            g.stream.empty() ? BoxStream(g.minX, g.minY, g.maxX, g.maxY) : g.stream;
        out.append(s.begin(), s.end());
    }
    return out;
}

}  // namespace qztest
