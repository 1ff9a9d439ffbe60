// Draws the built-in mouse cursor: a 32 x 32 arrow with a black outline and a white body on the
// magenta colour key (which the engine makes transparent), its tip on the pixel (1, 1). Writes
// it as a palette PNG compiled into the engine, and optionally as a PNG file to look at.
//
//   cursorart OUT.cpp [OUT.png]
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 32;

enum EInk { kKey = 0, kOutline = 1, kBody = 2 };

struct TPointF {
    double x, y;
};

// The arrow's outline in pixel units: pixel (i, j) covers [i, i + 1) x [j, j + 1). The tip
// corner is (1, 1) and the upper edge leans just under 45 degrees, so the tip pixel is inside.
TPointF const kArrow[] = {
    {1.0, 1.0},    // tip
    {1.0, 17.6},   // down the left edge
    {5.2, 15.2},   // into the notch
    {8.3, 22.4},   // down the tail
    {12.1, 21.1},  // across its end
    {9.1, 14.3},   // back up to the notch
    {14.6, 14.3},  // out to the wing
};

bool Inside(double x, double y) {
    int const n = static_cast<int>(sizeof kArrow / sizeof kArrow[0]);
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        TPointF const& a = kArrow[i];
        TPointF const& b = kArrow[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// Pixels whose centres lie in the arrow; those beside the outside are the outline.
std::vector<unsigned char> DrawArrow() {
    std::vector<bool> filled(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            filled[y * kSide + x] = Inside(x + 0.5, y + 0.5);
        }
    }
    auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kSide && y < kSide && filled[y * kSide + x];
    };
    std::vector<unsigned char> ink(kSide * kSide, kKey);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (!at(x, y)) {
                continue;
            }
            bool edge = !at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1);
            ink[y * kSide + x] = edge ? kOutline : kBody;
        }
    }
    return ink;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

bool EncodePng(std::vector<unsigned char> const& ink, std::vector<unsigned char>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[3] = {{255, 0, 255}, {0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 3);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < kSide; ++y) {
        png_write_row(png, const_cast<png_bytep>(ink.data() + y * kSide));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteFile(char const* path, std::string const& bytes) {
    FILE* f = fopen(path, "wb");
    if (!f) {
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

std::string CppSource(std::vector<unsigned char> const& png) {
    std::string text =
        "// The built-in mouse cursor, drawn by tools/cursorart.\n"
        "// Generated; do not edit.\n"
        "#include \"graphics/system_cursor.h\"\n\n";
    text += "unsigned int const gCursorSize = " + std::to_string(png.size()) + ";\n\n";
    text += "unsigned char const gCursor[" + std::to_string(png.size()) + "] = {\n";
    for (size_t i = 0; i < png.size(); i += 16) {
        text += "   ";
        for (size_t k = i; k < png.size() && k < i + 16; ++k) {
            char byte[8];
            snprintf(byte, sizeof byte, " 0x%02x,", png[k]);
            text += byte;
        }
        text += "\n";
    }
    text += "};\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: cursorart OUT.cpp [OUT.png]\n");
        return 2;
    }
    std::vector<unsigned char> png;
    if (!EncodePng(DrawArrow(), &png)) {
        fprintf(stderr, "cursorart: the PNG could not be encoded\n");
        return 1;
    }
    if (!WriteFile(argv[1], CppSource(png))) {
        fprintf(stderr, "cursorart: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3 && !WriteFile(argv[2], std::string(png.begin(), png.end()))) {
        fprintf(stderr, "cursorart: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
