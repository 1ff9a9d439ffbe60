/*
 * Turns asset names into loaded assets and holds them under the names they were added by. AddAsset
 * splits off the options, finds the file, picks a loader by extension, then registers the result
 * with the asset manager and in the map. The typed getters look a name up and, with auto-load on,
 * send a missing one through AddAsset before looking again.
 */
#include "sound/asset_map.h"

#include <cstdlib>

#include "base/debug.h"
#include "files/asset.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "graphics/animated_texture.h"
#include "graphics/model.h"
#include "graphics/texture.h"
#include "lua/script_code.h"
#include "sound/sound.h"

namespace {

// Tried in this order when a name does not name a file by itself.
char const* const kExtensions[] = {".xml", ".anm", ".jpg", ".png", ".ogg", ".mesh", ".lua"};

str Slashed(str name) {
    name.replace("\\", "/", str::kReplaceAll);
    return name;
}

// The number after "group=" in the options; 0 without one.
int SoundGroup(str const& options) {
    int at = options.find(str("group="));
    // The 6 is the length of "group=". atoi stops at the first character that is not a digit, so
    // "?group=3" gives 3.
    return at < 0 ? 0 : atoi(options.c_str() + at + 6);
}

}  // namespace

void TAssetMap::AddAsset(str name, boost::shared_ptr<TAsset> asset) {
    str given = Slashed(name);
    if (asset) {
        // Replaces whatever the name held before; a given asset is not registered with the asset
        // manager here.
        mAssets[given] = asset;
        return;
    }

    str file = given;
    str options;
    int question = given.find('?');
    if (question >= 0) {
        // The "?" stays with the options: "sfx/hit?group=3" splits into "sfx/hit" and "?group=3".
        options = given.substr(static_cast<unsigned int>(question));
        file = given.substr(0, question);
    }
    if (!TFile::Exists(file)) {
        bool found = false;
        for (char const* extension : kExtensions) {
            if (TFile::Exists(file + extension)) {
                file += extension;
                found = true;
                break;
            }
        }
        if (!found) {
            WriteDbg("TAssetMap::AddAsset: Failed to find asset %s with any standard extension "
                     "(jpg/png/anm/xml/ogg/mesh)",
                     given.c_str());
            return;
        }
    }
    // Searched before the options go back on, so a dot inside them cannot pass for the extension.
    // A file without a dot gets an empty extension, matches no loader and ends as a loading error.
    int dot = file.find('.', str::kBackwards);
    str extension = dot >= 0 ? file.substr(static_cast<unsigned int>(dot + 1)) : str();
    file += options;

    boost::shared_ptr<TAsset> loaded;
    str key;
    if (extension == "jpg" || extension == "png") {
        loaded = TTexture::Get(file, 0);
        key = TTextureData::TextureHandle(given, false, false, false);
    } else if (extension == "xml" || extension == "anm") {
        loaded = TAnimatedTexture::Get(file, str(), str());
        key = TAnimatedTexture::GetHandle(given, str(), str());
    } else if (extension == "ogg") {
        loaded = TSound::Get(file, true, -1);
        // Built from the name as added, not the file found: "sfx/hit?group=3" gives
        // "sfx/hit?group=3;0;3".
        key = str::getFormatted("%s;%d;%d", given.c_str(), 0, SoundGroup(options));
    } else if (extension == "lua") {
        loaded = TScriptCode::Get(file, str(), nullptr);
        key = given;
    } else if (extension == "mesh") {
        loaded = TModel::Get(file);
        key = given;
    }
    if (!loaded) {
        WriteDbg("TAssetMap::AddAsset: Error loading %s", file.c_str());
        return;
    }
    TAssetManager* manager = TAssetManager::GetInstance();
    // Without a manager the asset is still kept, by this map alone.
    if (manager) {
        manager->AddAsset(key, loaded);
    }
    mAssets[given] = loaded;
}

void TAssetMap::AddAssets(char const** names) {
    // A null list adds nothing. The empty pointer passed for each name makes AddAsset load it.
    for (; names && *names; ++names) {
        AddAsset(*names, boost::shared_ptr<TAsset>());
    }
}

boost::shared_ptr<TAsset> TAssetMap::GetAsset(str name) const {
    // The key must already use "/", as nothing is converted here.
    std::map<str, boost::shared_ptr<TAsset>>::const_iterator it = mAssets.find(name);
    return it == mAssets.end() ? boost::shared_ptr<TAsset>() : it->second;
}

boost::shared_ptr<TTexture> TAssetMap::GetTexture(str name) {
    name = Slashed(name);
    boost::shared_ptr<TAsset> asset = GetAsset(name);
    if (!asset && mAutoLoad) {
        AddAsset(name, boost::shared_ptr<TAsset>());
        // AddAsset returns no result, so a second lookup tells whether it worked. A failed load is
        // not remembered: the next request tries again.
        asset = GetAsset(name);
    }
    if (!asset) {
        WriteDbg("Texture asset not found: %s (auto load set to %s)", name.c_str(),
                 mAutoLoad ? "true" : "false");
        return boost::shared_ptr<TTexture>();
    }
    return TAsset::GetCast<TTexture>(asset);
}

boost::shared_ptr<TSound> TAssetMap::GetSound(str name) {
    name = Slashed(name);
    boost::shared_ptr<TAsset> asset = GetAsset(name);
    if (!asset && mAutoLoad) {
        AddAsset(name, boost::shared_ptr<TAsset>());
        asset = GetAsset(name);
    }
    if (!asset) {
        WriteDbg("Sound asset not found: %s", name.c_str());
        return boost::shared_ptr<TSound>();
    }
    return TAsset::GetCast<TSound>(asset);
}

// Drops only the map's references; an asset shared elsewhere lives on.
void TAssetMap::Release() { mAssets.clear(); }
