// The pathfinder on plain grids: geometry, the occupancy grid from rectangles, furniture and
// written walking maps, the search and its rules for blocked ends, the cache, walking, the
// time slices on a hand-driven timer, snapshots, and the demo restaurant's walking map.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/timer.h"
#include "levels/levels_fixture.h"
#include "people/pathfinder.h"
#include "stations/bar.h"
#include "stations/eating_station.h"
#include "support/manual_timer.h"

namespace qztest {
namespace {

using TPoints = std::vector<std::pair<int, int>>;

TPoints Points(TPathfinder const& p) {
    TPoints out;
    for (TVec2 const& v : p.GetPoints()) {
        out.emplace_back(int(v.x), int(v.y));
    }
    return out;
}

// A straight run of grid points from a to b, both included.
TPoints Line(int x0, int y0, int x1, int y1) {
    TPoints out;
    int dx = x1 > x0 ? 10 : x1 < x0 ? -10 : 0;
    int dy = y1 > y0 ? 10 : y1 < y0 ? -10 : 0;
    for (int x = x0, y = y0;; x += dx, y += dy) {
        out.emplace_back(x, y);
        if (x == x1 && y == y1) {
            break;
        }
    }
    return out;
}

TPoints Join(TPoints a, TPoints const& b) {
    // b starts where a ends.
    a.insert(a.end(), b.begin() + 1, b.end());
    return a;
}

// A timer that moves on by one millisecond each time it is read.
class TCreepingTimer : public TTimer {
public:
    TCreepingTimer() { mPrevious = qzSetPlatformTimer(this); }
    ~TCreepingTimer() override { qzSetPlatformTimer(mPrevious); }
    unsigned GetTime() override { return mNow++; }

private:
    unsigned mNow = 0;
    TTimer* mPrevious;
};

class TBox : public TEatingStation {
public:
    explicit TBox(TRect box, bool hidden = false) : TEatingStation(0, 4, true, false, true,
                                                                   nullptr) {
        SetBoundingBox(box);
        mState.mHidden = hidden;
    }
    bool HitTest(int, TPoint const&, TTutorial*, unsigned char*) override { return false; }
};

class PathfinderTest : public testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override {
        Clear();
        TRestaurantSettings::Release();
    }
    // An empty floor: no furniture and no walking map.
    static void Clear(TRect extra = TRect()) { TPathfinder::SetTables({}, {}, {}, extra); }
    static void Block(int column, int row) {
        TPathfinder::Shared().mNodeOccupied[row * TPathfinder::kColumns + column] = 1;
    }
    static TPoints Find(TVec2 from, TVec2 to) {
        TPathfinder p;
        p.Start(from, to);
        EXPECT_TRUE(p.IsDone());
        return Points(p);
    }
    static int BlockedCount() {
        int n = 0;
        for (uint8_t b : TPathfinder::Shared().mNodeOccupied) {
            n += b;
        }
        return n;
    }

