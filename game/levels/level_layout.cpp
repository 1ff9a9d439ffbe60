/*
 * Turns a level's description, either a text grid of characters or an XML node, into tables and
 * bars at screen pixels, and writes the furniture back out as an XML node. One of the two Open
 * calls comes first and picks the form by clearing or setting mXmlNode, which the station queries,
 * Location and SetupTables all consult. Set-up walks the cells or the child nodes, turns each row
 * and column into pixels and each colour letter into an index, and appends new objects to the
 * caller's lists, skipping a spot the list already holds. The node is kept by pointer, not copied,
 * so it must outlive the use of the layout. WriteLayoutNode goes the other way, through
 * PointToGrid and ColorToChar.
 */
#include "levels/level_layout.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "files/xml_node.h"
#include "stations/bar.h"
#include "stations/table.h"

namespace {

// Location multiplies by this size and PointToGrid divides by it, so a change must reach both for
// positions to survive being written and read again.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// The index CharToColor gives for 'c'. In an XML layout a seat without a letter gets it, while an
// unknown letter gives 6.
constexpr int kGreySeat = 5;
constexpr int kBarStools = 8;
// Stool letters run out after the third bar (TEatingStation::TableNumberText).
constexpr int kMaxBars = 3;

// Zone of a table symbol: -1 none, 0 or 1; 0 seats for anything that is not a table.
int TableSeats(char c, int* zone) {
    // The zone is written for table symbols alone; for any other character it keeps what the
    // caller put there.
    switch (c) {
    case '2': *zone = -1; return 2;
    case '!': *zone = 0; return 2;
    case '@': *zone = 1; return 2;
    case '4': *zone = -1; return 4;
    case '#': *zone = 0; return 4;
    case '$': *zone = 1; return 4;
    case '6': *zone = -1; return 6;
    case '%': *zone = 0; return 6;
    case '^': *zone = 1; return 6;
    default: return 0;
    }
}

int IntAttribute(TXmlNode* node, char const* name) { return node->GetAttribute(name).to_int(); }

// Pixels of a position; past any screen the conversion to int would be undefined.
int ToPixel(float v) { return v < 1.0e6f ? static_cast<int>(v) : 1000000; }

}  // namespace

// Reads a whole number and accepts it from low to high, both included; anything else is replaced
// by the fallback, which is not itself checked against the range.
int TLevelLayout::RangedAttribute(TXmlNode* node, char const* name, int low, int high,
                                  int fallback) {
    str text = node->GetAttribute(name);
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would reject a good value.
    errno = 0;
    // Read as atoi reads: a text without digits is 0.
    long long value = strtoll(text.c_str() ? text.c_str() : "", nullptr, 10);
    // A text without digits counts as 0, so its fate depends on the range: for "rows", which
    // starts at 1, it is reported and replaced, while for "row", which starts at 0, it passes.
    if (errno == ERANGE || value < low || value > high) {
        // A layout of many bad tables says so a few times, not once a table.
        static constexpr int kMaxReports = 16;
        // The count runs over the whole layout, not per attribute, and starts again when a node is
        // opened.
        if (++mReports <= kMaxReports) {
            WriteDbg("Level file %s: %s \"%s\" is out of range; %d is used",
                     mSource.length() != 0 ? mSource.c_str() : "(none)", name,
                     text.c_str() ? text.c_str() : "", fallback);
        }
        return fallback;
    }
    return static_cast<int>(value);
}

TLevelLayout::TLevelLayout()
    : mName(""), mRows(kGridRows), mColumns(kGridColumns), mXmlNode(nullptr), mReports(0) {
    memset(mCells, '.', sizeof(mCells));
}

