// The player's options (display, sound), one-time flags, waiter model and clothing, the
// opponent's clothing, the diner document, and the profile's in-memory services.
#include <iterator>
#include <vector>

#include "base/debug.h"
#include "files/prefs.h"
#include "files/string_table.h"
#include "frontend/text_drop_button.h"
#include "graphics/animated_sprite.h"
#include "levels/downloads.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "profile/settings_keys.h"
#include "sound/sound_manager.h"
#include "ui/window_manager.h"

// The index is the clothing slot and the word goes into the saved keys, so reordering or renaming
// these would detach clothing that is already stored. The array needs an entry for each slot below
// kNumClothingSlots.
char const* const gClothingSaveNames[7] = {"shoes", "bottom", "top",  "apron",
                                           "accessory", "face", "hair"};

char const* const kMyDinerNode = "diner";
char const* const kMyDinersHolder = "mydiners";
char const* const kModelName = "model_name";
char const* const kClothingName = "clothing_%s_name";
char const* const kClothingColor = "clothing_%s_color";
// %m stands for the model name and %s for the slot's word; ClothingKeys replaces both. Model
// "cook" and slot 6 give cook_clothing_hair_name, so each model keeps clothing of its own.
char const* const kWaiterClothingName = "%m_clothing_%s_name";
char const* const kWaiterClothingColor = "%m_clothing_%s_color";

namespace {

char const* const kFullScreen = "fullscreen";
char const* const kSoundLevel = "soundlevel";
char const* const kMusicLevel = "musiclevel";
char const* const kEnvironmentLevel = "environmentlevel";
char const* const kSoundOff = "soundoff";
char const* const kDownloads = "downloads";

// Sound types: button sounds, effects, music, environment.
constexpr int kButtonSounds = 0;
constexpr int kEffectSounds = 1000;
constexpr int kMusicSounds = 1001;
constexpr int kEnvironmentSounds = 1002;

constexpr unsigned kDisplayWidth = 800;
constexpr unsigned kDisplayHeight = 600;
constexpr int kMaxDefaultDinerNumber = 49;

TSoundManager* SoundManager() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetSoundManager() : nullptr;
}

char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

}  // namespace

// Display and sound.

bool TSettings::IsFullScreen() { return TPlatform::GetInstance()->IsFullscreen(); }

bool TSettings::ToggleFullScreen() {
    bool fullscreen = !IsFullScreen();
    // The preference is written only after the switch succeeds, so it does not record a mode the
    // display refused. It is stored under user -1 instead of the current user, and
    // InitGameToSettings reads it back the same way.
    if (!TPlatform::GetInstance()->SetFullscreen(fullscreen)) {
        return false;
    }
    mPrefs->SetInt(kFullScreen, fullscreen ? 1 : 0, -1, true);
    return true;
}

// Goes from the display to the preference, the reverse of InitGameToSettings: it stores the mode
// now in force and then matches the button, if the top modal window has one.
void TSettings::UpdateFullScreen() {
    bool fullscreen = IsFullScreen();
    mPrefs->SetInt(kFullScreen, fullscreen ? 1 : 0, -1, true);
    TWindowManager* windows = TPlatform::GetInstance()->GetWindowManager();
    TWindow* top = windows ? windows->GetTopModalWindow() : nullptr;
    if (!top) {
        return;
    }
    TWindow* found = top->GetChildWindow(kFullScreen, -1);
    if (TTextDropButton* button = TWindow::GetCast<TTextDropButton>(found)) {
        button->SetOn(fullscreen);
    }
}

void TSettings::ToggleSoundMute() {
    int user = GetCurrentUser();
    // Adding 1 modulo 2 flips the flag: 0 becomes 1 and 1 becomes 0. Only the overall volume
    // changes here, so the levels of the sound types are not lost by muting.
    int muted = (mPrefs->GetInt(kSoundOff, 0, user) + 1) % 2;
    mPrefs->SetInt(kSoundOff, muted, user, true);
    if (TSoundManager* sound = SoundManager()) {
        sound->SetVolume(muted ? 0.0f : 1.0f);
    }
}

