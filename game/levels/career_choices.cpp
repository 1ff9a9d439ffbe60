/*
 * Loads the choice points of a restaurant, or of a two-player game, from XML and applies the picks
 * kept in gSettings. The constructor binds the Lua functions and parses the file; scripts then ask
 * for the texts of the next choice point and store a pick with SetCurrentUIChoice followed by
 * ActivateCurrentChoice. Pick n belongs to the node "choice" plus n + 1, so at level L the open
 * point is L + 1. The Enable methods and SetupAIWaiter walk the stored picks again and hand the
 * results to the stations, the scene and the opponent.
 */
#include "levels/career_choices.h"

#include <list>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "frontend/validate.h"
#include "levels/restaurant.h"
#include "levels/restaurant_settings.h"
#include "levels/upgrade_description.h"
#include "people/autopilot.h"
#include "people/chef.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "stations/bench.h"
#include "stations/drink_station.h"
#include "stations/entertainer.h"
#include "stations/oven.h"
#include "stations/podium.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// The bench takes its luxury look from this level on.
constexpr int kLuxuryBenchLevel = 3;
// Every two-player game furnishes the restaurant from this many choice points.
constexpr int kTwoPlayerDecorPoints = 5;
// Offers run from 0 to 2 and are named choice_a to choice_c in the file.
constexpr int kNumOffers = 3;

char const* const kPlaceholder = "PLACEHOLDER";

bool TwoPlayer() { return gSettings && gSettings->MultiPlayerGame(true); }
int CurrentLevel() { return gSettings ? gSettings->GetCurrentLevel() : 0; }
str RestaurantName() { return gSettings ? gSettings->GetCurrentRestaurantName() : str(""); }
char Letter(int offer) { return char('a' + offer); }

float FloatAttribute(TXmlNode* node, char const* name) {
    return node->GetAttribute(name).to_float();
}
int IntAttribute(TXmlNode* node, char const* name) { return node->GetAttribute(name).to_int(); }
// An attribute with an empty value still counts as present when GetAttribute reports it as quoted.
bool Has(TXmlNode* node, char const* name) {
    bool quoted = false;
    return node->GetAttribute(name, &quoted).length() > 0 || quoted;
}

str Lookup(str key) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, "", "", "", "", "") : str("");
}

