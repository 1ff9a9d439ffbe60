// The people of the asset folder checked on the committed files, through the engine's
// readers: the customers' and the waitress's animations (frames, anchors, script functions),
// their sheets' tint colours, the clothing colour tables, the practice offers, the chef's
// script, the sounds, the tutorial and the folder's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "files/string_table.h"
#include "graphics/animated_texture.h"
#include "graphics/image_file.h"
#include "lua/lua_compat.h"
#include "lua/lua_table.h"
#include "lua/script.h"

namespace {

using assetcheck::kRestaurant;
using assetcheck::Parsed;
using assetcheck::TPicture;

// Ends in a slash, so a stem such as "yoz_top1/top1" plus an extension can be appended directly.
std::string const kPaperdoll = "downloads/_default/paperdoll/";

// Each name must be a function in a customer graphic's script. The test also runs it, so adding a
// name here checks both that it exists and that the frames it shows are in range.
std::vector<std::string> const kCustomerFunctions = {
    "Stand",       "StandUnhappy", "StandMad",     "StandRollover", "ReadMenu",
    "CallWaiter",  "Eat",          "Idle",         "IdleSad",       "PreFood",
    "Leave1",      "Leave2",       "Ditch1",       "SitAngry",      "BuzzLeftMad",
    "BuzzRightMad", "BuzzUpMad",   "BuzzDownMad",  "LeanIn",        "CameraSmile",
    "Drink",       "StarStruck"};
// Asked of "mom_female" only, on top of the common customer list.
std::vector<std::string> const kBabyFunctions = {"ReadMenu_Baby", "CallWaiter_Baby",
                                                  "Eat_Baby",      "Idle_Baby",
                                                  "IdleSad_Baby",  "PreFood_Baby",
                                                  "StarStruck_Baby", "Drink_Baby",
                                                  "SitAngry_Baby"};
// These are run on the base and on each clothing layer, and the frame lists must match. A name
// added here therefore has to exist in every layer's script as well.
std::vector<std::string> const kWaitressFunctions = {
    "IdleForward",        "OneHandForward",        "TwoHandForward",
    "WalkForward",        "WalkSideways",          "WalkBackward",
    "OneHandWalkForward", "OneHandWalkSideways",   "OneHandWalkBackward",
    "TwoHandWalkForward", "TwoHandWalkSideways",   "TwoHandWalkBackward",
    "Idle1",              "Idle2",                 "Idle3",
    "TransToIdleForwardUpper", "Podium",           "PodiumDone",
    "Phone"};
// Stems are "folder/file" below kPaperdoll, without extension. The sizes of this set and the
// alternative one (6 + 5) give the least number of item folders the layer test accepts, and both
// sets must stay disjoint from the grandmother's.
std::vector<std::string> const kDefaultSet = {"yoz_shoes1/shoes1", "yoz_bottom1/bottom1",
                                              "yoz_top1/top1",     "yoz_apron1/apron1",
                                              "yoz_face1/face1",   "yoz_hair1/hair1"};
std::vector<std::string> const kAlternativeSet = {"yoz_shoes2/shoes2", "yoz_bottom2/bottom2",
                                                  "yoz_top2/top2", "yoz_face3/face3",
                                                  "yoz_hair5/hair5"};
// The grandmother's outfit, on the waitress's base.
std::vector<std::string> const kGrandmaSet = {"yoz_face8/face8", "yoz_hair12/hair12",
                                              "yoz_shoes12/shoes12", "yoz_bottom13/bottom13",
                                              "yoz_top16/top16"};
// The colours the paper doll's default tables name.
std::vector<std::string> const kTableColours = {
    "default_shoes", "default_pants", "default_top", "default_apron", "default_face",
    "default_hair",  "lightgreen",    "lightbrown",  "skin_01",       "skin_02", "black"};

// A Lua state with the animation-script library's functions recorded instead of played:
// delay() and frames() append to the globals `trace_delay` and `trace_frames`.
class TScriptProbe {
public:
    TScriptProbe() : L(luaL_newstate()) {
        luaL_openlibs(L);
        Run("trace_frames = {}; trace_delay = 0;"
            "function delay(ms) trace_delay = ms end;"
            "function frames(list) for i = 1, table.getn(list) do "
            "  table.insert(trace_frames, list[i]) end end;"
            "function loop(n, list) for i = 1, n do frames(list) end end;");
    }
    // The probe owns the Lua state. The tests create each probe as a local and never copy it, so
    // the state is closed once.
    ~TScriptProbe() { lua_close(L); }

    // Compiles and runs a chunk in the shared state, so the globals it sets stay for later calls.
    // Loading and calling each leave one message on the stack when they fail; it is copied before
    // the pop, because Lua may free the string afterwards. An error value that is not text is
    // stored as "error".
    bool Run(std::string const& text) {
        if (luaL_loadbuffer(L, text.data(), text.size(), "probe") != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            mError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
            lua_pop(L, 1);
            return false;
        }
        return true;
    }

    // Pops what it pushed, so the stack is as deep after the call as before. A name that was never
    // set reads as nil and gives false.
    bool IsFunction(std::string const& name) {
        lua_getglobal(L, name.c_str());
        bool is = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return is;
    }

    // A global that is missing or not a number gives -1, so a caller's test for a positive value
    // fails for it. Lua also counts a numeric string as a number here.
    double Number(char const* name) {
        lua_getglobal(L, name);
        double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1;
        lua_pop(L, 1);
        return value;
    }

