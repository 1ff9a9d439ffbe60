// Paper dolls on a window under Xvfb: the tint rule through locked textures, the demo's
// waitress dressed in both sets (sheets compared with untinted copies of the same files), the
// slot rules and fall-backs over broken files, and a small doll whose layer offsets, shadow,
// mirroring and bounding box can be read back in pixels. The dressed demo doll is saved as
// build/artifacts/paper_doll.png.
#include "people/paper_doll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "people/clothing.h"
#include "people/ram_animation.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "support/asset_files.h"
#include "support/manual_timer.h"
#include "support/test_display.h"
#include "support/test_platform.h"

namespace {

using qztest::TTestDisplay;
typedef boost::shared_ptr<TRamAnimation> TRamRef;
typedef boost::shared_ptr<TTexture> TTextureRef;
typedef TPaperDoll D;

// The path is relative to the asset root and ends in a slash, so the tests can append folder names
// like "yoz_base/base.anm" directly.
std::string const kDoll = "downloads/_default/paperdoll/";

// A str may hand back a null c_str(), and building a std::string from a null pointer is undefined,
// so null becomes the empty string here.
std::string S(str const& s) { return s.c_str() ? s.c_str() : ""; }

// A pixel takes the tint when red and blue are close together and green stands apart from red.
// (100, 97, 100) is just inside with a green distance of 3, (100, 98, 100) just outside with 2.
// (200, 10, 150) fails because red and blue differ by 50.
bool IsMask(TColor32 p) {
    int r = p.Red(), g = p.Green(), b = p.Blue();
    return std::abs(r - b) <= 44 && std::abs(r - g) >= 3;
}

// The tint rule worked out independently of the code under test.
TColor32 Tinted(TColor32 p, TColor c) {
    if (!IsMask(p)) {
        return p;
    }
    // Only red supplies the brightness of a masked pixel, and green and blue are replaced
    // altogether. Red 200 with a colour component of 0.5 gives about 100.
    float k = float(p.Red()) / 255.0f;
    auto channel = [k](float v) {
        float x = k * v * 255.0f;
        // The clamp comes before the cast because converting an out-of-range float to unsigned
        // char is undefined. In-range values are truncated, not rounded, and since sheets are
        // compared for exact equality a change of rounding on either side would show up as wrong
        // pixels.
        return static_cast<unsigned char>(x <= 0 ? 0 : x >= 255 ? 255 : int(x));
    };
    return TColor32(channel(c.r), channel(c.g), channel(c.b), p.Alpha());
}

// Copies the texture row by row into a tightly packed vector, so that pixel (x, y) sits at y *
// width + x whatever the pitch. A texture that is null or cannot be locked records a test failure
// and yields an empty vector, so callers compare sizes before indexing.
std::vector<TColor32> Pixels(TTextureRef const& texture) {
    std::vector<TColor32> out;
    TColor32* pixels = nullptr;
    unsigned pitch = 0;
    if (!texture || !texture->Lock(&pixels, &pitch)) {
        ADD_FAILURE() << "the texture cannot be locked";
        return out;
    }
    for (unsigned y = 0; y < texture->GetHeight(); ++y) {
        for (unsigned x = 0; x < texture->GetWidth(); ++x) {
            // The pitch is counted in pixels, not bytes, since it is added to a TColor32 index.
            out.push_back(pixels[size_t(y) * pitch + x]);
        }
    }
    texture->Unlock();
    return out;
}

class PaperDollTest : public testing::Test {
protected:
    // Builds an asset folder of its own for the test out of copies of the real files, so tests may
    // overwrite or damage them without touching the source tree. The copies come before the
    // rescan, and the settings with their running game clock come last.
    void SetUp() override {
        namespace fs = std::filesystem;
        // The animation cache is static and outlives a fixture, so sheets left by an earlier test
        // could otherwise be found again here.
        TRamAnimation::ClearCache();
        std::string source = std::string(QZ_SOURCE_DIR) + "/assets/";
        std::string target = mPlatform.AssetPath("");
        fs::create_directories(target + "ui");
        fs::create_directories(target + "config");
        // Copying a directory creates just its last level, so the parents have to exist
        // beforehand.
        fs::create_directories(target + kDoll);
        fs::copy(source + kDoll, target + kDoll, fs::copy_options::recursive);
        fs::copy(source + "ui/dropshadow.png", target + "ui/dropshadow.png");
        fs::copy(source + "config/clothingcolors.csv", target + "config/clothingcolors.csv");
        fs::copy(source + "ramanimation.png", target + "ramanimation.png");
        qztest::TTestPlatform::Rescan();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        // The body's animation advances on this clock, and a stopped clock would hold it on one
        // frame.
        gSettings->mGameClock.Reset();
        gSettings->mGameClock.Start();
    }
    void TearDown() override {
        TRamAnimation::ClearCache();
        TClothing::Release();
        TSettings::DeleteSettings();
    }

