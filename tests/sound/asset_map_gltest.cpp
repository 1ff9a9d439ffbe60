// Asset maps over a platform's asset folder holding real PNG sheets, animations, an Ogg tone,
// a mesh and Lua files, with textures on a window under Xvfb.
#include "sound/asset_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "files/asset_manager.h"
#include "graphics/animated_texture.h"
#include "graphics/model.h"
#include "graphics/texture.h"
#include "lua/script_code.h"
#include "sound/sound.h"
#include "support/asset_files.h"
#include "support/ogg_tools.h"
#include "support/test_display.h"
#include "support/test_platform.h"

namespace {

// Loads real files through TAssetMap and checks which file a name leads to, the keys it is
// registered under and how long it lives. AddAsset with an empty reference makes the map find and
// load the file, and lookups then use the name as it was added. The map holds strong references,
// while the global asset manager, asked through Registered, finds the same objects by key.
// Textures need a display and all files come from the platform's asset folder, so both must exist
// before the map is used.
typedef boost::shared_ptr<TAsset> TAssetRef;

// Returns what the steps write to stderr, so that a test can compare whole messages, including an
// empty one for silence.
std::string Logged(std::function<void()> const& steps) {
    testing::internal::CaptureStderr();
    steps();
    return testing::internal::GetCapturedStderr();
}

class AssetMapTest : public testing::Test {
protected:
    AssetMapTest() {
        WritePng("images/chair.png", 8, 8);
        // The capital extension is deliberate: a later test needs a file that exists but whose
        // type is not recognised.
        WritePng("images/STOOL.PNG", 8, 8);
        WritePng("props/lamp.png", 16, 16);
        qztest::TAnmFile lamp;
        // Given without a folder: the image lies beside the animation in props.
        lamp.image = "lamp.png";
        lamp.frames.resize(1);
        lamp.frames[0].width = lamp.frames[0].height = 16;
        mPlatform.WriteAsset("props/lamp.anm", qztest::AnmBytes(lamp));
        qztest::TMeshFile box;
        // The smallest mesh that will do: one vertex, used three times by a single triangle.
        box.vertices = {{{0, 0, 0, 0, 0, 1000, 0, 0}}};
        box.indices = {0, 0, 0};
        mPlatform.WriteAsset("models/box.mesh", qztest::MeshBytes(box));
        mPlatform.WriteAsset("scripts/intro.lua", "return 1 + 1\n");
        // An unclosed bracket, so the file is found but does not compile.
        mPlatform.WriteAsset("scripts/broken.lua", "return (\n");
    }

    void WritePng(std::string const& name, int width, int height) {
        mPlatform.WriteAsset(name, "");
        std::vector<TColor32> pixels(size_t(width * height), TColor32(10, 20, 30, 255));
        EXPECT_TRUE(qztest::WritePng(mPlatform.AssetPath(name), width, height, pixels));
    }

    // A tenth of a second of Ogg Vorbis tone at "audio/ding.ogg".
    bool MakeDing() {
        mPlatform.WriteAsset("audio/ding.ogg", "");
        bool made = qztest::MakeTone(mPlatform.AssetPath("audio/ding.ogg"), 22050, 1, 0.1);
        qztest::TTestPlatform::Rescan();
        return made;
    }

    // Asks the global manager by exact key, past mMap, to show what a load has registered.
    TAssetRef Registered(char const* key) {
        return TAssetManager::GetInstance()->GetAsset(key);
    }