    // The frames a function shows, by 1-based number, when it runs to its end; functions
    // that loop for ever are stopped by a hook after many instructions.
    std::vector<int> FramesOf(std::string const& function) {
        // Clears what the script's own loading or an earlier call recorded; otherwise those frames
        // would be credited to this function.
        Run("trace_frames = {}");
        // The hook fires after 200000 virtual machine instructions and raises a Lua error, which
        // the protected call in Run catches. The frames recorded until then stay in the global
        // table, so an endless animation still yields a long list.
        lua_sethook(L, [](lua_State* s, lua_Debug*) { luaL_error(s, "endless"); },
                    LUA_MASKCOUNT, 200000);
        // The result is ignored on purpose, since being stopped by the hook is normal here. A name
        // that is not a function also fails quietly and gives an empty list, which is why the
        // tests check IsFunction separately.
        Run(function + "()");
        // Without this the hook would stay set and could interrupt later, unrelated chunks in the
        // same state.
        lua_sethook(L, nullptr, 0, 0);
        std::vector<int> out;
        lua_getglobal(L, "trace_frames");
        // The trace table stays on top of the stack throughout. Each value is pushed above it and
        // popped again, so index -1 means the table at the start of every round.
        for (int i = 1; i <= int(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            out.push_back(int(lua_tonumber(L, -1)));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    // Whether the function returns (rather than looping for ever).
    bool Finishes(std::string const& function) {
        // Uses the same instruction limit as FramesOf, but here the outcome counts. Any error
        // gives false, so a missing function or a run-time fault is reported as not finishing,
        // just like an endless loop.
        lua_sethook(L, [](lua_State* s, lua_Debug*) { luaL_error(s, "endless"); },
                    LUA_MASKCOUNT, 200000);
        bool done = Run(function + "()");
        lua_sethook(L, nullptr, 0, 0);
        return done;
    }

    // Text of the latest failure. A successful Run does not clear it, so it is meaningful only
    // right after Run returned false.
    std::string mError;
    lua_State* L;
};

// The customer graphics the customer types name.
std::set<std::string> CustomerGraphics() {
    std::set<std::string> graphics;
    auto doc = assetcheck::ParseAsset("config/customer.xml");
    for (auto const& type : assetcheck::Children(doc ? doc->GetChild("dataroot") : nullptr,
                                                 "customer")) {
        for (auto const& child : assetcheck::Children(type.second)) {
            // A prefix test: rfind with start 0 can match only at the beginning. It takes both
            // "graphicType" and the numbered "graphicOverride" elements, and the set drops
            // graphics shared between types.
            if (child.first.rfind("graphic", 0) == 0) {
                graphics.insert(assetcheck::Content(child.second));
            }
        }
    }
    return graphics;
}

// Each type's interaction kind and its graphics by slot ("graphicType" fills every slot, as
// the settings read it).
struct TTypeArt {
    std::string id;
    // Stays 0 when the type has no such element, and 0 is none of the kinds the tests look for.
    int interaction = 0;
    // Always six entries, so slots 0 and 1 can be read without a size check. A slot nothing has
    // filled holds an empty string.
    std::vector<std::string> slots = std::vector<std::string>(6);
};

std::vector<TTypeArt> TypeArt() {
    std::vector<TTypeArt> types;
    auto doc = assetcheck::ParseAsset("config/customer.xml");
    for (auto const& type : assetcheck::Children(doc ? doc->GetChild("dataroot") : nullptr,
                                                 "customer")) {
        TTypeArt art;
        // Elements are applied in the order Children gives them, so an override counts only if it
        // comes after "graphicType", which overwrites all six slots.
        for (auto const& child : assetcheck::Children(type.second)) {
            std::string text = assetcheck::Content(child.second);
            if (child.first == "id") {
                art.id = text;
            } else if (child.first == "interaction") {
                art.interaction = std::atoi(text.c_str());
            } else if (child.first == "graphicType") {
                std::fill(art.slots.begin(), art.slots.end(), text);
            } else if (child.first.rfind("graphicOverride", 0) == 0 && !text.empty()) {
                // 15 is the length of "graphicOverride", so atoi reads the digits behind it:
                // "graphicOverride3" gives 3 and sets slots[2]. A name without digits gives 0 and
                // is dropped by the range check, as is anything above 6.
                int slot = std::atoi(child.first.c_str() + 15);
                if (slot >= 1 && slot <= 6) {
                    art.slots[slot - 1] = text;
                }
            }
        }
        types.push_back(art);
    }
    return types;
}

// The figures a flirt (4, 5), celebrity (3) or prima donna (7) type wears: the party turns them
// towards their target by name, so every direction must be there.
std::set<std::string> ShowyGraphics() {
    // Collects whole slot lists, so a graphic counts as showy even if only one slot of one such
    // type wears it. The caller uses the set to decide which figures need the direction functions.
    std::set<std::string> showy;
    for (TTypeArt const& t : TypeArt()) {
        if (t.interaction == 3 || t.interaction == 4 || t.interaction == 5 ||
            t.interaction == 7) {
            showy.insert(t.slots.begin(), t.slots.end());
        }
    }
    return showy;
}

class People : public assetcheck::RealAssets {};

TEST_F(People, EveryCustomerGraphicHasItsArtAnchorsAndAnimations) {
    std::set<std::string> graphics = CustomerGraphics();
    // Guards the loop below, which would pass without checking anything if the configuration gave
    // no graphics.
    ASSERT_GE(graphics.size(), 4u);
    graphics.insert("mom_female");  // the start-up preloader names her baby
    std::set<std::string> const showy = ShowyGraphics();
    EXPECT_FALSE(showy.empty()) << "no type flirts or shoots stars";
    // Running maxima over the frames of all figures, compared with the scratch picture after the
    // loop.
    int largestW = 0, largestH = 0;
    for (std::string const& g : graphics) {
        SCOPED_TRACE(g);
        std::string folder = "customers/default/" + g + "/";
        for (char const* file : {"anim.anm", "anim.png", "legs_base.png", "legs_tint.png"}) {
            EXPECT_TRUE(assetcheck::Exists(folder + file)) << file;
        }
        auto anim = Parsed(folder + "anim.anm");
        // An ASSERT leaves the whole test, not just this round: the figures after an unreadable
        // one are not checked in that run.
        ASSERT_TRUE(anim);
        std::vector<std::string> anchors = {"sit_offset", "smoke", "menu", "cup", "legs"};
        if (g == "mom_female") {
            anchors.push_back("baby");
        }
        // Only frame 0 is asked for its anchors here, unlike the waitress's base, where every
        // frame needs them.
        for (std::string const& a : anchors) {
            int x = 0, y = 0;
            EXPECT_TRUE(anim->GetAnchorPoint(0, str(a.c_str()), &x, &y)) << a;
            if (a == "legs") {
                EXPECT_FALSE(x == 0 && y == 0) << "legs at (0, 0) are never drawn";
            }
        }
        for (int i = 0; i < anim->GetNumFrames(); ++i) {
            TRect r = anim->GetFrameRect(i);
            EXPECT_LE(r.right - r.left, 128) << "frame " << i;
            EXPECT_LE(r.bottom - r.top, 192) << "frame " << i;
            largestW = std::max(largestW, int(r.right - r.left));
            largestH = std::max(largestH, int(r.bottom - r.top));
        }
        // A new probe for each figure, so that functions defined by one script cannot hide their
        // absence in the next.
        TScriptProbe probe;
        ASSERT_TRUE(probe.Run(anim->GetScript().c_str())) << probe.mError;
        std::vector<std::string> wanted = kCustomerFunctions;
        if (g == "mom_female") {
            wanted.insert(wanted.end(), kBabyFunctions.begin(), kBabyFunctions.end());
        }
        // Adds eight names, two for each direction, such as "FlirtLeft" and "ShootStarsLeft".
        // Other figures may lack them.
        if (showy.count(g)) {
            for (char const* side : {"Left", "Right", "Up", "Down"}) {
                wanted.push_back(std::string("Flirt") + side);
                wanted.push_back(std::string("ShootStars") + side);
            }
        }
        for (std::string const& f : wanted) {
            EXPECT_TRUE(probe.IsFunction(f)) << f;
            for (int frame : probe.FramesOf(f)) {
                // Scripts count frames from 1 while GetFrameRect counts from 0, so script frame n
                // is rectangle n - 1 and the highest legal number equals GetNumFrames().
                EXPECT_TRUE(frame >= 1 && frame <= anim->GetNumFrames()) << f << " " << frame;
            }
        }
        // A leaving figure vanishes when its animation ends: the walks out must end.
        for (char const* leaving : {"Leave1", "Leave2", "Ditch1"}) {
            EXPECT_TRUE(probe.Finishes(leaving)) << leaving << " never ends";
        }
    }
    assetcheck::TPngSize scratch = assetcheck::PngSize(assetcheck::AssetPath(
        "customers/scratchanim.png"));
    ASSERT_TRUE(scratch.ok);
    // Width and height are compared separately, because the widest and the tallest frame may
    // belong to different figures.
    EXPECT_GE(scratch.width, largestW);
    EXPECT_GE(scratch.height, largestH);
    TPicture picture("customers/scratchanim.png");
    ASSERT_TRUE(picture.pixels);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Byte 3 of a pixel is its alpha. The first visible pixel ends the test, which avoids
            // one message for every pixel.
            ASSERT_EQ(picture.At(x, y)[3], 0) << "the scratch is not transparent at " << x;
        }
    }

    // The graphics the party code looks for by name: the lovebirds hold hands only when the
    // second of a pair wears "lovebird" too; photos want a "tourist"; a "kid_" never drinks.
    bool tourist = false, kid = false, pair = false;
    for (TTypeArt const& t : TypeArt()) {
        SCOPED_TRACE(t.id);
        // "tourist" and "kid_" may stand anywhere in the name, whereas "lovebird" below has to be
        // at its start, where find returns 0.
        for (std::string const& g : t.slots) {
            tourist = tourist || g.find("tourist") != std::string::npos;
            kid = kid || g.find("kid_") != std::string::npos;
        }
        if (t.interaction == 2) {
            pair = true;
            EXPECT_EQ(t.slots[0].find("lovebird"), 0u) << t.slots[0];
            EXPECT_EQ(t.slots[1].find("lovebird"), 0u) << t.slots[1];
            // A lone "graphicType" puts the same name in both slots and fails here, so a pair
            // needs at least one override for slot 1 or 2.
            EXPECT_NE(t.slots[0], t.slots[1]) << "a pair wears two figures";
        }
        if (t.interaction == 6) {
            EXPECT_EQ(t.slots[0], "mom_female") << "the baby comes from her \"baby\" anchor";
        }
    }
    EXPECT_TRUE(tourist) << "no type wears a \"tourist\" graphic";
    EXPECT_TRUE(kid) << "no type wears a \"kid_\" graphic";
    EXPECT_TRUE(pair) << "no lovebird type";

    auto baby = Parsed("customers/default/mom_female/baby.anm");
    ASSERT_TRUE(baby);
    TScriptProbe probe;
    ASSERT_TRUE(probe.Run(baby->GetScript().c_str()));
    // Only the presence of the two functions is checked; they are not run, so their frame numbers
    // are not covered.
    EXPECT_TRUE(probe.IsFunction("Happy") && probe.IsFunction("Sad"));
    for (char const* image : {"baby_base.png", "baby_tint.png"}) {
        EXPECT_TRUE(assetcheck::Exists(std::string("customers/default/mom_female/") + image));
    }
}

// Samples frame 0 of each sheet and sorts its opaque pixels into key, dark and skin, then compares
// the counts with shares of the opaque total. Pixels are stored blue, green, red, alpha. The three
// classes cannot overlap: key needs green highest, dark excludes key, and skin needs red above 120
// and above green.
TEST_F(People, CustomerSheetsTintTheClothesAndKeepSkinAndOutlinesOutOfTheKey) {
    for (std::string const& g : CustomerGraphics()) {
        SCOPED_TRACE(g);
        std::string folder = "customers/default/" + g + "/";
        auto anim = Parsed(folder + "anim.anm");
        ASSERT_TRUE(anim);
        TPicture sheet(folder + "anim.png");
        ASSERT_TRUE(sheet.pixels);
        // Frame 0: the clothes are keyed, the face and the outline are not.
        TRect r = anim->GetFrameRect(0);
        int keyed = 0, opaque = 0, dark = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                unsigned char const* p = sheet.At(x, y);
                // Soft edge pixels blend with the background, so they are left out of both the
                // counts and the total.
                if (p[3] < 255) {
                    continue;
                }
                ++opaque;
                // Green has to be strictly the largest channel. Blue 40, green 200, red 60 is key;
                // a grey of 100, 100, 100 is not.
                bool key = p[1] > p[2] && p[1] > p[0];
                keyed += key;
                // An outline pixel must have every channel below 70. A very dark green still
                // counts as key and not as outline, so a greenish outline lowers this count.
                dark += !key && p[0] < 70 && p[1] < 70 && p[2] < 70;
            }
        }
        // With 2400 opaque pixels, the bounds here and below ask for 301 to 1599 keyed, at least
        // 121 dark and at least 241 skin pixels. An empty frame fails as well, because 0 is not
        // greater than 0.
        EXPECT_GT(keyed, opaque / 8) << "too little of the figure takes the colour";
        EXPECT_LT(keyed, opaque * 2 / 3) << "the figure is almost all key";
        EXPECT_GT(dark, opaque / 20) << "the outline is missing or keyed";
        // Faces and arms are painted in skin tones, outside the key.
        int skin = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                unsigned char const* p = sheet.At(x, y);
                // Skin means red above green above blue, with red over 120: blue 140, green 180,
                // red 230 counts.
                skin += p[3] == 255 && p[2] > 120 && p[2] > p[1] && p[1] > p[0];
            }
        }
        EXPECT_GT(skin, opaque / 10) << "no skin outside the key";
    }
}

