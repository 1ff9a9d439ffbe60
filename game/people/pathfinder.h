// Paths over the walking grid: 80 x 60 squares of 10 pixels covering the 800 x 600 floor.
// A* in four directions that charges for turns plans a path; the owner then walks it axis by
// axis. Every pathfinder shares one occupancy grid (the level's furniture and the walking
// map) and one cache of finished paths. Outside network games a search runs in slices of
// 29 ms of the platform timer, continuing on later updates while its owner waits.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"
#include "play/state_buffer.h"

class TBar;
class TEatingStation;

class TPathfinder {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 60;
    static constexpr int kSquares = kColumns * kRows;
    static constexpr int kSquareSize = 10;
    // Time a call may spend searching, in platform milliseconds.
    static constexpr unsigned kSliceMs = 29;
    // Passes of one walking step.
    static constexpr int kMaxPasses = 100;
    // Furniture blocks its box widened by this much to the left and right.
    static constexpr int kFurnitureMargin = 5;

    struct TGridNode {
        int32_t mParent = -1;
        int32_t mIndex = 0;
        int32_t mDirection = -1;
        float mG = 0;
        float mF = 0;
        float mH = 0;
        bool mClosed = false;
        bool mOpen = false;
    };

    struct TPathState {
        int32_t mStart = 0;
        int32_t mDest = 0;
        int32_t mCurrentNode = 0;
        bool mDone = false;
        bool mSearching = false;
    };

    // The state every pathfinder shares: one object for the program.
    struct TSharedGrid {
        uint8_t mNodeOccupied[kSquares] = {};
        uint32_t mLayoutVersion = 0;
        // The version when the present level began: both machines of a network game count
        // their layouts from there, whatever the process built before.
        uint32_t mLayoutVersionAtLevelStart = 0;
        std::map<str, std::list<TVec2>> mPathCache;
    };

    TPathfinder();
    ~TPathfinder();
    TPathfinder(TPathfinder const&) = delete;
    TPathfinder& operator=(TPathfinder const&) = delete;

    // Plans a path between two pixel points; the point list is not emptied first.
    void Start(TVec2 from, TVec2 to);
    // Continues the search, or walks; true once no points are left.
    bool Update(TVec2 position, TVec2* newPosition, float dt, float speed);
    void Reset();
    TVec2 GetDestPoint() const;
    bool AppendPath(TPathfinder const& other);
    void AppendPointSafe(TVec2 point);
    void RemoveLastPoint();
    static bool SpaceOccupied(TVec2 point);

    void SaveState(TStateList& records) const;
    bool RestoreState(TStateCursor& at);

    std::list<TVec2> const& GetPoints() const { return mPoints; }
    TPathState const& GetState() const { return mState; }
    bool IsDone() const { return mState.mDone; }
    bool IsSearching() const { return mState.mSearching; }

    // Grid geometry.
    static int GridSize() { return kSquareSize; }
    static TPoint squareToPoint(int index);
    static int pointToIndex(TPoint point);
    static float calccost(int a, int b);

    // The occupancy grid. Tables and joined tables that are hidden are skipped; null bars
    // are skipped, and a bar blocks its whole box. The walking map comes from the
    // restaurant's settings.
    static void SetTables(std::list<TEatingStation*> const& tables,
                          std::list<TEatingStation*> const& joinedTables,
                          std::vector<TBar*> const& bars, TRect const& extra);
    static void BlockRect(TRect const& rect, int margin, bool value);
    static void BlockPath();
    // The same over a given map of red bytes, row by row (null: nothing is blocked).
    static void BlockPath(uint8_t const* map, int rows, int columns);
    static void ResetCache();
    static uint32_t GetLayoutVersion();
    // The layouts built since the level began.
    static uint32_t GetLevelLayoutVersion();
    static void MarkLevelStart();
    static bool IsBlocked(int index);
    static void SaveObstacleState(TStateList& records);
    static bool RestoreObstacleState(TStateCursor& at);
    static TSharedGrid& Shared();

private:
    void ComputePath();
    bool ProcessList();
    void AddVerticalNeighbors(int row, int column, int index, float g);
    void AddHorizontalNeighbors(int row, int column, int index, float g);
    void AddToOpenList(TPoint square, int parent, int direction, float parentG);
    static int FindNearestOpenSquare(int index);
    void RecordPath(int end);
    bool GetPathFromCache();
    void AddCurrentPathToCache();
    void EndSearch();
    // Runs expansions until the search ends or the slice, begun at the given time, is over.
    bool RunSlice(unsigned begin);
    str CacheKey() const;

    std::list<TVec2> mPoints;
    std::vector<TGridNode*> mOpenList;
    TGridNode* mNodes;
    TPathState mState;
};
