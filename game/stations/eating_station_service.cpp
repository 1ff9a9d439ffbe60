// The meal at a table: what the waitress's visit does, the table's dirt, check, spill and high
// chairs, and the per-frame update of the seated party with the food indicators. The first
// rule that matches a visit acts; a visit that finds nothing to do reports false.
#include <algorithm>
#include <cmath>

#include "graphics/animated_sprite.h"
#include "lua/script.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "people/customer.h"
#include "people/party.h"
#include "people/yoz.h"
#include "play/score_manager.h"
#include "play/tutorial.h"
#include "profile/settings.h"
#include "stations/chair.h"
#include "stations/eating_station.h"
#include "stations/food_station.h"
#include "stations/kitchen_assets.h"

namespace {

// Seats a high chair goes to first, by seat count, indexed by the high chairs placed.
int PreferredHighChairSeat(int seats, int placed) {
    static int const kTwo[] = {0, 1};
    static int const kFour[] = {2, 1, 3, 0};
    static int const kSix[] = {3, 2, 4, 1, 5, 0};
    // Each list names every seat once, so four seats receive high chairs at 2, 1, 3 and 0. Other
    // seat counts, and a count of placed chairs outside the list, give seat 0.
    int const* order = seats == 2 ? kTwo : seats == 4 ? kFour : seats == 6 ? kSix : nullptr;
    return order && placed >= 0 && placed < seats ? order[placed] : 0;
}

}  // namespace