    // The default set of the model, base first, as the waitress's dressing does it.
    static void Dress(TPaperDoll& doll, char const* model, bool alternative, int instance) {
        // The colour of the face slot is used for the body as well. An empty default item is
        // passed on like any other and leaves its slot empty. The instance goes into the sheet
        // names, so dolls dressed under different instances do not tint each other's sheets.
        doll.LoadBaseAnim(model, D::GetDefaultColor(D::kFace, model, alternative), instance);
        for (int slot = 0; slot < D::kNumClothingItems; ++slot) {
            D::EClothingItems s = D::EClothingItems(slot);
            doll.PutOnClothing(s, D::GetDefaultClothing(s, model, alternative), model,
                               D::GetDefaultColor(s, model, alternative), instance, alternative);
        }
    }

    // The sheet of the file as it is on disk: loaded under an instance no doll uses.
    static std::vector<TColor32> RawSheet(str file) {
        // The instance becomes part of the texture name, as in "base.png?2,slow", so 999 gets a
        // sheet separate from the tinted ones. Sharing a sheet with a doll would compare tinted
        // pixels with themselves.
        TRamRef raw = TRamAnimation::Create(file, D::TextureName(file, 999), 0, "");
        EXPECT_TRUE(raw->GetSheet()) << S(file);
        return Pixels(raw->GetSheet());
    }

    // The animation's sheet is the file's sheet tinted with the colour, pixel for pixel, and
    // the art has tintable pixels to show it.
    static void ExpectTintedSheet(TRamRef const& animation, char const* colour) {
        ASSERT_TRUE(animation);
        SCOPED_TRACE(S(animation->GetAnimationFile()) + " in " + colour);
        std::vector<TColor32> raw = RawSheet(animation->GetAnimationFile());
        std::vector<TColor32> tinted = Pixels(animation->GetSheet());
        ASSERT_EQ(raw.size(), tinted.size());
        TColor c = gClothing->GetColor(colour);
        // A negative red component would mean that the colour name was not found, and the
        // comparison below would then prove nothing.
        ASSERT_GE(c.r, 0.0f);
        int masked = 0, wrong = 0;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Transparent pixels are left out of this count, since they would not show the tint.
            // The count of wrong pixels takes them in, because every pixel must match whatever its
            // alpha.
            masked += IsMask(raw[i]) && raw[i].Alpha() > 0 ? 1 : 0;
            wrong += tinted[i].value != Tinted(raw[i], c).value ? 1 : 0;
        }
        EXPECT_GT(masked, 100);
        EXPECT_EQ(wrong, 0);
    }

    static void ExpectUntintedSheet(TRamRef const& animation) {
        ASSERT_TRUE(animation);
        std::vector<TColor32> raw = RawSheet(animation->GetAnimationFile());
        std::vector<TColor32> sheet = Pixels(animation->GetSheet());
        ASSERT_EQ(raw.size(), sheet.size());
        // Compared as one boolean, so a mismatch reports the file's name and not the contents of
        // two whole sheets.
        EXPECT_TRUE(raw == std::vector<TColor32>(sheet)) << S(animation->GetAnimationFile());
    }

    // Moves the animation clocks on and runs the idle tasks, then the draw pass's uploads.
    void Pass(unsigned ms) {
        for (unsigned t = 0; t < ms; t += 16) {
            mTimer.Advance(16);
            mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextIdle);
        }
        mPlatform.Get()->GetTaskList()->DoAll(TTask::kContextDraw);
    }

    // Uploads the current frames directly, without advancing time or running the task lists. The
    // body goes first and the layers follow its frame. Empty slots are skipped. Tests that set a
    // frame by hand call this before they read or draw it.
    static void Upload(TPaperDoll& doll) {
        if (doll.GetBase()) {
            doll.GetBase()->UploadToVRAM();
        }
        for (int slot = 0; slot < D::kNumClothingItems; ++slot) {
            if (doll.GetLayer(slot)) {
                doll.GetLayer(slot)->UploadToVRAM();
            }
        }
    }

    // Runs the work and returns what it wrote to stderr, which is where the doll's warnings are
    // looked for. Captures cannot be nested, so the work must not call this again.
    static std::string Captured(std::function<void()> const& work) {
        testing::internal::CaptureStderr();
        work();
        return testing::internal::GetCapturedStderr();
    }

    // Members are built in this order and destroyed in reverse, so the platform exists before the
    // display and outlives it.
    qztest::TTestPlatform mPlatform;
    TTestDisplay mDisplay;
    qztest::ManualTimer mTimer{1000};
};

