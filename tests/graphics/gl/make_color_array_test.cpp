/*
 * Checks that MakeColorArray gathers the diffuse colours of consecutive vertices into tightly
 * packed bytes, red first and alpha last.
 */
#include <gtest/gtest.h>

#include "graphics/draw_spec.h"
#include "graphics/gl/gl_display_handler.h"

namespace {

TEST(MakeColorArray, TurnsPackedColoursIntoRgbaBytesAtTheRecordStride) {
    TTransformedLitVert v[3];
    v[0].mDiffuse = TColor32(255, 64, 32, 128);
    v[1].mDiffuse = TColor32(1, 2, 3, 4);
    v[2].mDiffuse = TColor32(9, 8, 7, 6);
    // Unlike any diffuse byte, so a read from the wrong field shows up as 77.
    v[1].mSpecular = TColor32(77, 77, 77, 77);

    // A stride that is not a multiple of 4 is taken down to one.
    for (unsigned int stride : {32u, 34u}) {
        unsigned char* bytes = MakeColorArray(&v[0].mDiffuse, stride, 3);
        unsigned char const want[12] = {255, 64, 32, 128, 1, 2, 3, 4, 9, 8, 7, 6};
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(bytes[i], want[i]) << "byte " << i << " at stride " << stride;
        }
        // Each call hands back an array that the caller must free.
        delete[] bytes;
    }
}

}  // namespace