// The effect stands still until flowers start a shower; an idle effect is not entered, which
// keeps a step's Lua work to the tables that show one.
void TEatingStation::UpdateFlowerEffect(float dt) {
    if (!mFlowerEffect || !mFlowerShower) {
        return;
    }
    // The effect counts in whole milliseconds, so a step of 0.0166 seconds passes 16.
    mFlowerEffect->Update(int(dt * 1000.0f));
    lua_State* L = mFlowerEffect->GetScript() ? mFlowerEffect->GetScript()->GetState() : nullptr;
    bool emitting = false;
    if (L) {
        // The script's global tells whether it still emits. A global that was never set reads as
        // false, and the pop keeps the Lua stack balanced from step to step.
        lua_getfield(L, LUA_GLOBALSINDEX, "gEmitParticles");
        emitting = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    TParticleCollection* live = mFlowerEffect->GetCollection();
    // Particles outlive the emission, so the shower ends only when the script has stopped and none
    // are left; ending it sooner would freeze the last ones in the air.
    mFlowerShower = emitting || (live && live->GetCount() != 0);
}

void TEatingStation::PlayServiceSound(int sound) {
    if (sound >= 0 && sound < kNumSounds) {
        kitchen::Play(mSounds[sound]);
    }
}

void TEatingStation::Score(TScoreManager* score, int player, int action) {
    if (score) {
        score->ScoreAction(player, TScoreManager::eScoreAction(action), float(mLocation.x), float(mLocation.y - 20));
    }
}

bool TEatingStation::PickUpDishes(TYoz* yoz, TScoreManager* score, TTutorial* tutorial) {
    // If the waitress cannot take the dishes, nothing changes: the table stays dirty, the plates
    // stay and no score is given.
    if (!yoz->PickupItem(kCarryDishes, mTableNumber, 0)) {
        return false;
    }
    if (yoz->mPlayer == 0 && tutorial) {
        tutorial->AdvanceState(kTutorialTableCleared, mTableNumber);
    }
    // Dishes count only after a collected check. MakeDirty clears this flag, so a table that was
    // dirty from the start gives no points, while ClearCheck sets it.
    if (mState.mCheckCollected) {
        Score(score, yoz->mPlayer, TScoreManager::kActionDishes);
    }
    mState.mDirty = 0;
    std::fill(std::begin(mState.mPlates), std::end(mState.mPlates), uint8_t(0));
    return true;
}

bool TEatingStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                      unsigned char detail) {
    if (!yoz) {
        return false;
    }
    int player = yoz->mPlayer;
    bool mop = yoz->CarryingItem(kCarryMop, -1);
    // A click on the spill itself, detail 1, is served before any wish of the party, provided that
    // the waitress holds a mop.
    if (detail == 1 && mop && mState.mSpilled) {
        MopupSpill(yoz, score);
        return true;
    }

    TParty* p = mParty;
    // A party on its way out is treated like an empty table: it is offered no service, but its
    // spill and dishes can already be cleared.
    if (!p || p->Leaving()) {
        if (mop && mState.mSpilled) {
            MopupSpill(yoz, score);
            return true;
        }
        if (mState.mDirty) {
            // A dirty table ends the visit here even when the pick-up fails, so flowers cannot be
            // set on it before the dishes are gone.
            return PickUpDishes(yoz, score, tutorial);
        }
        // Flowers need a table with no party at all; one that is still leaving blocks them.
        // DropItem fills in the boost that comes with them.
        if (!IsHidden() && !p && yoz->CarryingItem(kCarryFlowers, -1) && !HasFlowers()) {
            int boost = 0;
            yoz->DropItem(kCarryFlowers, -1, &boost);
            mState.mFlowerBoost = boost;
            SetFlowers(true);
            return true;
        }
        return false;
    }

    // One branch of the chain below is chosen, by the party's state and wishes. If its pick-up or
    // drop fails, control goes on to the check and the drinks, not to a later branch. A party
    // waiting for food can therefore still be given drinks.
    bool check = false;
    bool tutorialRuns = tutorial && tutorial->IsActive();
    if (tutorialRuns && tutorial->AllowAction(kTutorialTableWithParty, mTableNumber)) {
        // The tutorial's drinks step: straight to the drinks.
    } else if (p->NumHighChairsWanted() > 0 &&
               int(p->mCustomers.size()) < GetSeatCount() - NumHighChairs() &&
               yoz->CarryingItem(kCarryHighChair, -1)) {
        // The condition above leaves room for the baby. With four seats and one high chair placed,
        // two guests pass, since 2 < 3, but three do not.
        int extra = 0;
        if (yoz->DropItem(kCarryHighChair, -1, &extra) >= 0) {
            Score(score, player, TScoreManager::kActionNone);
            eCustomerColors colour = p->GetBabyColor();
            p->SeatBaby();
            // The high chair carries its patience bonus in thousandths: 1500 gives 1.5.
            p->ApplyPatience(float(extra) / 1000.0f);
            p->HeartBoost(yoz->mState.mHighChairBoost, true);
            PlaceHighChair(colour);
            return true;
        }
    } else if (p->mState.mWantsCleanUp && mop) {
        MopupSpill(yoz, score);
        return true;
    } else if (p->GetState() == kStateReadyToOrder) {
        // The party moves on to waiting for food only when the ticket was really taken; otherwise
        // it stays ready to order and can be visited again.
        if (yoz->PickupItem(kCarryTicket, mTableNumber, mState.mZone)) {
            if (player == 0 && tutorial) {
                tutorial->AdvanceState(kTutorialOrderTaken, mTableNumber);
            }
            Score(score, player, TScoreManager::kActionTicket);
            p->SetState(kStateWaitingForFood);
            PlayServiceSound(kSoundOrder);
            return true;
        }
    } else if (p->GetState() == kStateWaitingForFood) {
        // DropItem gives a negative value when nothing was handed over. The table number makes
        // sure that food meant for another table stays in her hands.
        if (yoz->DropItem(kCarryFood, mTableNumber, nullptr) >= 0) {
            if (player == 0 && tutorial) {
                tutorial->AdvanceState(kTutorialFoodServed, mTableNumber);
            }
            PlayServiceSound(TSettings::NonLogicRandom() & 1u ? kSoundServe2 : kSoundServe1);
            Score(score, player, TScoreManager::kActionFood);
            p->SetState(kStateEating);
            // The count decides the drawing too: above 1, DrawFood adds the empty plate of an
            // earlier meal.
            mState.mFoodDelivered += 1;
            return true;
        }
    } else if (p->GetState() == kStateWantsDessert) {
        if (yoz->DropItem(kCarryDessert, -1, nullptr) >= 0) {
            PlayServiceSound(TSettings::NonLogicRandom() & 1u ? kSoundServe2 : kSoundServe1);
            Score(score, player, TScoreManager::kActionDessert);
            p->SetState(kStateEatingDessert);
            return true;
        }
        // A visit without dessert collects the check instead when she has a free hand, and the
        // party then pays without eating dessert.
        check = yoz->NumActiveHands() < yoz->UsableHands();
    } else if (p->mState.mPhotoShown) {
        if (yoz->PickupItem(kCarryCamera, -1, 0)) {
            p->TakePicture();
            Score(score, player, TScoreManager::kActionCamera);
            yoz->PauseMotion(1.25f, kCarryCamera);
            return true;
        }
    } else if (p->GetState() == kStateWantsCheck &&
               yoz->NumActiveHands() < yoz->UsableHands()) {
        check = true;
    } else if (p->mState.mSnackShown) {
        if (yoz->DropItem(kCarrySnack, -1, nullptr) >= 0) {
            p->DeliverSnack();
            Score(score, player, TScoreManager::kActionSnack);
            return true;
        }
    } else if (mState.mDirty) {
        // Here a party is still seated among the dishes. Setting the delivery count back to 0 also
        // starts the count behind DrawFood's second plate afresh.
        if (PickUpDishes(yoz, score, tutorial)) {
            mState.mFoodDelivered = 0;
            return true;
        }
    }

    if (check) {
        // Two branches lead here, the wish for the check and the dessert that was not brought, so
        // payment, tutorial and score are handled in one place.
        ClearCheck(player);
        if (player == 0 && tutorial) {
            tutorial->AdvanceState(kTutorialCheckCollected, mTableNumber);
        }
        Score(score, player, TScoreManager::kActionCheck);
        return true;
    }

    // Drinks, the last rule.
    int drinks = yoz->DropItem(kCarryDrinks, -1, nullptr);
    if (tutorial) {
        tutorial->AdvanceState(kTutorialTableWithParty, mTableNumber);
    }
    // Zero is a valid result here; a negative one means that no drinks were dropped. The value
    // goes on to the party.
    if (drinks >= 0) {
        Score(score, player, TScoreManager::kActionDrinks);
        PlayServiceSound(kSoundDrink);
        p->TakeDrink(drinks);
        return true;
    }
    // On an ordinary visit to a seated party the mop comes last, after service and drinks. A click
    // on the spill has already been handled at the top.
    if (mop && mState.mSpilled) {
        MopupSpill(yoz, score);
        return true;
    }
    return false;
}

