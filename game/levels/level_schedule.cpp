// The level manager's schedule of arriving groups. Every draw comes from the profile's
// gameplay generator in a fixed order, so that replays and two-player games repeat it.
#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "levels/level_manager.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "play/event_logger.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/eating_station.h"
#include "stations/joined_table.h"

namespace {

// Keeps one group of customers pending and turns it into parties when its time comes.
// ScheduleNextGroup fills mGroupType, mGroupColors and the arrival gap; UpdateQueue waits out the
// gap, has AddNextGroup create the parties and then schedules again. Outside endless mode groups
// are read by number from the level node, while endless mode draws type, size and colours.
// IsClosed judges the end by the same pending fields, so StartLevel must have scheduled a first
// group before updates run. The methods from IndexGroups on look at the level's whole list
// instead, for counts and reservation times.
bool TwoPlayerGame() { return gSettings && gSettings->MultiPlayerGame(true); }

// Without settings the draw is 0, so the choices below still get a valid number and take their
// lowest branch.
unsigned Draw() { return gSettings ? gSettings->mRandom.Rand32() : 0u; }

// A match at position 0 counts too, hence the test for >= 0 and not > 0.
bool Contains(str const& text, char const* part) { return text.find(part) >= 0; }

}  // namespace

void TLevelManager::StartLevel() {
    mState.mTimeSinceArrival = 0;
    mState.mGroupIndex = 0;
    mState.mEndlessLevel = 0;
    ScheduleNextGroup();
    // Powerup groups never become parties, so they are stepped over here. In a numbered level the
    // loop ends at the latest when a number has no groupType, because ScheduleNextGroup then
    // leaves the type empty.
    while (Contains(mGroupType, "powerup")) {
        mState.mGroupIndex += 1;
        ScheduleNextGroup();
    }
    mState.mDifficultyTimer = 0;
    mState.mNextStep = mState.mStepInterval;
    // With no gap the first party of an endless level comes on the first update that has any time
    // in it.
    if (mMode == kEndless) {
        mState.mArrivalGap = 0;
    }
}

bool TLevelManager::UpdateQueue(float dt, std::list<TParty*>* parties, std::list<TParty*>* line) {
    // Once closed, neither the difficulty timer nor the arrival timer runs on.
    if (IsClosed()) {
        return false;
    }
    if (mMode == kEndless) {
        mState.mDifficultyTimer += dt;
        // One step lowers the multiplier and stops at the minimum: from 1.0 with a decrease of 0.3
        // and a minimum of 0.5 it goes 0.7, then 0.5. The timer restarts at 0, so one long frame
        // makes one step and its surplus is dropped.
        if (mState.mDifficultyTimer > mState.mNextStep) {
            mState.mTimeMultiplier -= mState.mMultiplierDecrease;
            if (mState.mTimeMultiplier < mState.mMultiplierMinimum) {
                mState.mTimeMultiplier = mState.mMultiplierMinimum;
            }
            mState.mDifficultyTimer = 0;
            mState.mNextStep = mState.mStepInterval;
            // Parties already present get the new factor here; later ones receive it in
            // AddNextGroup.
            if (parties) {
                for (TParty* party : *parties) {
                    party->mState.mTimeFactor = mState.mTimeMultiplier;
                }
            }
        }
    }
    mState.mTimeSinceArrival += dt;
    // The time must go past the gap; being equal to it is not enough.
    if (!(mState.mTimeSinceArrival > mState.mArrivalGap)) {
        return false;
    }
    if (!AddNextGroup(parties, line)) {
        return false;
    }
    // The next group may be scheduled only now, since AddNextGroup still needed the pending texts
    // and reservation, and in a numbered level has just moved the index on.
    ScheduleNextGroup();
    while (Contains(mGroupType, "powerup")) {
        mState.mGroupIndex += 1;
        ScheduleNextGroup();
    }
    // The gap just scheduled is measured from this arrival, not from the moment the last gap ran
    // out.
    mState.mTimeSinceArrival = 0;
    return true;
}