void TSettings::SetSoundForCurrentUser() {
    TSoundManager* sound = SoundManager();
    if (!sound) {
        return;
    }
    int user = GetCurrentUser();
    // Levels are stored as whole thousandths, so 750 becomes 0.75. Button sounds have no level of
    // their own and follow the effects.
    float effects = mPrefs->GetInt(kSoundLevel, 750, user) / 1000.0f;
    float music = mPrefs->GetInt(kMusicLevel, 750, user) / 1000.0f;
    float environment = mPrefs->GetInt(kEnvironmentLevel, 500, user) / 1000.0f;
    bool muted = mPrefs->GetInt(kSoundOff, 0, user) != 0;
    sound->SetTypeVolume(kEffectSounds, effects);
    sound->SetTypeVolume(kButtonSounds, effects);
    sound->SetTypeVolume(kMusicSounds, music);
    sound->SetTypeVolume(kEnvironmentSounds, environment);
    sound->SetVolume(muted ? 0.0f : 1.0f);
}

void TSettings::InitGameToSettings() {
    bool fullscreen = mPrefs->GetInt(kFullScreen, 1, -1) == 1;
    TPlatform::GetInstance()->SetDisplay(kDisplayWidth, kDisplayHeight, fullscreen);
    SetSoundForCurrentUser();
}

// One-time flags.

bool TSettings::FirstVisit(char const* key) {
    int user = GetCurrentUser();
    // Read before the flag is set, so the answer is true on the first call for this user and key
    // and false from then on.
    bool first = mPrefs->GetInt(key, 0, user) == 0;
    mPrefs->SetInt(key, 1, user, true);
    return first;
}

bool TSettings::HasPlayedEndlessTutorial() {
    return mPrefs->GetInt("endlesstutorial", 0, GetCurrentUser()) > 0;
}

void TSettings::PlayedEndlessTutorial() {
    mPrefs->SetInt("endlesstutorial", 1, GetCurrentUser(), true);
}

// The flag means hidden, so a user without one is shown the tutorial; HideMPTutorial(false) brings
// it back.
bool TSettings::ShowMPTutorial() { return mPrefs->GetInt("mptutorial", 0, GetCurrentUser()) < 1; }

void TSettings::HideMPTutorial(bool hide) {
    mPrefs->SetInt("mptutorial", hide ? 1 : 0, GetCurrentUser(), true);
}

bool TSettings::EnterUpgradeScreen() { return FirstVisit("upgradetip"); }

bool TSettings::SetMultiplayerVisited() { return FirstVisit("enteredmultiplayer"); }

bool TSettings::SetMyDinerVisited() { return FirstVisit("enteredmydiner"); }

bool TSettings::HasCustomizedMPAvatar() {
    return mPrefs->GetInt("mpavatarmade", 0, GetCurrentUser()) == 1;
}

void TSettings::SetCustomizedMPAvatar() {
    mPrefs->SetInt("mpavatarmade", 1, GetCurrentUser(), true);
}

void TSettings::SkipTutorial() {
    // The mode serves as the array index, so modes other than these two are ignored.
    if (mGameMode == kCareerMode || mGameMode == kEndlessMode) {
        mTutorialSkipped[mGameMode] = true;
    }
}

// Model and clothing.

bool TSettings::UseMyWaiter() {
    // With multiplayer disabled the player's own waiter is not used in any mode, endless and the
    // own diner included.
    if (!MultiplayerEnabled()) {
        return false;
    }
    return mMultiplayer || mMultiplayerLevelTest || mGameMode == kEndlessMode ||
           mCurrentRestaurant == kMyDinerName;
}

str TSettings::GetModelName() {
    if (UseMyWaiter()) {
        return mPrefs->GetStr(kModelName, kDefaultModelName, GetCurrentUser());
    }
    return kDefaultModelName;
}

