// The cursor artist, run as built: its output is the committed cursor, and that cursor is the
// picture the display expects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files/file.h"
#include "graphics/image_file.h"
#include "graphics/system_cursor.h"
#include "support/test_support.h"

namespace {

// Reads blocks of up to 4096 bytes until fread gives 0. A missing file yields an empty string,
// which cannot pass for a match below because the fresh drawing is first checked not to be empty.
std::string ReadWhole(std::string const& path) {
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        return bytes;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.append(buffer, n);
    }
    fclose(f);
    return bytes;
}

// The tool writes the cursor twice, as source text and as a PNG. The text is compared with the
// committed source and the PNG with the bytes built into this test.
TEST(Cursorart, RerunReproducesTheCommittedCursor) {
    qztest::TempDir out;
    std::string command = std::string(QZ_CURSORART) + " " + out.Join("cursor.cpp") + " " +
                          out.Join("cursor.png");
    ASSERT_EQ(system(command.c_str()), 0);
    std::string cpp = out.ReadFile("cursor.cpp");
    ASSERT_FALSE(cpp.empty());
    EXPECT_TRUE(cpp == ReadWhole(std::string(QZ_SOURCE_DIR) + "/src/graphics/system_cursor_data.cpp"))
        << "src/graphics/system_cursor_data.cpp differs from a fresh drawing";
    // The size is passed because a PNG contains zero bytes, where a plain C string would end.
    EXPECT_EQ(out.ReadFile("cursor.png"),
              std::string(reinterpret_cast<char const*>(gCursor), gCursorSize));
}

TEST(Cursorart, TheCursorIsAnArrowWithItsTipAtOneOne) {
    TFile::AddMemoryFile("cursor-check.png", const_cast<unsigned char*>(gCursor), gCursorSize);
    unsigned char* pixels = nullptr;
    // alpha starts at -1, so the 0 expected below must come from the loader.
    int width = 0, height = 0, side = 0, alpha = -1;
    unsigned long reserved = 0;
    ASSERT_TRUE(
        EzPngLoadImage("cursor-check.png", &pixels, &width, &height, &side, &reserved, &alpha));
    TFile::AddMemoryFile("cursor-check.png", nullptr, 0);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(alpha, 0);
    // Rows are side pixels apart, at four bytes a pixel: with a side of 32, (1, 1) lies at byte
    // (32 + 1) * 4 = 132. The three colours compared read the same with red and blue exchanged, so
    // the channel order does not matter.
    auto rgb = [&](int x, int y) {
        unsigned char const* p = pixels + (size_t(y) * size_t(side) + size_t(x)) * 4;
        return (int(p[2]) << 16) | (int(p[1]) << 8) | int(p[0]);
    };
    int const kKey = 0xFF00FF, kBlack = 0x000000, kWhite = 0xFFFFFF;
    EXPECT_EQ(rgb(1, 1), kBlack) << "the tip";
    EXPECT_EQ(rgb(0, 0), kKey);
    EXPECT_EQ(rgb(2, 1), kKey);
    EXPECT_EQ(rgb(1, 0), kKey);
    EXPECT_EQ(rgb(3, 8), kWhite) << "the body";
    EXPECT_EQ(rgb(31, 31), kKey);
    int key = 0, ink = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int c = rgb(x, y);
            // No blended colours are allowed, so a smoothed edge would fail here.
            EXPECT_TRUE(c == kKey || c == kBlack || c == kWhite) << x << ", " << y;
            (c == kKey ? key : ink)++;
        }
    }
    // Most of the square is transparent; the arrow is a fair size.
    EXPECT_GT(ink, 100);
    // The counts add up to 1024, so the two checks together allow 101 to 511 ink pixels.
    EXPECT_GT(key, ink);
    EzPngFreeImage(pixels);
}

}  // namespace
