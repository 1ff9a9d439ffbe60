// Snapshot records: writers append single records, arrays and texts to one list; readers
// follow each other along one cursor and each stops right behind its own records. The
// sanitizers check that every record is freed the way it was made.
#include "play/state_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/vec.h"
#include "play/score_manager.h"
#include "play_fixture.h"

namespace {

// A plain writer: one count, then that many points.
struct TPathWriter {
    struct TPathState {
        int mStep = 0;
        float mSpeed = 0;
    };
    TPathState mState;
    std::vector<TVec2> mPoints;

    // A path makes three records when it has points and two when it has none: state, count and, if
    // the count is above zero, the array. RestoreState must read them in this same order and with
    // the same types.
    void SaveState(TStateList& records) {
        SaveStateRecord(records, mState);
        int n = int(mPoints.size());
        SaveStateRecord(records, n);
        // With no points the array record is left out altogether. The count of 0 written just
        // before is what tells the reader not to look for one.
        if (n > 0) {
            SaveStateArray(records, mPoints.data(), unsigned(n));
        }
    }
    bool RestoreState(TStateCursor& at) {
        TPathState const* state = at.ReadOne<TPathState>();
        // Each read depends on the one before it, so a failed state read also gives a null count,
        // and the members are still untouched when false is returned.
        int const* n = state ? at.ReadOne<int>() : nullptr;
        if (!n) {
            return false;
        }
        mState = *state;
        mPoints.clear();
        if (*n > 0) {
            unsigned count = 0;
            TVec2 const* points = at.ReadArray<TVec2>(&count);
            // The array record carries its own length, which must agree with the count saved ahead
            // of it. A mismatch means the array belongs to something else.
            if (!points || count != unsigned(*n)) {
                return false;
            }
            mPoints.assign(points, points + count);
        }
        return true;
    }
};

// Another: two texts with their terminating zeros.
struct TGroupWriter {
    std::string mFirst, mSecond;

