/*
 * Builds one map entry per visible catalogue restaurant, then turns mouse, Lua and timer events
 * into a selected restaurant and an open page. The constructor loads the entries, PostChildrenInit
 * picks the first selection and page, and from then on OnTaskAnimate steps the map while Draw
 * paints it. A career click, a page change or new content only slides the panels out and sets
 * mSlidePending; a later animation step fills in the new contents and slides them back. mSelected
 * and mPressed point into the owned list mRestaurants, so both must be cleared whenever that list
 * is emptied. Drawing and hit testing share the same offsets, which keeps a click on the picture
 * the player sees.
 */
#include "frontend/choose_restaurant.h"

#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "base/event.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "frontend/cursor.h"
#include "frontend/fading_window.h"
#include "frontend/lua_functions.h"
#include "frontend/moving_window.h"
#include "frontend/ui_utilities.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/restaurant_info.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "ui/image.h"
#include "ui/modal_window.h"
#include "ui/text.h"
#include "ui/window_manager.h"

namespace {

char const kScript[] = "scripts/chooserestaurant.lua";
char const kDifficultyScript[] = "scripts/choosedifficulty.lua";
char const kDownloadedDialog[] =
    "DisplayDialog{'scripts/ok.lua', body ='rest_downloadcontent',title = ''};";
char const kClickOnDiner[] = "ClickOnDiner();";
char const kHiddenPage[] = "hidden";
// Joined to a restaurant's name to give the name of its rollover window, so page scripts must name
// those windows the same way.
char const kRolloverSuffix[] = "_rollover";

// The pictures by game mode and lock: the picture, its highlight ("" for none) and the frame
// of "states.xml" that places the picture.
struct TPictureRule {
    int gameMode;
    bool unlocked;
    char const* picture;
    char const* highlight;
    char const* frame;
};

// The four rows cover both modes with both lock states, so SetupRestaurants finds exactly one
// match. A locked restaurant keeps its highlight file in the career but has none in the endless
// game.
TPictureRule const kPictureRules[] = {
    {TSettings::kEndlessMode, true, "map_a", "map_b", "map_a.png"},
    {TSettings::kEndlessMode, false, "map_d", "", "map_d.png"},
    {TSettings::kCareerMode, true, "map_a", "map_b", "map_a.png"},
    {TSettings::kCareerMode, false, "map_d", "map_b", "map_d.png"},
};

// One frame name serves every rule that has a highlight, unlike the picture, whose frame depends
// on the rule.
char const kHighlightFrame[] = "map_b.png";

TWindowManager* Manager() { return TWindowManager::GetInstance(); }

TWindow* TopModal() {
    TWindowManager* manager = Manager();
    return manager ? manager->GetTopModalWindow() : nullptr;
}

// The text runs against the top modal window, which may be null; without a window manager the call
// does nothing.
void RunLua(str const& text) {
    if (TWindowManager* manager = Manager()) {
        manager->DoLuaString(TopModal(), text);
    }
}

// Changes the enabled bit alone and keeps the window's other flags. A null window is accepted, so
// callers can pass a child lookup straight in.
void SetEnabledFlag(TWindow* window, bool enable) {
    if (window) {
        unsigned flags = window->GetFlags();
        window->SetFlags(enable ? flags | TWindow::kWindowEnabled
                                : flags & ~TWindow::kWindowEnabled);
    }
}

void SetCursor(TCursor::eCursorState state) {
    if (TCursor* cursor = TCursor::GetInstance(false)) {
        cursor->SetState(state);
    }
}

// Looks up a text by key, with a1 as its one fill-in value. The result is empty while there is no
// platform or string table, so callers need no check of their own.
str String(str const& key, str const& a1 = str()) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, a1, "", "", "", "") : str();
}

unsigned Now() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->Timer() : 0;
}

str ButtonName(char const* kind, int n) { return str::getFormatted("%s_%d", kind, n); }

// (regx, regy) of a node, (0, 0) when it is missing.
TVec2 RegPoint(TXmlNode const* node) {
    if (!node) {
        return TVec2(0, 0);
    }
    // A missing or non-numeric attribute reads as 0, because strtol gives 0 when it finds no
    // digits; the null test keeps strtol from being handed a null pointer.
    auto read = [node](char const* key) {
        str text = node->GetAttribute(key);
        return float(std::strtol(text.c_str() ? text.c_str() : "", nullptr, 10));
    };
    return TVec2(read("regx"), read("regy"));
}