struct TLayer {
    std::string file;
    std::unique_ptr<TAnimatedTexture> anim;
};

// The base sets the standard: its functions, frames and anchors are checked first, then each
// clothing layer is compared with it. Layers are drawn over the base, so a frame number must
// select the same rectangle and the same pose in every file.
TEST_F(People, TheWaitressAndEveryClothingLayerShareFramesAnchorsAndNames) {
    auto base = Parsed(kPaperdoll + "yoz_base/base.anm");
    ASSERT_TRUE(base);
    EXPECT_TRUE(assetcheck::Exists(kPaperdoll + "yoz_base/base.png"));
    TScriptProbe probe;
    ASSERT_TRUE(probe.Run(base->GetScript().c_str())) << probe.mError;
    for (std::string const& f : kWaitressFunctions) {
        EXPECT_TRUE(probe.IsFunction(f)) << f;
        for (int frame : probe.FramesOf(f)) {
            EXPECT_TRUE(frame >= 1 && frame <= base->GetNumFrames()) << f << " " << frame;
        }
    }
    // The first animation shows at least three frames; the head shot shows frame 2.
    std::vector<int> idle = probe.FramesOf("IdleForward");
    EXPECT_GE(std::set<int>(idle.begin(), idle.end()).size(), 3u);
    // The 3 is a script number counted from 1; it is the frame the head shot knows as 2, counted
    // from 0.
    EXPECT_NE(std::find(idle.begin(), idle.end(), 3), idle.end());
    // It plays once: the waitress's idles wait for it to end.
    EXPECT_TRUE(probe.Finishes("IdleForward")) << "\"IdleForward\" never ends";
    for (int i = 0; i < base->GetNumFrames(); ++i) {
        for (char const* a : {"hand1", "hand2", "shadow"}) {
            int x = 0, y = 0;
            EXPECT_TRUE(base->GetAnchorPoint(i, a, &x, &y)) << a << " in frame " << i;
        }
    }
    // The walks loop: each cycle's last frame leads back to its first.
    for (char const* walk : {"WalkForward", "WalkSideways", "WalkBackward"}) {
        std::vector<int> frames = probe.FramesOf(walk);
        // An endless walk is cut off by the hook with far more than eight frames recorded, while a
        // walk showing four frames once stays below the limit.
        ASSERT_GE(frames.size(), 8u) << walk << " does not loop";
        // Expects a cycle of four: in 5, 6, 7, 8, 5, 6, 7, 8 the entries at 0 and 4 are both 5.
        EXPECT_EQ(frames[0], frames[4]) << walk;
    }

    // Every item folder: the two first sets and the wardrobe's clothes alike.
    std::vector<std::string> names = assetcheck::PaperdollItems();
    // At least 11 items have to be found, so an empty listing cannot let the loop below pass
    // unchecked.
    ASSERT_GE(names.size(), kDefaultSet.size() + kAlternativeSet.size());
    for (std::string const& stem : names) {
        SCOPED_TRACE(stem);
        std::string file = kPaperdoll + stem + ".anm";
        auto layer = Parsed(file);
        ASSERT_TRUE(layer);
        // For "yoz_top1/top1" the leaf is "top1" and the folder "yoz_top1", so the sheet looked
        // for is "yoz_top1/top1.png".
        std::string leaf = stem.substr(stem.find('/') + 1);
        EXPECT_TRUE(assetcheck::Exists(kPaperdoll + stem.substr(0, stem.find('/')) + "/" +
                                       leaf + ".png"));
        // Has to stop the test on a mismatch, because the loop below uses the base's frame count
        // to index the layer.
        ASSERT_EQ(layer->GetNumFrames(), base->GetNumFrames());
        // Drawn on the base's canvas: no offset, the same frames.
        EXPECT_EQ(layer->GetAnimation().regX, base->GetAnimation().regX);
        EXPECT_EQ(layer->GetAnimation().regY, base->GetAnimation().regY);
        for (int i = 0; i < base->GetNumFrames(); ++i) {
            TRect a = layer->GetFrameRect(i), b = base->GetFrameRect(i);
            EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                        a.bottom == b.bottom)
                << "frame " << i;
            TPoint p = layer->GetRegistrationPoint(i), q = base->GetRegistrationPoint(i);
            EXPECT_TRUE(p.x == q.x && p.y == q.y) << "frame " << i;
        }
        TScriptProbe layerProbe;
        ASSERT_TRUE(layerProbe.Run(layer->GetScript().c_str()));
        for (std::string const& f : kWaitressFunctions) {
            // Endless functions are compared by their cut-off lists. These agree only if both
            // scripts spend the same number of instructions per frame, so a layer should use the
            // same script code as the base and not merely show the same frames.
            EXPECT_EQ(layerProbe.FramesOf(f), probe.FramesOf(f)) << f;
        }
        EXPECT_TRUE(layerProbe.Finishes("IdleForward")) << "\"IdleForward\" never ends";
    }
}

