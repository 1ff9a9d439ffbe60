/*
 * Runs the effects that spread from a table to other parties: rings that grow (TNoiseRing,
 * TSpeakerNoise) and tokens that fly to one chosen table (TFlirtNoise, TCelebrityNoise). The rings
 * share Grow and EndOfWave and affect parties in their second wave only. The tokens get their
 * target from FindTarget before they are made, then share StepToken and Travel until they arrive.
 * An Update that returns false ends the effect. A snapshot holds the base's mInfo followed by the
 * class's mState, and CreateFromId supplies the empty object that RestoreState fills.
 */
#include "people/interaction.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "base/debug.h"
#include "files/asset.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/texture.h"
#include "particles/lua_particle_system.h"
#include "people/fireplace_warmth.h"
#include "people/party.h"
#include "play/game_data.h"
#include "play/score_manager.h"
#include "profile/settings.h"
#include "stations/eating_station.h"

namespace {

char const* const kRingTexture = "ui/noisering";
char const* const kSmoochAnimation = "ui/smooch.anm";
char const* const kHeartTexture = "accessories/heart1";
char const* const kRestoredHeartTexture = "ui/flirtnoise";
char const* const kCelebrityEffect = "fx/celebrity.lua";
// Indexed by the result of Direction, so the order has to stay left, right, up, down.
char const* const kFlirtEffects[4] = {"fx/flirtleft.lua", "fx/flirtright.lua", "fx/flirtup.lua",
                                      "fx/flirtdown.lua"};
float const kRingSpeed = 200.0f;
float const kArcSpacing = 15.0f;
// Radians in one degree, pi / 180.
float const kDegrees = 0.017453292f;
float const kPi = 3.14159265f;

// A static inside the function exists as soon as the first ClassId() registers a factory, even if
// that happens while other globals are still being set up.
std::map<int, TInteractionFactory>& Factories() {
    static std::map<int, TInteractionFactory> factories;
    return factories;
}

// Each call advances the shared generator, so adding, dropping or reordering a draw changes every
// later result. Without settings it gives 0.
unsigned GameplayDraw() { return gSettings ? gSettings->mRandom.Rand32() : 0; }

// Left and top inclusive.
bool BoxHolds(TRect const& box, TVec2 const& p) {
    // The fraction is cut off before the test: a box from 100 to 200 holds 100 and 199.9, but not
    // 200.
    int x = int(p.x);
    int y = int(p.y);
    return box.left <= x && x < box.right && box.top <= y && y < box.bottom;
}

// Tests the four tips of a cross around c, not the area between them. With a reach of 150, a box
// that spans 50 to 100 to the right of c is not hit, while one that spans 120 to 180 at the height
// of c is.
bool BoxHoldsReach(TRect const& box, TVec2 const& c, int xReach, int yReach) {
    return BoxHolds(box, TVec2(c.x + float(xReach), c.y)) ||
           BoxHolds(box, TVec2(c.x - float(xReach), c.y)) ||
           BoxHolds(box, TVec2(c.x, c.y + float(yReach))) ||
           BoxHolds(box, TVec2(c.x, c.y - float(yReach)));
}

// Gives 0 for left, 1 for right, 2 for up and 3 for down, seen from a. The longer axis decides and
// a tie goes to the horizontal one; y grows downwards. From (0, 0), the point (30, -40) gives 2
// and (40, -40) gives 1.
int Direction(TPoint const& a, TPoint const& b) {
    if (std::abs(b.y - a.y) <= std::abs(b.x - a.x)) {
        return a.x < b.x ? 1 : 0;
    }
    return a.y < b.y ? 3 : 2;
}

// Tokens store ids instead of pointers so that their state can be saved and restored; this turns
// an id back into a table, or null when the list no longer has it.
TEatingStation* TableById(TTableList& tables, int32_t id) {
    for (TEatingStation* table : tables) {
        if (table && int32_t(table->GetStationId()) == id) {
            return table;
        }
    }
    return nullptr;
}

bool Ignored(TEatingStation* table, TVec2 const& centre) {
    TPoint at = table->GetLocation();
    // A table exactly at the centre counts as the source of the noise. The comparison has no
    // tolerance, so an effect has to be placed at the table's very location for that table to be
    // left out. The null test has to come before IgnoreNoise.
    return (float(at.x) == centre.x && float(at.y) == centre.y) || !table->mParty ||
           table->mParty->IgnoreNoise();
}

// The (skip + 1)-th table in list order that the search's reach finds, or the last one found.
TEatingStation* FindTarget(TEatingStation* own, TTableList& tables, TVec2 const& centre,
                           float xRange, float yRange, float scale, int direction, bool flirt) {
    // own needs a party here; CheckForFlirt and CheckForNoise both make sure of it before they
    // call.
    int const ownKind = own->mParty->mType.interaction;
    // From 0 to 3, drawn once per search before the loop, so the generator advances by the same
    // amount whether or not a table is found.
    int const skip = int(GameplayDraw() & 3);
    int const xReach = int(xRange);
    int const yReach = int(yRange * scale);
    TEatingStation* candidate = nullptr;
    int matches = 0;
    for (TEatingStation* table : tables) {
        if (table == own || !table || !table->mParty) {
            continue;
        }
        int kind = table->mParty->mType.interaction;
        // A flirt needs a party of kind 4 and one of kind 5, either way round. Without flirt,
        // kinds 3 and 7 are passed over: they are the ones CheckForNoise lets send a token.
        if (flirt ? !((ownKind == 4 && kind == 5) || (ownKind == 5 && kind == 4))
                  : (kind == 3 || kind == 7)) {
            continue;
        }
        // A direction of -1 accepts tables on every side.
        if (direction != -1 && Direction(own->GetLocation(), table->GetLocation()) != direction) {
            continue;
        }
        bool match = BoxHoldsReach(table->BoundingBox(), centre, xReach, yReach);
        // A flirt also works in reverse: the reach around the other table's noise location may
        // touch the box of own.
        if (!match && flirt) {
            TPoint spot = table->GetNoiseLocation();
            match = BoxHoldsReach(own->BoundingBox(), TVec2(float(spot.x), float(spot.y)),
                                  xReach, yReach);
        }
        if (!match) {
            continue;
        }
        // Overwritten by each match, so a short list still gives a result. With skip 2, the
        // matches A, B, C, D give C, while A, B alone run to the end of the list and give B.
        candidate = table;
        if (matches++ == skip) {
            break;
        }
    }
    return candidate;
}

int TokenDirection(TTokenState const& s, TTableList& tables) {
    TEatingStation* origin = TableById(tables, s.mOriginTable);
    TEatingStation* target = TableById(tables, s.mTargetTable);
    // Without both tables there is no direction; callers have to check for -1 before they use it
    // as an index.
    if (!origin || !target) {
        return -1;
    }
    return Direction(origin->GetLocation(), target->GetLocation());
}

void SetToken(TTokenState& s, int originParty, int targetParty, int originTable,
              int targetTable, bool chained, int player) {
    s.mOriginParty = originParty;
    s.mTargetParty = targetParty;
    s.mOriginTable = originTable;
    s.mTargetTable = targetTable;
    s.mChained = chained;
    s.mPlayer = player;
}

// kTravelling keeps the effect alive, kGone ends it without a reward, and kArrived lets the caller
// pay out before it ends.
enum ETravel { kTravelling, kGone, kArrived };

// Moves the token along one axis towards its target table; on arrival *origin and *target
// are the two tables.
ETravel Travel(TTokenState& s, TVec2 const& centre, float dt, TTableList& tables,
               TEatingStation** origin, TEatingStation** target) {
    *target = TableById(tables, s.mTargetTable);
    *origin = TableById(tables, s.mOriginTable);
    // The ids are compared as well as the presence of a party: if a new party has taken the seat
    // while the token flies, the token ends instead of rewarding strangers.
    if (!*target || !*origin || !(*target)->mParty || !(*origin)->mParty ||
        int32_t((*target)->mParty->mState.mId) != s.mTargetParty ||
        int32_t((*origin)->mParty->mState.mId) != s.mOriginParty) {
        return kGone;
    }
    TPoint to = (*target)->GetLocation();
    // Measured from the fixed start of the token, not from where it has got to, so the full
    // distance stays the same while f rises.
    int dx = to.x - int(centre.x);
    int dy = to.y - int(centre.y);
    bool alongX = std::abs(dy) <= std::abs(dx);
    s.mTravelTime += dt;
    // The flight takes one second whatever the distance. With dx = -300 and 0.25 s travelled, f is
    // 0.25 and mOffsetX is -75.
    float f = std::min(s.mTravelTime, 1.0f);
    s.mOffsetX = alongX ? float(std::abs(dx)) * f * (dx < 0 ? -1.0f : 1.0f) : 0.0f;
    s.mOffsetY = alongX ? 0.0f : float(std::abs(dy)) * f * (dy < 0 ? -1.0f : 1.0f);
    return f < 1.0f ? kTravelling : kArrived;
}

void ScoreArrival(TTokenState const& s, TEatingStation* target, TScoreManager* score,
                  TScoreManager::eScoreAction action) {
    // CheckForFlirt and CheckForNoise mark a token as chained when they are given a direction; the
    // others still bring their heart but score nothing.
    if (!s.mChained || !score) {
        return;
    }
    // A table with a zone credits that zone's player, any other table the player stored in the
    // token.
    int player = target->mState.mZoned && target->mState.mZone >= 0 ? target->mState.mZone
                                                                      : s.mPlayer;
    TPoint at = target->GetLocation();
    score->ScoreNonChainingAction(player, action, float(at.x), float(at.y));
}

// Loads the token's particles; null when the effect is missing.
TLuaParticleSystem* LoadParticles(char const* effect) {
    // On success the object belongs to the caller; the tokens delete it in their destructors and
    // on a restore.
    TLuaParticleSystem* particles = new TLuaParticleSystem(nullptr);
    if (particles->Init(effect)) {
        return particles;
    }
    // Shared by all effect names, so the log gets one line per process and not one per token.
    static bool reported = false;
    if (!reported) {
        reported = true;
        WriteDbg("Interaction: the effect \"%s\" is missing; tokens fly without particles",
                 effect);
    }
    delete particles;
    return nullptr;
}

// Copies only when a record was read, so on failure the old value stays.
template <class T>
bool ReadInto(TStateCursor& at, T* into) {
    T const* saved = at.ReadOne<T>();
    if (!saved) {
        return false;
    }
    *into = *saved;
    return true;
}

// A ring's growth for one update: 200 px/s on a regular frame, halfway from the held radius on
// the frame between, limited to the range, fading over its last 20 %. Gives the radius before
// and whether the frame was a regular one.
template <class Flag>
bool Grow(float dt, float range, float* time, float* radius, float* held, Flag* inBetween,
          float* alpha, float* r0) {
    *time += dt;
    *r0 = *radius;
    // Regular frames and frames between take turns, and time adds up on both.
    bool const regular = !*inBetween;
    // A regular radius comes from the total time of the wave, not from the last radius: with a
    // range of 300, 0.5 s gives 100. The frame between steps back to the middle of the last
    // growth, so 90 before and 100 after give 95. That is why callers test tables on regular
    // frames only.
    if (regular) {
        *held = *r0;
        *radius = *time / (range / kRingSpeed) * range;
    } else {
        *radius = *held + (*r0 - *held) * 0.5f;
    }
    *inBetween = !*inBetween;
    *radius = std::min(*radius, range);
    // With a range of 200 and a radius of 180 the ratio is 0.9 and alpha is 0.5. The range has to
    // be above 0, which both callers check first.
    float const ratio = *radius / range;
    *alpha = ratio >= 0.8f ? 1.0f - (ratio - 0.8f) / 0.2f : 1.0f;
    return regular;
}

// At full size the first wave starts again from the centre (true); the second one ends.
template <class Flag>
bool EndOfWave(float range, int32_t* wave, float* time, float* radius, float* held,
               Flag* inBetween) {
    // Grow has already cut the radius to the range, so full size means equal to it.
    if (*radius < range) {
        return true;
    }
    // Clearing the flag as well makes the second wave open with a regular frame, exactly like the
    // first.
    if (*wave == 0) {
        *wave = 1;
        *time = 0;
        *inBetween = 0;
        *radius = *held = 0;
        return true;
    }
    return false;
}

// A token's update up to its arrival: the particles loaded on the first update (effect null
// for none) and advanced, then the travel. A replay draws nothing, so the particles, a Lua
// state each, wait for the first update after it.
ETravel StepToken(TTokenState& s, TVec2 const& centre, float dt, TTableList& tables,
                  bool* started, TLuaParticleSystem** particles, char const* effect,
                  TEatingStation** origin, TEatingStation** target) {
    // The flag is set whether or not the load succeeds, so a missing effect is not looked for
    // again on every update.
    if (!*started && !(gSettings && gSettings->mReplaying)) {
        *started = true;
        if (effect) {
            *particles = LoadParticles(effect);
        }
    }
    // The particles take whole milliseconds: a dt of 0.0167 passes 16.
    if (*particles) {
        (*particles)->Update(int(dt * 1000));
    }
    // A zero step must not report an arrival, because origin and target are filled in only by
    // Travel.
    if (dt <= 0) {
        return kTravelling;
    }
    return Travel(s, centre, dt, tables, origin, target);
}

// The particles are not part of the record: the next update loads them again.
template <class T>
bool RestoreToken(TStateCursor& at, T* state, bool* started, TLuaParticleSystem** particles) {
    *started = false;
    // Cleared after the delete, so neither the destructor nor the next update touches the old
    // object. Deleting null does nothing.
    delete *particles;
    *particles = nullptr;
    return ReadInto(at, state);
}

// Arcs every 15 pixels from the radius inwards, each facing outwards along the angle.
void DrawArcs(TTexture* texture, TVec2 const& centre, TVec2 const& side, float radius,
              float alpha, float angle) {
    // The height is the divisor of the scale below.
    if (!texture || texture->GetHeight() == 0) {
        return;
    }
    float const height = float(texture->GetHeight());
    // A radius of 40 gives arcs at 40, 25 and 10. Each is scaled by its distance over the
    // picture's height, so at 60 a picture 30 pixels high is drawn at twice its size.
    for (float d = radius; d > 0; d -= kArcSpacing) {
        TVec2 at = centre + side * d;
        texture->DrawSprite(at.x, at.y, alpha, d / height, angle, 0);
    }
}

}  // namespace