TEST_F(PaperDollTest, TintRuleOnALockedTexture) {
    // Each row gives a pixel, a tint and the expected result as literal numbers, so this test
    // depends on neither Tinted nor IsMask. For example, (100, 10, 144) under (0.5, 0.25, 1)
    // becomes (50, 25, 100): all three channels come from red 100, and the blue of 144 is lost.
    struct Case {
        TColor32 before;
        TColor colour;
        TColor32 after;
    } const cases[] = {
        {TColor32(200, 10, 200, 255), TColor(1, 1, 1, 0), TColor32(200, 200, 200, 255)},
        {TColor32(128, 128, 128, 255), TColor(1, 1, 1, 0), TColor32(128, 128, 128, 255)},
        {TColor32(200, 10, 150, 255), TColor(1, 1, 1, 0), TColor32(200, 10, 150, 255)},
        {TColor32(150, 10, 200, 255), TColor(1, 1, 1, 0), TColor32(150, 10, 200, 255)},
        {TColor32(100, 98, 100, 255), TColor(1, 1, 1, 0), TColor32(100, 98, 100, 255)},
        {TColor32(100, 97, 100, 255), TColor(1, 1, 1, 0), TColor32(100, 100, 100, 255)},
        {TColor32(100, 103, 100, 255), TColor(0, 0, 0, 0), TColor32(0, 0, 0, 255)},
        // Within 44 of each other red and blue still mask; the red carries the brightness.
        {TColor32(100, 10, 144, 77), TColor(0.5f, 0.25f, 1, 0), TColor32(50, 25, 100, 77)},
        // A component above 1 clamps at 255; alpha never changes.
        {TColor32(250, 10, 250, 0), TColor(2, 0.5f, 1, 0), TColor32(255, 125, 250, 0)},
        {TColor32(255, 0, 255, 128), TColor(1.5f, -1, 0.2f, 0), TColor32(255, 0, 51, 128)},
    };
    size_t const n = sizeof cases / sizeof cases[0];
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        TTextureRef texture = TTexture::Create(4, 2, true);
        ASSERT_TRUE(texture);
        TColor32* pixels = nullptr;
        unsigned pitch = 0;
        ASSERT_TRUE(texture->Lock(&pixels, &pitch));
        // The pixel at (1, 1), so that the pitch is used; grey around it.
        for (unsigned y = 0; y < 2; ++y) {
            for (unsigned x = 0; x < 4; ++x) {
                // Grey has no distance between red and green, so it is not masked and must come
                // through unchanged.
                pixels[y * pitch + x] = TColor32(60, 60, 60, 255);
            }
        }
        pixels[pitch + 1] = cases[i].before;
        texture->Unlock();
        D::TintClothing(texture, &cases[i].colour);
        std::vector<TColor32> after = Pixels(texture);
        ASSERT_EQ(after.size(), 8u);
        // In the packed copy of a texture 4 wide, (1, 1) is index 4 + 1 = 5. Index 4 is its left
        // neighbour, which would change if the tint wrote to the wrong column.
        EXPECT_EQ(after[5].value, cases[i].after.value)
            << int(after[5].Red()) << "," << int(after[5].Green()) << "," << int(after[5].Blue())
            << "," << int(after[5].Alpha());
        EXPECT_EQ(after[4].value, TColor32(60, 60, 60, 255).value);
    }

    // Nothing to tint with or into: nothing happens.
    TTextureRef texture = TTexture::Create(4, 2, true);
    // Freshly created pixels are not given a known value; the test needs just the same contents
    // before and after.
    std::vector<TColor32> before = Pixels(texture);
    TColor white(1, 1, 1, 0);
    D::TintClothing(texture, static_cast<TColor const*>(nullptr));
    D::TintClothing(TTextureRef(), &white);
    EXPECT_TRUE(Pixels(texture) == before);
}

