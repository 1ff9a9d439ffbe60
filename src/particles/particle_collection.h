// The pool of particle records: one block of fixed-size float records, each either live or
// free. Creating or freeing a particle only moves its record between the two lists.
#pragma once

#include <list>

class TParticleCollection {
public:
    typedef std::list<float*> TList;

    TParticleCollection();
    virtual ~TParticleCollection();
    TParticleCollection(TParticleCollection const&) = delete;
    TParticleCollection& operator=(TParticleCollection const&) = delete;

    // Rebuilds the pool with count records of floatsPerRecord floats, all free and the last
    // record first in line. A given block stays the caller's; without one the pool
    // allocates its own. Live particles are dropped.
    void InitNumParticles(int count, int floatsPerRecord, float* block);
    void Reset();
    int GetCount() const { return mLiveCount; }
    int GetCapacity() const { return mCapacity; }
    // Bytes per record.
    int GetStride() const { return mStride; }
    float* GetBlock() const { return mBlock; }

    // Newest first.
    TList& GetLiveList() { return mLive; }
    // The front record is used next.
    TList& GetFreeList() { return mFree; }

    // Moves the front free record to the front of the live list; null when none is free.
    float* Revive();
    // Moves a live record to the front of the free list; returns the live entry after it.
    TList::iterator Expire(TList::iterator live);

private:
    float* mBlock;
    int mCapacity;
    int mStride;
    bool mExternalBlock;
    TList mLive;
    TList mFree;
    int mLiveCount;
};