// Packs the text into the cells with white space dropped, so line breaks in it are free and a
// cell's place depends only on the visible characters before it.
void TLevelLayout::OpenLevelFromMem(str text) {
    mXmlNode = nullptr;
    memset(mCells, '.', sizeof(mCells));
    // Overwrites the start of the fill above. A short text leaves '-' or '.' in the cells it does
    // not reach, and neither is a station, a table or a colour letter.
    memset(mCells, '-', kStationCells);
    char const* s = text.c_str() ? text.c_str() : "";
    int cell = 0;
    // Only the first cells' worth of characters are looked at, white space included.
    for (int i = 0; i < kNumCells && s[i] != '\0'; ++i) {
        // The cast matters: isspace is undefined for a negative char other than EOF, which a byte
        // above 127 can be.
        if (!isspace(static_cast<unsigned char>(s[i]))) {
            mCells[cell++] = s[i];
        }
    }
}

void TLevelLayout::OpenLevelFromXmlNode(TXmlNode* node) {
    mXmlNode = node;
    mReports = 0;
    // Blank cells hold no station letter, so the node's attributes alone decide the stations and
    // nothing of an earlier grid shows through.
    memset(mCells, '.', sizeof(mCells));
    // Positions divide by both.
    mRows = node ? RangedAttribute(node, "rows", 1, kMaxRows, kGridRows) : kGridRows;
    mColumns = node ? RangedAttribute(node, "columns", 1, kMaxColumns, kGridColumns) : kGridColumns;
}

// A station is present if its letter stands in the leading station cells or if the node's
// attribute is exactly 1. The letters are case-sensitive: 'f' is the flower station and 'F' the
// fireplace.
bool TLevelLayout::HasStation(char letter, char const* attribute) {
    if (memchr(mCells, letter, kStationCells)) {
        return true;
    }
    return mXmlNode && IntAttribute(mXmlNode, attribute) == 1;
}

bool TLevelLayout::HasDrinkStation() { return HasStation('d', "drinkStation"); }
bool TLevelLayout::HasSnackStation() { return HasStation('s', "snackStation"); }
bool TLevelLayout::HasDessertStation() { return HasStation('y', "dessertStation"); }
bool TLevelLayout::HasMopStation() { return HasStation('m', "mopStation"); }
bool TLevelLayout::HasHighChairStation() { return HasStation('h', "highchairStation"); }
bool TLevelLayout::HasPhoneStation() { return HasStation('p', "phoneStation"); }
bool TLevelLayout::HasPodiumStation() { return HasStation('o', "podiumStation"); }
bool TLevelLayout::HasBench() { return HasStation('e', "benchStation"); }
bool TLevelLayout::HasFlowerStation() { return HasStation('f', "flowerStation"); }
bool TLevelLayout::HasFireplaceStation() { return HasStation('F', "fireplaceStation"); }

// The inverse of Location without its size offsets. A point off the screen gives -1 for both
// results, and either pointer may be null.
void TLevelLayout::PointToGrid(TPoint p, int* row, int* column, float rowOffset) {
    int r = -1;
    int c = -1;
    if (p.x >= 0 && p.x < kScreenWidth && p.y >= 0 && p.y < kScreenHeight) {
        // The half rounds to the nearest column, because Location cuts fractions of a pixel. With
        // 23 columns, column 7 lies at x = 243, which converts back to 6.99; plain truncation
        // would make that 6.
        c = static_cast<int>(float(p.x) / kScreenWidth * mColumns + 0.5f);
        r = static_cast<int>(rowOffset + 0.5f + float(p.y) / kScreenHeight * mRows);
    }
    if (row) {
        *row = r;
    }
    if (column) {
        *column = c;
    }
}

TPoint TLevelLayout::Location(int row, int column, int size, bool bar) {
    (void)bar;
    float r = float(row < 0 ? 0 : row);
    float c = float(column < 0 ? 0 : column);
    // A grid symbol marks the top row of its furniture, so the position moves down towards the
    // middle: a bar of eight at row 4 covers rows 4 to 11 and stands at 7.5. An XML row is taken
    // as it is; with 20 rows, row 5 gives y = 150.
    if (!mXmlNode) {
        if (size == 4) {
            r += 0.5f;
        } else if (size == 6) {
            r += 0.75f;
        } else if (size == 8) {
            r += 3.5f;
        }
    }
    return TPoint(ToPixel(c / mColumns * kScreenWidth), ToPixel(r / mRows * kScreenHeight));
}

