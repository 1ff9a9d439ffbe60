// Customer types and colours read from real files in a scratch asset folder: the demo's type
// and colour files, and small documents that show each reading rule.
#include "people/customer_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/xml_node.h"
#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

// Reads from the source tree, not from the scratch folder, so a test still has to write the text
// back with WriteAsset before a load can find it.
std::string Demo(std::string const& name) {
    return qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" + name);
}

// The XML declaration and the comment stand before the root on purpose: the reader has to get past
// both to reach dataroot.
std::string Document(std::string const& customers) {
    return "<?xml version=\"1.0\"?>\n<!-- types -->\n<dataroot>\n" + customers + "</dataroot>\n";
}

// The body goes in unescaped, so it can carry child elements. An empty body gives a type with
// nothing but its id, which is how the defaults are tested.
std::string Customer(std::string const& id, std::string const& body) {
    return "<customer><id>" + id + "</id>" + body + "</customer>\n";
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(std::string const& text, std::string const& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class CustomerTypes : public testing::Test {
protected:
    // The colour table is static and outlives both the settings objects and the test. Zeroing it
    // here gives each test black colours to start from, and several checks below rely on that.
    void SetUp() override {
        std::memset(TCustomerSettings::mCustomerColors, 0,
                    sizeof TCustomerSettings::mCustomerColors);
    }
    // Clears the table again so that colours loaded here do not reach other tests in the same
    // program.
    void TearDown() override {
        std::memset(TCustomerSettings::mCustomerColors, 0,
                    sizeof TCustomerSettings::mCustomerColors);
    }

    // Built with the fixture, so it is there before a test writes an asset or constructs a
    // TCustomerSettings.
    qztest::TTestPlatform mPlatform;
};

TEST_F(CustomerTypes, TheDemoFileLoadsEveryType) {
    std::string demo = Demo("config/customer.xml");
    ASSERT_FALSE(demo.empty());
    mPlatform.WriteAsset("config/customer.xml", demo);
    // The constructor itself reads config/customer.xml, so the asset has to be written before this
    // line.
    TCustomerSettings settings;
    // The expected number is taken from the text, so types can be added to the demo without
    // touching the test. It holds only while each customer element has an id of its own, because
    // the table is keyed by id.
    EXPECT_EQ(settings.GetNumTypes(), Count(demo, "<customer>"));
    // Stops here when little or nothing was loaded; the loop below would pass on an empty table
    // without checking anything.
    ASSERT_GT(settings.GetNumTypes(), 1);
    for (auto const& entry : settings.mCustomers) {
        TCustomerDef const& def = entry.second;
        SCOPED_TRACE(entry.first.c_str());
        EXPECT_GT(std::strlen(def.graphicType), 0u);
        EXPECT_GE(def.numMeals, 1);
        // The same value as the default for an absent key, so no demo type may set another
        // minimum.
        EXPECT_FLOAT_EQ(def.minStateTimeMS, 1000.0f);
        EXPECT_GT(def.stateTimes[kStateInLine].madMS, 0.0f);
        EXPECT_GT(def.stateTimes[kStateEating].durationMS, 0.0f);
        EXPECT_GT(def.baseTip, 0.0f);
    }
    TCustomerDef villager = settings.CreateCustomerDefinition("villager");
    EXPECT_STREQ(villager.graphicType, "caveman");
    EXPECT_STREQ(villager.graphicOverride[0], "caveman");
    EXPECT_STREQ(villager.graphicOverride[1], "cavewoman");
    // Key numbers start at 1 and slots at 0, so this is graphicOverride6. It was not given and
    // shows the graphicType instead.
    EXPECT_STREQ(villager.graphicOverride[5], "caveman");
    // Counts the overrides that were given, not the slots in use: six slots hold a name, but only
    // two came from override keys.
    EXPECT_EQ(settings.GetNumGraphicOverrides("villager"), 2);
    EXPECT_FLOAT_EQ(villager.baseTip, 8.0f);
    EXPECT_FLOAT_EQ(villager.stateTimes[kStateInLine].madMS, 9000.0f);
    EXPECT_FLOAT_EQ(villager.stateTimes[kStateReadingMenu].durationMS, 4000.0f);
    EXPECT_EQ(villager.dessertMood, 99);
}

// One type's record after reading its elements.
struct TRecordCase {
    // Shown by SCOPED_TRACE when a check fails, since the generated ids say nothing about the
    // rule.
    char const* name;
    std::string body;
    // A std::function and not a plain function pointer, because one of the checks captures the
    // long name.
    std::function<void(TCustomerDef const&)> check;
};

TEST_F(CustomerTypes, EachRecordFollowsTheReadingRules) {
    // 200 bytes, well over the 127 that a name keeps.
    std::string const longName(200, 'n');
    std::vector<TRecordCase> cases = {
        {"absent keys take the defaults", "",
         [](TCustomerDef const& d) {
             EXPECT_EQ(d.numMeals, 1);
             EXPECT_FLOAT_EQ(d.leavePenaltyMultiplier, 1.0f);
             EXPECT_EQ(d.interaction, 0);
             EXPECT_FLOAT_EQ(d.minStateTimeMS, 1000.0f);
             EXPECT_EQ(d.numGraphicOverrides, 0);
             EXPECT_STREQ(d.graphicType, "");
             // Indexed by state. True stands at exactly the states that have a mad time among the
             // keys tested below (0, 2, 3, 5, 7, 11 and 12); those with only a duration, or with
             // no key, do not wait.
             bool const waits[kNumCustomerStates] = {true,  false, true,  true, false,
                                                     true,  false, true,  false, false,
                                                     false, true,  true};
             for (int s = 0; s < kNumCustomerStates; ++s) {
                 EXPECT_EQ(d.stateTimes[s].waitState, waits[s]) << "state " << s;
                 EXPECT_EQ(d.stateTimes[s].madMS, 0.0f);
             }
         }},
        {"graphicType alone dresses all six and counts nothing",
         "<graphicType>hunter</graphicType>",
         [](TCustomerDef const& d) {
             EXPECT_STREQ(d.graphicType, "hunter");
             for (int i = 0; i < 6; ++i) EXPECT_STREQ(d.graphicOverride[i], "hunter");
             // Filling the slots from graphicType is not an override, so the count stays 0.
             EXPECT_EQ(d.numGraphicOverrides, 0);
         }},
        {"only non-empty overrides count",
         "<graphicType>base</graphicType><graphicOverride1>one</graphicOverride1>"
         "<graphicOverride2></graphicOverride2><graphicOverride3>three</graphicOverride3>",
         [](TCustomerDef const& d) {
             EXPECT_STREQ(d.graphicOverride[0], "one");
             // The empty graphicOverride2 neither clears the name that graphicType put here nor
             // adds to the count.
             EXPECT_STREQ(d.graphicOverride[1], "base");
             EXPECT_STREQ(d.graphicOverride[2], "three");
             EXPECT_STREQ(d.graphicOverride[3], "base");
             EXPECT_EQ(d.numGraphicOverrides, 2);
         }},
        {"a later graphicType overwrites every override but not the count",
         "<graphicOverride6>six</graphicOverride6><graphicOverride6>six again</graphicOverride6>"
         "<graphicType>late</graphicType>",
         [](TCustomerDef const& d) {
             for (int i = 0; i < 6; ++i) EXPECT_STREQ(d.graphicOverride[i], "late");
             // Elements apply in document order. Each non-empty override adds one even when it
             // hits the same slot again, so graphicOverride6 given twice makes 2, and the later
             // graphicType replaces the names without resetting that number.
             EXPECT_EQ(d.numGraphicOverrides, 2);
         }},
        {"graphicOverride7 and graphicOverride0 are no keys",
         "<graphicOverride7>x</graphicOverride7><graphicOverride0>x</graphicOverride0>"
         "<graphicOverride11>x</graphicOverride11>",
         [](TCustomerDef const& d) { EXPECT_EQ(d.numGraphicOverrides, 0); }},
        {"names keep their first 127 bytes",
         "<graphicType>" + longName + "</graphicType><graphicOverride2>" + longName +
             "</graphicOverride2>",
         [longName](TCustomerDef const& d) {
             // The check holds its own copy of the long name, so the comparison does not depend on
             // the local variable.
             EXPECT_EQ(std::string(d.graphicType), longName.substr(0, 127));
             EXPECT_EQ(std::string(d.graphicOverride[1]), longName.substr(0, 127));
         }},
        {"a negative mad time is kept", "<check_MadMS>-20000</check_MadMS>",
         [](TCustomerDef const& d) {
             // Times are not clamped to zero or to the minimum state time.
             EXPECT_FLOAT_EQ(d.stateTimes[kStateWantsCheck].madMS, -20000.0f);
             EXPECT_TRUE(d.stateTimes[kStateWantsCheck].waitState);
         }},
        {"every state key reaches its state and time",
         "<waiting_MadMS>1</waiting_MadMS><deciding_DurationMS>2</deciding_DurationMS>"
         "<ready_HappyMS>3</ready_HappyMS><ready_MadMS>4</ready_MadMS>"
         "<ordered_HappyMS>5</ordered_HappyMS><ordered_MadMS>6</ordered_MadMS>"
         "<eating_DurationMS>7</eating_DurationMS><orderdessert_HappyMS>8</orderdessert_HappyMS>"
         "<orderdessert_MadMS>9</orderdessert_MadMS>"
         "<eatingdessert_DurationMS>10</eatingdessert_DurationMS>"
         "<check_HappyMS>11</check_HappyMS><check_MadMS>12</check_MadMS>"
         "<snack_HappyMS>13</snack_HappyMS><snack_MadMS>14</snack_MadMS>"
         "<special_HappyMS>15</special_HappyMS><special_MadMS>16</special_MadMS>",
         [](TCustomerDef const& d) {
             // The sixteen values are all different, so a key wired to the wrong state or time
             // shows up as a wrong number: ordered_MadMS is 6 and may only appear in the mad time
             // of state 3.
             auto const& t = d.stateTimes;
             EXPECT_EQ(t[0].madMS, 1);
             EXPECT_EQ(t[1].durationMS, 2);
             EXPECT_EQ(t[2].happyMS, 3);
             EXPECT_EQ(t[2].madMS, 4);
             EXPECT_EQ(t[3].happyMS, 5);
             EXPECT_EQ(t[3].madMS, 6);
             EXPECT_EQ(t[4].durationMS, 7);
             EXPECT_EQ(t[5].happyMS, 8);
             EXPECT_EQ(t[5].madMS, 9);
             EXPECT_EQ(t[6].durationMS, 10);
             EXPECT_EQ(t[7].happyMS, 11);
             EXPECT_EQ(t[7].madMS, 12);
             // The snack and special keys land in states 11 and 12, after the gap of states 8 to
             // 10.
             EXPECT_EQ(t[11].happyMS, 13);
             EXPECT_EQ(t[11].madMS, 14);
             EXPECT_EQ(t[12].happyMS, 15);
             EXPECT_EQ(t[12].madMS, 16);
             // None of the keys above belongs to these states. The given values are all positive,
             // so one that strayed in here would make the sum non-zero.
             for (int s : {8, 9, 10}) {
                 EXPECT_EQ(t[s].happyMS + t[s].madMS + t[s].durationMS, 0) << "state " << s;
             }
         }},
        {"integers read their leading digits",
         "<numMeals>  3 meals</numMeals><dessertMood>-7x</dessertMood><loveEffect>+4</loveEffect>"
         "<noiseMood>none</noiseMood><noiseEffect>2.9</noiseEffect>"
         "<interaction>99999999999</interaction>",
         [](TCustomerDef const& d) {
             // Leading blanks are skipped and reading stops at the first character that is not a
             // digit.
             EXPECT_EQ(d.numMeals, 3);
             EXPECT_EQ(d.dessertMood, -7);
             EXPECT_EQ(d.loveEffect, 4);
             // Text without a leading number gives 0; it is not treated as an absent key.
             EXPECT_EQ(d.noiseMood, 0);
             // Cut at the dot, not rounded: 2.9 gives 2.
             EXPECT_EQ(d.noiseEffect, 2);
             // Too large for an int, so the value stops at the largest int instead of wrapping
             // round.
             EXPECT_EQ(d.interaction, 2147483647);
         }},
        {"floats read their leading number",
         "<baseTip>3.5 coins</baseTip><moodTip>lots</moodTip><timeMood>+2.5e1</timeMood>"
         "<colorMood>1e</colorMood><spillChance>.25</spillChance><noiseRate>-0.5</noiseRate>"
         "<noiseRangeX>1e999</noiseRangeX><noiseRangeY>1e-999</noiseRangeY>"
         "<specialChance>nan</specialChance><spillTimer>0x10</spillTimer>",
         [](TCustomerDef const& d) {
             EXPECT_FLOAT_EQ(d.baseTip, 3.5f);
             EXPECT_EQ(d.moodTip, 0.0f);
             EXPECT_FLOAT_EQ(d.timeMood, 25.0f);
             // An exponent mark without digits is dropped, and the 1 before it still counts.
             EXPECT_FLOAT_EQ(d.colorMood, 1.0f);
             EXPECT_FLOAT_EQ(d.spillChance, 0.25f);
             EXPECT_FLOAT_EQ(d.noiseRate, -0.5f);
             // Overflow stops at the largest finite float, so no infinity gets into later sums.
             // Underflow, on the next line, gives 0.
             EXPECT_FLOAT_EQ(d.noiseRangeX, 3.4028235e38f);
             EXPECT_EQ(d.noiseRangeY, 0.0f);
             // The word is not accepted as a number, so no NaN can enter the record this way.
             EXPECT_EQ(d.specialChance, 0.0f);
             // Hexadecimal is not read: the number ends at the x, which leaves the leading 0.
             EXPECT_EQ(d.spillTimer, 0.0f);
         }},
        {"a key given twice keeps the later value; unknown keys are ignored",
         "<customername>Grog</customername><baseTip>1</baseTip><baseTip>2</baseTip>"
         "<numMeals>2</numMeals><numMeals></numMeals>",
         [](TCustomerDef const& d) {
             EXPECT_FLOAT_EQ(d.baseTip, 2.0f);
             // An empty element still counts as given. It sets 0 over the earlier 2 and does not
             // bring back the default of 1, unlike an empty graphicOverride, which is skipped.
             EXPECT_EQ(d.numMeals, 0);
         }},
    };
    std::string all;
    for (size_t i = 0; i < cases.size(); ++i) {
        // The cases share one document and one load, so a value leaking from one record into the
        // next would also be caught. The index makes each id unique; equal ids would replace each
        // other.
        all += Customer("case" + std::to_string(i), cases[i].body);
    }
    mPlatform.WriteAsset("config/customer.xml", Document(all));
    TCustomerSettings settings;
    // Stops on a wrong count, because a missing id would return a zeroed record and bury the real
    // cause under failed checks.
    ASSERT_EQ(settings.GetNumTypes(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The temporary id string lives until the end of this statement, so the pointer passed in
        // stays valid during the lookup.
        cases[i].check(settings.CreateCustomerDefinition(("case" + std::to_string(i)).c_str()));
    }
}

TEST_F(CustomerTypes, TheTableKeepsTypesWithAnIdAndTheLaterOfTwo) {
    mPlatform.WriteAsset(
        "config/customer.xml",
        Document(Customer("a", "<baseTip>1</baseTip>") + "<customer><baseTip>5</baseTip></customer>" +
                 "<vendor><id>b</id></vendor>" + Customer("a", "<baseTip>2</baseTip>") +
                 Customer("c", "<graphicOverride1>x</graphicOverride1>")));
    // Capture has to begin before the constructor runs, as the messages are written while it
    // loads.
    testing::internal::CaptureStderr();
    TCustomerSettings settings;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "without \"id\""), 1) << err;
    // Of the five elements only "a" and "c" remain: one customer has no id, the vendor is not a
    // customer, and the two "a" share one entry.
    EXPECT_EQ(settings.GetNumTypes(), 2);
    EXPECT_FLOAT_EQ(settings.CreateCustomerDefinition("a").baseTip, 2.0f);
    EXPECT_EQ(settings.GetNumGraphicOverrides("c"), 1);
    // An id that is not in the table gives 0 and no error.
    EXPECT_EQ(settings.GetNumGraphicOverrides("b"), 0);

    // An unknown type is zero in every byte, defaults included.
    TCustomerDef unknown = settings.CreateCustomerDefinition("nobody");
    // The byte comparison covers padding as well, so the record has to be cleared as a block of
    // memory and not member by member.
    std::vector<unsigned char> zero(sizeof unknown, 0);
    EXPECT_EQ(std::memcmp(&unknown, zero.data(), sizeof unknown), 0);
    // A known type without keys has 1 here, so the defaults belong to the reading of a record and
    // not to the empty one.
    EXPECT_EQ(unknown.numMeals, 0);
    EXPECT_FALSE(unknown.stateTimes[kStateInLine].waitState);

    // Parsing a document without "dataroot" adds nothing; null inputs do nothing.
    TXmlNode other;
    // This customer has an id, so only the name of the root element keeps it out.
    other.ParseString("<root><customer><id>z</id></customer></root>");
    settings.ParseCustomers(&other);
    settings.ParseCustomers(nullptr);
    TCustomerSettings::UpdateCustomerDef(nullptr, &unknown);
    // Still 2: these calls neither add to the table nor clear it.
    EXPECT_EQ(settings.GetNumTypes(), 2);
}

TEST_F(CustomerTypes, TheLocalisedTwinIsReadInstead) {
    mPlatform.WriteAsset("config/customer.xml", Document(Customer("plain", "")));
    mPlatform.WriteAsset("config/customer.xml_loc", Document(Customer("local", "")));
    TCustomerSettings settings;
    EXPECT_EQ(settings.GetNumTypes(), 1);
    // Each file holds one type, so the count alone could not tell them apart. The key shows which
    // file was read, and the count of 1 shows that the two were not merged.
    EXPECT_EQ(settings.mCustomers.count("local"), 1u);
}

TEST_F(CustomerTypes, AMissingOrDamagedFileLeavesAnEmptyTableAndSaysSoOnce) {
    struct TCase {
        char const* name;
        char const* file;  // null: no file (the first case, before any is written)
    } const cases[] = {
        {"missing", nullptr},
        {"not XML", "\x01\x02 garbage ]]> <<"},
        {"no dataroot", "<types><customer><id>a</id></customer></types>"},
        {"no types", "<dataroot><vendor/></dataroot>"},
    };
    for (TCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the folder without the file; each later one overwrites the file of
        // the case before.
        if (c.file) {
            mPlatform.WriteAsset("config/customer.xml", c.file);
        }
        // A fresh capture for each case, so messages from earlier loads do not add to the count.
        testing::internal::CaptureStderr();
        TCustomerSettings settings;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.GetNumTypes(), 0);
        EXPECT_EQ(Count(err, "Customer types:"), 1) << err;
    }

    // A document cut off inside a type keeps what it holds so far.
    mPlatform.WriteAsset("config/customer.xml", "<dataroot><customer><id>a</id><baseTip>3");
    TCustomerSettings cut;
    // The missing end tags are tolerated: the type is kept, and so is the 3 whose element was
    // never closed.
    ASSERT_EQ(cut.GetNumTypes(), 1);
    EXPECT_FLOAT_EQ(cut.CreateCustomerDefinition("a").baseTip, 3.0f);
}

