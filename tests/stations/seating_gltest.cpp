// Seating with the demo restaurant's art under Xvfb: tables built from the demo information
// animations (and an eight-stool fixture written here), chairs placed by their anchors, real
// parties of the demo customer types picking seats, colour chains and hearts, adoption,
// snapshots, the bench, and the reservation sign's timer read back from the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/animated_sprite.h"
#include "graphics/renderer.h"
#include "people/customer.h"
#include "stations/bench.h"
#include "stations/chair.h"
#include "stations/reservation.h"
#include "stations_fixture.h"
#include "support/asset_files.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace qztest {
namespace {

// Checks seating by its results: coordinates, seat numbers, scores and hearts are compared with
// figures worked out by hand from the art's sizes and anchors. The Seating fixture copies the art
// into the test platform and supplies helpers that build tables and parties; EightStools and
// BenchSeating add a bar and a bench. A typical test calls PickSeats, which chooses chairs and
// counts exact colour matches, then AdoptParty, which gives points and hearts and recolours the
// chairs, so the two must run in that order. Only the bench's drawing test looks at pixels.
std::string const kRestaurant = "downloads/_default/restaurants/prehistoric/";

// Owns the parties and customer types a test needs. Tables are locals of the test bodies, so they
// are gone before TearDown frees the parties they point to.
class Seating : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        std::vector<std::string> files = {"config/customer.xml", "customers/colors.xml",
                                          "furniture/bench.anm", "furniture/bench.png",
                                          "furniture/luxury_bench.anm",
                                          "furniture/luxury_bench.png",
                                          "furniture/highchairbaby.anm",
                                          "furniture/highchairbaby_base.png",
                                          "furniture/highchairbaby_tint.png"};
        for (char const* name : {"reservation", "reservation_pulse", "reservation_stand",
                                 "reservation_timer_on", "reservation_timer_off", "flag_red",
                                 "flag_blue", "flag_green", "flag_yellow", "flag_purple"}) {
            files.push_back(std::string("ui/") + name + ".png");
        }
        for (int seats : {2, 4, 6}) {
            files.push_back(kRestaurant + "tables/" + std::to_string(seats) + "topinfo.anm");
            files.push_back(kRestaurant + "tables/table1_" + std::to_string(seats) + "top.png");
        }
        files.push_back(kRestaurant + "chairs/chairinfo.anm");
        // Four looks with two layers each give eight files, from chair1_base.png to
        // chair4_tint.png.
        for (int look = 1; look <= 4; ++look) {
            for (char const* layer : {"base", "tint"}) {
                files.push_back(kRestaurant + "chairs/chair" + std::to_string(look) + "_" +
                                layer + ".png");
            }
        }
        for (std::string const& name : files) {
            std::string bytes = ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" + name);
            // An empty read counts as a missing file. Stopping here names the file, where going on
            // would only show up later as wrong chair or table positions.
            ASSERT_FALSE(bytes.empty()) << name;
            mPlatform.WriteAsset(name, bytes);
        }
        // The colours and the customer types come after the copying loop because they are loaded
        // from the assets it writes. The type count below shows that the types really were read.
        TCustomerSettings::LoadCustomerColors();
        mTypes.reset(new TCustomerSettings());
        ASSERT_GT(mTypes->GetNumTypes(), 0);
    }
    void TearDown() override {
        // Parties go before the types they were made from, and both before the base fixture takes
        // its own set-up down.
        mParties.clear();
        mTypes.reset();
        StationTest::TearDown();
    }

    boost::shared_ptr<TAnimatedTexture> Info(int seats) {
        // For 4 seats this reads tables/4topinfo.anm with the image name table1_4top. Only 2, 4
        // and 6 have files copied by SetUp.
        return TAnimatedTexture::Get(
            str((kRestaurant + "tables/" + std::to_string(seats) + "topinfo.anm").c_str()),
            str(("table1_" + std::to_string(seats) + "top").c_str()), "");
    }

    // A table as the layout makes one, at a place that needs no snapping unless asked.
    std::unique_ptr<TTestEatingStation> Table(int seats, std::vector<int> colours, TPoint at,
                                              bool keep = true, bool flipped = false,
                                              int number = 0) {
        std::unique_ptr<TTestEatingStation> table(new TTestEatingStation(number, seats));
        // Setup gets a bare pointer with no length, so the list is always filled up to eight
        // entries. An empty list therefore gives a table whose chairs all have kNoColor.
        colours.resize(8, TChair::kNoColor);
        table->Setup(str((kRestaurant + "chairs/").c_str()), str(kRestaurant.c_str()),
                     Info(seats), colours.data(), at, keep, flipped);
        return table;
    }

    // Colours in creation order; the party's own list holds them the other way round.
    TParty* Party(std::vector<eCustomerColors> colours, int reservation = -1,
                  char const* type = "villager") {
        TCustomerDef def = mTypes->CreateCustomerDefinition(type);
        // Each party gets its own id, which the snapshot test relies on to find a party again. The
        // fixture keeps ownership; the pointer returned below stays valid until TearDown clears
        // mParties.
        mParties.emplace_back(new TParty(mNextId++, int(colours.size()), colours.data(), def, 0,
                                         reservation));
        mParties.back()->ResetStateTimer();
        return mParties.back().get();
    }

    static TCustomer* At(TParty* party, int index) {
        // Walks the list from its front with no bounds check, so index must be below the party's
        // size. Index 0 is the last colour given to Party.
        return *std::next(party->mCustomers.begin(), index);
    }

    static TPoint Centre(TRect const& r) {
        // Adding half the extent to the near edge gives a whole pixel inside the box, rounded
        // down: a box 42 wide from 129 has its centre at 150. Tests use it as the pointer's
        // position over a chair.
        return TPoint(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
    }

    // Declared ahead of the types and parties, so it is destroyed after them.
    TTestDisplay mDisplay;
    std::unique_ptr<TCustomerSettings> mTypes;
    std::vector<std::unique_ptr<TParty>> mParties;
    unsigned short mNextId = 1;
};

