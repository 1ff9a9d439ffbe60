/*
 * Turns the outfit and the diner into one-line texts and reads such texts back. The writers join
 * their values with "-" and "," inside one pair of brackets, without escaping. The readers skip to
 * the first "(", take entries off the front of the remaining text and stop quietly where it no
 * longer parses, keeping what came before. Asset names read from a list must pass
 * IsPlainAssetName: an outfit entry that fails is left out, a diner choice that fails becomes the
 * option's default.
 */
#include "multiplayer/mp_loader_lists.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "levels/my_diner.h"

namespace MPLoaderLists {

namespace {

std::string Of(str const& text) { return text.c_str() ? std::string(text.c_str()) : std::string(); }

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string const& text, char const* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// A whole decimal number from 0 to 7.
bool ReadSlot(std::string const& text, int* slot) {
    // The length limit keeps the sum from overflowing. "7" and "07" both read 7, "10" is refused
    // for its value and "007" for its length; a refused text leaves *slot alone.
    if (text.empty() || text.size() > 2) {
        return false;
    }
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value > kModelSlot) {
        return false;
    }
    *slot = value;
    return true;
}

// The decimal number at the start of text (0 when there is none) and where it ends.
long ReadNumber(char const* text, char const** end) {
    char* stop = nullptr;
    long const value = std::strtol(text, &stop, 10);
    *end = stop;
    return value;
}

}  // namespace

bool IsPlainAssetName(str const& name) {
    std::string const text = Of(name);
    // Prefixes are matched without regard to case, so "User:x" is refused like "user:x".
    for (char const* prefix : {"user:", "common:", "desktop:", "::", "@", "&", "assets/::"}) {
        if (StartsWithNoCase(text, prefix)) {
            return false;
        }
    }
    if (!text.empty() && (text[0] == '/' || text[0] == '\\')) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        // Both slashes separate parts, and a part is refused only when it is exactly "..":
        // "a/../b" fails, "a..b" passes. An empty name passes too.
        size_t const slash = text.find_first_of("/\\", start);
        std::string const part = text.substr(start, slash == std::string::npos ? std::string::npos
                                                                                : slash - start);
        if (part == "..") {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        start = slash + 1;
    }
}

str WriteClothingList(str const& model, str const items[kClothingSlots],
                      str const colours[kClothingSlots]) {
    // The model goes first, as slot 7 with nothing after its second "-". Since the reader splits
    // at "-" and ",", an item must hold neither.
    std::string list = "(" + std::to_string(kModelSlot) + "-" + Of(model) + "-";
    for (int slot = 0; slot < kClothingSlots; ++slot) {
        list += "," + std::to_string(slot) + "-" + Of(items[slot]) + "-" + Of(colours[slot]);
    }
    list += ")";
    return str(list.c_str());
}

str WriteDinerList(int layout, int seatLevel, bool wallDecor,
                   str const choices[kDinerOptions]) {
    std::string list = "(" + std::to_string(layout) + "-" + std::to_string(seatLevel) + "-" +
                       (wallDecor ? "1" : "0");
    for (int option = 0; option < kDinerOptions; ++option) {
        list += "," + Of(choices[option]);
    }
    list += ")";
    return str(list.c_str());
}

bool ParseClothingList(str const& text, std::vector<TClothingEntry>* entries) {
    entries->clear();
    std::string rest = Of(text);
    size_t const open = rest.find('(');
    if (open == std::string::npos) {
        return false;
    }
    rest.erase(0, open + 1);
    // Every entry takes at least its two "-" and its end with it: the loop ends.
    while (!rest.empty() && rest != ")") {
        // An entry is slot, item and colour around its first two "-". From "7-m-,0-a/b-c)" the
        // first pass takes slot 7, item "m" and an empty colour, leaving "0-a/b-c)" for the next.
        size_t const first = rest.find('-');
        size_t const second = first == std::string::npos ? first : rest.find('-', first + 1);
        if (second == std::string::npos) {
            break;
        }
        size_t end = rest.find(',', second + 1);
        if (end == std::string::npos) {
            // The last entry has no comma after it and ends at the bracket.
            end = rest.find(')', second + 1);
        }
        if (end == std::string::npos) {
            break;
        }
        TClothingEntry entry;
        std::string const item = rest.substr(first + 1, second - first - 1);
        entry.item = item.c_str();
        entry.colour = rest.substr(second + 1, end - second - 1).c_str();
        bool const slotOk = ReadSlot(rest.substr(0, first), &entry.slot);
        // The entry is removed before it is judged, so that skipping a bad one still moves the
        // loop forward.
        rest.erase(0, end + 1);
        if (!slotOk) {
            WriteDbg("Outfit list: an entry with a slot outside 0 to %d was skipped", kModelSlot);
            continue;
        }
        if (!IsPlainAssetName(entry.item)) {
            WriteDbg("Outfit list: slot %d names no plain asset and keeps its default",
                     entry.slot);
            continue;
        }
        entries->push_back(entry);
    }
    // True even when the text broke off early or no entry was usable; only a missing "(" gives
    // false.
    return true;
}

bool ParseDinerList(str const& text, TDinerList* list) {
    *list = TDinerList();
    std::string const whole = Of(text);
    size_t const open = whole.find('(');
    if (open == std::string::npos) {
        return false;
    }
    std::string rest = whole.substr(open + 1);

    // The header: each number after the "-" that follows the one before.
    char const* at = rest.c_str();
    // In "2-3-1,..." this reads 2 and leaves at on "-3-1"; the seat level then reads 3 and the
    // wall decor 1.
    list->layout = int(ReadNumber(at, &at));
    list->hasLayout = true;
    if (char const* dash = std::strchr(at, '-')) {
        long const level = ReadNumber(dash + 1, &at);
        // A level outside 0 to 3 becomes 0 but still counts as given, so it replaces the profile's
        // value.
        list->seatLevel = level >= 0 && level < kSeatLevels ? int(level) : 0;
        list->hasSeatLevel = true;
        if (char const* next = std::strchr(at, '-')) {
            list->wallDecor = ReadNumber(next + 1, &at) == 1;
            list->hasWallDecor = true;
        }
    }

    for (int option = 0; option < kDinerOptions; ++option) {
        size_t const comma = rest.find(',');
        if (comma == std::string::npos) {
            continue;
        }
        // Each pass cuts through the next comma, which puts the choice at the front of rest. The
        // comma that ends the choice stays, for the next pass to find: "2-3-1,a,b)" becomes "a,b)"
        // and then "b)".
        rest.erase(0, comma + 1);
        size_t end = rest.find(',');
        if (end == std::string::npos) {
            end = rest.find(')');
        }
        if (end == std::string::npos) {
            continue;
        }
        str const choice = rest.substr(0, end).c_str();
        list->hasChoice[option] = true;
        if (IsPlainAssetName(choice)) {
            list->choices[option] = choice;
        } else {
            WriteDbg("Diner list: option %d names no plain asset and takes its default", option);
            list->choices[option] = TMyDiner::kMyDinerDefaults[option];
        }
    }
    return true;
}

}  // namespace MPLoaderLists
