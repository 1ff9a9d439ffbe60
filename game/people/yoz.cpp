// The waitress: construction, reset, the play step with walking and arrival, her hands, her
// destination queue, power-ups and states, and her snapshot records.
#include "people/yoz.h"

#include <algorithm>
#include <cmath>

#include "base/color.h"
#include "base/debug.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "graphics/animated_sprite.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "levels/career_choices.h"
#include "levels/restaurant_settings.h"
#include "lua/lua_bind.h"
#include "lua/script.h"
#include "people/yoz_helper.h"
#include "people/yoz_refresh.h"
#include "platform/platform.h"
#include "people/ram_animation.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/game_lua_api.h"
#include "stations/station.h"

namespace {

char const kCameraSound[] = "audio/sfx/camera1.ogg";
char const kCameraFlash[] = "ui/camera_flash.anm";
char const kCheckmark[] = "ui/checkmark";
char const kSpeechBubble[] = "ui/bubbles/request_bubble";
char const kSpeechFont[] = "assets/fonts/default.mvec";
unsigned const kSpeechHeight = 21;
unsigned const kSpeechLines = 5;
unsigned const kSpeechFontSize = 10;
float const kDefaultSpeed = 300.0f;
float const kSpeechSeconds = 3.0f;
float const kCameraClickAt = 0.75f;
float const kIdleSeconds = 3.0f;
// The waitress hands her route over once her helper is this far behind or she is this near
// its end.
float const kFollowDistance = 40.0f;

TRestaurantSettings* Places() { return TRestaurantSettings::GetInstance(); }

str RestaurantFolder() { return gSettings ? gSettings->GetCurrentRestaurantFolder() : str(""); }

// The restaurant's own art of that format when its picture exists, else the common art.
str OwnOrCommon(char const* format, char const* common) {
    str own = str::getFormatted(format, RestaurantFolder().c_str());
    // The existence test needs the extension, but the name returned goes without it, like the
    // other texture names here.
    return TFile::Exists(own + ".png") ? own : str(common);
}

// A station's art name followed by the suffix; empty for a restaurant without the station.
str StationProp(TRestaurantSettings::ELocationSettings item, char const* suffix) {
    TRestaurantSettings* places = Places();
    str art = places ? places->GetStationAsset(item) : str("");
    return art.length() == 0 ? art : art + suffix;
}

// Each level may be missing, and a null result is fine for ValueText, which then reports the key
// as absent.
TXmlNode* GlobalsNode(TXmlNode* document) {
    TXmlNode* root = document ? document->GetChild("dataroot") : nullptr;
    return root ? root->GetChild("globals") : nullptr;
}

// When the key is missing, out is left untouched and the caller keeps its default.
bool ValueText(TXmlNode* globals, char const* key, str* out) {
    TXmlNode* node = globals ? globals->GetChild(key) : nullptr;
    if (!node) {
        return false;
    }
    *out = node->GetContent();
    return true;
}

// While steps are replayed the camera click is held back, though the pause that times it still
// runs.
bool Replaying() { return gSettings && gSettings->mReplaying; }

bool Contains(TStationList const* list, IStation* station) {
    return list && std::find(list->begin(), list->end(), station) != list->end();
}

}  // namespace

// Counting stops at four: a station that is in the list six times gives 4. A null list gives 0.
int countRepeats(IStation* station, TStationList const* list) {
    int count = 0;
    if (!list) {
        return 0;
    }
    for (IStation* entry : *list) {
        if (entry == station && ++count > 3) {
            break;
        }
    }
    return count;
}

// Construction and destruction.

