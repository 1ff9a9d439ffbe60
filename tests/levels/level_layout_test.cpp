// Layouts in both forms, read and built into tables on an asset tree without art: the tables
// then have no chairs, but their places, numbers, zones and seat counts are real.
#include <list>
#include <string>
#include <vector>

#include "files/xml_node.h"
#include "levels/level_layout.h"
#include "levels_fixture.h"
#include "stations/bar.h"
#include "stations/table.h"

namespace {

using qztest::LevelsTest;

// Owns what the layouts build: the tables and bars of a test stay in the two containers below
// until the fixture deletes them, so a test can build twice into the same containers and check
// that nothing was added.
class LayoutTest : public LevelsTest {
protected:
    // The tables and bars are deleted while what LevelsTest set up still stands, so the base
    // TearDown has to stay last.
    void TearDown() override {
        for (TTable* table : mTables) {
            delete table;
        }
        ClearBars();
        LevelsTest::TearDown();
    }
    // A 16 x 23 grid of "." with the given cells set.
    static std::string Grid(std::vector<std::pair<int, std::string>> const& rows) {
        // Starts from 368 dots and overwrites them from cell 23 * row on, so row 3 begins at cell
        // 69. Rows must be 0 to 15, and a text longer than 23 characters would run on into the
        // next row.
        std::string cells(TLevelLayout::kNumCells, '.');
        for (auto const& row : rows) {
            cells.replace(size_t(23 * row.first), row.second.size(), row.second);
        }
        return cells;
    }
    // The containers are passed as they are, not emptied, so a second call meets the tables and
    // bars of the first.
    void Build(TLevelLayout& layout) {
        layout.SetupTables(&mTables, &mBars, "nothing/", false, 0, nullptr);
    }
    void ClearBars() {
        for (TBar* bar : mBars) {
            delete bar;
        }
        // Without this the list would keep dangling pointers, which the next Build would look at
        // and TearDown would delete again.
        mBars.clear();
    }
    // A std::list has no index, so this walks i steps from the front. Nothing checks i: it must be
    // below mTables.size(), so the size is asserted before the first use.
    TTable* At(size_t i) {
        auto it = mTables.begin();
        std::advance(it, i);
        return *it;
    }
    std::list<TTable*> mTables;
    std::vector<TBar*> mBars;
};

TEST_F(LayoutTest, GridSymbolsBuildTablesAndOverwriteTheirLowerCells) {
    struct Case {
        char const* what;
        std::vector<std::pair<int, std::string>> rows;
        size_t tables;
        int seats;
        TPoint location;
        // In these cases the zone follows from the symbol: -1 for 4, 0 for #, and 1 for @ and ^.
        int zone;
    };
    // The expected pixels come from an 800 x 600 area, so a cell is 34.78 wide and 37.5 high, with
    // fractions cut off. The 4 at row 3, column 10 gives x 347.8, so 347; its y is 112.5 plus half
    // a cell for four seats, 131.25, so 131. Two seats add nothing (row 5 is 187), and six seats
    // in row 6 move from 225 to 253.
    std::vector<Case> cases = {
        {"b4r over g4y",
         {{3, std::string(9, '.') + "b4r"}, {4, std::string(9, '.') + "g4y"}},
         1,
         4,
         TPoint(347, 131),
         -1},
        {"# in the last row", {{15, std::string(5, '.') + "r#b"}}, 1, 4, TPoint(208, 581), 0},
        {"@ two seats, zone 1", {{5, "..r@b"}}, 1, 2, TPoint(104, 187), 1},
        {"^ six seats", {{6, "...r^b"}, {7, "...r^b"}, {8, "...r^b"}}, 1, 6, TPoint(139, 253), 1},
        {"< in row 9 or column 0 builds nothing", {{9, ".<"}, {4, "<"}}, 0, 0, TPoint(), 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        for (TTable* table : mTables) {
            delete table;
        }
        mTables.clear();
        TLevelLayout layout;
        std::string grid = Grid(c.rows);
        layout.OpenLevelFromMem(grid.c_str());
        Build(layout);
        ASSERT_EQ(mTables.size(), c.tables);
        // Eight stools starting in row 9 would need rows 9 to 16, but the last row is 15; in
        // column 0 there is no column to the left for the stools' colours. With no table to look
        // at, the remaining checks are skipped.
        if (c.tables == 0) {
            EXPECT_TRUE(mBars.empty());
            continue;
        }
        TTable* table = At(0);
        EXPECT_EQ(table->GetSeatCount(), c.seats);
        EXPECT_EQ(table->mDefaultLocation.x, c.location.x);
        EXPECT_EQ(table->mDefaultLocation.y, c.location.y);
        EXPECT_EQ(table->mState.mZone, c.zone);
        EXPECT_EQ(table->GetTableNumber(), 0);
        EXPECT_TRUE(table->mChairs.empty());
        // The lower rows of the symbol are blanked, and only inside the grid.
        int at = 23 * c.rows[0].first + int(c.rows[0].second.find_first_of("4#@^"));
        // A symbol covers seats / 2 rows. The ^ at row 6, column 4 is cell 142, so cells 165 and
        // 188 must become '-', which also keeps the ^ written there from building tables of their
        // own. The # in row 15 is cell 351; 374 lies past the grid, so nothing is checked.
        for (int below = 1; below < c.seats / 2 && at + 23 * below < 368; ++below) {
            EXPECT_EQ(layout.GetCell(at + 23 * below), '-');
        }
        // Building again finds every place taken.
        Build(layout);
        EXPECT_EQ(mTables.size(), c.tables);
    }

    // Bars: "<" and ">" with their stools' colours down the column to the left; a fourth bar
    // is left out.
    std::vector<std::pair<int, std::string>> rows;
    // Rows 3 to 10 are the eight stools. Row 3 starts four bars, at columns 5, 10, 15 and 19.
    // Below it only the first bar has colour letters; the others have dots there and are still
    // built.
    for (int r = 3; r <= 10; ++r) {
        rows.push_back({r, std::string(4, '.') + (r == 3 ? "r<" : r == 4 ? "b." : "g.") +
                               (r == 3 ? "...y>...g<..b<" : "")});
    }
    TLevelLayout layout;
    std::string grid = Grid(rows);
    layout.OpenLevelFromMem(grid.c_str());
    testing::internal::CaptureStderr();
    Build(layout);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(mBars.size(), 3u);
    EXPECT_NE(err.find("a bar past the third is left out"), std::string::npos) << err;
    // Column 5 gives 173.9, cut to 173. For eight stools the grid form adds three and a half rows
    // to the 112.5 of row 3, which makes 243.75.
    EXPECT_EQ(mBars[0]->GetLocation().x, 173);
    EXPECT_EQ(mBars[0]->GetLocation().y, 243);
    EXPECT_FALSE(mBars[0]->IsFlipped());
    // In the grid form '>' gives a flipped bar and '<' an unflipped one. Bar numbers start at 1,
    // so mBars[1] is number 2.
    EXPECT_TRUE(mBars[1]->IsFlipped());
    EXPECT_FALSE(mBars[2]->IsFlipped());
    EXPECT_EQ(mBars[1]->GetBarNumber(), 2);
    EXPECT_TRUE(mTables.empty());
    Build(layout);
    EXPECT_EQ(mBars.size(), 3u);
}

TEST_F(LayoutTest, OnlyTheFirst368CharactersOfTheTextAreRead) {
    std::string text;
    // The text has 16 * 24 = 384 characters. The first 368 are 15 whole lines (360) and 8
    // characters of the last row, cells 345 to 352; the 2s tell that row from the others.
    for (int r = 0; r < 16; ++r) {
        text += std::string(23, r == 15 ? '2' : 'a') + "\n";
    }
    TLevelLayout layout;
    layout.OpenLevelFromMem(text.c_str());
    // 368 characters reach 353 cells (15 line breaks are skipped): the last 15 keep ".".
    EXPECT_EQ(layout.GetCell(352), '2');
    for (int i = 353; i < 368; ++i) {
        EXPECT_EQ(layout.GetCell(i), '.') << i;
    }
    EXPECT_EQ(layout.GetCell(0), 'a');
}

TEST_F(LayoutTest, StationsPositionsAndColourLetters) {
    TLevelLayout grid;
    grid.OpenLevelFromMem("dse..F");
    EXPECT_TRUE(grid.HasDrinkStation());
    EXPECT_TRUE(grid.HasSnackStation());
    EXPECT_TRUE(grid.HasBench());
    EXPECT_TRUE(grid.HasFireplaceStation());
    EXPECT_FALSE(grid.HasFlowerStation());
    EXPECT_FALSE(grid.HasMopStation());
    int row = 0, column = 0;
    // The result is rounded to the nearest line, not down: 599 / 37.5 = 15.97 gives 16 and 799 /
    // 34.78 = 22.97 gives 23. Both are one past the last index, so a caller must check them before
    // using them as a cell.
    grid.PointToGrid(TPoint(799, 599), &row, &column, 0.0f);
    EXPECT_EQ(row, 16);
    EXPECT_EQ(column, 23);
    // One coordinate outside is enough to set both results to -1, although y 0 is on the grid.
    grid.PointToGrid(TPoint(800, 0), &row, &column, 0.0f);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(grid.GetTableLocation(3, 10, 4).y, 131);
    EXPECT_EQ(grid.GetTableLocation(3, 10, 4).x, 347);
    EXPECT_EQ(grid.GetBarLocation(3, 1, 8).y, 243);
    // A negative column gives x 0, not a negative pixel.
    EXPECT_EQ(grid.GetTableLocation(-2, -5, 2).x, 0);

    TXmlNode node("xmllayout");
    node.SetAttribute("rows", 16);
    node.SetAttribute("columns", 23);
    node.SetAttribute("mopStation", 1);
    TLevelLayout xml;
    xml.OpenLevelFromXmlNode(&node);
    // The same place differs between the two forms: the XML form leaves out the half cell that
    // four seats add in the grid form, so y is 112 and not 131.
    EXPECT_EQ(xml.GetTableLocation(3, 10, 4).x, 347);
    EXPECT_EQ(xml.GetTableLocation(3, 10, 4).y, 112);
    EXPECT_TRUE(xml.HasMopStation());
    EXPECT_FALSE(xml.HasDrinkStation());

    EXPECT_EQ(TLevelLayout::ColorToChar(6), 'x');
    // -1 and 6 share the letter 'x', so -1 does not survive a round trip: it comes back as 6.
    EXPECT_EQ(TLevelLayout::ColorToChar(-1), 'x');
    EXPECT_EQ(TLevelLayout::ColorToChar(5), 'c');
    EXPECT_EQ(TLevelLayout::CharToColor('x'), 6);
    EXPECT_EQ(TLevelLayout::CharToColor('G'), 2);
}

TEST_F(LayoutTest, XmlLayoutsWithoutSizesReadAsTheGrid) {
    // A missing, a zero and a negative size. One bad value is enough for the warning, and the
    // layout then has 16 rows and 23 columns.
    for (char const* attributes : {"", "rows=\"0\" columns=\"23\"", "rows=\"16\" columns=\"-3\""}) {
        SCOPED_TRACE(attributes);
        TXmlNode document;
        document.ParseString((std::string("<xmllayout ") + attributes +
                              "><table numSeats=\"2\" row=\"3\" column=\"10\"/></xmllayout>")
                                 .c_str());
        testing::internal::CaptureStderr();
        TLevelLayout layout;
        layout.OpenLevelFromXmlNode(document.GetChild("xmllayout"));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("out of range"), std::string::npos) << err;
        EXPECT_EQ(layout.mRows, 16);
        EXPECT_EQ(layout.mColumns, 23);
        EXPECT_EQ(layout.GetTableLocation(3, 10, 2).y, 112);
    }
}

TEST_F(LayoutTest, XmlTablesBarsAndTheWrittenLayout) {
    TXmlNode document;
    // Three tables and a stool are given, but two tables are expected: the last two claim the same
    // place, and the stool element builds nothing. The table without a zone gets zone 0.
    document.ParseString(
        "<xmllayout rows=\"16\" columns=\"23\" benchStation=\"1\">"
        "<table zone=\"1\" numSeats=\"4\" row=\"8\" column=\"12\" colors=\"rbgy\"/>"
        "<bar numSeats=\"8\" row=\"4\" column=\"2\" direction=\"left_facing\"/>"
        "<stool numSeats=\"2\" row=\"1\" column=\"1\"/>"
        "<table numSeats=\"2\" row=\"13\" column=\"12\"/>"
        "<table numSeats=\"2\" row=\"13\" column=\"12\"/>"
        "</xmllayout>");
    TLevelLayout layout;
    layout.OpenLevelFromXmlNode(document.GetChild("xmllayout"));
    Build(layout);
    // The bar, flipped by its direction, numbered from 1, one station over its eight stools.
    ASSERT_EQ(mBars.size(), 1u);
    EXPECT_TRUE(mBars[0]->IsFlipped());
    EXPECT_EQ(mBars[0]->GetBarNumber(), 1);
    // Column 2 gives 69.56 and row 4 gives exactly 150: an XML bar gets no shift for its stools.
    EXPECT_EQ(mBars[0]->GetLocation().x, 69);
    EXPECT_EQ(mBars[0]->GetLocation().y, 150);
    ASSERT_EQ(mBars[0]->mStations.size(), 1u);
    // The station's number is 100 times the bar's number; the third bar of the next test has 300.
    EXPECT_EQ(mBars[0]->mStations.front()->GetTableNumber(), 100);
    EXPECT_EQ(mBars[0]->mStations.front()->GetSeatCount(), 8);
    // Places are compared by exact pixel, so one pixel off already counts as a different place.
    EXPECT_TRUE(layout.IsBarInList(&mBars, TPoint(69, 150)));
    EXPECT_FALSE(layout.IsBarInList(&mBars, TPoint(69, 151)));
    EXPECT_FALSE(layout.IsTableInList(&mTables, TPoint(69, 150)));
    // Building again finds the bar's place taken.
    Build(layout);
    EXPECT_EQ(mBars.size(), 1u);
    ASSERT_EQ(mTables.size(), 2u);
    EXPECT_EQ(At(0)->mState.mZone, 1);
    EXPECT_EQ(At(1)->mState.mZone, 0);
    EXPECT_EQ(At(1)->GetTableNumber(), 1);
    EXPECT_EQ(At(1)->mDefaultLocation.y, 487);
    EXPECT_TRUE(layout.IsTableInList(&mTables, TPoint(417, 300)));
    EXPECT_FALSE(layout.IsTableInList(&mTables, TPoint(417, 301)));

    TXmlNode written("xmllayout");
    // This child must be gone from the text below: writing replaces the node's children instead of
    // adding to them.
    written.CreateChild("old");
    // The ten flags follow the order of the station attributes in the expected text. They alone
    // decide the values: drinkStation becomes 1 although the layout read above has none.
    layout.WriteLayoutNode(&written, &mTables, &mBars, true, false, false, false, false, false,
                           false, true, false, true);
    // The whole text is compared, so order counts too: bars come before tables. The colours are
    // empty, even for the table read with "rbgy", as the tables here have no chairs.
    EXPECT_EQ(std::string(written.AsString().c_str()),
              "<xmllayout\n    rows=\"16\"\n    columns=\"23\"\n    drinkStation=\"1\"\n"
              "    snackStation=\"0\"\n    dessertStation=\"0\"\n    mopStation=\"0\"\n"
              "    highchairStation=\"0\"\n    phoneStation=\"0\"\n    podiumStation=\"0\"\n"
              "    benchStation=\"1\"\n    flowerStation=\"0\"\n    fireplaceStation=\"1\">\n"
              "    <bar\n        row=\"4\"\n        column=\"2\"\n        direction=\"left_facing\"\n"
              "        numSeats=\"8\"\n        colors=\"\">\n    </bar>\n"
              "    <table\n        zone=\"1\"\n        numSeats=\"4\"\n        row=\"8\"\n"
              "        column=\"12\"\n        colors=\"\">\n    </table>\n"
              "    <table\n        zone=\"0\"\n        numSeats=\"2\"\n        row=\"13\"\n"
              "        column=\"12\"\n        colors=\"\">\n    </table>\n</xmllayout>\n");
}

TEST_F(LayoutTest, BarsPastTheThirdAreLeftOutAndTheWrittenBarsReadBack) {
    TXmlNode document;
    document.ParseString(
        "<xmllayout rows=\"16\" columns=\"23\">"
        "<bar numSeats=\"8\" row=\"3\" column=\"2\" direction=\"right_facing\"/>"
        "<bar numSeats=\"8\" row=\"3\" column=\"8\" direction=\"left_facing\"/>"
        "<bar numSeats=\"8\" row=\"3\" column=\"14\"/>"
        "<bar numSeats=\"8\" row=\"3\" column=\"20\"/>"
        "</xmllayout>");
    TLevelLayout layout;
    // The warning names the level by mSource, so it has to be set before Build.
    layout.mSource = "levels/four_bars.xml";
    layout.OpenLevelFromXmlNode(document.GetChild("xmllayout"));
    testing::internal::CaptureStderr();
    Build(layout);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(mBars.size(), 3u);
    EXPECT_NE(err.find("Level levels/four_bars.xml: a bar past the third is left out"),
              std::string::npos)
        << err;
    // Copies of the values, since ClearBars deletes the bars before they are compared.
    std::vector<std::pair<TPoint, bool>> before;
    for (TBar* bar : mBars) {
        before.push_back({bar->GetLocation(), bar->IsFlipped()});
    }
    EXPECT_EQ(mBars[2]->mStations.front()->GetTableNumber(), 300);

    // Written and read again: the same three bars at the same places, facing the same way.
    TXmlNode written("xmllayout");
    layout.WriteLayoutNode(&written, &mTables, &mBars, false, false, false, false, false, false,
                           false, false, false, false);
    // With the old bars still in the list, the second layout would find their places taken and the
    // comparison would prove nothing.
    ClearBars();
    TLevelLayout again;
    again.OpenLevelFromXmlNode(&written);
    Build(again);
    ASSERT_EQ(mBars.size(), 3u);
    for (size_t i = 0; i < mBars.size(); ++i) {
        EXPECT_EQ(mBars[i]->GetLocation().x, before[i].first.x) << i;
        EXPECT_EQ(mBars[i]->GetLocation().y, before[i].first.y) << i;
        EXPECT_EQ(mBars[i]->IsFlipped(), before[i].second) << i;
        EXPECT_EQ(mBars[i]->GetBarNumber(), int(i) + 1);
    }
}

}  // namespace