TPoint TLevelLayout::GetTableLocation(int row, int column, int size) {
    return Location(row, column, size, false);
}

TPoint TLevelLayout::GetBarLocation(int row, int column, int size) {
    return Location(row, column, size, true);
}

int TLevelLayout::CharToColor(char c) {
    // Upper and lower case mean the same colour. Everything unknown, blank cells included, becomes
    // 6, which ColorToChar writes as 'x' and which reads back as 6.
    switch (tolower(static_cast<unsigned char>(c))) {
    case 'r': return 0;
    case 'b': return 1;
    case 'g': return 2;
    case 'y': return 3;
    case 'p': return 4;
    case 'c': return 5;
    default: return 6;
    }
}

char TLevelLayout::ColorToChar(int colour) {
    static char const kLetters[] = "rbgypc";
    return colour >= 0 && colour <= 5 ? kLetters[colour] : 'x';
}

int TLevelLayout::CellColor(int index) const {
    // Callers may ask for cells beside or below a symbol without checking; an index outside the
    // grid is answered with 6 instead of a read past the array.
    return index >= 0 && index < kNumCells ? CharToColor(mCells[index]) : 6;
}

bool TLevelLayout::IsTableInList(std::list<TTable*>* tables, TPoint p) {
    if (!tables) {
        return false;
    }
    for (TTable* table : *tables) {
        // Compares default locations exactly, in pixels, so two entries that land on the same
        // pixel count as one table and the first one stays.
        if (table && table->mDefaultLocation.x == p.x && table->mDefaultLocation.y == p.y) {
            return true;
        }
    }
    return false;
}

bool TLevelLayout::IsBarInList(std::vector<TBar*>* bars, TPoint p) {
    if (!bars) {
        return false;
    }
    for (TBar* bar : *bars) {
        // A bar is made of several stations, and a match with any one of them counts. An empty
        // slot is treated as a bar without stations.
        for (TEatingStation* station : bar ? bar->mStations : std::list<TEatingStation*>()) {
            if (station->mDefaultLocation.x == p.x && station->mDefaultLocation.y == p.y) {
                return true;
            }
        }
    }
    return false;
}

void TLevelLayout::AddBar(std::vector<TBar*>* bars, int* colours, TPoint location, bool flipped,
                          TOven* oven) {
    if (!bars || IsBarInList(bars, location)) {
        return;
    }
    // The size counts empty slots too, so a slot whose bar was taken away still uses up one of the
    // three.
    if (int(bars->size()) >= kMaxBars) {
        WriteDbg("Level %s: a bar past the third is left out; its stools would have no letters",
                 mSource.length() != 0 ? mSource.c_str()
                                       : (mName.length() != 0 ? mName.c_str() : "(none)"));
        return;
    }
    // Bars are numbered from 1, whereas tables are numbered from 0. The new bar is left to the
    // list's owner; the layout keeps no pointer to it.
    bars->push_back(new TBar(int(bars->size()) + 1, colours, location, flipped, oven));
}

void TLevelLayout::SetupTables(std::list<TTable*>* tables, std::vector<TBar*>* bars, str folder,
                               bool flipped, int upgradeLevel, TOven* oven) {
    // Without a table list nothing is built, not even bars; without a bar list the tables are
    // still built.
    if (!tables) {
        return;
    }
    if (mXmlNode) {
        SetupFromXml(tables, bars, folder, flipped, upgradeLevel, oven);
    } else {
        SetupFromGrid(tables, bars, folder, flipped, upgradeLevel, oven);
    }
}