// Class identity.

int qzNewInteractionClassId(TInteractionFactory factory) {
    // Each ClassId() calls this from a function static, so it runs once per class and the id stays
    // the same for the rest of the process.
    int id = qzNewClassId();
    Factories()[id] = factory;
    return id;
}

// These factories give objects in their default state, owned by the caller.
TInteraction* TInteractionDynamicCreate() { return new TInteraction(); }
TInteraction* TNoiseRingDynamicCreate() { return new TNoiseRing(); }
TInteraction* TFlirtNoiseDynamicCreate() { return new TFlirtNoise(); }
TInteraction* TCelebrityNoiseDynamicCreate() { return new TCelebrityNoise(); }
TInteraction* TSpeakerNoiseDynamicCreate() { return new TSpeakerNoise(); }

int TInteraction::ClassId() {
    static int const sId = qzNewInteractionClassId(&TInteractionDynamicCreate);
    return sId;
}
int TNoiseRing::ClassId() {
    static int const sId = qzNewInteractionClassId(&TNoiseRingDynamicCreate);
    return sId;
}
int TFlirtNoise::ClassId() {
    static int const sId = qzNewInteractionClassId(&TFlirtNoiseDynamicCreate);
    return sId;
}
int TCelebrityNoise::ClassId() {
    static int const sId = qzNewInteractionClassId(&TCelebrityNoiseDynamicCreate);
    return sId;
}
int TSpeakerNoise::ClassId() {
    static int const sId = qzNewInteractionClassId(&TSpeakerNoiseDynamicCreate);
    return sId;
}