TEST_F(Seating, ChairsStandOnTheAnchorsFacingTheTable) {
    ASSERT_TRUE(Info(4));
    std::unique_ptr<TTestEatingStation> table = Table(4, {0, 1, 2, 3}, TPoint(200, 300));
    ASSERT_EQ(table->mChairs.size(), 4u);
    // The demo's four-seat table: chairs at (-50, -21), (-50, 23), (50, 23), (50, -21); the
    // chair art faces left, so chairs left of the table are mirrored.
    struct TCase {
        int x, y;
        bool flipped;
        int sitX;
    } const unflipped[] = {{150, 279, true, 152}, {150, 323, true, 152},
                           {250, 323, false, 248}, {250, 279, false, 248}};
    // Chair numbers run from 1 while indices run from 0, hence i + 1 in the last check. The seat
    // colours were given as 0 to 3 in chair order, so each chair's colour equals its index.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        bool flipped = false;
        TPoint at = table->mChairs[size_t(i)]->GetLocation(&flipped);
        EXPECT_EQ(at.x, unflipped[i].x);
        EXPECT_EQ(at.y, unflipped[i].y);
        EXPECT_EQ(flipped, unflipped[i].flipped);
        // The sitting point lies 2 px from the chair's place towards the table and 8 px above it:
        // the mirrored chair at 150 gives 152, the unmirrored one at 250 gives 248.
        TPoint sit = table->GetChairLocation(i, &flipped);
        EXPECT_EQ(sit.x, unflipped[i].sitX);
        EXPECT_EQ(sit.y, unflipped[i].y - 8);
        EXPECT_EQ(table->GetChairColor(i), i);
        EXPECT_EQ(table->mChairs[size_t(i)]->GetNumber(), i + 1);
    }
    // Drawn back to front.
    EXPECT_EQ(table->mDrawChairs.front()->mLocation.y, 279);
    EXPECT_EQ(table->mDrawChairs.back()->mLocation.y, 323);

    // The box: the table (76 x 100 about its centre) widened by the chairs (42 x 50), never
    // raised, and 20 px short at the bottom.
    TRect box = table->BoundingBox();
    // The table alone spans 162 to 238; chairs centred at 150 and 250 reach 21 px further, to 129
    // and 271. Vertically the table spans 250 to 350, and the missing 20 px leave 330.
    EXPECT_EQ(box.left, 129);
    EXPECT_EQ(box.top, 250);
    EXPECT_EQ(box.right, 271);
    EXPECT_EQ(box.bottom, 330);
    TRect over = table->MouseOverBox();
    // The hover box grows out of the bounding box: 10 px on each side (129 to 119, 271 to 281), 20
    // px at the top (250 to 230) and 15 px at the bottom (330 to 345).
    EXPECT_EQ(over.left, 119);
    EXPECT_EQ(over.top, 230);
    EXPECT_EQ(over.right, 281);
    EXPECT_EQ(over.bottom, 345);
    struct TSpot {
        char const* name;
        TPoint got;
        int x, y;
    } const spots[] = {{"stand", table->GetStandingSpot(), 200, 250},
                       {"check mark", table->GetCheckmarkSpot(), 200, 270},
                       {"shadow", table->mShadowSpot, 200, 310},
                       {"spill", table->mSpillSpot, 200, 290},
                       {"heart", table->GetHeartLocation(), 200, 216},
                       {"number", table->mNumberSpot, 200, 298},
                       {"noise", table->GetNoiseLocation(), 200, 298},
                       {"flowers", table->mFlowerSpot, 200, 296}};
    for (auto const& s : spots) {
        EXPECT_EQ(s.got.x, s.x) << s.name;
        EXPECT_EQ(s.got.y, s.y) << s.name;
    }
    TVec2 sign = table->GetReservationLocation();
    // The sign stands at the table's right edge, half of its 76 px from the centre: 200 + 38.
    EXPECT_EQ(sign.x, 238.0f);
    EXPECT_EQ(sign.y, 300.0f);

    // Mirrored: the chairs change sides and facing.
    table->SetFlipped(true);
    // Starts as true so that the EXPECT_FALSE below can only pass if GetLocation writes the flag.
    bool flipped = true;
    TPoint first = table->mChairs[0]->GetLocation(&flipped);
    EXPECT_EQ(first.x, 250);
    EXPECT_FALSE(flipped);
    TPoint third = table->mChairs[2]->GetLocation(&flipped);
    EXPECT_EQ(third.x, 150);
    EXPECT_TRUE(flipped);
    EXPECT_EQ(table->mFlipped, 1);

    // Moving keeps the facing and rebuilds the box.
    table->SetLocation(TPoint(400, 200), false);
    // Chair 0 has its anchor at -50, which mirroring turns into +50, so 400 + 50 = 450. A move
    // that lost the facing would give 350.
    EXPECT_EQ(table->mChairs[0]->mLocation.x, 450);
    EXPECT_EQ(table->BoundingBox().top, 150);
    EXPECT_EQ(table->mShadowSpot.y, 210);
}