void TEatingStation::MopupSpill(TYoz* yoz, TScoreManager* score) {
    PlayServiceSound(kSoundMop);
    mState.mSpilled = 0;
    // Without a waitress the score goes to player 0, and no mop is used up below.
    Score(score, yoz ? yoz->mPlayer : 0, TScoreManager::kActionMop);
    if (mParty) {
        mParty->HeartBoost(1, true);
    }
    if (yoz) {
        yoz->UseMop();
    }
}

void TEatingStation::DoSpill() {
    if (mState.mSpilled) {
        return;
    }
    // The animation starts once per spill, because the flag set below makes a second call return
    // early. Drawing, clicks and the party's update all go by that flag.
    kitchen::Animate(mSpill, "DoAnim");
    PlayServiceSound(kSoundSpill);
    mState.mSpilled = 1;
}

void TEatingStation::MakeDirty(bool withSpill) {
    mState.mDirty = 1;
    mState.mCheckCollected = 0;
    // All eight flags are set whatever the number of chairs. DrawFood walks the chairs, so a flag
    // without a chair stays unseen.
    std::fill(std::begin(mState.mPlates), std::end(mState.mPlates), uint8_t(1));
    if (withSpill) {
        mState.mSpilled = 1;
        // The sprite goes straight to its last frame, index 11 of 12, so the spill looks finished
        // without being played.
        if (kitchen::HasArt(mSpill)) {
            mSpill->SetCurrentFrame(mSpill->GetNumFrames() - 1);
        }
    }
}

