/*
 * Plans routes of horizontal and vertical steps over a grid of squares and moves a position along
 * them. Start snaps both ends to open squares, then copies a cached path or begins an A* search,
 * which Update continues in short time slices; once it has ended, Update consumes the recorded
 * points frame by frame. The occupancy grid, the path cache and the layout version are shared by
 * all pathfinders, while nodes, open list and points belong to each one. SetTables rebuilds the
 * grid and empties the cache, so it has to run whenever the furniture changes.
 */
#include "people/pathfinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "base/timer.h"
#include "levels/restaurant_settings.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/eating_station.h"

namespace {

// The platform's timer: the platform installs it behind qzPlatformTimer for its lifetime, and
// a test may put a hand-driven one in its place.
unsigned Now() { return qzPlatformTimer(); }

// Missing settings count as a local game.
bool NetworkGame() {
    TSettings* settings = TSettings::GetInstance();
    return settings && settings->MultiPlayerGame(false);
}

// One axis of pointToIndex.
int AxisSquare(int v) { return (v + 5) / TPathfinder::kSquareSize; }

// The square of a point anywhere: off the floor, it counts as the nearest square at the edge.
int ClampedIndex(TPoint point) {
    int column = std::clamp(AxisSquare(point.x), 0, TPathfinder::kColumns - 1);
    int row = std::clamp(AxisSquare(point.y), 0, TPathfinder::kRows - 1);
    return row * TPathfinder::kColumns + column;
}

// Float coordinates truncated toward zero; far-off values stay far off instead of overflowing.
int Truncate(float v) {
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // and never reaches the cast, where it would be undefined.
    if (!(v > -1e6f)) {
        return -1000000;
    }
    if (v > 1e6f) {
        return 1000000;
    }
    return static_cast<int>(v);
}

TPoint Truncate(TVec2 v) { return TPoint(Truncate(v.x), Truncate(v.y)); }

}  // namespace

TPathfinder::TSharedGrid& TPathfinder::Shared() {
    static TSharedGrid shared;
    return shared;
}

// mIndex is set once here; ComputePath resets the search values but relies on the index staying
// valid.
TPathfinder::TPathfinder() : mNodes(new TGridNode[kSquares]) {
    mOpenList.reserve(kSquares);
    for (int i = 0; i < kSquares; ++i) {
        mNodes[i].mIndex = i;
    }
}

TPathfinder::~TPathfinder() {
    // Empties the cache for all pathfinders. Others keep their routes, since mPoints holds copies,
    // and search again for new ones.
    ResetCache();
    delete[] mNodes;
}

// Geometry.

TPoint TPathfinder::squareToPoint(int index) {
    return TPoint(index % kColumns * kSquareSize, index / kColumns * kSquareSize);
}

// Does no range check, so the point must lie on the grid; ClampedIndex takes any point.
int TPathfinder::pointToIndex(TPoint point) {
    return AxisSquare(point.x) + AxisSquare(point.y) * kColumns;
}

// Distance along the axes, used both as the cost of one step and as the estimate to the
// destination. Without diagonal steps it can't exceed the real cost.
float TPathfinder::calccost(int a, int b) {
    TPoint pa = squareToPoint(a);
    TPoint pb = squareToPoint(b);
    return static_cast<float>(std::abs(pa.x - pb.x) + std::abs(pa.y - pb.y));
}

// The occupancy grid.

bool TPathfinder::IsBlocked(int index) {
    // An index off the grid counts as open, so code that walks the grid has to check the edges
    // itself, as the neighbour functions do.
    return index >= 0 && index < kSquares && Shared().mNodeOccupied[index] != 0;
}

void TPathfinder::SetTables(std::list<TEatingStation*> const& tables,
                            std::list<TEatingStation*> const& joinedTables,
                            std::vector<TBar*> const& bars, TRect const& extra) {
    TSharedGrid& shared = Shared();
    // A new version and an empty cache go together: cached paths may cross furniture that has just
    // been placed. Points already being walked are not replanned.
    ++shared.mLayoutVersion;
    ResetCache();
    std::memset(shared.mNodeOccupied, 0, sizeof shared.mNodeOccupied);
    // An empty rectangle must be skipped here, because BlockRect widens by the margin and would
    // still mark squares.
    if (extra.right != extra.left && extra.bottom != extra.top) {
        BlockRect(extra, kFurnitureMargin, true);
    }
    for (std::list<TEatingStation*> const* list : {&tables, &joinedTables}) {
        for (TEatingStation* table : *list) {
            if (table && !table->IsHidden()) {
                BlockRect(table->BoundingBox(), kFurnitureMargin, true);
            }
        }
    }
    for (TBar* bar : bars) {
        if (bar) {
            BlockRect(bar->BoundingBox(), kFurnitureMargin, true);
        }
    }
    BlockPath();
}

