// Every reader of outside input the fuzz targets drive, one function each, shared by the fuzz
// binaries (fuzz/fuzz_main.cpp) and the test that replays the corpora and crash inputs. Each
// takes arbitrary bytes, serves them as a memory file where the reader wants a file, reads
// them the way the engine does, and leaves nothing registered behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/flat_file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "files/zxml.h"
#include "graphics/animated_texture.h"
#include "graphics/image_file.h"
#include "graphics/mvec_font.h"
#include "graphics/qz_mini_vec_draw.h"
#include "lua/lua_compat.h"
#include "lua/lua_memory.h"
#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "game_file_readers.h"
#include "game_readers.h"
#include "prefs_input.h"
#include "sound/sound.h"

namespace qzfuzz {

// The bytes under a logical name for as long as it lives.
class TMemoryInput {
public:
    TMemoryInput(char const* name, uint8_t const* data, size_t size)
        : mName(name), mBytes(data, data + size) {
        // A memory file of no bytes still needs an address.
        mBytes.push_back(0);
        TFile::AddMemoryFile(name, mBytes.data(), static_cast<unsigned>(size));
    }
    ~TMemoryInput() { TFile::AddMemoryFile(mName, nullptr, 0); }
    TMemoryInput(TMemoryInput const&) = delete;
    TMemoryInput& operator=(TMemoryInput const&) = delete;

private:
    char const* mName;
    std::vector<uint8_t> mBytes;
};

// Bounds on what a fuzzed script may do, so that an endless loop or a huge string ends as a
// Lua error rather than as a hung or exhausted fuzzer. Installed on a state after it opened.
class TLuaLimits {
public:
    static constexpr long kInstructions = 2000000;
    static constexpr size_t kBytes = 64u << 20;

    explicit TLuaLimits(lua_State* L)
        : mState(L), mOldAlloc(lua_getallocf(L, &mOldData)),
          mLimit(mOldAlloc, mOldData, kBytes,
                 size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0))) {
        lua_setallocf(L, &TLuaMemoryLimit::Allocate, &mLimit);
        sLeft = kInstructions;
        lua_sethook(L, &Count, LUA_MASKCOUNT, 1000);
    }
    ~TLuaLimits() {
        lua_sethook(mState, nullptr, 0, 0);
        lua_setallocf(mState, mOldAlloc, mOldData);
    }
    TLuaLimits(TLuaLimits const&) = delete;
    TLuaLimits& operator=(TLuaLimits const&) = delete;

private:
    static void Count(lua_State* L, lua_Debug*) {
        sLeft -= 1000;
        if (sLeft < 0) {
            // Every later count errs too, so that a script catching it with pcall still ends.
            luaL_error(L, "fuzz: instruction limit");
        }
    }

    lua_State* mState;
    void* mOldData = nullptr;
    lua_Alloc mOldAlloc;
    // The engine's own limit, tighter, over whatever the state had.
    TLuaMemoryLimit mLimit;
    static inline long sLeft = 0;
};

// XML text, or a compressed container, as the data files are read.
inline int ReadXml(uint8_t const* data, size_t size) {
    TXmlNode root;
    root.ParseString(reinterpret_cast<char const*>(data), static_cast<unsigned long>(size));
    root.AsString();
    return 0;
}

// A compressed container alone, then its text.
inline int ReadZxml(uint8_t const* data, size_t size) {
    std::string text;
    if (qzZxmlUnpack(data, static_cast<unsigned long>(size), &text)) {
        TXmlNode root;
        root.ParseString(text.data(), static_cast<unsigned long>(text.size()));
    }
    return 0;
}

// A string sheet, then a look-up with substitution.
inline int ReadStrings(uint8_t const* data, size_t size) {
    TStringTable table;
    table.MergeSheet(std::string(reinterpret_cast<char const*>(data), size));
    str args[2] = {"one", "two"};
    table.GetString("GAME_TITLE", 2, args);
    std::list<str> flash;
    table.GetFlashStrings(flash);
    return 0;
}

// An archive's directory, then every entry it lists read whole.
inline int ReadArchive(uint8_t const* data, size_t size) {
    TMemoryInput input("fuzz.qzp", data, size);
    TFlatFile::mFlatFiles.clear();
    std::map<str, str> entries;
    TFlatFile::ReadFlatFile(entries, "fuzz.qzp");
    for (auto const& entry : entries) {
        TFlatFile slice;
        if (!slice.Open(entry.second, kFileRead)) {
            continue;
        }
        char buffer[512];
        while (slice.Read(buffer, sizeof buffer) == sizeof buffer) {
        }
        slice.Seek(0, kSeekStart);
        slice.Read(buffer, 1);
        slice.Unget();
    }
    TFlatFile::mFlatFiles.clear();
    return 0;
}

// The rasteriser aimed at a plain pixel buffer.
class TFuzzDraw : public TQzMiniVecDraw {
public:
    TFuzzDraw() : mPixels(size_t(kSide) * kSide) { SetColor(1, TColor(1, 1, 1, 1), 1); }
    void Begin() {
        SetOrigin(kSide / 2, kSide / 2);
        AttachPixels(mPixels.data(), kSide, kSide, kSide);
    }

private:
    static constexpr int kSide = 96;
    std::vector<TColor32> mPixels;
};