bool TLevelManager::AddNextGroup(std::list<TParty*>* parties, std::list<TParty*>* line) {
    if (mGroupType.length() == 0) {
        return false;
    }
    // In a numbered level the index moves with each group: at 0 the pending group is number 1, and
    // after this line the next call of ScheduleNextGroup reads number 2. In endless mode the index
    // names a set of candidates instead and stays.
    if (mMode != kEndless) {
        mState.mGroupIndex += 1;
    }
    if (Contains(mGroupType, "powerup")) {
        return true;
    }
    TCustomerDef definition = mCustomers->CreateCustomerDefinition(mGroupType);
    eCustomerColors colours[8];
    int count = 0;
    char const* letters = mGroupColors.c_str() ? mGroupColors.c_str() : "";
    // Each letter is one customer, up to the eight the array holds. An unknown letter still takes
    // a place, with colour 0: "rgx" gives the colours 0, 2, 0 and a party of three.
    for (int i = 0; letters[i] != '\0' && count < 8; ++i) {
        switch (letters[i]) {
        case 'b': colours[count++] = eCustomerColors(1); break;
        case 'g': colours[count++] = eCustomerColors(2); break;
        case 'y': colours[count++] = eCustomerColors(3); break;
        case 'p': colours[count++] = eCustomerColors(4); break;
        default: colours[count++] = eCustomerColors(0); break;
        }
    }
    if (count == 0) {
        return false;
    }
    int snackChance = mLayout.HasSnackStation() ? mState.mSnackChance : 0;
    // Doubling makes two parties with the same definition, colours and reservation, but with
    // separate numbers.
    int copies = mState.mDoubleUp ? 2 : 1;
    for (int k = 0; k < copies; ++k) {
        if (TEventLogger* logger = TEventLogger::GetInstance()) {
            logger->LogEvent(str::getFormatted("Party Created (%d): %s, %d customers",
                                               int(mState.mPartiesCreated),
                                               definition.graphicType, count));
        }
        // The party's number is the count before it is raised, so the first party is number 0, as
        // in the log line above.
        TParty* party = new TParty(mState.mPartiesCreated, count, colours, definition,
                                   snackChance, mState.mReservation);
        mState.mPartiesCreated += 1;
        party->mState.mWaitFactor = mState.mWaitingFactor;
        party->mState.mTimeFactor = mState.mTimeMultiplier;
        party->mState.mLineFactor = mState.mLineFactor;
        party->ResetStateTimer();
        // Both lists get the same pointer, so a party must be deleted once and not once for each
        // list.
        if (parties) {
            parties->push_back(party);
        }
        if (line) {
            line->push_back(party);
        }
        if (mArrivalSound && !(gSettings && gSettings->mReplaying)) {
            mArrivalSound->Play(false);
        }
        // A joined table over the reserved table is marked with that table; without one,
        // every eating station of the number.
        if (mWorld && mState.mReservation >= 0) {
            bool joinedMarked = false;
            for (TJoinedTable* joined : mWorld->mJoinedTables) {
                for (TEatingStation* partner :
                     {joined->GetTopStation(), joined->GetBottomStation()}) {
                    if (partner->GetTableNumber() == mState.mReservation) {
                        joined->mState.mReservationArrived = 1;
                        partner->mState.mReservationArrived = 1;
                        joinedMarked = true;
                    }
                }
            }
            if (!joinedMarked) {
                for (TEatingStation* station : mWorld->mEatingStations) {
                    if (station->GetTableNumber() == mState.mReservation) {
                        station->mState.mReservationArrived = 1;
                    }
                }
            }
        }
    }
    return true;
}

