// The game window's drawing of a level: the floor in depth order under a screen shake, the
// layers beneath and above the HUD, and the HUD's feed and names.
//
// Floor objects whose classes the game does not have yet (the bars, joined tables and the
// fireplace station) have their places below and join the frame there once they exist.
#include "play/game.h"

#include <vector>

#include "files/string_table.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/sprite.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/level_manager.h"
#include "levels/restaurant.h"
#include "levels/restaurant_settings.h"
#include "people/autopilot.h"
#include "people/party.h"
#include "people/phone_staff.h"
#include "people/yoz.h"
#include "people/yoz_helper.h"
#include "platform/platform.h"
#include "play/draw_rules.h"
#include "play/game_data.h"
#include "play/game_ui.h"
#include "play/score_manager.h"
#include "play/sorted_draw.h"
#include "play/tutorial.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/bar.h"
#include "stations/joined_table.h"
#include "stations/bench.h"
#include "stations/counter.h"
#include "stations/dish_cart.h"
#include "stations/drink_station.h"
#include "stations/entertainer.h"
#include "stations/fireplace_station.h"
#include "stations/flower_station.h"
#include "stations/game_lua_api.h"
#include "stations/high_chair_station.h"
#include "stations/mop_station.h"
#include "stations/phone_station.h"
#include "stations/podium.h"
#include "stations/shelf_station.h"
#include "stations/simple_station.h"
#include "stations/table.h"

namespace {

// The shown-before flags of the optional stations.
int const kEntertainerFlag = 1;
// These values index mState.mPrevStationFlags, so they must agree with the code that fills that
// array. A set flag keeps its station visible while DrawNewItems is false.
int const kDessertFlag = 2;
int const kSnackFlag = 3;
int const kFlowerFlag = 4;
int const kHighChairFlag = 5;
int const kFireplaceFlag = 6;
int const kMopFlag = 7;
int const kBenchFlag = 8;
int const kPhoneFlag = 9;
int const kPodiumFlag = 10;

// The status texts' box, and their blink: one whole second on, one off.
TRect const kStatusRect(675, 525, 875, 575);
// The developer ping text of an online game.
TRect const kPingRect(490, 520, 790, 600);
// The timer is divided by this and tested for parity: 0 to 999 ms is even, 1000 to 1999 ms odd.
// The local-level text uses the even seconds, the autopilot text the odd ones.
unsigned const kStatusBlinkMs = 1000;

// Banner blinks and when their slides start, in seconds.
float const kCareerBlink = 0.2f;
float const kCareerSlideStart = 1.5f;
float const kLastStarBlink = 0.4f;
float const kLastStarSlideStart = 2.5f;
// The closing banner shows while the idle time is above 0 and below this.
float const kClosingBannerSeconds = 1.0f;

str StringText(char const* key) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    // Without a string table the key itself is returned, so the text still shows something.
    return table ? table->GetString(key, "", "", "", "", "") : str(key);
}

unsigned PlatformTimer() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->Timer() : 0;
}

// Without settings the mode reads as 0, so DrawPostUI then takes its mode 0 branch.
int GameMode() { return gSettings ? gSettings->GetCurrentGameModeInt() : 0; }

// The picture stretched over the rectangle, its top-left corner at the rectangle's.
void DrawStretched(TTexture* picture, TRect const& rect, float alpha) {
    float fw = float(picture->GetWidth());
    float fh = float(picture->GetHeight());
    // An empty picture would cause a division by zero below, and an empty or inverted rectangle
    // has nothing to cover.
    if (fw <= 0 || fh <= 0 || rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    TDrawSpec spec(TVec2(), alpha);
    spec.mFlags |= TDrawSpec::kUseCenter;
    // The diagonal holds the scale and row 2 the shift. A picture of 100 by 50 over a rectangle of
    // 200 by 25 is scaled by 2 across and 0.5 down.
    spec.mMatrix(0, 0) = float(rect.right - rect.left) / fw;
    spec.mMatrix(1, 1) = float(rect.bottom - rect.top) / fh;
    spec.mMatrix(2, 0) = float(rect.left);
    spec.mMatrix(2, 1) = float(rect.top);
    picture->DrawSprite(spec);
}

}  // namespace

