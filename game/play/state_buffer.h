// The records of a level snapshot. Every object that takes part appends its records to a list
// with SaveState and consumes exactly those records, in the same order, with RestoreState, so
// that readers follow each other along one cursor. Records are raw copies of plain records
// and never leave the process; a pointer inside one may only point at something that
// outlives every snapshot.
#pragma once

#include <cstddef>
#include <cstring>
#include <list>
#include <type_traits>

#include "base/debug.h"

class TStateBufferBase {
public:
    virtual ~TStateBufferBase() {}
    // The bytes of the values held (what a snapshot costs, for its measurements).
    virtual size_t Bytes() const = 0;
};

typedef std::list<TStateBufferBase*> TStateList;

// One T or an array of T; a writer sets exactly one of the two. The array's length is kept
// beside it, so that a reader can check what it is handed.
template <class T>
class TStateBuffer : public TStateBufferBase {
    static_assert(std::is_trivially_copyable<T>::value, "records are plain copies");

public:
    TStateBuffer() : mOne(nullptr), mArray(nullptr), mCount(0) {}
    ~TStateBuffer() override {
        delete mOne;
        delete[] mArray;
    }
    TStateBuffer(TStateBuffer const&) = delete;
    TStateBuffer& operator=(TStateBuffer const&) = delete;
    size_t Bytes() const override { return sizeof(T) * (mOne ? 1 : mCount); }

    T* mOne;
    T* mArray;
    unsigned mCount;
};

// Appends one record holding a copy of the value.
template <class T>
void SaveStateRecord(TStateList& records, T const& value) {
    TStateBuffer<T>* record = new TStateBuffer<T>();
    record->mOne = new T(value);
    records.push_back(record);
}

// Appends one array record holding copies of count values (count may be 0).
template <class T>
void SaveStateArray(TStateList& records, T const* values, unsigned count) {
    TStateBuffer<T>* record = new TStateBuffer<T>();
    record->mArray = new T[count ? count : 1];
    if (count) {
        std::memcpy(static_cast<void*>(record->mArray), values, sizeof(T) * count);
    }
    record->mCount = count;
    records.push_back(record);
}

// A reader's place in a list of records. A read that does not find the record it expects
// (the list ended, or the record is of another kind or form) writes a debug line, stays where
// it is and reports failure.
class TStateCursor {
public:
    explicit TStateCursor(TStateList const& records)
        : mAt(records.begin()), mEnd(records.end()) {}
    TStateCursor(TStateList::const_iterator at, TStateList::const_iterator end)
        : mAt(at), mEnd(end) {}

    bool AtEnd() const { return mAt == mEnd; }
    TStateList::const_iterator Position() const { return mAt; }

    // The single record's value, or null.
    template <class T>
    T const* ReadOne() {
        TStateBuffer<T>* record = Next<T>();
        if (!record || !record->mOne) {
            Mismatch("a single record");
            return nullptr;
        }
        ++mAt;
        return record->mOne;
    }

    // The array record's values, or null; *count is its length.
    template <class T>
    T const* ReadArray(unsigned* count) {
        TStateBuffer<T>* record = Next<T>();
        if (!record || !record->mArray) {
            Mismatch("an array record");
            return nullptr;
        }
        ++mAt;
        *count = record->mCount;
        return record->mArray;
    }

private:
    template <class T>
    TStateBuffer<T>* Next() {
        if (mAt == mEnd) {
            return nullptr;
        }
        return dynamic_cast<TStateBuffer<T>*>(*mAt);
    }
    void Mismatch(char const* what) {
        WriteDbg("Snapshot: %s was expected but %s", what,
                 mAt == mEnd ? "the records ended" : "another record came");
    }

    TStateList::const_iterator mAt;
    TStateList::const_iterator mEnd;
};

// The time of a snapshot and its owned records.
class TSnapShot {
public:
    TSnapShot() : mTime(0) {}
    explicit TSnapShot(unsigned time) : mTime(time) {}
    ~TSnapShot() {
        for (TStateBufferBase* record : mStates) {
            delete record;
        }
    }
    TSnapShot(TSnapShot const&) = delete;
    TSnapShot& operator=(TSnapShot const&) = delete;

    unsigned mTime;
    TStateList mStates;
};