    void SaveState(TStateList& records) {
        // The extra one takes in the terminating zero, so an empty text still makes a record:
        // "group-a" is saved as 8 characters and "" as 1. RestoreState can therefore expect two
        // records in every case.
        SaveStateArray(records, mFirst.c_str(), unsigned(mFirst.size() + 1));
        SaveStateArray(records, mSecond.c_str(), unsigned(mSecond.size() + 1));
    }
    bool RestoreState(TStateCursor& at) {
        unsigned n = 0;
        char const* first = at.ReadArray<char>(&n);
        char const* second = first ? at.ReadArray<char>(&n) : nullptr;
        if (!second) {
            return false;
        }
        // Both reads have succeeded before either member changes. The assignments copy up to the
        // saved zero, which is why the count in n is not needed.
        mFirst = first;
        mSecond = second;
        return true;
    }
};

class StateBuffers : public qztest::PlayTest {
protected:
    // Builds a manager with something in every part of its snapshot. The two tickets and the chair
    // bonus leave three bubbles, and the two tips leave two coins.
    std::unique_ptr<TScoreManager> Busy() {
        WriteActionPoints();
        std::unique_ptr<TScoreManager> m(new TScoreManager());
        m->mState.mLevelStartScore[1] = 7;
        m->ScoreAction(0, TScoreManager::kActionTicket, 100, 110);
        m->ScoreAction(0, TScoreManager::kActionTicket, 120, 130);
        m->ChairBonus(1, 2, 1, 140, 150);
        m->Tip(1, 33, 200, 210);
        m->Tip(0, 44, 220, 230);
        // A short step leaves both coins still on their way, so a snapshot taken now holds coins
        // that have not yet paid.
        m->Update(0.2f);
        return m;
    }
};

// All writers of a case share one list, and the readers then run in the same order over one
// cursor. A reader that takes one record too many or too few is caught at its own position, before
// it can confuse the next.
TEST_F(StateBuffers, ReadersConsumeExactlyTheRecordsTheirWritersAppended) {
    enum eWriter { kPath, kEmptyPath, kGroup, kScore, kQuietScore };
    struct TCase {
        char const* name;
        std::vector<eWriter> writers;
    } const cases[] = {
        {"score between plain writers", {kPath, kScore, kGroup}},
        {"plain writers after two scores", {kScore, kQuietScore, kGroup, kPath}},
        {"empty arrays are left out", {kEmptyPath, kQuietScore, kEmptyPath}},
        {"one writer", {kScore}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TSnapShot snapshot(480);
        // Each writer's own copy, and where its records end in the list.
        std::vector<std::unique_ptr<TScoreManager>> scores;
        std::vector<TPathWriter> paths;
        std::vector<TGroupWriter> groups;
        std::vector<size_t> ends;
        for (eWriter w : c.writers) {
            if (w == kPath || w == kEmptyPath) {
                TPathWriter path;
                // The step number differs from path to path, 3 for the first and 4 for the second,
                // so in the case with two empty paths a reader that got the other's state would be
                // noticed.
                path.mState = {int(paths.size()) + 3, 2.5f};
                if (w == kPath) {
                    path.mPoints = {TVec2(1, 2), TVec2(3, 4), TVec2(5, 6)};
                }
                path.SaveState(snapshot.mStates);
                paths.push_back(path);
            } else if (w == kGroup) {
                TGroupWriter group{"group-a", ""};
                group.SaveState(snapshot.mStates);
                groups.push_back(group);
            } else {
                std::unique_ptr<TScoreManager> m =
                    w == kScore ? Busy() : std::unique_ptr<TScoreManager>(new TScoreManager());
                m->SaveState(snapshot.mStates);
                scores.push_back(std::move(m));
            }
            // The ends are running totals. In the first case the path ends at 3, the busy score
            // adds 8 records and ends at 11, and the group ends at 13.
            ends.push_back(snapshot.mStates.size());
        }

        TStateCursor at(snapshot.mStates);
        // Each kind of writer has its own index, because the originals are kept in one vector per
        // kind while the cursor runs through them mixed.
        size_t path = 0, group = 0, score = 0;
        std::vector<std::unique_ptr<TScoreManager>> restored;
        for (size_t i = 0; i < c.writers.size(); ++i) {
            eWriter w = c.writers[i];
            if (w == kPath || w == kEmptyPath) {
                TPathWriter reader;
                ASSERT_TRUE(reader.RestoreState(at));
                EXPECT_EQ(reader.mState.mStep, paths[path].mState.mStep);
                EXPECT_EQ(reader.mPoints.size(), paths[path].mPoints.size());
                ++path;
            } else if (w == kGroup) {
                TGroupWriter reader;
                ASSERT_TRUE(reader.RestoreState(at));
                EXPECT_EQ(reader.mFirst, groups[group].mFirst);
                EXPECT_EQ(reader.mSecond, "");
                ++group;
            } else {
                std::unique_ptr<TScoreManager> reader(new TScoreManager());
                ASSERT_TRUE(reader->RestoreState(at));
                TScoreManager const& original = *scores[score++];
                // Comparing the raw bytes covers every field of the state, including those that no
                // other check here names.
                EXPECT_EQ(std::memcmp(&reader->mState, &original.mState, sizeof reader->mState),
                          0);
                EXPECT_EQ(Texts(*reader), Texts(original));
                EXPECT_EQ(reader->mCoins.size(), original.mCoins.size());
                restored.push_back(std::move(reader));
            }
            // std::distance needs two iterators of one type, so the list is viewed as const to
            // match what the cursor returns.
            size_t consumed = size_t(std::distance(
                static_cast<TStateList const&>(snapshot.mStates).begin(), at.Position()));
            EXPECT_EQ(consumed, ends[i]) << "reader " << i;
        }
        EXPECT_TRUE(at.AtEnd());
    }
}

TEST_F(StateBuffers, TheScoreManagerComesBackWithFreshCoinsAndItsBubbleTexts) {
    std::unique_ptr<TScoreManager> original = Busy();
    TStateList records;
    original->SaveState(records);
    // State, coin count, coins, bubble count, bubbles, one text per bubble.
    EXPECT_EQ(records.size(), 5u + original->mBubbles.size());
    // The last record is the text of the newest bubble, the one from the chair bonus.
    auto* text = dynamic_cast<TStateBuffer<char>*>(records.back());
    ASSERT_NE(text, nullptr);
    std::string last = "+ 200!<br>Colour match x2";
    ASSERT_EQ(text->mCount, last.size() + 1);  // with its terminating zero
    EXPECT_EQ(text->mArray[last.size()], 0);

    std::unique_ptr<TScoreManager> copy(new TScoreManager());
    // The target already has a coin, a bubble and points of its own. The exact texts and the coin
    // count checked below show that the restore replaces them instead of adding to them.
    copy->Tip(0, 1, 0, 0);
    copy->ScoreAction(1, TScoreManager::kActionFood, 0, 0);
    TStateCursor at(records);
    ASSERT_TRUE(copy->RestoreState(at));
    EXPECT_TRUE(at.AtEnd());
    EXPECT_EQ(copy->GetScore(0), original->GetScore(0));
    EXPECT_EQ(copy->GetScore(1), original->GetScore(1));
    EXPECT_EQ(copy->mState.mLevelStartScore[1], 7);
    EXPECT_EQ(copy->mState.mChain[0], 2);
    EXPECT_EQ(Texts(*copy), (std::vector<std::string>{"+ 10", "+ 20<br>Order chain x2",
                                                      "+ 200!<br>Colour match x2"}));
    ASSERT_EQ(copy->mCoins.size(), 2u);
    auto coin = copy->mCoins.begin();
    auto old = original->mCoins.begin();
    for (; coin != copy->mCoins.end(); ++coin, ++old) {
        EXPECT_EQ(std::memcmp(&(*coin)->mState, &(*old)->mState, sizeof(*coin)->mState), 0);
        ASSERT_TRUE((*coin)->mSprite);
        // The coin's state is copied byte for byte, but its sprite is an object that must be made
        // anew for the restored coin and not shared with the original.
        EXPECT_NE((*coin)->mSprite, (*old)->mSprite);
    }
    EXPECT_EQ(copy->mBubbles.back()->mState.mColor.b, 1);
    EXPECT_EQ(copy->mBubbles.front()->mTextGraphic, copy->mBubbleText);

    // The restored coins land and pay as the originals would.
    copy->Update(0.8f);
    original->Update(0.8f);
    EXPECT_EQ(copy->GetScore(1), original->GetScore(1));
    // The chair bonus gave player 1 200 points at once, and the tip of 33 is added when its coin
    // lands, 0.2 + 0.8 seconds after it was thrown.
    EXPECT_EQ(copy->GetScore(1), 200 + 33);
    // A bare TStateList holds plain pointers, so the records are deleted by hand here, after the
    // last use of the cursor and of text.
    for (TStateBufferBase* record : records) {
        delete record;
    }
}

TEST_F(StateBuffers, ARestoreFromTheWrongRecordsChangesNothing) {
    std::unique_ptr<TScoreManager> original = Busy();
    TSnapShot snapshot;
    original->SaveState(snapshot.mStates);
    // The shortened list borrows its pointers from the snapshot, which must outlive it. Nothing in
    // this test deletes records through such a list.
    auto cut = [&](size_t keep) {
        TStateList list;
        for (TStateBufferBase* record : snapshot.mStates) {
            if (list.size() < keep) list.push_back(record);
        }
        return list;
    };
    struct TCase {
        char const* name;
        TStateList list;
    } cases[] = {
        {"nothing", TStateList()},
        {"another writer's records first", TStateList()},
        {"cut after the coins", cut(3)},
        {"cut inside the texts", cut(snapshot.mStates.size() - 1)},
    };
    TPathWriter path;
    path.mPoints = {TVec2(1, 1)};
    TSnapShot foreign;
    path.SaveState(foreign.mStates);
    cases[1].list = foreign.mStates;

    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TScoreManager> m(new TScoreManager());
        // Gives the manager known contents, 20 points and one bubble, that have to survive the
        // failed restore.
        m->ScoreAction(1, TScoreManager::kActionFood, 0, 0);
        TStateCursor at(c.list);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m->RestoreState(at));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Snapshot:"), std::string::npos) << err;
        // The cursor must be back at the start even when the first records were good. With cut(3)
        // the state, coin count and coins are all there, and the bubble count is the first thing
        // to be missing.
        EXPECT_EQ(at.Position(), static_cast<TStateList const&>(c.list).begin());
        EXPECT_EQ(m->GetScore(1), 20);
        EXPECT_EQ(Texts(*m), (std::vector<std::string>{"+ 20"}));
    }
}