// Gives null for an id without a factory. The new object has to go through RestoreState before it
// has a place or a range of its own.
TInteraction* TInteraction::CreateFromId(int classId) {
    // The ids come into being with their first use: make every class's now.
    ClassId();
    // A class left out here can be created only if something else has already asked for its id, so
    // a new effect class needs a line of its own.
    TNoiseRing::ClassId();
    TFlirtNoise::ClassId();
    TCelebrityNoise::ClassId();
    TSpeakerNoise::ClassId();
    TFireplaceWarmth::ClassId();
    auto found = Factories().find(classId);
    return found == Factories().end() || !found->second ? nullptr : found->second();
}

// The derived classes are tried first, and the base's id is the answer when no cast succeeds. A
// class not listed here would be taken for the base.
int TInteraction::ClassIdOf(TInteraction* effect) {
    if (GetCast<TNoiseRing>(effect)) {
        return TNoiseRing::ClassId();
    }
    if (GetCast<TFlirtNoise>(effect)) {
        return TFlirtNoise::ClassId();
    }
    if (GetCast<TCelebrityNoise>(effect)) {
        return TCelebrityNoise::ClassId();
    }
    if (GetCast<TSpeakerNoise>(effect)) {
        return TSpeakerNoise::ClassId();
    }
    if (GetCast<TFireplaceWarmth>(effect)) {
        return TFireplaceWarmth::ClassId();
    }
    return ClassId();
}

