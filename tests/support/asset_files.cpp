/*
 * Builds binary asset files in memory for tests, and writes PNG images to disk. The animation and
 * mesh functions each fill a local byte writer through chained calls, since each append returns
 * the writer itself, and then return its bytes. Fields carry no padding or names, so the order of
 * the calls is the file layout. The PNG function bypasses the writer and hands its pixels to
 * libpng.
 */
#include "support/asset_files.h"

#include <png.h>

#include <cstring>

namespace qztest {

TByteWriter& TByteWriter::Tag(char const* fourBytes) {
    // Exactly four bytes are read, so the argument must hold at least four; no terminator is
    // stored.
    mBytes.append(fourBytes, 4);
    return *this;
}

TByteWriter& TByteWriter::Int32(int32_t value) {
    uint32_t bits = uint32_t(value);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first on any host: 258 becomes 02 01 00 00.
        mBytes.push_back(char(bits >> (8 * i)));
    }
    return *this;
}

TByteWriter& TByteWriter::Float(float value) {
    uint32_t bits;
    // Copies the bit pattern rather than converting the value, so 1.0f is stored as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return Int32(int32_t(bits));
}

TByteWriter& TByteWriter::Int16(int16_t value) { return UInt16(uint16_t(value)); }

TByteWriter& TByteWriter::UInt16(uint16_t value) {
    mBytes.push_back(char(value & 0xFF));
    mBytes.push_back(char(value >> 8));
    return *this;
}

TByteWriter& TByteWriter::String(std::string const& text) {
    Int32(int32_t(text.size()));
    mBytes += text;
    return *this;
}

TByteWriter& TByteWriter::Raw(std::string const& bytes) {
    mBytes += bytes;
    return *this;
}

std::string AnmBytes(TAnmFile const& anm) {
    TByteWriter out;
    out.Tag("ANIM").Int32(0).Int32(anm.version).String(anm.name).String(anm.source);
    out.Tag("IMGN").Int32(anm.regX).Int32(anm.regY).Int32(anm.imageWidth).Int32(anm.imageHeight);
    if (anm.version == 1) {
        out.Int32(0).Int32(0).Int32(0).Int32(0);
    }
    out.String(anm.image).String(anm.mask);
    out.Tag("FRMS").Int32(int32_t(anm.frames.size()));
    for (TAnmFrame const& frame : anm.frames) {
        out.Int32(frame.regX).Int32(frame.regY).Int32(frame.x).Int32(frame.y);
        out.Int32(frame.width).Int32(frame.height);
        if (anm.version >= 2) {
            out.Float(frame.alpha);
        }
        for (float value : frame.transform) {
            out.Float(value);
        }
        out.String(frame.name).Int32(int32_t(frame.anchors.size()));
        for (TAnmAnchor const& anchor : frame.anchors) {
            out.Int32(anchor.x).Int32(anchor.y).String(anchor.name);
        }
    }
    if (anm.hasScript) {
        out.Tag("SCRP").String(anm.script);
    }
    return out.Bytes();
}

std::string MeshBytes(TMeshFile const& mesh) {
    TByteWriter out;
    // Both counts are 16-bit, so each must stay within 65535. Six indices give a count of 2; keep
    // the index total a multiple of three.
    out.Tag("TRIS").UInt16(uint16_t(mesh.vertices.size())).UInt16(
        uint16_t(mesh.indices.size() / 3));
    for (std::array<int16_t, 8> const& vertex : mesh.vertices) {
        for (int16_t value : vertex) {
            out.Int16(value);
        }
    }
    for (uint16_t index : mesh.indices) {
        out.UInt16(index);
    }
    return out.Bytes();
}

bool WritePng(std::string const& path, int width, int height,
              std::vector<TColor32> const& pixels) {
    if (pixels.size() != size_t(width) * size_t(height)) {
        return false;
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() * 4);
    for (TColor32 c : pixels) {
        bytes.push_back(c.Red());
        bytes.push_back(c.Green());
        bytes.push_back(c.Blue());
        bytes.push_back(c.Alpha());
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng the rows are tightly packed, which the size check above
    // guarantees.
    return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

}  // namespace qztest