// Clears the pending group first, so each early return leaves an empty type, which AddNextGroup
// and IsClosed take for no group. It does not move mGroupIndex: a second call in a numbered level
// gives the same group, but in endless mode it draws again and uses up more of the generator.
void TLevelManager::ScheduleNextGroup() {
    mState.mArrivalGap = 0;
    mGroupColors = "";
    mGroupType = "";
    mState.mReservation = -1;
    if (!mLevelNode) {
        return;
    }
    if (mMode != kEndless) {
        // The index counts from 0 and the names from 1, so index 0 reads time1, groupType1,
        // groupDef1 and groupReservation1.
        int n = mState.mGroupIndex + 1;
        str timeName = str::getFormatted("time%d", n);
        str typeName = str::getFormatted("groupType%d", n);
        str defName = str::getFormatted("groupDef%d", n);
        str reservationName = str::getFormatted("groupReservation%d", n);
        str name;
        TXmlNode* child;
        mLevelNode->ResetChildren();
        while (mLevelNode->GetNextChild(&name, &child)) {
            if (name == timeName) {
                // The file holds milliseconds and the gap is in seconds: 2500 becomes 2.5.
                mState.mArrivalGap =
                    float(CheckedInt(child->GetContent(), name.c_str(), 0, kMaxDurationMs, 0)) /
                    1000.0f;
            } else if (name == typeName) {
                mGroupType = child->GetContent();
            } else if (name == defName) {
                mGroupColors = child->GetContent();
            } else if (name == reservationName) {
                mState.mReservation =
                    CheckedInt(child->GetContent(), name.c_str(), -1, kMaxTableNumber, -1);
            }
        }
        // A type with graphic overrides can have no more customers than it has overrides: "rgby"
        // with two of them becomes "rg". A count of 0 sets no limit.
        int overrides = mCustomers->GetNumGraphicOverrides(mGroupType);
        if (overrides > 0 && int(mGroupColors.length()) > overrides) {
            mGroupColors = mGroupColors.substr(0, overrides);
        }
        return;
    }

    int s = mState.mGroupIndex + 1;
    static char const kCandidates[] = "abcd";
    // Four weights of at most kMaxFrequency each add up without overflow.
    int total = 0;
    // A candidate without a group text adds nothing to the total.
    for (int i = 0; i < 4; ++i) {
        if (GetLevelValue(str::getFormatted("group%d_%c", s, kCandidates[i])).length() != 0) {
            total += LevelInt(str::getFormatted("frequency%d_%c", s, kCandidates[i]), 0,
                              kMaxFrequency, 0);
        }
    }
    // This return also keeps the modulo below from dividing by zero.
    if (total < 1) {
        return;
    }
    unsigned pick = Draw() % unsigned(total);
    int sum = 0;
    str chosen("");
    for (int i = 0; i < 4; ++i) {
        str frequency = str::getFormatted("frequency%d_%c", s, kCandidates[i]);
        sum += LevelInt(frequency, 0, kMaxFrequency, 0);
        str text = GetLevelValue(str::getFormatted("group%d_%c", s, kCandidates[i]));
        if (sum >= 0 && unsigned(sum) >= pick && text.length() != 0) {
            chosen = text;
            break;
        }
    }
    if (chosen.length() == 0) {
        return;
    }
    mGroupType = chosen;
    bool present;
    int timeMs = LevelInt(str::getFormatted("time%d", s), 0, kMaxDurationMs, 0, &present);
    if (present) {
        mState.mArrivalGap = float(timeMs) / 1000.0f;
    }
    // Once more goals have been reached than the index has moved, gaps shrink by 0.2 seconds for
    // each level ahead, times the difficulty plus one. With a gap of 10, three levels ahead and
    // mCurrentLevel 1, that is 10 - 0.2 * 3 * 2 = 8.8. The result is never below 1 second.
    if (mState.mGroupIndex < mState.mEndlessLevel) {
        int difficulty = gSettings ? gSettings->mCurrentLevel : 0;
        mState.mArrivalGap -= 0.2f * float(mState.mEndlessLevel - mState.mGroupIndex) *
                              float(difficulty + 1);
        if (mState.mArrivalGap < 1.0f) {
            mState.mArrivalGap = 1.0f;
        }
    }
    // These counts work like a pack of cards with one card for each table, refilled when used up,
    // so that over a round the group sizes follow the restaurant's tables. They live in mState and
    // so go into snapshots with it.
    int32_t* left = mState.mDrawsLeftBySize;
    if (left[0] + left[1] + left[2] <= 0) {
        for (int i = 0; i < 3; ++i) {
            left[i] = mState.mTablesBySize[i];
        }
    }
    int tables = left[0] + left[1] + left[2];
    int size = 2;
    if (tables > 0) {
        // With 2, 3 and 1 draws left, r is 0 to 5: 0 and 1 give a small group, 2 to 4 a middle one
        // and 5 a large one.
        unsigned r = Draw() % unsigned(tables);
        // A doubled group uses up two tables, which can take a count to -1. The branches therefore
        // test for at least 1 before a count is cast to unsigned, where -1 would become huge.
        int d = mState.mDoubleUp ? 2 : 1;
        float const* w = mState.mSizeWeights;
        // A lovebird group takes a small table whatever r is, but r has been drawn all the same,
        // so the number of draws up to here does not depend on the type.
        if (Contains(mGroupType, "lovebird")) {
            left[0] -= d;
            size = 2;
        } else if (left[0] >= 1 && r < unsigned(left[0])) {
            left[0] -= d;
            size = 2;
        } else if (left[1] >= 1 && left[0] + left[1] > 0 && r < unsigned(left[0] + left[1])) {
            unsigned v = Draw();
            if (v == 4294967295u) {
                v = 0;
            }
            // Scales the draw to a fraction between 0 and about 1, to be compared with running
            // sums of the weights. With 0.25 for three and 0.75 for four, 0.2 gives three
            // customers and 0.6 gives four.
            float f = float(v) * 2.3283064e-10f;
            // Sizes 5 and 6 only where the world can seat them in every player's part.
            if (f < w[1] + w[2]) {
                size = 3;
            } else if (f < w[1] + w[2] + w[3]) {
                size = 4;
            } else if (f < w[1] + w[2] + w[3] + w[4] && mWorld && mWorld->CanSitParty(5)) {
                size = 5;
            } else if (f < w[1] + w[2] + w[3] + w[4] + w[5] && mWorld &&
                       mWorld->CanSitParty(6)) {
                size = 6;
            } else {
                // Reached when f lies beyond all the weights, or when the world cannot seat the
                // five or six that was drawn.
                size = 4;
            }
            left[1] -= d;
        } else if (left[2] >= 1) {
            // The lowest bit of the draw decides evenly between 5 and 6.
            size = 5 + int(Draw() & 1u);
            left[2] -= d;
        } else {
            size = 2;
        }
    }
    int overrides = mCustomers->GetNumGraphicOverrides(mGroupType);
    if (overrides > 0 && overrides < size) {
        size = overrides;
    }
    // This comes after the cap on size, so a critic is alone in any case.
    if (Contains(mGroupType, "critic")) {
        size = 1;
    }
    // k = difficulty + 1 and x = a draw modulo k + 1; the difficulty read from a level file
    // is 0 to 2, and a level index below -1 draws as -1 (every customer red).
    long long difficulty =
        TwoPlayerGame() ? GetLevelDifficulty() : (gSettings ? gSettings->mCurrentLevel : 0);
    // Difficulty 0 gives a span of 2, so letters come from "rb"; difficulty 2 gives 4, and all of
    // "rbgy" can come up.
    unsigned long long span =
        difficulty < -1 ? 1ull : static_cast<unsigned long long>(difficulty + 2);
    static char const kLetters[] = "rbgy";
    std::string colours;
    for (int i = 0; i < size; ++i) {
        unsigned long long x = Draw() % span;
        // Keeps the index inside the four letters.
        if (x <= 3) {
            colours += kLetters[x];
        }
    }
    mGroupColors = colours.c_str();
}

