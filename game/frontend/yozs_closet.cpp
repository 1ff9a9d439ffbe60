/*
 * Runs the wardrobe screen: a step-by-step scan collects the clothes, then the doll, the rack and
 * the palette are built from one outfit entry per category. A choice changes the outfit entry
 * first; UpdateClothing then renews that category's sprite layer from untinted pixels kept in
 * mSheets. The buttons are rebuilt in a fixed order, rack, palette, selection, because the palette
 * hangs beside a rack button and the selection marks both. The refresh task is made when a scan
 * ends, so its presence also tells the screen that loading is done. Changes stay in memory until
 * SaveOutfit writes them to the profile.
 */
#include "frontend/yozs_closet.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/debug.h"
#include "base/event.h"
#include "files/file.h"
#include "files/string_table.h"
#include "frontend/lua_functions.h"
#include "frontend/ui_utilities.h"
#include "frontend/wardrobe_buttons.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "people/paper_doll.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "ui/button.h"
#include "ui/image.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

char const* const TYozsCloset::kWindowName = "yozscloset";
char const* const TYozsCloset::kLoaderScript = "scripts/closetloader.lua";

namespace {

char const* const kScreenScript = "scripts/yozscloset.lua";
char const* const kLockedTexture = "yozscloset/ui/clothes_locked";
char const* const kNoTint = "<notint>";
// The activity entries of the two wardrobes in the profile's time counters.
constexpr int kClosetActivity = 8;
constexpr int kMyWaiterActivity = 9;
constexpr unsigned kStepMs = 50;
constexpr int kThumbWidth = 100;
constexpr int kThumbHeight = 150;
constexpr float kThumbQuality = 0.8f;

// A str may hold a null pointer, from which a std::string must not be built; it becomes the empty
// text.
std::string Std(str const& s) { return s.c_str() ? s.c_str() : ""; }

// "x.anm" to "x_closet.anm"; other names stay.
str ClosetPath(str const& item) {
    // Text after the last ".anm" is kept. An empty path has no ".anm" and comes back empty, which
    // UpdateClothing takes as nothing worn.
    std::string path = Std(item);
    size_t at = path.rfind(".anm");
    if (at == std::string::npos) {
        return item;
    }
    return (path.substr(0, at) + "_closet.anm" + path.substr(at + 4)).c_str();
}

// The wardrobe's own name for a sheet: the same picture, under a handle no other holder of
// the animation uses, so that a tint lands on a sheet loaded for this wardrobe alone.
str OwnSheetName(str const& animationFile, std::string const& tag) {
    // With the tag "closet3", "a/hat_closet.anm" gives "hat_closet.png?closet3". The body's file
    // has no ".anm" in its name and gives "base_closet.png?closet3".
    std::string path = Std(animationFile);
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind(".anm");
    if (dot != std::string::npos) {
        file = file.substr(0, dot);
    }
    return (file + ".png?" + tag).c_str();
}

TWindowScript* Script() {
    TWindowManager* manager = TWindowManager::GetInstance();
    return manager ? manager->GetScript() : nullptr;
}

void RunLua(str const& text) {
    if (TWindowScript* script = Script()) {
        script->DoLuaString(text, -1, 0);
    }
}

TPaperDoll::EClothingItems Slot(int category) { return TPaperDoll::EClothingItems(category); }

}  // namespace

// ---- the refresh task and the content listener ----

bool TYozsClosetRefresh::DoTask() {
    // The rack comes before the palette, which looks for the worn item's button. RefreshModel then
    // goes through TintedSheet, where a sheet whose surface no longer matches its kept pixels is
    // loaded again.
    mCloset->SetupChoices();
    mCloset->SetupPalette();
    mCloset->SetActiveItem();
    mCloset->RefreshModel();
    return true;
}

bool TYozsClosetContentListener::OnMessage(TMessage* message) {
    // New content sends the wardrobe through the loader card again, which scans with a cursor of
    // its own and sets the doll up when the scan ends.
    if (message && message->mType == kNewContent) {
        RunLua(str("DoModal('") + TYozsCloset::kLoaderScript + "');ResetCurrentChoices();");
    }
    return false;
}

// ---- the wardrobe ----

TWindow* TYozsClosetDynamicCreate() { return new TYozsCloset(); }

int TYozsCloset::ClassId() {
    static int const sId = qzNewWindowClassId(&TYozsClosetDynamicCreate);
    return sId;
}

TYozsCloset::TYozsCloset()
    : mRefreshTask(nullptr), mBaseRegPoint(0, 0), mRackType(2), mRackFirst(0), mRackCount(0),
      mPaletteFirst(0), mPaletteCount(0), mClothingXPos(0), mClothingXSpacing(0),
      mClothingY1(0), mClothingY2(0), mClothingY3(0), mSwatchX(0), mSwatchY(0),
      mSwatchSpacing(0), mSwatchButtonX(0), mSwatchButtonY(0), mSwatchButtonY2(0),
      mNewItemPos(0, 0), mLastTime(0), mContentListener(nullptr) {
    static unsigned sWardrobes = 0;
    // The counter gives each wardrobe of the process its own tag, "closet1", "closet2" and so on.
    // Two that exist at once, such as the screen and the waiter creator's hidden one, thus use
    // different sheet names.
    mSheetTag = "closet" + std::to_string(++sWardrobes);
    // The layers stay hidden until SetupModel has an outfit to show.
    for (bool& shown : mLayerShown) {
        shown = false;
    }
    // The globals are bound on construction, so the wardrobe built last is the one the scripts
    // reach.
    BindLuaFunctions();
    mLockedTexture = TTexture::Get(kLockedTexture, 0);
    if (!mLockedTexture) {
        WriteDbg("Wardrobe: %s cannot be loaded; locked items show no lock", kLockedTexture);
    }
    if (TWindowManager* windows = TWindowManager::GetInstance()) {
        mContentListener = new TYozsClosetContentListener(this);
        windows->AdoptMessageListener(mContentListener);
    }
}