// The name is pushed before the closure because lua_settable takes the key from below the value
// and pops both; that is why two free stack slots are enough for the whole series of bindings.
template <class M>
void Bind(lua_State* L, char const* name, TCareerChoices* object, M member) {
    lua_pushstring(L, name);
    lua_pushdirectclosure(L, object, member);
    lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace

char const* const TCareerChoices::kPracticeFile = "config/practice.xml";

TCareerChoices::TCareerChoices() : mCurrentUIChoice(0) {
    // Binding comes first, so the Lua names exist even when the constructor returns early for want
    // of a "functional" section.
    BindLuaFunctions();
    str file = TwoPlayer()
                   ? str(kPracticeFile)
                   : (gSettings ? gSettings->GetCurrentRestaurantFolder() : str("")) +
                         "upgrades/choices.xml";
    if (TFile::Exists(file)) {
        mDocument.ParseFile(file.c_str());
    }
    TXmlNode* functional = Choices() ? Choices()->GetChild("functional") : nullptr;
    if (!functional) {
        return;
    }
    str name;
    TXmlNode* child = nullptr;
    functional->ResetChildren();
    while (functional->GetNextChild(&name, &child)) {
        TFunctionalUpgrade upgrade;
        upgrade.mName = name;
        str levelName;
        TXmlNode* level = nullptr;
        // The place in the list of children is kept by the node itself, so it is rewound before
        // each walk.
        child->ResetChildren();
        while (child->GetNextChild(&levelName, &level)) {
            if (levelName == str("level")) {
                // The level nodes stay in file order: the first pick of an upgrade uses the first
                // one, the next pick the second. They are pointers into mDocument, not copies.
                upgrade.mLevels.push_back(level);
            }
        }
        mFunctionalUpgrades.push_back(upgrade);
    }
}

TCareerChoices::~TCareerChoices() {
    // The upgrades point at nodes of the document, so they go before it is cleared.
    mFunctionalUpgrades.clear();
    mDocument.Clear();
}

void TCareerChoices::BindLuaFunctions() {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    if (!script) {
        return;
    }
    // The bindings die with this object: a call after it is gone does nothing and answers
    // an empty text, until a newer object binds the names again.
    lua_State* L = script->GetState();
    lua_checkstack(L, 2);
    Bind(L, "CareerChoiceTitle", this, &TCareerChoices::GetCurrentChoiceTitle);
    Bind(L, "CareerItemDescrip", this, &TCareerChoices::GetCurrentItemDescrip);
    Bind(L, "CareerItemLongDescrip", this, &TCareerChoices::GetCurrentItemLongDescrip);
    Bind(L, "CareerItemIcon", this, &TCareerChoices::GetCurrentItemIcon);
    Bind(L, "SetCurrentUIChoice", this, &TCareerChoices::SetCurrentUIChoice);
    Bind(L, "ActivateCurrentChoice", this, &TCareerChoices::ActivateCurrentChoice);
    Bind(L, "CareerStoredChoice", this, &TCareerChoices::GetStoredChoice);
    Bind(L, "CareerItemChair", this, &TCareerChoices::GetCurrentItemChair);
}

TXmlNode* TCareerChoices::Choices() const { return mDocument.GetChild("choices"); }

// Callers pass the pick's number plus one: pick 2 is looked up as "choice3".
TXmlNode* TCareerChoices::ChoicePoint(int k) const {
    TXmlNode* choices = Choices();
    return choices ? choices->GetChild(str::getFormatted("choice%d", k).c_str()) : nullptr;
}

// Takes a null point, so the result of ChoicePoint can be passed straight in, and answers null for
// a stored pick outside 0 to 2.
TXmlNode* TCareerChoices::Offer(TXmlNode* point, int offer) {
    if (!point || offer < 0 || offer >= kNumOffers) {
        return nullptr;
    }
    return point->GetChild(str::getFormatted("choice_%c", Letter(offer)).c_str());
}

// A missing point has an empty type, which fails each comparison with a type name.
str TCareerChoices::Type(TXmlNode* point) {
    return point ? point->GetAttribute("type") : str("");
}

// Reads the offer's "item", which must not be asked of a null offer. A placeholder left in the
// file is reported with the tag to fill in; what selects the message, and child is used only for
// "piece". The value is not replaced here, so callers have no separate error answer to test for.
str TCareerChoices::Item(TXmlNode* offer, char const* what, char const* point,
                         char const* child) {
    str item = offer->GetAttribute("item");
    if (item == str(kPlaceholder)) {
        str folder = gSettings ? gSettings->GetCurrentRestaurantFolder() : str("");
        str where = offer->GetName();
        if (str(what) == str("entree")) {
            QZ_VALIDATE(false,
                        "<font size=\"14\"><i>%s/upgrades/choices.xml</i></font>:\n Find a "
                        "food entree in the <i>%s/%s</i> tag.",
                        folder.c_str(), point, where.c_str());
        } else if (str(what) == str("decor")) {
            QZ_VALIDATE(false,
                        "<font size=\"14\"><i>%s/upgrades/choices.xml</i></font>:\n Find a "
                        "filename for decor in the <i>%s/%s</i> tag.",
                        folder.c_str(), point, where.c_str());
        } else if (str(what) == str("piece")) {
            QZ_VALIDATE(false,
                        "<font size=\"14\"><i>%s/upgrades/choices.xml</i></font>:\n Find a "
                        "filename for decor in the <i>&lt%s&gt/&lt%s&gt/%s</i> tag.",
                        folder.c_str(), point, where.c_str(), child);
        } else {
            QZ_VALIDATE(false,
                        "<font size=\"14\"><i>%supgrades/choices.xml</i></font>:\n Find a "
                        "filename for the counter in the <i>%s/%s</i> tag.",
                        folder.c_str(), point, where.c_str());
        }
    }
    return item;
}

// Answers a string-table key, not the text: at level 2 it ends in "_upgrade_title_3".
str TCareerChoices::GetCurrentChoiceTitle() {
    if (TwoPlayer()) {
        return "practiceopponenttitle";
    }
    return str::getFormatted("career_%s_upgrade_title_%d", RestaurantName().c_str(),
                             CurrentLevel() + 1);
}

str TCareerChoices::GetCurrentItemDescrip(int offer) {
    if (TwoPlayer()) {
        return str::getFormatted("practiceopponent_%c", Letter(offer));
    }
    int L = CurrentLevel();
    str R = RestaurantName();
    str key = str::getFormatted("career_%s_upgrade_item_%d_%c", R.c_str(), L + 1, Letter(offer));
    TXmlNode* point = ChoicePoint(L + 1);
    TXmlNode* current = Offer(point, offer);
    if (Type(point) != str("functional") || !current) {
        return key;
    }
    // An offer that was declined before keeps the text it had then.
    str item = current->GetAttribute("item");
    // At level 4 the open point is choice5 and this walks choice2 to choice4. If choice3 had the
    // same item as offer b and pick 2 was a, the answer is the key ending in "_upgrade_item_3_b".
    // The earliest match wins.
    for (int n = 1; n < L; ++n) {
        TXmlNode* earlier = ChoicePoint(n + 1);
        if (Type(earlier) != str("functional")) {
            continue;
        }
        int picked = gSettings ? gSettings->GetCareerChoice(n) : 0;
        for (int other = 0; other < kNumOffers; ++other) {
            TXmlNode* o = Offer(earlier, other);
            // The offer that was picked is passed over: its item has been taken, so offering it
            // again gets the new key.
            if (other == picked || !o) {
                continue;
            }
            if (o->GetAttribute("item") == item) {
                return str::getFormatted("career_%s_upgrade_item_%d_%c", R.c_str(), n + 1,
                                         Letter(other));
            }
        }
    }
    return key;
}

// Built on the short key, so an offer declined before also keeps its earlier long text.
str TCareerChoices::GetCurrentItemLongDescrip(int offer) {
    return GetCurrentItemDescrip(offer) + "_long";
}

str TCareerChoices::GetCurrentItemIcon(int offer) {
    TXmlNode* o = Offer(ChoicePoint(CurrentLevel() + 1), offer);
    return o ? o->GetAttribute("icon") : str("");
}

str TCareerChoices::GetCurrentItemChair(int offer) {
    TXmlNode* point = ChoicePoint(CurrentLevel() + 1);
    TXmlNode* o = Offer(point, offer);
    if (!o || Type(point) != str("chair")) {
        return "";
    }
    int look = o->GetAttribute("item").to_int();
    // Looks count from 1: item "2" gives "chairs/chair2" under the seating folder, while
    // EnableDecorUpgrades passes the same item to the scene as level 1.
    if (look < 1) {
        WriteDbg("CareerItemChair: offer %d of choice point %d names no chair look (\"%s\")",
                 offer, CurrentLevel() + 1, o->GetAttribute("item").c_str());
        return "";
    }
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    return settings->GetSeatingFolder() + str::getFormatted("chairs/chair%d", look);
}

// Takes the number as it comes; the range is checked where a pick is read, in Offer and
// GetStoredChoice.
void TCareerChoices::SetCurrentUIChoice(int offer) { mCurrentUIChoice = offer; }

void TCareerChoices::ActivateCurrentChoice() {
    if (!gSettings) {
        return;
    }
    int L = CurrentLevel();
    // Stored under the current level, which is the number of the pick for choice point L + 1.
    gSettings->SetCareerChoice(L, mCurrentUIChoice);
    if (TwoPlayer()) {
        return;
    }
    // The description can be asked for after the pick is stored, since GetCurrentItemDescrip reads
    // only picks below the current level. At level 2 the value is 3, a comma and the quoted text.
    str value = str::getFormatted("%d, \"", L + 1) +
                Lookup(GetCurrentItemDescrip(mCurrentUIChoice)) + "\"";
    gSettings->RecordEventMetric("UpgradeStory", value);
}

int TCareerChoices::GetStoredChoice() {
    if (!gSettings) {
        return 0;
    }
    int const pick = gSettings->GetCareerChoice(CurrentLevel());
    // A number that is no offer is logged and answered as 0, the first offer, so the script gets
    // an index it can use.
    if (pick < 0 || pick >= kNumOffers) {
        WriteDbg("CareerStoredChoice: the stored pick %d of choice point %d is not an offer",
                 pick, CurrentLevel() + 1);
        return 0;
    }
    return pick;
}

// Replays picks 1 to the current level on top of base values. A station may be null: it is then
// left out, while the drinks, oven, podium, stereo and speed figures are still recorded in
// mValues.
void TCareerChoices::EnableFunctionalUpgrades(TYoz* waitress, TDrinkStation* drinks,
                                              TPodium* podium, TOven* oven, TChef* chef,
                                              TBench* bench, TEntertainer* entertainer) {
    if (!Choices() || !gSettings) {
        return;
    }
    // The upgrades outlive the call; without this a second call would go on from the level the
    // last one reached.
    for (TFunctionalUpgrade& upgrade : mFunctionalUpgrades) {
        upgrade.mNextLevel = 0;
    }
    mValues = TFunctionalValues();
    if (oven) {
        TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
        if (settings) {
            // The restaurant's own entree is set before the replay, so that a picked one can take
            // its place; with several entree picks the last one stands.
            oven->SetCurrentEntre(settings->GetEntre());
        }
    }
    if (waitress) {
        waitress->mState.mSpeedMultiplier = 1.0f;
    }
    int L = CurrentLevel();
    for (int n = 1; n <= L; ++n) {
        int picked = gSettings->GetCareerChoice(n);
        TXmlNode* point = ChoicePoint(n + 1);
        TXmlNode* offer = Offer(point, picked);
        // No such choice point, or a pick that is no offer, is passed over and the later picks
        // still count.
        if (!offer) {
            continue;
        }
        str pointName = point->GetName();
        str type = Type(point);
        if (type == str("entre")) {
            str entree = Item(offer, "entree", pointName.c_str(), "");
            if (oven) {
                oven->SetCurrentEntre(entree);
            }
            continue;
        }
        if (type != str("functional")) {
            continue;
        }
        str item = offer->GetAttribute("item");
        for (TFunctionalUpgrade& upgrade : mFunctionalUpgrades) {
            if (upgrade.mName != item) {
                continue;
            }
            // Picks beyond the last level change nothing: with two levels, a third pick of the
            // same item leaves the second level's values in force.
            if (upgrade.mNextLevel >= int(upgrade.mLevels.size())) {
                break;
            }
            TXmlNode* level = upgrade.mLevels[size_t(upgrade.mNextLevel)];
            // Kept from before the increment, so it counts from 0: the stereo takes it as its
            // kind, and the bench adds 1 before comparing.
            int levelIndex = upgrade.mNextLevel;
            ++upgrade.mNextLevel;
            if (item == str("shoes")) {
                // A later level replaces the value of the earlier one; the two are not multiplied
                // together.
                mValues.mSpeedMultiplier = FloatAttribute(level, "Speed");
                if (waitress) {
                    waitress->mState.mSpeedMultiplier = mValues.mSpeedMultiplier;
                }
            } else if (item == str("drinks")) {
                mValues.mDrinksOn = true;
                // The file gives milliseconds and the stations get seconds: 2500 becomes 2.5.
                mValues.mDrinkRefreshTime = FloatAttribute(level, "drinkRefreshMS") / 1000.0f;
                mValues.mDrinkMoodPoints = IntAttribute(level, "moodPoints");
            } else if (item == str("oven")) {
                mValues.mOvenUpgraded = true;
                mValues.mFoodReadyTime = FloatAttribute(level, "foodReadyMS") / 1000.0f;
                if (oven) {
                    oven->SetCookTime(mValues.mFoodReadyTime);
                }
            } else if (item == str("podium")) {
                mValues.mPodiumOn = true;
                mValues.mPodiumCharge = FloatAttribute(level, "chargeMS") / 1000.0f;
                mValues.mPodiumActive = FloatAttribute(level, "activeMS") / 1000.0f;
                mValues.mPodiumDelay = FloatAttribute(level, "delayMS") / 1000.0f;
                mValues.mPodiumMoodPoints = IntAttribute(level, "moodPoints");
                mValues.mPodiumParties = IntAttribute(level, "parties");
                if (podium) {
                    podium->Setup(mValues.mPodiumCharge, mValues.mPodiumActive,
                                  mValues.mPodiumDelay, mValues.mPodiumMoodPoints,
                                  mValues.mPodiumParties);
                }
            } else if (item == str("bench")) {
                if (bench) {
                    bench->mPatience = FloatAttribute(level, "patienceMultiplier");
                    // The third bench pick has levelIndex 2, and 2 + 1 reaches the luxury level.
                    if (levelIndex + 1 >= kLuxuryBenchLevel) {
                        bench->mLuxury = true;
                    }
                }
            } else if (item == str("stereo")) {
                mValues.mStereoKind = levelIndex;
                mValues.mStereoFrequency = FloatAttribute(level, "frequency");
                if (entertainer) {
                    entertainer->EnableEntertainer(mValues.mStereoKind, mValues.mStereoFrequency);
                }
            }
            break;
        }
    }
    // Done after the replay, so the station is switched on once, with the values of the last
    // drinks level.
    if (drinks && mValues.mDrinksOn) {
        drinks->SwitchOn(mValues.mDrinkRefreshTime, mValues.mDrinkMoodPoints);
    }
    // The chef cooks at the oven's pace.
    if (chef && oven) {
        // Has to follow the replay, because an oven pick changes the cook time read here.
        chef->ChangeSpeed(ChefSpeed(oven->GetCookTime(), oven->GetBaseCookTime()));
    }
}

// Gathers the decor, counter and chairs of the picks so far and gives them to the scene in one go.
// The player's own diner is left alone.
void TCareerChoices::EnableDecorUpgrades(TRestaurant& scene, bool atSetup) {
    if (!Choices() || !gSettings || RestaurantName() == str(TSettings::kMyDinerName)) {
        return;
    }
    bool twoPlayer = TwoPlayer();
    int count;
    if (twoPlayer) {
        count = kTwoPlayerDecorPoints;
    } else if (gSettings->GetCurrentGameModeInt() == TSettings::kEndlessMode) {
        // Endless mode counts the levels beaten in this restaurant, not the level being played.
        count = gSettings->GetNumBeatLevels(RestaurantName());
    } else {
        // At level 4 the setup call applies picks 1 to 3, that is choice2 to choice4; the other
        // call adds pick 4 from choice5, so the newest choice is left out at setup.
        count = atSetup ? CurrentLevel() - 1 : CurrentLevel();
    }

    // Decor adds up in pick order, while a later counter or chair pick takes the place of the
    // earlier one.
    std::list<TUpgradeDescription> decor;
    int chairLevel = 0;
    str counter("");
    for (int n = 1; n <= count; ++n) {
        // A two-player game has no picks for the furnishing and takes offer a of choice2 to
        // choice6.
        int picked = twoPlayer ? 0 : gSettings->GetCareerChoice(n);
        TXmlNode* point = ChoicePoint(n + 1);
        TXmlNode* offer = Offer(point, picked);
        if (!offer) {
            continue;
        }
        str pointName = point->GetName();
        str type = Type(point);
        if (type == str("decor")) {
            TUpgradeDescription description;
            description.mLayer = 1;
            description.mFade = 0;
            description.mName = Item(offer, "decor", pointName.c_str(), "");
            // An offer with an item of its own is a single piece and its children are not read.
            // One without an item lists its pieces as "upgrade" children, each of which becomes an
            // entry in the list.
            if (description.mName.length()) {
                if (Has(offer, "layer")) {
                    description.mLayer = IntAttribute(offer, "layer");
                }
                if (Has(offer, "fade")) {
                    description.mFade = FloatAttribute(offer, "fade");
                }
                description.mReplaces = offer->GetAttribute("replace");
                decor.push_back(description);
                continue;
            }
            str childName;
            TXmlNode* piece = nullptr;
            offer->ResetChildren();
            while (offer->GetNextChild(&childName, &piece)) {
                if (childName != str("upgrade")) {
                    continue;
                }
                description.mName =
                    Item(piece, "piece", pointName.c_str(), offer->GetName().c_str());
                if (Has(piece, "layer")) {
                    description.mLayer = IntAttribute(piece, "layer");
                }
                if (Has(piece, "fade")) {
                    description.mFade = FloatAttribute(piece, "fade");
                }
                description.mReplaces = piece->GetAttribute("replace");
                decor.push_back(description);
            }
        } else if (type == str("counter")) {
            counter = Item(offer, "counter", pointName.c_str(), "");
        } else if (type == str("chair")) {
            // The file counts looks from 1 and the scene from 0, so item "1" equals the starting
            // value of 0.
            chairLevel = offer->GetAttribute("item").to_int() - 1;
        }
    }
    // Decor and chairs are passed on even when nothing was picked; the counter only when a pick
    // named one, so otherwise the scene keeps what it has.
    scene.SetUpgrades(decor);
    scene.EnableChairUpgrade(chairLevel);
    if (counter.length()) {
        scene.SetCounter(counter);
    }
}

// Dresses and tunes the opponent after the "waiter" picks. The old clothing is cleared before
// anything is looked up, so nothing of an earlier opponent remains when the file has no choices.
void TCareerChoices::SetupAIWaiter(TYoz* waiter, TAutoPilot* pilot) {
    if (!gSettings) {
        return;
    }
    gSettings->ClearOpponentClothing();
    TXmlNode* choices = Choices();
    if (!choices) {
        return;
    }
    // The clothing children in the order they are applied, with their slots.
    static struct {
        // The slot numbers follow the category order of the wardrobe scan, from shoes at 0 to
        // accessory at 6; the rows stand in another order, so the number cannot be taken from the
        // position.
        char const* child;
        int slot;
    } const kSlots[] = {{"shoes", 0}, {"bottom", 1}, {"top", 2},      {"apron", 3},
                        {"accessory", 6}, {"face", 4}, {"hair", 5}};
    // The slot after the seven clothing ones carries the model's name instead of a path.
    constexpr int kModelSlot = 7;
    bool const twoPlayer = TwoPlayer();
    int const L = CurrentLevel();
    // A two-player game stores its one pick as career choice 0.
    for (int n = twoPlayer ? 0 : 1; n <= L; ++n) {
        int p = gSettings->GetCareerChoice(n);
        TXmlNode* point = ChoicePoint(n + 1);
        TXmlNode* list = choices->GetChild("waiter");
        // Here a pick is a position in the "waiter" list and not one of three offers, so only
        // negative numbers are refused at this point.
        if (!point || Type(point) != str("waiter") || !list || p < 0) {
            continue;
        }
        TXmlNode* entry = nullptr;
        str name;
        TXmlNode* child = nullptr;
        int position = 0;
        list->ResetChildren();
        while (list->GetNextChild(&name, &child)) {
            // Pick 2 takes the third child. A pick past the end of the list leaves entry null and
            // is passed over.
            if (position++ == p) {
                entry = child;
                break;
            }
        }
        if (!entry) {
            continue;
        }
        TXmlNode* model = entry->GetChild("model");
        str modelName = model ? model->GetAttribute("name") : str(TSettings::kDefaultModelName);
        gSettings->SetOpponentClothing(kModelSlot, modelName, "");
        // Model "m" with item "top1" gives "downloads/_default/paperdoll/m_top1/top1.anm", the
        // folder shape the wardrobe scan takes apart again at its last underscore.
        str base = "downloads/_default/paperdoll/" + modelName + "_";
        for (auto const& slot : kSlots) {
            TXmlNode* piece = entry->GetChild(slot.child);
            if (!piece) {
                continue;
            }
            str item = piece->GetAttribute("name");
            gSettings->SetOpponentClothing(slot.slot, base + item + "/" + item + ".anm",
                                           piece->GetAttribute("color"));
        }
        // Without a "tuning" node the waiter's speed and the autopilot's figures stay as they
        // were.
        if (TXmlNode* tuning = entry->GetChild("tuning")) {
            if (waiter) {
                waiter->mState.mBaseSpeed = FloatAttribute(tuning, "speed");
            }
            if (pilot) {
                pilot->mReactionTime = FloatAttribute(tuning, "reactiontime");
                pilot->mChaining = FloatAttribute(tuning, "chaining");
                pilot->mDrinks = FloatAttribute(tuning, "drinks");
                pilot->mSeating = FloatAttribute(tuning, "seating");
            }
        }
        if (pilot) {
            // Pick 1 reads "practiceopponent_b_name" in a two-player game, and in a career the
            // restaurant's key ending in "_waiter_2".
            pilot->mName = twoPlayer ? Lookup(str::getFormatted("practiceopponent_%c_name",
                                                                Letter(p)))
                                     : Lookup(str::getFormatted("career_%s_waiter_%d",
                                                                RestaurantName().c_str(), p + 1));
        }
    }
}
