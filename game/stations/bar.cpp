/*
 * Keeps one counter of eight stools divided into eating stations, each over a run of seats from
 * first up to but not including end. The constructor loads the art and makes one station over all
 * eight; SplitEatingStation cuts free seats off around a party and MergeStations joins them again.
 * A changed run goes through UpdateStationSetup, which places the station by the divider anchors
 * of the bar's art. The bar owns the stations in its list, and MergeStations and RestoreSections
 * delete some, so a pointer to a section may not outlive those calls.
 */
#include "stations/bar.h"

#include <algorithm>

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "profile/settings.h"
#include "stations/eating_station.h"

namespace {

// The colour of a stool with none of its own; MergeStations carries chair states over only when
// some colour differs from this.
constexpr int kGrey = 5;
// The stools use this much less than the bar's full height.
constexpr int kBarEnds = 38;
// The box reaches this far over the stools' side, and this far over the other.
constexpr int kStoolSide = 50;
constexpr int kCounterSide = 5;

str RestaurantFolder() { return gSettings ? gSettings->GetCurrentRestaurantFolder() : str(""); }

// One file decides for the whole folder: a restaurant with its own bar.anm also has its divider
// read from there. Without settings both paths are the default one.
str BarFolder() {
    str own = RestaurantFolder() + "furniture";
    return TFile::Exists(own + "/bar.anm") ? own : str("furniture");
}

// Decided by green.anm alone. The path ends in a slash since TChair appends file names directly,
// and TChair loads stool art when its folder contains "barstool".
str StoolFolder() {
    str own = RestaurantFolder() + "furniture/barstools/";
    return TFile::Exists(own + "green.anm") ? own : str("furniture/barstools/");
}

}  // namespace

// The sprite has to be loaded before CreateNewStation, which reads the divider anchors from it.
// Null chairColours gives eight grey stools.
TBar::TBar(int barNumber, int* chairColours, TPoint location, bool flipped, TOven* oven)
    : mLocation(location), mFlipped(flipped), mBarNumber(barNumber), mSeatCount(kSeatCount) {
    str folder = BarFolder();
    mSprite = TAnimatedSprite::Create(0);
    if (!mSprite->Init(folder + "/bar.anm", "", "")) {
        TEatingStation::ReportOnce(str::getFormatted(
            "Bars: the animation \"%s/bar.anm\" is missing; the bar has no stools", folder.c_str()));
    }
    mDivider = TEatingStation::GetArt(folder + "/bar_divider");
    int colours[kSeatCount];
    int chains[kSeatCount] = {};
    for (int i = 0; i < kSeatCount; ++i) {
        colours[i] = chairColours ? chairColours[i] : kGrey;
    }
    // The list is still empty, so slot 0 is taken: bar 3 starts with station 300 over seats 0 to
    // 7.
    CreateNewStation(0, kSeatCount, colours, chains, oven);
}

// The list holds plain pointers, so the stations are freed only by deleting them.
TBar::~TBar() {
    for (TEatingStation* station : mStations) {
        delete station;
    }
    mStations.clear();
    mDivider.reset();
    mSprite.reset();
}

// Compares addresses and does not look into the station, so null gives false.
bool TBar::IsBarStation(IStation* station) const {
    for (TEatingStation* own : mStations) {
        if (static_cast<IStation*>(own) == station) {
            return true;
        }
    }
    return false;
}

// On failure *at stays untouched, so callers use the point only after true.
bool TBar::Divider(int n, TPoint* at) const {
    boost::shared_ptr<TAnimatedTexture> art = mSprite ? mSprite->GetAnimatedTexture() : nullptr;
    int x = 0, y = 0;
    if (!art || !art->GetAnchorPoint(0, str::getFormatted("divider%d", n), &x, &y)) {
        return false;
    }
    *at = TPoint(mLocation.x + x, mLocation.y + y);
    return true;
}

// A slot is the last two digits of a table number, and the lowest unused one is taken: with
// stations 300 and 302 in the list the answer is 1. The station passed as except does not block
// its slot. The 0 at the end is reached only with all eight slots in use.
int TBar::FreeSlot(TEatingStation const* except) const {
    for (int slot = 0; slot < kSeatCount; ++slot) {
        bool used = false;
        for (TEatingStation* station : mStations) {
            if (station != except && station->GetTableNumber() % 100 == slot) {
                used = true;
                break;
            }
        }
        if (!used) {
            return slot;
        }
    }
    return 0;
}