    // Members are destroyed in reverse order, so the map drops its assets while the display and
    // the platform are still there.
    qztest::TTestPlatform mPlatform;
    qztest::TTestDisplay mDisplay;
    TAssetMap mMap;
};

TEST_F(AssetMapTest, FindsTheExtensionAndHoldsTheAssetUnderTheNameAsAdded) {
    // The empty reference tells the map to load the asset itself, trying the standard extensions.
    mMap.AddAsset("images/chair", TAssetRef());
    boost::shared_ptr<TTexture> chair = mMap.GetTexture("images/chair");
    ASSERT_TRUE(chair);
    EXPECT_EQ(chair->GetName(), str("images/chair.png."));
    // Registered under the texture handle of the name as added, besides its own.
    EXPECT_EQ(Registered("images/chair:tex"), chair);
    EXPECT_EQ(Registered("images/chair.png:tex"), chair);
    EXPECT_EQ(TTexture::Get("images/chair", 0), chair);

    boost::shared_ptr<TTexture> byFullName;
    // The manager knows the texture under this name, but the map goes only by the name as added,
    // and without auto load it does not look further.
    EXPECT_EQ(Logged([&] { byFullName = mMap.GetTexture("images/chair.png"); }),
              "Texture asset not found: images/chair.png (auto load set to false)\n");
    EXPECT_FALSE(byFullName);

    // Separators are turned around on the way in and on lookups.
    mMap.AddAsset("images\\chair", TAssetRef());
    // Both spellings become the same key, so the second call adds no entry.
    EXPECT_EQ(mMap.Count(), 1u);
    EXPECT_EQ(mMap.GetTexture("images\\chair"), chair);
}

TEST_F(AssetMapTest, TriesXmlAndAnmBeforeImages) {
    // Both lamp.png and lamp.anm exist at this point; getting an animated texture shows that the
    // .anm file was preferred.
    mMap.AddAsset("props/lamp", TAssetRef());
    boost::shared_ptr<TTexture> lamp = mMap.GetTexture("props/lamp");
    ASSERT_TRUE(lamp);
    boost::shared_ptr<TAnimatedTexture> animated = lamp->GetCast<TAnimatedTexture>();
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->GetNumFrames(), 1);
    EXPECT_EQ(Registered("props/lamp::"), lamp);
    EXPECT_EQ(Registered("props/lamp.anm::"), lamp);

    // Two frames against one in the .anm file, so the frame count tells which file was loaded.
    mPlatform.WriteAsset("props/lamp.xml",
                         "<sequence><img name=\"lamp.png\"/><framelist><frame w=\"2\"/>"
                         "<frame w=\"3\"/></framelist></sequence>");
    // Adding a name again searches anew and replaces the entry, which now leads to the .xml file.
    mMap.AddAsset("props/lamp", TAssetRef());
    animated = TAsset::GetCast<TAnimatedTexture>(mMap.GetAsset("props/lamp"));
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->GetNumFrames(), 2);
}

TEST_F(AssetMapTest, OptionsTravelWithTheNameAndTheSoundGroupIsRead) {
    // One file under two names: the option is part of the key, so the map holds two separate
    // textures.
    mMap.AddAsset("images/chair.png?slow", TAssetRef());
    mMap.AddAsset("images/chair.png", TAssetRef());
    boost::shared_ptr<TTexture> slow = mMap.GetTexture("images/chair.png?slow");
    boost::shared_ptr<TTexture> plain = mMap.GetTexture("images/chair.png");
    ASSERT_TRUE(slow);
    ASSERT_TRUE(plain);
    EXPECT_NE(slow, plain);
    EXPECT_TRUE(slow->GetTextureData()->mFlags & TTextureData::kSoftware);
    EXPECT_FALSE(plain->GetTextureData()->mFlags & TTextureData::kSoftware);
    EXPECT_EQ(Registered("images/chair.png?slow:tex"), slow);

    ASSERT_TRUE(MakeDing());
    mMap.AddAsset("audio/ding?group=2", TAssetRef());
    boost::shared_ptr<TSound> ding = mMap.GetSound("audio/ding?group=2");
    ASSERT_TRUE(ding);
    // The group is the last part of a sound's key; without the option it is 0, as for the plain
    // name below.
    EXPECT_EQ(Registered("audio/ding?group=2;0;2"), ding);
    EXPECT_EQ(Registered("audio/ding.ogg;1;2"), ding);
    mMap.AddAsset("audio/ding", TAssetRef());
    EXPECT_TRUE(Registered("audio/ding;0;0"));

    // Another kind under the name: empty, without a message.
    boost::shared_ptr<TSound> notASound;
    // The name is in the map but holds a texture, so only the cast fails. A name that is absent is
    // reported, as the next check shows.
    EXPECT_EQ(Logged([&] { notASound = mMap.GetSound("images/chair.png"); }), "");
    EXPECT_FALSE(notASound);
    EXPECT_EQ(Logged([&] { notASound = mMap.GetSound("audio/none"); }),
              "Sound asset not found: audio/none\n");
}

