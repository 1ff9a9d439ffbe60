/*
 * Runs a restaurant's music: what is playing, how it is drawn, and the groups of notes that fly to
 * the eating stations. The playing state sits in one record, mState, that can be saved and put
 * back whole, while notes in flight are kept apart in mNotes. Update launches groups when the
 * countdown runs out, has Fly move them and hands out hearts on landing. Activate sets the record
 * aside in mSavedStates and Update brings it back when the show ends. mEatingStations starts out
 * null, and no notes launch until it is set.
 */
#include "stations/entertainer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "files/file.h"
#include "files/xml_node.h"
#include "graphics/animated_sprite.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/party.h"
#include "people/ram_animation.h"
#include "profile/settings.h"
#include "stations/eating_station.h"
#include "stations/kitchen_assets.h"
#include "stations/phone_station.h"

namespace {

char const* const kOwner = "Entertainer";
char const* const kLiveArt[2] = {"people/entertainer/idle.anm", "people/entertainer/idle2.anm"};
char const* const kNoteArt = "ui/notes/music_boost_%c";
float const kPi = 3.14159265358979f;
// A note starts once the one before it has flown this far; a note fades over its last
// stretch of the same length.
float const kNoteSpacing = 50.0f;
float const kStartScale = 0.6f;
float const kScaleGrowth = 0.4f;
float const kSwayAmplitude = 20.0f;
float const kSwayWavelength = 40.0f;
float const kClickedAlpha = 0.25f;

TRestaurantSettings* Places() { return TRestaurantSettings::GetInstance(); }

TVec2 Point(TPoint p) { return TVec2(float(p.x), float(p.y)); }

// The list holds owning raw pointers, so the records are deleted before the list is emptied;
// clearing alone would leak them.
void Clear(TStateList& records) {
    for (TStateBufferBase* record : records) {
        delete record;
    }
    records.clear();
}

}  // namespace

TEntertainer::TEntertainer(TXmlNode* document, TVec2 location, TVec2 propLocation)
    : mEatingStations(nullptr), mLocation(location), mPropLocation(propLocation) {
    str folder = gSettings ? gSettings->GetCurrentRestaurantFolder() : str();
    for (int i = 0; i < 2; ++i) {
        str file = folder + kLiveArt[i];
        // Only restaurants with a live show have the figure.
        if (TFile::Exists(file)) {
            mLive[i] = TRamAnimation::Create(file, "", 0, "");
        } else {
            mLive[i] = TAnimatedSprite::Create(0);
        }
        if (gSettings) {
            mLive[i]->SetClock(&gSettings->mGameClock);
        }
        kitchen::Animate(mLive[i], "DoAnim");
    }
    mStereoTexture = kitchen::Texture(kOwner, "furniture/stereo");
    mRadioTexture = kitchen::Texture(kOwner, "furniture/radio");
    str prop = Places() ? Places()->GetFilePath(TRestaurantSettings::kEntertainerProp) : str();
    if (prop.length() != 0) {
        mPropTexture = kitchen::Texture(kOwner, prop);
    }
    mPoof = kitchen::Sprite(kOwner, "ui/personpoof.anm");
    for (int i = 0; i < kNotesPerGroup; ++i) {
        mNoteTextures[i] = kitchen::Texture(kOwner, str::getFormatted(kNoteArt, 'a' + i));
    }
    TXmlNode* root = document ? document->GetChild("dataroot") : nullptr;
    TXmlNode* globals = root ? root->GetChild("globals") : nullptr;
    TXmlNode* time = globals ? globals->GetChild("entertainerTime") : nullptr;
    if (time) {
        mState.mNoteInterval = time->GetContent().to_float();
    }
    // Remembered because EnableEntertainer overwrites mNoteInterval; Reset goes back to this
    // value.
    mState.mDefaultNoteInterval = mState.mNoteInterval;
}

TEntertainer::~TEntertainer() { Clear(mSavedStates); }

// Turns the music off and puts kind and interval back to their defaults. Positions, countdown and
// mSavedStates stay as they are: Activate saves a record just before calling this and needs it to
// survive.
void TEntertainer::Reset() {
    mState.mOn = false;
    mState.mPermanent = false;
    mState.mNoteInterval = mState.mDefaultNoteInterval;
    mState.mKind = kLive;
    mNotes.clear();
    if (mPoof) {
        mPoof->Stop();
    }
    mState.mClicked = false;
}