TEST_F(PaperDollTest, TheDemoWaitressInBothSets) {
    for (bool alternative : {false, true}) {
        SCOPED_TRACE(alternative ? "alternative" : "default");
        TRamAnimation::ClearCache();
        TPaperDoll doll;
        // Every file and colour of the demo's sets must resolve, since a missing item or unknown
        // colour would print a line.
        std::string lines = Captured([&] { Dress(doll, "yoz", alternative, 2); });
        EXPECT_EQ(lines, "");

        TRamAnimation* base = doll.GetBase().get();
        ASSERT_TRUE(base && base->GetAnimatedTexture());
        EXPECT_EQ(S(base->GetAnimationFile()), kDoll + "yoz_base/base.anm");
        // The instance number 2 is carried in the sheet's name, which is what keeps this doll's
        // sheet apart from those of other instances.
        EXPECT_NE(S(base->GetSheet()->GetName()).find("base.png?2,slow"), std::string::npos);
        EXPECT_FLOAT_EQ(doll.GetShadowOffset().x, 0.0f);
        EXPECT_FLOAT_EQ(doll.GetShadowOffset().y, 20.0f);
        // The body takes the face's colour: the skin.
        ExpectTintedSheet(doll.GetBase(), alternative ? "skin_02" : "default_face");
        for (int slot = 0; slot < D::kNumClothingItems; ++slot) {
            D::EClothingItems s = D::EClothingItems(slot);
            str file = D::GetDefaultClothing(s, "yoz", alternative);
            TRamAnimation* layer = doll.GetLayer(slot).get();
            // Slots without a default item in this set must be empty, so the loop covers filled
            // and empty slots alike.
            if (file.length() == 0) {
                EXPECT_FALSE(layer) << slot;
                continue;
            }
            ASSERT_TRUE(layer) << slot;
            EXPECT_EQ(S(layer->GetAnimationFile()), S(file));
            EXPECT_EQ(doll.GetLayerOffset(slot).x, 0);
            EXPECT_EQ(doll.GetLayerOffset(slot).y, 0);
            ExpectTintedSheet(doll.GetLayer(slot),
                              S(D::GetDefaultColor(s, "yoz", alternative)).c_str());
        }
        // The two sets differ here: the default one has an apron and the alternative one has none.
        // The loop above would accept either, because it follows whatever GetDefaultClothing
        // returns.
        EXPECT_EQ(doll.GetLayer(D::kApron) != nullptr, !alternative);

        // Dressed again in the same clothes (nothing else holding the old sheets), each sheet
        // is tinted once, not twice.
        Dress(doll, "yoz", alternative, 2);
        ExpectTintedSheet(doll.GetBase(), alternative ? "skin_02" : "default_face");
        ExpectTintedSheet(doll.GetLayer(D::kTop),
                          S(D::GetDefaultColor(D::kTop, "yoz", alternative)).c_str());
    }

    // A second doll wearing the same files as another instance keeps a sheet of its own.
    TPaperDoll first, second;
    Dress(first, "yoz", false, 0);
    second.LoadBaseAnim("yoz", "default_face", 1);
    second.PutOnClothing(D::kTop, D::GetDefaultClothing(D::kTop, "yoz", false), "yoz", "plum", 1,
                         false);
    // With one shared sheet, the second tint would have landed on pixels already tinted for the
    // first doll. The two colour checks below confirm that neither doll altered the other.
    EXPECT_NE(first.GetLayer(D::kTop)->GetSheet(), second.GetLayer(D::kTop)->GetSheet());
    ExpectTintedSheet(first.GetLayer(D::kTop), "default_top");
    ExpectTintedSheet(second.GetLayer(D::kTop), "plum");
}

// Frame textures are shared only between sheets of one tint: two skins show two bodies, and a
// doll dressed again in a new colour shows it without a cache clear.
TEST_F(PaperDollTest, EachTintShowsFramesOfItsOwn) {
    str top = D::GetDefaultClothing(D::kTop, "yoz", false);
    // Three dolls under different instances: light and dressed share one skin colour, dark has
    // another. This separates sharing by tint from sharing by instance.
    TPaperDoll light, dark, dressed;
    light.LoadBaseAnim("yoz", "default_face", 2);
    dark.LoadBaseAnim("yoz", "skin_01", 4);
    dressed.LoadBaseAnim("yoz", "default_face", 6);
    dressed.PutOnClothing(D::kTop, top, "yoz", "plum", 6, false);
    Upload(light);
    Upload(dark);
    Upload(dressed);
    // The pixels are copied out now, because the cache is cleared and the top is changed further
    // down.
    std::vector<TColor32> lightBody = Pixels(light.GetBase()->GetFrameTexture());
    std::vector<TColor32> darkBody = Pixels(dark.GetBase()->GetFrameTexture());
    std::vector<TColor32> plum = Pixels(dressed.GetLayer(D::kTop)->GetFrameTexture());
    // The same file, frame and tint under instances 2 and 6 must look identical.
    EXPECT_EQ(Pixels(dressed.GetBase()->GetFrameTexture()), lightBody);
    dressed.PutOnClothing(D::kTop, top, "yoz", "teal", 6, false);
    Upload(dressed);
    std::vector<TColor32> teal = Pixels(dressed.GetLayer(D::kTop)->GetFrameTexture());

    // The same frames cut afresh from sheets of those colours.
    TRamAnimation::ClearCache();
    TPaperDoll reference;
    reference.LoadBaseAnim("yoz", "skin_01", 8);
    reference.PutOnClothing(D::kTop, top, "yoz", "teal", 8, false);
    Upload(reference);
    EXPECT_NE(darkBody, lightBody);
    EXPECT_EQ(darkBody, Pixels(reference.GetBase()->GetFrameTexture()));
    EXPECT_NE(teal, plum);
    EXPECT_EQ(teal, Pixels(reference.GetLayer(D::kTop)->GetFrameTexture()));
    // Untinted animations keep the plain handle.
    EXPECT_EQ(S(TRamAnimation::GetHandle("ui/heatring", 3)), "ui/heatring[3]");
    EXPECT_EQ(S(TRamAnimation::GetHandle("a.anm", 3, "teal")), "a.anm(teal)[3]");
}