// Copies the picture's own pixels out of its locked surface: rows of the surface are pitch
// pixels wide, the picture sits at their left.
bool CopyPixels(TTexture& texture, TMapRestaurant* restaurant) {
    TColor32* surface = nullptr;
    unsigned pitch = 0;
    if (!texture.Lock(&surface, &pitch) || !surface) {
        return false;
    }
    // Each row copy reads mWidth pixels, so a surface with narrower rows would be read past its
    // row ends; such a surface is refused, but still unlocked below.
    bool fits = pitch >= unsigned(restaurant->mWidth);
    if (fits) {
        restaurant->mPitch = pitch;
        restaurant->mPixels.resize(size_t(restaurant->mWidth) * size_t(restaurant->mHeight));
        for (int y = 0; y < restaurant->mHeight; ++y) {
            // The copy drops the padding between rows. With a width of 100 and a pitch of 128, row
            // 2 is read from pixel 256 of the surface and written at pixel 200 of the copy, which
            // is the layout AlphaAt expects.
            std::memcpy(&restaurant->mPixels[size_t(y) * size_t(restaurant->mWidth)],
                        surface + size_t(y) * pitch, size_t(restaurant->mWidth) * sizeof(TColor32));
        }
    }
    texture.Unlock();
    return fits;
}

}  // namespace

bool TChooseRestaurantContentListener::OnMessage(TMessage* message) {
    if (message && message->mType == kNewContent && mMap) {
        mMap->RefreshContent();
    }
    return false;
}

TWindow* TChooseRestaurantDynamicCreate() { return new TChooseRestaurant(); }

// The static local registers the class on the first call and hands back the same id afterwards, so
// IsKindOf can compare ids.
int TChooseRestaurant::ClassId() {
    static int const sId = qzNewWindowClassId(&TChooseRestaurantDynamicCreate);
    return sId;
}

TChooseRestaurant::TChooseRestaurant()
    : mMousePos(-1, -1),
      mPressed(nullptr),
      mLastTime(0),
      mPulseTime(0),
      mSlidePending(false),
      mSelected(nullptr),
      mContentListener(nullptr),
      mFirstStep(true) {
    // Comes before the Lua globals are bound, so a script that calls one of them finds the
    // restaurant list already filled.
    SetupRestaurants();
    // Each global is bound to this object, so a newer map takes the names over from an older one.
    // Without a script state the map still works, but scripts cannot reach it.
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TChooseRestaurant::SetupGame);
        SetLuaGlobal(L, "SetupGame");
        lua_pushdirectclosure(L, this, &TChooseRestaurant::FlashRestaurant);
        SetLuaGlobal(L, "FlashRestaurant");
        lua_pushdirectclosure(L, this, &TChooseRestaurant::ReleaseAssets);
        SetLuaGlobal(L, "ReleaseMapAssets");
        lua_pushdirectclosure(L, this, &TChooseRestaurant::SwitchMapPage);
        SetLuaGlobal(L, "SwitchMapPage");
        lua_pushdirectclosure(L, this, &TChooseRestaurant::SetupCurrentMapPage);
        SetLuaGlobal(L, "SetupCurrentMapPage");
        lua_pushdirectclosure(L, this, &TChooseRestaurant::SetMapBackground);
        SetLuaGlobal(L, "SetMapBackground");
        lua_pushdirectclosure(L, this, &TChooseRestaurant::HideBuyButton);
        SetLuaGlobal(L, "HideBuyButton");
    }
    mFlashSound = TSound::Get("audio/sfx/upgrade_flash.ogg", true, 1000);
    mBarSound = TSound::Get("audio/sfx/map_ui_bar.ogg", true, 1000);
    if (TWindowManager* manager = Manager()) {
        // The listener holds a bare pointer back to this map, so the destructor has to take it out
        // of the manager before the map is gone.
        mContentListener = new TChooseRestaurantContentListener(this);
        manager->AdoptMessageListener(mContentListener);
    }
}

TChooseRestaurant::~TChooseRestaurant() {
    // A window manager that is gone deleted its listeners.
    TWindowManager* manager = Manager();
    // Deletes the listener only when the manager confirms it has let go of it; otherwise the
    // pointer is just dropped, which avoids a double delete.
    if (manager && mContentListener && manager->OrphanMessageListener(mContentListener)) {
        delete mContentListener;
    }
    mContentListener = nullptr;
    for (TMapRestaurant* restaurant : mRestaurants) {
        delete restaurant;
    }
    mRestaurants.clear();
}

// Without settings the map counts as a career map, so callers get an answer even when no profile
// is loaded.
bool TChooseRestaurant::IsCareer() const {
    TSettings* settings = TSettings::GetInstance();
    return !settings || settings->GetCurrentGameModeInt() == TSettings::kCareerMode;
}

