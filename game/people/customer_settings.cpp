/*
 * Builds the table of customer types from XML and answers lookups in it by id. The constructor
 * picks a file, checks it for "dataroot" and hands the document to ParseCustomers, which zeroes
 * one record per "customer" element and lets UpdateCustomerDef lay the defaults and then the
 * element's children over it. Three key tables tie element names to record fields through member
 * pointers, so a new plain key needs a table row and no new branch. The colour table is static and
 * independent of this: until LoadCustomerColors has run, GetCustomerColor gives black for every
 * valid colour.
 */
#include "people/customer_settings.h"

#include <cstring>

#include "base/debug.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "people/tuning_values.h"

char const* const TCustomerSettings::kCustomerFile = "config/customer.xml";
char const* const TCustomerSettings::kColorFile = "customers/colors.xml";

float TCustomerSettings::mCustomerColors[kNumCustomerColors][3] = {};

namespace {

// Keys read into a plain field of the record.
struct TIntKey {
    char const* name;
    // A pointer to member names a field without naming a record, so one constant table serves
    // every record.
    int32_t TCustomerDef::*field;
};
struct TFloatKey {
    char const* name;
    float TCustomerDef::*field;
};

// A name takes effect in one table only: the search stops at its first hit and goes through the
// ints, then the floats, then the state times.
TIntKey const kIntKeys[] = {
    {"dessertMood", &TCustomerDef::dessertMood}, {"loveEffect", &TCustomerDef::loveEffect},
    {"noiseMood", &TCustomerDef::noiseMood},     {"noiseEffect", &TCustomerDef::noiseEffect},
    {"numMeals", &TCustomerDef::numMeals},       {"interaction", &TCustomerDef::interaction},
};

TFloatKey const kFloatKeys[] = {
    {"timeMood", &TCustomerDef::timeMood},
    {"colorMood", &TCustomerDef::colorMood},
    {"baseTip", &TCustomerDef::baseTip},
    {"moodTip", &TCustomerDef::moodTip},
    {"spillChance", &TCustomerDef::spillChance},
    {"spillTimer", &TCustomerDef::spillTimer},
    {"specialChance", &TCustomerDef::specialChance},
    {"noiseRate", &TCustomerDef::noiseRate},
    {"noiseRangeX", &TCustomerDef::noiseRangeX},
    {"noiseRangeY", &TCustomerDef::noiseRangeY},
    {"leavePenaltyMultiplier", &TCustomerDef::leavePenaltyMultiplier},
};

// Keys read into one time of one party state.
struct TStateKey {
    char const* name;
    int state;
    float TCustomerStateTime::*field;
};

// A state has one row for each time the file can set. Times without a row, such as happyMS of
// kStateInLine, stay at 0, and kStatePaying, kStateLeaving and kStateLeavingAngry have no row at
// all.
TStateKey const kStateKeys[] = {
    {"waiting_MadMS", kStateInLine, &TCustomerStateTime::madMS},
    {"deciding_DurationMS", kStateReadingMenu, &TCustomerStateTime::durationMS},
    {"ready_HappyMS", kStateReadyToOrder, &TCustomerStateTime::happyMS},
    {"ready_MadMS", kStateReadyToOrder, &TCustomerStateTime::madMS},
    {"ordered_HappyMS", kStateWaitingForFood, &TCustomerStateTime::happyMS},
    {"ordered_MadMS", kStateWaitingForFood, &TCustomerStateTime::madMS},
    {"eating_DurationMS", kStateEating, &TCustomerStateTime::durationMS},
    {"orderdessert_HappyMS", kStateWantsDessert, &TCustomerStateTime::happyMS},
    {"orderdessert_MadMS", kStateWantsDessert, &TCustomerStateTime::madMS},
    {"eatingdessert_DurationMS", kStateEatingDessert, &TCustomerStateTime::durationMS},
    {"check_HappyMS", kStateWantsCheck, &TCustomerStateTime::happyMS},
    {"check_MadMS", kStateWantsCheck, &TCustomerStateTime::madMS},
    {"snack_HappyMS", kStateSnackRequest, &TCustomerStateTime::happyMS},
    {"snack_MadMS", kStateSnackRequest, &TCustomerStateTime::madMS},
    {"special_HappyMS", kStatePhotoRequest, &TCustomerStateTime::happyMS},
    {"special_MadMS", kStatePhotoRequest, &TCustomerStateTime::madMS},
};

// The states that simply last a duration; in the others the party waits for the player.
bool IsWaitState(int state) {
    // Written as an exclusion, so a state added to the enum counts as waiting until it is listed
    // here.
    return !(state == kStateReadingMenu || state == kStateEating ||
             state == kStateEatingDessert || state == kStatePaying ||
             state == kStateLeaving || state == kStateLeavingAngry);
}

// At most 127 bytes and the terminating zero.
void CopyName(char* to, str const& text) {
    // A null c_str() is copied as an empty name.
    char const* from = text.c_str() ? text.c_str() : "";
    // The limit makes n at most 127, so the terminator below always lands inside the array; a
    // longer text is cut there.
    size_t n = strnlen(from, TCustomerDef::kNameSize - 1);
    memcpy(to, from, n);
    to[n] = 0;
}

// "graphicOverride1" to "graphicOverride6": the slot 0 to 5, else -1.
int OverrideSlot(str const& key) {
    static char const kPrefix[] = "graphicOverride";
    // sizeof counts the terminating zero, hence the minus one: 15 characters.
    size_t const prefix = sizeof(kPrefix) - 1;
    char const* text = key.c_str();
    if (!text || strncmp(text, kPrefix, prefix) != 0) {
        return -1;
    }
    // The prefix matched, so this is at worst the terminating zero. That fails the lower bound
    // below before the byte after it is read.
    char digit = text[prefix];
    // "graphicOverride3" passes and gives slot 2; "graphicOverride7" fails the upper bound and
    // "graphicOverride12" the test for the end of the text.
    if (digit < '1' || digit > '0' + TCustomerDef::kNumOverrides || text[prefix + 1] != 0) {
        return -1;
    }
    return digit - '1';
}

bool Is(str const& name, char const* key) { return name == str(key); }

}  // namespace