// A career level without groups, or whose first group has no customer, would otherwise
// never close.
bool TLevelManager::ScheduleBroken() {
    // A level that has produced a party is not broken, however its list goes on.
    if (mState.mPartiesCreated > 0) {
        return false;
    }
    // No first group is no group at all; asked on every update, so only that one is looked up.
    bool broken = GetGroupType(0).length() == 0 ||
                  (mGroupType.length() != 0 && mGroupColors.length() == 0);
    // Logged once for each set-up, since SetupLevel clears the flag.
    if (broken && !mBrokenReported) {
        mBrokenReported = true;
        WriteDbg("Level %s can never produce a party: it closes at once",
                 mLevelFile.length() != 0 ? mLevelFile.c_str() : "(none)");
    }
    return broken;
}

// A numbered level closes when it has made a party and nothing usable is pending; before the first
// party ScheduleBroken decides. An endless one closes only in the two-player mode tested below.
bool TLevelManager::IsClosed() {
    if (mMode != kEndless) {
        if (mState.mPartiesCreated > 0 &&
            (mGroupType.length() == 0 || mGroupColors.length() == 0)) {
            return true;
        }
        return ScheduleBroken();
    }
    // TwoPlayerGame is true only with settings present, so the pointer needs no test of its own.
    // Doubled groups can overshoot, such as 6 parties for a limit of 5, hence >= below.
    if (TwoPlayerGame() && gSettings->mMultiplayerMode == 1) {
        return int(mState.mPartiesCreated) >= mState.mShiftCustomers;
    }
    return false;
}

namespace {

// The number of a group element's name, "groupType12" with prefix "groupType" giving 12; 0
// when the name is not the prefix and a number as "%d" writes it (no sign, no leading zero),
// or the number lies beyond the groups a level may have.
int GroupNumber(char const* name, char const* prefix, size_t prefixLength, int most) {
    if (strncmp(name, prefix, prefixLength) != 0) {
        return 0;
    }
    char const* digits = name + prefixLength;
    if (*digits < '1' || *digits > '9') {
        return 0;
    }
    long long n = 0;
    for (char const* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return 0;
        }
        n = n * 10 + (*p - '0');
        // Checked after every digit, so a long row of digits stops before n can overflow.
        if (n > most) {
            return 0;
        }
    }
    return int(n);
}

}  // namespace