TEST_F(People, TheWaitressSheetsPaintTheirTintInTheMaskShades) {
    // A mask shade has red and blue within 44 of each other and green at least 3 away from red.
    // Red 200, green 150, blue 210 passes; pure grey fails for lack of a green difference, and red
    // 230, green 180, blue 140 fails because red and blue are 90 apart.
    auto isMask = [](unsigned char const* p) {
        int r = p[2], g = p[1], b = p[0];
        return std::abs(r - b) <= 44 && std::abs(r - g) >= 3;
    };
    std::vector<std::string> sheets = assetcheck::PaperdollItems();
    // The listing is used for the clothes, so the base is added by hand to have its own sheet
    // measured too.
    sheets.push_back("yoz_base/base");
    for (std::string const& stem : sheets) {
        SCOPED_TRACE(stem);
        TPicture sheet(kPaperdoll + stem + ".png");
        ASSERT_TRUE(sheet.pixels);
        int opaque = 0, masked = 0;
        for (int y = 0; y < sheet.height; ++y) {
            for (int x = 0; x < sheet.width; ++x) {
                unsigned char const* p = sheet.At(x, y);
                if (p[3] == 255) {
                    ++opaque;
                    masked += isMask(p);
                }
            }
        }
        ASSERT_GT(opaque, 0);
        // Measured over the whole sheet, not one frame: of 900 opaque pixels at least 301 must be
        // mask shades.
        EXPECT_GT(masked, opaque / 3) << "too little of the layer takes its colour";
    }
}