TYozsCloset::~TYozsCloset() {
    if (gSettings) {
        // The metric is read from the profile and not from the outfit entries, so changes that
        // were not saved do not appear in it. It lists one quoted "item-colour" pair per category,
        // separated by commas, and the model's name at the end.
        str value;
        for (int i = 0; i < kNumCategories; ++i) {
            str item, colour;
            str model = gSettings->GetModelName();
            gSettings->GetClothing(i, &item, &colour,
                                   TPaperDoll::GetDefaultClothing(Slot(i), model, OwnWaiter()),
                                   TPaperDoll::GetDefaultColor(Slot(i), model, OwnWaiter()));
            if (i > 0) {
                value += ", ";
            }
            value += str("\"") + item + "-" + colour + "\"";
        }
        value += str(", \"") + gSettings->GetModelName() + "\"";
        gSettings->RecordEventMetric("MyWaiterData", value);
    }
    TWindowManager* windows = TWindowManager::GetInstance();
    // The listener is deleted here only if the window manager gives it back; otherwise it is not
    // this wardrobe's to delete.
    if (windows && mContentListener && windows->OrphanMessageListener(mContentListener)) {
        delete mContentListener;
    }
    mContentListener = nullptr;
    TPlatform* platform = TPlatform::GetInstance();
    // The task keeps a pointer to this wardrobe, so it has to leave the platform's list before the
    // wardrobe is gone. Without a platform nobody else holds it and it is deleted directly.
    if (mRefreshTask && (!platform || platform->OrphanTextureRefreshListener(mRefreshTask))) {
        delete mRefreshTask;
    }
    mRefreshTask = nullptr;
    for (boost::shared_ptr<TAnimatedSprite>& layer : mLayers) {
        layer.reset();
    }
    mBaseSprite.reset();
    mLockedTexture.reset();
}

void TYozsCloset::BindLuaFunctions() {
    // Without a Lua state the wardrobe still works for its C++ callers; it just has no script
    // functions.
    lua_State* L = WindowScriptState();
    if (!L) {
        return;
    }
    lua_pushdirectclosure(L, this, &TYozsCloset::SaveOutfit);
    SetLuaGlobal(L, "SaveOutfit");
    lua_pushdirectclosure(L, this, &TYozsCloset::Shuffle);
    SetLuaGlobal(L, "Shuffle");
    lua_pushdirectclosure(L, this, &TYozsCloset::AdvanceRack);
    SetLuaGlobal(L, "AdvanceRack");
    lua_pushdirectclosure(L, this, &TYozsCloset::AdvancePalette);
    SetLuaGlobal(L, "AdvancePalette");
    lua_pushdirectclosure(L, this, &TYozsCloset::SetRackType);
    SetLuaGlobal(L, "SetRackType");
    lua_pushdirectclosure(L, this, &TYozsCloset::SetClosetModel);
    SetLuaGlobal(L, "SetClosetModel");
    lua_pushdirectclosure(L, this, &TYozsCloset::RemoveItem);
    SetLuaGlobal(L, "RemoveItem");
    lua_pushdirectclosure(L, this, &TYozsCloset::RecordCurrentSettings);
    SetLuaGlobal(L, "RecordCurrentSettings");
    lua_pushdirectclosure(L, this, &TYozsCloset::RestoreCurrentSettings);
    SetLuaGlobal(L, "RestoreCurrentSettings");
    lua_pushdirectclosure(L, this, &TYozsCloset::SaveWaiterToProfile);
    SetLuaGlobal(L, "SaveWaiterToProfile");
    lua_pushdirectclosure(L, this, &TYozsCloset::SaveThumbnail);
    SetLuaGlobal(L, "SaveThumbnail");
    lua_pushdirectclosure(L, this, &TYozsCloset::ResetCurrentChoices);
    SetLuaGlobal(L, "ResetCurrentChoices");
}

bool TYozsCloset::OwnWaiter() const { return gSettings && gSettings->UseMyWaiter(); }

str TYozsCloset::ModelName() const {
    return gSettings ? gSettings->GetModelName() : str(TSettings::kDefaultModelName);
}

int TYozsCloset::sGetStartSlot(int category) {
    // The slots before the first one stay free of items. An apron rack with the own waiter starts
    // at slot 2 and leaves seven places of nine; a rack of another category without the own waiter
    // starts at 0 and has all nine.
    int first = (category == TPaperDoll::kApron || category == TPaperDoll::kSeventhLayer) ? 1 : 0;
    return first + (OwnWaiter() ? 1 : 0);
}

// A category outside the range gives an empty pointer instead of reading past the array.
boost::shared_ptr<TAnimatedSprite> TYozsCloset::GetLayer(int category) const {
    return category >= 0 && category < kNumCategories ? mLayers[category]
                                                       : boost::shared_ptr<TAnimatedSprite>();
}

void TYozsCloset::PostChildrenInit(TWindowStyle& style) {
    // 1.
    TWindow::PostChildrenInit(style);
    if (TModalWindow* modal = static_cast<TModalWindow*>(FindParentModal())) {
        modal->SetDefaultFocus(this);
    }
    // 2.
    if (!OwnWaiter()) {
        // Without an own waiter the model cannot be chosen, so both model boxes are switched off
        // along with two of the rack buttons.
        for (char const* name : {"rackbutton0", "rackbutton1", "male", "female"}) {
            UIUtilities::EnableWindow(name, false);
        }
    } else if (ModelName() != TSettings::kDefaultModelName) {
        UIUtilities::SetChecked("male", true);
    } else {
        UIUtilities::SetChecked("female", true);
    }
    // 3.
    mClothingXPos = style.GetInt("clothingXPos", 0);
    // The x position above is the centre of the left column and this is the distance between
    // column centres; the three y values are the tops of the rows. A value the style does not name
    // becomes 0.
    mClothingXSpacing = style.GetInt("clothingXSpacing", 0);
    mClothingY1 = style.GetInt("clothingY1", 0);
    mClothingY2 = style.GetInt("clothingY2", 0);
    mClothingY3 = style.GetInt("clothingY3", 0);
    mSwatchX = style.GetInt("swatchX", 0);
    mSwatchSpacing = style.GetInt("swatchSpacing", 0);
    mSwatchY = style.GetInt("swatchY", 0);
    mSwatchButtonX = style.GetInt("swatchButtonX", 0);
    mSwatchButtonY = style.GetInt("swatchButtonY", 0);
    mSwatchButtonY2 = style.GetInt("swatchButtonY2", 0);
    mNewItemPos = TVec2(float(style.GetNumber("newItemX", 0)),
                        float(style.GetNumber("newItemY", 0)));
    // 4.
    mClock.Reset();
    mClock.Start();
    // Nothing can be paged or taken off yet. SetupChoices decides about the two arrows and
    // SetRackType about the remove button.
    for (char const* name : {"iconleft", "iconright", "removeitem"}) {
        UIUtilities::EnableWindow(name, false);
    }
    for (int i = 0; i < 9; ++i) {
        UIUtilities::EnableWindow(str::getFormatted("lockedicon%d", i), false);
        UIUtilities::EnableWindow(str::getFormatted("lockediconlabel%d", i), false);
    }
    // 5.
    StartWindowAnimation(int(kStepMs), true, true, false);
    TPlatform* platform = TPlatform::GetInstance();
    // The clock is read now so that the first tick counts the time since the screen opened and not
    // since the timer began.
    mLastTime = platform ? platform->Timer() : 0;
}