TEST_F(StateBuffers, ARecordHoldsOneValueOrAnArrayAndFreesIt) {
    TSnapShot snapshot(960);
    struct TBig {
        double values[64];
    } big{};
    // The last element is set so that a copy shorter than the whole struct would show.
    big.values[63] = 9;
    SaveStateRecord(snapshot.mStates, big);
    SaveStateRecord(snapshot.mStates, 5u);
    unsigned const grid[] = {1, 2, 3, 4};
    SaveStateArray(snapshot.mStates, grid, 4);
    char const text[] = "no terminator";
    // Only the first two characters, 'n' and 'o', go into the record, and no zero follows them.
    // The count is the only way to know where they end.
    SaveStateArray(snapshot.mStates, text, 2);

    auto* one = dynamic_cast<TStateBuffer<TBig>*>(snapshot.mStates.front());
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one->mOne, nullptr);
    EXPECT_EQ(one->mArray, nullptr);
    auto* array = dynamic_cast<TStateBuffer<unsigned>*>(*std::next(snapshot.mStates.begin(), 2));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->mOne, nullptr);
    EXPECT_EQ(array->mCount, 4u);

    TStateCursor at(snapshot.mStates);
    EXPECT_EQ(at.ReadOne<TBig>()->values[63], 9);
    // A single record is not an array, nor an int an unsigned.
    testing::internal::CaptureStderr();
    unsigned n = 0;
    EXPECT_EQ(at.ReadArray<unsigned>(&n), nullptr);
    EXPECT_EQ(at.ReadOne<int>(), nullptr);
    testing::internal::GetCapturedStderr();
    // The two refused reads left the cursor where it was, so the single unsigned is still next.
    EXPECT_EQ(*at.ReadOne<unsigned>(), 5u);
    EXPECT_EQ(at.ReadArray<unsigned>(&n)[3], 4u);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(at.ReadArray<char>(&n)[1], 'o');
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(at.AtEnd());
}

}  // namespace
