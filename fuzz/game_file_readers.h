// The fuzz targets' readers of the game's data files and of the profile's store: a level file
// played to its first steps, a restaurant's catalogue entry with its set-up and career offers,
// the customer types with the tables they come with, and the profile over stored keys. Each
// runs inside the one game of the process (game_platform.h) and leaves it as it found it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "files/prefs.h"
#include "game_platform.h"
#include "game_readers.h"
#include "levels/career_choices.h"
#include "levels/level_manager.h"
#include "people/clothing.h"
#include "people/customer.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "play/game_data.h"
#include "play/score_manager.h"
#include "stations/table.h"

namespace qzfuzz {

// The restaurant every level and catalogue input belongs to.
constexpr char kRestaurant[] = "prehistoric";
constexpr char kRestaurantFolder[] = "downloads/_default/restaurants/prehistoric/";

// The customer types the demo's levels name.
constexpr char kLevelCustomers[] =
    "<dataroot><customer><id>villager</id><graphicType>man</graphicType></customer>"
    "<customer><id>hunter</id><graphicType>man</graphicType><numMeals>2</numMeals></customer>"
    "<customer><id>elder</id><graphicType>woman</graphicType></customer>"
    "<customer><id>family</id><graphicType>kid</graphicType></customer></dataroot>";

// One level document, read, set up, laid out and scheduled as the world does when a level
// starts: as career level 1, as the first endless shift and as a two-player shift. Then the
// first 16 ms step, an hour for the next group, and three goals reached.
inline int ReadLevel(uint8_t const* data, size_t size) {
    TFuzzGame& game = TFuzzGame::Start();
    std::string const document(reinterpret_cast<char const*>(data), size);
    game.WriteAsset(std::string(kRestaurantFolder) + "info.xml",
                    "<restaurant><file>prehistoric</file><id>1</id><layout type=\"2\"/>"
                    "</restaurant>");
    game.WriteAsset("config/customer.xml", kLevelCustomers);
    TSettings* settings = game.Profile();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    settings->SetCurrentRestaurantByName(kRestaurant);
    for (int kind = 0; kind < 3; ++kind) {
        settings->mCurrentLevel = 0;
        settings->SetLevelMode(0);
        settings->SetMultiplayerLevelTestMode(false);
        settings->mMultiplayerMode = 0;
        TLevelManager::eLevelMode mode = TLevelManager::kEndless;
        if (kind == 0) {
            settings->mGameMode = TSettings::kCareerMode;
            mode = TLevelManager::kCareer;
            game.WriteAsset(std::string(kRestaurantFolder) + "levels/level_001.xml", document);
        } else if (kind == 1) {
            settings->mGameMode = TSettings::kEndlessMode;
            game.WriteAsset(std::string(kRestaurantFolder) + "levels/endless.xml", document);
        } else {
            settings->mGameMode = TSettings::kEndlessMode;
            settings->SetOneOffLevelName("mplevels/fuzz.xml");
            settings->SetLevelMode(2);
            settings->SetMultiplayerLevelTestMode(true);
            settings->mMultiplayerMode = 1;
            game.WriteAsset("mplevels/fuzz.xml", document);
        }
        std::list<TTable*> tables;
        std::list<TParty*> parties, line;
        {
            std::unique_ptr<TLevelManager> manager(new TLevelManager(mode));
            std::vector<TBar*> bars;
            manager->SetupTables(&tables, &bars, "nothing/", nullptr);
            std::list<TEatingStation*> stations(tables.begin(), tables.end());
            manager->SetupTableReservations(stations);
            manager->MaxCustomersPerPartyInLevel();
            manager->NumPartiesInLevel();
            float a = 0, b = 0, c = 0;
            manager->GetDashBarValue(&a, &b, &c);
            manager->GetShakeValue(&a, &b, &c);
            manager->Get4HandValue(&a, &b);
            TGameData::EventPeriod(manager->mState.mTotalTime, kind == 2);
            manager->GetLevelIntroText();
            manager->GetLevelOverText(true);
            manager->StartLevel();
            manager->UpdateQueue(0.016f, &parties, &line);
            manager->UpdateQueue(3600.0f, &parties, &line);
            for (int i = 0; i < 3; ++i) {
                manager->GoalReached();
            }
            manager->IsClosed();
        }
        for (TParty* party : parties) {
            for (auto* customer : party->mCustomers) {
                customer->GetColor();
            }
            delete party;
        }
        for (TTable* table : tables) {
            delete table;
        }
    }
    game.Finish();
    return 0;
}

// A restaurant's catalogue entry, its set-up and its career offers: the input is
// "info.xml", "setup.xml" and "upgrades/choices.xml" of the restaurant joined by zero bytes.
// The catalogue is read, the restaurant made current, its settings read and asked for every
// place and file, and the offers served and replayed for a player who took some.
inline int ReadRestaurant(uint8_t const* data, size_t size) {
    TFuzzGame& game = TFuzzGame::Start();
    std::vector<std::string> const parts = SplitInput(data, size, 3);
    char const* const names[] = {"info.xml", "setup.xml", "upgrades/choices.xml"};
    for (size_t i = 0; i < parts.size(); ++i) {
        game.WriteAsset(std::string(kRestaurantFolder) + names[i], parts[i]);
    }
    TSettings* settings = game.Profile();
    settings->CreateNewUser("fuzz");
    settings->SetCurrentUser(0, true);
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    catalogue->ParseRestaurants();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* setup = nullptr;
    while (catalogue->GetNextRestaurant(&it, &setup)) {
        catalogue->GetRestaurantFolder(setup->mName);
        catalogue->GetRestaurantMovieMusic(setup->mName, "intro");
        catalogue->GetNextRestaurantName(setup->mName, true);
        catalogue->GetPreviousRestaurantName(setup->mName, true);
        catalogue->GetRestaurantFolderWithLayout(setup->mLayout);
    }
    catalogue->GetTutorialRestaurantName();
    settings->SetCurrentRestaurantByName(kRestaurant);
    TRestaurantSettings::InitializeRestaurantSettings();
    if (TRestaurantSettings* places = TRestaurantSettings::GetInstance()) {
        typedef TRestaurantSettings RS;
        for (int item = 0; item < RS::kNumLocationSettings; ++item) {
            RS::ELocationSettings const which = RS::ELocationSettings(item);
            for (int n = 0; n < 3; ++n) {
                places->GetLocation(which, n);
                places->GetOffscreenLocation(which, n);
                places->GetStandLocation(which, n);
            }
            places->GetFilePath(which);
            places->GetStationAsset(which);
        }
        std::list<TVec2> positions, spots;
        places->GetFoodStationLocations(positions, spots);
        places->GetQueueSpacing();
        float endx = 0, speed = 0;
        places->GetClosedSignEnding(endx, speed);
        places->GetMusicFolder();
        places->GetSeatingFolder();
        places->GetEntre();
        places->GetCustomerOutfit();
        places->GetChefFile();
        places->GetFlaslightFile();
        uint8_t* map = nullptr;
        int rows = 0, columns = 0;
        places->GetPathInfo(&map, rows, columns);
        places->GetQueueMaximum();
        places->DoesQueueModifyPathfinding();
        places->GetChefFlipped();
        places->BackgroundCounter();
        places->GetCareerTuning(RS::kYozSpeed);
        places->GetHelperType();
        places->GetHelperMode();
        std::list<TParticleEffect> effects;
        places->GetFX(effects);
        for (TParticleEffect const& effect : effects) {
            delete effect.mSystem;
        }
        std::list<TNoiseGenerator> generators;
        places->GetNoiseGeneratorInfo(generators);
        int layer = 0;
        str sound;
        bool hide = false;
        places->GetEventAnimation(layer, sound, hide);
        places->GetEventAnimationTime();
    }
    // The offers before the first level, then replayed with a pick stored for every level.
    for (int level : {0, 4, TSettings::kNumLevels - 1}) {
        settings->mCurrentLevel = level;
        TCareerChoices choices;
        choices.GetCurrentChoiceTitle();
        for (int offer = 0; offer < 3; ++offer) {
            choices.GetCurrentItemDescrip(offer);
            choices.GetCurrentItemLongDescrip(offer);
            choices.GetCurrentItemIcon(offer);
        }
        choices.SetCurrentUIChoice(level % 3);
        choices.ActivateCurrentChoice();
        choices.GetStoredChoice();
        for (int n = 1; n < level; ++n) {
            settings->SetCareerChoice(n, n % 3);
        }
        choices.EnableFunctionalUpgrades(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr);
    }
    game.Finish();
    return 0;
}

// The customer types and the tables they come with: the input is "config/customer.xml", the
// colours ("customers/colors.xml"), the points of each action ("config/actionpoints.xml"),
// the clothing colours ("config/clothingcolors.csv") and one clothing package
// ("downloads/_default/paperdoll/yoz_colors.csv") joined by zero bytes. Every type's record
// is made, every colour and action asked for, and every item of the package looked up.
inline int ReadCustomers(uint8_t const* data, size_t size) {
    TFuzzGame& game = TFuzzGame::Start();
    std::vector<std::string> const parts = SplitInput(data, size, 5);
    char const* const names[] = {TCustomerSettings::kCustomerFile, TCustomerSettings::kColorFile,
                                 TScoreManager::kActionPointsFile, TClothing::kColorFile,
                                 "downloads/_default/paperdoll/yoz_colors.csv"};
    for (size_t i = 0; i < parts.size(); ++i) {
        game.WriteAsset(names[i], parts[i]);
    }
    TSettings* settings = game.Profile();
    settings->CreateNewUser("fuzz");
    settings->SetCurrentUser(0, true);
    {
        TCustomerSettings customers;
        for (auto const& type : customers.mCustomers) {
            TCustomerDef const def = customers.CreateCustomerDefinition(type.first);
            // Every override element counts, a repeated one again: the count is not bounded
            // by the slots.
            Broken(def.numGraphicOverrides < 0);
            Broken(std::memchr(def.graphicType, 0, sizeof(def.graphicType)) == nullptr);
            customers.GetNumGraphicOverrides(type.first);
        }
        customers.CreateCustomerDefinition("nobody");
        TCustomerSettings::LoadCustomerColors();
        for (int colour = -1; colour <= kNumCustomerColors; ++colour) {
            TCustomerSettings::GetCustomerColor(eCustomerColors(colour));
        }
    }
    {
        // Every action scored twice, so that each chains, and the chair bonuses.
        TScoreManager scores;
        for (int pass = 0; pass < 2; ++pass) {
            for (int action = 1; action < TScoreManager::kNumActions; ++action) {
                scores.ScoreAction(0, TScoreManager::eScoreAction(action), 10, 10);
            }
        }
        for (int chain = 1; chain <= 4; ++chain) {
            scores.ChairBonus(1, chain, chain % kNumCustomerColors, 10, 10);
        }
        scores.GetScore(0);
        scores.GetScore(1);
    }
    TClothing* clothing = TClothing::GetInstance();
    for (auto const& colour : clothing->GetColors()) {
        clothing->GetColor(colour.first);
    }
    for (TClothingPackage const* package : clothing->GetPackages()) {
        for (TClothingItem const& item : package->mItems) {
            str restaurant;
            int level = 0;
            bool locked = true;
            clothing->GetStatus(&item, restaurant, level, locked);
            clothing->GetColor(item.mColorName);
            std::vector<TClothingItem*> found;
            clothing->GetClothing(found, package->mName, item.mItemName + ".anm");
        }
    }
    game.Finish();
    return 0;
}

// The profile over stored keys. The input is the store's records, one a line: a slot ("g"
// for the global slot, else a user's number below 8), a space, the key, a space and the
// value's bytes, where "\xHH" stands for any byte. They are written to the store as the
// profile keeps them, and the profile starts over it, as at the game's start, and is asked
// for every player's name, progress, clothing and diners.
inline int ReadProfile(uint8_t const* data, size_t size) {
    TFuzzGame& game = TFuzzGame::Start();
    {
        TPrefs store(true);
        char const* at = reinterpret_cast<char const*>(data);
        char const* const end = at + size;
        while (at < end) {
            char const* eol = static_cast<char const*>(std::memchr(at, '\n', size_t(end - at)));
            std::string const line(at, eol ? eol : end);
            at = eol ? eol + 1 : end;
            size_t const first = line.find(' ');
            size_t const second = first == std::string::npos ? first : line.find(' ', first + 1);
            if (second == std::string::npos || first == 0 || second == first + 1) {
                continue;
            }
            std::string const slot = line.substr(0, first);
            int user = -1;
            if (slot != "g") {
                if (slot.size() != 1 || slot[0] < '0' || slot[0] > '7') {
                    continue;
                }
                user = slot[0] - '0';
            }
            std::string value;
            for (size_t i = second + 1; i < line.size(); ++i) {
                if (line.compare(i, 2, "\\x") == 0 && i + 4 <= line.size()) {
                    char* stop = nullptr;
                    std::string const hex = line.substr(i + 2, 2);
                    long const byte = std::strtol(hex.c_str(), &stop, 16);
                    if (stop == hex.c_str() + 2) {
                        value += char(byte);
                        i += 3;
                        continue;
                    }
                }
                value += line[i];
            }
            std::string const key = line.substr(first + 1, second - first - 1);
            store.SetBinary(key.c_str(), value.data(), unsigned(value.size()), user, false);
        }
        store.SavePrefs();
    }
    game.WriteAsset(std::string(kRestaurantFolder) + "info.xml",
                    "<restaurant><file>prehistoric</file><id>1</id></restaurant>");
    TSettings* settings = game.Profile();
    TRestaurantInfo::GetInstance()->ParseRestaurants();
    int const users = settings->GetNumUsers();
    Broken(users < 0 || users > int(TPrefs::kMaxSlot));
    for (int user = 0; user < users && user < 8; ++user) {
        settings->SetCurrentUser(user, true);
        settings->GetCurrentUserName();
        settings->GetIndexedUserName(user);
        settings->GetPlayerGUID();
        settings->QZUserAccount(user);
        settings->SetCurrentRestaurantByName(kRestaurant);
        settings->GetNumLevelsInRestaurant(kRestaurant);
        for (int level = 0; level < TSettings::kNumLevels; ++level) {
            settings->GetLevelScore(kRestaurant, level);
            settings->GotExpert(kRestaurant, level);
            settings->LevelUnlocked(kRestaurant, level);
            settings->GetCareerScore(kRestaurant, level);
            settings->GetCareerChoice(level);
        }
        settings->GetNumBeatLevels(kRestaurant);
        settings->GetNumUnlockedLevels(kRestaurant);
        settings->BeatRestaurant(kRestaurant);
        settings->BeatAnyRestaurantOnExpert();
        settings->HasBeatGame();
        settings->GetTotalBeatLevels();
        str restaurant;
        int level = 0;
        settings->GetLastCareerLevel(restaurant, level);
        settings->GetLastCareerRestaurant();
        settings->HasPlayedEndlessTutorial();
        settings->ShowMPTutorial();
        settings->HasCustomizedMPAvatar();
        settings->UseMyWaiter();
        settings->GetModelName();
        for (int slot = 0; slot < 7; ++slot) {
            str name, colour;
            settings->GetClothing(slot, &name, &colour, "top1", "red");
        }
        int const diners = settings->GetNumMyDiners();
        for (int diner = 0; diner < diners && diner < 8; ++diner) {
            settings->SetCurrentMyDiner(diner);
            settings->GetMyDinerName();
            settings->GetMyDinerGUID();
            settings->GetMyDinerSeatLevel();
            settings->GetMyDinerWallDecor();
            settings->GetMyDinerLayout();
            settings->GetMyDinerChoice(0, "");
        }
        settings->IsNameInUse("fuzz");
        settings->IsDinerNameInUse("fuzz");
        settings->GetBoolSetting("soundoff", false);
        settings->GetGlobalIntSetting("totalplay", 0);
        settings->SetSoundForCurrentUser();
    }
    game.Finish();
    return 0;
}

}  // namespace qzfuzz