// The number is chosen before the station joins the list; the sort then restores the list's order.
TEatingStation* TBar::CreateNewStation(int first, int end, int* colours, int* chains,
                                        TOven* oven) {
    TEatingStation* station =
        MakeStation(mBarNumber * 100 + FreeSlot(nullptr), first, end, colours, chains, oven);
    mStations.push_back(station);
    mStations.sort(SStationSort());
    return station;
}

// Leaves the list alone, so RestoreSections can put the station at its saved place.
TEatingStation* TBar::MakeStation(int number, int first, int end, int* colours, int* chains,
                                  TOven* oven) {
    TEatingStation* station = new TEatingStation(number, kSeatCount, false, false, false, oven);
    boost::shared_ptr<TAnimatedTexture> art = mSprite ? mSprite->GetAnimatedTexture() : nullptr;
    station->Setup(StoolFolder(), RestaurantFolder(), art, colours, mLocation, true, mFlipped);
    // Needed here as well, because UpdateStationSetup runs only when there is art.
    station->SetSeatRange(first, end);
    station->SetChairStates(colours, chains, first, end);
    if (art) {
        UpdateStationSetup(station, first, end);
    }
    return station;
}

// Seats count downwards along the bar: the divider at first is the station's upper edge and the
// one at end its lower edge. mFlipped must already hold the final side.
void TBar::UpdateStationSetup(TEatingStation* station, int first, int end) {
    // 1.
    station->SetSeatRange(first, end);
    // 2. The hearts sit beside the divider that ends the station.
    TPoint at;
    if (Divider(end, &at)) {
        int half = mDivider ? int(mDivider->GetWidth() / 2u) : 0;
        station->SetHeartLocation(TPoint(at.x + half, at.y), false);
        // The cuts below start from a default box instead of one that an earlier call has already
        // cut.
        station->CreateDefaultBoundingBox(true);
    }
    // 3. The box holds only the station's own stools.
    TRect box = station->BoundingBox();
    // A run that reaches seat 0 or the last stool has no neighbour there and keeps that edge of
    // the box.
    if (end < kSeatCount && Divider(end, &at)) {
        box.bottom = at.y;
    }
    if (first > 0 && Divider(first, &at)) {
        box.top = at.y;
    }
    station->SetBoundingBox(box);
    // 4.
    int w = box.right - box.left;
    int midY = box.top + (box.bottom - box.top) / 2;
    // These spots swap sides with the bar. For a box from x 100 to 160 the number is at 145, or
    // 115 when flipped, the spill at 165 or 95, and the stand spot at 195 or 100.
    TPoint number(mFlipped ? box.left + w / 2 - 15 : box.left + w / 2 + 15, midY - 10);
    station->SetTableNumberLocation(number);
    station->SetNoiseLocation(TPoint(box.left + w / 2, midY));
    station->SetSpillLocation(TPoint(mFlipped ? number.x - 20 : number.x + 20, number.y));
    station->SetCheckMarkLocation(mFlipped ? TPoint(box.left - 10, midY)
                                           : TPoint(box.right + 10, midY));
    station->SetStandLocation(mFlipped ? TPoint(box.left, midY) : TPoint(box.right + 35, midY));
    // 5.
    for (TEatingStation* own : mStations) {
        own->SetFlipped(mFlipped);
    }
    // A station fresh from MakeStation is not in the list yet, so the loop above misses it.
    station->SetFlipped(mFlipped);
    // 6. The vase stands at the middle of the seat range along the bar.
    TRect bar = BoundingBox();
    int h = bar.bottom - bar.top;
    int step = bar.top + first * (h - kBarEnds) / kSeatCount;
    // Half the run's length is added to its start. In a bar 238 high 200 pixels count, so the run
    // of seats 2 and 3 starts 50 below the top and its vase stands at 75.
    float y = float(step) + float(h - kBarEnds) * 0.5f * float(end - first) / float(kSeatCount);
    station->mFlowerSpot = TPoint(mLocation.x, int(std::max(y, 0.0f)));
}