// The margin widens the rectangle only to the left and right. Squares off the grid are passed
// over, so furniture may stick out of the floor.
void TPathfinder::BlockRect(TRect const& rect, int margin, bool value) {
    uint8_t* grid = Shared().mNodeOccupied;
    // 64-bit steps: a rectangle near the integer limits cannot overflow the walk.
    for (int64_t y = rect.top; y < int64_t(rect.bottom) + 5; y += kSquareSize) {
        int64_t row = (y + 5) / kSquareSize;
        if (row < 0 || row >= kRows) {
            continue;
        }
        for (int64_t x = int64_t(rect.left) - margin; x < int64_t(rect.right) + margin + 5;
             x += kSquareSize) {
            int64_t column = (x + 5) / kSquareSize;
            if (column < 0 || column >= kColumns) {
                continue;
            }
            grid[row * kColumns + column] = value ? 1 : 0;
        }
    }
}

void TPathfinder::BlockPath() {
    uint8_t* map = nullptr;
    int rows = 0;
    int columns = 0;
    TRestaurantSettings::GetInstance()->GetPathInfo(&map, rows, columns);
    BlockPath(map, rows, columns);
}

// The map holds one byte per point, row by row, and each square is judged by the single byte at
// its own point; values below 128 block. Squares are only ever blocked here, never opened, so
// furniture marked earlier stays.
void TPathfinder::BlockPath(uint8_t const* map, int rows, int columns) {
    if (!map || rows <= 0 || columns <= 0) {
        return;
    }
    uint8_t* grid = Shared().mNodeOccupied;
    for (int i = 0; i < kSquares; ++i) {
        TPoint p = squareToPoint(i);
        // A square whose point lies outside the map stays as it is.
        if (p.x >= columns || p.y >= rows) {
            continue;
        }
        if (map[static_cast<size_t>(p.y) * static_cast<size_t>(columns) + p.x] < 128) {
            grid[i] = 1;
        }
    }
}

void TPathfinder::ResetCache() { Shared().mPathCache.clear(); }

uint32_t TPathfinder::GetLayoutVersion() { return Shared().mLayoutVersion; }

uint32_t TPathfinder::GetLevelLayoutVersion() {
    // The difference is unsigned, so it stays right when the counter wraps past its maximum.
    return Shared().mLayoutVersion - Shared().mLayoutVersionAtLevelStart;
}

void TPathfinder::MarkLevelStart() { Shared().mLayoutVersionAtLevelStart = Shared().mLayoutVersion; }

void TPathfinder::SaveObstacleState(TStateList& records) {
    SaveStateRecord<unsigned int>(records, Shared().mLayoutVersion);
}

// Only the version number is in the record; the grid and the path cache keep their present
// content.
bool TPathfinder::RestoreObstacleState(TStateCursor& at) {
    unsigned int const* version = at.ReadOne<unsigned int>();
    if (!version) {
        return false;
    }
    Shared().mLayoutVersion = *version;
    return true;
}

// Planning.

str TPathfinder::CacheKey() const {
    // Must be built after Start has moved both ends to open squares, so that the lookup and the
    // later store use the same key.
    return str::getFormatted("%d,%d", mState.mStart, mState.mDest);
}

// Does not clear mPoints: a new path is appended, and a search then caches the whole list under
// this route's key. Call Reset first if points of an earlier walk may remain.
void TPathfinder::Start(TVec2 from, TVec2 to) {
    mState.mDone = false;
    mOpenList.clear();
    mState.mStart = ClampedIndex(Truncate(from));
    mState.mDest = ClampedIndex(Truncate(to));
    if (IsBlocked(mState.mStart)) {
        int open = FindNearestOpenSquare(mState.mStart);
        // With no open square in line with the start, the search begins at the destination square
        // instead.
        mState.mStart = open >= 0 ? open : mState.mDest;
    }
    if (IsBlocked(mState.mDest)) {
        int open = FindNearestOpenSquare(mState.mDest);
        if (open < 0) {
            // Nowhere to go: the owner arrives where it stands.
            mState.mDone = true;
            mState.mSearching = false;
            return;
        }
        mState.mDest = open;
    }
    if (GetPathFromCache()) {
        return;
    }
    ComputePath();
}