TEST_F(Seating, TablesSnapUpToTheWalkingGrid) {
    // The box top lies 50 px above the location: at y 307 it is 7 px below a grid line.
    std::unique_ptr<TTestEatingStation> snapped = Table(4, {}, TPoint(200, 307), false);
    // The box top would be at 257; taking off the 7 px remainder moves the table from 307 to 300
    // and the top to 250.
    EXPECT_EQ(snapped->GetLocation().y, 300);
    EXPECT_EQ(snapped->BoundingBox().top, 250);
    std::unique_ptr<TTestEatingStation> kept = Table(4, {}, TPoint(200, 307), true);
    EXPECT_EQ(kept->GetLocation().y, 307);
    // Above the screen the remainder is negative; the table still goes up.
    std::unique_ptr<TTestEatingStation> high = Table(4, {}, TPoint(200, 43), false);
    // At y 43 the top is at -7, and the remainder of a negative number is negative in C++. Plainly
    // subtracting it would push the table down to a top of 0; going up to the next line gives -10.
    EXPECT_EQ(high->BoundingBox().top, -10);

    // Without its information animation a table has no chairs and no box.
    testing::internal::CaptureStderr();
    // Built by hand because the Table helper always passes an information animation, and this case
    // needs a null one.
    std::unique_ptr<TTestEatingStation> bare(new TTestEatingStation(5, 4));
    int colours[8] = {};
    bare->Setup("nowhere/chairs/", "nowhere/", boost::shared_ptr<TAnimatedTexture>(), colours,
                TPoint(200, 307), false, false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Table 5"), std::string::npos) << err;
    EXPECT_TRUE(bare->mChairs.empty());
    EXPECT_EQ(bare->BoundingBox().right, 0);
    // With no chairs there is no index to return, so the answer is -1 and callers have to check
    // for it before indexing mChairs.
    EXPECT_EQ(bare->GetClosestChair(TPoint(200, 300)), -1);
    TParty* party = Party({kCustomerRed, kCustomerBlue});
    // Picking seats at a station without chairs must come back with no matches instead of working
    // out a start seat from a chair count of zero.
    EXPECT_EQ(party->PickSeats(TPoint(200, 300), bare.get()), 0);
}

// Eight stools 40 px apart on one line, as a bar holds them.
class EightStools : public Seating {
protected:
    // Writes a one-frame animation with its own image, so the stool positions come from the loop
    // below and not from the demo art. The registration point is at the left edge, so anchor x
    // values count rightwards from the bar's location.
    void SetUp() override {
        Seating::SetUp();
        TAnmFile anm;
        anm.name = "bar";
        anm.imageWidth = 320;
        anm.imageHeight = 40;
        anm.image = "bar.png";
        TAnmFrame frame;
        frame.width = 320;
        frame.height = 40;
        frame.regX = 0;
        frame.regY = 20;
        for (int i = 0; i < 8; ++i) {
            // Anchor names count from 1: chair1 lies at x 0 and chair8 at x 280, which puts the
            // stools at 100 to 380 for a bar at x 100.
            frame.anchors.push_back({"chair" + std::to_string(i + 1), 40 * i, 40});
        }
        anm.frames = {frame};
        mPlatform.WriteAsset("bars/barinfo.anm", AnmBytes(anm));
        // The empty asset is then overwritten at the same path by a real image of the frame's
        // size. Both files have to be in place before the animation is fetched.
        mPlatform.WriteAsset("bars/bar.png", "");
        ASSERT_TRUE(WritePng(mPlatform.AssetPath("bars/bar.png"), 320, 40,
                             std::vector<TColor32>(320 * 40, TColor32(90, 60, 30, 255))));
        boost::shared_ptr<TAnimatedTexture> info =
            TAnimatedTexture::Get("bars/barinfo.anm", "", "");
        ASSERT_TRUE(info);
        mBar.reset(new TTestEatingStation(100, 8, false, false, false));
        std::vector<int> colours(8, TChair::kNoColor);
        mBar->Setup(str((kRestaurant + "chairs/").c_str()), "", info, colours.data(),
                    TPoint(100, 400), true, false);
        ASSERT_EQ(mBar->mChairs.size(), 8u);
    }
    void TearDown() override {
        // The bar goes first, while the parties seated at it still exist; the base TearDown frees
        // those.
        mBar.reset();
        Seating::TearDown();
    }
    // The centre of stool i's box.
    TPoint Stool(int i) { return Centre(mBar->mChairs[size_t(i)]->BoundingBox()); }

    std::unique_ptr<TTestEatingStation> mBar;
};

TEST_F(EightStools, TheClosestChairKeepsTheFirstOfEqualDistances) {
    EXPECT_EQ(mBar->GetClosestChair(Stool(5)), 5);
    // Neighbouring stools are 40 px apart, so the midpoint is exactly 20 px from both and the
    // division loses nothing. That makes it a true tie, which the lower index wins.
    TPoint between((Stool(3).x + Stool(4).x) / 2, Stool(3).y);
    EXPECT_EQ(mBar->GetClosestChair(between), 3);
    // The range is half open: 3 to 5 keeps stools 3 and 4. Pointers far outside it still get the
    // nearest stool within the range, and an equal start and end leaves none, hence the -1 further
    // down.
    mBar->SetSeatRange(3, 5);
    EXPECT_EQ(mBar->mDrawChairs.size(), 2u);
    EXPECT_EQ(mBar->GetClosestChair(Stool(0)), 3);
    EXPECT_EQ(mBar->GetClosestChair(Stool(7)), 4);
    mBar->SetSeatRange(4, 4);
    EXPECT_EQ(mBar->GetClosestChair(Stool(4)), -1);
}

TEST_F(EightStools, ABarSectionSeatsAPartyInALine) {
    mBar->SetSeatRange(4, 8);
    TParty* party = Party({kCustomerRed, kCustomerBlue, kCustomerGreen});
    // Three stools counted from 6 would need a stool 8, past the end of the section. The party
    // sits on 5, 6 and 7 without wrapping round as at a table, while mStartSeat keeps the 6 that
    // was passed in.
    party->PickSeats(static_cast<unsigned char>(6), mBar.get(), false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At(party, i)->mState.mSeat, 5 + i);
        EXPECT_TRUE(mBar->mChairs[size_t(5 + i)]->IsOccupied());
    }
    EXPECT_FALSE(mBar->mChairs[4]->IsOccupied());
    EXPECT_EQ(party->mState.mStartSeat, 6);
    EXPECT_EQ(party->mState.mNoiseScale, 1.0f);
    EXPECT_EQ(party->mState.mTableNumber, 100);

    // Dragged so that the held middle customer is over stool 4: the line starts at 4.
    party->mState.mHeldCustomer = At(party, 1);
    // The held customer is second in line, so having him on stool 4 would put the first on stool
    // 3, outside the section; the line begins at 4 instead. Picking again also frees the seats
    // held before, as stool 7 shows.
    party->PickSeats(Stool(4), mBar.get());
    EXPECT_EQ(At(party, 0)->mState.mSeat, 4);
    EXPECT_EQ(At(party, 2)->mState.mSeat, 6);
    EXPECT_FALSE(mBar->mChairs[7]->IsOccupied());
}