// Each tick books the play time and then takes at most one of the larger steps, in order: the
// first-visit tip, the loader card, the first rack. An early return leaves the rest to a later
// tick.
bool TYozsCloset::OnTaskAnimate() {
    TPlatform* platform = TPlatform::GetInstance();
    unsigned now = platform ? platform->Timer() : mLastTime;
    bool own = OwnWaiter();
    // 1.
    if (gSettings) {
        // The measured time is booked, not the nominal step, so a late tick loses nothing: 130 ms
        // after the last one it adds 0.13 seconds.
        float seconds = float(now - mLastTime) / 1000.0f;
        int entry = own ? kMyWaiterActivity : kClosetActivity;
        gSettings->mSessionPlayTime[entry] += seconds;
        gSettings->mTotalPlayTime[entry] += seconds;
    }
    mLastTime = now;
    // 2. and 3.
    char const* firstKey = own ? "firstmywaiter" : "firstyozscloset";
    char const* tipKey = own ? "mywaitertip" : "yozsclosettip";
    if (gSettings && gSettings->GetBoolSetting(firstKey, true)) {
        // The flag is cleared before the dialog is opened, so later ticks do not ask for the tip
        // again.
        gSettings->SetBoolSetting(firstKey, false);
        if (own) {
            RunLua("DoModal('scripts/mywaitertip.lua');");
        } else {
            RunLua(str::getFormatted("DisplayDialog { \t\t\t\t\t'scripts/bigok.lua', \t\t\t\t\t"
                                     "body ='%s', \t\t\t\t\ttitle = '' \t\t\t\t};",
                                     tipKey));
        }
        return true;
    }
    // 4.
    if (!mRefreshTask) {
        RunLua(str("DoModal('") + kLoaderScript + "');");
        // The rack type starts out as 2, and SetRackType returns at once for the type already set.
        // With this marker in its place the call for category 2 further down really builds the
        // first rack.
        mRackType = kRackLoading;
        return true;
    }
    // 5.
    if (mRackType == kRackLoading) {
        SetRackType(2);
        // The rack was chosen by code and not by a click, so its button has to be switched on
        // separately.
        if (TButton* button =
                TWindow::GetCast<TButton>(UIUtilities::FindInTopModal("rackbutton3"))) {
            button->SetOn(true);
        }
    }
    if (own && mScan.mFreshScan) {
        if (gSettings && gSettings->ShowDownloadedDialog("paperdoll")) {
            RunLua("DisplayDialog{'scripts/ok.lua', body ='mw_downloadcontent',title = ''};");
        }
        // Cleared whether or not the dialog was shown, so the question is put once for a fresh
        // scan.
        mScan.mFreshScan = false;
    }
    return true;
}

bool TYozsCloset::OnKeyDown(char key, unsigned int modifiers) {
    (void)modifiers;
    // With cheats enabled, Page Down enters the story mode unlock and builds the screen again from
    // its script.
    if (TSettings::CheatsEnabled() && key == char(TEvent::kPageDown) && gSettings) {
        gSettings->EnterUnlockable(TSettings::kStoryModeUnlockStr);
        TWindowManager* windows = TWindowManager::GetInstance();
        TModalWindow* top =
            windows ? static_cast<TModalWindow*>(windows->GetTopModalWindow()) : nullptr;
        if (top) {
            // The wardrobe can itself hang under this modal window, so from here on only the local
            // pointers are used and no member is touched.
            top->DestroyAllChildren();
            top->DestroyTasks();
            top->SetName(kScreenScript);
            windows->RunScript(top, kScreenScript);
        }
    }
    return false;
}

// ---- the scan ----

bool TYozsCloset::BuildAssetList(str& cursor) { return mScan.BuildAssetList(cursor, OwnWaiter()); }

// Returns true while there is more to scan; the caller passes the same cursor again until it gets
// false. The last call also sets up the doll from the saved outfit.
bool TYozsCloset::UpdateLoading(str& cursor) {
    if (BuildAssetList(cursor)) {
        return true;
    }
    SetupModel();
    // A later scan keeps the task it finds, so the platform is given it once. It is created after
    // SetupModel because OnTaskAnimate takes it as the sign that the wardrobe is ready.
    if (!mRefreshTask) {
        mRefreshTask = new TYozsClosetRefresh(this);
        if (TPlatform* platform = TPlatform::GetInstance()) {
            platform->AdoptTextureRefreshListener(mRefreshTask);
        }
    }
    return false;
}

// ---- the outfit ----

void TYozsCloset::LoadOutfit() {
    if (!gSettings) {
        return;
    }
    // The defaults depend on the model and on whether the own waiter is in play, so both must be
    // right in the profile before the outfit is loaded.
    str model = ModelName();
    for (int i = 0; i < kNumCategories; ++i) {
        TClosetAsset& asset = Outfit(i);
        gSettings->GetClothing(i, &asset.mItem, &asset.mColour,
                               TPaperDoll::GetDefaultClothing(Slot(i), model, OwnWaiter()),
                               TPaperDoll::GetDefaultColor(Slot(i), model, OwnWaiter()));
    }
}

void TYozsCloset::SaveOutfit() {
    if (!gSettings) {
        return;
    }
    for (int i = 0; i < kNumCategories; ++i) {
        // This goes to the model the profile names at the moment, whichever model the outfit was
        // loaded for.
        gSettings->SetClothing(i, Outfit(i).mItem, Outfit(i).mColour, false);
    }
    gSettings->SaveSettings();
}

// The backup lives in memory and has one place: a second call replaces the first, and the profile
// is not touched.
void TYozsCloset::RecordCurrentSettings() {
    for (int i = 0; i < kNumCategories; ++i) {
        mBackupItem[i] = Outfit(i).mItem;
        mBackupColour[i] = Outfit(i).mColour;
    }
}

void TYozsCloset::RestoreCurrentSettings() {
    for (int i = 0; i < kNumCategories; ++i) {
        Outfit(i).mItem = mBackupItem[i];
        Outfit(i).mColour = mBackupColour[i];
        // The closet path is worked out again from the item's path, as the backup holds just the
        // item and its colour.
        UpdateClothing(i, ClosetPath(mBackupItem[i]), mBackupColour[i]);
    }
    // The rack is rebuilt too, because the face and hair racks draw the worn hair or face into
    // their buttons.
    SetupChoices();
    SetupPalette();
    SetActiveItem();
}

void TYozsCloset::SetClosetModel(str model) {
    if (!gSettings || gSettings->GetModelName() == model) {
        return;
    }
    // The outfit is saved while the profile still names the old model, and SetupModel then loads
    // the new model's own. With the name changed first, one model's clothes would be saved for the
    // other.
    SaveOutfit();
    gSettings->SetModelName(model);
    SetupModel();
    SetupChoices();
    SetupPalette();
    SetActiveItem();
}

