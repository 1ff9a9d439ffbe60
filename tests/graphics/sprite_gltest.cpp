// Sprite trees on a real window under Xvfb: layer order, depth, composition, boxes and the
// pixel-exact hit test through the alpha-capture render target.
#include "graphics/sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "platform/platform.h"
#include "support/test_display.h"

namespace {

using qztest::TTestDisplay;
typedef boost::shared_ptr<TSprite> TSpriteRef;
typedef boost::shared_ptr<TTexture> TTextureRef;

TColor32 const kRed(255, 0, 0, 255);
TColor32 const kGreen(0, 255, 0, 255);
TColor32 const kBlue(0, 0, 255, 255);
TColor32 const kWhite(255, 255, 255, 255);
TColor32 const kYellow(255, 255, 0, 255);
TColor32 const kMagenta(255, 0, 255, 255);
TColor32 const kBlack(0, 0, 0, 255);

// The tolerance of two steps per channel leaves room for rounding in blending and texturing. Alpha
// is ignored.
bool Near(TColor32 a, TColor32 b) {
    return std::abs(a.Red() - b.Red()) <= 2 && std::abs(a.Green() - b.Green()) <= 2 &&
           std::abs(a.Blue() - b.Blue()) <= 2;
}

std::string Describe(TColor32 c) {
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " +
           std::to_string(c.Blue()) + ")";
}

// A texture with alpha whose pixel (x, y) is paint(x, y).
template <class Paint>
TTextureRef PaintedTexture(unsigned int width, unsigned int height, Paint paint) {
    TTextureRef texture = TTexture::Create(width, height, true);
    EXPECT_TRUE(texture);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    EXPECT_TRUE(texture->Lock(&pixels, &pitch));
    for (unsigned int y = 0; y < height; ++y) {
        for (unsigned int x = 0; x < width; ++x) {
            // Rows are addressed through the pitch, which may exceed the width. Any pixels past
            // the width are left as they were.
            pixels[y * pitch + x] = paint(x, y);
        }
    }
    texture->Unlock();
    return texture;
}

TTextureRef Solid(unsigned int width, unsigned int height, TColor32 color) {
    return PaintedTexture(width, height, [color](unsigned int, unsigned int) { return color; });
}

// Row 2 of the matrix holds the translation. Without kUseCenter the texture is centred on this
// point, so a 20 by 10 texture at (100, 0) covers x from 90 to 110 and y from -5 to 5. The texture
// may be null for a sprite that only carries children.
TSpriteRef At(int layer, TTextureRef texture, float x, float y) {
    TSpriteRef sprite = TSprite::Create(layer, texture);
    sprite->mDrawSpec.mMatrix(2, 0) = x;
    sprite->mDrawSpec.mMatrix(2, 1) = y;
    return sprite;
}

// Lists the layers in the order of the child list. Sprites with equal layers look the same here,
// so the tests compare pointers as well where that order matters.
std::vector<int> Layers(TSpriteRef const& parent) {
    std::vector<int> layers;
    for (TSpriteRef const& child : parent->GetChildren()) {
        layers.push_back(child->GetLayer());
    }
    return layers;
}

bool SameRect(TRect const& r, int l, int t, int rr, int b) {
    return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

class SpriteTest : public testing::Test {
protected:
    // Draws the sprite over a black frame and leaves the frame open for reading pixels.
    void DrawFrame(TSpriteRef const& sprite, int depth) {
        // A failed ASSERT leaves only this helper, and the calling test goes on with its pixel
        // checks.
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1), TTextureRef());
        ASSERT_TRUE(mRenderer->Begin2d());
        // A default TDrawSpec adds no transform, so the sprite's own matrix gives its place on
        // screen. A depth of -1 sets no limit, 0 draws only the sprite itself, and 1 adds its
        // direct children.
        sprite->Draw(TDrawSpec(), depth);
        mRenderer->End2d();
    }
    // Each DrawFrame needs this call once its pixels have been read, since the frame is still open
    // until then.
    void EndFrame() { mRenderer->EndDraw(true); }