TCustomerSettings::TCustomerSettings() {
    // The localised file replaces the plain one as a whole. The two are never merged, so it has to
    // hold every type.
    str name = str(kCustomerFile) + "_loc";
    if (!TFile::Exists(name)) {
        name = kCustomerFile;
        if (!TFile::Exists(name)) {
            WriteDbg("Customer types: %s is missing, no customer type is known", kCustomerFile);
            return;
        }
    }
    TXmlNode document;
    document.ParseFile(name.c_str());
    // ParseCustomers makes the same test silently; this one lets the log tell a document of the
    // wrong shape from one without types.
    if (!document.GetChild("dataroot")) {
        WriteDbg("Customer types: %s has no \"dataroot\" element, no customer type is known",
                 name.c_str());
        return;
    }
    ParseCustomers(&document);
    if (mCustomers.empty()) {
        WriteDbg("Customer types: %s defines no customer type", name.c_str());
    }
}

TCustomerSettings::~TCustomerSettings() {}

void TCustomerSettings::ParseCustomers(TXmlNode* document) {
    TXmlNode* root = document ? document->GetChild("dataroot") : nullptr;
    if (!root) {
        return;
    }
    str name;
    TXmlNode* child = nullptr;
    // The position of the walk belongs to the node, so it is rewound before the first
    // GetNextChild.
    root->ResetChildren();
    while (root->GetNextChild(&name, &child)) {
        if (!Is(name, "customer")) {
            continue;
        }
        // The id is a child element, not an attribute. UpdateCustomerDef meets it again and passes
        // over it, since no key table lists it.
        TXmlNode* id = child->GetChild("id");
        if (!id) {
            WriteDbg("Customer types: a \"customer\" without \"id\" is skipped");
            continue;
        }
        TCustomerDef def;
        // UpdateCustomerDef gives no default to fields such as baseTip or spillChance; they are 0
        // because of this.
        memset(&def, 0, sizeof def);
        UpdateCustomerDef(child, &def);
        mCustomers[id->GetContent()] = def;
    }
}

