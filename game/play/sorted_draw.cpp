/*
 * Draws the waiting line and the closed sign as entries of a depth-sorted list. AppendLineObjects
 * wraps each visible party once per pass, and SortAndDrawObjects orders the whole list by sort
 * value and draws it. The wrappers only point at the party, world and sign, which must outlive the
 * drawing.
 */
#include "play/sorted_draw.h"

#include <algorithm>

#include "graphics/draw_spec.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "people/party.h"
#include "play/draw_rules.h"
#include "play/game_data.h"
#include "stations/reservation.h"

// Parties lower on the screen have a larger y and are drawn later, in front of those further back.
int TSortedQueueObject::GetSortValue() { return mParty ? mParty->GetLocation().y : 0; }

void TSortedQueueObject::Draw() {
    TParty* party = mParty;
    if (!party || !mWorld) {
        return;
    }
    TParty::TPartyState const& state = party->mState;
    bool held = mWorld->mMouseMode == 1 && party == mWorld->mHeldParty;
    // The local player's dragged party is drawn last, above the floor; one the other player
    // holds is not drawn at all. A party whose seat or bench event is still pending in the
    // event queue joins these once the queue can be asked.
    bool drawCustomers = !(held && !state.mOnBench) &&
                         !(state.mPickedUp && party != mWorld->mHeldParty);
    if (drawCustomers) {
        if (mPass == kBenchPass) {
            if (!state.mOnBench) {
                // Nothing is lost by leaving early, since the reservation sign below belongs to
                // the line pass alone.
                return;
            }
            party->DrawLegs();
            party->Draw(false, false);
            party->DrawHearts();
        } else if (!state.mPickedUp && !party->IsPickingSeats()) {
            party->Draw(false, true);
            party->DrawHearts();
        }
    }
    // Stands outside the customer test, so the sign still appears while the party itself is
    // hidden, for instance when it is being dragged.
    if (mPass == kLinePass && state.mReservation >= 0 && mReservationSign) {
        mReservationSign->DrawLineReservation(
            TVec2(float(state.mHeartSpot.x + 10), float(state.mHeartSpot.y)));
    }
}

void TSortedCloseSign::Draw() {
    if (mTexture) {
        mTexture->DrawSprite(TDrawSpec(mPosition));
    }
    if (mText) {
        int w = mTexture ? int(mTexture->GetWidth()) : 0;
        int h = mTexture ? int(mTexture->GetHeight()) : 0;
        mText->Draw(DrawRules::CloseSignCaptionRect(mPosition.x, mPosition.y, w, h), 1.0f, 0,
                    1.0f, boost::shared_ptr<TTexture>());
    }
}

void AppendLineObjects(std::list<TParty*> const& line, int queueMaximum, TEventManager* events,
                       TGameData* world, TReservation* sign, std::vector<TSortedObject*>& objects,
                       std::vector<TSortedQueueObject*>& made) {
    for (int pass = TSortedQueueObject::kBenchPass; pass <= TSortedQueueObject::kLinePass;
         ++pass) {
        // Worked out anew for each pass because the loop counts it down. If it is 2 for a line of
        // 5, the two parties at the end are left out and the other three are added, last to first.
        int skip = DrawRules::LineSkip(int(line.size()), queueMaximum);
        for (auto it = line.rbegin(); it != line.rend(); ++it) {
            if (skip > 0) {
                --skip;
                continue;
            }
            made.push_back(new TSortedQueueObject(events, world, sign, pass, *it));
            objects.push_back(made.back());
        }
    }
}

void SortAndDrawObjects(std::vector<TSortedObject*>& objects) {
    // A party has the same sort value in both passes, so a stable sort keeps its bench entry
    // before its line entry.
    std::stable_sort(objects.begin(), objects.end(), SObjectListSort());
    for (TSortedObject* object : objects) {
        object->Draw();
    }
}