// Draws from back to front: the restaurant, the background layers and items, the phone, the
// depth-sorted objects, checkmarks, effects and the held party, then the foreground layers and
// overlays. Objects that must overlap by depth go into mSortedObjects; the rest depend on their
// place in this order.
void TGame::Draw() {
    TGameData* world = mGameData;
    TRenderer* renderer = TRenderer::GetInstance();
    // The window is opaque: what lies below it is not drawn. Without the scene's picture (one
    // that did not load) it is black rather than whatever the frame held.
    if (!world || !world->mRestaurant || !world->mRestaurant->mBackground) {
        renderer->FillRect(TURect(0, 0, GetWindowWidth(), GetWindowHeight()), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
    }
    if (!world) {
        return;
    }
    // The result is kept because End2d may only answer a Begin2d that succeeded here.
    bool began = renderer->Begin2d();
    // Drawn before the shaken viewport is pushed, so the restaurant picture itself stays still.
    if (world->mRestaurant) {
        world->mRestaurant->Draw(false, false);
    }
    // Copied once, so that the push here and the pop further down always agree within a frame.
    bool shaking = world->mState.mShaking;
    if (shaking) {
        // The offsets come from a generator apart from the gameplay one. Drawing from the gameplay
        // generator would tie the course of the game to the number of frames shown.
        int dx = DrawRules::ShakeOffset(TSettings::NonLogicRandom());
        int dy = DrawRules::ShakeOffset(TSettings::NonLogicRandom());
        renderer->PushViewport(TRect(dx, dy, dx + DrawRules::kScreenWidth,
                                     dy + DrawRules::kScreenHeight));
    }
    for (TYoz* yoz : world->mYoz) {
        if (yoz) {
            yoz->PrepareForDraw();
        }
    }
    for (TSimpleStation* station : world->mSimpleStations) {
        if (station->LayerExists("background")) {
            station->GetLayerSuperSprite("background")->Draw(TDrawSpec(), -1);
        }
    }
    DrawBackgroundItems();

    std::vector<TSortedObject*>& objects = world->mSortedObjects;
    // The vector belongs to the world and is refilled every frame. It must be empty before
    // DrawTables, which appends to it through the world and not through this reference.
    objects.clear();
    DrawTables();
    TSortedCloseSign closeSign(world->mClosedSignTexture, world->mClosedText,
                               world->mState.mClosedSignPos);
    // The sign is a local object, so its pointer is valid only until this method returns. The
    // clear after drawing removes it from the world's vector.
    objects.push_back(&closeSign);
    if (world->mCounter) {
        world->mCounter->mDrawDrinkStation =
            world->DrawNewItems() ||
            (world->mLevelManager && world->mLevelManager->mHasDrinkStation);
    }
    // A counter marked as background was already drawn by DrawBackgroundItems; adding it here too
    // would draw it twice.
    if (world->mCounter && !world->mCounter->mBackground) {
        objects.push_back(world->mCounter);
    }
    for (TBar* bar : world->mBars) {
        objects.push_back(bar);
    }
    // Asked once for all optional stations. When it is false, as in states 4 to 6, a station still
    // appears if its shown-before flag is set.
    bool const newItems = world->DrawNewItems();
    bool const* shown = world->mState.mPrevStationFlags;
    // The phone, drawn at once beneath every floor object.
    if (world->mPhoneStation && (newItems || shown[kPhoneFlag])) {
        world->mPhoneStation->Draw();
    }
    if (world->mDessertStation && (newItems || shown[kDessertFlag])) {
        objects.push_back(world->mDessertStation);
    }
    if (world->mSnackStation && (newItems || shown[kSnackFlag])) {
        objects.push_back(world->mSnackStation);
    }
    if (world->mFlowerStation && (newItems || shown[kFlowerFlag])) {
        objects.push_back(world->mFlowerStation);
    }
    if (world->mHighChairStation && (newItems || shown[kHighChairFlag])) {
        objects.push_back(world->mHighChairStation);
    }
    if (world->mMopStation && (newItems || shown[kMopFlag])) {
        objects.push_back(world->mMopStation);
    }
    if (world->mEntertainer && (newItems || shown[kEntertainerFlag])) {
        objects.push_back(world->mEntertainer);
    }
    if (world->mFireplaceStation && (newItems || shown[kFireplaceFlag])) {
        objects.push_back(world->mFireplaceStation);
    }
    if (world->mPodium && (newItems || shown[kPodiumFlag])) {
        objects.push_back(world->mPodium);
    }
    for (TSimpleStation* station : world->mSimpleStations) {
        objects.push_back(station);
    }
    std::vector<TSortedQueueObject*> queue;
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    // Without settings the limit is the length of the line itself, so no party is cut off.
    int maximum = settings ? settings->GetQueueMaximum() : int(world->mLine.size());
    // The objects made for the line are also returned in queue, which this method owns and must
    // delete.
    AppendLineObjects(world->mLine, maximum, nullptr, world, &mReservation, objects, queue);
    // The waitresses, each with her helper after her; then the staff the phone calls.
    if (world->DrawYozs()) {
        for (TYoz* yoz : world->mYoz) {
            if (yoz) {
                objects.push_back(yoz);
                if (TYozHelper* helper = yoz->GetHelper()) {
                    objects.push_back(helper);
                }
            }
        }
    }
    if (world->mBusBoy) {
        objects.push_back(world->mBusBoy);
    }
    if (world->mDrinkServer) {
        objects.push_back(world->mDrinkServer);
    }
    if (world->mHostess) {
        objects.push_back(world->mHostess);
    }
    // The order matters: sort and draw, then delete the line's objects, then clear the vector.
    // Deleting earlier would leave the drawing with dangling pointers, and skipping the clear
    // would leave them in the world.
    SortAndDrawObjects(objects);
    for (TSortedQueueObject* object : queue) {
        delete object;
    }
    objects.clear();

    // The local player's checkmarks; online, also those of her clicks still travelling.
    if (world->mLocalPlayer >= 0 && world->mLocalPlayer < TGameData::kNumPlayers) {
        // The index was checked against the array's bounds first, and the slot may still be empty.
        if (TYoz* own = world->mYoz[world->mLocalPlayer]) {
            if (gSettings && gSettings->MultiPlayerGame(false)) {
                std::vector<int> ids;
                mEventManager.GetPendingStationIDs(ids, world->mLocalPlayer);
                TStationList pending;
                for (int id : ids) {
                    // Pending clicks carry only station ids. An id that no longer matches a
                    // station is dropped.
                    if (IStation* station = world->FindStation(static_cast<uint16_t>(id))) {
                        pending.push_back(station);
                    }
                }
                own->DrawDestinations(&world->mStations, &pending);
            } else {
                own->DrawDestinations(&world->mStations, nullptr);
            }
        }
    }
    for (TInteraction* effect : world->mInteractions) {
        effect->Draw();
    }
    TParty* held = world->mHeldParty;
    // The held party comes after the sorted objects and so lies above them, yet still inside the
    // shaken viewport. While it is picking seats it is not drawn here.
    if (world->mMouseMode == 1 && held && !held->IsPickingSeats()) {
        held->Draw(false, false);
    }
    if (shaking) {
        renderer->PopViewport();
    }
    // From here on the viewport is back to normal, so the foreground layers and both overlays do
    // not shake.
    for (TSimpleStation* station : world->mSimpleStations) {
        if (station->LayerExists("foreground")) {
            unsigned flags = station->mFlipped ? unsigned(TDrawSpec::kMirrorX) : 0u;
            station->GetLayerSuperSprite("foreground")->Draw(TDrawSpec(TVec2(), 1, 1, flags),
                                                             -1);
        }
    }
    if (TGameLuaAPI* api = TGameLuaAPI::GetInstance()) {
        api->DrawOverlays();
    }
    if (world->mRestaurant) {
        world->mRestaurant->DrawOverlay();
    }
    if (began) {
        renderer->End2d();
    }
}

// Draws at once and in a fixed order, before any sorted object, so everything depth-sorted can
// cover the counter, the dish cart and the bench.
void TGame::DrawBackgroundItems() {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    if (world->mCounter && world->mCounter->mBackground) {
        world->mCounter->Draw();
    }
    if (world->mDishCart) {
        world->mDishCart->Draw();
    }
    if (world->mBench && (world->DrawNewItems() || world->mState.mPrevStationFlags[kBenchFlag])) {
        world->mBench->Draw();
    }
}

// Nothing is drawn here: tables and joined tables are only appended to mSortedObjects, for
// SortAndDrawObjects to place by depth. The caller clears the vector first.
void TGame::DrawTables() {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    for (TTable* table : world->mTables) {
        world->mSortedObjects.push_back(table);
    }
    for (TJoinedTable* joined : world->mJoinedTables) {
        world->mSortedObjects.push_back(joined);
    }
}

void TGame::StartShake() {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    // Replayed steps make no sound, but the state below is still set, so that a replay arrives at
    // the same state as the first run.
    if (mShakeSound && !(gSettings && gSettings->mReplaying)) {
        mShakeSound->Play(false);
    }
    world->mState.mShaking = true;
    // The countdown is set to the full length, not added to, so a second shake during the first
    // one restarts it.
    world->mState.mShakeCountdown = world->mState.mShakeLength;
}

float TGame::FlashlightAlpha() {
    if (!mGameData) {
        return 1.0f;
    }
    // The fade depends on the game state and on the time since mGameOverStamp. Without a world the
    // light is fully opaque.
    return DrawRules::FlashlightAlpha(mGameData->mGameState,
                                      PlatformTimer() - mGameData->mState.mGameOverStamp);
}

// Draws the entertainer's notes and the score first, then the flashlight's darkness over them, and
// the ping and status texts last so that the darkness does not cover them.
void TGame::DrawUI() {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    if (world->mEntertainer) {
        world->mEntertainer->DrawNotes();
    }
    if (world->mScoreManager) {
        world->mScoreManager->Draw();
    }
    int state = world->mGameState;
    bool dark = state == kStatePlay || state == kStateIntroOpen || state == kStateIntroOut ||
                state == kStateLevelOverOpen;
    // Both pictures are needed: the light alone would leave the rest of the screen bright.
    if (dark && world->mLevelManager && world->mLevelManager->GetFlashLight() && mFlashlight &&
        mFlashlightFill) {
        int mx = world->mMousePoint.x;
        int my = world->mMousePoint.y;
        float alpha = FlashlightAlpha();
        mFlashlight->DrawSprite(float(mx), float(my), alpha, 1.0f, 0.0f, 0);
        TRect rects[4];
        // The light's picture covers only its own size around the mouse, so four rectangles are
        // computed from the same point and size and filled with the stretched fill picture. They
        // share the light's alpha, so all parts fade together.
        DrawRules::FlashlightRects(mx, my, int(mFlashlight->GetWidth()),
                                   int(mFlashlight->GetHeight()), rects);
        for (TRect const& rect : rects) {
            DrawStretched(mFlashlightFill.get(), rect, alpha);
        }
    }
    if (TSettings::CheatsEnabled() && gSettings && gSettings->MultiPlayerGame(false) &&
        mDebugText) {
        // The clock difference is cast to a signed number, so a remote clock that is ahead shows
        // as negative: 1000 here against 1040 there gives -40.
        mDebugText->SetText(str::getFormatted(
            "Ping: %04d<br>Game Time Difference: %04d", int(mEventManager.mPingTime),
            int(gSettings->mGameClock.GetTime() - mEventManager.mLastRemoteTime)));
        mDebugText->Draw(kPingRect, 1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
    }
    // A level read from its localised twin says so in place of the autopilot; the two blink
    // a second on, a second off.
    bool const even = (PlatformTimer() / kStatusBlinkMs) % 2 == 0;
    // A local level takes this branch in odd seconds too, so the autopilot text does not fill its
    // gaps.
    if (world->mLevelManager && world->mLevelManager->IsLocalLevel()) {
        if (even && mStatusText) {
            mStatusText->SetText(StringText("locallevel"));
            mStatusText->Draw(kStatusRect, 1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
        }
    } else if (mAutopilot && mStatusText && !even) {
        mStatusText->SetText(StringText("autopilot"));
        mStatusText->Draw(kStatusRect, 1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
    }
}

void TGame::DrawPostUI() {
    TGameData* world = mGameData;
    if (!world) {
        return;
    }
    // The tutorial comes before the notice text is checked, so it is drawn even when there is no
    // text object for the banners.
    world->mTutorial.Draw();
    TTextGraphic* notice = world->mNoticeText;
    if (!notice) {
        return;
    }
    auto banner = [&](char const* key, DrawRules::TBannerPlace const& place) {
        // A hidden banner returns before the shared text object is touched. All banners reuse that
        // one object, so each sets its text right before drawing it.
        if (!place.shown) {
            return;
        }
        notice->SetText(world->mOutlineOpen + StringText(key) + world->mOutlineClose);
        notice->Draw(place.rect, 1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
    };
    TGameData::TGameDataState const& st = world->mState;
    int mode = GameMode();
    if (mode == 0) {
        banner("expertscorestatus",
               DrawRules::BlinkingBanner(st.mNoticeTimers[1], kCareerBlink, kCareerSlideStart));
        banner("goalcompletedstatus",
               DrawRules::BlinkingBanner(st.mNoticeTimers[0], kCareerBlink, kCareerSlideStart));
        // This banner is steady and takes the whole screen as its box. An active tutorial
        // suppresses it.
        if (!world->mTutorial.IsActive() && st.mClosingIdleTime > 0 &&
            st.mClosingIdleTime < kClosingBannerSeconds) {
            DrawRules::TBannerPlace steady;
            steady.shown = true;
            steady.rect = TRect(0, 0, DrawRules::kScreenWidth, DrawRules::kScreenHeight);
            banner("closingtimestatus", steady);
        }
    }
    // The last-customer warning belongs to mode 1 and also needs a running timer and a game that
    // uses stars.
    if (mode == 1 && st.mNoticeTimers[2] > 0 && UseStars()) {
        banner("warninglastcustomerstatus",
               DrawRules::BlinkingBanner(st.mNoticeTimers[2], kLastStarBlink,
                                         kLastStarSlideStart));
    }
    // Checked outside the mode branches, so the end banner appears in every mode, and last, above
    // the others.
    if (world->mGameState == kStateGameOverText) {
        banner("endofgame", DrawRules::EndOfGameBanner(st.mStateTime));
    }
}

void TGame::UpdateUI(float dt) {
    TGameUI* hud = TWindow::GetCast<TGameUI>(GetChildWindow("gameui", -1));
    TGameData* world = mGameData;
    if (!hud || !world) {
        return;
    }
    int scores[2] = {0, 0};
    if (TScoreManager* manager = world->mScoreManager) {
        for (int player = 0; player < 2; ++player) {
            // The HUD shows what was earned in this level: a total of 1500 with 1200 at the
            // level's start gives 300. Without a score manager both stay 0.
            scores[player] =
                manager->mState.mScore[player] - manager->mState.mLevelStartScore[player];
        }
    }
    TLevelManager* levels = world->mLevelManager;
    // A missing level manager or missing settings count as 0, so the HUD is still updated.
    hud->Update(dt, scores[0], scores[1], levels ? levels->GetCurrentGoal() : 0,
                levels ? levels->GetCurrentExpert() : 0,
                gSettings ? gSettings->GetCurrentLevel() : 0, world->mState.mStars,
                world->mState.mLevelProgress);
    // A player without a waitress keeps an empty pointer, which is passed on to the HUD.
    boost::shared_ptr<TTexture> shots[TGameData::kNumPlayers];
    for (int player = 0; player < TGameData::kNumPlayers; ++player) {
        if (TYoz* yoz = world->mYoz[player]) {
            shots[player] = yoz->GetHeadShot();
        }
    }
    hud->SetHeadShots(shots[0], shots[1]);
}

void TGame::SetUINames(bool clear) {
    TGameUI* hud = TWindow::GetCast<TGameUI>(GetChildWindow("gameui", -1));
    if (!hud) {
        return;
    }
    if (clear) {
        // Clearing blanks both names without looking up either one.
        hud->SetNames("", "");
        return;
    }
    // Names are typed by players or come from data: shown as typed, never read as markup.
    str own = TTextGraphic::EscapeMarkup(GetUserName(false));
    str other = TTextGraphic::EscapeMarkup(GetUserName(true));
    // The HUD takes player 0's name first. If the local player is number 1, own and other are
    // swapped, so both machines show the names in the same order. Without a world the local player
    // counts as 0.
    if (!mGameData || mGameData->mLocalPlayer == 0) {
        hud->SetNames(own, other);
    } else {
        hud->SetNames(other, own);
    }
}

str TGame::GetUserNamePlayerNumber(int player) {
    int local = mGameData ? mGameData->mLocalPlayer : 0;
    // GetUserName takes true for the other player, so the number is compared with the local one.
    // If the local player is 1, player 0 gives true and player 1 gives false.
    return GetUserName(player != local);
}