// Class ids are handed out while the program runs; these numbers are fixed by the code. 0 covers
// the base and every id not listed.
int TInteraction::KindOfClass(int classId) {
    if (classId == TNoiseRing::ClassId()) {
        return 1;
    }
    if (classId == TFlirtNoise::ClassId()) {
        return 2;
    }
    if (classId == TCelebrityNoise::ClassId()) {
        return 3;
    }
    if (classId == TSpeakerNoise::ClassId()) {
        return 4;
    }
    if (classId == TFireplaceWarmth::ClassId()) {
        return 5;
    }
    return 0;
}

// The base.

TInteraction::TInteraction(TVec2 position, float xRange, float yRange, float scale) {
    mInfo.mPosition = position;
    mInfo.mXRange = xRange;
    mInfo.mYRange = yRange;
    mInfo.mScale = scale;
}

bool TInteraction::Update(float seconds, TTableList& tables, TScoreManager* score,
                          TGameData* world) {
    (void)seconds, (void)tables, (void)score, (void)world;
    return true;
}

void TInteraction::SaveState(TStateList& records) {
    // RestoreState reads in this same order, so the base's record has to stay in front of the
    // class's own.
    SaveStateRecord(records, mInfo);
    SaveSubState(records);
}

bool TInteraction::RestoreState(TStateCursor& at) {
    // If mInfo cannot be read, the class's part is not tried. If only the second part fails, mInfo
    // has already been replaced, so after false the object should not be used further.
    return ReadInto(at, &mInfo) && RestoreSubState(at);
}

