// The animation packer run on real description files: what it writes is read back by the
// engine's own ".anm" reader; damaged descriptions are refused and nothing is written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

// Every field of the XML "sequence" form, with carried-over registration points and transforms.
char const kFull[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<sequence name="wave" source="wave.psd">
  <img name="wave.png" mask="wave_mask.png" regx="7" regy="-3" w="128" h="64"/>
  <framelist>
    <frame name="up" x="0" y="0" w="40" h="30" regx="10" regy="5" alpha="0.5"
           xform="1 0 0 1 10 -2">
      <anchor name="hand" x="3" y="4"/>
      <anchor name="foot" x="-5" y="6"/>
    </frame>
    <frame name="mid" x="40" y="0" w="40" h="30"/>
    <frame name="down" x="80" y="0" w="20" h="12" regx="2" regy="3" xform="0.5 0.25">
      <anchor name="hand" x="9" y="9"/>
    </frame>
    <note>not a frame</note>
  </framelist>
</sequence>
)";

// Two functions with blank lines between them, so the comparison shows that the script is carried
// whole, line breaks included.
char const kScript[] =
    "function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n\n"
    "function Wave()\n    frames{3,2,1};\nend\n";

// gtest builds a new fixture for each test, so each has its own scratch folder. The packer's
// messages go to the file "stderr" there, which every run truncates: read it before the next Run.
class Anmpack : public testing::Test {
protected:
    int Run(std::string const& description, std::string const& script, std::string const& output) {
        return qztest::RunProgram({QZ_ANMPACK, description, script, output}, mDir.Join("stderr"));
    }
    // Returns the full path, ready to be passed to Run. An existing file of that name is replaced,
    // which the loop over damaged descriptions relies on.
    std::string Write(std::string const& name, std::string const& text) {
        std::string path = mDir.Join(name);
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }

    qztest::TempDir mDir;
};

// Packs one description twice to compare the bytes, then parses the result with the engine and
// checks the header, the script and each frame against a table.
TEST_F(Anmpack, EveryFieldReadsBackThroughTheEngine) {
    std::string in = Write("wave.xml", kFull);
    std::string lua = Write("wave.lua", kScript);
    ASSERT_EQ(Run(in, lua, mDir.Join("wave.anm")), 0) << mDir.ReadFile("stderr");
    std::string first = mDir.ReadFile("wave.anm");
    ASSERT_EQ(Run(in, lua, mDir.Join("again.anm")), 0);
    // The output may depend on nothing but the input; a time stamp or stray memory in the file
    // would show here.
    EXPECT_EQ(first, mDir.ReadFile("again.anm")) << "same input, other bytes";
    // After a good run only the output itself remains, with no temporary file beside it.
    EXPECT_FALSE(std::filesystem::exists(mDir.Join("wave.anm.tmp")));

    // The engine reads it by its logical name from a platform's asset folder.
    qztest::TTestPlatform platform;
    platform.WriteAsset("wave.anm", first);
    TAnimatedTexture anim("wave.anm");
    ASSERT_TRUE(anim.ParseFromANM("wave.anm"));
    TAnimation const& a = anim.GetAnimation();
    EXPECT_EQ(std::string(a.name.c_str()), "wave");
    EXPECT_EQ(std::string(a.source.c_str()), "wave.psd");
    EXPECT_EQ(std::string(a.image.c_str()), "wave.png");
    EXPECT_EQ(std::string(a.mask.c_str()), "wave_mask.png");
    EXPECT_EQ(a.regX, 7);
    EXPECT_EQ(a.regY, -3);
    EXPECT_EQ(a.imageWidth, 128);
    EXPECT_EQ(a.imageHeight, 64);
    EXPECT_EQ(std::string(a.script.c_str()), kScript);
    // Three, although the frame list has four children: the "note" element must be skipped. The
    // assertion also guards the indexing below.
    ASSERT_EQ(a.frames.size(), 3u);

    // One row per frame, in file order. Unlike the registration point and the transform, alpha
    // does not carry over: "up" has 0.5, and "mid", which gives none, is expected at 1.
    struct {
        char const* name;
        int x, y, w, h, regX, regY;
        float alpha;
        float transform[6];
        std::vector<TAnimationAnchor> anchors;
    } const want[] = {
        {"up", 0, 0, 40, 30, 10, 5, 0.5f, {1, 0, 0, 1, 10, -2}, {{"hand", 3, 4}, {"foot", -5, 6}}},
        // No registration point or transform of its own: both carry over.
        {"mid", 40, 0, 40, 30, 10, 5, 1.0f, {1, 0, 0, 1, 10, -2}, {}},
        // A short transform keeps the defaults for the numbers it lacks.
        {"down", 80, 0, 20, 12, 2, 3, 1.0f, {0.5f, 0.25f, 0, 0, 0, 0}, {{"hand", 9, 9}}},
    };
    for (size_t i = 0; i < 3; ++i) {
        TAnimationFrame const& f = a.frames[i];
        EXPECT_EQ(std::string(f.name.c_str()), want[i].name);
        EXPECT_EQ(f.x, want[i].x) << i;
        EXPECT_EQ(f.y, want[i].y) << i;
        EXPECT_EQ(f.width, want[i].w) << i;
        EXPECT_EQ(f.height, want[i].h) << i;
        EXPECT_EQ(f.regX, want[i].regX) << i;
        EXPECT_EQ(f.regY, want[i].regY) << i;
        EXPECT_FLOAT_EQ(f.alpha, want[i].alpha) << i;
        // The "down" frame gives only 0.5 and 0.25, so its entries 2 to 5 must be 0. They must not
        // be the 1, 10 and -2 that the frame before it has in entries 3 to 5.
        for (int k = 0; k < 6; ++k) {
            EXPECT_FLOAT_EQ(f.transform[k], want[i].transform[k]) << i << " " << k;
        }
        // Anchors do not carry over either: "up" has two and "mid" must have none. Stopping on a
        // wrong count keeps the loop inside both lists.
        ASSERT_EQ(f.anchors.size(), want[i].anchors.size()) << i;
        for (size_t k = 0; k < f.anchors.size(); ++k) {
            EXPECT_EQ(f.anchors[k].name, want[i].anchors[k].name);
            EXPECT_EQ(f.anchors[k].x, want[i].anchors[k].x);
            EXPECT_EQ(f.anchors[k].y, want[i].anchors[k].y);
        }
    }
}