void TEntertainer::ForgetSavedStates() { Clear(mSavedStates); }

// Reset comes first because it would wipe the values set here; SetPositions comes last because it
// reads mKind. The default interval is left alone for a later show.
void TEntertainer::EnableEntertainer(int kind, float interval) {
    Reset();
    mState.mNoteInterval = interval;
    mState.mLaunchCountdown = interval;
    mState.mOn = true;
    mState.mPermanent = true;
    // Not counted down: Update skips the show clock while mPermanent is set.
    mState.mShowTimeLeft = 1.0f;
    mState.mKind = kind;
    SetPositions();
}

void TEntertainer::Activate(float seconds) {
    // Only the record: the notes in flight are dropped with the show's start.
    SaveStateRecord(mSavedStates, mState);
    // Saving has to come before this, or the record would hold music already switched off. Reset
    // also selects kLive for SetPositions and restores the default interval for the countdown.
    Reset();
    mState.mOn = true;
    mState.mShowTimeLeft = seconds;
    mState.mLaunchCountdown = mState.mNoteInterval;
    SetPositions();
    // Halfway between figure and prop: positions (100, 200) and (300, 240) give (200, 220).
    mState.mPoofPosition =
        mState.mPosition + TVec2((mState.mSecondPosition.x - mState.mPosition.x) * 0.5f,
                                 (mState.mSecondPosition.y - mState.mPosition.y) * 0.5f);
    kitchen::Animate(mLive[0], "DoAnim");
    kitchen::Animate(mLive[1], "DoAnim");
    kitchen::Animate(mPoof, "DoAnim");
}

bool TEntertainer::Available() {
    return Places() && Places()->IsPhoneStationHelperEnabled(TPhoneStation::kEntertainer) &&
           kitchen::HasArt(mLive[0]);
}

// Derives the positions from mKind, so it has to run after the kind is set. A radio or stereo uses
// one spot for both positions.
void TEntertainer::SetPositions() {
    TEntertainerState& st = mState;
    if (st.mKind == kRadio || st.mKind == kStereo) {
        TRestaurantSettings::ELocationSettings item =
            st.mKind == kRadio ? TRestaurantSettings::kRadio : TRestaurantSettings::kStereo;
        st.mPosition = Places() ? Places()->GetLocation(item, 0) : TVec2();
        st.mSecondPosition = st.mPosition;
    } else {
        st.mPosition = mLocation;
        st.mSecondPosition = mPropLocation;
    }
    // The live show's notes rise from the prop. A negative coordinate in the prop's location makes
    // them start from the figure instead.
    st.mNoteOrigin = st.mKind == kLive && st.mSecondPosition.x >= 0 && st.mSecondPosition.y >= 0
                         ? st.mSecondPosition
                         : st.mPosition;
}

void TEntertainer::LaunchNotes(std::list<TEatingStation*>* stations) {
    if (!stations) {
        return;
    }
    TVec2 const origin = mState.mNoteOrigin;
    for (TEatingStation* station : *stations) {
        TNote note;
        note.mTarget = station->GetStationId();
        for (int i = 0; i < kNotesPerGroup; ++i) {
            note.mX[i] = note.mDrawX[i] = origin.x;
            note.mY[i] = note.mDrawY[i] = origin.y;
            note.mScale[i] = kStartScale;
            note.mAlpha[i] = 1.0f;
            note.mActive[i] = i == 0;
        }
        TVec2 target = Point(station->mNumberSpot);
        float dx = target.x - origin.x, dy = target.y - origin.y;
        note.mRange = std::sqrt(dx * dx + dy * dy);
        // A vertical line would divide by zero, and atan covers only half a turn, so the side
        // matters. For dx = -30, dy = 40 the angle is about -0.93, and the negated cosine and sine
        // below give the direction (-0.6, 0.8). For dx = 30, dy = 40 the added pi makes it (0.6,
        // 0.8).
        if (dx != 0) {
            note.mAngle = std::atan(dy / dx);
        } else {
            note.mAngle = dy < 0 ? kPi / 2 : 3 * kPi / 2;
        }
        if (dx > 0) {
            note.mAngle += kPi;
            note.mFlipped = true;
        }
        note.mDirY = -std::sin(note.mAngle);
        note.mDirX = -std::cos(note.mAngle);
        mNotes.push_back(note);
    }
}

