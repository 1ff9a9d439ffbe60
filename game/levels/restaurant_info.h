// The restaurant catalogue: every restaurant folder of the built-in download pack whose
// "info.xml" passes the tests, sorted by id. Everything that walks the restaurants or turns a
// restaurant name into a folder asks it.
#pragma once

#include <vector>

#include "base/str.h"
#include "lua/lua_bind.h"

// The names a restaurant folder may have, one a line.
extern char const* const gRestaurantsAllowed;

// One catalogue entry.
class TRestaurantSetup {
public:
    // Logical folder without a trailing "/".
    str mFolder;
    str mName;
    // Where the level editor writes the restaurant's files; ends with "/".
    str mWriteFolder;
    int mId = 100000;
    bool mLocked = false;
    str mScoreTable;
    str mLockRestaurant;
    str mMPIconPath;
    str mIntroMusic;
    str mOutroMusic;
    str mPage;
    int mLayout = 0;
    // A restaurant without a "layout" element has no layout number at all.
    bool mHasLayout = false;
};

// The bindings of the script functions cut themselves off when the catalogue goes.
class TRestaurantInfo : public TLuaBoundObject {
public:
    typedef std::vector<TRestaurantSetup*>::iterator iterator;

    static char const* const kDefaultCareerScoreTable;

    // Built, and its script functions registered, on the first call.
    static TRestaurantInfo* GetInstance();
    static bool HasInstance();
    static void Release();

    TRestaurantInfo(TRestaurantInfo const&) = delete;
    TRestaurantInfo& operator=(TRestaurantInfo const&) = delete;

    void Reset();
    void ParseRestaurants();
    void LoadWriteFolders();

    iterator StartIterator() { return mRestaurants.begin(); }
    bool GetNextRestaurant(iterator* it, TRestaurantSetup** out);
    TRestaurantSetup* GetRestaurant(str name);
    bool RestaurantExists(str name);
    str GetRestaurantFolder(str name);
    str GetRestaurantMovieMusic(str name, str which);
    str GetRestaurantFolderWithLayout(int layout);
    str GetTutorialRestaurantName();
    str GetNextRestaurantName(str name, bool wrap);
    str GetPreviousRestaurantName(str name, bool wrap);

    // Owned, in id order.
    std::vector<TRestaurantSetup*> mRestaurants;

private:
    TRestaurantInfo();
    ~TRestaurantInfo();

    void RegisterScriptFunctions();
    // Reads one "info.xml"; null when the restaurant is refused.
    TRestaurantSetup* ReadRestaurant(str const& path);
    int IndexOf(str const& name) const;

    static TRestaurantInfo* sInstance;
};
