// The registry through which a loader finds an asset that is already loaded. It maps keys to
// weak references, so it never keeps an asset alive: the users' shared pointers do.
#pragma once

#include <map>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "base/str.h"

class TAsset;

class TAssetManager {
public:
    TAssetManager() {}
    // Drops the references; deletes no asset.
    virtual ~TAssetManager() {}
    TAssetManager(TAssetManager const&) = delete;
    TAssetManager& operator=(TAssetManager const&) = delete;

    // The platform's manager; null while no platform exists.
    static TAssetManager* GetInstance();

    // Replaces any earlier entry of the key.
    void AddAsset(str key, boost::shared_ptr<TAsset> asset);
    // The registered asset while it is alive; empty otherwise.
    boost::shared_ptr<TAsset> GetAsset(str key);
    void RemoveAsset(str key);

private:
    // Keys are compared byte by byte, exactly as given.
    std::map<str, boost::weak_ptr<TAsset>> mAssets;
};