// The search runs to the end, so the last of several equal names wins; the result is null when the
// name is not on the map, as with a hidden restaurant.
TMapRestaurant* TChooseRestaurant::Find(str const& name) {
    TMapRestaurant* found = nullptr;
    for (TMapRestaurant* restaurant : mRestaurants) {
        if (restaurant->mName == name) {
            found = restaurant;
        }
    }
    return found;
}

// Appends to mRestaurants without clearing it, so a rebuild must call ReleaseAssets first or each
// restaurant would be listed twice. Without settings the list stays as it is.
void TChooseRestaurant::SetupRestaurants() {
    TSettings* settings = TSettings::GetInstance();
    if (!settings) {
        return;
    }
    // Modes other than endless use the career's picture rules, so the search in the table below
    // has a match for every mode.
    int mode = settings->GetCurrentGameModeInt() == TSettings::kEndlessMode
                   ? TSettings::kEndlessMode
                   : TSettings::kCareerMode;
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        if (entry->mPage == kHiddenPage) {
            continue;
        }
        TMapRestaurant* restaurant = new TMapRestaurant();
        restaurant->mName = entry->mName;
        restaurant->mPage = entry->mPage;
        // A single open level is enough to make the whole restaurant bright and clickable.
        restaurant->mUnlocked = settings->GetNumUnlockedLevels(entry->mName) > 0;
        str folder = entry->mFolder + "/map/";
        restaurant->mLogo = TTexture::Get(folder + "logo", 0);
        TPictureRule const* rule = &kPictureRules[0];
        for (TPictureRule const& candidate : kPictureRules) {
            if (candidate.gameMode == mode && candidate.unlocked == restaurant->mUnlocked) {
                rule = &candidate;
            }
        }
        // The picture is chosen once, here; a change of lock state or game mode shows only after
        // the list is rebuilt.
        restaurant->mPicture = TTexture::Get(folder + rule->picture, 0);
        if (*rule->highlight) {
            restaurant->mHighlight = TTexture::Get(folder + rule->highlight, 0);
        }
        if (restaurant->mPicture) {
            restaurant->mWidth = int(restaurant->mPicture->GetWidth());
            restaurant->mHeight = int(restaurant->mPicture->GetHeight());
            if (!CopyPixels(*restaurant->mPicture, restaurant)) {
                WriteDbg("Restaurant map: the picture %s%s of %s cannot be read; it is not shown",
                         folder.c_str(), rule->picture, entry->mName.c_str());
                // Dropping the picture keeps Draw from painting something that cannot be hit. The
                // entry itself stays in the list and can still be selected by name or by page.
                restaurant->mPicture.reset();
                restaurant->mPixels.clear();
            }
        } else {
            WriteDbg("Restaurant map: no picture %s%s for %s; it is not shown", folder.c_str(),
                     rule->picture, entry->mName.c_str());
        }
        TXmlNode states;
        str statesFile = entry->mFolder + "/map/states.xml";
        if (TFile::Exists(statesFile)) {
            states.ParseFile(statesFile.c_str());
        }
        TXmlNode* sequence = states.GetChild("sequence");
        // This registration point is shared by all frames. Each frame's own point is subtracted
        // from it to get the frame's top left corner on the map.
        TVec2 reg = RegPoint(sequence ? sequence->GetChild("img") : nullptr);
        TXmlNode* frames = sequence ? sequence->GetChild("framelist") : nullptr;
        if (frames) {
            // Restarts the child walk that GetNextChild continues, so the loop sees the frames
            // from the first one.
            frames->ResetChildren();
            str name;
            TXmlNode* frame = nullptr;
            while (frames->GetNextChild(&name, &frame)) {
                str frameName = frame->GetAttribute("name");
                if (frameName == rule->frame) {
                    // With a shared point of (400, 300) and a frame point of (120, 80) the
                    // picture's corner lands at (280, 220). PointToRestaurant subtracts the same
                    // offset to get back to picture pixels.
                    restaurant->mPictureOffset = reg - RegPoint(frame);
                }
                if (frameName == kHighlightFrame) {
                    restaurant->mHighlightOffset = reg - RegPoint(frame);
                }
            }
        }
        mRestaurants.push_back(restaurant);
    }
}

// Also a Lua global, so a script can free the textures early. The map stays usable but empty: with
// both pointers cleared, hit tests find nothing and no highlight pulses.
void TChooseRestaurant::ReleaseAssets() {
    for (TMapRestaurant* restaurant : mRestaurants) {
        delete restaurant;
    }
    mRestaurants.clear();
    mSelected = nullptr;
    mPressed = nullptr;
}

// The order matters: the old entries go before the new ones are loaded, and the page is chosen
// again before its script runs, because releasing the entries also dropped the selection.
void TChooseRestaurant::RefreshContent() {
    ReleaseAssets();
    // Lets the next animation step ask again whether the dialog about downloaded restaurants is
    // due.
    mFirstStep = true;
    SetupRestaurants();
    SwitchMapPage(mPage);
    mSlidePending = true;
    SlideWindows(true, false);
    SetupCurrentMapPage();
}