void TPathfinder::ComputePath() {
    for (int i = 0; i < kSquares; ++i) {
        TGridNode& node = mNodes[i];
        node.mClosed = false;
        node.mOpen = false;
        node.mG = 0;
        // The estimate depends on the destination, so it is recomputed for every square. Parent
        // and direction need no reset, since they are set when a square is opened.
        node.mH = calccost(i, mState.mDest);
        node.mF = node.mH;
    }
    TGridNode& start = mNodes[mState.mStart];
    // The parent -1 ends the walk back in RecordPath. The direction -1 matches none of 1 to 4, so
    // the first step pays the turn cost whichever way it goes.
    start.mParent = -1;
    start.mG = 0;
    start.mDirection = -1;
    start.mOpen = true;
    mOpenList.push_back(&start);
    mState.mCurrentNode = mState.mStart;
    mState.mSearching = true;

    bool ended;
    // Slices depend on the machine's clock, so two machines could finish in different frames. A
    // network game therefore searches to the end at once.
    if (NetworkGame()) {
        while (!ProcessList()) {
        }
        ended = true;
    } else {
        ended = RunSlice(Now());
    }
    if (ended) {
        EndSearch();
    }
}

bool TPathfinder::RunSlice(unsigned begin) {
    // The unsigned difference stays right when the timer wraps. The clock is read before each
    // square, so a slice overruns by one expansion at most.
    while (Now() - begin <= kSliceMs) {
        if (ProcessList()) {
            return true;
        }
    }
    return false;
}

// Also runs when the open list has run dry. The path then leads to the last square taken from the
// list, not to the destination.
void TPathfinder::EndSearch() {
    mState.mDone = true;
    mState.mSearching = false;
    RecordPath(mState.mCurrentNode);
}

// Expands one square per call and returns true when the search is over, whether the destination
// was reached or nothing is left to try.
bool TPathfinder::ProcessList() {
    if (mOpenList.empty()) {
        return true;
    }
    TGridNode* node = mOpenList.front();
    mState.mCurrentNode = node->mIndex;
    while (node->mClosed) {
        // A stale entry of a node expanded through a better one.
        mOpenList.erase(mOpenList.begin());
        if (mOpenList.empty()) {
            return true;
        }
        node = mOpenList.front();
        mState.mCurrentNode = node->mIndex;
    }
    mOpenList.erase(mOpenList.begin());
    node->mClosed = true;
    // Tested when the square is taken from the list, not when it is first seen, so a cheaper way
    // in can still replace the first one found.
    if (node->mIndex == mState.mDest) {
        return true;
    }
    int row = node->mIndex / kColumns;
    int column = node->mIndex % kColumns;
    // The order decides ties: equal costs queue behind each other, so vertical neighbours are
    // tried before horizontal ones. Swapping the calls can change routes.
    AddVerticalNeighbors(row, column, node->mIndex, node->mG);
    AddHorizontalNeighbors(row, column, node->mIndex, node->mG);
    return false;
}

void TPathfinder::AddVerticalNeighbors(int row, int column, int index, float g) {
    if (row > 0) {
        AddToOpenList(TPoint(row - 1, column), index, 1, g);
    }
    if (row < kRows - 1) {
        AddToOpenList(TPoint(row + 1, column), index, 3, g);
    }
}

void TPathfinder::AddHorizontalNeighbors(int row, int column, int index, float g) {
    if (column > 0) {
        AddToOpenList(TPoint(row, column - 1), index, 2, g);
    }
    if (column < kColumns - 1) {
        AddToOpenList(TPoint(row, column + 1), index, 4, g);
    }
}

