// The levels' test bed: the profile's (a running platform over scratch folders, the real sound
// manager on SDL's dummy driver, a root screen), a profile, and helpers that write restaurant
// folders and run Lua in the window script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/file.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "profile/profile_fixture.h"
#include "ui/window_script.h"

namespace qztest {

class LevelsTest : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        mSettings = Create();
    }
    void TearDown() override {
        TRestaurantSettings::Release();
        ProfileTest::TearDown();
    }

    static std::string Folder(std::string const& name) {
        return "downloads/_default/restaurants/" + name;
    }
    // A restaurant's "info.xml" as the catalogue wants it, with more elements inside.
    static std::string Info(std::string const& name, int id, std::string const& more = "") {
        return "<restaurant><file>" + name + "</file><id>" + std::to_string(id) + "</id>" +
               more + "</restaurant>";
    }
    void WriteInfo(std::string const& name, std::string const& xml) {
        mPlatform.WriteAsset(Folder(name) + "/info.xml", xml);
    }
    // The game's whole asset folder in place of the test's.
    void CopyGameAssets() {
        std::filesystem::path assets = std::filesystem::path(QZ_SOURCE_DIR) / "assets";
        for (auto const& entry : std::filesystem::directory_iterator(assets)) {
            std::filesystem::copy(entry.path(),
                                  mPlatform.AssetPath(entry.path().filename().string()),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        Rescan();
    }
    // Forgets every resource and scans the asset folder again.
    static void Rescan() {
        TFile::mResourceMap.clear();
        TFile::ScanForResources();
    }

    // The one result of the Lua text as text ("nil", "true" and "false" spelled out).
    std::string Lua(std::string const& text) {
        lua_State* L = Windows()->GetScript()->GetState();
        int top = lua_gettop(L);
        if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << text << ": " << lua_tostring(L, -1);
            lua_settop(L, top);
            return "<error>";
        }
        std::string value = lua_isnil(L, -1)       ? "nil"
                            : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                   : lua_tostring(L, -1);
        lua_settop(L, top);
        return value;
    }

    TSettings* mSettings = nullptr;
};

}  // namespace qztest