// Selects the last open restaurant of the page in catalogue order, leaving out the player's own
// diner. If the page has none, mSelected stays null and only the button panel comes back after the
// slide. The page's window is not touched here; SetupCurrentMapPage builds it.
void TChooseRestaurant::SwitchMapPage(str page) {
    mPage = page;
    mSelected = nullptr;
    for (TMapRestaurant* restaurant : mRestaurants) {
        if (restaurant->mPage == page && restaurant->mUnlocked &&
            restaurant->mName != TSettings::kMyDinerName) {
            mSelected = restaurant;
        }
    }
}

void TChooseRestaurant::SetupCurrentMapPage() {
    TWindowManager* manager = Manager();
    if (!manager) {
        return;
    }
    if (TWindow* old = GetChildWindow("mappage", -1)) {
        if (TWindow* parent = old->GetParent()) {
            // The old page leaves the tree at once, so a lookup of "mappage" finds the new one,
            // while its deletion is left to the manager because a script of that page may be the
            // caller.
            parent->OrphanChild(old);
        }
        manager->SafeDestroyWindow(old);
    }
    TWindow* page = new TWindow();
    page->SetName("mappage");
    page->SetWindowSize(800, 600);
    // The page joins the tree before its script runs, so the script fills a window that already
    // has its parent.
    AdoptChild(page, false);
    page->SetWindowDepth(kDepthBottom);
    str script = "scripts/maps/map_" + mPage + ".lua";
    if (!manager->RunScript(page, script.c_str())) {
        WriteDbg("Restaurant map: the page script %s did not run", script.c_str());
    }
    for (TMapRestaurant* restaurant : mRestaurants) {
        if (restaurant->mPicture && restaurant->mPage == mPage) {
            // Rollovers start switched off once the page script has run; OnMouseMove turns on the
            // one under the mouse.
            UIUtilities::EnableWindow(restaurant->mName + kRolloverSuffix, false);
        }
    }
    // Starts the slide that OnTaskAnimate finishes, so the panels are refilled for the new page's
    // selection while they are out of view.
    mSlidePending = true;
    SlideWindows(true, false);
}

// True for out sends the panels away and false brings them back; buttonsOnly leaves everything but
// the button panel where it is.
void TChooseRestaurant::SlideWindows(bool out, bool buttonsOnly) {
    // An endless shift has no title, logo or levels to pick: only its side panel moves.
    bool const career = IsCareer();
    if (!buttonsOnly) {
        for (char const* name : {"backpanel", "markerpanel"}) {
            TMovingWindow* panel = GetCast<TMovingWindow>(GetChildWindow(name, -1));
            // The names are compared as text, since comparing the two char pointers would compare
            // addresses.
            if (panel && (career || std::string(name) == "backpanel")) {
                panel->Slide(out);
            }
        }
        TFadingWindow* fade = GetCast<TFadingWindow>(GetChildWindow("fadepanel", -1));
        if (fade && career) {
            fade->Fade(out);
        }
    }
    TMovingWindow* buttons = GetCast<TMovingWindow>(GetChildWindow("buttonpanel", -1));
    if (buttons && career) {
        buttons->Slide(out);
    }
    // The bar sound belongs to the way back, so a full out-and-in slide plays it once.
    if (!out && mBarSound) {
        mBarSound->Play(false);
    }
}

// The background is looked up from this window's parent, so it can lie outside the map window and
// survive a change of page.
void TChooseRestaurant::SetMapBackground(str imageName) {
    TWindow* parent = GetParent();
    TImage* image = GetCast<TImage>(parent ? parent->GetChildWindow("backgroundimage", -1) : nullptr);
    if (image) {
        image->SetTexture(TTexture::Get(imageName, 0), 1.0f);
    }
}

// Acts only for a restaurant the catalogue knows, so the button for one that is not installed
// stays up.
void TChooseRestaurant::HideBuyButton(str restaurant, str windowName) {
    if (TRestaurantInfo::GetInstance()->GetRestaurant(restaurant)) {
        UIUtilities::EnableWindow(windowName, false);
    }
}

void TChooseRestaurant::FlashRestaurant() {
    if (mFlashSound) {
        mFlashSound->Play(false);
    }
}