// ---- the doll ----

boost::shared_ptr<TAnimatedTexture> TYozsCloset::TintedSheet(str const& animationFile,
                                                             str const& colour) {
    // Each file is loaded once and its untinted pixels are kept under its name, so a new colour
    // needs no reading from disk. There is one texture per file, and a new tint replaces the last
    // one on it, also for a sprite that already shows it.
    std::string key = Std(animationFile);
    auto found = mSheets.find(key);
    if (found != mSheets.end()) {
        TSheet& sheet = found->second;
        TTextureData* data = sheet.mTexture->GetTextureData();
        // The kept pixels are used only if they fill the present surface exactly: 256 by 128 needs
        // 32,768 of them. Widening to size_t comes before the multiplication, so that it cannot
        // overflow in unsigned.
        size_t size = data ? size_t(data->mSurfaceWidth) * data->mSurfaceHeight : 0;
        if (size != 0 && size == sheet.mUntinted.size()) {
            TColor tint;
            // When the colour asks for no tint, the untinted pixels still have to be written back,
            // as the surface may carry an earlier colour.
            if (!TPaperDoll::ClothingColour(colour, sheet.mTexture->GetName(), &tint)) {
                data->FillSurface(data->mSurfaceWidth, data->mSurfaceHeight,
                                  sheet.mUntinted.data());
                return sheet.mTexture;
            }
            // The tint works on a copy, so the kept pixels stay untinted. The buffer is a member
            // and its memory is used again for the next sheet.
            mTintBuffer = sheet.mUntinted;
            unsigned pitch = data->mSurfaceWidth;
            // What unlocking a tinted sheet does to one without alpha.
            if (!sheet.mTexture->HasAlpha()) {
                unsigned rows = std::min(data->mHeight, data->mSurfaceHeight);
                unsigned columns = std::min(data->mWidth, data->mSurfaceWidth);
                // Only the picture's own area is made opaque, and the padding stays as it was: a
                // 100 by 150 picture on a 128 by 256 surface changes 15,000 of 32,768 pixels.
                for (unsigned y = 0; y < rows; ++y) {
                    for (unsigned x = 0; x < columns; ++x) {
                        mTintBuffer[size_t(y) * pitch + x].SetAlpha(255);
                    }
                }
            }
            TPaperDoll::TintPixels(mTintBuffer.data(), pitch, sheet.mTintWidth,
                                   sheet.mTintHeight, tint);
            data->FillSurface(data->mSurfaceWidth, data->mSurfaceHeight, mTintBuffer.data());
            return sheet.mTexture;
        }
        // The surface is not the one kept (it was made again): load afresh.
        mSheets.erase(found);
    }

    boost::shared_ptr<TAnimatedTexture> texture =
        TAnimatedTexture::Get(animationFile, OwnSheetName(animationFile, mSheetTag), "");
    if (!texture) {
        return texture;
    }
    TSheet sheet;
    sheet.mTexture = texture;
    sheet.mTintWidth = texture->GetWidth();
    sheet.mTintHeight = texture->GetHeight();
    TTextureData* data = texture->GetTextureData();
    TColor32* pixels = nullptr;
    unsigned pitch = 0;
    // The kept pixels are one block whose rows are as long as the surface is wide, and they are
    // tinted and written back on that basis. A sheet locked with another pitch would come out
    // skewed, so it is not kept.
    if (!data || !texture->Lock(&pixels, &pitch) || !pixels || pitch != data->mSurfaceWidth) {
        if (pixels) {
            texture->Unlock();
        }
        // Not kept: tinted as it is, and loaded again next time.
        TPaperDoll::TintClothing(texture, colour);
        return texture;
    }
    // Copied before the tint below, padding included. Taken afterwards, the first colour would
    // become the base of all later ones.
    sheet.mUntinted.assign(pixels, pixels + size_t(pitch) * data->mSurfaceHeight);
    TColor tint;
    if (TPaperDoll::ClothingColour(colour, texture->GetName(), &tint)) {
        TPaperDoll::TintPixels(pixels, pitch, sheet.mTintWidth, sheet.mTintHeight, tint);
    }
    texture->Unlock();
    mSheets[key] = std::move(sheet);
    return texture;
}

boost::shared_ptr<TAnimatedSprite> TYozsCloset::NewLayer(str const& animationFile,
                                                         str const& colour) {
    // The result is a sprite in any case, at worst one without a texture. UpdateClothing relies on
    // this when it asks the new layer for its texture without testing the pointer.
    boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
    if (animationFile.length() > 0 && animationFile != TPaperDoll::kNoItem) {
        if (boost::shared_ptr<TAnimatedTexture> texture = TintedSheet(animationFile, colour)) {
            sprite->SetTexture(texture);
        }
    }
    return sprite;
}

void TYozsCloset::DropUnusedSheets() {
    for (auto it = mSheets.begin(); it != mSheets.end();) {
        boost::shared_ptr<TAnimatedTexture> const& texture = it->second.mTexture;
        // The map holds a reference of its own, so a sheet that was taken off stays in memory
        // until it is dropped here. The body counts as in use just like the clothing layers.
        bool shown = mBaseSprite && mBaseSprite->GetAnimatedTexture() == texture;
        for (int i = 0; i < kNumCategories && !shown; ++i) {
            shown = mLayers[i] && mLayers[i]->GetAnimatedTexture() == texture;
        }
        // Erasing ends the iterator's life, so the next one comes from erase itself.
        it = shown ? std::next(it) : mSheets.erase(it);
    }
}

void TYozsCloset::LoadBase(str colour) {
    // For the model "male_waiter" the file is "male_waiter_base/base_closet" under the clothing
    // folder.
    str file = str(TPaperDoll::kClothingFolder) + ModelName() + "_base/base_closet";
    mBaseSprite.reset();
    mBaseSprite = TAnimatedSprite::Create(0);
    boost::shared_ptr<TAnimatedTexture> texture = TintedSheet(file, colour);
    if (!texture) {
        WriteDbg("Wardrobe: the body %s cannot be loaded; the doll has no body", file.c_str());
        // The point is reset so that the last model's offset does not remain. The sprite stays
        // although it has no texture, and Draw therefore still shows the clothes.
        mBaseRegPoint = TVec2(0, 0);
        return;
    }
    mBaseSprite->SetTexture(texture);
    TPoint reg = texture->GetRegistrationPoint();
    mBaseRegPoint = TVec2(float(reg.x), float(reg.y));
}