// "name,r,g,b" records after a header; false when a record is not LF-ended or holds a CR.
bool ReadCsv(std::string const& name, std::vector<std::vector<std::string>>* records) {
    std::string text = qztest::ReadWholeFile(assetcheck::AssetPath(name));
    // Checks the text as a whole before splitting it, so on failure nothing has been added to the
    // records. An empty text is refused too, which also keeps back() valid.
    if (text.empty() || text.back() != '\n' || text.find('\r') != std::string::npos) {
        return false;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string field;
        // getline yields no field after a final comma, so one more comma is added to keep an empty
        // last cell: "x,1," becomes "x,1,,", giving "x", "1" and "". A blank line gives one empty
        // field, so each record has an element 0. Quotes have no special meaning.
        std::istringstream cells(line + ",");
        while (std::getline(cells, field, ',')) {
            fields.push_back(field);
        }
        records->push_back(fields);
    }
    return true;
}

std::map<std::string, std::vector<int>> ClothingColours() {
    std::vector<std::vector<std::string>> records;
    std::map<std::string, std::vector<int>> colours;
    if (!ReadCsv("config/clothingcolors.csv", &records)) {
        return colours;
    }
    // Starts at 1 to pass over the header. Rows with fewer than four cells are skipped, a repeated
    // name keeps its last row, and atoi turns text that is not a number into 0.
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i].size() >= 4) {
            colours[records[i][0]] = {atoi(records[i][1].c_str()), atoi(records[i][2].c_str()),
                                      atoi(records[i][3].c_str())};
        }
    }
    return colours;
}