// Returns the first hit in catalogue order. Locked restaurants, other pages and entries without
// pixels are passed over, so these neither highlight nor react to clicks.
TMapRestaurant* TChooseRestaurant::PointToRestaurant(TPoint const& point) {
    for (TMapRestaurant* restaurant : mRestaurants) {
        if (!restaurant->mUnlocked || restaurant->mPage != mPage || restaurant->mPixels.empty()) {
            continue;
        }
        // With an offset of (280, 220), the point (300, 250) tests pixel (20, 30) of the picture.
        // The range test must come before AlphaAt, which does not check its arguments; an alpha of
        // 50 still misses and 51 hits.
        int x = point.x - int(restaurant->mPictureOffset.x);
        int y = point.y - int(restaurant->mPictureOffset.y);
        if (x >= 0 && x < restaurant->mWidth && y >= 0 && y < restaurant->mHeight &&
            restaurant->AlphaAt(x, y) > kHitAlpha) {
            return restaurant;
        }
    }
    return nullptr;
}

void TChooseRestaurant::PostChildrenInit(TWindowStyle& style) {
    TSettings* settings = TSettings::GetInstance();
    // 1.
    if (TModalWindow* modal = GetCast<TModalWindow>(FindParentModal())) {
        modal->SetDefaultFocus(this);
    }
    // 2.
    if (IsCareer()) {
        for (char const* name : {"endlessshift", "endlessinfo"}) {
            // These children are only disabled by flag through this window's own lookup, and a
            // name that is absent is skipped.
            SetEnabledFlag(GetChildWindow(name, -1), false);
        }
        UIUtilities::EnableWindow("selectarestaurant", false);
    } else {
        for (char const* name : {"yozscareer", "careerinfo", "play", "bestscore"}) {
            SetEnabledFlag(GetChildWindow(name, -1), false);
        }
        // The side panel stays, with the endless texts and the way back; an endless shift
        // has no levels to pick.
        for (char const* name :
             {"buttonpanel", "markerpanel", "fadepanel", "playdisabled", "lockedlevels"}) {
            UIUtilities::EnableWindow(name, false);
        }
    }
    // 3.
    if (!IsCareer() || !settings || !settings->BeatAnyRestaurantOnExpert()) {
        UIUtilities::EnableWindow("lockedlevels", false);
    }
    // 4.
    str lastName;
    int lastLevel = 0;
    if (settings) {
        settings->GetLastCareerLevel(lastName, lastLevel);
    }
    if (lastName == TSettings::kMyDinerName) {
        // The player's own diner is not offered as the starting selection; the tutorial
        // restaurant's first level stands in for it.
        lastName = TRestaurantInfo::GetInstance()->GetTutorialRestaurantName();
        lastLevel = 0;
    }
    mSelected = Find(lastName);
    if (!mSelected && !mRestaurants.empty()) {
        // A last restaurant that is not on the map, or none at all, falls back to the first
        // catalogue entry.
        mSelected = mRestaurants.front();
    }
    // 5.
    SetupForCurrentRestaurant(false);
    // 6.
    if (mSelected && settings && lastLevel >= 0 && lastLevel < kMaxLevelButtons) {
        // Follows the setup in step 5, which has already decided whether the level or the expert
        // button shows and has checked the highest open level. Levels count from 0 and buttons
        // from 1, so level 4 is "levelbutton_5".
        bool expert = settings->GotExpert(mSelected->mName, lastLevel);
        UIUtilities::SetChecked(ButtonName(expert ? "expertbutton" : "levelbutton", lastLevel + 1),
                                true);
    }
    // 7.
    if (mSelected) {
        mPage = mSelected->mPage;
    }
    // 8.
    TWindow::PostChildrenInit(style);
    // 9.
    mLastTime = Now();
    // The clock was read just before, so the first step adds only the time since then to the pulse
    // and not the timer's whole count.
    StartWindowAnimation(kStepMs, true, true, false);
}