// For a party on seats 2 to 4 of an undivided bar, min is 2 and max, one past the last, is 5: new
// stations take seats 0 to 1 and 5 to 7, and the party's station shrinks to its own three. That
// station keeps its object and number. A station of another bar, or one nobody sits at, changes
// nothing.
void TBar::SplitEatingStation(TEatingStation* station, TOven* oven) {
    if (!IsBarStation(station)) {
        return;
    }
    // 1.
    int colours[kSeatCount];
    int chains[kSeatCount] = {};
    std::fill(colours, colours + kSeatCount, kGrey);
    // Read while the station still spans its old run, so that the stools cut off can take their
    // colours and chains along.
    station->GetChairColors(colours);
    station->GetChairChains(chains);
    // 2. The party's first run of stools.
    int min = station->GetMinOccupiedSeat();
    int max = station->GetMaxOccupiedSeat();
    if (min < 0) {
        WriteDbg("Bar %d: station %d holds nobody; nothing to split", mBarNumber,
                 station->GetTableNumber());
        return;
    }
    // The free run begins where the nearest station before the party ends. If one ends exactly at
    // min, no free stool lies between them.
    if (min > 0) {
        int start = 0;
        bool taken = false;
        for (TEatingStation* other : mStations) {
            if (other == station) {
                continue;
            }
            int end = other->GetEndSeat();
            if (end == min) {
                taken = true;
            } else if (end < min) {
                start = std::max(start, end);
            }
        }
        if (!taken) {
            CreateNewStation(start, min, colours, chains, oven);
        }
    }
    // 3.
    if (max < kSeatCount) {
        int end = kSeatCount;
        bool taken = false;
        for (TEatingStation* other : mStations) {
            if (other == station) {
                continue;
            }
            int first = other->GetFirstSeat();
            if (first == max) {
                taken = true;
            } else if (first > max) {
                end = std::min(end, first);
            }
        }
        if (!taken) {
            CreateNewStation(max, end, colours, chains, oven);
        }
    }
    // 4.
    UpdateStationSetup(station, min, max);
}

// Joins only stations without party or dirt whose runs touch: seats 0 to 1 and 2 to 4 become 0 to
// 4. Each join restarts the search, since the longer run may touch another free one, and removes a
// station, so the loop ends.
bool TBar::MergeStations() {
    bool merged = false;
    for (bool again = true; again;) {
        again = false;
        for (auto a = mStations.begin(); a != mStations.end() && !again; ++a) {
            for (auto b = a; b != mStations.end(); ++b) {
                TEatingStation* x = *a;
                TEatingStation* y = *b;
                if (x == y || x->mParty || y->mParty || x->mState.mDirty || y->mState.mDirty) {
                    continue;
                }
                if (x->GetEndSeat() != y->GetFirstSeat() && y->GetEndSeat() != x->GetFirstSeat()) {
                    continue;
                }
                int first = std::min(x->GetFirstSeat(), y->GetFirstSeat());
                int end = std::max(x->GetEndSeat(), y->GetEndSeat());
                // Widened first, so that the seats of y belong to x when their chairs are set
                // below.
                UpdateStationSetup(x, first, end);
                int colours[kSeatCount];
                int chains[kSeatCount] = {};
                std::fill(colours, colours + kSeatCount, kGrey);
                y->GetChairColors(colours);
                y->GetChairChains(chains);
                bool any = std::any_of(colours, colours + kSeatCount,
                                       [](int c) { return c != kGrey; });
                if (any) {
                    x->SetChairStates(colours, chains, y->GetFirstSeat(), y->GetEndSeat());
                }
                if (y->HasFlowers()) {
                    x->SetFlowers(true);
                }
                // The erase invalidates b, so the inner loop must be left at once; a still points
                // to x and stays valid.
                mStations.erase(b);
                delete y;
                merged = true;
                again = true;
                break;
            }
        }
    }
    return merged;
}

// Drawn back to front: the counter covers what DrawPreTable drew, then dividers and DrawPostTable
// go on top.
void TBar::Draw() {
    // 1. Stools and legs behind the counter.
    for (TEatingStation* station : mStations) {
        station->DrawPreTable(0, 0);
    }
    // 2.
    if (mSprite && mSprite->GetAnimatedTexture()) {
        mSprite->Draw(TDrawSpec(TVec2(float(mLocation.x), float(mLocation.y)), 1.0f, 1.0f,
                                mFlipped ? unsigned(TDrawSpec::kMirrorX) : 0u),
                      -1);
    }
    // 3.
    for (TEatingStation* station : mStations) {
        TPoint at;
        // A run ending at the last stool has no neighbour to be divided from.
        if (station->GetEndSeat() < kSeatCount && mDivider && Divider(station->GetEndSeat(), &at)) {
            mDivider->DrawSprite(TDrawSpec(TVec2(float(at.x), float(at.y)), 1.0f, 1.0f, 0));
        }
        station->DrawPostTable();
    }
}

