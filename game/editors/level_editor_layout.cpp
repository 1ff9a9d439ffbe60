// The level editor's floor editing: the mouse modes, the grid size, the layout steps and the
// markers between tables that would be joined in play.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/debug.h"
#include "editors/level_editor.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "levels/level_layout.h"
#include "levels/level_manager.h"
#include "levels/restaurant_info.h"
#include "levels/restaurant_settings.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "profile/settings.h"
#include "stations/bar.h"
#include "stations/chair.h"
#include "stations/table.h"
#include "ui/message.h"
#include "ui/text_edit.h"

namespace {

// The level mode in which IncrementLayout steps through the restaurants' layouts and not the plain
// numbers 0 to 4.
int const kMultiplayerLevels = 2;
int const kGreyChair = 5;
// Highest value in the chair colour cycle; a click on a chair that has it wraps to 0.
int const kNoColour = 6;
// Typed sizes below this are ignored without a debug message, since they may be the first digits
// of a larger number.
int const kMinGridSize = 11;
int const kNumTableLayouts = 5;
int const kMarkerHalf = 10;
unsigned const kMarkerTravelMs = 2000;

enum EMouseMode {
    kMove = 0,
    kDelete = 1,
    kAdd2 = 2,
    kAdd4 = 3,
    kAdd6 = 4,
    kChairColour = 5,
    kZone = 6,
    kTurnBar = 7,
};

// The right and bottom edges are outside, so a point on the shared edge of two touching boxes hits
// just one of them.
bool Inside(TRect const& box, TPoint const& p) {
    return box.left <= p.x && p.x < box.right && box.top <= p.y && p.y < box.bottom;
}

int LevelMode() { return gSettings ? gSettings->GetLevelMode() : 0; }

}  // namespace

// Callers must have checked GetLevelManager() first, because it is dereferenced here. Row and
// column are written even when the result is false, so use them only after true.
bool TLevelEditor::CellUnder(TPoint const& point, int* row, int* column) {
    TLevelLayout& layout = GetLevelManager()->GetLayout();
    layout.PointToGrid(point, row, column, 0.0f);
    if (*row < 0 || *column < 0) {
        return false;
    }
    // The far edges map one past the last cell, which the layout does not have.
    *row = std::min(*row, std::max(layout.mRows - 1, 0));
    *column = std::min(*column, std::max(layout.mColumns - 1, 0));
    return true;
}