void TEatingStation::ClearCheck(int player) {
    mState.mDirty = 1;
    mState.mCheckCollected = 1;
    if (mParty) {
        // The tip's player is stored before the state changes, so it is already known when the
        // party starts to pay.
        mParty->mState.mTipPlayer = player;
        mParty->SetState(kStatePaying);
    }
    // Plates stay where guests sit at this moment, so DrawFood can still show them after the party
    // has gone and its chairs are free. Chairs beyond the eighth have no flag.
    for (size_t i = 0; i < mChairs.size() && i < size_t(kMaxChairs); ++i) {
        mState.mPlates[i] = mChairs[i]->IsOccupied() ? 1 : 0;
    }
}

void TEatingStation::ClearPlates() {
    // Unlike PickUpDishes, this gives no score and needs no waitress; it also resets the delivery
    // count.
    mState.mDirty = 0;
    mState.mFoodDelivered = 0;
    std::fill(std::begin(mState.mPlates), std::end(mState.mPlates), uint8_t(0));
}

void TEatingStation::PlaceHighChair(eCustomerColors colour) {
    // The scan takes the preferred seat if it is free and otherwise ends with the last free one.
    // With four seats, no high chair yet and guests on 0 and 2, the preferred seat is 2 and the
    // free ones are 1 and 3, so the guest on 2 moves to 3 and the high chair goes to 2.
    int preferred = PreferredHighChairSeat(GetSeatCount(), NumHighChairs());
    int chosen = -1;
    for (int i = 0; i < int(mChairs.size()); ++i) {
        TChair* chair = mChairs[size_t(i)];
        if (chair->IsOccupied() || chair->HasHighChair()) {
            continue;
        }
        chosen = i;
        if (i == preferred) {
            break;
        }
    }
    // With no free chair or no party the method leaves everything as it was.
    if (chosen < 0 || !mParty || !ValidChair(preferred)) {
        return;
    }
    if (chosen != preferred) {
        // The customer on the preferred seat moves over to the free chair.
        for (TCustomer* customer : mParty->mCustomers) {
            if (customer->mState.mSeat != preferred) {
                continue;
            }
            bool flipped = false;
            TPoint sit = mChairs[size_t(chosen)]->GetSitLocation(&flipped);
            // The sitting offset is mirrored with the chair: an offset of 6 at x = 200 puts the
            // guest at 206, or at 194 when flipped.
            int dx = flipped ? -customer->mSitOffsetX : customer->mSitOffsetX;
            customer->SetLocation(TPoint(sit.x + dx, sit.y + customer->mSitOffsetY), flipped,
                                  false);
            customer->mState.mSeat = chosen;
            break;
        }
        // The guest's seat number has changed, so the party's draw list is rebuilt. The chairs are
        // then exchanged as well, which keeps their state in step with the guests.
        mParty->CreateDrawList();
        SwapSeats(chosen, preferred);
    }
    TChair* chair = mChairs[size_t(preferred)];
    chair->mState.mHighChair = 1;
    chair->mState.mBabyColor = colour;
    PlayServiceSound(kSoundHighChair);
}

