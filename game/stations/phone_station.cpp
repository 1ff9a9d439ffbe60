/*
 * Runs the phone from pick-up to the helper's call. ArrivedAtStation opens the dialog through
 * SetButtons, which maps the available helpers to mSlots; PhoneButton turns a pressed slot into a
 * helper for mCallHandler, and CallHelper later activates that helper and disables the phone.
 * SetPowerups has to supply the helpers first, since a null helper counts as unavailable. The
 * dialog is looked up under the top modal window each time and no pointer to it is kept.
 */
#include "stations/phone_station.h"

#include "base/debug.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "lua/lua_compat.h"
#include "people/phone_staff.h"
#include "people/yoz.h"
#include "platform/platform.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/entertainer.h"
#include "stations/kitchen_assets.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

char const* const kOwner = "Phone station";
char const* const kDefaultArt = "furniture/phone_station.anm";
char const* const kPowerupSound = "audio/sfx/powerup_appear.ogg";
char const* const kPickupSound = "audio/sfx/highchair_pickup.ogg";
// Indexed by the number of available helpers: up to two use the first dialog, three the second and
// four the third.
char const* const kDialogs[] = {"phonebox2", "phonebox3", "phonebox4"};
// The pictures of each helper: the button's own, and those of its pressed and hovered looks.
char const* const kPictures[TPhoneStation::kNumSlots][2] = {
    {"ui/phone_busser_a", "ui/phone_busser_b"},
    {"ui/phone_drinkserver_a", "ui/phone_drinkserver_b"},
    {"ui/phone_hostess_a", "ui/phone_hostess_b"},
    {"ui/phone_entertainer_a", "ui/phone_entertainer_b"}};

TRestaurantSettings* Places() { return TRestaurantSettings::GetInstance(); }

TWindowManager* Windows() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetWindowManager() : nullptr;
}

TWindow* TopModal() {
    TWindowManager* windows = Windows();
    return windows ? windows->GetTopModalWindow() : nullptr;
}

void SetVisible(TWindow* window, bool visible) {
    unsigned flags = window->GetFlags();
    // Only the visible bit changes; the window's other flags are kept.
    window->SetFlags(visible ? flags | TPhoneStation::kVisibleFlag
                             : flags & ~TPhoneStation::kVisibleFlag);
}

}  // namespace