// Null when no station has the id or no list is set; callers must drop or skip such groups.
TEatingStation* TEntertainer::FindTarget(uint16_t id) const {
    if (!mEatingStations) {
        return nullptr;
    }
    for (TEatingStation* station : *mEatingStations) {
        if (station->GetStationId() == id) {
            return station;
        }
    }
    return nullptr;
}

void TEntertainer::DropGoneTargets() {
    mNotes.remove_if([this](TNote const& note) { return !FindTarget(note.mTarget); });
}

// Distances are measured on the straight path in mX and mY; the swaying mDrawX and mDrawY are for
// drawing alone.
bool TEntertainer::Fly(TNote& note, TEatingStation* target, float step) {
    // A target on the origin itself: the group has landed already (and there is no range to
    // scale by).
    if (!(note.mRange > 0)) {
        return true;
    }
    TVec2 const goal = Point(target->mNumberSpot);
    bool moved = false;
    for (int i = 0; i < kNotesPerGroup; ++i) {
        if (!note.mActive[i]) {
            continue;
        }
        float dx = goal.x - note.mX[i], dy = goal.y - note.mY[i];
        float d = std::sqrt(dx * dx + dy * dy);
        // The next note starts when this one is more than 50 pixels out, and moves in this same
        // pass because its index comes later. A table 30 pixels away gets a single note.
        if (note.mRange - d > kNoteSpacing && i < kNotesPerGroup - 1) {
            note.mActive[i + 1] = true;
        }
        // With a range of 300 and 150 left this is 0.5 * 0.4 + 0.6 = 0.8.
        note.mScale[i] = (1.0f - d / note.mRange) * kScaleGrowth + kStartScale;
        if (d < kNoteSpacing) {
            note.mAlpha[i] = d / kNoteSpacing;
        }
        // A step longer than the distance left would overshoot, so the note ends here and does not
        // count as moved.
        if (step > d) {
            note.mActive[i] = false;
            continue;
        }
        note.mX[i] += step * note.mDirX;
        note.mY[i] += step * note.mDirY;
        // The offset is at right angles to the flight, and zero at the origin, so a note starts on
        // the line.
        float sway = kSwayAmplitude * std::sin((note.mRange - d) / kSwayWavelength);
        note.mDrawX[i] = note.mX[i] - sway * note.mDirY;
        note.mDrawY[i] = note.mY[i] + sway * note.mDirX;
        moved = true;
    }
    return !moved;
}

void TEntertainer::Update(float dt) {
    TEntertainerState& st = mState;
    if (!st.mOn) {
        return;
    }
    // 1. A timed show's end.
    if (!st.mPermanent) {
        st.mShowTimeLeft -= dt;
        if (st.mShowTimeLeft < 0) {
            mNotes.clear();
            st.mOn = false;
            st.mPoofPosition =
                TVec2((st.mPosition.x + st.mSecondPosition.x) * 0.5f,
                      (st.mPosition.y + st.mSecondPosition.y) * 0.5f);
            kitchen::Animate(mPoof, "DoAnim");
            // The record brings back the on flag, kind and countdown from when the show began, so
            // a radio resumes its interval where it stopped. With nothing saved the music stays
            // off.
            if (!mSavedStates.empty()) {
                TStateCursor at(mSavedStates);
                if (TEntertainerState const* saved = at.ReadOne<TEntertainerState>()) {
                    mState = *saved;
                }
                Clear(mSavedStates);
            }
            return;
        }
    }
    // 2.
    DropGoneTargets();
    // 3. The flight.
    float const step = dt * kNoteSpeed;
    bool sound = true;
    for (auto it = mNotes.begin(); it != mNotes.end();) {
        // Not null: groups without a station were dropped just above. That order matters, as
        // target is dereferenced on landing.
        TEatingStation* target = FindTarget(it->mTarget);
        if (!Fly(*it, target, step)) {
            ++it;
            continue;
        }
        if (target->mParty) {
            target->mParty->HeartBoost(1, sound);
        }
        sound = false;
        it = mNotes.erase(it);
    }
    // 4. The timed launch.
    st.mLaunchCountdown -= dt;
    if (st.mLaunchCountdown < 0) {
        st.mClicked = false;
        LaunchNotes(mEatingStations);
        st.mLaunchCountdown = st.mNoteInterval;
    }
}