// Carrying over has nothing to start from in the first frame, so a frame that gives neither value
// must report no transform and a registration x of 0. The description also leaves out the source,
// the mask and the image size, and must still be accepted.
TEST_F(Anmpack, AFirstFrameWithoutTransformHasNone) {
    std::string in = Write("plain.xml",
                           "<sequence name=\"p\"><img name=\"p.png\"/><framelist>"
                           "<frame x=\"1\" y=\"2\" w=\"3\" h=\"4\"/></framelist></sequence>");
    std::string lua = Write("plain.lua", "function DoAnim()\nend\n");
    ASSERT_EQ(Run(in, lua, mDir.Join("plain.anm")), 0) << mDir.ReadFile("stderr");
    qztest::TTestPlatform platform;
    platform.WriteAsset("plain.anm", mDir.ReadFile("plain.anm"));
    TAnimatedTexture anim("plain.anm");
    ASSERT_TRUE(anim.ParseFromANM("plain.anm"));
    ASSERT_EQ(anim.GetNumFrames(), 1);
    EXPECT_FALSE(anim.GetAnimation().frames[0].HasTransform());
    EXPECT_EQ(anim.GetRegistrationPoint(0).x, 0);
}

// Each case breaks the description in one way. The packer must exit with 1, print a single line
// that names the input and the reason, and leave neither the output nor its temporary file.
TEST_F(Anmpack, DamagedDescriptionsAreRefusedAndNothingIsWritten) {
    struct {
        char const* what;
        char const* description;
        // Only a fragment of the expected message, so the wording around it may change freely.
        char const* message;
    } const cases[] = {
        {"no sequence", "<animation><img name=\"a.png\"/></animation>", "no \"sequence\""},
        {"no img", "<sequence><framelist><frame w=\"1\" h=\"1\"/></framelist></sequence>",
         "no \"img\""},
        {"no framelist", "<sequence><img name=\"a.png\"/></sequence>", "no \"framelist\""},
        {"no frames", "<sequence><img name=\"a.png\"/><framelist/></sequence>", "no frames"},
        {"frame without size",
         "<sequence><img name=\"a.png\"/><framelist><frame name=\"f\" w=\"4\"/></framelist>"
         "</sequence>",
         "has no size"},
        {"anchor without name",
         "<sequence><img name=\"a.png\"/><framelist><frame w=\"4\" h=\"4\"><anchor x=\"1\"/>"
         "</frame></framelist></sequence>",
         "has no name"},
    };
    // The script is a good one, so a refusal in the loop comes from the description.
    std::string lua = Write("ok.lua", "function DoAnim()\nend\n");
    // The cases share the names bad.xml and bad.anm, which works because no case may leave an
    // output behind. Expectations instead of assertions let the remaining cases run after a
    // failure.
    for (auto const& c : cases) {
        std::string in = Write("bad.xml", c.description);
        std::string out = mDir.Join("bad.anm");
        EXPECT_EQ(Run(in, lua, out), 1) << c.what;
        std::string err = mDir.ReadFile("stderr");
        EXPECT_NE(err.find(in), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        // The first line break must be the last character: for "abc\n" both sides are 3. An empty
        // message would pass here, since npos equals 0 - 1 in size_t, but the two searches above
        // already fail on it.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << c.what << ": one line, not " << err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out + ".tmp")) << c.what;
    }

    // An unreadable script or description: also refused, naming that file.
    std::string good = Write("good.xml", kFull);
    // This file is never created; the description beside it is good, so the error must be about
    // the script.
    std::string missing = mDir.Join("missing.lua");
    EXPECT_EQ(Run(good, missing, mDir.Join("bad.anm")), 1);
    EXPECT_NE(mDir.ReadFile("stderr").find(missing), std::string::npos);
    EXPECT_EQ(Run(mDir.Join("missing.xml"), lua, mDir.Join("bad.anm")), 1);
    EXPECT_NE(mDir.ReadFile("stderr").find("missing.xml"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(mDir.Join("bad.anm")));

    // A refused run leaves an earlier output as it was.
    Write("keep.anm", "earlier");
    // Here the output exists beforehand, unlike in the cases above. The bare sequence has no image
    // and no frames, so it is refused, and the old bytes must survive.
    EXPECT_EQ(Run(Write("bad.xml", "<sequence/>"), lua, mDir.Join("keep.anm")), 1);
    EXPECT_EQ(mDir.ReadFile("keep.anm"), "earlier");
}

}  // namespace