void TYozsCloset::SetupModel() {
    // The body comes with the face: its colour is the skin.
    for (bool& shown : mLayerShown) {
        shown = true;
    }
    // The layers are built from the outfit entries, so these are read from the profile first.
    LoadOutfit();
    RefreshModel();
}

void TYozsCloset::RefreshModel() {
    // Nothing is chosen here: the same items are put on again in the same colours. UpdateClothing
    // brings in the body when it comes to the face.
    for (int i = 0; i < kNumCategories; ++i) {
        UpdateClothing(i, ClosetPath(Outfit(i).mItem), Outfit(i).mColour);
    }
}

void TYozsCloset::UpdateClothing(int category, str closetPath, str colour) {
    if (category < 0 || category >= kNumCategories) {
        WriteDbg("Wardrobe: there is no clothing category %d", category);
        return;
    }
    // 1. - 3. The layer's sheet, tinted from its untinted pixels.
    boost::shared_ptr<TAnimatedSprite>& layer = mLayers[category];
    // The old sprite goes first, but its sheet stays in mSheets until the end of this function. A
    // mere change of colour therefore finds the sheet again and needs no loading.
    layer.reset();
    bool off = closetPath.length() == 0 || closetPath == TPaperDoll::kNoItem;
    layer = NewLayer(off ? str() : closetPath, colour);
    // An empty layer is expected when the item was taken off; for a worn item it means that the
    // file could not be loaded.
    if (!layer->GetAnimatedTexture() && !off) {
        str fallback =
            ClosetPath(TPaperDoll::GetDefaultClothing(Slot(category), ModelName(), OwnWaiter()));
        WriteDbg("Wardrobe: %s cannot be loaded; the default %s is shown", closetPath.c_str(),
                 fallback.c_str());
        layer.reset();
        // The default is only shown. The outfit entry keeps the chosen item, and that is what
        // SaveOutfit writes.
        layer = NewLayer(fallback, colour);
    }
    // 4. The face's colour is the skin.
    if (category == TPaperDoll::kFace) {
        LoadBase(colour);
    }
    // 5. The rack picture shows the colour worn.
    for (int slot = 0; slot < wardrobe::kRackSlots; ++slot) {
        TRackButton* button = RackButton(slot);
        // Only buttons of the rack on display can match; an item on another page or rack gets its
        // colour from the entry updated below.
        if (button && button->GetClosetPath() == closetPath) {
            button->ReTint(colour);
            break;
        }
    }
    // 6.
    for (TAssetInfo& info : Outfit(category).mItems) {
        if (info.mClosetPath == closetPath) {
            // The entry remembers the colour for the next rack built from it. SetActiveItem also
            // compares the swatches with it, so it must be current before the selection is marked.
            info.mColour = colour;
            break;
        }
    }
    // This comes last, when the layer and the body have let go of their old textures.
    DropUnusedSheets();
}

void TYozsCloset::Draw() {
    // Until SetupModel has run once there is no body sprite, and nothing is drawn.
    if (!mBaseSprite) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->Begin2d()) {
        return;
    }
    mBaseSprite->Draw(TDrawSpec(mBaseRegPoint, 1.0f, 1.0f, 0), -1);
    // The category number is also the drawing order: a higher category covers a lower one, and all
    // of them cover the body.
    for (int i = 0; i < kNumCategories; ++i) {
        boost::shared_ptr<TAnimatedTexture> texture =
            mLayers[i] ? mLayers[i]->GetAnimatedTexture() : boost::shared_ptr<TAnimatedTexture>();
        if (!mLayerShown[i] || !texture) {
            continue;
        }
        // A layer is placed by its own sheet's registration point, as the body is by
        // mBaseRegPoint, so changing an item needs no stored offset.
        TPoint reg = texture->GetRegistrationPoint();
        mLayers[i]->Draw(TDrawSpec(TVec2(float(reg.x), float(reg.y)), 1.0f, 1.0f, 0), -1);
    }
    renderer->End2d();
}

// ---- thumbnails ----

void TYozsCloset::SaveThumbnail(bool png) {
    // 1.
    boost::shared_ptr<TTexture> picture = TTexture::Create(kThumbWidth, kThumbHeight, png);
    if (!picture) {
        WriteDbg("Wardrobe: no texture for the waiter's picture; nothing is saved");
        return;
    }
    picture->Clear();
    // 2.
    TYoz yoz(nullptr, nullptr, false, 0, false);
    yoz.SetCurrentFrame(2);
    yoz.UploadToVRAM();
    yoz.mState.mPosition = TVec2(0, 0);
    // The box is measured with the figure at 0,0, so its middle is the offset to take away. A box
    // from -30 to 50 has its middle at 10; with a picture 100 wide the figure goes to x 40 and
    // covers 10 to 90.
    TRect box = yoz.BoundingBox();
    yoz.mState.mPosition = TVec2(float(kThumbWidth / 2 - (box.left + box.right) / 2),
                                 float(kThumbHeight / 2 - (box.top + box.bottom) / 2));
    // 3.
    TRenderer* renderer = TRenderer::GetInstance();
    // The PNG carries alpha and is drawn twice into the same texture, first in the mode that keeps
    // the alpha and then in the one that captures it. The JPEG needs one pass.
    int passes = png ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        TRenderer::ERenderTargetMode mode =
            !png ? TRenderer::kTargetOverTextureKeepAlpha
                 : (pass == 0 ? TRenderer::kTargetKeepAlpha : TRenderer::kTargetAlphaCapture);
        // A failure in the second pass also ends the function, so a picture with half of its
        // passes is not saved.
        if (!renderer->BeginRenderTarget(picture, mode)) {
            WriteDbg("Wardrobe: the waiter's picture cannot be drawn now; nothing is saved");
            return;
        }
        if (renderer->Begin2d()) {
            // A JPEG has no transparency, so the figure gets a plain background first.
            if (!png) {
                renderer->FillRect(TURect(0, 0, kThumbWidth, kThumbHeight), TColor(1, 1, 1, 1),
                                   boost::shared_ptr<TTexture>());
            }
            yoz.Draw();
            renderer->End2d();
        }
        renderer->EndRenderTarget();
    }
    // 4.
    str name = "waiterthumbnail.jpg";
    if (png) {
        // The PNG is named after the player's GUID and gets a fixed name when there is none; the
        // JPEG's name is the same for all players.
        str guid = gSettings ? gSettings->GetPlayerGUID() : str();
        name = guid.length() > 0 ? guid + ".png" : str("waiterthumbnail.png");
    }
    if (!picture->Save(str("user:") + name, kThumbQuality)) {
        WriteDbg("Wardrobe: the waiter's picture %s could not be saved", name.c_str());
    }
}

void TYozsCloset::SaveWaiterToProfile() { SaveThumbnail(false); }

