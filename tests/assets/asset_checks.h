// Shared pieces of the checks on the shipped asset folder: the file layer over the real
// "assets/" of the source tree, XML documents read through the engine's reader, PNG sizes from
// their headers, and the restaurant's names.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/flat_file.h"
#include "files/xml_node.h"
#include "graphics/animated_texture.h"
#include "graphics/image_file.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace assetcheck {

// The restaurant folder as the game names it (below the asset folder), with its final "/".
inline std::string const kRestaurant = "downloads/_default/restaurants/prehistoric/";
// Every demo restaurant's folder, the tutorial restaurant first.
inline std::vector<std::string> const kRestaurants = {kRestaurant,
                                                      "downloads/_default/restaurants/medieval/"};
inline bool IsTutorialRestaurant(std::string const& folder) { return folder == kRestaurant; }

inline std::string AssetPath(std::string const& name) {
    return std::string(QZ_SOURCE_DIR) + "/assets/" + name;
}

inline bool Exists(std::string const& name) {
    return std::filesystem::is_regular_file(AssetPath(name));
}

// A document of the asset folder through the engine's XML reader; null when the file cannot
// be read.
inline std::unique_ptr<TXmlNode> ParseAsset(std::string const& name) {
    std::string text = qztest::ReadWholeFile(AssetPath(name));
    if (text.empty()) {
        return nullptr;
    }
    std::unique_ptr<TXmlNode> root(new TXmlNode);
    root->ParseString(text.data(), static_cast<unsigned long>(text.size()));
    return root;
}

inline std::string Attr(TXmlNode const* node, char const* name) {
    return node ? std::string(node->GetAttribute(name).c_str()) : std::string();
}

inline std::string Content(TXmlNode const* node) {
    return node ? std::string(node->GetContent().c_str()) : std::string();
}

// Children in document order, optionally only those of one name.
inline std::vector<std::pair<std::string, TXmlNode*>> Children(TXmlNode* node,
                                                               char const* only = nullptr) {
    std::vector<std::pair<std::string, TXmlNode*>> out;
    if (!node) {
        return out;
    }
    str name;
    TXmlNode* child = nullptr;
    node->ResetChildren();
    while (node->GetNextChild(&name, &child)) {
        if (!only || name == only) {
            out.emplace_back(std::string(name.c_str()), child);
        }
    }
    return out;
}

struct TPngSize {
    bool ok = false;
    int width = 0, height = 0;
};

// The size from a PNG's header, without decoding it.
inline TPngSize PngSize(std::string const& path) {
    std::string bytes = qztest::ReadWholeFile(path);
    TPngSize size;
    static unsigned char const kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (bytes.size() < 24 || bytes.compare(0, 8, std::string(kSignature, kSignature + 8)) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return size;
    }
    auto be32 = [&](size_t at) {
        return int(uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3])));
    };
    size.ok = true;
    size.width = be32(16);
    size.height = be32(20);
    return size;
}

// A picture's alpha channel, decoded through the engine's reader (a logical name with its
// ".png", read through the file layer); empty when it cannot be read.
struct TAlphaMap {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
    // 0 outside the picture.
    int At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : alpha[size_t(y) * width + x];
    }
};

inline TAlphaMap LoadAlpha(std::string const& name) {
    TAlphaMap map;
    unsigned char* pixels = nullptr;
    int side = 0, hasAlpha = 0;
    if (!EzPngLoadImage(name.c_str(), &pixels, &map.width, &map.height, &side, nullptr,
                        &hasAlpha)) {
        map.width = map.height = 0;
        return map;
    }
    map.alpha.resize(size_t(map.width) * map.height);
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            map.alpha[size_t(y) * map.width + x] = pixels[(size_t(y) * side + x) * 4 + 3];
        }
    }
    EzPngFreeImage(pixels);
    return map;
}

// Every file below the asset folder whose name ends in the extension, by logical name.
inline std::vector<std::string> AssetFiles(std::string const& extension) {
    std::vector<std::string> names;
    std::string root = AssetPath("");
    for (auto const& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_regular_file() && name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file layer over the source tree's asset folder, as the game sees it at start: logical
// names resolve below "assets/".
class RealAssets : public testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        mOldDir = here;
        ASSERT_EQ(chdir(QZ_SOURCE_DIR), 0);
        Reset();
        TFile::ScanForResources();
    }

    void TearDown() override {
        Reset();
        ASSERT_EQ(chdir(mOldDir.c_str()), 0);
    }

    static void Reset() {
        TFile::mResourceMap.clear();
        TFile::mIgnoredFiles.clear();
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TFile::mFirstPeek = false;
        TFlatFile::mFlatFiles.clear();
        TPlatform::SetConfig("activex", "");
    }

private:
    std::string mOldDir;
};

// A decoded PNG of the asset folder, BGRA rows of side pixels.
struct TPicture {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, side = 0;
    explicit TPicture(std::string const& name) {
        unsigned long reserved = 0;
        int alpha = 0;
        if (!EzPngLoadImage(name.c_str(), &pixels, &width, &height, &side, &reserved, &alpha)) {
            pixels = nullptr;
        }
    }
    ~TPicture() {
        if (pixels) {
            EzPngFreeImage(pixels);
        }
    }
    // Blue, green, red, alpha.
    unsigned char const* At(int x, int y) const { return pixels + 4 * (y * side + x); }
};

// An animation parsed as the engine parses it; null when it does not parse.
inline std::unique_ptr<TAnimatedTexture> Parsed(std::string const& name) {
    std::unique_ptr<TAnimatedTexture> anim(new TAnimatedTexture(str(name.c_str())));
    if (!anim->ParseAnimation("", "")) {
        anim.reset();
    }
    return anim;
}

// The paper doll's clothing items of the model "yoz", as "yoz_<item>/<item>" stems: every
// folder "yoz_*" of the default pack but the body's, sorted.
inline std::vector<std::string> PaperdollItems() {
    std::vector<std::string> stems;
    std::string root = AssetPath("downloads/_default/paperdoll");
    for (auto const& entry : std::filesystem::directory_iterator(root)) {
        std::string folder = entry.path().filename().string();
        if (entry.is_directory() && folder.rfind("yoz_", 0) == 0 && folder != "yoz_base") {
            stems.push_back(folder + "/" + folder.substr(4));
        }
    }
    std::sort(stems.begin(), stems.end());
    return stems;
}

// The items the wardrobe offers: those the clothing catalogue's first row names. The paper
// doll folder also holds outfits no player wears (the helper's), without rack pictures.
inline std::vector<std::string> WardrobeItems() {
    std::ifstream csv(AssetPath("downloads/_default/paperdoll/yoz_colors.csv"));
    std::string header;
    std::getline(csv, header);
    std::set<std::string> offered;
    std::stringstream cells(header);
    for (std::string cell; std::getline(cells, cell, ',');) {
        offered.insert(cell);
    }
    std::vector<std::string> items;
    for (std::string const& stem : PaperdollItems()) {
        if (offered.count(stem.substr(stem.find('/') + 1))) {
            items.push_back(stem);
        }
    }
    return items;
}

}  // namespace assetcheck