TEST_F(People, ClothingColoursNameEveryColourInUseAndTheRivalsSkinIsTheDefaultFace) {
    std::map<std::string, std::vector<int>> colours = ClothingColours();
    ASSERT_FALSE(colours.empty()) << "config/clothingcolors.csv is unreadable or not LF-ended";
    for (std::string const& name : kTableColours) {
        EXPECT_EQ(colours.count(name), 1u) << name;
    }
    for (auto const& c : colours) {
        for (int v : c.second) {
            EXPECT_TRUE(v >= 0 && v <= 255) << c.first;
        }
    }
    // Indexing a map inserts an empty entry for an unknown name, so two missing colours would
    // compare equal. Both names are in kTableColours, so the count check above reports that case
    // first; the range check also runs before any such entry can appear.
    EXPECT_EQ(colours["skin_02"], colours["default_face"]);
    // The grandmother wears the waitress's base, whose frames are cached by file and frame:
    // her face must take the waitress's colour and her clothes none of the others' files.
    for (char const* name : {"grandma_skin", "grandma_shoes", "grandma_bottom", "grandma_top"}) {
        EXPECT_EQ(colours.count(name), 1u) << name;
    }
    EXPECT_EQ(colours["grandma_skin"], colours["default_face"]);
    std::set<std::string> others(kDefaultSet.begin(), kDefaultSet.end());
    others.insert(kAlternativeSet.begin(), kAlternativeSet.end());
    for (std::string const& stem : kGrandmaSet) {
        EXPECT_EQ(others.count(stem), 0u) << stem << " is shared with the waitress's clothes";
    }

    // The package's items are the clothing files, its colours the catalogue's.
    std::vector<std::vector<std::string>> package;
    ASSERT_TRUE(ReadCsv(kPaperdoll + "yoz_colors.csv", &package));
    // The header and at least one colour row are needed, or the two loops below would have nothing
    // to check.
    ASSERT_GE(package.size(), 2u);
    // The header row lists the items from its second cell on, and each later row starts with a
    // colour name. An item "top1" has to exist as "yoz_top1/top1.anm".
    for (size_t i = 1; i < package[0].size(); ++i) {
        std::string item = package[0][i];
        EXPECT_TRUE(assetcheck::Exists(kPaperdoll + "yoz_" + item + "/" + item + ".anm")) << item;
    }
    for (size_t r = 1; r < package.size(); ++r) {
        EXPECT_EQ(colours.count(package[r][0]), 1u) << package[r][0];
    }
}