    TTestDisplay mDisplay;
    TRenderer* mRenderer = TRenderer::GetInstance();
};

TEST_F(SpriteTest, ChildrenStaySortedByLayerInTheOrderTheyCame) {
    TSpriteRef parent = TSprite::Create(0);
    TSpriteRef fiveFirst = TSprite::Create(5);
    TSpriteRef behind = TSprite::Create(-1);
    TSpriteRef fiveSecond = TSprite::Create(5);
    TSpriteRef zero = TSprite::Create(0);
    // The order of adding is deliberately not the layer order, and the two sprites on layer 5
    // arrive with others between them.
    for (TSpriteRef const& child : {fiveFirst, behind, fiveSecond, zero}) {
        parent->AddChild(child);
    }
    EXPECT_EQ(Layers(parent), (std::vector<int>{-1, 0, 5, 5}));
    // Of two sprites on the same layer, the one added later comes later in the list.
    EXPECT_EQ(parent->GetChildren().back(), fiveSecond);
    EXPECT_EQ(fiveFirst->GetParent(), parent.get());

    // A layer change re-sorts at once; equal layers keep their previous relative order.
    fiveSecond->SetLayer(-2);
    EXPECT_EQ(parent->GetChildren().front(), fiveSecond);
    EXPECT_EQ(Layers(parent), (std::vector<int>{-2, -1, 0, 5}));
    // Before this call the order is fiveSecond, behind, zero, fiveFirst. Joining layer 5 leaves
    // zero in front of fiveFirst, although fiveFirst was on that layer earlier.
    zero->SetLayer(5);
    EXPECT_EQ(Layers(parent), (std::vector<int>{-2, -1, 5, 5}));
    EXPECT_EQ(*std::next(parent->GetChildren().begin(), 2), zero);
    EXPECT_EQ(parent->GetChildren().back(), fiveFirst);
    // Setting the layer a sprite already has does not move it.
    fiveFirst->SetLayer(5);
    EXPECT_EQ(parent->GetChildren().back(), fiveFirst);

    // Adding to its own parent changes nothing; adding elsewhere takes it from there.
    parent->AddChild(zero);
    // Removing and inserting zero again would have put it behind fiveFirst, so its place shows
    // that the call did nothing.
    EXPECT_EQ(*std::next(parent->GetChildren().begin(), 2), zero);
    TSpriteRef other = TSprite::Create(0);
    // The child has one parent at a time: it leaves the old list, which drops from four children
    // to three, and its parent pointer changes.
    other->AddChild(behind);
    EXPECT_EQ(behind->GetParent(), other.get());
    EXPECT_EQ(parent->GetChildren().size(), 3u);

    TSpriteRef stranger = TSprite::Create(0);
    // Removing a sprite that is not a child returns false and leaves the list alone. The same goes
    // for removing a child a second time, as checked below.
    EXPECT_FALSE(parent->RemoveChild(stranger));
    EXPECT_EQ(parent->GetChildren().size(), 3u);
    EXPECT_TRUE(other->RemoveChild(behind));
    EXPECT_EQ(behind->GetParent(), nullptr);
    EXPECT_FALSE(other->RemoveChild(behind));

    // A sprite never joins its own subtree.
    testing::internal::CaptureStderr();
    // The parent is an ancestor of fiveFirst, so this would close a loop, and the next call would
    // make a sprite its own child. Both are refused with a message, of which only the presence is
    // checked. A loop of shared pointers would also never be freed.
    fiveFirst->AddChild(parent);
    fiveFirst->AddChild(fiveFirst);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(parent->GetParent(), nullptr);
    EXPECT_TRUE(fiveFirst->GetChildren().empty());

    // Destruction detaches the children, which live on with their other owners.
    TSprite* parentAddress = parent.get();
    EXPECT_EQ(zero->GetParent(), parentAddress);
    parent.reset();
    // The child's link to its parent is a raw pointer, so it must be cleared here or it would
    // dangle.
    EXPECT_EQ(zero->GetParent(), nullptr);
}