TEST_F(Seating, APartyDraggedOverATableTakesTheChairsThePointerSuggests) {
    std::unique_ptr<TTestEatingStation> table = Table(4, {0, 0, 1, 6}, TPoint(200, 300));
    TParty* party = Party({kCustomerBlue, kCustomerRed, kCustomerRed});
    // The list's third customer is held over chair 0: start 0 - 2 wraps to 2.
    party->mState.mHeldCustomer = At(party, 2);
    TPoint chair0 = Centre(table->mChairs[0]->BoundingBox());
    // Red, red, blue on blue, blank, red: no customer on its colour.
    EXPECT_EQ(party->PickSeats(chair0, table.get()), 0);
    int const seats[3] = {2, 3, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TCustomer* customer = At(party, i);
        EXPECT_EQ(customer->mState.mSeat, seats[i]);
        bool flipped = false;
        TPoint sit = table->GetChairLocation(seats[i], &flipped);
        // The customer type's sitting offset is added for an unmirrored chair and subtracted for a
        // mirrored one, so that it follows the way the chair faces.
        EXPECT_EQ(int(customer->mState.mTarget.x),
                  sit.x + (flipped ? -1 : 1) * customer->mSitOffsetX);
    }
    EXPECT_TRUE(table->mChairs[0]->IsOccupied());
    EXPECT_FALSE(table->mChairs[1]->IsOccupied());
    EXPECT_TRUE(party->IsPickingSeats());
    EXPECT_EQ(party->mState.mStartSeat, 2);
    EXPECT_EQ(party->mState.mLocation.x, 200);
    EXPECT_EQ(party->mState.mHeartSpot.y, table->GetHeartLocation().y);

    // Seated from the event's start seat 0: red, red, blue on red, red, blue.
    EXPECT_EQ(party->PickSeats(static_cast<unsigned char>(0), table.get(), true), 3);
    EXPECT_TRUE(table->AllCustomersMatch(party));

    // A start seat from a bad event is taken as the first seat.
    testing::internal::CaptureStderr();
    // A four-seat table has no seat 9. The call reports it and starts from seat 0, so no customer
    // ends up with an index outside mChairs.
    party->PickSeats(static_cast<unsigned char>(9), table.get(), false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("start seat 9"), std::string::npos) << err;
    for (TCustomer* customer : party->mCustomers) {
        EXPECT_GE(customer->mState.mSeat, 0);
        EXPECT_LT(customer->mState.mSeat, 4);
    }
    EXPECT_EQ(At(party, 0)->mState.mSeat, 0);
}