TEST_F(People, PracticeRivalsWearOnlyTheAlternativeSetAndEveryOfferHasItsPicture) {
    auto doc = assetcheck::ParseAsset("config/practice.xml");
    ASSERT_TRUE(doc);
    TXmlNode* choices = doc->GetChild("choices");
    ASSERT_TRUE(choices);
    std::map<std::string, std::vector<int>> colours = ClothingColours();
    // Item names as the configuration writes them, without the "yoz_" folder prefix that is added
    // when the file is looked up.
    std::set<std::string> alternative = {"shoes2", "bottom2", "top2", "face3", "hair5"};
    auto rivals = assetcheck::Children(choices->GetChild("waiter"));
    ASSERT_EQ(rivals.size(), 3u);
    for (auto const& rival : rivals) {
        EXPECT_EQ(assetcheck::Attr(rival.second->GetChild("model"), "name"), "yoz");
        int clothes = 0;
        // "apron" and "accessory" are included so that a rival wearing either is noticed: the
        // extra item raises the count above the five expected below.
        for (char const* slot : {"shoes", "bottom", "top", "apron", "face", "hair", "accessory"}) {
            TXmlNode* item = rival.second->GetChild(slot);
            if (!item) {
                continue;
            }
            ++clothes;
            std::string name = assetcheck::Attr(item, "name");
            EXPECT_EQ(alternative.count(name), 1u) << slot << " " << name;
            EXPECT_TRUE(assetcheck::Exists(kPaperdoll + "yoz_" + name + "/" + name + ".anm"));
            EXPECT_EQ(colours.count(assetcheck::Attr(item, "color")), 1u)
                << slot << " colour " << assetcheck::Attr(item, "color");
        }
        EXPECT_EQ(clothes, 5);
        EXPECT_EQ(assetcheck::Attr(rival.second->GetChild("face"), "color"), "skin_02");
        TXmlNode* tuning = rival.second->GetChild("tuning");
        ASSERT_TRUE(tuning);
        for (char const* a : {"speed", "reactiontime", "chaining", "drinks", "seating"}) {
            // atof gives 0 for text that is not a number, so a garbled value fails along with zero
            // and negative ones.
            EXPECT_GT(atof(assetcheck::Attr(tuning, a).c_str()), 0.0) << a;
        }
    }
    TXmlNode* first = choices->GetChild("choice1");
    ASSERT_TRUE(first);
    EXPECT_EQ(assetcheck::Attr(first, "type"), "waiter");
    std::set<std::string> icons;
    for (char letter : {'a', 'b', 'c'}) {
        TXmlNode* offer = first->GetChild(str::getFormatted("choice_%c", letter).c_str());
        ASSERT_TRUE(offer) << letter;
        icons.insert(assetcheck::Attr(offer, "icon"));
    }
    // Two offers sharing a picture would shrink the set. The check has to come before the loop
    // below, which adds the pictures of the other choices to the same set.
    EXPECT_EQ(icons.size(), 3u) << "each rival has a picture of her own";
    for (int k = 2; k <= 6; ++k) {
        SCOPED_TRACE(k);
        TXmlNode* point = choices->GetChild(str::getFormatted("choice%d", k).c_str());
        ASSERT_TRUE(point);
        TXmlNode* offer = point->GetChild("choice_a");
        ASSERT_TRUE(offer);
        std::string type = assetcheck::Attr(point, "type"), item = assetcheck::Attr(offer, "item");
        // A chair's item is a number from 1 to 4 and has no picture looked up here; the other
        // types name an upgrade picture in the restaurant's folder.
        if (type == "chair") {
            EXPECT_TRUE(atoi(item.c_str()) >= 1 && atoi(item.c_str()) <= 4) << item;
        } else {
            EXPECT_TRUE(type == "decor" || type == "counter") << type;
            EXPECT_TRUE(assetcheck::Exists(kRestaurant + "upgrades/" + item + ".png")) << item;
        }
        icons.insert(assetcheck::Attr(offer, "icon"));
    }
    for (std::string const& icon : icons) {
        EXPECT_TRUE(assetcheck::Exists(icon + ".png")) << icon;
    }
    TStringTable table;
    ASSERT_TRUE(table.LoadStringTable("strings.xml"));
    std::vector<std::string> keys = {"practiceopponenttitle"};
    for (char letter : {'a', 'b', 'c'}) {
        std::string key = std::string("practiceopponent_") + letter;
        keys.insert(keys.end(), {key, key + "_long", key + "_name"});
    }
    // Keeps whatever the lookups print to the error stream out of the test output. Nothing between
    // here and the release leaves the function, so the capture always ends.
    testing::internal::CaptureStderr();
    for (std::string const& key : keys) {
        // "#####" is the lookup result treated as a missing text. Ten keys are tried: the title
        // and three for each of the three rivals.
        EXPECT_NE(table.GetString(str(key.c_str()), "", "", "", "", ""), "#####") << key;
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(People, TheStaffHaveTheAnimationsTheirCodePlays) {
    // The drink server and the bus boy: upper and lower body apart, items drawn at the hands
    // of the upper body's current frame.
    auto upper = Parsed("people/busser/upper.anm");
    ASSERT_TRUE(upper) << "people/busser/upper.anm";
    for (int i = 0; i < upper->GetNumFrames(); ++i) {
        for (char const* hand : {"hand1", "hand2"}) {
            int x = 0, y = 0;
            EXPECT_TRUE(upper->GetAnchorPoint(i, hand, &x, &y)) << "frame " << i << " " << hand;
        }
    }
    struct TWanted {
        std::string file;
        std::vector<std::string> names;
    };
    std::string const T = "downloads/_default/restaurants/medieval/";
    // Maps each animation file to the functions its script must define. A row added here also gets
    // its functions run and their frames checked.
    std::vector<TWanted> const wanted = {
        {"people/busser/upper.anm",
         {"IdleForwardUpper", "ForwardUpper", "BackwardUpper", "SideUpper",
          "OneHandForwardUpper", "OneHandBackwardUpper", "OneHandSideUpperWalk",
          "TwoHandForwardUpper", "TwoHandBackwardUpper", "TwoHandSideUpperWalk",
          "OneHandIdleForwardUpper", "TwoHandIdleForwardUpper"}},
        {"people/busser/lower.anm",
         {"IdleForwardLower", "ForwardLower", "BackwardLower", "SideLower"}},
        {"people/busser/idle.anm", {"Idle1"}},
        {"people/hostess/idle.anm", {"DoAnim"}},
        {T + "people/hostess/idle.anm", {"DoAnim"}},
        {T + "people/entertainer/idle.anm", {"DoAnim"}},
        {T + "people/entertainer/idle2.anm", {"DoAnim"}},
    };
    for (TWanted const& w : wanted) {
        SCOPED_TRACE(w.file);
        auto anim = Parsed(w.file);
        ASSERT_TRUE(anim);
        TScriptProbe probe;
        ASSERT_TRUE(probe.Run(anim->GetScript().c_str())) << probe.mError;
        for (std::string const& f : w.names) {
            EXPECT_TRUE(probe.IsFunction(f)) << f;
            for (int frame : probe.FramesOf(f)) {
                EXPECT_TRUE(frame >= 1 && frame <= anim->GetNumFrames()) << f << " " << frame;
            }
        }
    }
}

TEST_F(People, TheChefStirsWhileVisibleAndTakesHisPaceFromTheSpeed) {
    auto setup = assetcheck::ParseAsset(kRestaurant + "setup.xml");
    ASSERT_TRUE(setup);
    std::string file = assetcheck::Attr(setup->GetChild("restaurant")->GetChild("chef"), "file");
    ASSERT_FALSE(file.empty());
    auto chef = Parsed(file + ".anm");
    ASSERT_TRUE(chef);
    TScriptProbe probe;
    ASSERT_TRUE(probe.Run(chef->GetScript().c_str())) << probe.mError;
    ASSERT_TRUE(probe.IsFunction("DoAnim"));
    // Read before DoAnim is ever called, so the value has to be set while the script loads. A
    // missing global reads as -1 and fails the check.
    double speed = probe.Number("gChefSpeed");
    ASSERT_GT(speed, 0) << "the cook reads gChefSpeed at construction";
    probe.Run("gChefVisible = 1;");
    std::vector<int> cooking = probe.FramesOf("DoAnim");
    // FramesOf clears the recorded frames but not the delay, so this must be read before the next
    // run overwrites it. Exact comparison works because the script is expected to hand the number
    // to delay() unchanged.
    EXPECT_EQ(probe.Number("trace_delay"), speed);
    probe.Run("gChefVisible = 0;");
    std::vector<int> resting = probe.FramesOf("DoAnim");
    ASSERT_FALSE(cooking.empty());
    ASSERT_FALSE(resting.empty());
    EXPECT_GT(std::set<int>(cooking.begin(), cooking.end()).size(), 3u) << "no cooking motion";
    // The same function must choose its frames by gChefVisible each time it is called, since only
    // that global changed between the two runs.
    EXPECT_NE(cooking, resting);
    // A faster oven: the game writes a smaller speed, the frames come quicker.
    probe.Run(str::getFormatted("gChefSpeed = %f;", 0.5 * speed).c_str());
    probe.FramesOf("DoAnim");
    EXPECT_EQ(probe.Number("trace_delay"), 0.5 * speed);
}

TEST_F(People, TheTutorialWalksThroughTheFirstLevel) {
    TScript script(nullptr);
    ASSERT_TRUE(script.RunScript("scripts/tutorial.lua"));
    // The test owns the table object. It is declared after the script and so is destroyed before
    // it.
    std::unique_ptr<TLuaTable> steps(script.GetGlobalTable("tutorial"));
    ASSERT_TRUE(steps);
    ASSERT_GE(steps->GetSize(), 1);
    TStringTable table;
    ASSERT_TRUE(table.LoadStringTable("strings.xml"));
    std::vector<int> actions, ids;
    testing::internal::CaptureStderr();
    // Lua lists count from 1, so the step numbers in the messages match the positions in the
    // script.
    for (int i = 1; i <= steps->GetSize(); ++i) {
        std::unique_ptr<TLuaTable> step(steps->GetTable(i));
        ASSERT_TRUE(step) << i;
        // A step without an action counts as 0, the wait for the first party, and one without an
        // actionID as -1.
        int action = int(step->GetNumber("action", 0));
        actions.push_back(action);
        ids.push_back(int(step->GetNumber("actionID", -1)));
        EXPECT_NE(action, 18) << "the computer never seats a party in the tutorial";
        EXPECT_NE(action, 26) << "a step waiting for the level's end forbids every pick-up";
        EXPECT_EQ(step->GetNumber("gameMode", 0), 0);
        std::string text = step->GetString("textName", "").c_str();
        EXPECT_NE(table.GetString(str(text.c_str()), "", "", "", "", ""), "#####") << text;
        double x = step->GetNumber("mX", -1), y = step->GetNumber("mY", -1);
        // Only the wait for the first party shows no box: nothing stands there yet.
        EXPECT_EQ(x < 0, action == 0) << "step " << i;
        if (x >= 0) {
            // The box is 300 x 124.
            EXPECT_TRUE(x - 150 >= 0 && x + 150 <= 800 && y - 62 >= 0 && y + 62 <= 600)
                << "the box of step " << i << " leaves the screen";
        }
        double ax = step->GetNumber("arrow1X", -1), ay = step->GetNumber("arrow1Y", -1);
        // Arrows are optional: a negative or missing arrow1X skips the check, which is also why
        // only the upper limit of ax is tested inside.
        if (ax >= 0) {
            EXPECT_TRUE(ax <= 800 && ay >= 0 && ay <= 600) << "arrow of step " << i;
        }
    }
    testing::internal::GetCapturedStderr();
    // Fixes the full sequence of 14 steps, so adding, removing or swapping a step in the script
    // means changing this list as well.
    EXPECT_EQ(actions, (std::vector<int>{0, 14, 1, 2, 3, 9, 4, 5, 6, 10, 7, 11, 12, 8}));
    // Table steps name the first table (0); the others any object.
    for (size_t i = 0; i < actions.size(); ++i) {
        bool table = actions[i] == 2 || actions[i] == 9 || actions[i] == 10 ||
                     actions[i] == 11 || actions[i] == 12;
        // Step 4 has action 2, a table step, and needs 0; step 1 has action 0 and needs -1, which
        // leaving out the actionID also gives.
        EXPECT_EQ(ids[i], table ? 0 : -1) << "step " << i + 1;
    }
}

TEST_F(People, TheAssetFolderStaysUnderFifteenMegabytes) {
    uintmax_t total = 0;
    for (auto const& entry :
         std::filesystem::recursive_directory_iterator(assetcheck::AssetPath(""))) {
        // Directories are walked but not counted; the sum is of file lengths, not of the disk
        // space they occupy.
        if (entry.is_regular_file()) {
            total += entry.file_size();
        }
    }
    // The limit is 15728640 bytes, and a folder of exactly that size already fails.
    EXPECT_LT(total, 15u * 1024 * 1024);
}

}  // namespace