// Fields without a default below keep what the caller put there, so the record has to come in
// initialised.
void TCustomerSettings::UpdateCustomerDef(TXmlNode* customer, TCustomerDef* def) {
    if (!customer || !def) {
        return;
    }
    // No key table has a row for minStateTimeMS, so it is 1000 for every type.
    def->minStateTimeMS = 1000.0f;
    def->numMeals = 1;
    def->interaction = 0;
    def->leavePenaltyMultiplier = 1.0f;
    def->numGraphicOverrides = 0;
    for (int state = 0; state < kNumCustomerStates; ++state) {
        TCustomerStateTime& time = def->stateTimes[state];
        time.happyMS = time.madMS = time.durationMS = 0;
        time.waitState = IsWaitState(state);
    }

    str key;
    TXmlNode* child = nullptr;
    customer->ResetChildren();
    while (customer->GetNextChild(&key, &child)) {
        str text = child->GetContent();
        if (Is(key, "graphicType")) {
            CopyName(def->graphicType, text);
            // Every slot starts out with the base graphic, so a slot without an override still has
            // a name. As children apply in document order, graphicType has to stand before the
            // overrides in the file, or it would overwrite them.
            for (int slot = 0; slot < TCustomerDef::kNumOverrides; ++slot) {
                CopyName(def->graphicOverride[slot], text);
            }
            continue;
        }
        int slot = OverrideSlot(key);
        if (slot >= 0) {
            // An empty override leaves the slot on its base graphic and is not counted.
            if (text.length() != 0) {
                CopyName(def->graphicOverride[slot], text);
                ++def->numGraphicOverrides;
            }
            continue;
        }
        // Carried through all three loops, so one hit ends the search. A key that none of them
        // knows is dropped without a message.
        bool found = false;
        for (TIntKey const& k : kIntKeys) {
            if (Is(key, k.name)) {
                def->*k.field = ReadTuningInt(text);
                found = true;
                break;
            }
        }
        for (TFloatKey const& k : kFloatKeys) {
            if (found) {
                break;
            }
            if (Is(key, k.name)) {
                def->*k.field = ReadTuningFloat(text);
                found = true;
            }
        }
        for (TStateKey const& k : kStateKeys) {
            if (found) {
                break;
            }
            if (Is(key, k.name)) {
                // For "eating_DurationMS" this writes stateTimes[4].durationMS.
                def->stateTimes[k.state].*k.field = ReadTuningFloat(text);
                found = true;
            }
        }
    }
}

TCustomerDef TCustomerSettings::CreateCustomerDefinition(str id) {
    TCustomerDef def;
    // find rather than operator[], which would insert an empty type for an unknown id and raise
    // GetNumTypes().
    auto it = mCustomers.find(id);
    if (it == mCustomers.end()) {
        memset(&def, 0, sizeof def);
    } else {
        memcpy(&def, &it->second, sizeof def);
    }
    return def;
}

int TCustomerSettings::GetNumGraphicOverrides(str id) {
    auto it = mCustomers.find(id);
    return it == mCustomers.end() ? 0 : it->second.numGraphicOverrides;
}

void TCustomerSettings::LoadCustomerColors() {
    if (!TFile::Exists(kColorFile)) {
        WriteDbg("Customer colours: %s is missing, every customer colour stays as it was",
                 kColorFile);
        return;
    }
    TXmlNode document;
    document.ParseFile(kColorFile);
    // "colors" may be the document's top element or a child of it.
    TXmlNode* colors = document.GetChild("colors");
    if (!colors) {
        str name;
        TXmlNode* top = nullptr;
        document.ResetChildren();
        // Looks one level down and stops at the first top element that has a "colors" child.
        while (!colors && document.GetNextChild(&name, &top)) {
            colors = top->GetChild("colors");
        }
    }
    if (!colors) {
        WriteDbg("Customer colours: %s has no \"colors\" element", kColorFile);
        return;
    }
    // The position of a name is its row in mCustomerColors, so the order has to follow
    // eCustomerColors.
    static char const* const kNames[kNumCustomerColors] = {"red",    "blue", "green", "yellow",
                                                           "purple", "grey", "black"};
    for (int colour = 0; colour < kNumCustomerColors; ++colour) {
        TXmlNode* entry = colors->GetChild(kNames[colour]);
        if (!entry) {
            continue;
        }
        // The file counts from 0 to 255: 255 becomes 1.0 and 51 becomes 0.2.
        mCustomerColors[colour][0] = ReadTuningFloat(entry->GetAttribute("r")) / 255.0f;
        mCustomerColors[colour][1] = ReadTuningFloat(entry->GetAttribute("g")) / 255.0f;
        mCustomerColors[colour][2] = ReadTuningFloat(entry->GetAttribute("b")) / 255.0f;
    }
}

TColor TCustomerSettings::GetCustomerColor(eCustomerColors colour) {
    int index = static_cast<int>(colour);
    // Both ends need the test: any int may arrive in the enum, and kNumCustomerColors is itself an
    // enumerator without a row.
    if (index < 0 || index >= kNumCustomerColors) {
        return TColor(1, 1, 1, 1);
    }
    float const* rgb = mCustomerColors[index];
    return TColor(rgb[0], rgb[1], rgb[2], 1.0f);
}