// Each level has three buttons, of which one is shown: locked, plain, or expert once the player
// has reached that. With resetChecks the checks of the previous restaurant are cleared first;
// without it a check on a shown button is kept.
void TChooseRestaurant::SetupForCurrentRestaurant(bool resetChecks) {
    TSettings* settings = TSettings::GetInstance();
    if (!mSelected || !settings) {
        return;
    }
    // A copy of the name, so it stays valid for the whole setup.
    str const name = mSelected->mName;
    int levels = settings->GetNumLevelsInRestaurant(name);
    if (levels > kMaxLevelButtons) {
        levels = kMaxLevelButtons;
    }
    int lastUnlocked = -1;
    for (int i = 0; i < levels; ++i) {
        int n = i + 1;
        str level = ButtonName("levelbutton", n);
        str expertButton = ButtonName("expertbutton", n);
        str locked = ButtonName("lockedbutton", n);
        if (settings->LevelUnlocked(name, i)) {
            UIUtilities::EnableWindow(locked, false);
            if (settings->GotExpert(name, i)) {
                UIUtilities::EnableWindow(level, false);
                UIUtilities::SetChecked(level, false);
                UIUtilities::EnableWindow(expertButton, true);
                if (resetChecks) {
                    UIUtilities::SetChecked(expertButton, false);
                }
            } else {
                UIUtilities::EnableWindow(level, true);
                UIUtilities::EnableWindow(expertButton, false);
                UIUtilities::SetChecked(expertButton, false);
                if (resetChecks) {
                    UIUtilities::SetChecked(level, false);
                }
            }
            // Ends up as the highest open level, even if a lower one is locked; -1 means that none
            // is open.
            lastUnlocked = i;
        } else {
            UIUtilities::EnableWindow(level, false);
            UIUtilities::EnableWindow(expertButton, false);
            UIUtilities::EnableWindow(locked, true);
            UIUtilities::SetChecked(level, false);
            UIUtilities::SetChecked(expertButton, false);
        }
    }
    if (lastUnlocked < 0) {
        // This method only ever turns the play button off; turning it back on is left to
        // OnTaskAnimate.
        UIUtilities::EnableWindow("play", false);
    } else {
        bool expert = settings->GotExpert(name, lastUnlocked);
        UIUtilities::SetChecked(ButtonName(expert ? "expertbutton" : "levelbutton", lastUnlocked + 1),
                                true);
    }
    // Hides the buttons past the last level and clears their checks, since GetActiveButton reads
    // checks even on hidden buttons. With 5 levels this covers buttons 6 to 10; a negative count
    // is treated as 0 and covers all ten.
    for (int n = (levels < 0 ? 0 : levels) + 1; n <= kMaxLevelButtons; ++n) {
        for (char const* kind : {"levelbutton", "expertbutton", "lockedbutton"}) {
            UIUtilities::EnableWindow(ButtonName(kind, n), false);
        }
        UIUtilities::SetChecked(ButtonName("levelbutton", n), false);
        UIUtilities::SetChecked(ButtonName("expertbutton", n), false);
    }
    // The logo: a new one at the fade panel's bottom left, faded in by the panel.
    if (TWindow* fade = GetChildWindow("fadepanel", -1)) {
        if (TWindow* old = fade->GetChildWindow("restaurantlogo", 1)) {
            // Guards against a lookup that answers with the panel itself, which must not be
            // orphaned from itself or destroyed.
            if (old != fade) {
                fade->OrphanChild(old);
                if (TWindowManager* manager = Manager()) {
                    manager->SafeDestroyWindow(old);
                }
            }
        }
        if (mSelected->mLogo) {
            TImage* logo = new TImage(false);
            logo->SetName("restaurantlogo");
            logo->SetTexture(mSelected->mLogo, 1.0f);
            logo->SetAlpha(1.0f);
            logo->SetAlpha(0.0f);
            fade->AdoptChild(logo, false);
            // Aligns the bottom edges: in a panel 200 high, a logo 60 high is placed at y = 140.
            logo->SetWindowPos(0, int(fade->GetWindowHeight()) - int(mSelected->mLogo->GetHeight()));
        }
    }
    if (TText* text = GetCast<TText>(GetChildWindow("restaurantname", -1))) {
        text->SetText(String(name + "_name"));
    }
    // A level's best score: the career's, not an endless shift's.
    if (lastUnlocked >= 0 && IsCareer()) {
        SetBestScoreText(name, lastUnlocked);
    }
}

// The level counts from 0. The text window is enabled before it is filled, and the score reads 0
// when there are no settings.
void TChooseRestaurant::SetBestScoreText(str restaurant, int level) {
    UIUtilities::EnableWindow("bestscore", true);
    TSettings* settings = TSettings::GetInstance();
    if (TText* text = GetCast<TText>(GetChildWindow("bestscore", -1))) {
        int score = settings ? settings->GetLevelScore(restaurant, level) : 0;
        text->SetText(String("bestscore", str::getFormatted("%d", score)));
    }
}

// Takes the lowest-numbered checked button, plain or expert. Level 0 is both the first level and
// the answer when nothing is checked, so only the empty restaurant name tells these apart.
void TChooseRestaurant::GetActiveButton(str& restaurant, int& level) {
    restaurant = str();
    level = 0;
    for (int n = 1; n <= kMaxLevelButtons; ++n) {
        if (UIUtilities::GetChecked(ButtonName("levelbutton", n)) ||
            UIUtilities::GetChecked(ButtonName("expertbutton", n))) {
            if (mSelected) {
                restaurant = mSelected->mName;
            }
            level = n - 1;
            return;
        }
    }
}