void TLevelLayout::SetupFromGrid(std::list<TTable*>* tables, std::vector<TBar*>* bars,
                                 str folder, bool flipped, int upgradeLevel, TOven* oven) {
    // Goes row by row from the top, so the first symbol met of a tall table is its upper one. The
    // lower ones are blanked before the scan reaches them.
    for (int r = 3; r <= 15; ++r) {
        for (int c = 0; c <= 22; ++c) {
            int at = 23 * r + c;
            char symbol = mCells[at];
            int zone = -1;
            int seats = TableSeats(symbol, &zone);
            if (seats > 0) {
                TPoint location = GetTableLocation(r, c, seats);
                if (!IsTableInList(tables, location)) {
                    int colours[6];
                    if (seats == 2) {
                        colours[0] = CellColor(at - 1);
                        colours[1] = CellColor(at + 1);
                    } else {
                        // Down the left side, then up the right side.
                        int depth = seats / 2;
                        // Seats run round the table. For "r4b" above "g4y" the left side gives 0
                        // and 2, then the right side from the bottom gives 3 and 1, so the colours
                        // are 0, 2, 3, 1.
                        for (int i = 0; i < depth; ++i) {
                            colours[i] = CellColor(at + 23 * i - 1);
                            colours[seats - 1 - i] = CellColor(at + 23 * i + 1);
                        }
                    }
                    TTable* table = new TTable(folder, int(tables->size()), seats, colours,
                                               location, flipped, upgradeLevel, oven);
                    if (zone >= 0) {
                        table->SetZone(zone, true);
                    }
                    table->SetUpgradeLevel(upgradeLevel);
                    tables->push_back(table);
                }
                // The symbol's lower rows are part of the same table.
                if (seats >= 4 && r <= 14) {
                    // Without this the second row of a four or six would be taken for another
                    // table, since its location differs from the first. It is done even when the
                    // table was already in the list, and the row limits keep the writes within row
                    // 15.
                    mCells[at + 23] = '-';
                }
                if (seats == 6 && r <= 13) {
                    mCells[at + 46] = '-';
                }
            } else if ((symbol == '<' || symbol == '>') && r <= 8 && c >= 1) {
                // Stools down the column to the left, top to bottom.
                int colours[kBarStools];
                // The row limit of 8 puts the last of the eight stools on row 15 at the latest,
                // and the column limit of 1 ensures there is a column to the left.
                for (int i = 0; i < kBarStools; ++i) {
                    colours[i] = CellColor(at + 23 * i - 1);
                }
                AddBar(bars, colours, GetBarLocation(r, c, kBarStools), symbol == '>', oven);
            }
        }
    }
}

void TLevelLayout::SetupFromXml(std::list<TTable*>* tables, std::vector<TBar*>* bars,
                                str folder, bool flipped, int upgradeLevel, TOven* oven) {
    str name;
    TXmlNode* child;
    // GetNextChild is given no position, so the node itself keeps the place; a second set-up has
    // to start again from the first child.
    mXmlNode->ResetChildren();
    while (mXmlNode->GetNextChild(&name, &child)) {
        bool isTable = name == "table";
        if (!isTable && name != "bar") {
            continue;
        }
        str letters = child->GetAttribute("colors");
        // The station holds at most this many chairs; a table may stand on the last row or
        // column (at the screen's edge), not beyond.
        int seats = RangedAttribute(child, "numSeats", 0, TEatingStation::kMaxChairs, 0);
        int row = RangedAttribute(child, "row", 0, mRows, 0);
        int column = RangedAttribute(child, "column", 0, mColumns, 0);
        int colours[TEatingStation::kMaxChairs];
        char const* text = letters.c_str() ? letters.c_str() : "";
        int length = int(strlen(text));
        for (int i = 0; i < TEatingStation::kMaxChairs; ++i) {
            // For numSeats 4 and colors "rb" this gives 0, 1, 5, 5, and 5 in the rest of the
            // array. Letters beyond the seat count are ignored.
            colours[i] = i < length && i < seats ? CharToColor(text[i]) : kGreySeat;
        }
        if (!isTable) {
            // A bar's facing comes from its own entry; the flipped argument goes to the tables
            // alone. In the grid form '>' stands for the same flipped bar.
            AddBar(bars, colours, GetBarLocation(row, column, seats),
                   child->GetAttribute("direction") == "left_facing", oven);
            continue;
        }
        TPoint location = GetTableLocation(row, column, seats);
        if (IsTableInList(tables, location)) {
            continue;
        }
        TTable* table = new TTable(folder, int(tables->size()), seats, colours, location, flipped,
                                   upgradeLevel, oven);
        // Unlike the grid, which leaves the zone alone for a symbol without one, this sets it for
        // each new table, -1 included; a value out of range becomes 0.
        table->SetZone(RangedAttribute(child, "zone", -1, 1, 0), true);
        table->SetUpgradeLevel(upgradeLevel);
        tables->push_back(table);
    }
}