    ManualTimer mTimer;
};

TEST_F(PathfinderTest, Geometry) {
    EXPECT_EQ(TPathfinder::GridSize(), 10);
    EXPECT_EQ(TPathfinder::pointToIndex(TPoint(0, 0)), 0);
    EXPECT_EQ(TPathfinder::pointToIndex(TPoint(104, 95)), 10 + 10 * 80);
    EXPECT_EQ(TPathfinder::pointToIndex(TPoint(105, 94)), 11 + 9 * 80);
    // Truncation toward zero: -14 + 5 = -9 gives column 0.
    EXPECT_EQ(TPathfinder::pointToIndex(TPoint(-14, 0)), 0);
    EXPECT_EQ(TPathfinder::pointToIndex(TPoint(-15, 0)), -1);
    TPoint p = TPathfinder::squareToPoint(4799);
    EXPECT_EQ(p.x, 790);
    EXPECT_EQ(p.y, 590);
    EXPECT_FLOAT_EQ(TPathfinder::calccost(0, 4799), 790.0f + 590.0f);
    EXPECT_FLOAT_EQ(TPathfinder::calccost(81, 81), 0.0f);
}

TEST_F(PathfinderTest, OpenFloorPaths) {
    struct Case {
        TVec2 from, to;
        TPoints expected;
    } cases[] = {
        {{100, 100}, {100, 100}, {{100, 100}}},
        // A point rounds to its nearest square.
        {{103, 96}, {104, 104}, {{100, 100}}},
        {{100, 100}, {150, 100}, Line(100, 100, 150, 100)},
        // Along the row first, then the column: one turn.
        {{100, 100}, {150, 150}, Join(Line(100, 100, 150, 100), Line(150, 100, 150, 150))},
        {{150, 150}, {100, 100}, Join(Line(150, 150, 100, 150), Line(100, 150, 100, 100))},
        {{100, 150}, {150, 100}, Join(Line(100, 150, 150, 150), Line(150, 150, 150, 100))},
        {{150, 100}, {100, 150}, Join(Line(150, 100, 100, 100), Line(100, 100, 100, 150))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x
                                        << "," << c.to.y);
        EXPECT_EQ(Find(c.from, c.to), c.expected);
    }
    EXPECT_EQ(Find({100, 100}, {150, 150}).size(), 11u);
}

TEST_F(PathfinderTest, WallDetourAndUnreachableDestination) {
    for (int row = 5; row <= 19; ++row) {
        Block(12, row);
    }
    TPoints expected = Join(Join(Line(100, 100, 100, 40), Line(100, 40, 150, 40)),
                            Line(150, 40, 150, 100));
    EXPECT_EQ(Find({100, 100}, {150, 100}), expected);

    // One blocked square in the way: of the equal detours, the one whose squares were
    // offered first (up before down before left before right, first in first out).
    Clear();
    Block(12, 10);
    EXPECT_EQ(Find({100, 100}, {130, 100}),
              TPoints({{100, 100}, {100, 110}, {110, 110}, {120, 110}, {130, 110}, {130, 100}}));
    Clear();
    Block(10, 11);
    EXPECT_EQ(Find({100, 100}, {100, 130}),
              TPoints({{100, 100}, {110, 100}, {110, 110}, {110, 120}, {110, 130}, {100, 130}}));
    Clear();
    for (int row = 5; row <= 19; ++row) {
        Block(12, row);
    }

    // A closed box around (400, 300): the path ends on the last square looked at, which is
    // a free square outside the box, and never on a blocked one.
    TPathfinder::BlockRect(TRect(370, 270, 430, 330), 0, true);
    TPathfinder::BlockRect(TRect(390, 290, 410, 310), 0, false);
    TPathfinder p;
    p.Start({100, 500}, {400, 300});
    ASSERT_TRUE(p.IsDone());
    ASSERT_FALSE(p.GetPoints().empty());
    for (TVec2 const& v : p.GetPoints()) {
        EXPECT_FALSE(TPathfinder::SpaceOccupied(v)) << v.x << "," << v.y;
    }
    TVec2 end = p.GetDestPoint();
    EXPECT_FALSE(end.x == 400 && end.y == 300);
}

TEST_F(PathfinderTest, BlockedEnds) {
    // Destination blocked: the nearest open square, looking up first.
    Block(20, 20);
    EXPECT_EQ(Find({100, 100}, {200, 200}).back(), std::make_pair(200, 190));
    // Up blocked too: down comes next, then left, then right.
    Block(20, 19);
    EXPECT_EQ(Find({100, 100}, {200, 200}).back(), std::make_pair(200, 210));
    Block(20, 21);
    EXPECT_EQ(Find({100, 100}, {200, 200}).back(), std::make_pair(190, 200));
    // Start blocked: the path starts on its nearest open square.
    EXPECT_EQ(Find({200, 200}, {300, 200}).front(), std::make_pair(190, 200));

    // A whole floor blocked: the destination has no open square, so the owner arrives at
    // once where it stands.
    TPathfinder::BlockRect(TRect(0, 0, 800, 600), 0, true);
    TPathfinder p;
    p.Start({100, 100}, {200, 200});
    EXPECT_TRUE(p.IsDone());
    EXPECT_TRUE(p.GetPoints().empty());
    TVec2 at;
    EXPECT_TRUE(p.Update({123, 45}, &at, 1.0f / 60, 300));
    EXPECT_EQ(at.x, 123);
    EXPECT_EQ(at.y, 45);

    // Only the destination's square open: a blocked start with nothing free starts there.
    TPathfinder::BlockRect(TRect(200, 200, 200, 200), 0, false);
    TPathfinder::Shared().mNodeOccupied[0] = 1;
    EXPECT_EQ(Find({100, 100}, {200, 200}), TPoints({{200, 200}}));
}

TEST_F(PathfinderTest, RectanglesAndFurniture) {
    // The margin widens left and right only.
    TPathfinder::BlockRect(TRect(200, 200, 240, 220), 5, true);
    for (int column = 18; column <= 26; ++column) {
        for (int row = 18; row <= 24; ++row) {
            bool inside = column >= 20 && column <= 25 && row >= 20 && row <= 22;
            EXPECT_EQ(TPathfinder::IsBlocked(row * 80 + column), inside)
                << column << "," << row;
        }
    }
    Clear();
    TPathfinder::BlockRect(TRect(200, 200, 240, 220), 10, true);
    EXPECT_TRUE(TPathfinder::IsBlocked(20 * 80 + 19));
    EXPECT_TRUE(TPathfinder::IsBlocked(20 * 80 + 25));
    EXPECT_FALSE(TPathfinder::IsBlocked(19 * 80 + 20));

    // The line's rectangle, tables, joined tables and bars; hidden tables and empty
    // rectangles block nothing.
    TBox table(TRect(100, 100, 120, 110));
    TBox hidden(TRect(300, 300, 320, 310), true);
    TBox joined(TRect(500, 100, 520, 110));
    // A bar without art: its box is its place widened 50 px over the stools' side and 5 over
    // the counter's, one row high.
    TBar bar(1, nullptr, TPoint(170, 500), false, nullptr);
    ASSERT_EQ(bar.BoundingBox().left, 120);
    ASSERT_EQ(bar.BoundingBox().right, 175);
    uint32_t version = TPathfinder::GetLayoutVersion();
    TPathfinder::SetTables({&table, &hidden}, {&joined}, {nullptr, &bar},
                           TRect(600, 400, 620, 410));
    EXPECT_EQ(TPathfinder::GetLayoutVersion(), version + 1);
    EXPECT_TRUE(TPathfinder::SpaceOccupied({100, 100}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({90, 100}) == false);
    EXPECT_FALSE(TPathfinder::SpaceOccupied({300, 300}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({510, 110}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({120, 500}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({170, 500}));
    EXPECT_FALSE(TPathfinder::SpaceOccupied({170, 520}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({600, 400}));
    // Each other box covers 4 x 2 squares, the bar 7 x 1.
    EXPECT_EQ(BlockedCount(), 3 * 8 + 7);
    TPathfinder::SetTables({}, {}, {}, TRect(600, 400, 600, 410));
    EXPECT_EQ(BlockedCount(), 0);
}

TEST_F(PathfinderTest, OffGridRectanglesPointsAndMaps) {
    // Boxes past every edge touch only squares on the grid (the sanitizer watches the rest).
    TPathfinder::BlockRect(TRect(780, 100, 900, 110), 5, true);
    TPathfinder::BlockRect(TRect(-60, -60, 5, 5), 5, true);
    TPathfinder::BlockRect(TRect(100, 590, 110, 700), 5, true);
    EXPECT_TRUE(TPathfinder::IsBlocked(10 * 80 + 79));
    // No spill into the next row.
    EXPECT_FALSE(TPathfinder::IsBlocked(11 * 80 + 0));
    EXPECT_FALSE(TPathfinder::IsBlocked(12 * 80 + 0));
    EXPECT_TRUE(TPathfinder::IsBlocked(0));
    EXPECT_TRUE(TPathfinder::IsBlocked(1));
    EXPECT_TRUE(TPathfinder::IsBlocked(59 * 80 + 10));
    EXPECT_EQ(BlockedCount(), 4 + 2 + 3);

    // Points off the floor count as the nearest square at the edge.
    Clear();
    Block(79, 30);
    Block(40, 59);
    EXPECT_TRUE(TPathfinder::SpaceOccupied({815, 300}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({400, 600}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({400, 5000}));
    EXPECT_FALSE(TPathfinder::SpaceOccupied({-40, 300}));
    EXPECT_EQ(Find({815, 300}, {400, 600}).front(), std::make_pair(790, 290));
    EXPECT_EQ(Find({815, 300}, {400, 600}).back(), std::make_pair(400, 580));

    TPathfinder p;
    p.AppendPointSafe({815, 600});
    p.AppendPointSafe({-1e9f, NAN});
    ASSERT_EQ(Points(p).size(), 2u);
    EXPECT_EQ(Points(p)[0], std::make_pair(790, 580));
    EXPECT_EQ(Points(p)[1], std::make_pair(0, 10));

    // A 400 x 300 map covers only the top left quarter; the rest stays walkable.
    Clear();
    std::vector<uint8_t> map(400 * 300, 0);
    TPathfinder::BlockPath(map.data(), 300, 400);
    EXPECT_EQ(BlockedCount(), 40 * 30);
    EXPECT_TRUE(TPathfinder::IsBlocked(29 * 80 + 39));
    EXPECT_FALSE(TPathfinder::IsBlocked(29 * 80 + 40));
    EXPECT_FALSE(TPathfinder::IsBlocked(30 * 80 + 0));
}

TEST_F(PathfinderTest, WalkingMapThreshold) {
    std::vector<uint8_t> map(800 * 600, 255);
    map[100 * 800 + 100] = 127;  // a square's point
    map[200 * 800 + 200] = 128;
    map[305 * 800 + 305] = 0;  // between points: counts for nothing
    map[0] = 127;
    map[599 * 800 + 799] = 0;
    TPathfinder::BlockPath(map.data(), 600, 800);
    EXPECT_TRUE(TPathfinder::SpaceOccupied({100, 100}));
    EXPECT_FALSE(TPathfinder::SpaceOccupied({200, 200}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({0, 0}));
    EXPECT_EQ(BlockedCount(), 2);
    // Without a map nothing is blocked.
    Clear();
    TPathfinder::BlockPath(nullptr, 600, 800);
    EXPECT_EQ(BlockedCount(), 0);
}

TEST_F(PathfinderTest, CacheServesRepeatsAndIsEmptied) {
    auto& cache = TPathfinder::Shared().mPathCache;
    TPoints first = Find({100, 100}, {300, 250});
    // The searcher is gone, and its going emptied the cache.
    EXPECT_TRUE(cache.empty());

    TPathfinder a;
    a.Start({100, 100}, {300, 250});
    ASSERT_EQ(cache.size(), 1u);
    ASSERT_TRUE(cache.count(str::getFormatted("%d,%d", 810, 25 * 80 + 30)));
    // A blocked square on the cached route is not seen: the second search is the cache's.
    Block(20, 10);
    TPathfinder b;
    b.Start({104, 96}, {296, 254});
    EXPECT_EQ(Points(b), first);
    EXPECT_EQ(Points(a), first);
    // SetTables empties it.
    Clear();
    EXPECT_TRUE(cache.empty());
    a.Reset();
    a.Start({100, 100}, {300, 250});
    EXPECT_EQ(cache.size(), 1u);
    {
        TPathfinder other;
    }
    EXPECT_TRUE(cache.empty());
}

TEST_F(PathfinderTest, Walking) {
    TPathfinder p;
    TVec2 at(100, 100);
    // To itself: arrives on the first step.
    p.Start(at, at);
    EXPECT_TRUE(p.Update(at, &at, 1.0f / 60, 300));
    EXPECT_TRUE(p.Update(at, &at, 1.0f / 60, 300));

    // 5 px a step at 300 px/s and 1/60 s: a point 10 px away is reached in the second step.
    p.Reset();
    p.Start({100, 100}, {110, 100});
    EXPECT_FALSE(p.Update(at, &at, 1.0f / 60, 300));
    EXPECT_NEAR(at.x, 105, 1e-3);
    EXPECT_TRUE(p.Update(at, &at, 1.0f / 60, 300));
    EXPECT_EQ(at.x, 110);
    EXPECT_EQ(at.y, 100);

    // The row first: from off the grid point, y is matched before x.
    p.Reset();
    p.Start({110, 100}, {110, 130});
    at = TVec2(113, 97);
    p.Update(at, &at, 1, 3);  // y goes to 100
    EXPECT_EQ(at.y, 100);
    EXPECT_EQ(at.x, 113);
    p.Update(at, &at, 1, 3);  // then x to 110
    EXPECT_EQ(at.x, 110);
    EXPECT_EQ(at.y, 100);

    // At most 100 passes a step, each removing one point here: along a row and back.
    p.Reset();
    p.Start({0, 300}, {790, 300});
    ASSERT_EQ(p.GetPoints().size(), 80u);
    TPathfinder back;
    back.Start({790, 300}, {0, 300});
    ASSERT_TRUE(p.AppendPath(back));
    ASSERT_EQ(p.GetPoints().size(), 160u);
    at = TVec2(0, 300);
    EXPECT_FALSE(p.Update(at, &at, 1.0f, 1e9f));
    EXPECT_EQ(p.GetPoints().size(), 60u);
    EXPECT_EQ(at.x, 790 - 19 * 10);
    // A path appended to itself doubles.
    ASSERT_TRUE(p.AppendPath(p));
    EXPECT_EQ(p.GetPoints().size(), 120u);

    // The budget shrinks by the straight distance from where the step began.
    p.Reset();
    p.Start({100, 100}, {130, 100});
    at = TVec2(100, 100);
    // Budget 30. Passes: (100, 100) removed, 30 left; to 110, 30 - 10 = 20 left; to 120,
    // 20 - 20 = 0 left.
    p.Update(at, &at, 1, 30);
    EXPECT_EQ(at.x, 120);
}

TEST_F(PathfinderTest, PathOperations) {
    TPathfinder p;
    EXPECT_EQ(p.GetDestPoint().x, 0);
    p.RemoveLastPoint();
    TPathfinder other;
    EXPECT_FALSE(p.AppendPath(other));
    other.Start({100, 100}, {120, 100});
    EXPECT_TRUE(p.AppendPath(other));
    EXPECT_TRUE(p.IsDone());
    EXPECT_EQ(Points(p), Line(100, 100, 120, 100));
    EXPECT_EQ(p.GetDestPoint().x, 120);
    p.RemoveLastPoint();
    EXPECT_EQ(p.GetDestPoint().x, 110);
    // Safe points: at least one square away, the first free one looking up, down, left, right.
    Block(30, 29);
    p.Reset();
    p.AppendPointSafe({300, 300});
    p.AppendPointSafe({0, 0});
    EXPECT_EQ(Points(p), TPoints({{300, 310}, {0, 10}}));
    p.Reset();
    EXPECT_FALSE(p.IsDone());
    EXPECT_TRUE(p.GetPoints().empty());
}

TEST_F(PathfinderTest, TimeSlices) {
    // A long detour: a wall across the floor with one gap at the far end.
    TPathfinder::BlockRect(TRect(0, 300, 780, 300), 0, true);
    TPoints unsliced = Find({100, 100}, {100, 500});
    ASSERT_GT(unsliced.size(), 100u);
    TPathfinder::ResetCache();

    TCreepingTimer creep;
    TPathfinder p;
    p.Start({100, 100}, {100, 500});
    EXPECT_FALSE(p.IsDone());
    EXPECT_TRUE(p.IsSearching());
    int updates = 0;
    TVec2 at(100, 100);
    while (!p.IsDone() && updates < 1000) {
        EXPECT_FALSE(p.Update(at, &at, 1.0f / 60, 300));
        EXPECT_EQ(at.x, 100);
        EXPECT_EQ(at.y, 100);
        ++updates;
    }
    EXPECT_GT(updates, 1);
    EXPECT_FALSE(p.IsSearching());
    EXPECT_EQ(Points(p), unsliced);
}

TEST_F(PathfinderTest, Snapshots) {
    TPathfinder p;
    p.Start({100, 100}, {150, 150});
    TVec2 at(100, 100);
    p.Update(at, &at, 1.0f / 60, 300);
    TStateList records;
    p.SaveState(records);
    TPathfinder::SaveObstacleState(records);
    TPoints saved = Points(p);
    TPathfinder::TPathState state = p.GetState();
    uint32_t version = TPathfinder::GetLayoutVersion();

    p.Reset();
    p.Start({400, 400}, {500, 300});
    Clear();
    ASSERT_NE(TPathfinder::GetLayoutVersion(), version);

    TStateCursor cursor(records);
    ASSERT_TRUE(p.RestoreState(cursor));
    ASSERT_TRUE(TPathfinder::RestoreObstacleState(cursor));
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_EQ(Points(p), saved);
    EXPECT_EQ(p.GetState().mStart, state.mStart);
    EXPECT_EQ(p.GetState().mDest, state.mDest);
    EXPECT_EQ(p.GetState().mCurrentNode, state.mCurrentNode);
    EXPECT_EQ(p.GetState().mDone, state.mDone);
    EXPECT_EQ(TPathfinder::GetLayoutVersion(), version);

    // Saving again gives the same records.
    TStateList again;
    p.SaveState(again);
    ASSERT_EQ(again.size(), 3u);
    auto one = dynamic_cast<TStateBuffer<int>*>(*std::next(again.begin()));
    ASSERT_TRUE(one && one->mOne);
    EXPECT_EQ(*one->mOne, int(saved.size()));

    // An empty path has no array; a record list of another form is refused and changes
    // nothing.
    TPathfinder empty;
    TStateList none;
    empty.SaveState(none);
    EXPECT_EQ(none.size(), 2u);
    TStateCursor emptyPath(none);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(p.RestoreState(emptyPath));
    EXPECT_TRUE(p.GetPoints().empty());
    TStateCursor bad(again);
    ++*one->mOne;
    EXPECT_FALSE(p.RestoreState(bad));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(p.GetPoints().empty());

    for (TStateList* list : {&records, &again, &none}) {
        for (TStateBufferBase* r : *list) {
            delete r;
        }
    }
}

// The demo restaurant's own walking map, through the restaurant's settings.
class DemoPathTest : public LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        std::filesystem::path demo =
            std::filesystem::path(QZ_SOURCE_DIR) / "assets/downloads/_default/restaurants";
        std::filesystem::create_directories(mPlatform.AssetPath("downloads/_default"));
        std::filesystem::copy(demo, mPlatform.AssetPath("downloads/_default/restaurants"),
                              std::filesystem::copy_options::recursive);
        Rescan();
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("prehistoric");
        TRestaurantSettings::InitializeRestaurantSettings();
    }
    void TearDown() override {
        TPathfinder::SetTables({}, {}, {}, TRect());
        LevelsTest::TearDown();
    }
};

TEST_F(DemoPathTest, PathsStayOnTheFloor) {
    uint8_t* map = nullptr;
    int rows = 0, columns = 0;
    TRestaurantSettings::GetInstance()->GetPathInfo(&map, rows, columns);
    ASSERT_TRUE(map);
    ASSERT_EQ(columns, 800);
    ASSERT_EQ(rows, 600);
    // A table in the middle of the floor and the line's area on the left.
    TBox table(TRect(380, 330, 460, 380));
    TPathfinder::SetTables({&table}, {}, {}, TRect(40, 250, 120, 400));
    // The wall above the floor and the pillar at the right are blocked; the floor is not.
    EXPECT_TRUE(TPathfinder::SpaceOccupied({400, 100}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({740, 250}));
    EXPECT_TRUE(TPathfinder::SpaceOccupied({420, 350}));
    EXPECT_FALSE(TPathfinder::SpaceOccupied({400, 214}));

    struct Trip {
        TVec2 from, to;
    } trips[] = {
        {{400, 214}, {420, 450}},  // round the table
        {{560, 214}, {200, 500}},
        {{400, 214}, {400, 100}},  // into the wall: the nearest floor square
        {{300, 550}, {760, 260}},  // to the pillar
    };
    for (Trip const& t : trips) {
        SCOPED_TRACE(testing::Message() << t.to.x << "," << t.to.y);
        TPathfinder p;
        p.Start(t.from, t.to);
        ASSERT_TRUE(p.IsDone());
        TPoints path = Points(p);
        ASSERT_FALSE(path.empty());
        for (size_t i = 0; i < path.size(); ++i) {
            EXPECT_FALSE(TPathfinder::SpaceOccupied(TVec2(path[i].first, path[i].second)))
                << path[i].first << "," << path[i].second;
            if (i > 0) {
                EXPECT_EQ(std::abs(path[i].first - path[i - 1].first) +
                              std::abs(path[i].second - path[i - 1].second),
                          10);
            }
        }
        // Walking it at the waitress's speed ends on its last point.
        TVec2 at = t.from;
        int steps = 0;
        while (!p.Update(at, &at, 1.0f / 60, 300) && steps < 2000) {
            ++steps;
        }
        EXPECT_EQ(at.x, float(path.back().first));
        EXPECT_EQ(at.y, float(path.back().second));
    }
}

TEST_F(DemoPathTest, NetworkGamesSearchToTheEnd) {
    TPathfinder::BlockRect(TRect(40, 350, 760, 350), 0, true);
    mSettings->SetMultiplayer("multi");
    TCreepingTimer creep;
    TPathfinder p;
    p.Start({100, 300}, {100, 450});
    EXPECT_TRUE(p.IsDone());
    EXPECT_FALSE(p.IsSearching());
    ASSERT_FALSE(p.GetPoints().empty());
    EXPECT_EQ(p.GetDestPoint().y, 450);
    mSettings->SetMultiplayer("single");
}

}  // namespace
}  // namespace qztest
