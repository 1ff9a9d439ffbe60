/*
 * Checks run-time kinds and casts of shared assets, and a manager that finds assets by name
 * without keeping them alive. A picture, a flip book derived from it and an unrelated chime give
 * the casts a way up the ancestry and a wrong branch to refuse. The manager tests follow use
 * counts and drop the last holder to show that lifetime rests with the callers alone.
 */
#include "files/asset.h"
#include "files/asset_manager.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace {

class TPicture : public TAsset {
public:
    // The static is set on the first call, so the id stays the same afterwards. A derived class
    // without its own ClassId would inherit this one and could not be told apart from its parent.
    static int ClassId() {
        static int const sId = qzNewClassId();
        return sId;
    }
    char const* GetTypeName() const override { return "TPicture"; }
    bool IsKindOf(int id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
};

class TFlipBook : public TPicture {
public:
    static int ClassId() {
        static int const sId = qzNewClassId();
        return sId;
    }
    char const* GetTypeName() const override { return "TFlipBook"; }
    // An id that does not match is handed to the base: a flip book tries its own id, then the
    // picture's, then the asset's.
    bool IsKindOf(int id) const override { return id == ClassId() || TPicture::IsKindOf(id); }
};

// This type has no GetTypeName of its own and so reports the inherited "TAsset". Only its class id
// tells it apart.
class TChime : public TAsset {
public:
    static int ClassId() {
        static int const sId = qzNewClassId();
        return sId;
    }
    bool IsKindOf(int id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
};

TEST(Asset, ClassIdsAreDistinctAndKindFollowsTheAncestry) {
    EXPECT_NE(TAsset::ClassId(), TPicture::ClassId());
    EXPECT_NE(TPicture::ClassId(), TFlipBook::ClassId());
    EXPECT_NE(TFlipBook::ClassId(), TChime::ClassId());
    EXPECT_EQ(TPicture::ClassId(), TPicture::ClassId());

    TFlipBook book;
    EXPECT_TRUE(book.IsKindOf(TFlipBook::ClassId()));
    EXPECT_TRUE(book.IsKindOf(TPicture::ClassId()));
    EXPECT_TRUE(book.IsKindOf(TAsset::ClassId()));
    EXPECT_FALSE(book.IsKindOf(TChime::ClassId()));
    EXPECT_STREQ(book.GetTypeName(), "TFlipBook");
    EXPECT_STREQ(TAsset().GetTypeName(), "TAsset");
}

TEST(Asset, GetCastSharesOwnershipOrGivesAnEmptyPointer) {
    boost::shared_ptr<TAsset> book = boost::make_shared<TFlipBook>();
    boost::shared_ptr<TPicture> picture = book->GetCast<TPicture>();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture.get(), book.get());
    // The cast shares the existing count, so book and picture are two holders of one object.
    EXPECT_EQ(book.use_count(), 2);
    EXPECT_FALSE(book->GetCast<TChime>());
    // The static form accepts an empty pointer, which the member form could not be called on.
    EXPECT_FALSE(TAsset::GetCast<TPicture>(boost::shared_ptr<TAsset>()));
    EXPECT_TRUE(TAsset::GetCast<TFlipBook>(book));

    TPicture unowned;
    // An object that no shared pointer owns cannot share ownership, so the cast throws instead of
    // returning an empty pointer.
    EXPECT_THROW(unowned.GetCast<TPicture>(), boost::bad_weak_ptr);
}

TEST(AssetManager, HoldsOnlyWeakReferences) {
    TAssetManager manager;
    EXPECT_FALSE(manager.GetAsset("never"));

    boost::shared_ptr<TAsset> first = boost::make_shared<TPicture>();
    TAsset* firstAddress = first.get();
    manager.AddAsset("Images/A.png", first);
    // Still 1 after AddAsset: the manager does not count as a holder.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(manager.GetAsset("Images/A.png"), first);
    EXPECT_FALSE(manager.GetAsset("images/a.png"));  // keys are exact

    first.reset();  // the last holder lets go
    EXPECT_FALSE(manager.GetAsset("Images/A.png"));

    boost::shared_ptr<TAsset> second = boost::make_shared<TPicture>();
    boost::shared_ptr<TAsset> third = boost::make_shared<TChime>();
    manager.AddAsset("Images/A.png", second);
    EXPECT_EQ(manager.GetAsset("Images/A.png"), second);
    // Adding under a name in use replaces the entry, even while the earlier asset is still alive.
    manager.AddAsset("Images/A.png", third);
    EXPECT_EQ(manager.GetAsset("Images/A.png"), third);
    manager.RemoveAsset("Images/A.png");
    EXPECT_FALSE(manager.GetAsset("Images/A.png"));
    // Removing a name that is already gone does nothing.
    manager.RemoveAsset("Images/A.png");
    (void)firstAddress;

    // A stored empty pointer reads the same as a name that was never added.
    manager.AddAsset("empty", boost::shared_ptr<TAsset>());
    EXPECT_FALSE(manager.GetAsset("empty"));
}

TEST(AssetManager, AssetsOutliveTheManager) {
    boost::shared_ptr<TAsset> asset = boost::make_shared<TFlipBook>();
    {
        TAssetManager manager;
        manager.AddAsset("book", asset);
    }
    EXPECT_EQ(asset.use_count(), 1);
    EXPECT_TRUE(asset->GetCast<TFlipBook>());
    EXPECT_EQ(TAssetManager::GetInstance(), nullptr);  // no platform in this test
}

}  // namespace
