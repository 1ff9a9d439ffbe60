// What the game window adds to the floor's depth-sorted list: one party of the waiting line in
// one drawing pass (the bench pass 0 or the line pass 1) and the restaurant's closed sign,
// and the list's ordering. Both wrappers live for one frame.
#pragma once

#include <list>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/vec.h"
#include "stations/sorted_object.h"

class TEventManager;
class TGameData;
class TParty;
class TReservation;
class TTextGraphic;
class TTexture;

class TSortedQueueObject final : public TSortedObject {
public:
    enum { kBenchPass = 0, kLinePass = 1 };

    TSortedQueueObject(TEventManager* events, TGameData* world, TReservation* sign, int pass,
                       TParty* party)
        : mEventQueue(events), mWorld(world), mReservationSign(sign), mPass(pass),
          mParty(party) {}

    int GetSortValue() override;
    void Draw() override;

    TEventManager* mEventQueue;
    TGameData* mWorld;
    TReservation* mReservationSign;
    int mPass;
    TParty* mParty;
};

class TSortedCloseSign final : public TSortedObject {
public:
    TSortedCloseSign(boost::shared_ptr<TTexture> texture, TTextGraphic* text, TVec2 position)
        : mTexture(texture), mText(text), mPosition(position) {}

    int GetSortValue() override { return int(mPosition.y); }
    void Draw() override;

    boost::shared_ptr<TTexture> mTexture;
    TTextGraphic* mText;
    TVec2 mPosition;
};

// Smaller sort values first (further back).
struct SObjectListSort {
    bool operator()(TSortedObject* const& a, TSortedObject* const& b) const {
        return a->GetSortValue() < b->GetSortValue();
    }
};

// The waiting line's objects of both passes, the bench pass first: each pass walks the line
// from its end and leaves out the parties beyond the queue maximum. Appended to objects and
// to made, whose entries the caller deletes after drawing.
void AppendLineObjects(std::list<TParty*> const& line, int queueMaximum, TEventManager* events,
                       TGameData* world, TReservation* sign, std::vector<TSortedObject*>& objects,
                       std::vector<TSortedQueueObject*>& made);

// Sorts with ties kept in insertion order, so that equal sort values never swap between
// frames, then draws every entry from first to last.
void SortAndDrawObjects(std::vector<TSortedObject*>& objects);