// Stored whatever the mode; GetModelName returns it only while UseMyWaiter holds, and the default
// name otherwise.
void TSettings::SetModelName(str name) {
    mPrefs->SetStr(kModelName, name, GetCurrentUser(), true);
}

bool TSettings::ClothingKeys(int slot, str* nameKey, str* colorKey) {
    // Callers must heed a false result: the keys are then left unset, since the slot cannot index
    // gClothingSaveNames.
    if (slot < 0 || slot >= kNumClothingSlots) {
        WriteDbg("Clothing slot %d does not exist", slot);
        return false;
    }
    // Texts are put in by replacement, never as a format: a model name is the player's.
    bool ownWaiter = UseMyWaiter();
    *nameKey = ownWaiter ? kWaiterClothingName : kClothingName;
    *colorKey = ownWaiter ? kWaiterClothingColor : kClothingColor;
    str model = GetModelName();
    for (str* key : {nameKey, colorKey}) {
        if (ownWaiter) {
            key->replace("%m", model);
        }
        key->replace("%s", gClothingSaveNames[slot]);
    }
    return true;
}

// Either pointer may be null when only one value is wanted. A bad slot yields the defaults.
void TSettings::GetClothing(int slot, str* name, str* color, str defaultName,
                            str defaultColor) {
    str nameKey, colorKey;
    bool valid = ClothingKeys(slot, &nameKey, &colorKey);
    int user = GetCurrentUser();
    if (name) {
        *name = valid ? mPrefs->GetStr(nameKey, defaultName, user) : defaultName;
    }
    if (color) {
        *color = valid ? mPrefs->GetStr(colorKey, defaultColor, user) : defaultColor;
    }
}

void TSettings::SetClothing(int slot, str name, str color, bool saveNow) {
    str nameKey, colorKey;
    if (!ClothingKeys(slot, &nameKey, &colorKey)) {
        return;
    }
    int user = GetCurrentUser();
    // Only the second write carries saveNow, so the pair is complete before it is saved.
    mPrefs->SetStr(nameKey, name, user, false);
    mPrefs->SetStr(colorKey, color, user, saveNow);
}

// Held in memory by slot number, without the range check that ClothingKeys makes; a second call
// for a slot replaces the first.
void TSettings::SetOpponentClothing(int slot, str name, str color) {
    TClothingDescrip& entry = mOpponentClothing[slot];
    entry.mName = name;
    entry.mColor = color;
}

void TSettings::GetOpponentClothing(int slot, str* name, str* color, str defaultName,
                                    str defaultColor) {
    // find leaves the map unchanged, where operator[] would add an empty entry that then hides the
    // default.
    auto it = mOpponentClothing.find(slot);
    bool found = it != mOpponentClothing.end();
    if (name) {
        *name = found ? it->second.mName : defaultName;
    }
    if (color) {
        *color = found ? it->second.mColor : defaultColor;
    }
}

void TSettings::ClearOpponentClothing() { mOpponentClothing.clear(); }

void TSettings::ClearNewClothing() { mNewClothing.clear(); }

// The player's diners.

void TSettings::GetDiners(std::vector<TXmlNode*>* diners) {
    diners->clear();
    str name;
    TXmlNode* child;
    // The document itself holds the walk's position, so it is rewound first, and no other walk of
    // mMyDiners may run inside the loop.
    mMyDiners.ResetChildren();
    while (mMyDiners.GetNextChild(&name, &child)) {
        if (name == kMyDinerNode) {
            // The nodes stay owned by mMyDiners, so a pointer from this list must not be used once
            // its diner is deleted.
            diners->push_back(child);
        }
    }
}

// All diners go into one preference as a single text, so a change to one of them rewrites the
// whole document.
void TSettings::SetMyDiners(bool saveNow) {
    mPrefs->SetStr(kMyDinersHolder, mMyDiners.AsString(), GetCurrentUser(), saveNow);
}

int TSettings::GetNumMyDiners() {
    std::vector<TXmlNode*> diners;
    GetDiners(&diners);
    return static_cast<int>(diners.size());
}