void TEntertainer::Draw() {
    TEntertainerState const& st = mState;
    if (st.mOn) {
        float alpha = st.mClicked ? kClickedAlpha : 1.0f;
        if (st.mKind == kRadio && mRadioTexture) {
            mRadioTexture->DrawSprite(TDrawSpec(st.mPosition, alpha, 1.0f, 0));
        } else if (st.mKind == kStereo && mStereoTexture) {
            mStereoTexture->DrawSprite(TDrawSpec(st.mPosition, alpha, 1.0f, 0));
        } else if (st.mKind == kLive) {
            if (mPropTexture) {
                mPropTexture->DrawSprite(TDrawSpec(st.mSecondPosition, alpha, 1.0f, 0));
            }
            if (kitchen::HasArt(mLive[0])) {
                mLive[0]->Draw(TDrawSpec(st.mPosition, alpha, 1.0f, 0), -1);
            }
            if (kitchen::HasArt(mLive[1])) {
                mLive[1]->Draw(TDrawSpec(st.mSecondPosition, alpha, 1.0f, 0), -1);
            }
        }
    }
    // Outside the mOn test because the poof also plays when a show ends, and the music may then be
    // off.
    if (kitchen::HasArt(mPoof) && mPoof->IsPlaying(-1)) {
        mPoof->Draw(TDrawSpec(st.mPoofPosition), -1);
    }
}

void TEntertainer::DrawNotes() {
    if (!mState.mOn) {
        return;
    }
    for (TNote const& note : mNotes) {
        // Notes flying right had pi added to mAngle; adding it again completes a full turn, so the
        // art leans by the plain arctangent and is not upside down.
        float rotation = note.mAngle + (note.mFlipped ? kPi : 0.0f);
        for (int i = 0; i < kNotesPerGroup; ++i) {
            if (note.mActive[i] && mNoteTextures[i]) {
                mNoteTextures[i]->DrawSprite(note.mDrawX[i], note.mDrawY[i], note.mAlpha[i],
                                             note.mScale[i], rotation, 0);
            }
        }
    }
}

TPoint TEntertainer::GetStandingSpot() {
    TVec2 spot = Places() ? Places()->GetStandLocation(TRestaurantSettings::kEntertainer, 0)
                          : TVec2();
    return TPoint(int(spot.x), int(spot.y));
}

bool TEntertainer::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                           unsigned char* detail) {
    (void)player, (void)point, (void)tutorial, (void)detail;
    return false;
}

bool TEntertainer::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                    unsigned char detail) {
    (void)yoz, (void)score, (void)tutorial, (void)detail;
    if (!mState.mOn || mState.mKind == kLive || mState.mClicked) {
        return false;
    }
    mState.mClicked = true;
    LaunchNotes(mEatingStations);
    // The extra round replaces the next timed one: clicked with 1 second left of 5, the following
    // launch is 5 seconds away.
    mState.mLaunchCountdown = mState.mNoteInterval;
    return true;
}

// The order has to match RestoreState. The saved show is written even when there is none, with
// mSaved 0, so the sequence keeps its shape.
void TEntertainer::SaveState(TStateList& records) {
    SaveStateRecord(records, mState);
    std::vector<TNote> notes(mNotes.begin(), mNotes.end());
    SaveStateArray(records, notes.data(), unsigned(notes.size()));
    TSavedShow show;
    if (!mSavedStates.empty()) {
        TStateCursor at(mSavedStates);
        if (TEntertainerState const* saved = at.ReadOne<TEntertainerState>()) {
            show.mSaved = 1;
            show.mState = *saved;
        }
    }
    SaveStateRecord(records, show);
}

// Reads all three records before changing anything, so a failed read leaves the station as it was.
// mEatingStations has to be set first, or the restored notes are dropped.
bool TEntertainer::RestoreState(TStateCursor& at) {
    TEntertainerState const* state = at.ReadOne<TEntertainerState>();
    if (!state) {
        return false;
    }
    unsigned count = 0;
    TNote const* notes = at.ReadArray<TNote>(&count);
    if (!notes) {
        return false;
    }
    TSavedShow const* show = at.ReadOne<TSavedShow>();
    if (!show) {
        return false;
    }
    mState = *state;
    mNotes.assign(notes, notes + count);
    DropGoneTargets();
    Clear(mSavedStates);
    if (show->mSaved) {
        SaveStateRecord(mSavedStates, show->mState);
    }
    return true;
}