// A minimal derived class for checking type queries and casts. It has its own class id and name
// and passes other ids on to TSprite.
class TTaggedSprite : public TSprite {
public:
    static int ClassId() {
        // The id is drawn once, on the first call, and stays the same from then on.
        static int const sId = qzNewClassId();
        return sId;
    }
    TTaggedSprite() : TSprite(3) {}
    char const* GetTypeName() const override { return "TTaggedSprite"; }
    // Asking the base class as well makes the object answer to both its own id and that of
    // TSprite. Without that, the derived sprite would not count as a TSprite.
    bool IsKindOf(int id) const override { return id == ClassId() || TSprite::IsKindOf(id); }
};

TEST_F(SpriteTest, CountIsPublishedAndCastsFollowTheClass) {
    // The checks use differences from this value, so sprites that already exist do not upset them.
    int before = TSprite::GetSpriteCount();
    TSpriteRef one = TSprite::Create(0);
    TSpriteRef tagged(new TTaggedSprite());
    // The count is published as text in the platform's configuration. A derived sprite counts too,
    // so two new ones give before + 2, and the destruction of one updates the entry at once.
    EXPECT_EQ(TPlatform::GetConfig("current_sprite_count", ""),
              str::getFormatted("%d", before + 2));
    one.reset();
    EXPECT_EQ(TPlatform::GetConfig("current_sprite_count", ""),
              str::getFormatted("%d", before + 1));

    EXPECT_STREQ(tagged->GetTypeName(), "TTaggedSprite");
    EXPECT_TRUE(tagged->IsKindOf(TSprite::ClassId()));
    // The cast returns a shared pointer to the same object. For a sprite of another class it is
    // null instead, as the plain one below shows.
    boost::shared_ptr<TTaggedSprite> cast = tagged->GetCast<TTaggedSprite>();
    EXPECT_EQ(cast.get(), tagged.get());
    TSpriteRef plain = TSprite::Create(0);
    EXPECT_FALSE(plain->GetCast<TTaggedSprite>());
    // This sprite lives on the stack and no shared pointer owns it. GetCast has to return an
    // owner, so it throws instead of handing out a pointer that nobody owns.
    TTaggedSprite unowned;
    EXPECT_THROW(unowned.GetCast<TTaggedSprite>(), boost::bad_weak_ptr);
}