// ---- the rack and the palette ----

namespace {

constexpr char const* kRackSlot = "rackslot_%d";
constexpr char const* kLockedIcon = "lockedicon%d";
constexpr char const* kLockedLabel = "lockediconlabel%d";
constexpr char const* kTray = "palettetray";
constexpr char const* kTrayPicture = "yozscloset/ui/pallette_tray";
constexpr char const* kSwatchName = "palette_%d";
constexpr char const* kNoPalette = "mw_nopallette";
// This is the text compared against to find out that a key has no string. Localised also returns
// it when there is no string table, so both cases lead to the general text.
constexpr char const* kMissingString = "#####";

bool Removable(int category) {
    // Two places depend on this: the remove button is enabled for these categories, and Shuffle
    // gives them one extra choice for wearing nothing.
    return category == TPaperDoll::kApron || category >= TPaperDoll::kSeventhLayer;
}

// "x.anm" to "x_ui", the rack picture; empty for an item not worn.
str RackPicture(str const& item) {
    std::string path = Std(item);
    // Unlike in ClosetPath, whatever follows the ".anm" is dropped.
    size_t at = path.rfind(".anm");
    if (path.empty() || item == TPaperDoll::kNoItem || at == std::string::npos) {
        return str();
    }
    return (path.substr(0, at) + "_ui").c_str();
}

str Localised(str key, unsigned count, str* args) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings ? strings->GetString(key, count, args) : str(kMissingString);
}

// A direct child of that name (never the parent itself, never deeper) that is a T; other
// windows of the name are passed over.
template <class T>
T* DirectChild(TWindow* parent, str const& name) {
    if (!parent) {
        return nullptr;
    }
    for (TWindow* child : parent->GetChildren()) {
        if (child->GetName() == name) {
            if (T* found = TWindow::GetCast<T>(child)) {
                return found;
            }
        }
    }
    return nullptr;
}

void Discard(TWindow* window) {
    if (!window) {
        return;
    }
    if (TWindow* parent = window->GetParent()) {
        // Deletion may come later, but the name is free at once: a look-up right after this finds
        // the new button and not the one waiting to be destroyed.
        parent->OrphanChild(window);
    }
    if (TWindowManager* windows = TWindowManager::GetInstance()) {
        windows->SafeDestroyWindow(window);
    } else {
        delete window;
    }
}

}  // namespace

TAssetInfo* TYozsCloset::WornItem() {
    // The rack type can also be the loading marker or a number from a script, so it is checked
    // before it is used as an index.
    if (mRackType < 0 || mRackType >= kNumCategories) {
        return nullptr;
    }
    TClosetAsset& entry = Outfit(mRackType);
    for (TAssetInfo& info : entry.mItems) {
        if (info.mPath == entry.mItem) {
            // The pointer leads into the item list itself, which lets SetRackType work out the
            // position from it. It holds only as long as the list is unchanged.
            return &info;
        }
    }
    return nullptr;
}

TRackButton* TYozsCloset::RackButton(int slot) {
    return DirectChild<TRackButton>(this, str::getFormatted(kRackSlot, slot));
}

TSwatchButton* TYozsCloset::Swatch(int place) {
    // Without a tray the inner look-up gives null, and the outer one turns that into null again.
    return DirectChild<TSwatchButton>(DirectChild<TImage>(this, kTray),
                                      str::getFormatted(kSwatchName, place));
}

void TYozsCloset::SetupChoices() {
    // 1. The labels go with their icons: a label left shown would name the last rack's lock.
    for (int slot = 0; slot < wardrobe::kRackSlots; ++slot) {
        Discard(RackButton(slot));
        UIUtilities::EnableWindow(str::getFormatted(kLockedIcon, slot), false);
        UIUtilities::EnableWindow(str::getFormatted(kLockedLabel, slot), false);
    }
    // 2.
    int slot = sGetStartSlot(mRackType);
    // The count covers everything the category has to offer, shown or not, as paging needs the
    // total. With start slot 1, eleven items and the rack at its second page (first entry 8),
    // entries 8 to 10 go to slots 1 to 3 and the count ends at 11.
    mRackCount = 0;
    bool known = mRackType >= 0 && mRackType < kNumCategories;
    if (!known) {
        WriteDbg("Wardrobe: there is no clothing category %d; the rack is empty", mRackType);
    }
    // An unknown category needs a list for the reference to bind to; this one stays empty.
    std::vector<TAssetInfo> const empty;
    std::vector<TAssetInfo> const& items = known ? Outfit(mRackType).mItems : empty;
    // 3. The face rack shows the worn hair over each face, the hair rack each hair over the
    // worn face.
    str overlay, overlayColour;
    if (mRackType == TPaperDoll::kFace || mRackType == TPaperDoll::kHair) {
        TClosetAsset& other =
            Outfit(mRackType == TPaperDoll::kFace ? TPaperDoll::kHair : TPaperDoll::kFace);
        overlay = RackPicture(other.mItem);
        overlayColour = other.mColour;
    }
    for (TAssetInfo const& info : items) {
        // An item without colours takes no slot and does not count for paging.
        if (info.mColours.empty()) {
            continue;
        }
        if (mRackCount >= mRackFirst && slot < wardrobe::kRackSlots) {
            TRackButton* button =
                new TRackButton(info.mIconPath, info.mPath, info.mClosetPath, info.mColour,
                                overlay, overlayColour, mRackType == TPaperDoll::kFace, this,
                                mNewItemPos);
            // The slot number in the name is how RackButton finds the button again; no list of
            // buttons is kept.
            button->SetName(str::getFormatted(kRackSlot, slot));
            AdoptChild(button, true);
            button->SetWindowDepth(kDepthTop);
            // Slot 5 is in the middle row (5 / 3 = 1) and the right column (5 % 3 = 2). With a
            // first centre at 60, a spacing of 90 and a button 80 wide, x is 2 * 90 + 60 - 40 =
            // 200.
            int y = slot / 3 == 0 ? mClothingY1 : (slot / 3 == 1 ? mClothingY2 : mClothingY3);
            int x = (slot % 3) * mClothingXSpacing + mClothingXPos -
                    int(button->GetWindowWidth() / 2);
            button->SetWindowPos(x, y);
            ++slot;
        }
        ++mRackCount;
    }
    // 4.
    for (TAssetInfo const& info : items) {
        for (TLockedInfo const& lock : info.mLocks) {
            // Locks follow the items in the same count, so they fill what is left of a page and
            // run on to the next. Their icons belong to the screen and are just switched on.
            if (mRackCount >= mRackFirst && slot < wardrobe::kRackSlots) {
                str text;
                // Restaurant 0 means the item cannot be had now. Otherwise a level of 1 or more is
                // named with the restaurant, so level 3 in restaurant 2 passes "3" and "2", and
                // without a level the restaurant stands alone.
                if (lock.mRestaurantId == 0) {
                    text = Localised("lockedinfonotavail", 0, nullptr);
                } else if (lock.mLevel >= 1) {
                    str args[2] = {str::getFormatted("%d", lock.mLevel),
                                   str::getFormatted("%d", lock.mRestaurantId)};
                    text = Localised("lockedinfo", 2, args);
                } else {
                    str args[1] = {str::getFormatted("%d", lock.mRestaurantId)};
                    text = Localised("lockedinforestaurant", 1, args);
                }
                UIUtilities::EnableWindow(str::getFormatted(kLockedIcon, slot), true);
                UIUtilities::EnableWindow(str::getFormatted(kLockedLabel, slot), true);
                UIUtilities::SetWindowText(str::getFormatted(kLockedLabel, slot), text);
                ++slot;
            }
            ++mRackCount;
        }
    }
    // 5.
    int page = wardrobe::RackPage(sGetStartSlot(mRackType));
    UIUtilities::EnableWindow("iconleft", mRackFirst > 0);
    // With 20 entries and pages of nine, the right arrow is on at entry 9, as 11 remain, and off
    // at 18, where 2 remain.
    UIUtilities::EnableWindow("iconright", mRackCount - mRackFirst > page);
}