// A vector font, with every glyph drawn plain and then scaled, turned and outlined.
inline int ReadFont(uint8_t const* data, size_t size) {
    auto* image = new unsigned char[size > 0 ? size : 1];
    if (size > 0) {
        std::memcpy(image, data, size);
    }
    TMvecFont font(image, static_cast<unsigned long>(size), "fuzz");
    font.GetAscent();
    font.GetLeading(true);
    TFuzzDraw draw;
    for (int pass = 0; pass < 2; ++pass) {
        draw.Begin();
        if (pass == 1) {
            draw.mScaleX = 2.5f;
            draw.mScaleY = 1.5f;
            draw.mRotationCos = 0.8f;
            draw.mRotationSin = 0.6f;
            draw.mOutlineWidth[0] = 1.0f;
            draw.mItalic = true;
        }
        for (int index = 0;; ++index) {
            unsigned char const* stream = font.GetGlyphData(index);
            if (!stream) {
                break;
            }
            font.GetGlyphAdvance(index);
            font.GetGlyphScaleY(index);
            draw.Draw(stream, 0, 0);
        }
        draw.Stop();
    }
    return 0;
}

// An animation description, binary when it begins as one, else XML; then every frame's
// rectangles and anchors.
inline int ReadAnimation(uint8_t const* data, size_t size) {
    bool binary = size >= 4 && std::memcmp(data, "ANIM", 4) == 0;
    char const* name = binary ? "fuzz.anm" : "fuzz.xml";
    TMemoryInput input(name, data, size);
    TAnimatedTexture texture(name);
    if (texture.ParseAnimation("", "")) {
        for (int frame = 0; frame < texture.GetNumFrames(); ++frame) {
            texture.GetFrameRect(frame);
            texture.GetBoundingBox(frame);
            texture.GetRegistrationPoint(frame);
            texture.GetAnchorPoint(frame, "hand", nullptr, nullptr);
        }
        texture.GetAnimationBoundingBox();
        texture.SetCurrentFrame(0);
        texture.GetWidth();
    }
    return 0;
}

inline int ReadPng(uint8_t const* data, size_t size) {
    TMemoryInput input("fuzz.png", data, size);
    unsigned char* pixels = nullptr;
    int width, height, side, alpha;
    unsigned long reserved;
    if (EzPngLoadImage("fuzz.png", &pixels, &width, &height, &side, &reserved, &alpha)) {
        EzPngFreeImage(pixels);
    }
    return 0;
}

inline int ReadJpeg(uint8_t const* data, size_t size) {
    TMemoryInput input("fuzz.jpg", data, size);
    unsigned char* pixels = nullptr;
    int width, height, side;
    if (EzJpegLoadImage("fuzz.jpg", &pixels, &width, &height, &side)) {
        EzJpegFreeImage(pixels);
    }
    return 0;
}

inline int ReadOgg(uint8_t const* data, size_t size) {
    TMemoryInput input("fuzz.ogg", data, size);
    TSound::Get("fuzz.ogg", false, 0);
    return 0;
}

// A particle description run for a few frames.
inline int ReadParticles(uint8_t const* data, size_t size) {
    TLuaParticleSystem system(nullptr);
    TLuaLimits limits(system.GetScript()->GetState());
    system.Init(str(reinterpret_cast<char const*>(data), static_cast<unsigned long>(size)));
    for (int frame = 0; frame < 4; ++frame) {
        system.Update(16);
    }
    return 0;
}

// A Lua file through the engine's loader into a state as the engine opens them, run when it
// compiles.
inline int ReadLua(uint8_t const* data, size_t size) {
    TMemoryInput input("fuzz.lua", data, size);
    TScript script(nullptr);
    lua_State* L = script.GetState();
    TLuaLimits limits(L);
    if (qzLuaLoadFile(L, "fuzz.lua") == 0) {
        qzLuaPCall(L, 0, 0, 0);
    }
    lua_settop(L, 0);
    return 0;
}

// The number of users found.
inline int ReadPrefs(uint8_t const* data, size_t size) {
    return static_cast<int>(ReadPrefsInput(data, size));
}

struct TReader {
    char const* name;
    // Returns what the replaying test checks against `most`: 0 for most readers.
    int (*read)(uint8_t const*, size_t);
    int most = 0;
    // Its seeds read without a debug line. A level's set-up and a restaurant's settings also
    // load art and scripts that the files name and the scratch game lacks, and say so.
    bool quietSeeds = true;
};

// The fuzz targets by name; fuzz/corpus/NAME and fuzz/crashes/NAME belong to the one named.
inline std::vector<TReader> const& Readers() {
    static std::vector<TReader> const sReaders = {
        // The preferences reader stops at a user beyond the last slot.
        {"prefs", ReadPrefs, static_cast<int>(TPrefs::kMaxSlot)},
        {"xml", ReadXml},         {"zxml", ReadZxml},
        {"strings", ReadStrings}, {"archive", ReadArchive}, {"font", ReadFont},
        {"animation", ReadAnimation}, {"png", ReadPng},     {"jpeg", ReadJpeg},
        {"ogg", ReadOgg},         {"particles", ReadParticles}, {"lua", ReadLua},
        // The game's readers (game_readers.h).
        {"mprecords", ReadMpRecord}, {"link", ReadLinkFrames}, {"hiscores", ReadHiscores},
        {"eventlog", ReadEventLogSetting}, {"peer", ReadPeerStream},
        // The game's data files and profile, in a running game (game_file_readers.h).
        {"level", ReadLevel, 0, false}, {"restaurant", ReadRestaurant, 0, false},
        {"customers", ReadCustomers},  {"profile", ReadProfile},
    };
    return sReaders;
}

inline TReader const* FindReader(std::string const& name) {
    for (TReader const& reader : Readers()) {
        if (name == reader.name) {
            return &reader;
        }
    }
    return nullptr;
}

}  // namespace qzfuzz
