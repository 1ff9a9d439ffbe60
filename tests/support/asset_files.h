// Writers of the engine's binary asset files, so that tests build their fixtures from code:
// ".anm" animations, ".mesh" models, and PNG sheets through libpng.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/color.h"

namespace qztest {

// Little-endian fields in the ".anm" and ".mesh" layouts.
class TByteWriter {
public:
    TByteWriter& Tag(char const* fourBytes);
    TByteWriter& Int32(int32_t value);
    TByteWriter& Float(float value);
    TByteWriter& Int16(int16_t value);
    TByteWriter& UInt16(uint16_t value);
    // An int32 length, then the bytes without a terminator.
    TByteWriter& String(std::string const& text);
    TByteWriter& Raw(std::string const& bytes);

    std::string const& Bytes() const { return mBytes; }

private:
    std::string mBytes;
};

struct TAnmAnchor {
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
};

struct TAnmFrame {
    int32_t regX = 0, regY = 0, x = 0, y = 0, width = 0, height = 0;
    float alpha = 1.0f;  // written from version 2 on
    std::array<float, 6> transform{{-10000000.0f, 0, 0, 0, 0, 0}};
    std::string name;
    std::vector<TAnmAnchor> anchors;
};

struct TAnmFile {
    int32_t version = 2;
    std::string name;
    std::string source;
    int32_t regX = 0, regY = 0, imageWidth = 0, imageHeight = 0;
    std::string image;
    std::string mask;
    std::vector<TAnmFrame> frames;
    bool hasScript = false;
    std::string script;
};

// The file's bytes: ANIM, IMGN, FRMS and, with a script, SCRP.
std::string AnmBytes(TAnmFile const& anm);

struct TMeshFile {
    // Position x, y, z, normal x, y, z, u, v in thousandths.
    std::vector<std::array<int16_t, 8>> vertices;
    // Three per triangle.
    std::vector<uint16_t> indices;
};

// "TRIS", the counts, the vertices and the indices.
std::string MeshBytes(TMeshFile const& mesh);

// An RGBA PNG of width x height pixels, top row first, written by libpng. False on failure.
bool WritePng(std::string const& path, int width, int height,
              std::vector<TColor32> const& pixels);

}  // namespace qztest