void TLevelLayout::WriteLayoutNode(TXmlNode* node, std::list<TTable*>* tables,
                                   std::vector<TBar*>* bars, bool drink, bool snack, bool dessert,
                                   bool mop, bool highChair, bool phone, bool podium, bool bench,
                                   bool flower, bool fireplace) {
    if (!node) {
        return;
    }
    // The name is taken before Clear and put back after it, so the node keeps its name while its
    // old content is replaced.
    str name = node->GetName();
    node->Clear();
    node->SetName(name.c_str() ? name.c_str() : "");
    // The rows and columns below are computed with these two numbers, so they are stored with them
    // for the positions to mean the same when read.
    node->SetAttribute("rows", mRows);
    node->SetAttribute("columns", mColumns);
    node->SetAttribute("drinkStation", drink ? 1 : 0);
    node->SetAttribute("snackStation", snack ? 1 : 0);
    node->SetAttribute("dessertStation", dessert ? 1 : 0);
    node->SetAttribute("mopStation", mop ? 1 : 0);
    node->SetAttribute("highchairStation", highChair ? 1 : 0);
    node->SetAttribute("phoneStation", phone ? 1 : 0);
    node->SetAttribute("podiumStation", podium ? 1 : 0);
    node->SetAttribute("benchStation", bench ? 1 : 0);
    node->SetAttribute("flowerStation", flower ? 1 : 0);
    node->SetAttribute("fireplaceStation", fireplace ? 1 : 0);
    for (TBar* bar : bars ? *bars : std::vector<TBar*>()) {
        // The bar list keeps empty slots where a bar was taken away.
        if (!bar) {
            continue;
        }
        int row;
        int column;
        PointToGrid(bar->GetLocation(), &row, &column, 0.0f);
        // A bar off the screen has no cell to be written to and is left out; tables below are
        // treated alike.
        if (row < 0) {
            continue;
        }
        TXmlNode* child = node->CreateChild("bar");
        child->SetAttribute("row", row);
        child->SetAttribute("column", column);
        child->SetAttribute("direction", bar->IsFlipped() ? "left_facing" : "right_facing");
        child->SetAttribute("numSeats", bar->mSeatCount);
        // Each stool's colour from the section that holds it; stools without art have none.
        std::string letters;
        for (int seat = 0; seat < bar->mSeatCount; ++seat) {
            for (TEatingStation* station : bar->mStations) {
                // Seat numbers run through the whole bar, and each section answers for its own
                // range, first seat included and end seat not.
                if (seat >= station->GetFirstSeat() && seat < station->GetEndSeat() &&
                    seat < int(station->mChairs.size())) {
                    letters += ColorToChar(station->GetChairColor(seat));
                }
            }
        }
        child->SetAttribute("colors", letters.c_str());
    }
    if (!tables) {
        return;
    }
    for (TTable* table : *tables) {
        int row;
        int column;
        PointToGrid(table->GetLocation(), &row, &column, 0.0f);
        if (row < 0) {
            continue;
        }
        TXmlNode* child = node->CreateChild("table");
        child->SetAttribute("zone", table->mState.mZone);
        child->SetAttribute("numSeats", table->GetSeatCount());
        child->SetAttribute("row", row);
        child->SetAttribute("column", column);
        std::string letters;
        for (size_t i = 0; i < table->mChairs.size(); ++i) {
            letters += ColorToChar(table->GetChairColor(int(i)));
        }
        child->SetAttribute("colors", letters.c_str());
    }
}
