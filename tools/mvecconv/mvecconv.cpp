// mvecconv: converts a TrueType or OpenType font into the engine's ".mvec" vector font.
//
//   mvecconv [--em E] [--cpp FILE] SOURCE OUTPUT
//
// Outlines are read unhinted in the source's own units and scaled so that one em measures E
// font units (128 unless given); every value is stored in 1/128 units with y pointing down.
// TrueType's quadratic outlines map onto the format's curve command as they are; fonts with
// cubic outlines (CFF, Type 1) are refused. Code points the source lacks are listed on
// standard error and left out.
// --cpp also writes the same image as a C++ byte array (kDefaultFontImage) for embedding.
#include "graphics/mvec_ops.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TRange {
    uint32_t first;
    uint32_t last;
};

// The code points every converted font carries, when its source has them.
const TRange kRanges[] = {
    {0x20, 0x7E},     {0xA1, 0xFF},     {0x2C6, 0x2C6},   {0x2DC, 0x2DC},
    {0x200E, 0x2027}, {0x202A, 0x206F}, {0x20A0, 0x20CF}, {0x2100, 0x2183},
};

const double kDefaultEm = 128;
const int kUnitsPerFontUnit = 128;
const int kHeaderSize = 12;
const int kRecordSize = 18;

struct TPointD {
    double x;
    double y;
};

// One segment of a contour in source units: a line (no control point) or a quadratic.
struct TSegment {
    bool curve;
    TPointD control;
    TPointD end;
};

struct TContour {
    TPointD start;
    std::vector<TSegment> segments;
};

struct TGlyph {
    uint32_t code;
    int minX, maxX, minY, maxY, advance;
    std::vector<uint8_t> stream;
};

struct TDecomposer {
    std::vector<TContour> contours;
    TPointD pen;
};

TPointD Pt(FT_Vector const* v) { return {double(v->x), double(v->y)}; }

int MoveTo(FT_Vector const* to, void* user) {
    auto* d = static_cast<TDecomposer*>(user);
    d->pen = Pt(to);
    d->contours.push_back({d->pen, {}});
    return 0;
}

int LineTo(FT_Vector const* to, void* user) {
    auto* d = static_cast<TDecomposer*>(user);
    d->pen = Pt(to);
    d->contours.back().segments.push_back({false, {0, 0}, d->pen});
    return 0;
}

int ConicTo(FT_Vector const* control, FT_Vector const* to, void* user) {
    auto* d = static_cast<TDecomposer*>(user);
    d->pen = Pt(to);
    d->contours.back().segments.push_back({true, Pt(control), d->pen});
    return 0;
}

// The format has no cubic curves; only TrueType sources get this far.
int CubicTo(FT_Vector const*, FT_Vector const*, FT_Vector const*, void*) { return 1; }

class TWriter {
public:
    explicit TWriter(uint32_t code) : mCode(code) {}

    bool Fits() const { return mFits; }

    // Source units to 1/128 units, y turned to point down.
    void Convert(TPointD p, double scale, int& x, int& y) {
        x = Fit(std::lround(p.x * scale));
        y = Fit(std::lround(-p.y * scale));
    }

    void Byte(std::vector<uint8_t>& s, int v) { s.push_back(uint8_t(v)); }
    void Coord(std::vector<uint8_t>& s, int v) {
        s.push_back(uint8_t(v & 0xFF));
        s.push_back(uint8_t((v >> 8) & 0xFF));
    }

    int Fit(long v) {
        if (v < INT16_MIN || v > INT16_MAX) {
            if (mFits)
                std::fprintf(stderr, "mvecconv: U+%04X does not fit 16-bit coordinates\n", mCode);
            mFits = false;
            return 0;
        }
        return int(v);
    }

private:
    uint32_t mCode;
    bool mFits = true;
};