TEST_F(SpriteTest, GetRectMeasuresTheTextureUnderTheComposedTransform) {
    TTextureRef wide = Solid(64, 32, kWhite);
    // The expected boxes are worked out for exactly 64 by 32 texels, so the test stops if the
    // texture has another size.
    ASSERT_EQ(wide->GetWidth(), 64u);
    ASSERT_EQ(wide->GetHeight(), 32u);
    struct TCase {
        char const* what;
        unsigned int flags;
        TVec2 center;
        // Left, top, width and height. For {16, 0, 48, 32} the box is 48 wide, centred from -24 to
        // 24, and the start at 16 does not shift it.
        int sourceRect[4];
        TRect expected;
    } const cases[] = {
        {"centred", 0, TVec2(), {0, 0, 0, 0}, TRect(-32, -16, 32, 16)},
        {"centre (0, 0)", TDrawSpec::kUseCenter, TVec2(), {0, 0, 0, 0}, TRect(0, 0, 64, 32)},
        {"centre (10, 5)", TDrawSpec::kUseCenter, TVec2(10, 5), {0, 0, 0, 0},
         TRect(-10, -5, 54, 27)},
        // Right and bottom of the source rectangle are its size.
        {"source rectangle", TDrawSpec::kUseSourceRect, TVec2(), {16, 0, 48, 32},
         TRect(-24, -16, 24, 16)},
        // Mirroring does not change the box.
        {"mirrored", TDrawSpec::kMirrorX | TDrawSpec::kMirrorY, TVec2(), {0, 0, 0, 0},
         TRect(-32, -16, 32, 16)},
    };
    // A fresh sprite for each case keeps the flags of one case from leaking into the next.
    for (TCase const& c : cases) {
        TSpriteRef sprite = TSprite::Create(0, wide);
        sprite->mDrawSpec.mFlags = c.flags;
        sprite->mDrawSpec.mCenter = c.center;
        for (int i = 0; i < 4; ++i) {
            sprite->mDrawSpec.mSourceRect[i] = c.sourceRect[i];
        }
        TRect r = sprite->GetRect(TDrawSpec(), -1);
        EXPECT_TRUE(SameRect(r, c.expected.left, c.expected.top, c.expected.right,
                             c.expected.bottom))
            << c.what << ": (" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
            << ")";
    }

    // The parent's scale and position carry the child; corners truncate towards zero.
    TSpriteRef child = TSprite::Create(0, wide);
    // At scale 2 the texture measures 128 by 64. Centred on (100, 50), that gives 100 - 64 = 36 to
    // 164 across and 50 - 32 = 18 to 82 down.
    TRect scaled = child->GetRect(TDrawSpec(TVec2(100, 50), 1, 2, 0), -1);
    EXPECT_TRUE(SameRect(scaled, 36, 18, 164, 82));
    TSpriteRef odd = TSprite::Create(0, Solid(3, 3, kWhite));
    // The corners lie at -1.5 and 1.5, which truncate to -1 and 1. Rounding down would give -2 on
    // the left and top.
    EXPECT_TRUE(SameRect(odd->GetRect(TDrawSpec(), -1), -1, -1, 1, 1));
}

TEST_F(SpriteTest, GetRectUnitesTheSubtreeThatDepthAllows) {
    TSpriteRef root = TSprite::Create(0);
    // With nothing to measure, the box is inside out, its left and top far beyond its right and
    // bottom. Uniting it with a real box by minimum and maximum gives that box unchanged.
    EXPECT_TRUE(SameRect(root->GetRect(TDrawSpec(), -1), 10000000, 10000000, -10000000,
                         -10000000));
    TSpriteRef child = At(0, Solid(20, 10, kWhite), 100, 0);
    root->AddChild(child);
    // The root has no texture and adds nothing, so the result is the child's box alone. Depth 0
    // then leaves out the child too, and the empty box returns.
    EXPECT_TRUE(SameRect(root->GetRect(TDrawSpec(), -1), 90, -5, 110, 5));
    EXPECT_TRUE(SameRect(root->GetRect(TDrawSpec(), 0), 10000000, 10000000, -10000000,
                         -10000000));

    // Hidden sprites are measured all the same; depth 1 stops above the grandchild.
    TSpriteRef grandchild = At(0, Solid(10, 10, kWhite), 0, 200);
    child->AddChild(grandchild);
    grandchild->SetVisible(false);
    root->SetTexture(Solid(4, 4, kWhite));
    // The grandchild's offset adds to the child's, so its centre is (100, 200) and its box reaches
    // down to 205. The root's own 4 by 4 texture brings the left edge to -2.
    EXPECT_TRUE(SameRect(root->GetRect(TDrawSpec(), -1), -2, -5, 110, 205));
    // Without the grandchild, the bottom falls back to the child's edge at 5.
    EXPECT_TRUE(SameRect(root->GetRect(TDrawSpec(), 1), -2, -5, 110, 5));
}

