// Asset maps: named groups of assets that stay loaded together. Adding a name loads the asset
// of its kind, found by its extension or by trying the known ones, and the map's shared
// pointer keeps it alive (and findable through the asset manager) until the map lets go.
#pragma once

#include <map>

#include <boost/shared_ptr.hpp>

#include "base/str.h"

class TAsset;
class TSound;
class TTexture;

class TAssetMap {
public:
    TAssetMap() : mAutoLoad(false) {}
    virtual ~TAssetMap() { Release(); }
    TAssetMap(TAssetMap const&) = delete;
    TAssetMap& operator=(TAssetMap const&) = delete;

    // Holds a given asset under the name; an empty one is loaded by the name, which may carry
    // loading options after a "?". Failures are logged and leave the map as it was.
    void AddAsset(str name, boost::shared_ptr<TAsset> asset);
    // Adds each name of a list ending with a null pointer.
    void AddAssets(char const** names);
    // The held asset of that name as a texture or a sound; empty (and logged) when the map
    // holds none, empty without a message when it holds one of another kind.
    boost::shared_ptr<TTexture> GetTexture(str name);
    boost::shared_ptr<TSound> GetSound(str name);
    void Release();

    // With auto-load on, GetTexture and GetSound load a name the map does not hold yet.
    void SetAutoLoad(bool autoLoad) { mAutoLoad = autoLoad; }
    bool GetAutoLoad() const { return mAutoLoad; }

    // The held asset under the exact key, or empty.
    boost::shared_ptr<TAsset> GetAsset(str name) const;
    size_t Count() const { return mAssets.size(); }

private:
    // Keys are the names as added, with "/" for "\" and any options, without a tried
    // extension.
    std::map<str, boost::shared_ptr<TAsset>> mAssets;
    bool mAutoLoad;
};
