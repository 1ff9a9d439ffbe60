// The particle pool: records handed out last first, external blocks left to their owner.
#include "particles/particle_collection.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

TEST(ParticleCollection, RecordsAreUsedFromTheEndOfTheBlock) {
    TParticleCollection pool;
    EXPECT_EQ(pool.GetCapacity(), 0);
    EXPECT_EQ(pool.Revive(), nullptr);

    pool.InitNumParticles(3, 10, nullptr);
    EXPECT_EQ(pool.GetCapacity(), 3);
    EXPECT_EQ(pool.GetStride(), 40);
    EXPECT_EQ(pool.GetCount(), 0);
    float* block = pool.GetBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool.GetFreeList().size(), 3u);

    EXPECT_EQ(pool.Revive(), block + 20);
    EXPECT_EQ(pool.Revive(), block + 10);
    EXPECT_EQ(pool.GetCount(), 2);
    // Newest first.
    EXPECT_EQ(std::vector<float*>(pool.GetLiveList().begin(), pool.GetLiveList().end()),
              (std::vector<float*>{block + 10, block + 20}));

    // An expired record is the next one used.
    auto next = pool.Expire(std::next(pool.GetLiveList().begin()));
    EXPECT_EQ(next, pool.GetLiveList().end());
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(pool.GetFreeList().front(), block + 20);
    EXPECT_EQ(pool.Revive(), block + 20);
    EXPECT_EQ(pool.Revive(), block);
    EXPECT_EQ(pool.Revive(), nullptr);
    EXPECT_EQ(pool.GetCount(), 3);

    // Rebuilding drops every live particle.
    pool.InitNumParticles(2, 4, nullptr);
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_TRUE(pool.GetLiveList().empty());
    EXPECT_EQ(pool.GetFreeList().size(), 2u);
    EXPECT_EQ(pool.Revive(), pool.GetBlock() + 4);
}

TEST(ParticleCollection, ExternalBlocksStayWithTheirOwner) {
    // A block on the stack: freeing it would be caught by the sanitizer.
    float block[30] = {};
    TParticleCollection pool;
    pool.InitNumParticles(3, 10, block);
    EXPECT_EQ(pool.GetBlock(), block);
    EXPECT_EQ(pool.Revive(), block + 20);
    pool.Reset();
    EXPECT_EQ(pool.GetBlock(), nullptr);
    EXPECT_EQ(pool.GetCapacity(), 0);
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_TRUE(pool.GetFreeList().empty());

    pool.InitNumParticles(0, 10, block);
    EXPECT_EQ(pool.GetCapacity(), 0);
    EXPECT_TRUE(pool.GetFreeList().empty());
    pool.InitNumParticles(3, 10, block);
    // The next build frees its own block, never the caller's.
    pool.InitNumParticles(1, 10, nullptr);
    EXPECT_NE(pool.GetBlock(), block);
}

}  // namespace
