/*
 * Builds the clothing catalogue from comma-separated files and answers lookups in it. ReadFields
 * cuts a file into fields and hands them to callbacks, from which ReadColors fills the colour map
 * and ReadPackage the item lists. ParseClothing clears everything before reading, so item pointers
 * given out by GetClothing end there. The catalogue is one shared object, created on first use and
 * owned until Release.
 */
#include "people/clothing.h"

#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "levels/downloads.h"
#include "people/tuning_values.h"
#include "profile/settings.h"

TClothing* TClothing::sInstance = nullptr;

namespace {

// The byte rules of both files. Field(record, index, text) is called for a field once its
// separator is read; EndRecord(record, fields) after a line feed. Returns false when the
// file cannot be opened; *lost is true when the file ends inside a field that was dropped.
template <class Field, class EndRecord>
bool ReadFields(str name, Field field, EndRecord endRecord, bool* lost) {
    TFile file;
    if (!file.Open(name, kFileRead)) {
        return false;
    }
    int record = 0;
    int index = 0;
    std::string text;
    char buffer[4096];
    unsigned long count;
    // The text collected so far outlives the buffer, so a field that crosses a 4096-byte boundary
    // is still put together whole.
    while ((count = file.Read(buffer, sizeof buffer)) > 0) {
        for (unsigned long i = 0; i < count; ++i) {
            char c = buffer[i];
            if (c != ',' && c != '\n') {
                text += c;
                continue;
            }
            field(record, index, str(text.data(), static_cast<unsigned long>(text.size())));
            text.clear();
            ++index;
            if (c == '\n') {
                // The index has already moved past the last field, so it equals the field count:
                // "a,b" and a line feed report 2.
                endRecord(record, index);
                ++record;
                index = 0;
            }
        }
    }
    *lost = !text.empty() || index > 0;
    return true;
}

// The wearers and unlock of a package cell, compared lower-cased.
void ReadCell(str cell, TClothingItem* item) {
    cell.downcase();
    // These defaults stand for an item both may wear with no unlock; the cases below change only
    // what differs.
    item->mForHeroine = true;
    item->mForCustomWaiter = true;
    item->mUnlockLevel = 0;
    item->mUnlockRestaurant = str();
    if (cell == "x" || cell == "both") {
        return;
    }
    if (cell == "yoz") {
        item->mForCustomWaiter = false;
        return;
    }
    if (cell == "mywaiter") {
        item->mForHeroine = false;
        return;
    }
    // For "zoo (3)" the bracket is at 4, so the name is the first three characters and "3)" goes
    // to the number reader. A cell "(3)" has no restaurant, which makes GetStatus judge by the
    // level alone.
    int open = cell.find('(');
    if (open >= 0) {
        // "zoo (3)": the blank before "(" is not part of the name.
        item->mUnlockRestaurant = open > 0 ? cell.substr(0, open - 1) : str();
        item->mUnlockLevel = ReadTuningInt(cell.substr(static_cast<unsigned>(open) + 1));
        return;
    }
    // A bare restaurant name keeps level 0, so one unlocked level there is enough for GetStatus to
    // clear the lock.
    item->mUnlockRestaurant = cell;
}

// Gives the "%s" of the log calls an empty text when the string has no character pointer.
char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

}  // namespace

TClothing* TClothing::GetInstance() {
    if (!sInstance) {
        sInstance = new TClothing();
    }
    return sInstance;
}

void TClothing::Release() {
    delete sInstance;
    sInstance = nullptr;
}

TClothing::TClothing() { ParseClothing(); }

TClothing::~TClothing() { ResetClothing(); }

void TClothing::ResetClothing() {
    // The list holds raw pointers and owns the packages, so they must be deleted before it is
    // cleared.
    for (TClothingPackage* package : mPackages) {
        delete package;
    }
    mPackages.clear();
    mColors.clear();
}

void TClothing::ParseClothing() {
    ResetClothing();
    ReadColors();

    str suffix(kPackageSuffix);
    str file;
    while (GetNextDownloadFile("paperdoll", &file)) {
        if (file.find(suffix) < 0) {
            continue;
        }
        int slash = file.find('/', str::kBackwards);
        str leaf = slash >= 0 ? file.substr(static_cast<unsigned>(slash) + 1) : file;
        // For "paperdoll/summer_colors.csv" the leaf has 17 characters and the suffix 11, so the
        // first 6 remain: "summer". A leaf no longer than the suffix gives an empty name.
        int keep = int(leaf.length()) - int(suffix.length());
        str name = keep > 0 ? leaf.substr(0, keep) : str();
        if (!ReadPackage(file, name)) {
            WriteDbg("Clothing package %s cannot be opened: it offers nothing", Text(file));
        }
    }
}

