/*
 * Checks the text keys that the two TTextureData::TextureHandle overloads build from a texture's
 * name and load options, using one table of expected keys for each overload.
 */
#include <gtest/gtest.h>

#include "graphics/texture.h"

namespace {

TEST(TextureHandle, NamesAndOptionsMakeTheCacheKey) {
    struct {
        char const* name;
        bool alpha, mipmap, simple;
        // Each set flag adds its letter in the fixed order a, m, s before the closing ":tex", and
        // backslashes in the name become slashes. An empty name is still accepted: with only
        // simple set it gives ":s:tex".
        char const* handle;
    } const plain[] = {
        {"a.png", false, false, false, "a.png:tex"},
        {"a.png", true, false, false, "a.png:a:tex"},
        {"shop?instance=2", false, true, false, "shop?instance=2:m:tex"},
        {"art\\ui\\b.jpg", true, true, true, "art/ui/b.jpg:a:m:s:tex"},
        {"", false, false, true, ":s:tex"},
    };
    for (auto const& c : plain) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
        // name tells which row failed.
        EXPECT_EQ(TTextureData::TextureHandle(str(c.name), c.alpha, c.mipmap, c.simple),
                  str(c.handle))
            << c.name;
    }

    // Merged textures keep their backslashes: they do not share with the plain forms.
    struct {
        char const* name;
        char const* mask;
        // This overload takes no alpha flag; the mask name stands between the texture name and the
        // option letters, as in "card.jpg:cardmask:tex".
        bool mipmap, simple;
        char const* handle;
    } const merged[] = {
        {"card.jpg", "cardmask", false, false, "card.jpg:cardmask:tex"},
        {"art\\card.jpg", "m.png", true, true, "art\\card.jpg:m.png:m:s:tex"},
    };
    for (auto const& c : merged) {
        EXPECT_EQ(TTextureData::TextureHandle(str(c.name), str(c.mask), c.mipmap, c.simple),
                  str(c.handle))
            << c.name;
    }
}

}  // namespace