int TEatingStation::Update(float dt, TTableList& tables, TYoz** waitresses,
                           std::list<TFoodStation*>* foodStations, TScoreManager* score,
                           TTutorial* tutorial, TInteractionList* interactions,
                           bool spillsPossible, bool dessertsPossible, int leavePenalty,
                           int localPlayer) {
    // Idle time grows only while the table is both empty and clean, and falls back to 0 as soon as
    // either ends.
    mState.mIdleTime = mParty || mState.mDirty ? 0.0f : mState.mIdleTime + dt;
    UpdateFlowerEffect(dt);

    int result = 0;
    if (TParty* p = mParty) {
        TInteractionList none;
        TInteractionList& effects = interactions ? *interactions : none;
        // The mood is read before the party's update, so that the step in which anger begins can
        // be told from later angry steps.
        bool wasAngry = p->IsAngry();
        if (p->Update(dt, this, tables, score, tutorial, effects, mState.mSpilled != 0,
                      dessertsPossible)) {
            if (p->GetState() == kStateEating && p->GetStagePercent() > 0.5f &&
                !mState.mSpillTried) {
                // The attempt is used up at the first step past half the meal, even if spills are
                // not possible then. A progress of exactly 0.5 does not count yet.
                mState.mSpillTried = 1;
                if (spillsPossible && p->DoSpill()) {
                    DoSpill();
                }
            }
            bool angerStarted = p->IsAngry() && !wasAngry;
            for (TChair* chair : mChairs) {
                // At the moment anger begins, the chairs get the bad mood at once; in other steps
                // the mood develops through UpdateChairMood.
                if (angerStarted) {
                    chair->SetChairMood(false);
                } else {
                    chair->UpdateChairMood();
                }
            }
        } else {
            // The party's update returned false, so it is gone. An angry party costs the penalty
            // times its type's multiplier, cut to a whole number: 50 times 1.5 takes 75. A table
            // without zones charges zone -1.
            if (p->GetState() == kStateLeavingAngry) {
                int zone = mState.mZoned ? mState.mZone : -1;
                int amount = int(float(leavePenalty) * p->mType.leavePenaltyMultiplier);
                if (score) {
                    score->Penalize(zone, amount, float(p->GetLocation().x),
                                    float(p->GetLocation().y));
                }
                PlayServiceSound(kSoundDitch);
                result = 2;
            } else {
                result = 1;
            }
            if (mState.mZoned) {
                mState.mZone = mState.mHomeZone;
            }
            // Food and tickets for this table have no taker any more, so both waitresses let go of
            // them and have their hands free.
            for (int i = 0; waitresses && i < 2; ++i) {
                if (TYoz* yoz = waitresses[i]) {
                    yoz->DropItem(kCarryFood, mTableNumber, nullptr);
                    yoz->DropItem(kCarryTicket, mTableNumber, nullptr);
                }
            }
            if (interactions) {
                TPoint at = p->GetLocation();
                // An effect belongs to the party if its position, cut to whole pixels, equals the
                // party's location: 120.7 matches 120. It is deleted before its entry is erased,
                // and erase already yields the next element, so only the other branch advances.
                for (auto it = interactions->begin(); it != interactions->end();) {
                    TInteraction* effect = *it;
                    if (effect && int(effect->mInfo.mPosition.x) == at.x &&
                        int(effect->mInfo.mPosition.y) == at.y) {
                        delete effect;
                        it = interactions->erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (TChair* chair : mChairs) {
                chair->Occupy(false);
                chair->mState.mShowChain = 1;
            }
            // The station drops its pointer but does not delete the party; the caller learns from
            // the result that it has left.
            mParty = nullptr;
            for (TChair* chair : mChairs) {
                chair->mState.mHighChair = 0;
                chair->mState.mBabyColor = 0;
            }
        }
    }

    // Who brings this table's food.
    mState.mFoodCarrier = -1;
    // The carrier is worked out afresh in each step: -1 for nobody, 0 for the local player's
    // waitress, 1 for the other one.
    for (int i = 0; waitresses && i < 2; ++i) {
        TYoz* yoz = waitresses[i];
        if (yoz && yoz->CarryingItem(kCarryFood, mTableNumber)) {
            mState.mFoodCarrier = i == localPlayer ? 0 : 1;
        }
    }
    mState.mFoodQueued = 0;
    // localPlayer is used as an index into two slots, so any value other than 0 and 1 means that
    // there is no local waitress and no queue to look at.
    TYoz* local = waitresses && (localPlayer == 0 || localPlayer == 1) ? waitresses[localPlayer]
                                                                        : nullptr;
    if (foodStations && local) {
        // One active food station holding this table's food in the local waitress's queue is
        // enough. DrawPostTable then changes the number mark before she has picked the food up.
        for (TFoodStation* station : *foodStations) {
            if (station && station->IsActive() && station->GetTable() == mTableNumber &&
                local->IsStationQueued(station)) {
                mState.mFoodQueued = 1;
                break;
            }
        }
    }
    return result;
}