void TSettings::SetCurrentMyDiner(int n) {
    std::vector<TXmlNode*> diners;
    GetDiners(&diners);
    // An index out of range leaves no current diner, which the getters below answer with empty or
    // default values.
    mCurrentDiner = (n >= 0 && n < static_cast<int>(diners.size())) ? diners[n] : nullptr;
}

// 0 also stands for no current diner and for one that is not in mMyDiners, such as a downloaded
// one, so it does not prove that the first diner is current.
int TSettings::GetCurrentMyDinerIndex() {
    if (!mCurrentDiner) {
        return 0;
    }
    int index = 0;
    str name;
    TXmlNode* child;
    mMyDiners.ResetChildren();
    while (mMyDiners.GetNextChild(&name, &child)) {
        if (child == mCurrentDiner) {
            return index;
        }
        ++index;
    }
    return 0;
}

void TSettings::SetRandomMyDiner() {
    int count = GetNumMyDiners();
    // Keeps the remainder from dividing by zero; with no diners the current one stays.
    if (count > 0) {
        SetCurrentMyDiner(static_cast<int>(NonLogicRandom() % count));
    }
}

void TSettings::CreateMyDiner(str name) {
    // The new node becomes current first because ChangeMyDinerName works on the current diner.
    // That call also saves, so the attributes set before it are stored along with the name.
    mCurrentDiner = mMyDiners.CreateChild(kMyDinerNode);
    mCurrentDiner->SetAttribute("ver", Text(TPlatform::GetConfig(TPlatform::kGameVersion, "")));
    mCurrentDiner->SetAttribute("shared", "0");
    mCurrentDiner->SetAttribute("guid", Text(qzFormatGUID()));
    ChangeMyDinerName(name);
}

str TSettings::GetMyDinerName() {
    return mCurrentDiner ? mCurrentDiner->GetAttribute("name") : str("");
}

str TSettings::GetMyDinerGUID() {
    return mCurrentDiner ? mCurrentDiner->GetAttribute("guid") : str("");
}

void TSettings::ChangeMyDinerName(str name) {
    if (mCurrentDiner) {
        mCurrentDiner->SetAttribute("name", Text(name));
    }
    SetMyDiners(true);
}

// Tries the plain name, then the numbers 2 to 49. If all are taken the result is the name with 49,
// so uniqueness is not assured.
str TSettings::GetDefaultMyDinerName() {
    TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
    str player = GetCurrentUserName();
    str candidate = strings->GetString("defaultmydiner", player, "", "", "", "");
    if (!IsDinerNameInUse(candidate)) {
        return candidate;
    }
    for (int k = 2; k <= kMaxDefaultDinerNumber; ++k) {
        candidate = strings->GetString("defaultmydinernumber", player, str::getFormatted("%d", k),
                                       "", "", "");
        if (!IsDinerNameInUse(candidate)) {
            return candidate;
        }
    }
    return candidate;
}

bool TSettings::IsDinerNameInUse(str name) {
    std::vector<TXmlNode*> diners;
    GetDiners(&diners);
    for (TXmlNode* diner : diners) {
        // The current diner is passed over, so keeping its own name is no clash.
        if (diner != mCurrentDiner && diner->GetAttribute("name") == name) {
            return true;
        }
    }
    return false;
}

void TSettings::DeleteMyDiner() {
    if (mCurrentDiner) {
        // The picture's file name comes from the guid attribute, so it is built while the node
        // still exists.
        str picture = "user:" + mCurrentDiner->GetAttribute("guid") + ".jpg";
        if (TFile::Exists(picture)) {
            TFile::DeleteFile(picture);
        }
        // Otherwise RestorePreviousMyDiner could make a deleted node current.
        if (mPreviousDiner == mCurrentDiner) {
            mPreviousDiner = nullptr;
        }
        mMyDiners.DeleteChild(mCurrentDiner);
        mCurrentDiner = nullptr;
    }
    SetMyDiners(true);
}