TEST_F(CustomerTypes, ColoursComeFromTheColourFile) {
    std::string demo = Demo("customers/colors.xml");
    ASSERT_FALSE(demo.empty());
    mPlatform.WriteAsset("customers/colors.xml", demo);
    // Fills the shared static table, so no settings object is needed.
    TCustomerSettings::LoadCustomerColors();
    for (int c = 0; c < kNumCustomerColors; ++c) {
        TColor colour = TCustomerSettings::GetCustomerColor(eCustomerColors(c));
        // SetUp left the table black, so a colour that the file does not provide would fail here.
        EXPECT_GT(colour.r + colour.g + colour.b, 0.0f) << "colour " << c;
        EXPECT_EQ(colour.a, 1.0f);
    }
    TColor red = TCustomerSettings::GetCustomerColor(kCustomerRed);
    // The file gives channels as 0 to 255 and the table holds 0 to 1, so 224 becomes about 0.878.
    EXPECT_FLOAT_EQ(red.r, 224 / 255.0f);
    EXPECT_FLOAT_EQ(red.g, 65 / 255.0f);
    EXPECT_FLOAT_EQ(red.b, 58 / 255.0f);

    // Below the top element, one colour with a fraction and a missing attribute: the others
    // stay as they were.
    mPlatform.WriteAsset("customers/colors.xml",
                         "<dataroot><colors><blue r=\"127.5\" b=\"255\"/></colors></dataroot>");
    TCustomerSettings::LoadCustomerColors();
    TColor blue = TCustomerSettings::GetCustomerColor(kCustomerBlue);
    // 127.5 / 255 is exactly 0.5. Read as a whole number it would be 127 / 255, about 0.498, and
    // fail.
    EXPECT_FLOAT_EQ(blue.r, 0.5f);
    EXPECT_EQ(blue.g, 0.0f);
    EXPECT_FLOAT_EQ(blue.b, 1.0f);
    // A load writes only the colours it finds, so red keeps its value from the first file.
    EXPECT_FLOAT_EQ(TCustomerSettings::GetCustomerColor(kCustomerRed).r, red.r);

    // Outside 0..6: white.
    for (int c : {-1, 7, 1000}) {
        TColor white = TCustomerSettings::GetCustomerColor(eCustomerColors(c));
        // Four channels of 1 each add up to 4.
        EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f) << "colour " << c;
    }
}

