/*
 * Hands out and takes back records as pointers into a single float block. InitNumParticles has to
 * run first, since it sets the block and fills the free list; Revive and Expire then relink list
 * nodes without allocating, and Reset, which the destructor also runs, empties both lists and
 * deletes the block only if the pool allocated it.
 */
#include "particles/particle_collection.h"

#include <cstddef>
#include <iterator>
#include <new>

#include "base/debug.h"

TParticleCollection::TParticleCollection()
    : mBlock(nullptr), mCapacity(0), mStride(0), mExternalBlock(false), mLiveCount(0) {}

TParticleCollection::~TParticleCollection() { Reset(); }

void TParticleCollection::Reset() {
    if (!mExternalBlock) {
        delete[] mBlock;
    }
    mBlock = nullptr;
    mCapacity = 0;
    mStride = 0;
    mExternalBlock = false;
    mLive.clear();
    mFree.clear();
    mLiveCount = 0;
}

void TParticleCollection::InitNumParticles(int count, int floatsPerRecord, float* block) {
    Reset();
    if (count < 0) {
        count = 0;
    }
    if (floatsPerRecord < 0) {
        floatsPerRecord = 0;
    }
    mStride = 4 * floatsPerRecord;
    if (block) {
        mBlock = block;
        mExternalBlock = true;
    } else if (count > 0) {
        size_t floats = static_cast<size_t>(count) * static_cast<size_t>(floatsPerRecord);
        // At least one float is requested, so records of zero floats still get a non-null block.
        // The trailing parentheses zero the memory.
        mBlock = new (std::nothrow) float[floats > 0 ? floats : 1]();
        if (!mBlock) {
            WriteDbg("TParticleCollection: no memory for %d particles", count);
            mStride = 0;
            return;
        }
    }
    mCapacity = count;
    for (int i = 0; i < count; ++i) {
        mFree.push_front(mBlock + static_cast<size_t>(i) * static_cast<size_t>(floatsPerRecord));
    }
    mLiveCount = 0;
}

float* TParticleCollection::Revive() {
    if (mFree.empty()) {
        return nullptr;
    }
    mLive.splice(mLive.begin(), mFree, mFree.begin());
    ++mLiveCount;
    return mLive.front();
}

TParticleCollection::TList::iterator TParticleCollection::Expire(TList::iterator live) {
    // Taken before the splice: afterwards the node belongs to mFree, and its successor would be a
    // free record.
    TList::iterator next = std::next(live);
    mFree.splice(mFree.begin(), mLive, live);
    --mLiveCount;
    return next;
}
