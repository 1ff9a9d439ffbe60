// Models read from real ".mesh" files in a platform's asset folder.
#include "graphics/model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/asset_manager.h"
#include "support/asset_files.h"
#include "support/test_platform.h"

namespace {

using qztest::MeshBytes;
using qztest::TMeshFile;

// Runs the steps with stderr captured and returns what they wrote. gtest allows one capture at a
// time, so the steps must not capture stderr themselves.
std::string Logged(std::function<void()> const& steps) {
    testing::internal::CaptureStderr();
    steps();
    return testing::internal::GetCapturedStderr();
}

// Each row holds position x, y, z, normal x, y, z and then u, v, all in thousandths. Only the
// first vertex's x varies, so a test can tell which version of a file was read: Triangle(100)
// reads back as 0.1.
TMeshFile Triangle(int16_t x) {
    TMeshFile mesh;
    mesh.vertices = {{{x, 0, 0, 0, 0, 1000, 0, 0}},
                     {{1000, 0, 0, 0, 0, 1000, 1000, 0}},
                     {{0, 1000, 0, 0, 0, 1000, 0, 1000}}};
    mesh.indices = {0, 1, 2};
    return mesh;
}

class ModelTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so no test shares this object with another.
    qztest::TTestPlatform mPlatform;
};

TEST_F(ModelTest, ReadsVerticesInThousandthsAndIndices) {
    TMeshFile one;
    one.vertices = {{{1000, -500, 0, 0, 1000, 0, 250, 750}}};
    mPlatform.WriteAsset("models/one.mesh", MeshBytes(one));
    TModel model;
    ASSERT_TRUE(model.Init("models/one.mesh"));
    TMesh const* mesh = model.GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertices.size(), 1u);
    TMeshVertex const& v = mesh->vertices[0];
    EXPECT_FLOAT_EQ(v.position.x, 1.0f);
    EXPECT_FLOAT_EQ(v.position.y, -0.5f);
    EXPECT_FLOAT_EQ(v.position.z, 0.0f);
    EXPECT_FLOAT_EQ(v.normal.y, 1.0f);
    EXPECT_FLOAT_EQ(v.uv.x, 0.25f);
    EXPECT_FLOAT_EQ(v.uv.y, 0.75f);
    EXPECT_TRUE(mesh->indices.empty());
    EXPECT_EQ(mesh->name, str("models/one.mesh"));

    // The two ends of int16_t show that the sign and full range survive the division: -32768
    // becomes -32.768. The indices form two triangles with a repeated corner, which must come back
    // in order and unmerged.
    TMeshFile extremes = Triangle(-32768);
    extremes.vertices[1][0] = 32767;
    extremes.indices = {2, 1, 0, 0, 0, 2};
    mPlatform.WriteAsset("models/tri.mesh", MeshBytes(extremes));
    ASSERT_TRUE(model.Init("models/tri.mesh"));
    // The second Init on the same model replaces its mesh, so the pointer is fetched again rather
    // than reused.
    mesh = model.GetMesh();
    ASSERT_EQ(mesh->vertices.size(), 3u);
    EXPECT_FLOAT_EQ(mesh->vertices[0].position.x, -32.768f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].position.x, 32.767f);
    EXPECT_FLOAT_EQ(mesh->vertices[2].uv.y, 1.0f);
    EXPECT_EQ(mesh->indices, (std::vector<uint16_t>{2, 1, 0, 0, 0, 2}));
}