TEST_F(PaperDollTest, LayersFollowTheBodyOnTheGameClock) {
    TPaperDoll doll;
    Dress(doll, "yoz", false, 2);
    // This extra reference keeps the old body alive until the new one has been loaded and compared
    // with it.
    TRamRef base = doll.GetBase();
    base->Play("WalkForward");
    int first = base->GetCurrentFrame();

    gSettings->mGameClock.Pause();
    // The timer moves on by 608 ms while the game clock is paused, so a body driven by the timer
    // directly would change its frame here.
    Pass(600);
    EXPECT_EQ(base->GetCurrentFrame(), first);
    gSettings->mGameClock.Start();
    Pass(200);
    int now = base->GetCurrentFrame();
    EXPECT_NE(now, first);
    // The default set fills each slot below the seventh, so these layers can be used without a
    // null check. The uploaded frame is compared because it is the one a layer would show.
    for (int slot = 0; slot < D::kSeventhLayer; ++slot) {
        EXPECT_EQ(doll.GetLayer(slot)->GetUploadedFrame(), now) << slot;
    }

    // A new body relinks the layers: they show its frame.
    doll.LoadBaseAnim("yoz", "default_face", 2);
    // The old body is still held at this point, so the new one cannot have been given the same
    // address and the comparison means something. The reset after it drops the test's hold,
    // leaving the layers to depend on the new body.
    ASSERT_NE(doll.GetBase(), base);
    base.reset();
    doll.GetBase()->SetCurrentFrame(5);
    Upload(doll);
    for (int slot = 0; slot < D::kSeventhLayer; ++slot) {
        EXPECT_EQ(doll.GetLayer(slot)->GetUploadedFrame(), 5) << slot;
    }
}

TEST_F(PaperDollTest, SlotsEmptyAndFallBack) {
    std::string const missing = "downloads/_default/paperdoll/gone/gone1.anm";
    mPlatform.WriteAsset(kDoll + "yoz_top9/top9.anm", "ANIM this is no animation");
    // Each row puts one item into a slot that is normally filled and names what must be worn
    // afterwards. The lines are fragments of the warnings expected, one fragment to a printed
    // line, and the number of lines must match too, so an extra warning fails the case.
    struct Case {
        char const* name;
        char const* model;
        D::EClothingItems slot;
        std::string item;
        bool alternative;
        char const* wears;  // the default file's folder and name under the paperdoll folder, or ""
        std::vector<char const*> lines;
    } const cases[] = {
        {"off", "yoz", D::kTop, "<off>", false, "", {}},
        {"empty item", "yoz", D::kHair, "", false, "", {}},
        {"missing file", "yoz", D::kTop, missing, false, "yoz_top1/top1.anm",
         {"gone1.anm is missing, the default item is worn instead"}},
        {"damaged file", "yoz", D::kTop, kDoll + "yoz_top9/top9.anm", false,
         "yoz_top1/top1.anm", {"Animation downloads/_default/paperdoll/yoz_top9/top9.anm"}},
        {"seventh slot", "yoz", D::kSeventhLayer, missing, false, "",
         {"gone1.anm is missing, its slot stays empty"}},
        {"robot's shoes", "yoz_bot", D::kShoes, missing, false, "",
         {"gone1.anm is missing, its slot stays empty"}},
        {"alternative apron", "yoz", D::kApron, missing, true, "",
         {"gone1.anm is missing, its slot stays empty"}},
        {"default missing too", "male_waiter", D::kTop, missing, false, "",
         {"gone1.anm is missing, the default item", "male_waiter_top1/top1.anm is missing"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TPaperDoll doll;
        // Dressing first means that an empty slot at the end shows the old item was removed, not
        // that nothing had ever been there. The seventh slot has no default and is exempt from the
        // check below.
        Dress(doll, "yoz", false, 2);
        ASSERT_TRUE(doll.GetLayer(c.slot) || c.slot == D::kSeventhLayer);
        std::string lines = Captured([&] {
            doll.PutOnClothing(c.slot, c.item.c_str(), c.model, "plum", 2, c.alternative);
        });
        TRamRef layer = doll.GetLayer(c.slot);
        if (!*c.wears) {
            EXPECT_FALSE(layer);
        } else {
            ASSERT_TRUE(layer);
            EXPECT_EQ(S(layer->GetAnimationFile()), kDoll + c.wears);
            // The colour asked for, on the fall-back item too.
            ExpectTintedSheet(layer, "plum");
        }
        for (char const* line : c.lines) {
            EXPECT_NE(lines.find(line), std::string::npos) << lines;
        }
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), long(c.lines.size())) << lines;
    }

    // A damaged default leaves the slot empty, with the reader's one line.
    mPlatform.WriteAsset(kDoll + "yoz_top1/top1.anm", "ANIM damaged");
    TPaperDoll doll;
    std::string lines = Captured([&] {
        doll.LoadBaseAnim("yoz", "default_face", 2);
        doll.PutOnClothing(D::kTop, missing.c_str(), "yoz", "plum", 2, false);
    });
    EXPECT_FALSE(doll.GetLayer(D::kTop));
    EXPECT_NE(lines.find("gone1.anm is missing"), std::string::npos) << lines;
    EXPECT_NE(lines.find("yoz_top1/top1.anm is damaged"), std::string::npos) << lines;
    // One line reports the missing item and one the damaged default; there is no further item to
    // fall back to.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
}