TYoz::TYoz(TXmlNode* configuration, TGameData* world, bool unused, int player,
           bool opponentClothing)
    : mFoodStations(nullptr),
      mTables(nullptr),
      mFoodTray(new TFoodTray()),
      mRefreshTask(nullptr),
      mWorld(world),
      mPlayer(player),
      mCurrentFrame(-1),
      mHeadShotAnchor(35, 64),
      mSpeechText(nullptr) {
    (void)unused;
    // 1. The state record.
    mState.mPosition = GetStartLocation();
    mState.mOpponentClothing = opponentClothing;
    // 2. A helper outside two-player games, in restaurants that give one.
    TRestaurantSettings* settings = Places();
    bool twoPlayers = gSettings && gSettings->MultiPlayerGame(true);
    if (settings && settings->GetHelperMode() && !twoPlayers) {
        // The robot comes for its own helper type, and also for the second player of a world
        // whatever the type; otherwise the helper is a TGrandma.
        bool robot = settings->GetHelperType() == "yozbot" || (world && player == 1);
        if (robot) {
            mHelper.reset(new TYozHelper(true, player));
            if (world) {
                mHelper->SetModelConfig(world->mCareerChoices.mDocument.GetChild("choices"));
            }
            mHelper->ApplyClothing();
        } else {
            mHelper.reset(new TGrandma(true, player));
        }
        mHelper->SetLocation(mState.mPosition);
        // The helper's hands are counted into hers, so PickupItem can fill those slots and the
        // helper draws what lies beyond her own.
        mState.mActiveHands = kNormalHands + mHelper->GetExtraHands();
    }
    // 3.
    mCameraSound = TSound::Get(kCameraSound, true, 1000);
    if (!mCameraSound) {
        WriteDbg("Waitress: the camera sound \"%s\" did not load", kCameraSound);
    }
    LoadProps();
    // 4.
    TXmlNode* globals = GlobalsNode(configuration);
    str text;
    // The default goes in first, because a configuration without the key leaves it as it is.
    mState.mBaseSpeed = kDefaultSpeed;
    if (ValueText(globals, "waiterSpeed", &text)) {
        mState.mBaseSpeed = text.to_float();
    }
    if (ValueText(globals, "highchairboost", &text)) {
        mState.mHighChairBoost = text.to_int();
    }
    // 5.
    MakeHeadShotTexture();
    // 6.
    ApplyClothing();
    // 7.
    LoadSpeech();
    // 8.
    TRestaurantSettings* places = Places();
    // The career factor scales the configured speed and so must follow the reading above, which
    // overwrites it: 300 with a factor of 1.2 gives 360.
    mState.mBaseSpeed *= places ? places->GetCareerTuning(TRestaurantSettings::kYozSpeed) : 1.0f;
    // 9.
    mRefreshTask = new TYozRefresh(this);
    // The listener holds a raw pointer to this waitress; the destructor withdraws it before she
    // goes.
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->AdoptTextureRefreshListener(mRefreshTask);
    }
}

TYoz::~TYoz() {
    TTextGraphic::Destroy(mSpeechText);
    mSpeechText = nullptr;
    if (TPlatform* platform = TPlatform::GetInstance()) {
        // The platform has to let go of the listener before it is deleted, or it would be left
        // with a pointer to freed memory.
        platform->OrphanTextureRefreshListener(mRefreshTask);
    }
    delete mRefreshTask;
    mRefreshTask = nullptr;
    mHelper.reset();
}

void TYoz::LoadProps() {
    // Indexed by the kind of item. Food gets no name here, since PickupItem shows it through the
    // tray instead of a prop.
    str names[kNumCarryables];
    names[kCarryTicket] = "accessories/ticket";
    names[kCarryDishes] = OwnOrCommon("%sfurniture/dirty_dishes", "accessories/dirty_dishes");
    names[kCarryDrinks] = StationProp(TRestaurantSettings::kDrinkStation, "_cup");
    names[kCarryDessert] = StationProp(TRestaurantSettings::kDessertStation, "_prop");
    names[kCarryHighChair] =
        OwnOrCommon("%sfurniture/highchair_prop_a", "furniture/highchair_prop_a");
    names[kCarryMop] = OwnOrCommon("%sfurniture/mop_prop", "accessories/mop_prop");
    names[kCarrySnack] = StationProp(TRestaurantSettings::kSnackStation, "_prop");
    names[kCarryCamera] = "accessories/camera";
    str vase = RestaurantFolder() + "furniture/";
    names[kCarryFlowers] = TFile::Exists(vase + "flowervase.png") ? vase + "flowervase"
                                                                   : str("furniture/flowervase");
    for (int kind = 0; kind < kNumCarryables; ++kind) {
        if (names[kind].length() == 0) {
            continue;  // no art, or a station the restaurant does not have
        }
        mProps[kind] = TTexture::Get(names[kind], 0);
        if (!mProps[kind]) {
            WriteDbg("Waitress: the prop \"%s\" did not load; that item is not drawn",
                     names[kind].c_str());
        }
    }
    mCheckmark = TTexture::Get(kCheckmark, 0);
    if (!mCheckmark) {
        WriteDbg("Waitress: the checkmark \"%s\" did not load", kCheckmark);
    }
    mCameraFlash = TAnimatedSprite::Create(0);
    // A failed load is only logged. The sprite object stays, because PickupItem calls Play on it
    // whenever she takes the camera.
    if (!mCameraFlash->Init(kCameraFlash, "", "")) {
        WriteDbg("Waitress: the camera flash \"%s\" did not load; no flash is shown",
                 kCameraFlash);
    }
    if (gSettings) {
        mCameraFlash->SetClock(&gSettings->mGameClock);
    }
}