void TSettings::RestorePreviousMyDiner() { mCurrentDiner = mPreviousDiner; }

bool TSettings::MyDinerChanged() {
    return mCurrentDiner && mCurrentDiner->GetAttribute("shared").to_int() == 0;
}

void TSettings::ClearMyDinerChanged() {
    if (mUseOwnDiner && mCurrentDiner) {
        mCurrentDiner->SetAttribute("shared", "1");
        SetMyDiners(true);
    }
}

bool TSettings::MyDinerInitialized() {
    return mCurrentDiner && mCurrentDiner->GetAttribute("initialized").to_int() == 1;
}

// Does not save: the mark reaches the preferences with the next SetMyDiners.
void TSettings::InitializeMyDiner() {
    if (mCurrentDiner) {
        mCurrentDiner->SetAttribute("initialized", "1");
    }
}

// With mUseOwnDiner off the value goes to a member kept for the peer's diner, saveNow has no
// effect and the player's document is untouched. GetMyDinerSeatLevel makes the same choice, so it
// reads what was set here.
void TSettings::SetMyDinerSeatLevel(int level, bool saveNow) {
    if (!mUseOwnDiner) {
        mPeerDinerSeatLevel = level;
    } else if (mCurrentDiner) {
        mCurrentDiner->SetAttribute("mydinerseatlevel", level);
        SetMyDiners(saveNow);
    }
}

void TSettings::SetMyDinerWallDecor(bool on, bool saveNow) {
    if (!mUseOwnDiner) {
        mPeerDinerWallDecor = on;
    } else if (mCurrentDiner) {
        mCurrentDiner->SetAttribute("mydinerwalldecor", on ? 1 : 0);
        SetMyDiners(saveNow);
    }
}

void TSettings::SetMyDinerLayout(int layout, bool saveNow) {
    if (!mUseOwnDiner) {
        mPeerDinerLayout = layout;
    } else if (mCurrentDiner) {
        mCurrentDiner->SetAttribute("mydinerlayout", layout);
        SetMyDiners(saveNow);
    }
}

int TSettings::GetMyDinerSeatLevel() {
    if (!mUseOwnDiner) {
        return mPeerDinerSeatLevel;
    }
    return mCurrentDiner ? mCurrentDiner->GetAttribute("mydinerseatlevel").to_int() : 0;
}

bool TSettings::GetMyDinerWallDecor() {
    if (!mUseOwnDiner) {
        return mPeerDinerWallDecor;
    }
    if (!mCurrentDiner) {
        return false;
    }
    str value = mCurrentDiner->GetAttribute("mydinerwalldecor");
    // A diner without this attribute counts as having wall decor; a stored 0 turns it off. With no
    // current diner at all the answer is false.
    return value.length() == 0 || value.to_int() != 0;
}

int TSettings::GetMyDinerLayout() {
    if (!mUseOwnDiner) {
        return mPeerDinerLayout;
    }
    return mCurrentDiner ? mCurrentDiner->GetAttribute("mydinerlayout").to_int() : 0;
}

void TSettings::SetMyDinerChoice(int n, str value, bool saveNow) {
    if (!mUseOwnDiner) {
        mPeerDinerChoices[n] = value;
    } else if (mCurrentDiner) {
        mCurrentDiner->SetAttribute(str::getFormatted("mydinerchoice_%d", n).c_str(), Text(value));
        // A changed choice makes MyDinerChanged true again, until ClearMyDinerChanged sets the
        // attribute to 1.
        mCurrentDiner->SetAttribute("shared", "0");
        SetMyDiners(saveNow);
    }
}

str TSettings::GetMyDinerChoice(int n, str defaultValue) {
    if (mUseOwnDiner) {
        if (!mCurrentDiner) {
            return defaultValue;
        }
        str value = mCurrentDiner->GetAttribute(str::getFormatted("mydinerchoice_%d", n).c_str());
        // An empty attribute counts as unset here, while a peer's stored choice is returned even
        // when empty.
        return value.length() == 0 ? defaultValue : value;
    }
    auto it = mPeerDinerChoices.find(n);
    return it == mPeerDinerChoices.end() ? defaultValue : it->second;
}