void TClothing::ReadColors() {
    str colorName;
    float rgb[3] = {0, 0, 0};
    auto field = [&](int record, int index, str text) {
        // Record 0 is the heading line and defines no colour.
        if (record == 0) {
            return;
        }
        if (index == 0) {
            colorName = text;
        } else if (index <= 3) {
            rgb[index - 1] = ReadTuningFloat(text) / 255.0f;
            // The colour is stored when its third component arrives, so a shorter row adds nothing
            // and fields after the fourth are ignored. A repeated name replaces the earlier
            // colour.
            if (index == 3) {
                mColors[colorName] = TColor(rgb[0], rgb[1], rgb[2], 0.0f);
            }
        }
    };
    auto endRecord = [&](int record, int fields) {
        if (record > 0 && fields < 4) {
            WriteDbg("Clothing colours: line %d of %s has %d of the four fields and names no "
                     "colour",
                     record + 1, kColorFile, fields);
        }
    };
    bool lost = false;
    if (!ReadFields(kColorFile, field, endRecord, &lost)) {
        WriteDbg("Clothing colours: %s cannot be opened, no colour is defined", kColorFile);
        return;
    }
    if (lost) {
        WriteDbg("Clothing colours: the last line of %s has no line end, its last field is "
                 "dropped",
                 kColorFile);
    }
}

bool TClothing::ReadPackage(str file, str name) {
    TClothingPackage* package = new TClothingPackage();
    package->mName = name;
    std::vector<str> headers;
    str colorName;
    auto field = [&](int record, int index, str text) {
        if (record == 0) {
            // The first heading stands above the colour names and is not kept, so column 1 belongs
            // to headers[0].
            if (index > 0) {
                headers.push_back(text);
            }
            return;
        }
        if (index == 0) {
            colorName = text;
            return;
        }
        // A cell beyond the last header names no item.
        if (text.length() == 0 || size_t(index) > headers.size()) {
            return;
        }
        TClothingItem item;
        item.mItemName = headers[size_t(index) - 1];
        item.mColorName = colorName;
        ReadCell(text, &item);
        package->mItems.push_back(item);
    };
    bool lost = false;
    if (!ReadFields(file, field, [](int, int) {}, &lost)) {
        // The package is not in the list yet, so it has to be freed here.
        delete package;
        return false;
    }
    if (lost) {
        WriteDbg("Clothing package %s: the last line has no line end, its last cell is dropped",
                 Text(file));
    }
    mPackages.push_back(package);
    return true;
}

TColor TClothing::GetColor(str name) const {
    auto it = mColors.find(name);
    return it == mColors.end() ? TColor(-1, -1, -1, -1) : it->second;
}

int TClothing::GetStatus(TClothingItem const* item, str& restaurant, int& level,
                         bool& locked) const {
    // For a null item the three output arguments keep the caller's values.
    if (!item) {
        return 2;
    }
    restaurant = item->mUnlockRestaurant;
    level = item->mUnlockLevel;
    if (item->mUnlockRestaurant.length() > 0) {
        // The comparison is strict: level 3 needs four unlocked levels. Nothing here sets the lock
        // to true, so the caller must give it a starting value.
        if (gSettings && gSettings->GetNumUnlockedLevels(item->mUnlockRestaurant) > level) {
            locked = false;
        }
    } else {
        locked = level > 0;
    }
    if (item->mForHeroine && item->mForCustomWaiter) {
        return 2;
    }
    if (item->mForCustomWaiter) {
        return 3;
    }
    return item->mForHeroine ? 1 : 2;
}

void TClothing::GetClothing(std::vector<TClothingItem*>& out, str package, str item) const {
    // "top1.anm" has 8 characters and becomes "top1", the form in which the column headings name
    // items.
    if (item.find(str(".anm")) >= 0 && item.length() >= 4) {
        item = item.substr(0, int(item.length()) - 4);
    }
    for (TClothingPackage* entry : mPackages) {
        if (entry->mName != package) {
            continue;
        }
        for (TClothingItem& offer : entry->mItems) {
            if (offer.mItemName == item) {
                // The address points into the package's own vector, which stays valid because
                // items are added only while ReadPackage runs.
                out.push_back(&offer);
            }
        }
    }
}