// Noise ring.

TNoiseRing::TNoiseRing() : mTexture(TTexture::Get(kRingTexture)) {}

TNoiseRing::TNoiseRing(TVec2 position, float xRange, float yRange, float scale, bool smooch)
    : TInteraction(position, xRange, yRange, scale), mTexture(TTexture::Get(kRingTexture)) {
    mState.mSmooch = smooch;
    if (smooch) {
        MakeSmoochSprite();
    }
}

void TNoiseRing::MakeSmoochSprite() {
    mSmoochSprite = TAnimatedSprite::Create(0);
    mSmoochSprite->SetClock(gSettings ? &gSettings->mGameClock : nullptr);
    // Without the animation the sprite is still made, just with no texture, so RestoreSubState
    // finds it and does not try again.
    if (boost::shared_ptr<TAnimatedTexture> art = TAnimatedTexture::Get(kSmoochAnimation, "", "")) {
        mSmoochSprite->SetTexture(art);
    }
    mSmoochSprite->Play("DoAnim");
}

bool TNoiseRing::Update(float dt, TTableList& tables, TScoreManager* score, TGameData* world) {
    (void)score, (void)world;
    TNoiseRingState& s = mState;
    float const range = mInfo.mXRange;
    // Without a range there is no growth to wait for.
    if (range <= 0) {
        return false;
    }
    // A zero step would still flip mInBetween in Grow, and the frames would fall out of turn.
    if (dt <= 0) {
        return true;
    }
    float r0 = 0;
    bool const regular = Grow(dt, range, &s.mTime, &s.mRadiusX, &s.mHeldRadius, &s.mInBetween,
                              &s.mAlpha, &r0);
    // The vertical radius follows the horizontal one by the ratio of the ranges, then the scale:
    // ranges of 200 and 100, a scale of 0.5 and mRadiusX at 80 give 20.
    s.mRadiusY = mInfo.mYRange / range * s.mRadiusX * mInfo.mScale;

    // The first wave is only for show. Frames between are left out because their radius has
    // stepped back.
    if (s.mWave == 1 && regular && s.mRadiusX != r0) {
        TVec2 const c = mInfo.mPosition;
        TVec2 const sides[4] = {TVec2(1, 0), TVec2(-1, 0), TVec2(0, 1), TVec2(0, -1)};
        for (TEatingStation* table : tables) {
            if (!table || Ignored(table, c)) {
                continue;
            }
            TRect const box = table->BoundingBox();
            for (int side = 0; side < 4; ++side) {
                // The order of sides matters: the first two are horizontal and use the X radii,
                // the last two the Y radii.
                float radius = side < 2 ? s.mRadiusX : s.mRadiusY;
                float tested = side < 2 ? s.mTestedRadiusX : s.mTestedRadiusY;
                if (radius <= tested) {
                    continue;
                }
                // A party reacts when a tip of the ring enters its table's box. With a box from
                // 100 to 150 right of the centre, going from 96 to 104 triggers it; from 104 to
                // 112 both points lie inside and nothing happens.
                if (BoxHolds(box, c + sides[side] * radius) &&
                    !BoxHolds(box, c + sides[side] * tested)) {
                    table->mParty->TriggerNoiseReaction(TPoint(int(c.x), int(c.y)),
                                                        s.mSmooch != 0);
                }
            }
        }
        // Kept apart from the drawn radii, which step back on frames between; the next test has to
        // go on from where the last one ended.
        s.mTestedRadiusX = s.mRadiusX;
        s.mTestedRadiusY = s.mRadiusY;
    }

    // Comes after the table test, so the tips are still tested at full range before the radii are
    // reset or the ring ends.
    return EndOfWave(range, &s.mWave, &s.mTime, &s.mRadiusX, &s.mHeldRadius, &s.mInBetween);
}