TEST_F(CustomerTypes, OnlyRedGivenLeavesTheOthersBlack) {
    mPlatform.WriteAsset("customers/colors.xml", "<colors><red r=\"255\" g=\"0\" b=\"0\"/></colors>");
    TCustomerSettings::LoadCustomerColors();
    TColor red = TCustomerSettings::GetCustomerColor(kCustomerRed);
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g + red.b, 0.0f);
    // Red is colour 0, so the loop starts after it.
    for (int c = 1; c < kNumCustomerColors; ++c) {
        TColor other = TCustomerSettings::GetCustomerColor(eCustomerColors(c));
        EXPECT_EQ(other.r + other.g + other.b, 0.0f) << "colour " << c;
        // Alpha does not come from the file: a colour that was never loaded is opaque black, not
        // transparent.
        EXPECT_EQ(other.a, 1.0f);
    }
}

TEST_F(CustomerTypes, AMissingColourFileLeavesTheTableAndSaysSo) {
    // Planted straight into the table as the g channel of green. A failed load that cleared the
    // table first would lose it.
    TCustomerSettings::mCustomerColors[kCustomerGreen][1] = 0.5f;
    testing::internal::CaptureStderr();
    TCustomerSettings::LoadCustomerColors();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "Customer colours:"), 1) << err;
    EXPECT_FLOAT_EQ(TCustomerSettings::GetCustomerColor(kCustomerGreen).g, 0.5f);
    EXPECT_EQ(TCustomerSettings::GetCustomerColor(kCustomerRed).r, 0.0f);

    // The red element is well formed, but it does not sit in a colors element, so it must not be
    // picked up.
    mPlatform.WriteAsset("customers/colors.xml", "<palette><red r=\"255\"/></palette>");
    testing::internal::CaptureStderr();
    TCustomerSettings::LoadCustomerColors();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "Customer colours:"), 1) << err;
    EXPECT_EQ(TCustomerSettings::GetCustomerColor(kCustomerRed).r, 0.0f);
}

}  // namespace