TEST_F(PaperDollTest, UnknownColourAndMissingBody) {
    TPaperDoll doll;
    std::string lines = Captured([&] {
        doll.LoadBaseAnim("yoz", "no_such_colour", 2);
        doll.PutOnClothing(D::kTop, D::GetDefaultClothing(D::kTop, "yoz", false), "yoz",
                           "no_such_colour", 2, false);
    });
    // An unknown colour leaves the art as it is on disk. The body and the top each report it once,
    // which makes the two lines counted below.
    ExpectUntintedSheet(doll.GetBase());
    ExpectUntintedSheet(doll.GetLayer(D::kTop));
    EXPECT_NE(lines.find("\"no_such_colour\" is not in the clothing catalogue"),
              std::string::npos)
        << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;

    // Without a body the layers stay; the shadow keeps its place.
    lines = Captured([&] { doll.LoadBaseAnim("nobody", "default_face", 2); });
    EXPECT_NE(lines.find("nobody_base/base.anm is missing, the doll has no body"),
              std::string::npos)
        << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    // The body object still exists after a failed load but has no animated texture, so code that
    // uses the base must test the texture and not just the pointer.
    EXPECT_FALSE(doll.GetBase()->GetAnimatedTexture());
    EXPECT_FLOAT_EQ(doll.GetShadowOffset().y, 20.0f);
    TRect top = doll.GetLayer(D::kTop)->GetAnimatedTexture()->GetAnimationBoundingBox();
    TRect box = doll.BoundingBox();
    TRect expected;
    // With no body, the box starts from an empty rectangle at the doll's position and is widened
    // by the top's own box. No layer offset is added.
    expected.Union(TRect(0, 0, 0, 0), top);
    EXPECT_EQ(box.left, expected.left);
    EXPECT_EQ(box.top, expected.top);
    EXPECT_EQ(box.right, expected.right);
    EXPECT_EQ(box.bottom, expected.bottom);
    // It still draws what it has.
    doll.GetLayer(D::kTop)->SetCurrentFrame(0);
    doll.GetLayer(D::kTop)->UploadToVRAM();
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    doll.Draw(TDrawSpec(TVec2(100, 100)), 1.0f);
    renderer->End2d();
    renderer->EndDraw(true);
}

// A body of one 20 x 20 red frame registered at its centre, a hat of one 6 x 6 blue frame whose
// header registration point lies 4 px left of and 14 px below the body's, and a green shadow
// of 10 x 4 at the body's anchor (6, 30).
class SmallDoll : public PaperDollTest {
protected:
    // Replaces the shadow picture and writes a one-frame body and hat in plain colours before the
    // doll is created and loads them. Body and hat get an empty colour name, so no tint is asked
    // for and their pixels can be compared with exact values.
    void SetUp() override {
        PaperDollTest::SetUp();
        Picture("ui/dropshadow.png", 10, 4, kGreen);
        Picture(kDoll + "tiny_base/base.png", 20, 20, kRed);
        Picture(kDoll + "tiny_hat/hat.png", 6, 6, kBlue);
        // The layer offset is the hat's header registration point minus the body's: (6, 24) - (10,
        // 10) = (-4, 14).
        mPlatform.WriteAsset(kDoll + "tiny_base/base.anm",
                             qztest::AnmBytes(Anm("base.png", 20, 10, 10, {{"shadow", 6, 30}})));
        mPlatform.WriteAsset(kDoll + "tiny_hat/hat.anm",
                             qztest::AnmBytes(Anm("hat.png", 6, 6, 24, {})));
        mDoll.reset(new TPaperDoll());
        mDoll->LoadBaseAnim("tiny", "", 2);
        mDoll->PutOnClothing(D::kHair, (kDoll + "tiny_hat/hat.anm").c_str(), "tiny", "", 2, false);
        ASSERT_TRUE(mDoll->GetLayer(D::kHair));
        Upload(*mDoll);
    }
    // The doll is released first, while the settings, the clothing catalogue and the display it
    // was made with still exist.
    void TearDown() override {
        mDoll.reset();
        PaperDollTest::TearDown();
    }

    // The empty asset written first is replaced by the real picture, and the rescan follows so
    // that the new file is known before anything loads it.
    void Picture(std::string const& name, int w, int h, TColor32 colour) {
        mPlatform.WriteAsset(name, "");
        EXPECT_TRUE(qztest::WritePng(mPlatform.AssetPath(name), w, h,
                                     std::vector<TColor32>(size_t(w * h), colour)));
        qztest::TTestPlatform::Rescan();
    }