// The side margins are added even without art: a bar at x 200 then spans 150 to 205, or 195 to 250
// when flipped.
TRect TBar::BoundingBox() const {
    boost::shared_ptr<TAnimatedTexture> art = mSprite ? mSprite->GetAnimatedTexture() : nullptr;
    TRect box(0, 0, 0, 0);
    if (art) {
        TRect frames = art->GetAnimationBoundingBox();
        box = TRect(frames.left + mLocation.x, frames.top + mLocation.y,
                    frames.right + mLocation.x, frames.bottom + mLocation.y);
    } else {
        box = TRect(mLocation.x, mLocation.y, mLocation.x, mLocation.y);
    }
    if (mFlipped) {
        box.left -= kCounterSide;
        box.right += kStoolSide;
    } else {
        box.left -= kStoolSide;
        box.right += kCounterSide;
    }
    return box;
}

void TBar::SetLocation(TPoint point) {
    mLocation = point;
    for (TEatingStation* station : mStations) {
        station->SetLocation(point, true);
    }
}

// mFlipped is set first because UpdateStationSetup reads it; the runs themselves stay the same.
void TBar::SetFlipped(bool flipped) {
    mFlipped = flipped;
    for (TEatingStation* station : mStations) {
        UpdateStationSetup(station, station->GetFirstSeat(), station->GetEndSeat());
    }
}

// Ids are widened to 32 bits; RestoreSections checks for 0 to 65535 before narrowing them again.
std::vector<TBar::TSection> TBar::GetSections() const {
    std::vector<TSection> sections;
    sections.reserve(mStations.size());
    for (TEatingStation* station : mStations) {
        sections.push_back({station->GetFirstSeat(), station->GetEndSeat(),
                            station->GetTableNumber(), int32_t(station->GetStationId())});
    }
    return sections;
}

// All sections are checked before anything changes. Then stations without a match in id and number
// are deleted, the others are put in the saved order with lacking ones made anew, and last each
// gets its saved run. An empty list passes and leaves the bar without stations.
bool TBar::RestoreSections(std::vector<TSection> const& sections, TOven* oven) {
    // The saved sections must cover distinct seats of this bar and carry its numbers.
    bool seen[kSeatCount] = {};
    for (TSection const& section : sections) {
        // For bar 3 the number 302 fits: 302 / 100 is 3, and slot 2 is below 8.
        bool fits = section.mFirst >= 0 && section.mFirst < section.mEnd &&
                    section.mEnd <= kSeatCount && section.mNumber / 100 == mBarNumber &&
                    section.mNumber % 100 < kSeatCount && section.mStationId >= 0 &&
                    section.mStationId <= 0xffff;
        // A seat already marked by an earlier section makes this one fail; seats that no section
        // covers are accepted.
        for (int seat = section.mFirst; fits && seat < section.mEnd; ++seat) {
            fits = !seen[seat];
            seen[seat] = true;
        }
        if (!fits) {
            WriteDbg("Bar %d: a saved section (seats %d to %d, number %d, id %d) does not fit; "
                     "the bar is left as it is",
                     mBarNumber, int(section.mFirst), int(section.mEnd), int(section.mNumber),
                     int(section.mStationId));
            return false;
        }
    }
    auto saved = [&](TEatingStation* station) -> TSection const* {
        for (TSection const& section : sections) {
            if (section.mStationId == int32_t(station->GetStationId()) &&
                section.mNumber == station->GetTableNumber()) {
                return &section;
            }
        }
        return nullptr;
    };
    // Sections made after the snapshot go.
    for (auto it = mStations.begin(); it != mStations.end();) {
        if (saved(*it)) {
            ++it;
        } else {
            delete *it;
            it = mStations.erase(it);
        }
    }
    std::list<TEatingStation*> ordered;
    int colours[kSeatCount];
    int chains[kSeatCount] = {};
    std::fill(colours, colours + kSeatCount, kGrey);
    for (TSection const& section : sections) {
        TEatingStation* station = nullptr;
        for (auto it = mStations.begin(); it != mStations.end(); ++it) {
            if ((*it)->GetStationId() == uint16_t(section.mStationId)) {
                station = *it;
                mStations.erase(it);
                break;
            }
        }
        if (!station) {
            // Made again under its own id; the caller sets the counter back afterwards.
            IStation::mStationIdCounter = uint16_t(section.mStationId);
            station = MakeStation(section.mNumber, section.mFirst, section.mEnd, colours, chains,
                                  oven);
        }
        ordered.push_back(station);
    }
    // Swapped in before the last pass, because UpdateStationSetup walks mStations. That pass is
    // also what gives kept stations their old run back after a split or merge.
    mStations.swap(ordered);
    for (TSection const& section : sections) {
        for (TEatingStation* station : mStations) {
            if (station->GetStationId() == uint16_t(section.mStationId)) {
                UpdateStationSetup(station, section.mFirst, section.mEnd);
            }
        }
    }
    return true;
}