// The helper and waitress pointers start null and are tested before each use, so the station can
// exist before SetPowerups is called.
TPhoneStation::TPhoneStation()
    : mLocalPlayer(0),
      mBusBoy(nullptr),
      mDrinkServer(nullptr),
      mHostess(nullptr),
      mEntertainer(nullptr),
      mWaitresses(nullptr) {
    // 1.
    if (TRestaurantSettings* places = Places()) {
        mLocation = places->GetLocation(TRestaurantSettings::kPhoneStation, 0);
        mStandSpot = places->GetStandLocation(TRestaurantSettings::kPhoneStation, 0);
    }
    // 2. The restaurant's own phone, else the common one.
    str own = Places() ? Places()->GetStationAsset(TRestaurantSettings::kPhoneStation) : str();
    // Loaded quietly: a restaurant without a phone has no art for it, and what is missing is
    // named only once an enabled phone would draw it.
    mPhone = TAnimatedSprite::Create(0);
    if (own.length() == 0 || !mPhone->Init(own + ".anm", "", "")) {
        // A fresh sprite replaces the one whose Init failed or was never tried, so the default art
        // does not load over a half-set one.
        mPhone = TAnimatedSprite::Create(0);
        mPhone->Init(kDefaultArt, "", "");
    }
    if (gSettings) {
        // Must follow the choice of art: a clock set earlier would be lost with the replaced
        // sprite.
        mPhone->SetClock(&gSettings->mGameClock);
    }
    kitchen::Animate(mPhone, "Idle");
    // 3.
    mPoof = kitchen::Sprite(kOwner, "ui/personpoof.anm");
    // 4.
    mPowerupSound = kitchen::Sound(kOwner, kPowerupSound);
    mPickupSound = kitchen::Sound(kOwner, kPickupSound);
    // 5. A call that comes after the station is gone does nothing.
    TWindowManager* windows = Windows();
    if (TWindowScript* script = windows ? windows->GetScript() : nullptr) {
        lua_State* L = script->GetState();
        // Room for the key and the function, the two values that lua_settable then pops.
        lua_checkstack(L, 2);
        lua_pushstring(L, "PhoneButton");
        lua_pushdirectclosure(L, this, &TPhoneStation::PhoneButton);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    // 6.
    for (int32_t& slot : mSlots) {
        slot = kNobody;
    }
    // Hiding returns before the code that fills the slots, which is why the loop above has to give
    // them a value first.
    SetButtons(false);
}

TPhoneStation::~TPhoneStation() {}

// Keeps plain pointers and takes no ownership, so the people must outlive their use here. The
// waitress array needs at least two entries, since CallHelper reads both; an entry may be null.
void TPhoneStation::SetPowerups(TYoz** waitresses, TBusBoy* busBoy, TDrinkServer* drinkServer,
                                THostess* hostess, TEntertainer* entertainer) {
    mWaitresses = waitresses;
    mBusBoy = busBoy;
    mDrinkServer = drinkServer;
    mHostess = hostess;
    mEntertainer = entertainer;
}

// Touches only the looks: mEnabled and the helper duration in mState stay as they are.
void TPhoneStation::Reset() {
    kitchen::Animate(mPhone, "Idle");
    SetButtons(false);
    if (mPoof) {
        mPoof->Stop();
    }
}

// Nothing here depends on time; the phone changes only through arrivals, departures, calls and
// restores.
void TPhoneStation::Update(TYoz** waitresses, float dt) { (void)waitresses, (void)dt; }

bool TPhoneStation::IsAvailable(int helper) {
    switch (helper) {
        case kBusBoy:
            return mBusBoy && mBusBoy->Available();
        case kDrinkServer:
            return mDrinkServer && mDrinkServer->Available();
        case kHostess:
            return mHostess && mHostess->Available();
        case kEntertainer:
            return mEntertainer && mEntertainer->Available();
        default:
            return false;
    }
}

int TPhoneStation::AvailableHelpers() {
    int n = kNumSlots;
    for (int helper = 0; helper < kNumSlots; ++helper) {
        if (!IsAvailable(helper)) {
            --n;
        }
    }
    return n;
}

void TPhoneStation::SetButtons(bool on) { SetButtons(on, true); }

void TPhoneStation::SetButtons(bool on, bool show) {
    TWindow* top = TopModal();
    if (!on) {
        // All three dialogs are hidden because the number of available helpers may have changed
        // since one was opened, so the count now need not name the one on screen. The slots keep
        // their helpers.
        for (char const* name : kDialogs) {
            if (TWindow* dialog = top ? top->GetChildWindow(name, -1) : nullptr) {
                SetVisible(dialog, false);
            }
        }
        return;
    }
    // 1., 3. The slots, on every machine.
    int const n = AvailableHelpers();
    // The last helper placed. Each search starts after it, which packs the available helpers into
    // the first slots in enum order without repeats. With only the drink server (1) and the
    // entertainer (3) available, n is 2 and the slots become 1, 3, kNobody, kNobody.
    int previous = -1;
    for (int slot = 0; slot < kNumSlots; ++slot) {
        mSlots[slot] = kNobody;
        if (slot >= n) {
            continue;
        }
        for (int helper = previous + 1; helper < kNumSlots; ++helper) {
            if (IsAvailable(helper)) {
                mSlots[slot] = helper;
                previous = helper;
                break;
            }
        }
    }
    // 2. The dialog, only on the screen of the waitress at the phone.
    if (!show) {
        // The slots are filled by now, so a machine that does not show the dialog still holds the
        // same mapping as long as its helpers have the same availability.
        return;
    }
    // For n = 2 this picks phonebox2, for n = 3 index 1 and for n = 4 index 2. With n = 0 the
    // first dialog still opens, with its buttons hidden.
    TWindow* dialog = top ? top->GetChildWindow(kDialogs[n < 3 ? 0 : n - 2], -1) : nullptr;
    if (!dialog) {
        WriteDbg("Phone station: no dialog \"%s\" under the top window", kDialogs[n < 3 ? 0 : n - 2]);
        return;
    }
    SetVisible(dialog, true);
    str folder = gSettings ? gSettings->GetCurrentRestaurantFolder() : str();
    for (int slot = 0; slot < kNumSlots; ++slot) {
        // Button names count from 1 and slots from 0, so phone1 shows the helper in mSlots[0].
        TWindow* button = dialog->GetChildWindow(str::getFormatted("phone%d", slot + 1), -1);
        if (!button) {
            continue;
        }
        int const helper = mSlots[slot];
        // 4.
        if (slot >= n || helper == kNobody) {
            SetVisible(button, false);
            continue;
        }
        // Set explicitly, because an earlier opening with fewer helpers may have hidden this
        // button.
        SetVisible(button, true);
        for (int i = 0; i < 3; ++i) {
            TImage* image = TWindow::GetCast<TImage>(
                button->GetChildWindow(str::getFormatted("image%d", i), -1));
            if (!image) {
                continue;
            }
            // image0 takes the button's own picture; image1 and image2 share the second one.
            str picture = kPictures[helper][i == 0 ? 0 : 1];
            if (helper == kEntertainer) {
                // The entertainer's pictures come from the current restaurant's folder, the other
                // helpers' from the common one.
                picture = folder + picture;
            }
            image->SetTexture(TTexture::Get(picture, 0), 1.0f);
        }
    }
    // 5.
    TVec2 at = Places() ? Places()->GetLocation(TRestaurantSettings::kPhoneStationDialog, 0)
                        : TVec2();
    dialog->SetWindowPos(int(at.x), int(at.y));
}

// Only passes the choice on; nobody is activated and the dialog stays open until CallHelper runs.
// Without a handler the press has no effect.
void TPhoneStation::PhoneButton(int slot) {
    int const helper = GetSlot(slot);
    if (mCallHandler) {
        mCallHandler(helper);
    }
}

// The steps after the switch run whatever helper was passed, even when no helper was activated.
void TPhoneStation::CallHelper(int helper, int player) {
    float const d = mState.mHelperDuration;
    // 1.
    switch (helper) {
        case kBusBoy:
            if (mBusBoy) {
                mBusBoy->Activate(720, 200, d, player);
            }
            break;
        case kDrinkServer:
            if (mDrinkServer) {
                mDrinkServer->Activate(600, 200, d);
            }
            break;
        case kHostess:
            if (mHostess) {
                mHostess->Activate(d);
            }
            break;
        case kEntertainer:
            if (mEntertainer) {
                mEntertainer->Activate(d);
            }
            break;
        default:
            break;
    }
    // 2.
    kitchen::Play(mPowerupSound);
    // 3.
    SetButtons(false);
    // 4.
    for (int i = 0; mWaitresses && i < 2; ++i) {
        // Both waitresses are told to hang up, so the caller's place in the array need not be
        // known.
        if (mWaitresses[i]) {
            mWaitresses[i]->TalkingOnPhone(false);
        }
    }
    // 5., 6.
    mState.mEnabled = false;
    // Draw tests the poof before mEnabled, so the puff still plays at the phone's place once the
    // phone itself is no longer drawn.
    kitchen::Animate(mPoof, "DoAnim");
}

void TPhoneStation::Draw() {
    if (kitchen::HasArt(mPoof) && mPoof->IsPlaying(-1)) {
        mPoof->Draw(TDrawSpec(mLocation), -1);
    }
    if (!mState.mEnabled) {
        return;
    }
    if (kitchen::HasArt(mPhone)) {
        mPhone->Draw(TDrawSpec(mLocation, 1.0f, 1.0f, TDrawSpec::kMirrorX), -1);
    } else {
        kitchen::ReportMissing(kOwner, kDefaultArt);
    }
}

TPoint TPhoneStation::GetStandingSpot() { return TPoint(int(mStandSpot.x), int(mStandSpot.y)); }

bool TPhoneStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                            unsigned char* detail) {
    (void)player, (void)tutorial;
    if (detail) {
        *detail = 0;
    }
    if (!mState.mEnabled || !kitchen::HasArt(mPhone)) {
        return false;
    }
    TRect box = mPhone->GetAnimatedTexture()->GetAnimationBoundingBox();
    int const x = int(mLocation.x), y = int(mLocation.y);
    // The animation's box is relative to the sprite's origin, so it is moved to the phone's place,
    // cut to whole pixels. With the phone at x = 300, a left edge of -20 becomes 280.
    box = TRect(box.left + x, box.top + y, box.right + x, box.bottom + y);
    return kitchen::Inside(box, point);
}