// Carries the checked button over to the settings, from which the game starts. With nothing
// checked it passes an empty name and level 0, and it still returns true.
bool TChooseRestaurant::SetupGame() {
    str restaurant;
    int level = 0;
    GetActiveButton(restaurant, level);
    if (TSettings* settings = TSettings::GetInstance()) {
        settings->SetCurrentRestaurantByName(restaurant);
        settings->SetCurrentLevel(level);
        settings->SetLevelMode(TSettings::kRegularLevels);
    }
    return true;
}

bool TChooseRestaurant::OnMessage(TMessage* message) {
    if (!message || message->mType != 3) {
        return false;
    }
    char const* name = message->mName.c_str();
    char const* at = name ? std::strstr(name, "button_") : nullptr;
    if (!at) {
        return false;
    }
    // Only a plain number counts: "levelbutton_3", never "levelbutton_3x" or "_-1".
    char const* digits = at + std::strlen("button_");
    int n = 0;
    bool number = *digits != '\0';
    for (char const* c = digits; *c && number; ++c) {
        // The size test looks at the value before this digit is added, which caps n at three
        // digits and rules out overflow. For "levelbutton_123" the value is 12 when the 3 arrives,
        // so the name is rejected.
        number = *c >= '0' && *c <= '9' && n <= kMaxLevelButtons;
        n = n * 10 + (*c - '0');
    }
    if (mSelected && number && n >= 1 && n <= kMaxLevelButtons) {
        SetBestScoreText(mSelected->mName, n - 1);
    }
    // Any name containing "button_" counts as handled, even when its number is rejected and the
    // score stays unchanged.
    return true;
}

// Only remembers where the press began; OnMouseUp acts if the button is let go over the same
// restaurant, so dragging away cancels the click.
bool TChooseRestaurant::OnMouseDown(TPoint const& point) {
    mPressed = PointToRestaurant(point);
    if (mPressed) {
        SetCursor(TCursor::click2);
        return true;
    }
    return false;
}

bool TChooseRestaurant::OnMouseMove(TPoint const& point) {
    mMousePos = point;
    if (mRollover.length() > 0) {
        // The old rollover goes off before the new one comes on, so at most one shows. It is kept
        // by name and not by pointer, so it can still be switched off after the list was rebuilt.
        UIUtilities::EnableWindow(mRollover + kRolloverSuffix, false);
        mRollover = str();
    }
    TMapRestaurant* under = PointToRestaurant(point);
    if (under) {
        mRollover = under->mName;
        UIUtilities::EnableWindow(mRollover + kRolloverSuffix, true);
    }
    if (!mPressed && under) {
        SetCursor(TCursor::click);
        return true;
    }
    // While a restaurant is held down, moving the mouse brings back the arrow even over a picture,
    // though its rollover is still shown.
    SetCursor(TCursor::arrow);
    return false;
}

bool TChooseRestaurant::OnMouseUp(TPoint const& point) {
    TMapRestaurant* under = mPressed ? PointToRestaurant(point) : nullptr;
    bool hit = mPressed && under == mPressed;
    if (IsCareer()) {
        if (hit) {
            if (mPressed->mName == TSettings::kMyDinerName) {
                RunLua(kClickOnDiner);
            } else if (mPressed != mSelected) {
                // The panels leave with the old restaurant's contents; OnTaskAnimate fills in the
                // new ones once they have stopped. Clicking the restaurant that is already
                // selected does nothing.
                SlideWindows(true, false);
                mSlidePending = true;
                mSelected = mPressed;
            }
        }
        mPressed = nullptr;
        return false;
    }
    if (hit) {
        TMapRestaurant* pressed = mPressed;
        // Cleared before any script runs, so a script that releases the map's entries leaves no
        // press behind.
        mPressed = nullptr;
        if (TSettings* settings = TSettings::GetInstance()) {
            settings->SetCurrentRestaurantByName(pressed->mName);
        }
        if (pressed->mName == TSettings::kMyDinerName) {
            RunLua(kClickOnDiner);
        } else if (TWindowManager* manager = Manager()) {
            TModalWindow* modal = new TModalWindow();
            modal->SetName(kDifficultyScript);
            // The modal is pushed before its script runs, so the script has a window in place to
            // fill.
            manager->PushModal(modal);
            manager->RunScript(modal, kDifficultyScript);
        }
        return true;
    }
    mPressed = nullptr;
    return false;
}

// A triangle wave with a period of one second: 250 gives 0.5, 500 gives 1, and 750 gives 1.5,
// folded back to 0.5.
float TChooseRestaurant::PulseAlpha(unsigned pulseTime) {
    float a = 2.0f * float(pulseTime % 1000) / 1000.0f;
    return a > 1.0f ? 2.0f - a : a;
}