void TYozsCloset::SetupPalette() {
    // 1.
    Discard(DirectChild<TImage>(this, kTray));
    mPaletteCount = 0;
    // 2. Only beside the worn item's rack button.
    TAssetInfo* worn = WornItem();
    TRackButton* wornButton = nullptr;
    for (int slot = 0; worn && slot < wardrobe::kRackSlots && !wornButton; ++slot) {
        TRackButton* button = RackButton(slot);
        if (button && button->GetClosetPath() == worn->mClosetPath) {
            wornButton = button;
        }
    }
    // No tray is shown when nothing is worn in this category or when the worn item is on another
    // page. The colour count then stays 0.
    if (!wornButton) {
        return;
    }
    TImage* tray = new TImage(true);
    tray->SetName(kTray);
    boost::shared_ptr<TTexture> picture = TTexture::Get(kTrayPicture, 0);
    if (!picture) {
        WriteDbg("Wardrobe: the palette tray %s cannot be loaded", kTrayPicture);
    }
    tray->SetTexture(picture, 1.0f);
    AdoptChild(tray, true);
    // The button's place in the wardrobe, which holds both.
    TRect buttonRect, closetRect;
    wornButton->GetWindowRect(&buttonRect);
    GetWindowRect(&closetRect);
    // Both rectangles are in the same outer coordinates, and their difference is the place inside
    // the wardrobe: a button at 340 in a wardrobe at 100 with an offset of 20 puts the tray at
    // 260.
    tray->SetWindowPos(buttonRect.left - closetRect.left + mSwatchX,
                       buttonRect.top - closetRect.top + mSwatchY);
    // 3.
    int made = 0;
    str const& wornColour = Outfit(mRackType).mColour;
    for (str const& colour : worn->mColours) {
        // "No tint" is not a colour to pick, so it gets no swatch and is left out of the count.
        if (colour == kNoTint) {
            continue;
        }
        // All colours are counted, but only ten from the page's start become swatches: from 10 on
        // these are colours 10 to 19.
        if (mPaletteCount >= mPaletteFirst && made < wardrobe::kPalettePage) {
            TSwatchButton* swatch = new TSwatchButton(worn->mClosetPath, colour, this);
            swatch->SetType(TButton::kRadio);
            if (colour == worn->mColours.front()) {
                swatch->AddFlags(TButton::kBeginGroup);
            }
            swatch->SetName(str::getFormatted(kSwatchName, made));
            tray->AdoptChild(swatch, true);
            swatch->SetWindowDepth(kDepthTop);
            // Two rows of five: the eighth swatch, number 7, is third in the second row.
            int place = made % wardrobe::kSwatchesPerRow;
            int y = made < wardrobe::kSwatchesPerRow ? mSwatchButtonY : mSwatchButtonY2;
            swatch->SetWindowPos(
                place * mSwatchSpacing + mSwatchButtonX - int(swatch->GetWindowWidth() / 2), y);
            // This sets the radio button's own state; the highlight that is drawn comes from
            // SetActiveItem.
            if (colour == wornColour) {
                swatch->SetOn(true);
            }
            ++made;
        }
        ++mPaletteCount;
    }
    // 4.
    if (made == 0) {
        // An item can have a text of its own, looked up by its rack picture's path; the general
        // one steps in when the table has none.
        str key = str("mw_") + worn->mIconPath;
        if (Localised(key, 0, nullptr) == kMissingString) {
            key = kNoPalette;
        }
        MakeNoColorsText(tray, key);
    }
}

void TYozsCloset::MakeNoColorsText(TWindow* tray, str key) {
    TWindowManager* windows = TWindowManager::GetInstance();
    TWindowScript* script = windows ? windows->GetScript() : nullptr;
    lua_State* L = script ? script->GetState() : nullptr;
    if (!L) {
        return;
    }
    // The key goes to the script as a value: it comes from a file name, and spliced into Lua
    // source a quote in it would run the rest as code.
    lua_getglobal(L, "MakeNoColorsText");
    if (!lua_isfunction(L, -1)) {
        // The value that is not a function has to come off again, or the Lua stack would grow with
        // each call.
        lua_pop(L, 1);
        WriteDbg("Wardrobe: the screen script has no MakeNoColorsText; the tray stays empty");
        return;
    }
    // The tray is the script's current window during the call, so that what the function creates
    // lands in it. The pop afterwards must match this push.
    script->PushWindow(tray);
    lua_pushstring(L, key.c_str() ? key.c_str() : "");
    script->RunFunction(1, 0);
    script->PopWindow();
}

void TYozsCloset::SetActiveItem() {
    // Without a worn item (taken off, or not among the scanned ones) nothing is selected.
    TAssetInfo* worn = WornItem();
    for (int slot = 0; slot < wardrobe::kRackSlots; ++slot) {
        if (TRackButton* button = RackButton(slot)) {
            // The closet path and not the slot decides, so the mark is right on whatever page the
            // item lies.
            button->SetSelected(worn && button->GetClosetPath() == worn->mClosetPath);
        }
    }
    for (int place = 0; place < wardrobe::kPalettePage; ++place) {
        if (TSwatchButton* swatch = Swatch(place)) {
            swatch->SetSelected(worn && swatch->GetColour() == worn->mColour);
        }
    }
}

