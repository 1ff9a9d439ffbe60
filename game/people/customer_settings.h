// Customer types: the tuning record of each type, read from "config/customer.xml" (or its
// localised twin "config/customer.xml_loc"), and the seven customer colours of
// "customers/colors.xml". A level manager owns one TCustomerSettings and hands every new party
// a copy of its type's record; the colours are one table for the whole process.
#pragma once

#include <cstdint>
#include <map>
#include <type_traits>

#include "base/color.h"
#include "base/str.h"
#include "people/customer_types.h"

class TXmlNode;

// The patience of one party state; times in milliseconds.
struct TCustomerStateTime {
    bool waitState;
    float happyMS;
    float madMS;
    float durationMS;
};

// One customer type. A plain record copied by value: no pointers, no owned memory.
struct TCustomerDef {
    static constexpr int kNameSize = 128;
    static constexpr int kNumOverrides = 6;

    char graphicType[kNameSize];
    char graphicOverride[kNumOverrides][kNameSize];
    int32_t numGraphicOverrides;
    float timeMood;
    float colorMood;
    float baseTip;
    float moodTip;
    float minStateTimeMS;
    float spillChance;
    float spillTimer;
    int32_t dessertMood;
    int32_t loveEffect;
    float specialChance;
    float noiseRate;
    float noiseRangeX;
    float noiseRangeY;
    int32_t noiseMood;
    int32_t noiseEffect;
    int32_t numMeals;
    float leavePenaltyMultiplier;
    int32_t interaction;
    TCustomerStateTime stateTimes[kNumCustomerStates];
};

static_assert(std::is_trivially_copyable<TCustomerDef>::value, "a type's record is copied whole");

class TCustomerSettings {
public:
    static char const* const kCustomerFile;
    static char const* const kColorFile;

    // Reads the type file (its localised twin when that exists).
    TCustomerSettings();
    ~TCustomerSettings();
    TCustomerSettings(TCustomerSettings const&) = delete;
    TCustomerSettings& operator=(TCustomerSettings const&) = delete;

    // Every "customer" with an "id" below the document's "dataroot", in order; a later type
    // of the same id replaces the earlier one.
    void ParseCustomers(TXmlNode* document);
    // The defaults, then every child of the element in document order.
    static void UpdateCustomerDef(TXmlNode* customer, TCustomerDef* def);

    // A copy of the type's record; zero in every byte for an id the table lacks.
    TCustomerDef CreateCustomerDefinition(str id);
    // 0 for an id the table lacks.
    int GetNumGraphicOverrides(str id);
    int GetNumTypes() const { return int(mCustomers.size()); }

    // Fills the colour table from the colour file; entries the file does not give stay.
    static void LoadCustomerColors();
    // The colour with alpha 1; white for a colour outside 0..6.
    static TColor GetCustomerColor(eCustomerColors colour);

    std::map<str, TCustomerDef> mCustomers;
    // Red, green and blue in 0..1, by colour; black until loaded.
    static float mCustomerColors[kNumCustomerColors][3];
};