void TYoz::LoadSpeech() {
    mSpeechBubble = TTexture::Get(kSpeechBubble, 0);
    if (!mSpeechBubble) {
        WriteDbg("Waitress: the speech bubble \"%s\" did not load; she says nothing",
                 kSpeechBubble);
        return;
    }
    // The text is as wide as the bubble, so the bubble must load first. Without it mSpeechText
    // stays null, which TriggerSpeech checks.
    mSpeechText = TTextGraphic::Create("", mSpeechBubble->GetWidth(), kSpeechHeight,
                                       kSpeechLines, kSpeechFont, kSpeechFontSize,
                                       TColor(0, 0, 0, 1));
}

TVec2 TYoz::GetStartLocation() const {
    TRestaurantSettings* places = Places();
    if (!places) {
        return TVec2();
    }
    return places->GetLocation(mPlayer == 1 ? TRestaurantSettings::kYoz2
                                            : TRestaurantSettings::kYoz1,
                               0);
}

boost::shared_ptr<TTexture> TYoz::GetProp(ECarryables kind) const {
    // A kind outside the table gives an empty pointer, just as one whose art is missing does.
    return kind >= 0 && kind < kNumCarryables ? mProps[kind] : boost::shared_ptr<TTexture>();
}

// Life cycle.

void TYoz::Reset() {
    for (THandState& hand : mState.mHands) {
        ClearHand(hand);
    }
    mState.mPaused = false;
    mState.mPosition = GetStartLocation();
    if (mHelper) {
        mHelper->Reset();
        mHelper->SetLocation(mState.mPosition);
    }
    mState.mSpeedMultiplier = 1.0f;
    mState.mDashMultiplier = 0;
    mState.mDashTime = 0;
    // The number of active hands is not set here. With this time at 0 and the hands empty, the
    // next unpaused Update brings it back to the normal count.
    mState.mFourHandTime = 0;
    mState.mIdleTime = 0;
    mState.mSpeechTime = 0;
    mState.mFacing = kFacingDown;
    mState.mAtPodium = false;
    mState.mOnPhone = false;
    StartAnim("IdleForward");
    EmptyQueue();
    mPathfinder.Reset();
    // No station has a negative id for FindStation, so the first path after a reset tells no
    // station that she is leaving.
    mState.mCurrentStation = -1;
}