bool TPhoneStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                     unsigned char detail) {
    (void)tutorial, (void)detail;
    // A phone that is disabled while she is still walking to it gives her nothing: no sound, no
    // dialog and no broken chain.
    if (!mState.mEnabled || !yoz) {
        return false;
    }
    kitchen::Play(mPickupSound);
    // Runs for either player's waitress, so the slots are filled on both machines, but the dialog
    // shows only for the local one.
    SetButtons(true, yoz->mPlayer == mLocalPlayer);
    if (score) {
        score->BreakChain(yoz->mPlayer, TScoreManager::kActionNone);
    }
    kitchen::Animate(mPhone, "Charge1");
    yoz->TalkingOnPhone(true);
    return true;
}

// mEnabled is not tested, so the phone pose and the animation are also put back after a call has
// used up the phone.
void TPhoneStation::LeavingStation(TYoz* yoz) {
    if (!yoz) {
        return;
    }
    yoz->TalkingOnPhone(false);
    kitchen::Animate(mPhone, "Idle");
    // The other player's waitress leaving must not close a dialog that this screen's player has
    // open.
    if (yoz->mPlayer == mLocalPlayer) {
        SetButtons(false);
    }
}

bool TPhoneStation::RestoreState(TStateCursor& at) {
    TPhoneState const* state = at.ReadOne<TPhoneState>();
    if (!state) {
        return false;
    }
    // Only mState is in the record. The slots are worked out again the next time SetButtons opens
    // the dialog.
    mState = *state;
    return true;
}