struct TBox {
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    void Add(double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    bool Empty() const { return minX > maxX; }
};

// The extreme of one coordinate of a quadratic strictly between its ends, where it has one.
double QuadExtreme(double a, double c, double b, bool& has) {
    double den = a - 2 * c + b;
    has = false;
    if (den == 0)
        return 0;
    double t = (a - c) / den;
    if (t <= 0 || t >= 1)
        return 0;
    has = true;
    return (1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b;
}

// The format fills every shape group even-odd, whereas TrueType and OpenType fill nonzero:
// where two contours overlap (a cedilla welded onto its letter) even-odd cuts a hole. Such a
// glyph is drawn as two groups, the second painting over the first, with its contours split
// so that the two groups filled even-odd cover what the whole glyph covers filled nonzero.
// Coverage is compared on antialiased renderings of 256 pixels per em; a pixel disagrees
// when one side leaves it nearly empty and the other nearly full. Splits are searched over
// every way of sharing out at most kMaxSplitContours contours.
const int kCheckPixelsPerEm = 256;
const int kCheckMargin = 4;
const int kNearlyEmpty = 64;
const int kNearlyFull = 192;
const int kMaxSplitContours = 12;

struct TCheckRaster {
    FT_Library library;
    FT_Outline outline;  // scaled and moved into the raster
    int width;
    int height;

    // Renders the contours whose bit in the mask is set.
    std::vector<uint8_t> Render(uint32_t mask, bool evenOdd) const {
        std::vector<uint8_t> gray(size_t(width) * height, 0);
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<short> ends;
        for (int c = 0; c < outline.n_contours; ++c) {
            if (!(mask & (1u << c)))
                continue;
            int first = c ? outline.contours[c - 1] + 1 : 0;
            for (int p = first; p <= outline.contours[c]; ++p) {
                points.push_back(outline.points[p]);
                tags.push_back(outline.tags[p]);
            }
            ends.push_back(short(points.size() - 1));
        }
        FT_Outline part = outline;
        part.n_contours = short(ends.size());
        part.n_points = short(points.size());
        part.points = points.data();
        part.tags = tags.data();
        part.contours = ends.data();
        part.flags = (outline.flags & ~FT_OUTLINE_EVEN_ODD_FILL) |
                     (evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : 0);
        FT_Bitmap bitmap;
        std::memset(&bitmap, 0, sizeof bitmap);
        bitmap.rows = unsigned(height);
        bitmap.width = unsigned(width);
        bitmap.pitch = width;
        bitmap.buffer = gray.data();
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;
        FT_Outline_Get_Bitmap(library, &part, &bitmap);
        return gray;
    }
};

bool Agree(std::vector<uint8_t> const& a, std::vector<uint8_t> const& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if ((a[i] < kNearlyEmpty && b[i] > kNearlyFull) ||
            (b[i] < kNearlyEmpty && a[i] > kNearlyFull))
            return false;
    }
    return true;
}

// The contours of the second group as a bit mask; 0 when one group fills correctly, and
// false when no split does.
bool SecondGroup(FT_Library library, FT_Face face, FT_Outline const& source, uint32_t& group) {
    group = 0;
    int n = source.n_contours;
    if (n < 2)
        return true;
    if (n > kMaxSplitContours) {
        // Too many to search; the plain check still tells whether holes would show.
        n = 0;
    }
    TCheckRaster raster;
    raster.library = library;
    if (FT_Outline_New(library, FT_UInt(source.n_points), source.n_contours, &raster.outline))
        return false;
    FT_Outline_Copy(&source, &raster.outline);
    // Font units to 26.6 pixels at the check size.
    FT_Fixed k = FT_Fixed(double(kCheckPixelsPerEm) * 64 / face->units_per_EM * 65536);
    FT_Matrix m = {k, 0, 0, k};
    FT_Outline_Transform(&raster.outline, &m);
    FT_BBox box;
    FT_Outline_Get_CBox(&raster.outline, &box);
    FT_Outline_Translate(&raster.outline, -(box.xMin & ~63) + 64 * kCheckMargin,
                         -(box.yMin & ~63) + 64 * kCheckMargin);
    raster.width = int((box.xMax - (box.xMin & ~63)) / 64) + 2 * kCheckMargin;
    raster.height = int((box.yMax - (box.yMin & ~63)) / 64) + 2 * kCheckMargin;

    uint32_t all = source.n_contours >= 32 ? ~0u : (1u << source.n_contours) - 1;
    std::vector<uint8_t> nonzero = raster.Render(all, false);
    bool ok = Agree(raster.Render(all, true), nonzero);
    // Contour 0 stays in the first group, so each split is tried once.
    for (uint32_t mask = 2; !ok && n && mask < (1u << n); mask += 2) {
        std::vector<uint8_t> a = raster.Render(all & ~mask, true);
        std::vector<uint8_t> b = raster.Render(mask, true);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = std::max(a[i], b[i]);
        if (Agree(a, nonzero)) {
            group = mask;
            ok = true;
        }
    }
    FT_Outline_Done(library, &raster.outline);
    return ok;
}

bool BuildGlyph(FT_Library library, FT_Face face, uint32_t code, double scale, TGlyph& glyph) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) {
        std::fprintf(stderr, "mvecconv: cannot load U+%04X\n", code);
        return false;
    }
    FT_GlyphSlot slot = face->glyph;
    TWriter w(code);
    glyph.code = code;
    glyph.advance = w.Fit(std::lround(slot->metrics.horiAdvance * scale));

    TDecomposer d;
    uint32_t secondGroup = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        if (FT_Outline_Decompose(&slot->outline, &funcs, &d) ||
            d.contours.size() != size_t(slot->outline.n_contours)) {
            std::fprintf(stderr, "mvecconv: cannot read the outline of U+%04X\n", code);
            return false;
        }
        if (!SecondGroup(library, face, slot->outline, secondGroup))
            std::fprintf(stderr, "mvecconv: U+%04X has overlapping contours that will show "
                         "holes\n", code);
    }

    // Each contour as a move followed by its edges; empty when it encloses nothing.
    TBox box;
    std::vector<std::vector<uint8_t>> encoded;
    for (TContour const& contour : d.contours) {
        std::vector<uint8_t> e;
        int px, py;
        w.Convert(contour.start, scale, px, py);
        w.Byte(e, kOpMove);
        w.Coord(e, px);
        w.Coord(e, py);
        TBox cbox;
        cbox.Add(px, py);
        bool any = false;
        for (TSegment const& seg : contour.segments) {
            int x, y;
            w.Convert(seg.end, scale, x, y);
            // An edge back to where it starts encloses nothing, whatever its control point.
            if (x == px && y == py)
                continue;
            int cx = 0, cy = 0;
            if (seg.curve)
                w.Convert(seg.control, scale, cx, cy);
            // A control point on an end makes a straight edge.
            if (seg.curve && !(cx == px && cy == py) && !(cx == x && cy == y)) {
                w.Byte(e, kOpCurve);
                w.Coord(e, cx);
                w.Coord(e, cy);
                bool has;
                double ex = QuadExtreme(px, cx, x, has);
                if (has)
                    cbox.Add(ex, py);
                double ey = QuadExtreme(py, cy, y, has);
                if (has)
                    cbox.Add(px, ey);
            } else {
                w.Byte(e, kOpLine);
            }
            w.Coord(e, x);
            w.Coord(e, y);
            cbox.Add(x, y);
            px = x;
            py = y;
            any = true;
        }
        if (!any) {
            e.clear();
        } else {
            box.Add(cbox.minX, cbox.minY);
            box.Add(cbox.maxX, cbox.maxY);
        }
        encoded.push_back(std::move(e));
    }

    std::vector<uint8_t>& s = glyph.stream;
    for (int group = 0; group < 2; ++group) {
        bool started = false;
        for (size_t c = 0; c < encoded.size(); ++c) {
            bool inSecond = c < 32 && (secondGroup & (1u << c));
            if (encoded[c].empty() || inSecond != (group == 1))
                continue;
            if (group == 1 && !started)
                w.Byte(s, kOpGroup);
            // The move, then the fill colour once per group, then the edges.
            s.insert(s.end(), encoded[c].begin(), encoded[c].begin() + 5);
            if (!started) {
                w.Byte(s, kOpFill1);
                w.Byte(s, 1);
                started = true;
            }
            s.insert(s.end(), encoded[c].begin() + 5, encoded[c].end());
        }
    }
    w.Byte(s, kOpEnd);

    if (box.Empty()) {
        glyph.minX = glyph.maxX = glyph.minY = glyph.maxY = 0;
    } else {
        glyph.minX = w.Fit(long(std::floor(box.minX)));
        glyph.maxX = w.Fit(long(std::ceil(box.maxX)));
        glyph.minY = w.Fit(long(std::floor(box.minY)));
        glyph.maxY = w.Fit(long(std::ceil(box.maxY)));
    }
    return w.Fits();
}