void TNoiseRing::Draw() {
    TVec2 const c = mInfo.mPosition;
    TTexture* texture = mTexture.get();
    DrawArcs(texture, c, TVec2(1, 0), mState.mRadiusX, mState.mAlpha, 0);
    DrawArcs(texture, c, TVec2(-1, 0), mState.mRadiusX, mState.mAlpha, kPi);
    DrawArcs(texture, c, TVec2(0, 1), mState.mRadiusY, mState.mAlpha, kPi / 2);
    DrawArcs(texture, c, TVec2(0, -1), mState.mRadiusY, mState.mAlpha, -kPi / 2);
    if (mSmoochSprite) {
        mSmoochSprite->Draw(TDrawSpec(TVec2(c.x, c.y - 10), 1.0f, 1.0f), -1);
    }
}

void TNoiseRing::SaveSubState(TStateList& records) { SaveStateRecord(records, mState); }

bool TNoiseRing::RestoreSubState(TStateCursor& at) {
    if (!ReadInto(at, &mState)) {
        return false;
    }
    // A ring from CreateFromId learns only from its state that it is a smooch, so its sprite is
    // made here. A ring that has one keeps it.
    if (mState.mSmooch && !mSmoochSprite) {
        MakeSmoochSprite();
    }
    return true;
}

// Speaker noise.

TSpeakerNoise::TSpeakerNoise() : mTexture(TTexture::Get(kRingTexture)) {}

TSpeakerNoise::TSpeakerNoise(TVec2 position, float range, float direction)
    : TInteraction(position, range, range, 1.0f), mTexture(TTexture::Get(kRingTexture)) {
    mState.mDirection = direction;
}

// At 0 degrees the result is (distance, 0), straight to the right. Update and Draw both use it, so
// the arcs appear along the line on which tables are tested.
TVec2 TSpeakerNoise::CalcTarget(float distance, float degrees) {
    TMat3 turn;
    turn.Rotate(degrees * kDegrees);
    return TVec2(distance, 0) * turn;
}