bool TYoz::Update(float dt, TStationList* stations, std::list<TEatingStation*>* tables,
                  TScoreManager* score, TTutorial* tutorial) {
    // 1. Paused: only the pause runs.
    if (mState.mPaused) {
        // The click sounds in the one step that crosses the mark: with 0.80 left and a step of 0.1
        // the time goes to 0.70 and it plays; the next step starts below 0.75 and does not.
        if (mState.mPauseTime >= kCameraClickAt && mState.mPauseTime - dt < kCameraClickAt &&
            !Replaying() && mCameraSound) {
            mCameraSound->Play(false);
        }
        mState.mPauseTime -= dt;
        if (mState.mPauseTime <= 0) {
            mState.mPaused = false;
            DropItem(mState.mPauseItem, -1, nullptr);
        }
        // Returning here makes everything below stand still during a pause: the dash, the four
        // hands, her walk, her helper and her speech.
        return false;
    }
    // 2.
    float speed = mState.mBaseSpeed * mState.mSpeedMultiplier;
    if (mState.mDashTime > 0) {
        // The step in which the dash runs out still gets the full boost, since the time is taken
        // off afterwards. 300 with a dash multiplier of 1.5 walks at 450.
        speed *= mState.mDashMultiplier;
        mState.mDashTime -= dt;
    }
    // 3. When the four hands run out she keeps them until she holds no more than two.
    if (mState.mFourHandTime > 0) {
        mState.mFourHandTime -= dt;
    } else {
        int held = 0;
        for (THandState const& hand : mState.mHands) {
            held += hand.mKind != kCarryNothing ? 1 : 0;
        }
        int limit = kNormalHands + HelperExtraHands();
        // Lowering the count any earlier would hide items: DropItem, CarryingItem and NumCarrying
        // look only at the first mActiveHands slots. For the same reason the loop above counts all
        // slots.
        if (held <= limit && mState.mActiveHands != limit) {
            mState.mActiveHands = limit;
            // What she drew herself of the third and fourth items is her helper's again.
            if (mHelper) {
                mHelper->SetupUpperAnim(true, HelperItemCount());
            }
        }
    }
    bool result = false;
    if (mDestinations.empty()) {
        // 4. Idle.
        bool playing = AnimationPlaying();
        if (playing || HasItem() || mState.mAtPodium || mState.mOnPhone) {
            // At the podium, once the current animation has ended, she takes the standing pose
            // that fits her hands.
            if (!playing && mState.mAtPodium) {
                SetupUpperAnim(true);
            }
        } else {
            mState.mIdleTime += dt;
            // The wait is 3 seconds for player 0 and 4 for player 1, so two waitresses left alone
            // together do not start at the same moment.
            if (mState.mIdleTime > kIdleSeconds + float(mPlayer)) {
                static char const* const idles[] = {"Idle1", "Idle2", "Idle3"};
                // The draw decides only which animation is shown; the facing and the time kept in
                // the state are the same for all three.
                StartAnim(idles[TSettings::NonLogicRandom() % 3]);
                // This is none of the four walking directions, so her first step counts as a turn
                // and replaces the idle animation at once.
                mState.mFacing = kFacingIdle;
                mState.mIdleTime = 0;
            }
        }
    } else {
        // 5. Walking.
        mState.mIdleTime = 0;
        TVec2 old = mState.mPosition;
        TVec2 moved = old;
        bool finished = mPathfinder.Update(old, &moved, dt, speed);
        // Her helper takes the route over once it is done, she is left behind, or the end is
        // near.
        if (mHelper && !mHelper->IsFollowing()) {
            TVec2 helper = mHelper->GetPosition();
            TVec2 end = mPathfinder.GetDestPoint();
            // Any one of the three is enough. With the helper at (100, 100) and her at (130, 130)
            // the distance is about 42, more than 40, so the route is handed over. IsFollowing
            // keeps it from being handed over again on later steps.
            if (finished || std::hypot(helper.x - old.x, helper.y - old.y) > kFollowDistance ||
                std::hypot(end.x - old.x, end.y - old.y) < kFollowDistance) {
                mHelper->FollowPath(mPathfinder);
            }
        }
        if (moved.x != old.x || moved.y != old.y) {
            // Movement up or down wins over sideways movement: a step of 3 to the right and 1 up
            // faces up. y grows down the screen.
            int facing = moved.y > old.y   ? kFacingDown
                         : moved.y < old.y ? kFacingUp
                         : moved.x < old.x ? kFacingLeft
                                           : kFacingRight;
            bool turned = facing != mState.mFacing;
            mState.mFacing = facing;
            // The walk is started only on a turn or after it has run out; doing it every step
            // would keep sending it back to its beginning.
            if (turned || !AnimationPlaying()) {
                SetupUpperAnim(false);
            }
            mState.mPosition = moved;
        }
        // Her new position is already stored, so the station she arrives at sees her on its
        // standing spot.
        if (finished) {
            Arrive(stations, score, tutorial, &result);
        }
    }
    // 6.
    if (mHelper) {
        // The helper gets the same speed, dash included, and can keep pace with her. It is updated
        // whether she walks or stands.
        mHelper->Update(dt, speed, HelperItemCount());
    }
    // 7. No more high chairs than the tables need.
    int chairs = NumCarrying(kCarryHighChair);
    int needed = 0;
    if (tables) {
        for (TEatingStation* table : *tables) {
            needed += table->HighChairsNeeded();
        }
    }
    // Carrying two chairs when the tables need one drops one. Without tables the need is 0 and all
    // of them go.
    while (chairs > needed && chairs >= 1) {
        DropItem(kCarryHighChair, -1, nullptr);
        --chairs;
    }
    // 8.
    if (mState.mSpeechTime > 0) {
        mState.mSpeechTime -= dt;
    }
    return result;
}

void TYoz::Arrive(TStationList* stations, TScoreManager* score, TTutorial* tutorial,
                  bool* result) {
    // This is a copy, because pop_front destroys the entry while its station and detail are still
    // needed.
    TDestination front = mDestinations.front();
    if (ValidStation(front.mStation, stations)) {
        // The station is recorded and the visit taken off the queue before the station is told, so
        // its handler finds only the visits still to come.
        mState.mCurrentStation = front.mStation->GetStationId();
        mDestinations.pop_front();
        // A station that answers false cancels all the visits still queued.
        if (!front.mStation->ArrivedAtStation(this, score, tutorial, front.mDetail)) {
            EmptyQueue();
        }
    } else {
        EmptyQueue();
    }
    if (!mDestinations.empty()) {
        *result = true;
        IStation* next = mDestinations.front().mStation;
        if (ValidStation(next, stations)) {
            // The path is started first and tells the current station she is leaving; only then
            // does its OnEnter run. A last stop, with nothing queued after it, does not get here
            // and goes to Rest.
            StartPathTo(next, stations);
            RunOnEnter(mState.mCurrentStation);
            return;
        }
        // An entry no longer in the lists stays until the next step, whose arrival clears it.
    }
    Rest();
}