    // The header's registration point is a parameter and places one layer against another. The
    // frame's own point is fixed at the middle of the picture, so a drawn picture is centred on
    // its position: the 6 px hat reaches 3 px each way.
    static qztest::TAnmFile Anm(std::string const& image, int side, int regX, int regY,
                                std::vector<qztest::TAnmAnchor> anchors) {
        qztest::TAnmFile anm;
        anm.name = "tiny";
        anm.image = image;
        anm.regX = regX;
        anm.regY = regY;
        anm.imageWidth = side;
        anm.imageHeight = side;
        qztest::TAnmFrame frame;
        frame.width = side;
        frame.height = side;
        frame.regX = side / 2;
        frame.regY = side / 2;
        frame.anchors = anchors;
        anm.frames = {frame};
        return anm;
    }

    // Alpha is set to 255 because just the visible colour is compared. The index assumes a frame
    // 800 pixels wide.
    static TColor32 At(std::vector<TColor32> const& frame, int x, int y) {
        TColor32 p = frame[size_t(y * 800 + x)];
        return TColor32(p.Red(), p.Green(), p.Blue(), 255);
    }

    TColor32 const kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
    TColor32 const kBlack{0, 0, 0, 255};
    std::unique_ptr<TPaperDoll> mDoll;
};

TEST_F(SmallDoll, OffsetsShadowAndMirroringInPixels) {
    EXPECT_EQ(mDoll->GetLayerOffset(D::kHair).x, -4);
    EXPECT_EQ(mDoll->GetLayerOffset(D::kHair).y, 14);
    EXPECT_FLOAT_EQ(mDoll->GetShadowOffset().x, 6.0f);
    EXPECT_FLOAT_EQ(mDoll->GetShadowOffset().y, 30.0f);
    // The body gives -10 to 10 both ways, and the hat spans -7 to -1 across and 11 to 17 down, so
    // it moves the bottom edge alone. The shadow, centred at 30, is not counted; it would have
    // pushed the bottom to 32.
    TRect box = mDoll->BoundingBox();
    EXPECT_EQ(box.left, -10);
    EXPECT_EQ(box.top, -10);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 17);  // the hat reaches 14 + 3 below the position

    // Mirroring negates the horizontal offsets, and the doll's scale multiplies both: the hat's
    // (-4, 14) becomes (8, 28) when mirrored and doubled. The drawing's scale changes the half
    // sizes instead, 3 to 6 for the hat.
    struct Case {
        char const* name;
        unsigned flags;
        float specScale, dollScale;
        // Where the hat's and the shadow's centres land, relative to the position.
        int hatX, hatY, shadowX, shadowY;
        int hatHalf;
    } const cases[] = {
        {"plain", 0, 1, 1, -4, 14, 6, 30, 3},
        {"mirrored", TDrawSpec::kMirrorX, 1, 1, 4, 14, -6, 30, 3},
        {"offsets doubled", 0, 1, 2, -8, 28, 12, 60, 3},
        {"mirrored and doubled", TDrawSpec::kMirrorX, 1, 2, 8, 28, -12, 60, 3},
        // The drawing's scale sizes the pictures, not the offsets.
        {"drawn twice as large", 0, 2, 1, -4, 14, 6, 30, 6},
    };
    TRenderer* renderer = TRenderer::GetInstance();
    int const px = 400, py = 200;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renderer->BeginDraw(false));
        // Filling the whole frame with black removes the previous case's picture, which could
        // otherwise satisfy or break the edge checks.
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), TTextureRef());
        ASSERT_TRUE(renderer->Begin2d());
        mDoll->Draw(TDrawSpec(TVec2(px, py), 1.0f, c.specScale, c.flags), c.dollScale);
        renderer->End2d();
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(800, 600);
        renderer->EndDraw(true);

        // Scaled pictures blend with their transparent padding at the far edges.
        int in = c.specScale > 1 ? 1 : 0;
        int hx = px + c.hatX, hy = py + c.hatY, h = c.hatHalf;
        // Pixels just inside two opposite corners must be blue, and those just outside the left
        // and right edges must not. In the plain case the hat's centre is (396, 214), so blue runs
        // from x = 393 to 398, and 392 and 399 are tested as outside.
        EXPECT_EQ(At(frame, hx - h + in, hy - h + in).value, kBlue.value);
        EXPECT_EQ(At(frame, hx + h - 1 - in, hy + h - 1 - in).value, kBlue.value);
        EXPECT_NE(At(frame, hx - h - 1, hy).value, kBlue.value);
        EXPECT_NE(At(frame, hx + h, hy).value, kBlue.value);
        int sx = px + c.shadowX, sy = py + c.shadowY, sw = int(5 * c.specScale);
        EXPECT_EQ(At(frame, sx - sw + in, sy).value, kGreen.value);
        EXPECT_EQ(At(frame, sx + sw - 1 - in, sy).value, kGreen.value);
        EXPECT_NE(At(frame, sx - sw - 1, sy).value, kGreen.value);
        EXPECT_NE(At(frame, sx + sw, sy).value, kGreen.value);
        // The body at the position, under the hat where they meet.
        int bh = int(10 * c.specScale);
        // Only the body's upper corners are probed, since the hat can cover its lower part. Drawn
        // twice as large, the body reaches y = 219 and the hat begins at 208.
        EXPECT_EQ(At(frame, px - bh + in, py - bh + in).value, kRed.value);
        EXPECT_EQ(At(frame, px + bh - 1 - in, py - bh + in).value, kRed.value);
        EXPECT_EQ(At(frame, px + bh, py - bh).value, kBlack.value);
    }
}