// The square is given as (row, column).
void TPathfinder::AddToOpenList(TPoint square, int parent, int direction, float parentG) {
    int index = square.x * kColumns + square.y;
    TGridNode& from = mNodes[parent];
    if (IsBlocked(index) || index == from.mParent) {
        return;
    }
    float g = parentG + calccost(parent, index);
    // Each change of direction costs 10 extra, which favours straight runs. Three steps right and
    // then two down pay 20 beyond the distance, for the first step and one corner; zigzagging over
    // the same squares' span pays 50.
    if (direction != from.mDirection) {
        g += 10.0f;
    }
    TGridNode& node = mNodes[index];
    // A closed square is reopened only by a strictly lower cost. An open one also accepts an equal
    // cost, so the later parent and direction win.
    if (node.mClosed) {
        if (!(node.mG > g)) {
            return;
        }
        node.mClosed = false;
    } else if (node.mOpen && g > node.mG) {
        return;
    }
    node.mOpen = true;
    node.mG = g;
    node.mF = g + node.mH;
    node.mParent = parent;
    node.mDirection = direction;

    // Ascending f; an equal f goes behind the entries already there.
    float f = node.mF;
    if (mOpenList.empty() || f > mOpenList.back()->mF) {
        mOpenList.push_back(&node);
        return;
    }
    // Binary search for the place behind the last entry not above f. Adding 20 to 10, 20, 20, 30
    // tests positions 1, 2 and 3 and inserts at 3, behind both equal entries. The max and min keep
    // lo from passing hi, so the loop always reaches lo == hi.
    int lo = 0;
    int hi = static_cast<int>(mOpenList.size()) - 1;
    for (;;) {
        int mid = (lo + hi) / 2;
        if (f < mOpenList[mid]->mF) {
            if (lo == hi) {
                mOpenList.insert(mOpenList.begin() + mid, &node);
                return;
            }
            hi = std::max(mid - 1, lo);
        } else {
            if (lo == hi) {
                mOpenList.insert(mOpenList.begin() + mid + 1, &node);
                return;
            }
            lo = std::min(mid + 1, hi);
        }
    }
}

// Looks along the row and column only, in growing distance and in the order up, down, left, right;
// diagonal squares are not considered. The given square itself is not tested. Returns -1 once all
// four directions have left the grid.
int TPathfinder::FindNearestOpenSquare(int index) {
    int row = index / kColumns;
    int column = index % kColumns;
    for (int d = 1;; ++d) {
        bool onGrid = false;
        if (row - d >= 0) {
            onGrid = true;
            if (!IsBlocked(index - d * kColumns)) {
                return index - d * kColumns;
            }
        }
        if (row + d <= kRows - 1) {
            onGrid = true;
            if (!IsBlocked(index + d * kColumns)) {
                return index + d * kColumns;
            }
        }
        if (column - d >= 0) {
            onGrid = true;
            if (!IsBlocked(index - d)) {
                return index - d;
            }
        }
        if (column + d <= kColumns - 1) {
            onGrid = true;
            if (!IsBlocked(index + d)) {
                return index + d;
            }
        }
        if (!onGrid) {
            return -1;
        }
    }
}

void TPathfinder::RecordPath(int end) {
    std::list<TVec2> path;
    // Parents lead back to the start; the bound only guards against a broken chain.
    for (int at = end, steps = 0; at >= 0 && at < kSquares && steps < kSquares;
         at = mNodes[at].mParent, ++steps) {
        TPoint p = squareToPoint(at);
        // Parents run from the end to the start, so adding at the front gives walking order. The
        // start square is included, so the owner first moves onto its point.
        path.push_front(TVec2(static_cast<float>(p.x), static_cast<float>(p.y)));
        if (at == mState.mStart) {
            break;
        }
    }
    mPoints.splice(mPoints.end(), path);
    AddCurrentPathToCache();
}

bool TPathfinder::GetPathFromCache() {
    auto found = Shared().mPathCache.find(CacheKey());
    if (found == Shared().mPathCache.end()) {
        return false;
    }
    // The points are copied, because walking removes them from mPoints and the cached path must
    // stay whole.
    mPoints.insert(mPoints.end(), found->second.begin(), found->second.end());
    // Where a search leaves it: on its end node, the cached path's last square.
    mState.mCurrentNode =
        found->second.empty()
            ? mState.mDest
            : ClampedIndex(TPoint(int(found->second.back().x), int(found->second.back().y)));
    mState.mDone = true;
    mState.mSearching = false;
    return true;
}

void TPathfinder::AddCurrentPathToCache() { Shared().mPathCache[CacheKey()] = mPoints; }

// Moving.