// Chooses how she stands after her last visit. The phone comes first, then a podium animation
// already showing, then the items in her hands; only with empty hands does she play the change to
// idle.
void TYoz::Rest() {
    mState.mFacing = kFacingDown;
    if (mState.mOnPhone) {
        return;
    }
    if (mState.mAtPodium && mCurrentAnim == "Podium") {
        return;
    }
    if (HasItem()) {
        SetupUpperAnim(true);
    } else {
        StartAnim("TransToIdleForwardUpper");
    }
}

void TYoz::RunOnEnter(int stationId) {
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    TScript* script = api ? api->GetScript() : nullptr;
    if (!script || stationId < 0) {
        return;
    }
    lua_State* L = script->GetState();
    // The branches below leave different numbers of values behind, so the height is kept here and
    // restored at the end, whichever way was taken.
    int top = lua_gettop(L);
    bool outOfMemory = false;
    // Six is the deepest this gets: the stations table, the station, its handler, the station
    // again as an argument, the yozs table and the key.
    lua_checkstack(L, 6);
    // stations[id]:OnEnter(yozs[player + 1]), only when the station has a handler.
    lua_getglobal(L, "stations");
    // Each value is checked before it is indexed, because indexing a nil in Lua raises an error.
    if (lua_istable(L, -1)) {
        lua_pushnumber(L, lua_Number(stationId));
        lua_gettable(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "OnEnter");
            lua_gettable(L, -2);
            if (lua_isfunction(L, -1)) {
                // The station goes in as the first argument, which is what the colon call gives a
                // handler as self.
                lua_pushvalue(L, -2);
                lua_getglobal(L, "yozs");
                if (lua_istable(L, -1)) {
                    // Lua counts from 1, so player 0 is yozs[1].
                    lua_pushnumber(L, lua_Number(mPlayer + 1));
                    lua_gettable(L, -2);
                    lua_remove(L, -2);
                } else {
                    lua_pop(L, 1);
                    // The nil takes the place of the waitress, so the handler still gets the two
                    // arguments RunFunction is told about.
                    lua_pushnil(L);
                }
                outOfMemory = script->RunFunction(2, 0) == LUA_ERRMEM;
            }
        }
    }
    lua_settop(L, top);
    // With nothing of it left on the stack, so that its garbage can go.
    if (outOfMemory) {
        api->StopStation(stationId);
    }
}

// She sorts a little lower on the screen than she stands: at y 200 her value is 210.
int TYoz::GetSortValue() { return int(mState.mPosition.y + 10.0f); }

// Snapshots.

void TYoz::SaveState(TStateList& records) const {
    // The order is the format: state, path, number of visits, then the visits. RestoreState reads
    // them back in the same order, so a change here needs the same change there.
    SaveStateRecord(records, mState);
    mPathfinder.SaveState(records);
    SaveStateRecord(records, int32_t(mDestinations.size()));
    for (TDestination const& entry : mDestinations) {
        TSavedDestination saved;
        // Stations are saved by id, since a pointer could not be looked up again in a restored
        // world. An entry without a station is written as 0.
        saved.mStationId = entry.mStation ? entry.mStation->GetStationId() : 0;
        saved.mDetail = entry.mDetail;
        SaveStateRecord(records, saved);
    }
}