// The career pulses the selection, the endless game whatever lies under the mouse. The page test
// matters for the career, where the selection may belong to a page that is not open.
TMapRestaurant* TChooseRestaurant::PulsingRestaurant() {
    TMapRestaurant* r = nullptr;
    if (IsCareer()) {
        r = mSelected;
    } else {
        r = PointToRestaurant(mMousePos);
    }
    return r && r->mPage == mPage && r->mHighlight ? r : nullptr;
}

bool TChooseRestaurant::OnTaskAnimate() {
    TSettings* settings = TSettings::GetInstance();
    // 1.
    if (mFirstStep) {
        if (settings && settings->ShowDownloadedDialog("restaurants")) {
            RunLua(kDownloadedDialog);
        }
        mFirstStep = false;
    }
    // 2.
    if (TWindowManager* manager = Manager()) {
        manager->InvalidateScreen();
    }
    unsigned now = Now();
    // Unsigned subtraction keeps the step right even when the timer wraps around. The time is
    // added before the early return below, so the pulse goes on during a slide.
    mPulseTime += now - mLastTime;
    // 3.
    if (mSlidePending) {
        TMovingWindow* back = GetCast<TMovingWindow>(GetChildWindow("backpanel", -1));
        // Waits for the back panel to stop before changing any contents, so the player does not
        // see them switch. Without a back panel the contents change at once and no slide back is
        // started.
        if (back && back->mMoving) {
            mLastTime = now;
            return true;
        }
        if (back) {
            SlideWindows(false, !mSelected);
        }
        if (mSelected) {
            SetupForCurrentRestaurant(true);
            if (IsCareer()) {
                // Comes after the setup, so the career's play button is back on for the new
                // selection.
                UIUtilities::EnableWindow("play", true);
            }
        } else {
            UIUtilities::EnableWindow("play", false);
        }
        mSlidePending = false;
    }
    // 4.
    mLastTime = now;
    return true;
}

void TChooseRestaurant::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    // Returns without End2d when Begin2d fails, so that the two calls stay paired.
    if (!renderer || !renderer->Begin2d()) {
        return;
    }
    // The highlights are glows around the pictures: drawn first, so that the restaurant
    // stands on its glow instead of vanishing under it.
    if (TMapRestaurant* pulse = PulsingRestaurant()) {
        TDrawSpec spec(pulse->mHighlightOffset, PulseAlpha(mPulseTime), 1.0f, TDrawSpec::kUseCenter);
        // A centre of (0, 0) makes the offset the sprite's top left corner, as PointToRestaurant
        // assumes; with another centre, clicks would miss the drawn picture.
        spec.mCenter = TVec2(0, 0);
        pulse->mHighlight->DrawSprite(spec);
    }
    if (IsCareer()) {
        TMapRestaurant* hover = PointToRestaurant(mMousePos);
        // The hovered restaurant glows at full strength, over the pulse if it is also the selected
        // one. PointToRestaurant has already limited it to the open page.
        if (hover && hover->mHighlight) {
            TDrawSpec spec(hover->mHighlightOffset, 1.0f, 1.0f, TDrawSpec::kUseCenter);
            spec.mCenter = TVec2(0, 0);
            hover->mHighlight->DrawSprite(spec);
        }
    }
    for (TMapRestaurant* restaurant : mRestaurants) {
        // Locked restaurants are drawn too, with their dark picture. Later catalogue entries are
        // painted over earlier ones where they overlap.
        if (restaurant->mPicture && restaurant->mPage == mPage) {
            TDrawSpec spec(restaurant->mPictureOffset, 1.0f, 1.0f, TDrawSpec::kUseCenter);
            spec.mCenter = TVec2(0, 0);
            restaurant->mPicture->DrawSprite(spec);
        }
    }
    renderer->End2d();
}

// With cheats on, Page Up unlocks the story mode and rebuilds the map's modal from its script, so
// the new map loads its pictures with the new lock states.
bool TChooseRestaurant::OnKeyDown(char key, unsigned int modifiers) {
    (void)modifiers;
    if (!TSettings::CheatsEnabled() || key != TEvent::kPageUp) {
        return false;
    }
    TSettings* settings = TSettings::GetInstance();
    if (settings) {
        settings->EnterUnlockable(TSettings::kStoryModeUnlockStr);
        settings->mCheatExpert = true;
    }
    TModalWindow* top = GetCast<TModalWindow>(TopModal());
    TWindowManager* manager = Manager();
    if (!top || !manager) {
        return true;
    }
    // This window goes with the others: it is deleted after the event, not now.
    top->DestroyAllChildren();
    top->DestroyTasks();
    // From here on only the locals top and manager are used, since this map is already on its way
    // out.
    top->SetName(kScript);
    manager->RunScript(top, kScript);
    return true;
}