TEST_F(Seating, ColourChainsGiveBonusesAndHearts) {
    std::unique_ptr<TTestEatingStation> table = Table(4, {0, 1, 6, 5}, TPoint(200, 300));
    TScoreManager score;
    // Customers (list order) red, green, red, yellow on chairs red, blue, blank, grey.
    TParty* party = Party({kCustomerYellow, kCustomerRed, kCustomerGreen, kCustomerRed});
    // Only red on the red chair counts. Green on blue is a mismatch, and blank and grey chairs add
    // nothing to the count although they suit any customer.
    EXPECT_EQ(party->PickSeats(static_cast<unsigned char>(0), table.get(), false), 1);
    EXPECT_FALSE(table->AllCustomersMatch(party));
    int hearts = party->mState.mHearts;
    // Adoption pays for the match and then recolours: the blue chair turns green (2), the grey one
    // yellow (3), and the blank one keeps 6. This is why AllCustomersMatch fails before the call
    // and holds after it.
    table->AdoptParty(0, party, &score);
    // Red on red scored one chain bonus (100) and colorMood (1) hearts.
    EXPECT_EQ(score.GetScore(0), 100);
    EXPECT_EQ(party->mState.mHearts, hearts + 1);
    EXPECT_EQ(party->mState.mSeatingPlayer, 0);
    EXPECT_EQ(table->GetChairColor(0), 0);
    EXPECT_EQ(table->mChairs[0]->GetChain(), 1);
    EXPECT_EQ(table->GetChairColor(1), 2);  // the green customer left its colour
    EXPECT_EQ(table->GetChairColor(2), 6);  // blank stays blank
    EXPECT_EQ(table->GetChairColor(3), 3);
    for (TChair* chair : table->mChairs) {
        EXPECT_EQ(chair->mState.mShowChain, 0);
    }
    EXPECT_TRUE(table->AllCustomersMatch(party));

    // Grey and blank chairs suit everybody.
    std::unique_ptr<TTestEatingStation> plain = Table(4, {5, 6, 5, 6}, TPoint(500, 300));
    TParty* mixed = Party({kCustomerRed, kCustomerBlue, kCustomerGreen, kCustomerPurple});
    // The count of 0 beside a true AllCustomersMatch shows the difference between the two:
    // PickSeats counts exact colours, AllCustomersMatch only looks for clashes.
    EXPECT_EQ(mixed->PickSeats(static_cast<unsigned char>(1), plain.get(), false), 0);
    EXPECT_TRUE(plain->AllCustomersMatch(mixed));
    // A first party on fresh blank chairs gains nothing.
    TScoreManager other;
    int before = mixed->mState.mHearts;
    plain->AdoptParty(1, mixed, &other);
    EXPECT_EQ(other.GetScore(1), 0);
    EXPECT_EQ(mixed->mState.mHearts, before);
}