// Reads what SaveState wrote, and gives false as soon as a record is missing. What was read up to
// then stays applied, so after false she holds a mix of old and restored state.
bool TYoz::RestoreState(TStateCursor& at) {
    TYozState const* state = at.ReadOne<TYozState>();
    if (!state) {
        return false;
    }
    mState = *state;
    if (!mPathfinder.RestoreState(at)) {
        return false;
    }
    int32_t const* count = at.ReadOne<int32_t>();
    if (!count) {
        return false;
    }
    // The old queue must go first, or the restored visits would be added behind it.
    EmptyQueue();
    for (int32_t i = 0; i < *count; ++i) {
        TSavedDestination const* saved = at.ReadOne<TSavedDestination>();
        if (!saved) {
            return false;
        }
        IStation* station = mWorld ? mWorld->FindStation(saved->mStationId) : nullptr;
        if (!station) {
            WriteDbg("Waitress: the queued station %d is gone; its visit is dropped",
                     int(saved->mStationId));
            // The record of a lost station has still been read, so the ones after it stay in step.
            continue;
        }
        TDestination entry;
        entry.mStation = station;
        entry.mDetail = saved->mDetail;
        // The entry goes straight into the queue. AddDestination would start a new path over the
        // restored one and tell her station that she is leaving.
        mDestinations.push_back(entry);
    }
    return true;
}

// Hands.

void TYoz::SetTableType(bool splitTables) {
    mState.mTableTypeFlag = splitTables;
    if (mHelper) {
        mHelper->SetTableType(splitTables);
    }
}

int TYoz::HelperExtraHands() const { return mHelper ? mHelper->GetExtraHands() : 0; }

int TYoz::UsableHands() const {
    // Once the four hands have run out, new items are limited to the normal count at once, while
    // mActiveHands still covers what she already holds. At exactly 0, as after Reset, mActiveHands
    // decides.
    return mState.mFourHandTime < 0 ? kNormalHands + HelperExtraHands() : mState.mActiveHands;
}

void TYoz::ClearHand(THandState& hand) { hand = THandState(); }

bool TYoz::PickupItem(ECarryables kind, int param, int extra) {
    // The cap keeps the index inside mHands, whatever a helper adds to the count.
    int usable = std::min(UsableHands(), kNumHands);
    for (int i = 0; i < usable; ++i) {
        THandState& hand = mState.mHands[i];
        if (hand.mKind != kCarryNothing) {
            continue;
        }
        // The first free slot is taken and DropItem closes gaps, so the items stay packed from
        // slot 0. The helper functions below rely on that when they split the row.
        hand.mKind = kind;
        hand.mParam = param;
        hand.mExtra = extra;
        // The kind must be set before this, because the pose is chosen by counting the filled
        // hands.
        SetupUpperAnim(true);
        if (mHelper) {
            mHelper->SetupUpperAnim(true, HelperItemCount());
        }
        hand.mProp = GetProp(kind).get();
        if (kind == kCarryCamera) {
            hand.mAnimation = mCameraFlash.get();
            mCameraFlash->Play("DoAnim");
        }
        if (kind == kCarryFood) {
            hand.mTray = mFoodTray.get();
        }
        return true;
    }
    return false;
}

// Drops the first item of that kind and returns its param, or -1 when she has none. A param of -1
// matches any item of the kind. The item's extra value is handed out only when the caller passes a
// place for it.
int TYoz::DropItem(ECarryables kind, int param, int* extra) {
    if (kind == kCarryNothing) {
        return -1;  // a pause without an item
    }
    // This looks at mActiveHands rather than UsableHands, so that items kept after the four hands
    // ran out can still be put down.
    int active = std::min(int(mState.mActiveHands), kNumHands);
    for (int i = 0; i < active; ++i) {
        THandState& hand = mState.mHands[i];
        if (hand.mKind != kind || (param != -1 && hand.mParam != param)) {
            continue;
        }
        int found = hand.mParam;
        if (extra) {
            *extra = hand.mExtra;
        }
        // The later items move up one slot: ticket, dishes, drinks becomes dishes, drinks when the
        // ticket goes. The last active slot is then cleared, as its item now also sits one slot
        // earlier.
        for (int j = i; j + 1 < active; ++j) {
            mState.mHands[j] = mState.mHands[j + 1];
        }
        ClearHand(mState.mHands[active - 1]);
        SetupUpperAnim(true);
        if (mHelper) {
            mHelper->SetupUpperAnim(true, HelperItemCount());
        }
        return found;
    }
    return -1;
}

bool TYoz::CarryingItem(ECarryables kind, int param) const {
    int active = std::min(int(mState.mActiveHands), kNumHands);
    for (int i = 0; i < active; ++i) {
        THandState const& hand = mState.mHands[i];
        if (hand.mKind == kind && (param == -1 || hand.mParam == param)) {
            return true;
        }
    }
    return false;
}

int TYoz::NumCarrying(ECarryables kind) const {
    int count = 0;
    int active = std::min(int(mState.mActiveHands), kNumHands);
    for (int i = 0; i < active; ++i) {
        count += mState.mHands[i].mKind == kind ? 1 : 0;
    }
    return count;
}