TEST_F(AssetMapTest, LoadsModelsAndScriptsAndReportsWhatItCannotLoad) {
    // The list has no length of its own; the null pointer ends it.
    char const* names[] = {"models/box", "scripts/intro", nullptr};
    mMap.AddAssets(names);
    EXPECT_TRUE(TAsset::GetCast<TModel>(mMap.GetAsset("models/box")));
    // Models and scripts are registered under the plain name, without the suffix that textures and
    // sounds carry.
    EXPECT_EQ(Registered("models/box"), mMap.GetAsset("models/box"));
    EXPECT_TRUE(TAsset::GetCast<TScriptCode>(mMap.GetAsset("scripts/intro")));
    EXPECT_EQ(Registered("scripts/intro"), mMap.GetAsset("scripts/intro"));

    struct TCase {
        char const* name;
        char const* message;
    } const cases[] = {
        {"images/missing",
         "TAssetMap::AddAsset: Failed to find asset images/missing with any standard extension "
         "(jpg/png/anm/xml/ogg/mesh)\n"},
        // The extension is compared with its case.
        {"images/STOOL.PNG", "TAssetMap::AddAsset: Error loading images/STOOL.PNG\n"},
        {"scripts/broken", "TAssetMap::AddAsset: Error loading scripts/broken.lua\n"},
    };
    // The first name matches no file. The other two are found but fail to load, which is why the
    // last message names the file with its extension.
    for (TCase const& c : cases) {
        EXPECT_EQ(Logged([&] { mMap.AddAsset(c.name, TAssetRef()); }), c.message);
        EXPECT_FALSE(mMap.GetAsset(c.name));
    }
    // Only the box and the intro script: a failed load leaves no entry behind.
    EXPECT_EQ(mMap.Count(), 2u);

    // The end marker comes first, so the model after it must not be added.
    char const* nothing[] = {nullptr, "models/box"};
    mMap.Release();
    mMap.AddAssets(nothing);
    // A null list counts as an empty one.
    mMap.AddAssets(nullptr);
    EXPECT_EQ(mMap.Count(), 0u);
}

TEST_F(AssetMapTest, PinsItsAssetsUntilReleased) {
    mMap.AddAsset("images/chair", TAssetRef());
    mMap.AddAsset("props/lamp", TAssetRef());
    // The weak pointer watches the chair without keeping it alive, while the lamp below is held by
    // a strong one. Release must therefore end the first and spare the second.
    boost::weak_ptr<TTexture> chair = mMap.GetTexture("images/chair");
    boost::shared_ptr<TTexture> lamp = mMap.GetTexture("props/lamp");
    ASSERT_FALSE(chair.expired());
    // Loading again through the class's loader gives the held object.
    EXPECT_EQ(TTexture::Get("images/chair.png", 0), chair.lock());

    mMap.Release();
    EXPECT_EQ(mMap.Count(), 0u);
    EXPECT_TRUE(chair.expired()) << "only the map held it";
    EXPECT_TRUE(lamp) << "another holder keeps it";
    // The lamp never went away, so its loader returns the same object rather than a second copy.
    EXPECT_EQ(TAnimatedTexture::Get("props/lamp", "", ""), lamp);

    // A released map is empty but still usable, and the chair is loaded again.
    mMap.AddAsset("images/chair", TAssetRef());
    EXPECT_TRUE(mMap.GetTexture("images/chair"));

    // A given asset is held as it is and registered nowhere.
    mMap.AddAsset("mine\\own", lamp);
    EXPECT_EQ(mMap.GetTexture("mine/own"), lamp);
    // Neither key form leads to it: the manager knows the lamp only by the keys of its own load.
    EXPECT_FALSE(Registered("mine/own::"));
    EXPECT_FALSE(Registered("mine/own"));
}

TEST_F(AssetMapTest, AutoLoadAddsWhatALookupMisses) {
    mMap.SetAutoLoad(true);
    // The missed lookup adds the asset with its separators turned around, so the forward-slash
    // name finds it below.
    boost::shared_ptr<TTexture> chair = mMap.GetTexture("images\\chair");
    ASSERT_TRUE(chair);
    EXPECT_EQ(mMap.GetAsset("images/chair"), chair);
    // Two messages are expected: one from the attempt to add the asset and one from the lookup
    // that still finds nothing.
    std::string log = Logged([&] { EXPECT_FALSE(mMap.GetTexture("images/missing")); });
    EXPECT_NE(log.find("Failed to find asset images/missing"), std::string::npos);
    EXPECT_NE(log.find("Texture asset not found: images/missing (auto load set to true)\n"),
              std::string::npos);
    // The sound file has to exist before the lookup, which is what loads it.
    ASSERT_TRUE(MakeDing());
    EXPECT_TRUE(mMap.GetSound("audio/ding"));
}

}  // namespace