TEST_F(SpriteTest, DrawsNegativeLayersBehindTheParentAndTheRestInLayerOrder) {
    // Concentric squares, largest first: each one shows only if it is drawn before the
    // smaller ones.
    TSpriteRef parent = At(0, Solid(60, 60, kGreen), 200, 200);
    TSpriteRef fiveFirst = TSprite::Create(5, Solid(20, 20, kWhite));
    TSpriteRef behind = TSprite::Create(-1, Solid(100, 100, kRed));
    TSpriteRef fiveSecond = TSprite::Create(5, Solid(10, 10, kYellow));
    TSpriteRef zero = TSprite::Create(0, Solid(40, 40, kBlue));
    for (TSpriteRef const& child : {fiveFirst, behind, fiveSecond, zero}) {
        parent->AddChild(child);
    }
    // The smallest square sits two levels down, so it appears only when the depth goes beyond 1.
    TSpriteRef grandchild = TSprite::Create(0, Solid(4, 4, kMagenta));
    fiveSecond->AddChild(grandchild);

    struct TRing {
        int offset;
        TColor32 color;
    };
    auto check = [&](char const* what, std::vector<TRing> const& rings) {
        for (TRing const& ring : rings) {
            // All samples lie on one row through the common centre. An offset of -45 falls inside
            // red alone, -25 also inside green, and -15 also inside blue, so each sample names the
            // topmost square at its distance.
            TColor32 seen = TTestDisplay::Pixel(200 + ring.offset, 200);
            EXPECT_TRUE(Near(seen, ring.color))
                << what << " at offset " << ring.offset << ": " << Describe(seen);
        }
    };

    DrawFrame(parent, -1);
    TTestDisplay::SaveFrame("sprite_layers.png", 800, 600);
    // An offset of 55 lies outside even the largest square, so the black background must show
    // there.
    check("whole tree", {{-45, kRed}, {-25, kGreen}, {-15, kBlue}, {-8, kWhite}, {-4, kYellow},
                         {0, kMagenta}, {55, kBlack}});
    EndFrame();

    DrawFrame(parent, 1);
    // The direct children are drawn but not the grandchild, so the centre is yellow instead of
    // magenta.
    check("depth 1", {{-45, kRed}, {-8, kWhite}, {-4, kYellow}, {0, kYellow}});
    EndFrame();

    DrawFrame(parent, 0);
    // Only the parent is drawn. Even the red child behind it is left out, so black shows just
    // outside the green.
    check("depth 0", {{-45, kBlack}, {-25, kGreen}, {0, kGreen}});
    EndFrame();

    // Hiding a sprite hides its whole subtree when drawing, although GetRect still measures hidden
    // sprites.
    parent->SetVisible(false);
    DrawFrame(parent, -1);
    check("hidden", {{-45, kBlack}, {0, kBlack}});
    EndFrame();
}

TEST_F(SpriteTest, MirroringTogglesDownTheTree) {
    // Red on the left half, blue on the right.
    TTextureRef halves = PaintedTexture(
        20, 10, [](unsigned int x, unsigned int) { return x < 10 ? kRed : kBlue; });
    TSpriteRef root = TSprite::Create(0);
    // This sprite has no texture and stays at the origin. It only passes its mirror flag on to its
    // children.
    TSpriteRef mirrored = At(0, TTextureRef(), 0, 0);
    mirrored->mDrawSpec.mFlags = TDrawSpec::kMirrorX;
    root->AddChild(mirrored);
    TSpriteRef twice = At(0, halves, 100, 100);
    // The child's flag and the parent's cancel each other out, so this image appears the right way
    // round.
    twice->mDrawSpec.mFlags = TDrawSpec::kMirrorX;
    TSpriteRef once = At(0, halves, 200, 100);
    mirrored->AddChild(twice);
    mirrored->AddChild(once);
    TSpriteRef plain = At(0, halves, 300, 100);
    root->AddChild(plain);

    DrawFrame(root, -1);
    TTestDisplay::SaveFrame("sprite_mirror.png", 800, 600);
    // Each image is 20 wide, so samples 5 pixels to either side of its centre hit one half each.
    // The parent's mirroring flips the images but not their positions: the children stay at x =
    // 100 and 200.
    EXPECT_TRUE(Near(TTestDisplay::Pixel(95, 100), kRed)) << "mirrored twice";
    EXPECT_TRUE(Near(TTestDisplay::Pixel(105, 100), kBlue));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(195, 100), kBlue)) << "mirrored by the parent";
    EXPECT_TRUE(Near(TTestDisplay::Pixel(205, 100), kRed));
    EXPECT_TRUE(Near(TTestDisplay::Pixel(295, 100), kRed)) << "not mirrored";
    EndFrame();
}