TEST_F(Seating, AdoptingUsesFlowersOnceAndOnlyItsOwnReservation) {
    std::unique_ptr<TTestEatingStation> table =
        Table(2, {6, 6}, TPoint(200, 300), true, false, 3);
    TScoreManager score;
    table->mReservationTimes = {30000, 90000};
    table->SetFlowers(true);
    table->mState.mFlowerBoost = 2;
    // This party's reservation is for table 1 and the table is number 3, so seating it must not
    // use up one of the two reservation times. The guests further down carry a 3 and do.
    TParty* stranger = Party({kCustomerRed, kCustomerBlue}, 1);
    stranger->PickSeats(static_cast<unsigned char>(0), table.get(), false);
    int hearts = stranger->mState.mHearts;
    table->TryOutParty(stranger);
    EXPECT_EQ(table->mTryOutParty, stranger);
    table->AdoptParty(0, stranger, &score);
    EXPECT_EQ(table->mParty, stranger);
    EXPECT_EQ(table->mTryOutParty, nullptr);
    EXPECT_EQ(table->mState.mReservationsUsed, 0);
    EXPECT_FALSE(table->HasFlowers());
    // Blank chairs give no colour bonus, so the 50 points and the two hearts come from the flowers
    // alone; the hearts equal the mFlowerBoost set above.
    EXPECT_EQ(score.GetScore(0), 50);
    EXPECT_EQ(stranger->mState.mHearts, hearts + 2);

    TParty* guests = Party({kCustomerRed, kCustomerBlue}, 3);
    guests->PickSeats(static_cast<unsigned char>(0), table.get(), false);
    table->AdoptParty(1, guests, &score);
    EXPECT_EQ(table->mState.mReservationsUsed, 1);
    // Scores are kept per player. Player 1 seats the second party after the flowers were used up
    // by the first, so nothing is added.
    EXPECT_EQ(score.GetScore(1), 0);  // no flowers left
}

TEST_F(Seating, ARestoredSnapshotGivesTheSavedStationBack) {
    std::unique_ptr<TTestEatingStation> table = Table(4, {0, 1, 2, 3}, TPoint(200, 300));
    TParty* party = Party({kCustomerRed, kCustomerBlue});
    TParty* dragged = Party({kCustomerGreen});
    party->PickSeats(static_cast<unsigned char>(0), table.get(), false);
    table->AdoptParty(0, party, nullptr);
    table->TryOutParty(dragged);
    table->mState.mDirty = 1;
    table->SetUpgradeLevel(2);

    TStateList records;
    // Saving also writes the two party ids into mState. The copy for comparison must therefore be
    // taken after this call, or its ids would differ from the restored ones.
    table->SaveState(records);
    EXPECT_EQ(table->mState.mSavedPartyId, int(party->mState.mId));
    EXPECT_EQ(table->mState.mSavedTryOutId, int(dragged->mState.mId));
    TEatingStation::TEatingStationState saved = table->mState;
    std::vector<TChair::TChairState> chairs;
    for (TChair* chair : table->mChairs) chairs.push_back(chair->mState);

    // Everything the record should bring back is changed first: party, dirt, upgrade level, one
    // chair's occupation and another's colour. Otherwise the comparison would pass even if the
    // restore did nothing.
    table->mParty = nullptr;
    table->mState.mDirty = 0;
    table->SetUpgradeLevel(0);
    table->OccupyChair(0, false);
    table->mChairs[1]->mState.mColor = 4;

    TStateCursor at(records);
    ASSERT_TRUE(table->RestoreState(at));
    EXPECT_TRUE(at.AtEnd());
    // Comparing the whole struct covers each of its fields, so one added later is checked without
    // touching this test.
    EXPECT_EQ(std::memcmp(&saved, &table->mState, sizeof saved), 0);
    for (size_t i = 0; i < chairs.size(); ++i) {
        EXPECT_EQ(std::memcmp(&chairs[i], &table->mChairs[i]->mState, sizeof chairs[i]), 0) << i;
    }
    // The record holds ids and not pointers, so parties have to be resolved in a second step. The
    // dragged party comes first in the list to show that the match is made by id and not by
    // position.
    std::list<TParty*> parties = {dragged, party};
    table->ResolvePartiesFromState(&parties);
    EXPECT_EQ(table->mParty, party);
    EXPECT_EQ(table->mTryOutParty, nullptr);  // the try-out party is not restored

    std::list<TParty*> gone = {dragged};
    testing::internal::CaptureStderr();
    // With the saved party absent from the list, the table must end up with no party instead of
    // keeping the pointer it resolved before.
    table->ResolvePartiesFromState(&gone);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(table->mParty, nullptr);
    // The test owns the records; neither saving nor restoring frees them.
    for (TStateBufferBase* r : records) delete r;
}

