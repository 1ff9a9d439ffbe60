// Assets: objects loaded once from a file and shared, through boost::shared_ptr, by everything
// that draws, plays or runs them.
#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

// A fresh class id; each asset class's ClassId takes one the first time it is asked.
int qzNewClassId();

class TAsset : public boost::enable_shared_from_this<TAsset> {
public:
    TAsset() {}
    virtual ~TAsset() {}

    static int ClassId();

    virtual char const* GetTypeName() const { return "TAsset"; }
    // True for the id of the asset's class and those of its ancestors. A derived class tests
    // its own id, then hands on to its base.
    virtual bool IsKindOf(int classId) const { return classId == ClassId(); }
    // Give up and rebuild device resources.
    virtual void Release() {}
    virtual void Restore() {}

    // This asset as a T sharing ownership with its owners; empty when it is not a T. The
    // asset must be owned by a boost::shared_ptr (boost::bad_weak_ptr otherwise).
    template <class T>
    boost::shared_ptr<T> GetCast() {
        if (!IsKindOf(T::ClassId())) {
            return boost::shared_ptr<T>();
        }
        return boost::static_pointer_cast<T>(shared_from_this());
    }

    // The same for a pointer that may be empty: an empty pointer gives an empty pointer.
    template <class T>
    static boost::shared_ptr<T> GetCast(boost::shared_ptr<TAsset> const& asset) {
        return asset ? asset->GetCast<T>() : boost::shared_ptr<T>();
    }
};