void Put16(std::vector<uint8_t>& out, size_t at, int v) {
    out[at] = uint8_t(v & 0xFF);
    out[at + 1] = uint8_t((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t((v >> (8 * i)) & 0xFF);
}

std::vector<uint8_t> BuildImage(std::vector<TGlyph> const& glyphs) {
    size_t count = glyphs.size();
    std::vector<uint8_t> out(kHeaderSize + kRecordSize * count, 0);
    std::memcpy(out.data(), "MVC4", 4);
    Put16(out, 4, int(count));
    for (size_t i = 0; i < count; ++i) {
        TGlyph const& g = glyphs[i];
        size_t at = kHeaderSize + kRecordSize * i;
        Put32(out, at, g.code);
        Put16(out, at + 4, g.minX);
        Put16(out, at + 6, g.maxX);
        Put16(out, at + 8, g.minY);
        Put16(out, at + 10, g.maxY);
        Put16(out, at + 12, g.advance);
        Put32(out, at + 14, uint32_t(out.size()));
        out.insert(out.end(), g.stream.begin(), g.stream.end());
    }
    return out;
}

bool WriteFile(std::string const& path, std::string const& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "mvecconv: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "mvecconv: cannot write %s\n", path.c_str());
    return ok;
}

std::string CppSource(std::vector<uint8_t> const& image, std::string const& sourceName) {
    std::string out;
    out += "// The built-in font: " + sourceName + ", converted by tools/mvecconv.\n";
    out += "// Generated; do not edit.\n";
    out += "#include \"graphics/default_font_data.h\"\n\n";
    out += "unsigned long const kDefaultFontImageSize = " + std::to_string(image.size()) + ";\n\n";
    out += "unsigned char const kDefaultFontImage[" + std::to_string(image.size()) + "] = {\n";
    const size_t kPerLine = 16;
    char hex[8];
    for (size_t i = 0; i < image.size(); ++i) {
        if (i % kPerLine == 0)
            out += "   ";
        std::snprintf(hex, sizeof hex, " 0x%02x,", image[i]);
        out += hex;
        if (i % kPerLine == kPerLine - 1 || i + 1 == image.size())
            out += "\n";
    }
    out += "};\n";
    return out;
}

int Usage() {
    std::fprintf(stderr, "usage: mvecconv [--em E] [--cpp FILE] SOURCE OUTPUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double em = kDefaultEm;
    std::string cppPath;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--em" && i + 1 < argc) {
            char* end = nullptr;
            em = std::strtod(argv[++i], &end);
            if (*end || !(em > 0))
                return Usage();
        } else if (arg == "--cpp" && i + 1 < argc) {
            cppPath = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return Usage();

    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        std::fprintf(stderr, "mvecconv: cannot start FreeType\n");
        return 1;
    }
    FT_Face face;
    if (FT_New_Face(library, files[0].c_str(), 0, &face)) {
        std::fprintf(stderr, "mvecconv: cannot read the font %s\n", files[0].c_str());
        FT_Done_FreeType(library);
        return 1;
    }

    int status = 0;
    char const* format = FT_Get_Font_Format(face);
    if (!format || std::strcmp(format, "TrueType") != 0 || face->units_per_EM == 0) {
        std::fprintf(stderr, "mvecconv: %s has no TrueType outlines (%s)\n", files[0].c_str(),
                     format ? format : "unknown format");
        status = 1;
    } else {
        double scale = em / face->units_per_EM * kUnitsPerFontUnit;
        std::vector<TGlyph> glyphs;
        std::vector<uint32_t> missing;
        for (TRange const& r : kRanges) {
            for (uint32_t code = r.first; code <= r.last; ++code) {
                if (!FT_Get_Char_Index(face, code)) {
                    missing.push_back(code);
                    continue;
                }
                TGlyph g;
                if (!BuildGlyph(library, face, code, scale, g)) {
                    status = 1;
                    continue;
                }
                glyphs.push_back(std::move(g));
            }
        }
        if (!missing.empty()) {
            std::fprintf(stderr, "mvecconv: %zu code points missing from the source:",
                         missing.size());
            for (uint32_t code : missing)
                std::fprintf(stderr, " U+%04X", code);
            std::fprintf(stderr, "\n");
        }
        if (status == 0) {
            std::vector<uint8_t> image = BuildImage(glyphs);
            std::string bytes(image.begin(), image.end());
            if (!WriteFile(files[1], bytes))
                status = 1;
            std::string name = face->family_name ? face->family_name : "unnamed";
            if (face->style_name && std::strcmp(face->style_name, "Book") != 0 &&
                std::strcmp(face->style_name, "Regular") != 0)
                name += std::string(" ") + face->style_name;
            if (status == 0 && !cppPath.empty() && !WriteFile(cppPath, CppSource(image, name)))
                status = 1;
            if (status == 0)
                std::fprintf(stderr, "mvecconv: %zu glyphs, %zu bytes\n", glyphs.size(),
                             image.size());
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return status;
}
