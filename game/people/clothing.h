// The clothing catalogue: the named colours of "config/clothingcolors.csv" and, per clothing
// package (every "<package>_colors.csv" among the "paperdoll" download files), which item is
// offered in which colour, to whom and from which level on. Read once when first asked for.
//
// Both files are read byte by byte: "," ends a field, a line feed ends a field and the
// record, and nothing is quoted. A field counts only once its separator is read, so a last
// record without a final line feed loses its last field, and a carriage return stays in the
// last field of its line; the shipped files end every record with a line feed and use none.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "base/color.h"
#include "base/str.h"

// One colour row's offer of one item.
class TClothingItem {
public:
    // The column header: an animation file stem such as "top1".
    str mItemName;
    str mColorName;
    // 0: no level needed.
    int mUnlockLevel = 0;
    // Lower case; empty: no restaurant needed.
    str mUnlockRestaurant;
    // May be worn by the default model, and by a waiter model of the player's own.
    bool mForHeroine = false;
    bool mForCustomWaiter = false;
};

class TClothingPackage {
public:
    std::vector<TClothingItem> mItems;
    str mName;
};

class TClothing {
public:
    static constexpr char const* kColorFile = "config/clothingcolors.csv";
    static constexpr char const* kPackageSuffix = "_colors.csv";

    // Built (and read) on first use.
    static TClothing* GetInstance();
    // Frees the catalogue; the next GetInstance reads the files again.
    static void Release();

    // Empties the catalogue and reads the colour file and every package file again.
    void ParseClothing();
    void ResetClothing();

    // (-1, -1, -1, -1) for a name that is not in the catalogue.
    TColor GetColor(str name) const;
    // Sets restaurant and level to the item's unlock; returns who may wear it: 1 the default
    // model only, 3 a waiter of the player's own only, 2 both (also when neither flag is
    // set). locked is cleared once the unlock restaurant has more unlocked levels than the
    // unlock level, else left as given; without an unlock restaurant it is (level > 0).
    int GetStatus(TClothingItem const* item, str& restaurant, int& level, bool& locked) const;
    // Appends every item of that name (".anm" and what follows dropped) of every package of
    // that name, in package and row order. The pointers live until the catalogue is re-read
    // or released.
    void GetClothing(std::vector<TClothingItem*>& out, str package, str item) const;

    std::list<TClothingPackage*> const& GetPackages() const { return mPackages; }
    std::map<str, TColor> const& GetColors() const { return mColors; }

private:
    TClothing();
    ~TClothing();
    TClothing(TClothing const&) = delete;
    TClothing& operator=(TClothing const&) = delete;

    void ReadColors();
    // False when the file cannot be opened.
    bool ReadPackage(str file, str name);

    std::list<TClothingPackage*> mPackages;
    std::map<str, TColor> mColors;

    static TClothing* sInstance;
};

#define gClothing (TClothing::GetInstance())
