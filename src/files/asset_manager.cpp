/*
 * Reaches the platform's registry and serves lookups from it; a lookup yields an owning pointer
 * only while somebody else still owns the asset.
 */
#include "files/asset_manager.h"

#include "files/asset.h"
#include "platform/platform.h"

TAssetManager* TAssetManager::GetInstance() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetAssetManager() : nullptr;
}

void TAssetManager::AddAsset(str key, boost::shared_ptr<TAsset> asset) { mAssets[key] = asset; }

boost::shared_ptr<TAsset> TAssetManager::GetAsset(str key) {
    std::map<str, boost::weak_ptr<TAsset>>::iterator it = mAssets.find(key);
    if (it == mAssets.end()) {
        return boost::shared_ptr<TAsset>();
    }
    // An expired entry stays in the map; lock turns it into an empty pointer.
    return it->second.lock();
}

void TAssetManager::RemoveAsset(str key) { mAssets.erase(key); }
