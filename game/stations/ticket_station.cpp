/*
 * Turns the tickets a waitress carries into oven orders and shows a glow while the local waitress
 * still holds some. An arrival empties her tickets and starts the wheel animation; each update
 * then works out the glow's running time, which drawing turns into an alpha. That time is the only
 * state saved in snapshots. SetFoodStations has to supply the oven first, since tickets dropped
 * without one place no order.
 */
#include "stations/ticket_station.h"

#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "people/yoz.h"
#include "play/tutorial.h"
#include "sound/sound.h"
#include "stations/kitchen_assets.h"
#include "stations/oven.h"

namespace {

char const* const kOwner = "Ticket station";

TRect Moved(TRect box, TPoint by) {
    return TRect(box.left + by.x, box.top + by.y, box.right + by.x, box.bottom + by.y);
}

}  // namespace

char const* const TTicketStation::kDefaultArt = "furniture/ticketstation.anm";

TTicketStation::TTicketStation(TVec2 location)
    : mLocation(location), mFoodStations(nullptr), mOven(nullptr) {
    TRestaurantSettings* settings = TRestaurantSettings::GetInstance();
    // The configured path carries no extension. The default art is used when the path is empty or
    // its .anm file does not exist.
    str art = settings->GetFilePath(TRestaurantSettings::kTicketStation);
    art = art.length() != 0 && TFile::Exists(art + ".anm") ? art + ".anm" : str(kDefaultArt);
    mSprite = kitchen::Sprite(kOwner, art);
    if (kitchen::HasArt(mSprite)) {
        mSprite->SetCurrentFrame(0);
    }
    mStandLocation = settings->GetStandLocation(TRestaurantSettings::kTicketStation, 0);
    mCookSounds[0] = kitchen::Sound(kOwner, "audio/sfx/chef_cook1.ogg");
    mCookSounds[1] = kitchen::Sound(kOwner, "audio/sfx/chef_cook2.ogg");
    mCheckmark = kitchen::Texture(kOwner, "ui/checkmark");
}

TTicketStation::~TTicketStation() {}

bool TTicketStation::Spinning() { return kitchen::HasArt(mSprite) && mSprite->IsPlaying(0); }

void TTicketStation::SetFoodStations(TOven* oven, std::list<TFoodStation*>* stations) {
    // Stops a wheel still spinning from earlier play, so the level starts on the resting frame.
    if (kitchen::HasArt(mSprite)) {
        mSprite->Stop();
        mSprite->SetCurrentFrame(0);
    }
    mOven = oven;
    mFoodStations = stations;
}

bool TTicketStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                      unsigned char detail) {
    (void)score, (void)detail;
    if (!yoz) {
        return false;
    }
    bool dropped = false;
    int zone = -1;
    // DropItem gives up one ticket per call, returning its table and filling in its zone, until -1
    // says none are left. Tickets for tables 3 and 5 thus make two orders but a single spin and
    // sound below.
    for (int table; (table = yoz->DropItem(kCarryTicket, -1, &zone)) != -1;) {
        dropped = true;
        if (tutorial) {
            tutorial->AdvanceState(kTutorialTicketStation, table);
        }
        if (mOven) {
            mOven->PlaceOrder(yoz->mPlayer, table, zone);
        }
    }
    if (!dropped) {
        return false;
    }
    kitchen::Animate(mSprite, "DoAnim");
    kitchen::PlayOneOf(mCookSounds);
    return true;
}

void TTicketStation::Update(float dt, TYoz** waitresses, int localPlayer) {
    bool spinning = Spinning();
    if (!spinning && kitchen::HasArt(mSprite)) {
        mSprite->SetCurrentFrame(0);
    }
    TYoz* local = waitresses && (localPlayer == 0 || localPlayer == 1) ? waitresses[localPlayer]
                                                                        : nullptr;
    bool carrying = local && local->CarryingItem(kCarryTicket, -1);
    // The time grows only while the wheel rests and the local waitress holds a ticket; otherwise
    // it falls back to 0, so each glow starts afresh. Three steps of 0.5 give 1.5, and a spin
    // clears it.
    mState.mTicketTime = !spinning && carrying ? mState.mTicketTime + dt : 0.0f;
}

float TTicketStation::HighlightAlpha() const {
    return mState.mTicketTime == 0 ? 0.0f : kitchen::Pulse(mState.mTicketTime);
}

void TTicketStation::Draw() {
    if (!kitchen::HasArt(mSprite)) {
        return;
    }
    if (mState.mTicketTime == 0) {
        mSprite->Draw(TDrawSpec(mLocation), -1);
        return;
    }
    // The glow is frame 1 blended over an opaque frame 0. Frame 0 is set again at the end so that
    // the resting picture remains current.
    mSprite->SetCurrentFrame(0);
    mSprite->Draw(TDrawSpec(mLocation), -1);
    mSprite->SetCurrentFrame(1);
    mSprite->Draw(TDrawSpec(mLocation, HighlightAlpha()), -1);
    mSprite->SetCurrentFrame(0);
}

bool TTicketStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                             unsigned char* detail) {
    (void)player;
    if (detail) {
        *detail = 0;
    }
    if (tutorial && !tutorial->AllowAction(kTutorialTicketStation, -1)) {
        return false;
    }
    if (!kitchen::HasArt(mSprite)) {
        return false;
    }
    // Frame 0's box is used whatever frame is showing, so the clickable area stays put during a
    // spin. Right and bottom edges are excluded: a box from 100 to 150 takes x = 100 but not 150.
    TRect box = Moved(mSprite->GetAnimatedTexture()->GetBoundingBox(0), Origin());
    return point.x >= box.left && point.x < box.right && point.y >= box.top &&
           point.y < box.bottom;
}

TPoint TTicketStation::GetCheckmarkSpot() {
    if (!mCheckmark) {
        mCheckmark = TTexture::Get("ui/checkmark", 0);
    }
    if (!kitchen::HasArt(mSprite)) {
        return Origin();
    }
    // Centres the mark on the box of the whole animation, not of one frame; edges 100 and 151 give
    // x = 125.
    TRect box = Moved(mSprite->GetAnimatedTexture()->GetAnimationBoundingBox(), Origin());
    return TPoint(box.left + (box.right - box.left) / 2, (box.top + box.bottom) / 2);
}

bool TTicketStation::RestoreState(TStateCursor& at) {
    TTicketStationState const* saved = at.ReadOne<TTicketStationState>();
    // Without a matching record the current state stays untouched.
    if (!saved) {
        return false;
    }
    mState = *saved;
    return true;
}