bool TPathfinder::Update(TVec2 position, TVec2* newPosition, float dt, float speed) {
    TVec2 ignored;
    TVec2& out = newPosition ? *newPosition : ignored;
    if (!mState.mDone) {
        out = position;
        if (!mState.mSearching) {
            // Never started: nothing to walk.
            return mPoints.empty();
        }
        // Returns false even when the search ends in this slice, so walking begins with the next
        // call.
        if (RunSlice(Now())) {
            EndSearch();
        }
        return false;
    }
    if (mPoints.empty()) {
        out = position;
        return true;
    }
    // The budget is charged with the whole distance from the starting position after every pass.
    // With a budget of 10 and points at 4 and 8 along one axis, it falls to 6, then to -2, and the
    // step ends at 8.
    float budget = speed * dt;
    TVec2 current = position;
    for (int pass = 0; pass < kMaxPasses && budget > 0 && !mPoints.empty(); ++pass) {
        TVec2 target = mPoints.front();
        // One pass moves along one axis, vertical first, so a position off the grid line reaches
        // its point by a right angle.
        if (target.y != current.y) {
            float dy = target.y - current.y;
            current.y = std::fabs(dy) <= budget ? target.y : current.y + std::copysign(budget, dy);
        } else if (target.x != current.x) {
            float dx = target.x - current.x;
            current.x = std::fabs(dx) <= budget ? target.x : current.x + std::copysign(budget, dx);
        }
        // Exact comparison works because a coordinate within reach is assigned the target's value,
        // not added up to it.
        if (current.x == target.x && current.y == target.y) {
            mPoints.pop_front();
        }
        // Both machines of a network game must shrink the budget the same way: by the straight
        // distance from where the step began.
        budget -= std::hypot(current.x - position.x, current.y - position.y);
    }
    out = current;
    return mPoints.empty();
}

void TPathfinder::Reset() {
    // Idle as when constructed: nothing of the last walk stays in a snapshot.
    mState.mStart = 0;
    mState.mDest = 0;
    mState.mCurrentNode = 0;
    // With both flags false and no points, Update reports arrival and leaves the position
    // unchanged.
    mState.mDone = false;
    mState.mSearching = false;
    mPoints.clear();
}

// An empty path gives (0, 0), which is also the point of the first square, so the result alone
// does not tell the two apart.
TVec2 TPathfinder::GetDestPoint() const { return mPoints.empty() ? TVec2(0, 0) : mPoints.back(); }

bool TPathfinder::AppendPath(TPathfinder const& other) {
    if (!other.mState.mDone || other.mPoints.empty()) {
        return false;
    }
    // A copy first: the other may be this one.
    std::list<TVec2> copy(other.mPoints);
    mPoints.splice(mPoints.end(), copy);
    // Without this, a pathfinder that was never started would not walk the points it was given.
    mState.mDone = true;
    return true;
}

// Leaves mDone alone, unlike AppendPath, so the point is walked only once a path is done. If no
// open square is found, nothing is added.
void TPathfinder::AppendPointSafe(TVec2 point) {
    int open = FindNearestOpenSquare(ClampedIndex(Truncate(point)));
    if (open < 0) {
        return;
    }
    TPoint p = squareToPoint(open);
    mPoints.push_back(TVec2(static_cast<float>(p.x), static_cast<float>(p.y)));
}

void TPathfinder::RemoveLastPoint() {
    if (!mPoints.empty()) {
        mPoints.pop_back();
    }
}

bool TPathfinder::SpaceOccupied(TVec2 point) { return IsBlocked(ClampedIndex(Truncate(point))); }

// Snapshots.

void TPathfinder::SaveState(TStateList& records) const {
    SaveStateRecord(records, mState);
    int count = static_cast<int>(mPoints.size());
    SaveStateRecord(records, count);
    // The array is left out when there are no points, and RestoreState skips it by the same count;
    // the two must change together.
    if (count > 0) {
        std::vector<TVec2> points(mPoints.begin(), mPoints.end());
        SaveStateArray(records, points.data(), static_cast<unsigned>(points.size()));
    }
}

// The members are assigned only after all records have been read and checked, so a failed restore
// leaves the route as it was.
bool TPathfinder::RestoreState(TStateCursor& at) {
    TPathState const* state = at.ReadOne<TPathState>();
    if (!state) {
        return false;
    }
    int const* count = at.ReadOne<int>();
    if (!count) {
        return false;
    }
    TVec2 const* points = nullptr;
    unsigned stored = 0;
    if (*count > 0) {
        points = at.ReadArray<TVec2>(&stored);
        if (!points || stored != static_cast<unsigned>(*count)) {
            WriteDbg("Pathfinder snapshot: %d points were announced, %u are stored", *count,
                     stored);
            return false;
        }
    }
    mState = *state;
    // For a count of zero, points is null and stored is 0, an empty range that just clears the
    // list.
    mPoints.assign(points, points + stored);
    return true;
}