bool TSpeakerNoise::Update(float dt, TTableList& tables, TScoreManager* score,
                           TGameData* world) {
    (void)score;
    TSpeakerNoiseState& s = mState;
    float const range = mInfo.mXRange;
    if (range <= 0) {
        return false;
    }
    if (dt <= 0) {
        return true;
    }
    float r0 = 0;
    bool const regular = Grow(dt, range, &s.mTime, &s.mRadius, &s.mHeldRadius, &s.mInBetween,
                              &s.mAlpha, &r0);

    if (s.mWave == 1 && regular && s.mRadius > r0) {
        TVec2 const c = mInfo.mPosition;
        // Only one point along the direction counts here, not the four tips that TNoiseRing tests.
        TVec2 const outer = c + CalcTarget(s.mRadius, s.mDirection);
        TVec2 const inner = c + CalcTarget(r0, s.mDirection);
        // In percent. Without a world it is 0 and nothing spills.
        int const spill = world ? int(world->mState.mShakeSpill) : 0;
        for (TEatingStation* table : tables) {
            if (!table || Ignored(table, c)) {
                continue;
            }
            TRect const box = table->BoundingBox();
            if (BoxHolds(box, outer) && !BoxHolds(box, inner)) {
                table->mParty->TriggerNoiseReaction(TPoint(int(c.x), int(c.y)), false);
                // The draw is 0 to 99, so 25 spills on 0 to 24, 0 on none and 100 on all. It is
                // made for each table hit even when spill is 0, which keeps the generator in step.
                if (int(GameplayDraw() % 100) < spill) {
                    table->DoSpill();
                }
            }
        }
    }

    return EndOfWave(range, &s.mWave, &s.mTime, &s.mRadius, &s.mHeldRadius, &s.mInBetween);
}

void TSpeakerNoise::Draw() {
    TTexture* texture = mTexture.get();
    if (!texture || texture->GetHeight() == 0) {
        return;
    }
    float const height = float(texture->GetHeight());
    TVec2 const c = mInfo.mPosition;
    for (float d = mState.mRadius; d > 0; d -= kArcSpacing) {
        TVec2 at = c + CalcTarget(d, mState.mDirection);
        // The direction is kept in degrees, while the sprite's angle is given in radians.
        texture->DrawSprite(at.x, at.y, mState.mAlpha, d / height, mState.mDirection * kDegrees,
                            0);
    }
}

void TSpeakerNoise::SaveSubState(TStateList& records) { SaveStateRecord(records, mState); }

bool TSpeakerNoise::RestoreSubState(TStateCursor& at) { return ReadInto(at, &mState); }

// Flirt.

TFlirtNoise::TFlirtNoise() : mParticles(nullptr), mHeart(TTexture::Get(kRestoredHeartTexture)) {}

TFlirtNoise::TFlirtNoise(TVec2 position, float xRange, float yRange, float scale,
                         int originParty, int targetParty, int originTable, int targetTable,
                         bool chained, int player)
    : TInteraction(position, xRange, yRange, scale),
      mParticles(nullptr),
      mHeart(TTexture::Get(kHeartTexture)) {
    SetToken(mState, originParty, targetParty, originTable, targetTable, chained, player);
}

TFlirtNoise::~TFlirtNoise() { delete mParticles; }

// Gives null when the table has no party, when its party is of neither kind 4 nor 5, or when no
// partner is in reach. Otherwise the new token belongs to the caller.
TFlirtNoise* TFlirtNoise::CheckForFlirt(TEatingStation* table, TTableList& tables, TVec2 centre,
                                        float xRange, float yRange, float scale, int direction,
                                        int player) {
    if (!table || !table->mParty) {
        return nullptr;
    }
    int kind = table->mParty->mType.interaction;
    if (kind != 4 && kind != 5) {
        return nullptr;
    }
    TEatingStation* target =
        FindTarget(table, tables, centre, xRange, yRange, scale, direction, true);
    if (!target) {
        return nullptr;
    }
    // The ids of both parties and both tables are taken now, so Travel can tell later whether the
    // same two parties are still seated.
    return new TFlirtNoise(centre, xRange, yRange, scale, table->mParty->mState.mId,
                           target->mParty->mState.mId, table->GetStationId(),
                           target->GetStationId(), direction != -1, player);
}

int TFlirtNoise::GetDirection(TTableList& tables) const { return TokenDirection(mState, tables); }