TEST_F(ModelTest, RefusesNamesMagicAndIndicesItCannotTrust) {
    mPlatform.WriteAsset("box.MESH", MeshBytes(Triangle(0)));
    std::string wrongMagic = MeshBytes(Triangle(0));
    wrongMagic[3] = 'X';
    mPlatform.WriteAsset("trix.mesh", wrongMagic);
    TMeshFile pastTheEnd = Triangle(0);
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    pastTheEnd.indices = {0, 1, 3};
    mPlatform.WriteAsset("past.mesh", MeshBytes(pastTheEnd));

    // One model goes through all the refusals, and their order matters: GetMesh is null only until
    // a file has been opened, so the two null checks must come before trix.mesh.
    TModel model;
    // The extension test is case-sensitive: the file is never opened.
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(model.Init("box.MESH")); }), "");
    EXPECT_EQ(model.GetMesh(), nullptr);

    EXPECT_EQ(Logged([&] { EXPECT_FALSE(model.Init("absent.mesh")); }),
              "TModel::Init: Failed to load absent.mesh\n");
    EXPECT_EQ(model.GetMesh(), nullptr);

    // A wrong magic leaves an empty mesh behind.
    EXPECT_NE(Logged([&] { EXPECT_FALSE(model.Init("trix.mesh")); }), "");
    ASSERT_NE(model.GetMesh(), nullptr);
    EXPECT_TRUE(model.GetMesh()->vertices.empty());
    EXPECT_EQ(model.GetMesh()->name.length(), 0u);

    // The vertices in this file are sound, yet one bad index discards them too; no half-read mesh
    // remains.
    EXPECT_NE(Logged([&] { EXPECT_FALSE(model.Init("past.mesh")); }), "");
    ASSERT_NE(model.GetMesh(), nullptr);
    EXPECT_TRUE(model.GetMesh()->vertices.empty());
    EXPECT_TRUE(model.GetMesh()->indices.empty());
    // A failed Get returns an empty pointer and leaves nothing under that name in the asset
    // manager.
    EXPECT_FALSE(TModel::Get("past.mesh"));
    EXPECT_FALSE(TAssetManager::GetInstance()->GetAsset("past.mesh"));
}

TEST_F(ModelTest, AShortFileGivesZerosForWhatIsMissing) {
    // Two vertices and a triangle announced; the file ends three values into the second
    // vertex, so the rest of it and every index read as 0.
    TMeshFile mesh = Triangle(0);
    mesh.vertices = {{{100, 200, 300, 400, 500, 600, 700, 800}},
                     {{-1, -2, -3, -4, -5, -6, -7, -8}}};
    // 8 bytes precede the vertices, each vertex takes 16 (eight 16-bit values), and 6 more bytes
    // are the second vertex's position.
    std::string bytes = MeshBytes(mesh).substr(0, 8 + 16 + 6);
    mPlatform.WriteAsset("short.mesh", bytes);
    TModel model;
    ASSERT_TRUE(model.Init("short.mesh"));
    TMesh const* read = model.GetMesh();
    ASSERT_EQ(read->vertices.size(), 2u);
    EXPECT_FLOAT_EQ(read->vertices[0].uv.y, 0.8f);
    // The last value present, -3. The next one, -4, was cut off, so normal.x is 0 instead of
    // -0.004.
    EXPECT_FLOAT_EQ(read->vertices[1].position.z, -0.003f);
    EXPECT_EQ(read->vertices[1].normal.x, 0.0f);
    EXPECT_EQ(read->vertices[1].uv.y, 0.0f);
    // Index 0 is in range for two vertices, so the filled-in triangle passes the index check and
    // Init succeeds.
    EXPECT_EQ(read->indices, (std::vector<uint16_t>{0, 0, 0}));
}

TEST_F(ModelTest, GetSharesWhileHeldAndRestoreRereadsTheFile) {
    mPlatform.WriteAsset("models/tri.mesh", MeshBytes(Triangle(100)));
    boost::shared_ptr<TModel> first = TModel::Get("models/tri.mesh");
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->GetTypeName(), "TModel");
    EXPECT_TRUE(first->IsKindOf(TAsset::ClassId()));
    EXPECT_EQ(TModel::Get("models/tri.mesh"), first);
    EXPECT_EQ(TAsset::GetCast<TModel>(TAssetManager::GetInstance()->GetAsset("models/tri.mesh")),
              first);

    // Rewriting the file does not touch the loaded model; x stays 0.1 until Restore reads the file
    // again and gives 0.2.
    mPlatform.WriteAsset("models/tri.mesh", MeshBytes(Triangle(200)));
    EXPECT_FLOAT_EQ(first->GetMesh()->vertices[0].position.x, 0.1f);
    first->Restore();
    EXPECT_FLOAT_EQ(first->GetMesh()->vertices[0].position.x, 0.2f);

    // This was the last pointer held here. If the manager kept the model alive by itself, the next
    // Get would still give 0.2 rather than 0.3.
    first.reset();
    mPlatform.WriteAsset("models/tri.mesh", MeshBytes(Triangle(300)));
    boost::shared_ptr<TModel> again = TModel::Get("models/tri.mesh");
    ASSERT_TRUE(again);
    EXPECT_FLOAT_EQ(again->GetMesh()->vertices[0].position.x, 0.3f);
}

}  // namespace