TEST_F(PaperDollTest, DressedDollOnScreen) {
    TPaperDoll dolls[2];
    Dress(dolls[0], "yoz", false, 0);
    Dress(dolls[1], "yoz", true, 2);
    TRenderer* renderer = TRenderer::GetInstance();
    // Each set in a row: standing, walking down, sideways (two frames) and up, walking with
    // one item, standing with two and with one, and walking to the left (mirrored).
    int const frames[] = {0, 8, 12, 13, 16, 20, 6, 4};
    struct Placed {
        int doll, frame;
        bool mirrored;
        int x, y;
    };
    // Eighteen figures: eight frames and one mirrored frame for each doll. They stand 80 px apart
    // and each is cut out 80 px wide, so the cut-outs in a row meet without overlapping.
    std::vector<Placed> placed;
    for (int d = 0; d < 2; ++d) {
        for (int i = 0; i < 8; ++i) {
            placed.push_back({d, frames[i], false, 60 + i * 80, 160 + d * 220});
        }
        placed.push_back({d, 12, true, 60 + 8 * 80, 160 + d * 220});
    }
    for (Placed const& p : placed) {
        // The frame numbers are written out by hand, so they are checked against the animation
        // before one is set.
        ASSERT_LT(p.frame, dolls[p.doll].GetBase()->GetNumFrames());
    }
    // One figure a frame (a doll shows one frame at a time), gathered into one picture.
    std::vector<TColor32> sheet(800 * 600, TColor32(246, 235, 217, 255));
    std::vector<std::vector<TColor32>> shots;
    for (Placed const& p : placed) {
        TPaperDoll& doll = dolls[p.doll];
        doll.GetBase()->SetCurrentFrame(p.frame);
        // The layers take the body's new frame in this upload. Drawing without it would show the
        // clothes in the previous pose.
        Upload(doll);
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0.96f, 0.92f, 0.85f, 1), TTextureRef());
        ASSERT_TRUE(renderer->Begin2d());
        doll.Draw(TDrawSpec(TVec2(float(p.x), float(p.y)), 1.0f, 1.0f,
                            p.mirrored ? unsigned(TDrawSpec::kMirrorX) : 0u),
                  1.0f);
        renderer->End2d();
        // Full frames are kept as well as the gathered picture, because the colour check below
        // reads them at the figure's original position.
        shots.push_back(TTestDisplay::ReadFrame(800, 600));
        renderer->EndDraw(true);
        for (int y = p.y - 100; y < p.y + 40; ++y) {
            for (int x = p.x - 40; x < p.x + 40; ++x) {
                sheet[size_t(y * 800 + x)] = shots.back()[size_t(y * 800 + x)];
            }
        }
    }
    EXPECT_TRUE(qztest::WritePng(std::string(QZ_ARTIFACTS_DIR) + "/paper_doll.png", 800, 600,
                                 sheet));

    // Each doll shows its top's colour (a shade of it) around its chest.
    for (size_t i = 0; i < placed.size(); ++i) {
        Placed const& p = placed[i];
        std::vector<TColor32> const& frame = shots[i];
        TColor top = gClothing->GetColor(p.doll == 0 ? "default_top" : "lightgreen");
        int shades = 0;
        for (int y = p.y - 45; y < p.y - 10; ++y) {
            for (int x = p.x - 20; x < p.x + 20; ++x) {
                TColor32 q = frame[size_t(y * 800 + x)];
                // Tinted cloth is the top's colour times a brightness, so the brightness f is
                // recovered from the stronger of green and blue, and all channels must then lie
                // within 10 of that shade. With a top of (0.5, 0.8, 0.4), a green of 102 gives f =
                // 102 / 204 = 0.5, so red should be near 64 and blue near 51. Pixels at f = 0.4 or
                // darker are ignored, as near black many colours would match.
                int m = top.g > top.b ? 1 : 2;
                float f = (m == 1 ? q.Green() / (top.g * 255) : q.Blue() / (top.b * 255));
                shades += f > 0.4f && std::abs(q.Red() - top.r * 255 * f) < 10 &&
                                  std::abs(q.Green() - top.g * 255 * f) < 10 &&
                                  std::abs(q.Blue() - top.b * 255 * f) < 10
                              ? 1
                              : 0;
            }
        }
        // The chest window is 40 by 35, or 1400 pixels. The low threshold leaves room for poses
        // where arms, hair or an apron cover much of the top.
        EXPECT_GT(shades, 60) << p.doll << " frame " << p.frame;
    }
}

}  // namespace