class BenchSeating : public Seating {
protected:
    // Settings of a name already loaded are not read again: one file per place.
    void Place(int x) {
        std::string name = "setup" + std::to_string(x) + ".xml";
        mPlatform.WriteAsset(name, "<restaurant><bench x=\"" + std::to_string(x) +
                                       "\" y=\"300\"/></restaurant>");
        // Has to run before a TBench is constructed, since the bench takes its place from these
        // settings and is given no coordinates.
        TRestaurantSettings::GetInstance()->LoadSettings(name.c_str());
    }
};

TEST_F(BenchSeating, MirroredRightOfTheMiddleWithSeatsFromTheArt) {
    Place(400);
    TBench left;
    // On a screen 800 px wide the middle itself, 400, still counts as left; one pixel further the
    // bench is mirrored.
    EXPECT_FALSE(left.mFlipped);
    ASSERT_TRUE(left.mSprite->GetAnimatedTexture());
    TPoint seat0 = left.GetSeatLocation(0);
    EXPECT_EQ(seat0.x, 400 - 77);
    EXPECT_EQ(seat0.y, 294);
    TRect box = left.BoundingBox();
    EXPECT_EQ(box.left, 400 - 93);
    EXPECT_EQ(box.top, 300 - 23);

    Place(401);
    TBench right;
    EXPECT_TRUE(right.mFlipped);
    // Mirroring turns the first seat's offset of -77 into +77 and sends the last seat to the other
    // end, so seat order runs from right to left here.
    EXPECT_EQ(right.GetSeatLocation(0).x, 401 + 77);
    EXPECT_EQ(right.GetSeatLocation(5).x, 401 - 77);
    // No seventh anchor: the bench's own place.
    EXPECT_EQ(right.GetSeatLocation(6).x, 401);
    EXPECT_EQ(right.BoundingBox().left, 401 - 93);  // the box is not mirrored

    // Disabled, it still answers; the record brings back the flags and the look.
    EXPECT_FALSE(right.mEnabled);
    right.Enable(true, true);
    right.mOccupied = true;
    right.mPatience = 0.5f;
    TStateList records;
    right.SaveState(records);
    // Reset clears the occupied flag, and the lines after it change the look, the enabled flag and
    // the patience, so each value checked below must come from the record.
    right.Reset();
    right.Enable(false, false);
    right.mPatience = 1.0f;
    EXPECT_FALSE(right.mOccupied);
    TStateCursor at(records);
    ASSERT_TRUE(right.RestoreState(at));
    EXPECT_TRUE(right.mOccupied);
    EXPECT_TRUE(right.mLuxury);
    EXPECT_TRUE(right.mEnabled);
    EXPECT_EQ(right.mPatience, 0.5f);
    for (TStateBufferBase* r : records) delete r;
}

// Non-floor pixels of the frame inside a rectangle.
int Ink(std::vector<TColor32> const& frame, TRect r) {
    // Counts pixels whose channels add up to more than 60, which ignores a black floor and very
    // dark edges. The frame is taken as 800 px wide and r must lie inside it, since nothing is
    // clipped.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            TColor32 p = frame[size_t(y) * 800 + size_t(x)];
            n += p.Red() + p.Green() + p.Blue() > 60;
        }
    }
    return n;
}