void TYozsCloset::ResetCurrentChoices() {
    SetupChoices();
    SetupPalette();
    SetActiveItem();
}

void TYozsCloset::SetRackType(int category) {
    if (category == mRackType) {
        return;
    }
    mRackType = category;
    mRackFirst = 0;
    if (TAssetInfo* worn = WornItem()) {
        // WornItem points into this list, so the distance from its start is the item's index.
        int position = int(worn - Outfit(mRackType).mItems.data());
        // The rack opens at the page with the worn item: with pages of eight, position 17 gives a
        // start of 16.
        mRackFirst = wardrobe::PageHolding(position, wardrobe::RackPage(sGetStartSlot(category)));
    }
    SetupChoices();
    UIUtilities::EnableWindow("removeitem", Removable(category));
    SetupPalette();
    SetActiveItem();
}

void TYozsCloset::AdvanceRack(int direction) {
    int page = wardrobe::RackPage(sGetStartSlot(mRackType));
    // Paging goes round: with 20 entries and pages of nine, one step back from 0 leads to 18, and
    // one step on from there leads to 0.
    int first = wardrobe::AdvancePage(mRackFirst, direction, page, mRackCount);
    // With a single page the step leads back to where it began, and there is nothing to rebuild.
    if (first == mRackFirst) {
        return;
    }
    mRackFirst = first;
    SetupChoices();
    SetupPalette();
    SetActiveItem();
}

void TYozsCloset::AdvancePalette(int direction) {
    int first =
        wardrobe::AdvancePage(mPaletteFirst, direction, wardrobe::kPalettePage, mPaletteCount);
    if (first == mPaletteFirst) {
        return;
    }
    mPaletteFirst = first;
    SetupPalette();
}

void TYozsCloset::HandleRackButton(str path, str closetPath, str colour) {
    if (mRackType < 0 || mRackType >= kNumCategories) {
        return;
    }
    // The item is entered before the palette is built, since WornItem finds the worn one by this
    // path.
    Outfit(mRackType).mItem = path;
    Outfit(mRackType).mColour = colour;
    UpdateClothing(mRackType, closetPath, colour);
    // Another item can have other colours, so the palette is made anew; the rack holds the same
    // items as before and stays.
    SetupPalette();
    SetActiveItem();
}

void TYozsCloset::HandleSwatchButton(str closetPath, str colour) {
    if (mRackType < 0 || mRackType >= kNumCategories) {
        return;
    }
    // The item stays the same and only its colour changes. HandleRackButton sets both.
    Outfit(mRackType).mColour = colour;
    UpdateClothing(mRackType, closetPath, colour);
    SetActiveItem();
}

void TYozsCloset::RemoveItem() {
    // The "no item" path serves as both item and closet path; UpdateClothing shows an empty layer
    // for it.
    HandleRackButton(TPaperDoll::kNoItem, TPaperDoll::kNoItem, kNoTint);
}

// With apply false only the outfit entries change, and doll and buttons stay as they are. The
// waiter creator uses it this way, as its wardrobe is never shown.
void TYozsCloset::Shuffle(bool apply, bool pickModel) {
    bool own = OwnWaiter();
    // 1.
    if (pickModel && own) {
        TPlatform* platform = TPlatform::GetInstance();
        bool female = !platform || platform->Rand() % 2 == 0;
        // A change of model saves the outfit worn so far and loads the other model's, so the roll
        // below starts from that one.
        SetClosetModel(female ? TSettings::kDefaultModelName : "male_waiter");
        UIUtilities::SetChecked("male", !female);
        UIUtilities::SetChecked("female", female);
    }
    // 2. Every item-and-colour pair is one choice; not wearing is the last one.
    for (int category = 0; category < kNumCategories; ++category) {
        if (!own && (category == TPaperDoll::kFace || category == TPaperDoll::kHair)) {
            continue;
        }
        TClosetAsset& entry = Outfit(category);
        unsigned pairs = 0;
        for (TAssetInfo const& info : entry.mItems) {
            pairs += unsigned(info.mColours.size());
        }
        // Without anything to choose the category keeps what it has; this also keeps a category
        // with no choices away from the remainder below.
        if (pairs == 0) {
            continue;
        }
        unsigned choices = pairs + (Removable(category) ? 1 : 0);
        // With 3, 1 and 4 colours there are 8 pairs, and 9 choices where the item can be taken
        // off. A roll of 5 passes the first item (2 left) and the second (1 left) and picks the
        // third item's second colour; a roll of 8 passes all three and leaves nothing worn.
        unsigned r = TSettings::NonLogicRandom() % choices;
        str closetPath = TPaperDoll::kNoItem;
        // Set to "nothing worn" beforehand, so a roll that finds no pair needs no branch of its
        // own.
        entry.mItem = TPaperDoll::kNoItem;
        entry.mColour = kNoTint;
        for (TAssetInfo const& info : entry.mItems) {
            if (r < info.mColours.size()) {
                entry.mItem = info.mPath;
                entry.mColour = info.mColours[r];
                closetPath = info.mClosetPath;
                break;
            }
            r -= unsigned(info.mColours.size());
        }
        if (apply) {
            UpdateClothing(category, closetPath, entry.mColour);
        }
    }
    // 3.
    if (apply) {
        SetupChoices();
        SetupPalette();
        SetActiveItem();
    }
}

// ---- the loader ----

TWindow* TClosetLoaderDynamicCreate() { return new TClosetLoader(); }

int TClosetLoader::ClassId() {
    static int const sId = qzNewWindowClassId(&TClosetLoaderDynamicCreate);
    return sId;
}

void TClosetLoader::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // The wardrobe lies in another modal window than this card, so the search starts from the
    // root. A window of that name but of another kind counts as not found.
    mCloset = TWindow::GetCast<TYozsCloset>(UIUtilities::FindUnderRoot(TYozsCloset::kWindowName));
    if (!mCloset) {
        WriteDbg("Closet loader: no wardrobe named \"%s\"; the card closes", TYozsCloset::kWindowName);
    }
    // The animation starts even without a wardrobe, because the card is closed from its first
    // tick.
    StartWindowAnimation(kTickMs, true, true, false);
}

bool TClosetLoader::OnTaskAnimate() {
    bool done = !mCloset;
    // Several steps are taken per tick to shorten the wait while the card goes on being drawn. The
    // loop ends with the step that reports the end, so the doll is set up once and no new scan is
    // begun.
    for (int i = 0; i < kStepsPerTick && !done; ++i) {
        done = !mCloset->UpdateLoading(mCursor);
    }
    if (!done) {
        return true;
    }
    // The card is closed by the name of its script, and the false below ends its animation.
    RunLua(str("PopModal('") + TYozsCloset::kLoaderScript + "');");
    return false;
}
