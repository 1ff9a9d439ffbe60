// One restaurant layout: the optional stations it has and where its tables and bar counters
// stand, with every seat's colour. Held either as the 16 x 23 character grid of a "layout"
// text or as an "xmllayout" element of the level document.
#pragma once

#include <list>
#include <vector>

#include "base/rect.h"
#include "base/str.h"

class TBar;
class TOven;
class TTable;
class TXmlNode;

class TLevelLayout {
public:
    static constexpr int kGridRows = 16;
    static constexpr int kGridColumns = 23;
    static constexpr int kNumCells = kGridRows * kGridColumns;
    // Rows 0 to 2 carry only station letters.
    static constexpr int kStationCells = 3 * kGridColumns;

    TLevelLayout();

    void OpenLevelFromMem(str text);
    // The node belongs to the level document, which must outlive the layout's use of it.
    void OpenLevelFromXmlNode(TXmlNode* node);

    bool HasDrinkStation();
    bool HasSnackStation();
    bool HasDessertStation();
    bool HasMopStation();
    bool HasHighChairStation();
    bool HasPhoneStation();
    bool HasPodiumStation();
    bool HasBench();
    bool HasFlowerStation();
    bool HasFireplaceStation();

    // -1, -1 outside the 800 x 600 playfield. The result may equal rows or columns.
    void PointToGrid(TPoint p, int* row, int* column, float rowOffset);
    TPoint GetTableLocation(int row, int column, int size);
    TPoint GetBarLocation(int row, int column, int size);

    // Appends the layout's tables and bars; a position already taken is skipped.
    void SetupTables(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                     bool flipped, int upgradeLevel, TOven* oven);
    void WriteLayoutNode(TXmlNode* node, std::list<TTable*>* tables, std::vector<TBar*>* bars,
                         bool drink, bool snack, bool dessert, bool mop, bool highChair,
                         bool phone, bool podium, bool bench, bool flower, bool fireplace);
    // Compares home positions (where a table was built), not positions after the snap.
    bool IsTableInList(std::list<TTable*>* tables, TPoint p);
    bool IsBarInList(std::vector<TBar*>* bars, TPoint p);
    static char ColorToChar(int colour);
    static int CharToColor(char c);

    char GetCell(int index) const { return index >= 0 && index < kNumCells ? mCells[index] : '\0'; }
    TXmlNode* GetXmlNode() const { return mXmlNode; }

    str mName;
    int mRows;
    int mColumns;
    // The level file the XML form comes from, for debug lines.
    str mSource;
    // Most rows and columns an XML layout may have: a cell is at least one pixel.
    static constexpr int kMaxRows = 600;
    static constexpr int kMaxColumns = 800;

private:
    bool HasStation(char letter, char const* attribute);
    TPoint Location(int row, int column, int size, bool bar);
    void SetupFromGrid(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                       bool flipped, int upgradeLevel, TOven* oven);
    void SetupFromXml(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                      bool flipped, int upgradeLevel, TOven* oven);
    // A bar unless its place is taken or three are built already.
    void AddBar(std::vector<TBar*>* bars, int* colours, TPoint location, bool flipped,
                TOven* oven);
    int CellColor(int index) const;
    // An integer attribute of the XML form within [low, high]; fallback, with a debug line,
    // outside.
    int RangedAttribute(TXmlNode* node, char const* name, int low, int high, int fallback);

    char mCells[kNumCells];
    TXmlNode* mXmlNode;
    // Values refused since the XML form was opened.
    int mReports;
};