// Applies the current mouse mode to whatever lies under the point. Only kMove starts a drag, which
// OnMouseMove and OnMouseUp then carry on and end; the other modes finish their edit within the
// click.
bool TLevelEditor::OnMouseDown(TPoint const& point) {
    if (!mWorld || !GetLevelManager()) {
        return false;
    }
    std::list<TTable*>& tables = mWorld->mTables;
    std::vector<TBar*>& bars = mWorld->mBars;
    switch (mMouseMode) {
    case kMove:
        // Bars are tested before tables, so where the two overlap the bar is picked up. Setting
        // one drag pointer clears the other, so at most one piece is being dragged.
        for (TBar* bar : bars) {
            if (bar && Inside(bar->BoundingBox(), point)) {
                mDragBar = bar;
                mDragTable = nullptr;
                mDragging = true;
                return true;
            }
        }
        for (TTable* table : tables) {
            if (Inside(table->BoundingBox(), point)) {
                mDragTable = table;
                mDragBar = nullptr;
                mDragging = true;
                return true;
            }
        }
        return false;
    case kDelete:
        // Searches from the back of the list, so of overlapping tables the one added last goes
        // first.
        for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
            if (Inside((*it)->BoundingBox(), point)) {
                TTable* table = *it;
                // A reverse iterator's base() is one element further on, so the next iterator's
                // base() is the table that was hit. Erasing may invalidate the loop's iterator,
                // which is why the case returns without another step.
                tables.erase(std::next(it).base());
                // The drag pointer must not outlive the table, or a later mouse move would write
                // to freed memory.
                if (table == mDragTable) {
                    mDragTable = nullptr;
                }
                delete table;
                return true;
            }
        }
        return false;
    case kAdd2:
    case kAdd4:
    case kAdd6: {
        // A click on an existing table adds nothing. Only the clicked point is tested, not the
        // area the new table will cover.
        for (TTable* table : tables) {
            if (Inside(table->BoundingBox(), point)) {
                return false;
            }
        }
        int row = 0, column = 0;
        if (!CellUnder(point, &row, &column)) {
            return false;
        }
        // The three add modes are consecutive, so the seat count follows from the mode: kAdd4
        // gives 2 * (3 - 2 + 1) = 4.
        int seats = 2 * (mMouseMode - kAdd2 + 1);
        int colours[TEatingStation::kMaxChairs];
        std::fill(colours, colours + TEatingStation::kMaxChairs, kGreyChair);
        TRestaurantSettings* places = TRestaurantSettings::GetInstance();
        str folder = places ? places->GetSeatingFolder() : str("");
        TPoint at = GetLevelManager()->GetLayout().GetTableLocation(row, column, seats);
        tables.push_back(new TTable(folder, 0, seats, colours, at, true, 0, nullptr));
        return true;
    }
    case kChairColour: {
        // Moves the last chair in the list under the point to its next colour and reports whether
        // one was hit. Colour 5 becomes 6, and 6 would become 7, which is past the end, so it
        // becomes 0.
        auto recolour = [](std::vector<TChair*>& chairs, TPoint const& p) {
            for (auto it = chairs.rbegin(); it != chairs.rend(); ++it) {
                if (*it && Inside((*it)->BoundingBox(), p)) {
                    int colour = (*it)->GetColor() + 1;
                    (*it)->SetColor(0, colour > kNoColour ? 0 : colour, nullptr);
                    return true;
                }
            }
            return false;
        };
        for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
            if (recolour((*it)->mChairs, point)) {
                return true;
            }
        }
        for (TBar* bar : bars) {
            if (!bar) {
                continue;
            }
            for (TEatingStation* stools : bar->mStations) {
                if (stools && recolour(stools->mChairs, point)) {
                    return true;
                }
            }
        }
        return false;
    }
    case kZone:
        for (TTable* table : tables) {
            if (Inside(table->BoundingBox(), point)) {
                // Cycles through -1, 0 and 1: from 1 the next value is 2, which fails the test and
                // returns the table to -1.
                int zone = table->mState.mZone + 1;
                table->SetZone(zone < 2 ? zone : -1, true);
                return true;
            }
        }
        return false;
    case kTurnBar:
        for (TBar* bar : bars) {
            if (bar && Inside(bar->BoundingBox(), point)) {
                bar->SetFlipped(!bar->IsFlipped());
            }
        }
        return false;
    default:
        return false;
    }
}

// Snaps the dragged piece to the grid cell under the mouse. Off the grid it keeps its last
// position and the drag goes on.
bool TLevelEditor::OnMouseMove(TPoint const& point) {
    if (!mDragging || !GetLevelManager()) {
        return false;
    }
    int row = 0, column = 0;
    if (!CellUnder(point, &row, &column)) {
        return false;
    }
    TLevelLayout& layout = GetLevelManager()->GetLayout();
    if (mDragBar) {
        // The seat count is passed along with the cell, as the layout places pieces by their size.
        mDragBar->SetLocation(layout.GetBarLocation(row, column, mDragBar->mSeatCount));
    } else if (mDragTable) {
        mDragTable->SetLocation(layout.GetTableLocation(row, column, mDragTable->GetSeatCount()),
                                true);
    }
    return false;
}

bool TLevelEditor::OnMouseUp(TPoint const& point) {
    (void)point;
    mDragging = false;
    mDragTable = nullptr;
    mDragBar = nullptr;
    return false;
}