int TYoz::NumActiveHands() const {
    int count = 0;
    int active = std::min(int(mState.mActiveHands), kNumHands);
    for (int i = 0; i < active; ++i) {
        count += mState.mHands[i].mKind != kCarryNothing ? 1 : 0;
    }
    return count;
}

bool TYoz::HasItem() const { return NumActiveHands() > 0; }

// Counts the items beyond the normal hands, whoever draws them. HelperItemCount instead leaves out
// all that she draws herself: with the four hands running and three items held, this gives 1 and
// HelperItemCount gives 0.
int TYoz::NumHelperHands() const { return std::max(0, NumActiveHands() - kNormalHands); }

TYoz::THandState* TYoz::HelperHandStates() {
    return NumActiveHands() > kNormalHands ? &mState.mHands[kNormalHands] : nullptr;
}

int TYoz::HelperItemCount() const {
    return std::max(0, NumActiveHands() - OwnDrawnHands());
}

TYoz::THandState* TYoz::HelperItemSlots() {
    // The helper's items start right behind hers, so this points into her own array; dropping an
    // item shifts what is found there.
    return HelperItemCount() > 0 ? &mState.mHands[OwnDrawnHands()] : nullptr;
}

int TYoz::OwnDrawnHands() const {
    // Both ways of setting mActiveHands add the helper's hands, so taking them off leaves her own
    // share, normal or four.
    return std::max(0, std::min(int(mState.mActiveHands) - HelperExtraHands(), kNumHands));
}

// She keeps the mop while any table still has a spill and puts it down only when none is left.
void TYoz::UseMop() {
    if (mTables) {
        for (TEatingStation* table : *mTables) {
            if (table->mState.mSpilled) {
                return;
            }
        }
    }
    DropItem(kCarryMop, -1, nullptr);
}

// Destinations.

void TYoz::StartPathTo(IStation* station, TStationList* stations) {
    TPoint spot = OffsetStandPoint(station->GetStandingSpot());
    mPathfinder.Start(mState.mPosition, TVec2(float(spot.x), float(spot.y)));
    if (mHelper) {
        mHelper->NewPathAvailable();
    }
    // The station she is at is told after the new path has begun. mCurrentStation itself is not
    // changed here and keeps its id while she walks.
    if (IStation* leaving = FindStation(mState.mCurrentStation, stations)) {
        leaving->LeavingStation(this);
    }
}

void TYoz::AddDestination(IStation* station, TStationList* stations, unsigned char detail) {
    if (!station) {
        return;
    }
    // Only the first visit starts a walk. Later ones wait in the queue, and Arrive starts the next
    // path when the one before is done. The same station may be queued more than once.
    if (mDestinations.empty()) {
        StartPathTo(station, stations);
    }
    TDestination entry;
    entry.mStation = station;
    entry.mDetail = detail;
    mDestinations.push_back(entry);
}

void TYoz::DropGoneDestinations(TStationList* stations) {
    if (mDestinations.empty()) {
        return;
    }
    // This must be known before the removal, since afterwards the front may be a different entry.
    bool const frontGone = !ValidStation(mDestinations.front().mStation, stations);
    mDestinations.remove_if(
        [&](TDestination const& entry) { return !ValidStation(entry.mStation, stations); });
    // Her path leads to the front entry, so losing a later one changes nothing. With A, B, C
    // queued, losing B lets her walk on to A, while losing A sends her to B from where she is.
    if (!frontGone) {
        return;
    }
    if (mDestinations.empty()) {
        Rest();
    } else {
        StartPathTo(mDestinations.front().mStation, stations);
    }
}

IStation* TYoz::GetNextDestination() const {
    return mDestinations.empty() ? nullptr : mDestinations.front().mStation;
}

bool TYoz::IsStationQueued(IStation* station) const {
    for (TDestination const& entry : mDestinations) {
        if (entry.mStation == station) {
            return true;
        }
    }
    return false;
}

IStation* TYoz::FindStation(int id, TStationList* stations) const {
    // Negative ids stand for no station, such as the -1 set by Reset.
    if (id < 0) {
        return nullptr;
    }
    if (stations) {
        for (IStation* station : *stations) {
            if (station->GetStationId() == id) {
                return station;
            }
        }
    }
    if (mFoodStations) {
        for (TFoodStation* station : *mFoodStations) {
            if (station->GetStationId() == id) {
                return station;
            }
        }
    }
    return nullptr;
}