bool TFlirtNoise::Update(float dt, TTableList& tables, TScoreManager* score, TGameData* world) {
    (void)world;
    // The direction only chooses the effect to load, so it is looked up until the particles have
    // started. It can be -1 when a table has gone, and the token then gets no effect.
    int const d = mStarted ? -1 : GetDirection(tables);
    TEatingStation* origin = nullptr;
    TEatingStation* target = nullptr;
    ETravel travel = StepToken(mState, mInfo.mPosition, dt, tables, &mStarted, &mParticles,
                               d >= 0 ? kFlirtEffects[d] : nullptr, &origin, &target);
    // Past this point origin and target are set and both have parties; Travel reports an arrival
    // only after checking that.
    if (travel != kArrived) {
        return travel == kTravelling;
    }
    // The heart goes to the target alone, though both parties get their noise counters reset.
    target->mParty->HeartBoost(1, true);
    target->mParty->ResetNoiseCounter(0);
    origin->mParty->ResetNoiseCounter(1);
    ScoreArrival(mState, target, score, TScoreManager::kActionFlirt);
    return false;
}

void TFlirtNoise::Draw() {
    TVec2 at(mInfo.mPosition.x + mState.mOffsetX, mInfo.mPosition.y + mState.mOffsetY);
    if (mHeart) {
        mHeart->DrawSprite(at.x, at.y, 1.0f, 1.0f, 0, 0);
    }
    if (mParticles) {
        mParticles->Draw(TVec3(at.x, at.y, 1.0f));
    }
}

void TFlirtNoise::SaveSubState(TStateList& records) { SaveStateRecord(records, mState); }

bool TFlirtNoise::RestoreSubState(TStateCursor& at) {
    return RestoreToken(at, &mState, &mStarted, &mParticles);
}

// Celebrity.

TCelebrityNoise::TCelebrityNoise() : mParticles(nullptr) {}

TCelebrityNoise::TCelebrityNoise(TVec2 position, float xRange, float yRange, float scale,
                                 int originParty, int targetParty, int originTable,
                                 int targetTable, bool chained, int player)
    : TInteraction(position, xRange, yRange, scale), mParticles(nullptr) {
    SetToken(mState, originParty, targetParty, originTable, targetTable, chained, player);
}

TCelebrityNoise::~TCelebrityNoise() { delete mParticles; }

TCelebrityNoise* TCelebrityNoise::CheckForNoise(TEatingStation* table, TTableList& tables,
                                                TVec2 centre, float xRange, float yRange,
                                                float scale, int direction, int player) {
    if (!table || !table->mParty) {
        return nullptr;
    }
    TParty* party = table->mParty;
    int kind = party->mType.interaction;
    // Kind 3 always qualifies. Kind 7 needs more hearts than its type's noiseMood: with a
    // noiseMood of 3, three hearts are not enough and four are.
    if (kind != 3 && !(kind == 7 && party->mState.mHearts > party->mType.noiseMood)) {
        return nullptr;
    }
    TEatingStation* target =
        FindTarget(table, tables, centre, xRange, yRange, scale, direction, false);
    if (!target) {
        return nullptr;
    }
    return new TCelebrityNoise(centre, xRange, yRange, scale, party->mState.mId,
                               target->mParty->mState.mId, table->GetStationId(),
                               target->GetStationId(), direction != -1, player);
}

int TCelebrityNoise::GetDirection(TTableList& tables) const {
    return TokenDirection(mState, tables);
}

bool TCelebrityNoise::Update(float dt, TTableList& tables, TScoreManager* score,
                             TGameData* world) {
    (void)world;
    TEatingStation* origin = nullptr;
    TEatingStation* target = nullptr;
    // One effect serves every direction, so no lookup of the tables is needed before the step.
    ETravel travel = StepToken(mState, mInfo.mPosition, dt, tables, &mStarted, &mParticles,
                               kCelebrityEffect, &origin, &target);
    if (travel != kArrived) {
        return travel == kTravelling;
    }
    target->mParty->HeartBoost(1, true);
    target->mParty->GetStarStruck();
    ScoreArrival(mState, target, score, TScoreManager::kActionStarstruck);
    return false;
}

void TCelebrityNoise::Draw() {
    // The token has no picture of its own, so nothing is drawn until its particles are loaded, nor
    // at all when the effect is missing.
    if (mParticles) {
        mParticles->Draw(TVec3(mInfo.mPosition.x + mState.mOffsetX,
                               mInfo.mPosition.y + mState.mOffsetY, 1.0f));
    }
}

void TCelebrityNoise::SaveSubState(TStateList& records) { SaveStateRecord(records, mState); }

bool TCelebrityNoise::RestoreSubState(TStateCursor& at) {
    return RestoreToken(at, &mState, &mStarted, &mParticles);
}