// Compares node pointers, not contents: the current diner counts only if it is a node of the
// downloaded document itself and the current restaurant is the player's diner.
bool TSettings::IsUGCDiner() {
    if (mCurrentRestaurant != kMyDinerName || !mCurrentDiner) {
        return false;
    }
    str name;
    TXmlNode* child;
    mDownloadedDiner.ResetChildren();
    while (mDownloadedDiner.GetNextChild(&name, &child)) {
        if (name == kMyDinerNode && child == mCurrentDiner) {
            return true;
        }
    }
    return false;
}

// Run-only settings, downloaded files, download requests.

void TSettings::SetSessionSetting(str key, str value) { mSessionSettings[key] = value; }

str TSettings::GetSessionSetting(str key) {
    auto it = mSessionSettings.find(key);
    return it == mSessionSettings.end() ? str("") : it->second;
}

void TSettings::UpdateDownloadedFiles(bool markNew) {
    str name;
    while (TFile::GetNextFile(kDownloads, &name, true)) {
        // Without markNew each file found gets a default record, dropping its earlier marks; with
        // it, known files are left alone and only additions are flagged. Files no longer in the
        // folder keep their records.
        if (!markNew) {
            mDownloadedFiles[name] = TDownloadRecord();
        } else if (mDownloadedFiles.find(name) == mDownloadedFiles.end()) {
            TDownloadRecord& record = mDownloadedFiles[name];
            record.mAnnounce = true;
            record.mNew = true;
        }
    }
}

// The exact name is tried first, then .jpg and then .png. The first one found decides, so with
// hat.jpg known and not new, a new hat.png is not reported for "hat".
bool TSettings::IsNewFile(str name, bool tryExtensions) {
    auto it = mDownloadedFiles.find(name);
    if (it == mDownloadedFiles.end() && tryExtensions) {
        it = mDownloadedFiles.find(name + ".jpg");
        if (it == mDownloadedFiles.end()) {
            it = mDownloadedFiles.find(name + ".png");
        }
    }
    return it != mDownloadedFiles.end() && it->second.mNew;
}

bool TSettings::ShowDownloadedDialog(str folder) {
    // The slashes on both sides make it match a whole folder: "hats" gives /hats/, which is not
    // found in /oldhats/.
    str part = "/" + folder + "/";
    bool cleared = false;
    for (auto& entry : mDownloadedFiles) {
        if (entry.second.mAnnounce && entry.first.find(part) >= 0) {
            // The loop does not stop at the first match: all matching files are cleared together,
            // so the next call answers false until more arrive. mNew stays set, so IsNewFile still
            // reports them.
            entry.second.mAnnounce = false;
            cleared = true;
        }
    }
    return cleared;
}

void TSettings::ResetClientDownloadRequests() {
    // Requested files may have arrived: the content that depends on them is read again.
    if (!mDownloadRequests.empty()) {
        ScanForResources(true, true);
    }
    mDownloadRequests.clear();
}

// Animated sprites for scripts.

void TSettings::RegisterAnimation(str name, boost::shared_ptr<TAnimatedSprite> sprite) {
    // The map shares ownership, so a registered sprite lives on at least until it is unregistered
    // or replaced, or the map is cleared.
    mAnimations[name] = sprite;
}

void TSettings::PlayAnimation(str name, str animation) {
    auto it = mAnimations.find(name);
    if (it != mAnimations.end() && it->second) {
        it->second->Play(animation);
    }
}

void TSettings::ClearAllRegisteredAnimations() { mAnimations.clear(); }

void TSettings::UnregisterAnimation(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    for (auto it = mAnimations.begin(); it != mAnimations.end();) {
        // erase returns the following position, which keeps the loop valid. One sprite may stand
        // under several names, and all of them go.
        it = it->second == sprite ? mAnimations.erase(it) : std::next(it);
    }
}