bool TLevelEditor::OnMessage(TMessage* message) {
    if (!message || message->mType != TMessage::kTextEditChanged) {
        // Everything but text changes the screen's commands have done.
        return true;
    }
    if (message->mName == "gridrows" || message->mName == "gridcols") {
        GridSizeTyped(message);
    }
    return false;
}

// Applies a typed row or column count to the level. Unusable values leave the layout untouched,
// and only an accepted one causes a save and a rebuild.
bool TLevelEditor::GridSizeTyped(TMessage* message) {
    TLevelManager* levels = GetLevelManager();
    TTextEdit* field = GetCast<TTextEdit>(GetChildWindow(message->mName, -1));
    if (!levels || !field) {
        return false;
    }
    bool rows = message->mName == "gridrows";
    TLevelLayout& layout = levels->GetLayout();
    // A reference into the layout itself, so the assignment below changes the level's grid
    // directly.
    int& size = rows ? layout.mRows : layout.mColumns;
    int most = rows ? TLevelLayout::kMaxRows : TLevelLayout::kMaxColumns;
    int value = field->GetText().to_int();
    // Every typed character reports: "1" on the way to "12" is not a size.
    if (value < kMinGridSize || value == size) {
        return false;
    }
    if (value > most) {
        WriteDbg("Level editor: a grid of %d %s is more than a level can hold (%d)", value,
                 rows ? "rows" : "columns", most);
        return false;
    }
    // The size must be in the layout before the save and InitLayout, so that both work with the
    // new grid.
    size = value;
    SaveLevelData();
    InitLayout();
    return true;
}