TEST_F(BenchSeating, DrawnOnlyWhileEnabledInItsLook) {
    Place(600);
    TBench bench;
    TRenderer* renderer = TRenderer::GetInstance();
    auto frame = [&](char const* screenshot = nullptr) {
        // The lambda returns pixels, so it has to use EXPECT: gtest's ASSERT macros work only in
        // functions returning void. The pixels and the screenshot are both taken before EndDraw
        // closes the frame.
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0, 0, 0, 1),
                           boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        bench.Draw();
        renderer->End2d();
        std::vector<TColor32> pixels = TTestDisplay::ReadFrame(800, 600);
        if (screenshot) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(screenshot, 800, 600));
        }
        renderer->EndDraw(true);
        return pixels;
    };
    TRect box = bench.BoundingBox();
    EXPECT_EQ(Ink(frame(), box), 0);
    bench.Enable(true, false);
    std::vector<TColor32> plain = frame("bench_plain.png");
    // A third of the box is a loose lower bound, enough to show that the bench fills its box
    // without tying the test to the art's exact outline.
    EXPECT_GT(Ink(plain, box), (box.right - box.left) * (box.bottom - box.top) / 3);
    EXPECT_EQ(Ink(plain, TRect(0, 0, 800, box.top)), 0);
    bench.Enable(true, true);
    std::vector<TColor32> luxury = frame("bench_luxury.png");
    EXPECT_GT(Ink(luxury, box), 0);
    // Any differing byte is enough: this shows that the luxury flag changes the picture, not what
    // it changes.
    EXPECT_NE(std::memcmp(plain.data(), luxury.data(), plain.size() * sizeof(TColor32)), 0);
}

TEST_F(BenchSeating, PartiesSitInTheMiddleAndOneAtATime) {
    Place(120);
    TBench bench;
    TParty* pair = Party({kCustomerRed, kCustomerBlue});
    EXPECT_TRUE(pair->SitOnBench(&bench, 0, 1.0f, true));
    EXPECT_FALSE(bench.mOccupied);  // a preview marks nothing
    // Six seats less two guests leave four, split evenly, so the pair starts at seat 2. A party of
    // six starts at 0.
    EXPECT_EQ(At(pair, 0)->mState.mSeat, 2);
    EXPECT_EQ(At(pair, 1)->mState.mSeat, 3);
    EXPECT_EQ(int(At(pair, 0)->mState.mTarget.x), bench.GetSeatLocation(2).x);
    EXPECT_TRUE(pair->mState.mOnBench);
    EXPECT_TRUE(pair->IsPickingSeats());
    EXPECT_TRUE(pair->mState.mHeartsInColumn);
    EXPECT_EQ(pair->mState.mHeartSpot.y, bench.BoundingBox().bottom + 10);

    float madMS = pair->mType.stateTimes[kStateInLine].madMS;
    int hearts = pair->mState.mHearts;
    // The real seating adds the two hearts and multiplies the time limit for waiting in line by 2.
    // The earlier value was read after the preview, whose factor of 1 leaves it as it was.
    EXPECT_TRUE(pair->SitOnBench(&bench, 2, 2.0f, false));
    EXPECT_TRUE(bench.mOccupied);
    EXPECT_EQ(pair->mState.mHearts, hearts + 2);
    EXPECT_EQ(pair->mType.stateTimes[kStateInLine].madMS, madMS * 2.0f);

    TParty* six = Party({kCustomerRed, kCustomerRed, kCustomerRed, kCustomerBlue, kCustomerBlue,
                         kCustomerBlue});
    // Six would fit, so this refusal comes from the pair still sitting there, and even a preview
    // is turned down. The same party is accepted once the pair has left.
    EXPECT_FALSE(six->SitOnBench(&bench, 0, 1.0f, true));
    EXPECT_FALSE(six->mState.mOnBench);

    pair->GetOffBench(&bench);
    EXPECT_FALSE(bench.mOccupied);
    EXPECT_FALSE(pair->mState.mOnBench);
    EXPECT_TRUE(six->SitOnBench(&bench, 0, 1.0f, false));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(At(six, i)->mState.mSeat, i);
    }
    TParty* seven = Party(std::vector<eCustomerColors>(7, kCustomerGreen));
    // The bench is emptied first so that the refusal below can only be due to seven guests on six
    // seats.
    six->GetOffBench(&bench);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(seven->SitOnBench(&bench, 0, 1.0f, true));
    testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace qztest