// Only pointers are compared and the station itself is not touched, so this may be asked about one
// that no longer exists.
bool TYoz::ValidStation(IStation* station, TStationList* stations) const {
    if (!station) {
        return false;
    }
    if (Contains(stations, station)) {
        return true;
    }
    return mFoodStations && std::find(mFoodStations->begin(), mFoodStations->end(), station) !=
                                mFoodStations->end();
}

void TYoz::ResetTables() {
    // At the podium she keeps her station; anywhere else it is forgotten, so her next path tells
    // no station that she is leaving.
    if (!mState.mAtPodium) {
        mState.mCurrentStation = -1;
    }
}

TPoint TYoz::OffsetStandPoint(TPoint point) const {
    // The second player stands one grid cell up and to the left, so two waitresses at one station
    // do not cover each other. With a cell of 20, (200, 300) becomes (180, 280).
    if (mPlayer == 1) {
        point.x -= TPathfinder::GridSize();
        point.y -= TPathfinder::GridSize();
    }
    return point;
}

// Power-ups and states.

void TYoz::EatDashBar(float multiplier, float seconds) {
    // A second bar replaces the running dash; neither the multiplier nor the time adds up.
    mState.mDashMultiplier = multiplier;
    mState.mDashTime = seconds;
}

void TYoz::Get4HandPower(float seconds) {
    mState.mFourHandTime = seconds;
    // The hands are there at once, without waiting for the next step. Update takes them back after
    // the time is over.
    mState.mActiveHands = kFourHands + HelperExtraHands();
    // She draws the third and fourth items herself now.
    if (mHelper) {
        mHelper->SetupUpperAnim(true, HelperItemCount());
    }
}

void TYoz::PauseMotion(float seconds, ECarryables item) {
    // Update counts the pause down and drops the item when it ends. The camera click needs a pause
    // of at least 0.75 seconds, since a shorter one starts below its mark.
    mState.mPaused = true;
    mState.mPauseTime = seconds;
    mState.mPauseItem = item;
}

void TYoz::AtPodium(bool atPodium, bool animate) {
    if (animate && atPodium) {
        if (!(AnimationPlaying() && mCurrentAnim == "Podium")) {
            StartAnim("Podium");
        }
    } else if (animate && mState.mAtPodium) {
        SetupUpperAnim(true);
    }
    // The flag is written last because the branch above needs its old value: she changes her pose
    // on leaving only if she was at the podium. Without animate only the flag changes.
    mState.mAtPodium = atPodium;
}

void TYoz::StopPodiumAnim() { StartAnim("PodiumDone"); }

void TYoz::TalkingOnPhone(bool talking) {
    // Only a change of state starts an animation, so repeated calls with the same value do not
    // restart it.
    if (talking && !mState.mOnPhone) {
        StartAnim("Phone");
    } else if (!talking && mState.mOnPhone) {
        SetupUpperAnim(true);
    }
    mState.mOnPhone = talking;
}

void TYoz::TriggerSpeech(str text) {
    if (mSpeechText) {
        mSpeechText->SetText(text);
    }
    mState.mSpeechTime = kSpeechSeconds;
}

// Animation.

void TYoz::StartAnim(str name) {
    // The name is kept even when the doll has no base, as Rest and AtPodium compare it to see
    // whether she is in the podium animation.
    mCurrentAnim = name;
    if (boost::shared_ptr<TRamAnimation> base = mDoll.GetBase()) {
        base->Play(name);
    }
}

bool TYoz::AnimationPlaying() {
    boost::shared_ptr<TRamAnimation> base = mDoll.GetBase();
    return base && base->IsPlaying(0);
}

void TYoz::SetupUpperAnim(bool standing) {
    // There are poses for none, one and two items; with three or four she uses the two-hand pose.
    int n = std::min(NumActiveHands(), 2);
    if (standing) {
        static char const* const poses[] = {"IdleForward", "OneHandForward", "TwoHandForward"};
        StartAnim(poses[n]);
        return;
    }
    static char const* const hands[] = {"", "OneHand", "TwoHand"};
    char const* walk = nullptr;
    switch (mState.mFacing) {
        case kFacingDown:
            walk = "WalkForward";
            break;
        case kFacingLeft:
        case kFacingRight:
            walk = "WalkSideways";
            break;
        case kFacingUp:
            walk = "WalkBackward";
            break;
        default:
            // With the idle facing there is no walk to choose, so the current animation goes on.
            return;
    }
    // The parts join into names such as "TwoHandWalkSideways", or plain "WalkForward" with empty
    // hands. Left and right share one name.
    StartAnim(str(hands[n]) + walk);
}