// Collects the group elements in one pass, number n at position n - 1. The nodes still belong to
// the level document, so the result must not outlive it.
std::vector<TLevelManager::TGroupNodes> TLevelManager::IndexGroups() {
    std::vector<TGroupNodes> groups;
    if (!mLevelNode) {
        return groups;
    }
    // One past the most groups a level may have, so that a level at the limit still ends.
    int const most = kMaxGroups + 1;
    str name;
    TXmlNode* child;
    mLevelNode->ResetChildren();
    while (mLevelNode->GetNextChild(&name, &child)) {
        char const* text = name.c_str() ? name.c_str() : "";
        // Says which field the element belongs to, so that growing the list and keeping the first
        // element are written once for all four kinds.
        TXmlNode* TGroupNodes::*slot = nullptr;
        int n = 0;
        if ((n = GroupNumber(text, "time", 4, most)) != 0) {
            slot = &TGroupNodes::time;
        } else if ((n = GroupNumber(text, "groupType", 9, most)) != 0) {
            slot = &TGroupNodes::type;
        } else if ((n = GroupNumber(text, "groupDef", 8, most)) != 0) {
            slot = &TGroupNodes::def;
        } else if ((n = GroupNumber(text, "groupReservation", 16, most)) != 0) {
            slot = &TGroupNodes::reservation;
        } else {
            continue;
        }
        // Elements may come in any order: a groupType3 seen first makes three entries, and those
        // for 1 and 2 stay without nodes until theirs turn up.
        if (groups.size() < size_t(n)) {
            groups.resize(size_t(n));
        }
        // The first element of a name counts, as a look-up by name finds it.
        if (!(groups[size_t(n) - 1].*slot)) {
            groups[size_t(n) - 1].*slot = child;
        }
    }
    return groups;
}

// Counts up to the first missing or empty type, where the schedule stops as well: types 1, 2 and 4
// count as 2.
int TLevelManager::CountGroups(std::vector<TGroupNodes> const& groups) {
    int n = 0;
    while (size_t(n) < groups.size() && groups[size_t(n)].type &&
           groups[size_t(n)].type->GetContent().length() != 0) {
        ++n;
    }
    return n;
}

int TLevelManager::NumPartiesInLevel() {
    if (mMode != kEndless) {
        return CountGroups(IndexGroups());
    }
    if (TwoPlayerGame() && gSettings->mMultiplayerMode == 1) {
        return mState.mShiftCustomers;
    }
    return 0;
}

int TLevelManager::MaxCustomersPerPartyInLevel() {
    if (mMode == kEndless || !mLevelNode) {
        return 4;
    }
    int most = 0;
    std::vector<TGroupNodes> groups = IndexGroups();
    // Stops at the first number without a groupDef, even if later ones have it.
    for (size_t n = 0; n < groups.size() && groups[n].def; ++n) {
        str text = groups[n].def->GetContent();
        char const* s = text.c_str() ? text.c_str() : "";
        int length = 0;
        for (int i = 0; s[i] != '\0'; ++i) {
            // The length runs to the last known letter, so other characters at the end do not
            // count but those in between do: "r-g--" gives 3.
            if (strchr("rgbyp", s[i])) {
                length = i + 1;
            }
        }
        if (length > most) {
            most = length;
        }
    }
    return most;
}

void TLevelManager::SetupTableReservations(std::list<TEatingStation*>& stations) {
    // Cleared before the mode is tested, so an endless level keeps no times from the level before,
    // and a second call does not add them twice.
    for (TEatingStation* station : stations) {
        station->mReservationTimes.clear();
        station->mState.mReservationsUsed = 0;
    }
    if (mMode == kEndless) {
        return;
    }
    // At most kMaxGroups gaps of kMaxDurationMs: 64 bits hold the sum, and a time past the
    // game clock's range is never reached.
    long long t = 0;
    std::vector<TGroupNodes> groups = IndexGroups();
    int n = CountGroups(groups);
    for (int i = 0; i < n; ++i) {
        TGroupNodes const& group = groups[size_t(i)];
        // The gap counts even when the group has no reservation, because later arrivals build on
        // it. Gaps of 5000 and 3000 with a reservation on the second group alone give that table
        // the time 8000.
        if (group.time) {
            t += CheckedInt(group.time->GetContent(), group.time->GetName().c_str(), 0,
                            kMaxDurationMs, 0);
        }
        int reservation = group.reservation
                              ? CheckedInt(group.reservation->GetContent(),
                                           group.reservation->GetName().c_str(), -1,
                                           kMaxTableNumber, -1)
                              : -1;
        if (reservation < 0 || t > 0xFFFFFFFFll) {
            continue;
        }
        for (TEatingStation* station : stations) {
            if (station->GetTableNumber() == reservation) {
                station->mReservationTimes.push_back(uint32_t(t));
            }
        }
    }
}