TEST_F(SpriteTest, HitTestsByBoxAndByCoverage) {
    // Opaque on the left half, transparent on the right.
    TTextureRef half = PaintedTexture(20, 20, [](unsigned int x, unsigned int) {
        return x < 10 ? kWhite : TColor32(255, 255, 255, 0);
    });
    TSpriteRef sprite = At(0, half, 100, 100);
    TDrawSpec none;
    // The third argument is the least alpha that counts as a hit, and -1 asks for the box alone.
    // The box runs from 90 to 110 both ways, so this point hits although its texel is transparent.
    EXPECT_TRUE(sprite->HitTest(TPoint(105, 95), none, -1, -1)) << "box only";
    EXPECT_TRUE(sprite->HitTest(TPoint(90, 90), none, -1, -1)) << "left and top are inside";
    EXPECT_FALSE(sprite->HitTest(TPoint(110, 100), none, -1, -1)) << "right is outside";
    EXPECT_FALSE(sprite->HitTest(TPoint(100, 110), none, -1, -1)) << "bottom is outside";

    EXPECT_TRUE(sprite->HitTest(TPoint(95, 100), none, 128, -1)) << "opaque texel";
    EXPECT_FALSE(sprite->HitTest(TPoint(105, 100), none, 128, -1)) << "transparent texel";
    // A threshold of 0 accepts a fully transparent texel, so coverage equal to the threshold
    // counts as a hit.
    EXPECT_TRUE(sprite->HitTest(TPoint(105, 100), none, 0, -1));

    // Coverage is texture alpha times sprite alpha, summed over the subtree.
    sprite->mDrawSpec.mAlpha = 0.5f;
    // Half of 255 is about 128, which passes a threshold of 120 but not 140.
    EXPECT_TRUE(sprite->HitTest(TPoint(95, 100), none, 120, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(95, 100), none, 140, -1));
    TSpriteRef cover = TSprite::Create(0, half);
    sprite->AddChild(cover);
    // The sprite alone gives about 128 here, so only the child's added coverage can bring the
    // total up to 250. Depth 0 leaves the child out and the same test fails.
    EXPECT_TRUE(sprite->HitTest(TPoint(95, 100), none, 250, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(95, 100), none, 250, 0)) << "depth 0 leaves the child";

    // The parent's TDrawSpec moves the whole test.
    TDrawSpec moved(TVec2(300, 0));
    // The box now runs from 390 to 410, so x = 395 is the opaque point that was at 95. The old
    // place misses even at threshold 0, since a point outside the box is never a hit.
    EXPECT_TRUE(sprite->HitTest(TPoint(395, 100), moved, 200, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(95, 100), moved, 0, -1));

    sprite->SetVisible(false);
    EXPECT_FALSE(sprite->HitTest(TPoint(95, 100), none, -1, -1));
    sprite->SetVisible(true);
    TSpriteRef bare = TSprite::Create(0);
    // The child's box does contain the point, but the test starts from the sprite's own texture
    // and stops when there is none.
    bare->AddChild(TSprite::Create(0, half));
    EXPECT_FALSE(bare->HitTest(TPoint(0, 0), none, -1, -1)) << "no texture, never hit";

    // Inside a frame the render target is refused.
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    // The box test draws nothing, so it works while a frame is open. Coverage needs the render
    // target, and without it the result is a miss even at threshold 0. Pixel-exact hit tests
    // therefore belong outside BeginDraw and EndDraw.
    EXPECT_TRUE(sprite->HitTest(TPoint(95, 100), none, -1, -1));
    EXPECT_FALSE(sprite->HitTest(TPoint(95, 100), none, 0, -1));
    EndFrame();
}

}  // namespace