// Steps to another table layout, forwards or backwards, wrapping at both ends of a sorted
// candidate list.
void TLevelEditor::IncrementLayout(int step) {
    TLevelManager* levels = GetLevelManager();
    if (!levels) {
        return;
    }
    // Edits are recorded and saved while mLayoutNumber still names the layout being left; after
    // the step they would be taken for the new one.
    RecordLayoutInfo();
    SaveLevelData();
    bool twoPlayer = LevelMode() == kMultiplayerLevels;
    std::vector<int> candidates;
    if (twoPlayer) {
        TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
        for (TRestaurantSetup* entry : catalogue->mRestaurants) {
            // Restaurants may share a layout. Without the duplicate check, a step could land on
            // the same number again and seem to do nothing.
            if (entry->mHasLayout &&
                std::find(candidates.begin(), candidates.end(), entry->mLayout) == candidates.end()) {
                candidates.push_back(entry->mLayout);
            }
        }
    } else {
        for (int n = 0; n < kNumTableLayouts; ++n) {
            candidates.push_back(n);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    if (candidates.empty()) {
        WriteDbg("Level editor: no restaurant has a table layout to step to");
        return;
    }
    // Signed, because a negative step has to stay negative in the remainder below.
    long long count = static_cast<long long>(candidates.size());
    long long at = -1;
    for (long long i = 0; i < count; ++i) {
        if (candidates[size_t(i)] == mLayoutNumber) {
            at = i;
        }
    }
    long long remaining = step;
    if (at < 0) {
        // Not a candidate: the first unit lands on an end, a step of 0 on the first.
        at = remaining < 0 ? count - 1 : 0;
        // With candidates 2, 5 and 9 and a current layout of 3, a step of -1 lands on 9, and a
        // step of 2 starts at 2 and moves on one to 5.
        remaining += remaining < 0 ? 1 : remaining > 0 ? -1 : 0;
    }
    // The remainder of a negative number is negative in C++, so count is added before the last
    // one. With 5 candidates, a step of -1 from index 0 gives -1, then 4.
    at = ((at + remaining % count) % count + count) % count;
    mLayoutNumber = candidates[size_t(at)];
    levels->SetTableUpgrade(mLayoutNumber);
    InitLayout();
    if (twoPlayer) {
        MatchRestaurantToLayout();
    }
    levels->SetMPLevelLayout(mLayoutNumber);
}

// Makes the first restaurant in catalogue order that has the current layout the current one. If
// none matches, the restaurant stays as it is.
void TLevelEditor::MatchRestaurantToLayout() {
    TRestaurantInfo* catalogue = TRestaurantInfo::GetInstance();
    if (!gSettings || !mWorld) {
        return;
    }
    TRestaurantInfo::iterator it = catalogue->StartIterator();
    TRestaurantSetup* entry = nullptr;
    while (catalogue->GetNextRestaurant(&it, &entry)) {
        if (entry && entry->mHasLayout && entry->mLayout == mLayoutNumber) {
            // Compared before the next call sets the name, after which the two would no longer
            // differ.
            bool changed = gSettings->GetCurrentRestaurantName() != entry->mName;
            gSettings->SetCurrentRestaurantByName(entry->mName);
            NewRestaurantScene();
            // The tables and bars take the new restaurant's art.
            if (changed) {
                InitLayout();
            }
            return;
        }
    }
}

// Draws a red square running from one table to the other for each pair that passes the join tests,
// starting over every 2000 ms.
void TLevelEditor::DrawMergeTables() {
    TRenderer* renderer = TRenderer::GetInstance();
    TPlatform* platform = TPlatform::GetInstance();
    if (!renderer || !platform || !mWorld) {
        return;
    }
    renderer->SetTexture(boost::shared_ptr<TTexture>());
    TTransformedLitVert quad[4];
    for (TTransformedLitVert& v : quad) {
        v.mPos.z = 0.5f;
        v.mRhw = 1.0f;
        v.mDiffuse = TColor32(255, 0, 0, 255);
        v.mSpecular = TColor32(0u);
        v.mUV = TVec2(0, 0);
    }
    // The remainder is taken on the integer timer, since a large millisecond count would lose
    // precision as a float. It gives 0 up to but not including 1: 500 ms into a round is 0.25.
    float frac = float(platform->Timer() % kMarkerTravelMs) / float(kMarkerTravelMs);
    bool open = GetButtonVal("table_open");
    std::list<TTable*>& tables = mWorld->mTables;
    for (auto a = tables.begin(); a != tables.end(); ++a) {
        // Starting after the first table visits each pair once and never pairs a table with
        // itself.
        for (auto b = std::next(a); b != tables.end(); ++b) {
            TTable* first = *a;
            TTable* second = *b;
            if (first->GetSeatCount() > 4 || second->GetSeatCount() > 4) {
                continue;
            }
            int za = first->mState.mZone, zb = second->mState.mZone;
            // Different zones keep tables apart only when both have one: 0 and 1 are skipped,
            // while -1 pairs with either. The table_open button lifts this rule.
            if (!open && za != zb && za >= 0 && zb >= 0) {
                continue;
            }
            // The join rule of play reads where the tables were built, not where they snapped.
            TPoint pa = first->mDefaultLocation, pb = second->mDefaultLocation;
            // The tables must share the exact x and be closer in y than the merge distance. With a
            // distance of 100, y values of 200 and 280 pass, and at a fraction of 0.25 the marker
            // is at 220.
            if (pa.x != pb.x || std::abs(pa.y - pb.y) >= mTableMergeDistance) {
                continue;
            }
            float x = float(pa.x) + frac * float(pb.x - pa.x);
            float y = float(pa.y) + frac * float(pb.y - pa.y);
            float const h = float(kMarkerHalf);
            // The corners go round the square in order, as a triangle fan needs; swapping two
            // would fold the shape.
            quad[0].mPos.x = x - h; quad[0].mPos.y = y - h;
            quad[1].mPos.x = x + h; quad[1].mPos.y = y - h;
            quad[2].mPos.x = x + h; quad[2].mPos.y = y + h;
            quad[3].mPos.x = x - h; quad[3].mPos.y = y + h;
            TVertexSet set(quad, 4);
            renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
        }
    }
}
