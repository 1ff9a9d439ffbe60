// Tables drawn with the demo restaurant's art under Xvfb: the marks, numbers and plates where
// their anchors say, the chairs back to front, the upgrade looks, the grid snap, the hit test
// at the box's edges, the spill and the zones, art without a shadow, a chair's chain mark
// with its whole count (build/artifacts/chair_chain_mark.png), and a floor of tables kept as
// build/artifacts/tables_floor.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "stations/chair.h"
#include "stations/oven.h"
#include "stations/table.h"
#include "platform/platform.h"
#include "play/tutorial.h"
#include "stations_fixture.h"
#include "support/test_display.h"
#include "support/text_platform.h"
#include "support/test_support.h"

namespace qztest {
namespace {

std::string const kRestaurant = "downloads/_default/restaurants/prehistoric/";
char const* const kEntree = "food/entre/mammothribs";
unsigned const kWidth = 800, kHeight = 600;
TColor const kFloor(0.16f, 0.35f, 0.30f, 1);

typedef std::vector<TColor32> TFrame;

// The bounding box of the pixels in which two frames differ; empty (right < left) when none.
TRect Differences(TFrame const& a, TFrame const& b) {
    TRect box(int(kWidth), int(kHeight), -1, -1);
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            size_t i = size_t(y) * kWidth + x;
            if (a[i].Red() != b[i].Red() || a[i].Green() != b[i].Green() ||
                a[i].Blue() != b[i].Blue()) {
                box.left = std::min(box.left, int(x));
                box.top = std::min(box.top, int(y));
                box.right = std::max(box.right, int(x) + 1);
                box.bottom = std::max(box.bottom, int(y) + 1);
            }
        }
    }
    return box;
}

bool Within(TRect const& inner, TRect const& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Empty(TRect const& r) { return r.right <= r.left; }

// The rectangle a texture covers when drawn centred on a point.
TRect Around(TPoint at, int w, int h) {
    return TRect(at.x - (w + 1) / 2 - 1, at.y - (h + 1) / 2 - 1, at.x + (w + 1) / 2 + 1,
                 at.y + (h + 1) / 2 + 1);
}

std::string Describe(TRect const& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " +
           std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// A table animation: the four-seat table's picture with the given anchors.
std::string TableArt(std::string const& anchors) {
    return "<sequence name=\"4top\"><img name=\"table1_4top.png\" w=\"76\" h=\"100\"/>"
           "<framelist><frame x=\"0\" y=\"0\" w=\"76\" h=\"100\" regx=\"38\" regy=\"50\">" +
           anchors + "</frame></framelist></sequence>";
}

std::string const kDirtAnchor = "<anchor name=\"dirt\" x=\"0\" y=\"-4\"/>";

// The demo files the tables use, and three table animations written here.
TTextPlatform::Files TableFiles() {
    std::vector<std::string> files = {"config/customer.xml",
                                      "customers/colors.xml",
                                      "fonts/default.mvec",
                                      "furniture/highchairbaby.anm",
                                      "furniture/highchairbaby_base.png",
                                      "furniture/highchairbaby_tint.png",
                                      "furniture/spill.anm",
                                      "furniture/spill.png",
                                      "furniture/tableshadow.png",
                                      "furniture/flowervase.png",
                                      "accessories/menu_down.png",
                                      kRestaurant + "background.png"};
    for (char const* name : {"check", "tablenumber_a", "tablenumber_b", "flag_red", "flag_blue",
                             "flag_green", "flag_yellow", "flag_purple", "reservation",
                             "reservation_pulse", "reservation_stand", "reservation_timer_on",
                             "reservation_timer_off"}) {
        files.push_back(std::string("ui/") + name + ".png");
    }
    for (int frame = 1; frame <= 5; ++frame) {
        files.push_back(std::string(kEntree) + "/frame" + std::to_string(frame) + ".png");
    }
    for (int seats : {2, 4, 6}) {
        std::string n = std::to_string(seats);
        files.push_back(kRestaurant + "tables/" + n + "topinfo.anm");
        for (int look = 1; look <= 4; ++look) {
            files.push_back(kRestaurant + "tables/table" + std::to_string(look) + "_" + n +
                            "top.png");
        }
        files.push_back("furniture/dirt" + n + "top.png");
        for (char const* zone : {"a", "b", "c"}) {
            files.push_back("furniture/zone" + n + "top_" + zone + ".png");
        }
    }
    files.push_back(kRestaurant + "chairs/chairinfo.anm");
    for (int look = 1; look <= 4; ++look) {
        for (char const* layer : {"base", "tint"}) {
            files.push_back(kRestaurant + "chairs/chair" + std::to_string(look) + "_" + layer +
                            ".png");
        }
    }
    TTextPlatform::Files out;
    for (std::string const& name : files) {
        out.emplace_back(name, ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" + name));
    }
    std::string tables = kRestaurant + "tables/";
    // Two chairs on top of each other: chair 1 in front (larger y) but created first.
    out.emplace_back(tables + "overlap.xml",
                     TableArt("<anchor name=\"chair1\" x=\"-50\" y=\"20\"/>"
                              "<anchor name=\"chair2\" x=\"-50\" y=\"0\"/>"));
    out.emplace_back(tables + "noshadow.xml", TableArt(kDirtAnchor));
    out.emplace_back(tables + "shadowed.xml",
                     TableArt(kDirtAnchor + "<anchor name=\"shadow\" x=\"0\" y=\"10\"/>"));
    return out;
}

class Tables : public testing::Test {
protected:
    void SetUp() override {
        for (auto const& file : mFiles) {
            ASSERT_FALSE(file.second.empty()) << file.first;
        }
        mPlatform.AddRasteriser();
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        ASSERT_NE(TSettings::CreateSettings(), nullptr);
        gSettings->mGameClock.Reset();
        gSettings->mReplaying = true;  // silent
        IStation::mStationIdCounter = 0;
        TCustomerSettings::LoadCustomerColors();
        mTypes.reset(new TCustomerSettings());
        mOven.SetCurrentEntre(kEntree);
        ASSERT_TRUE(mOven.GetFoodTexture(0));
    }
    void TearDown() override {
        mParties.clear();
        mTypes.reset();
        TRestaurantSettings::Release();
        TSettings::DeleteSettings();
    }

    std::unique_ptr<TTable> Table(int seats, TPoint at, int level = 0, bool zoned = false,
                                  int number = 0, std::vector<int> colours = {}) {
        colours.resize(8, TChair::kNoColor);
        return std::unique_ptr<TTable>(new TTable(str(kRestaurant.c_str()), number, seats,
                                                  colours.data(), at, zoned, level, &mOven));
    }

    TParty* Party(int size) {
        std::vector<eCustomerColors> colours(size_t(size), eCustomerColors(0));
        TCustomerDef def = mTypes->CreateCustomerDefinition("villager");
        mParties.emplace_back(new TParty(mNextId++, size, colours.data(), def, 0, -1));
        return mParties.back().get();
    }

    // Seats the party on the table's first chairs without the seating rules.
    static void Seat(TEatingStation& table, TParty* party, eCustomerStates state) {
        table.mParty = party;
        party->mState.mState = state;
        for (size_t i = 0; i < party->mCustomers.size() && i < table.mChairs.size(); ++i) {
            table.mChairs[i]->Occupy(true);
        }
    }

    // One frame on the flat floor, read back whole.
    static TFrame Frame(std::function<void()> const& draw, char const* save = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), kFloor, boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        TFrame frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        if (save) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(save, kWidth, kHeight));
        }
        renderer->EndDraw(true);
        return frame;
    }

    static boost::shared_ptr<TAnimatedTexture> Art(char const* name) {
        return TAnimatedTexture::Get(str((kRestaurant + "tables/" + name).c_str()),
                                     "table1_4top", "");
    }

    // A station of two chairs (red and blue) drawn on top of each other, null without the art.
    std::unique_ptr<TTestEatingStation> OverlappingChairs() {
        boost::shared_ptr<TAnimatedTexture> art = Art("overlap");
        if (!art) {
            return nullptr;
        }
        std::unique_ptr<TTestEatingStation> station(new TTestEatingStation(0, 2));
        int colours[8] = {0, 1, 6, 6, 6, 6, 6, 6};
        station->Setup(str((kRestaurant + "chairs/").c_str()), str(kRestaurant.c_str()), art,
                       colours, TPoint(300, 300), true, false);
        return station;
    }

    TTextPlatform::Files mFiles = TableFiles();
    TTextPlatform mPlatform{mFiles};
    TTestDisplay mDisplay;
    TOven mOven;
    std::unique_ptr<TCustomerSettings> mTypes;
    std::vector<std::unique_ptr<TParty>> mParties;
    unsigned short mNextId = 1;
};

TEST_F(Tables, MarksNumbersAndPlatesAtTheirAnchors) {
    // The demo four-seat table at a layout position: table anchors dirt (0, -4), number
    // (0, -2), plates at (+-18, +-20).
    std::unique_ptr<TTable> table = Table(4, TPoint(200, 300));
    ASSERT_EQ(table->mChairs.size(), 4u);
    ASSERT_TRUE(table->mDirtMark && table->mNumberMarks[0] && table->mNumberMarks[1]);
    TFrame clean = Frame([&] { table->Draw(); });

    table->mState.mDirty = 1;
    TFrame dirty = Frame([&] { table->Draw(); });
    TRect dirt = Differences(clean, dirty);
    EXPECT_FALSE(Empty(dirt));
    EXPECT_TRUE(Within(dirt, Around(TPoint(200, 296), 62, 78))) << Describe(dirt);
    table->mState.mDirty = 0;

    // Waiting for food: the mark and the number "1" in the rectangle about the number spot.
    TParty* party = Party(2);
    Seat(*table, party, kStateWaitingForFood);
    TFrame waiting = Frame([&] { table->Draw(); });
    TRect number = Differences(clean, waiting);
    EXPECT_FALSE(Empty(number));
    EXPECT_TRUE(Within(number, Around(TPoint(200, 298), 34, 34))) << Describe(number);
    // The digits show: another number differs inside the mark only.
    std::unique_ptr<TTable> eighth = Table(4, TPoint(200, 300), 0, false, 7);
    Seat(*eighth, Party(2), kStateWaitingForFood);
    TRect digits = Differences(waiting, Frame([&] { eighth->Draw(); }));
    EXPECT_FALSE(Empty(digits));
    EXPECT_TRUE(Within(digits, TRect(182, 281, 212, 311))) << Describe(digits);
    // The local waitress carries the food: the other mark.
    table->mState.mFoodCarrier = 0;
    TFrame carried = Frame([&] { table->Draw(); });
    EXPECT_FALSE(Empty(Differences(waiting, carried)));
    table->mState.mFoodCarrier = 1;
    TFrame other = Frame([&] { table->Draw(); });
    EXPECT_TRUE(Empty(Differences(waiting, other)));

    // Eating at 50 %: stage 2 of the entree on the two occupied seats, nothing elsewhere.
    party->mState.mState = kStateEating;
    party->mState.mStateLength = 1000;
    party->mState.mPeriodTime = 500;
    TFrame eating = Frame([&] { table->Draw(); });
    TRect plates = Differences(clean, eating);
    EXPECT_FALSE(Empty(plates));
    TRect seats(1000, 1000, -1, -1);
    for (int k = 0; k < 2; ++k) {
        int ax = 0, ay = 0;
        TChair* chair = table->mChairs[size_t(k)];
        ASSERT_TRUE(table->mInfo->GetAnchorPoint(0, str::getFormatted("plate%d", k + 1), &ax, &ay));
        seats.Union(seats, Around(TPoint(200 + ax, 300 + ay), 40, 30));
        (void)chair;
    }
    EXPECT_TRUE(Within(plates, seats)) << Describe(plates) << " in " << Describe(seats);
    // The dish drawn there is the oven's stage-2 picture: the same frame as the table with
    // that picture drawn by hand at the plate anchors.
    table->mParty = nullptr;
    TFrame byHand = Frame([&] {
        table->Draw();
        for (int k = 0; k < 2; ++k) {
            int ax = 0, ay = 0;
            table->mInfo->GetAnchorPoint(0, str::getFormatted("plate%d", k + 1), &ax, &ay);
            mOven.GetFoodTexture(2)->DrawSprite(TDrawSpec(TVec2(float(200 + ax), float(300 + ay))));
        }
    });
    EXPECT_TRUE(Empty(Differences(eating, byHand)));
    // After a second dish the empty plate of the first shows 10 px aside (towards the table:
    // these chairs face right) and 10 px down.
    table->mParty = party;
    table->mState.mFoodDelivered = 2;
    TRect emptied = Differences(eating, Frame([&] { table->Draw(); }));
    EXPECT_FALSE(Empty(emptied));
    TRect aside(1000, 1000, -1, -1);
    for (int k = 0; k < 2; ++k) {
        int ax = 0, ay = 0;
        table->mInfo->GetAnchorPoint(0, str::getFormatted("plate%d", k + 1), &ax, &ay);
        EXPECT_TRUE(table->mChairs[size_t(k)]->IsFlipped());
        aside.Union(aside, Around(TPoint(200 + ax + 10, 300 + ay + 10), 40, 30));
    }
    EXPECT_TRUE(Within(emptied, aside)) << Describe(emptied);
    table->mState.mFoodDelivered = 1;
    // Reordering after a meal: the last meal's empty plates (stage 4) and the menus lie on the
    // occupied seats.
    party->mState.mState = kStateReadyToOrder;
    party->mState.mMealsEaten = 1;
    TFrame reorder = Frame([&] {
        table->Draw();
    });
    TFrame reorderByHand = Frame([&] {
        table->mParty = nullptr;
        table->Draw();
        table->mParty = party;
        for (int k = 0; k < 2; ++k) {
            int ax = 0, ay = 0;
            table->mInfo->GetAnchorPoint(0, str::getFormatted("plate%d", k + 1), &ax, &ay);
            TVec2 at(float(200 + ax), float(300 + ay));
            mOven.GetFoodTexture(4)->DrawSprite(TDrawSpec(at));
            table->mMenu->DrawSprite(TDrawSpec(at, 1.0f, 1.0f, TDrawSpec::kMirrorX));
        }
    });
    EXPECT_TRUE(Empty(Differences(reorder, reorderByHand)));
    party->mState.mState = kStateEating;
    party->mState.mMealsEaten = 0;
    // At 100 % the stage has no picture: nothing on the plates.
    table->mParty = party;
    party->mState.mPeriodTime = 1000;
    TFrame finished = Frame([&] { table->Draw(); });
    EXPECT_TRUE(Empty(Differences(clean, finished)));
    // Without an oven there is no food at all.
    party->mState.mPeriodTime = 500;
    table->mOven = nullptr;
    EXPECT_TRUE(Empty(Differences(clean, Frame([&] { table->Draw(); }))));
}

// The table draws its seated party (else the one trying it out): its hearts at the party's
// heart spot, here set far from the table so nothing else is drawn there.
TEST_F(Tables, TheSeatedOrTriedOutPartysHeartsAreDrawnWithTheTable) {
    std::unique_ptr<TTable> table = Table(4, TPoint(200, 300));
    TRect away(560, 60, 700, 140);
    TFrame clean = Frame([&] { table->Draw(); });
    TParty* party = Party(2);
    // The fixture has no heart art: a red square stands in for all three hearts.
    boost::shared_ptr<TTexture> heart = TTexture::Create(16, 16, true);
    TColor32* pixels = nullptr;
    unsigned pitch = 0;
    ASSERT_TRUE(heart && heart->Lock(&pixels, &pitch));
    for (unsigned y = 0; y < 16; ++y) {
        for (unsigned x = 0; x < 16; ++x) {
            pixels[y * pitch + x] = TColor32(255, 0, 0, 255);
        }
    }
    heart->Unlock();
    for (auto& texture : party->mHeartTextures) {
        texture = heart;
    }
    party->SetHeartLocation(TPoint(620, 100), false);
    Seat(*table, party, kStateEating);
    TRect seated = Differences(clean, Frame([&] { table->Draw(); }));
    EXPECT_FALSE(Empty(seated));
    TRect hearts;
    hearts.Intersect(seated, away);
    EXPECT_FALSE(Empty(hearts)) << Describe(seated);
    // Trying the table out: the same hearts without a seated party.
    table->mParty = nullptr;
    table->mTryOutParty = party;
    TRect tried = Differences(clean, Frame([&] { table->Draw(); }));
    hearts.Intersect(tried, away);
    EXPECT_FALSE(Empty(hearts)) << Describe(tried);
    table->mTryOutParty = nullptr;
    EXPECT_TRUE(Empty(Differences(clean, Frame([&] { table->Draw(); }))));
}

TEST_F(Tables, ChairsAreDrawnBackToFront) {
    // Two chairs on top of each other: chair 1 in front (larger y) but created first.
    std::unique_ptr<TTestEatingStation> owned = OverlappingChairs();
    ASSERT_TRUE(owned);
    TTestEatingStation& station = *owned;
    ASSERT_EQ(station.mDrawChairs.size(), 2u);
    EXPECT_EQ(station.mDrawChairs.front(), station.mChairs[1]);
    TFrame drawn = Frame([&] { station.DrawChairs(false, 0, 0); });
    TFrame backToFront = Frame([&] {
        station.mChairs[1]->Draw(0, 0);
        station.mChairs[0]->Draw(0, 0);
    });
    TFrame frontToBack = Frame([&] {
        station.mChairs[0]->Draw(0, 0);
        station.mChairs[1]->Draw(0, 0);
    });
    EXPECT_TRUE(Empty(Differences(drawn, backToFront)));
    EXPECT_FALSE(Empty(Differences(drawn, frontToBack)));
    // High chairs wait for the second pass.
    station.mChairs[0]->mState.mHighChair = 1;
    TFrame first = Frame([&] { station.DrawChairs(false, 0, 0); });
    TFrame alone = Frame([&] { station.mChairs[1]->Draw(0, 0); });
    EXPECT_TRUE(Empty(Differences(first, alone)));
}

TEST_F(Tables, AChairsChainMarkShowsItsWholeCount) {
    std::unique_ptr<TTestEatingStation> station = OverlappingChairs();
    ASSERT_TRUE(station);
    TChair* chair = station->mChairs[0];
    chair->mState.mColor = 0;
    TFrame plain = Frame([&] { chair->Draw(0, 0); });
    // "x2", "x3", "x12" and "x13" on the flag: the digits are part of the mark, so each count
    // draws a mark of its own.
    std::vector<TFrame> marks;
    for (int chain : {1, 2, 11, 12}) {
        chair->mState.mChain = chain;
        marks.push_back(Frame([&] { chair->Draw(0, 0); },
                              chain == 1 ? "chair_chain_mark.png" : nullptr));
        EXPECT_FALSE(Empty(Differences(plain, marks.back()))) << "no mark for chain " << chain;
    }
    EXPECT_FALSE(Empty(Differences(marks[0], marks[1]))) << "x2 and x3 look the same";
    EXPECT_FALSE(Empty(Differences(marks[2], marks[3]))) << "x12 and x13 look the same";
    // Flipped, the mark is mirrored to the chair's other side and still whole.
    chair->SetFlipped(true);
    chair->mState.mChain = 1;
    TFrame flippedTwo = Frame([&] { chair->Draw(0, 0); });
    chair->mState.mChain = 2;
    EXPECT_FALSE(Empty(Differences(flippedTwo, Frame([&] { chair->Draw(0, 0); }))));
}

TEST_F(Tables, UpgradeLevelsDrawTheirLooks) {
    std::unique_ptr<TTable> upgraded = Table(4, TPoint(200, 300), 2);
    EXPECT_EQ(upgraded->GetUpgradeLevel(), 2);
    std::unique_ptr<TTable> plain = Table(4, TPoint(200, 300), 0);
    // The chairs take the level too.
    for (TChair* chair : plain->mChairs) {
        chair->SetChairUpgrade(2);
    }
    boost::shared_ptr<TTexture> third =
        TTexture::Get(str((kRestaurant + "tables/table3_4top").c_str()), 0);
    ASSERT_TRUE(third);
    TFrame drawn = Frame([&] { upgraded->Draw(); });
    TFrame expected = Frame([&] {
        plain->DrawPreTable(0, 0);
        third->DrawSprite(TDrawSpec(TVec2(200, 300)));
        plain->DrawPostTable();
    });
    EXPECT_TRUE(Empty(Differences(drawn, expected)));
    EXPECT_FALSE(Empty(Differences(drawn, Frame([&] { plain->Draw(); }))));
    // Out of range leaves the look; a hidden table draws nothing.
    upgraded->SetUpgradeLevel(4);
    EXPECT_EQ(upgraded->GetUpgradeLevel(), 2);
    upgraded->mState.mHidden = 1;
    TFrame hidden = Frame([&] { upgraded->Draw(); });
    EXPECT_TRUE(Empty(Differences(hidden, Frame([] {}))));
}

// While the tutorial runs, a table answers a click only when the current step waits for it:
// the step's action names the seated party's state (or no party), any other click is refused,
// and a station click with a party seated also passes the other player's zone.
TEST_F(Tables, TheTutorialGatesClicksOnTables) {
    std::unique_ptr<TTable> table = Table(4, TPoint(200, 300), 0, false, 3);
    TPoint inside(200, 290);
    TParty* party = Party(2);
    struct Case {
        eTutorialActions action;
        int id;
        bool seated;
        eCustomerStates state;
        int zone;  // the table's zone for player 0; -1 none
        bool hit;
    } const cases[] = {
        {kTutorialOrderTaken, -1, true, kStateReadyToOrder, -1, true},
        {kTutorialOrderTaken, 3, true, kStateReadyToOrder, -1, true},
        {kTutorialOrderTaken, 4, true, kStateReadyToOrder, -1, false},
        {kTutorialOrderTaken, -1, true, kStateEating, -1, false},
        {kTutorialFoodServed, -1, true, kStateWaitingForFood, -1, true},
        {kTutorialCheckCollected, -1, true, kStateWantsCheck, -1, true},
        {kTutorialCheckCollected, -1, false, kStateWantsCheck, -1, false},
        {kTutorialTableCleared, -1, false, kStateInLine, -1, true},
        {kTutorialTableCleared, -1, true, kStateEating, -1, false},
        {kTutorialTableWithParty, -1, true, kStateEating, -1, true},
        {kTutorialPartyArrived, -1, true, kStateEating, -1, false},
        {kTutorialStationClick, -1, true, kStateEating, 1, true},
        {kTutorialStationClick, -1, false, kStateEating, -1, false},
        {kTutorialTableWithParty, -1, true, kStateEating, 1, false},
    };
    for (Case const& c : cases) {
        TTutorial tutorial;
        TTutorialDef step;
        step.mAction = c.action;
        step.mActionId = c.id;
        tutorial.mSteps = {step};
        tutorial.mCurrentStep = 0;
        tutorial.mActive = true;
        table->mParty = c.seated ? party : nullptr;
        party->mState.mState = c.state;
        table->mState.mZoned = c.zone >= 0;
        table->mState.mZone = c.zone;
        EXPECT_EQ(table->HitTest(0, inside, &tutorial, nullptr), c.hit)
            << "action " << int(c.action) << " id " << c.id << " seated " << c.seated
            << " zone " << c.zone;
        tutorial.mActive = false;
        EXPECT_EQ(table->HitTest(0, inside, &tutorial, nullptr), c.zone < 0)
            << "without the tutorial, action " << int(c.action);
    }
    table->mParty = nullptr;
}

TEST_F(Tables, SnapHitTestSpillAndZones) {
    // The box top lies 50 px above the location: at y 307 it is 7 px below a grid line.
    std::unique_ptr<TTable> table = Table(4, TPoint(200, 307));
    EXPECT_EQ(table->GetLocation().y, 300);
    TTestEatingStation kept(1, 4);
    int colours[8] = {6, 6, 6, 6, 6, 6, 6, 6};
    kept.Setup(str((kRestaurant + "chairs/").c_str()), str(kRestaurant.c_str()), table->mInfo,
               colours, TPoint(200, 307), true, false);
    EXPECT_EQ(kept.GetLocation().y, 307);

    // The box (129, 250) - (271, 330): left and top inclusive, right and bottom exclusive.
    TRect box = table->BoundingBox();
    ASSERT_EQ(box.left, 129);
    ASSERT_EQ(box.top, 250);
    ASSERT_EQ(box.right, 271);
    ASSERT_EQ(box.bottom, 330);
    struct TCase {
        int x, y;
        bool hit;
    } const edges[] = {{129, 250, true},  {128, 250, false}, {129, 249, false},
                       {270, 329, true},  {271, 329, false}, {270, 330, false},
                       {200, 290, true},  {0, 0, false}};
    for (auto const& c : edges) {
        unsigned char detail = 7;
        EXPECT_EQ(table->HitTest(0, TPoint(c.x, c.y), nullptr, &detail), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(detail, 0);
        // The hover test passes no detail.
        EXPECT_EQ(table->HitTest(0, TPoint(c.x, c.y), nullptr, nullptr), c.hit);
    }

    // A spill below the table: a click on it selects the table with detail 1.
    ASSERT_TRUE(table->mSpill && table->mSpill->GetAnimatedTexture());
    TRect spill = table->mSpill->GetAnimatedTexture()->GetAnimationBoundingBox();
    table->SetSpillLocation(TPoint(200, 380));
    TPoint onSpill(200 + spill.left + 1, 380 + spill.top + 1);
    ASSERT_GE(onSpill.y, box.bottom);
    unsigned char detail = 0;
    EXPECT_FALSE(table->HitTest(0, onSpill, nullptr, &detail));
    table->mState.mSpilled = 1;
    EXPECT_TRUE(table->HitTest(0, onSpill, nullptr, &detail));
    EXPECT_EQ(detail, 1);
    EXPECT_TRUE(table->HitTest(0, onSpill, nullptr, nullptr));
    EXPECT_TRUE(table->HitTest(0, TPoint(200, 290), nullptr, &detail));
    EXPECT_EQ(detail, 0);
    EXPECT_FALSE(table->HitTest(0, TPoint(200 + spill.right, 380), nullptr, &detail));
    // The spill is drawn at its spot.
    table->mState.mSpilled = 0;
    TFrame dry = Frame([&] { table->Draw(); });
    table->mState.mSpilled = 1;
    TRect drawnSpill = Differences(dry, Frame([&] { table->Draw(); }));
    EXPECT_FALSE(Empty(drawnSpill));
    EXPECT_TRUE(Within(drawnSpill, TRect(200 + spill.left - 1, 380 + spill.top - 1,
                                         200 + spill.right + 1, 380 + spill.bottom + 1)))
        << Describe(drawnSpill);
    // A hidden table answers no click.
    table->mState.mHidden = 1;
    EXPECT_FALSE(table->HitTest(0, TPoint(200, 290), nullptr, &detail));

    // Zones in a level of table type 1: a zone-0 table refuses player 1.
    std::unique_ptr<TTable> zoned = Table(4, TPoint(500, 300), 0, true);
    zoned->SetZone(0, true);
    EXPECT_TRUE(zoned->HitTest(0, TPoint(500, 290), nullptr, &detail));
    EXPECT_FALSE(zoned->HitTest(1, TPoint(500, 290), nullptr, &detail));
    EXPECT_TRUE(zoned->HitTest(-1, TPoint(500, 290), nullptr, &detail));
    zoned->SetZone(-1, false);
    EXPECT_TRUE(zoned->HitTest(1, TPoint(500, 290), nullptr, &detail));
    // The same zone on a table outside the zones is no refusal.
    std::unique_ptr<TTable> shared = Table(4, TPoint(500, 300));
    shared->SetZone(0, true);
    EXPECT_TRUE(shared->HitTest(1, TPoint(500, 290), nullptr, &detail));
}

TEST_F(Tables, ArtWithoutAShadowDrawsNone) {
    boost::shared_ptr<TAnimatedTexture> bare = Art("noshadow");
    boost::shared_ptr<TAnimatedTexture> shaded = Art("shadowed");
    ASSERT_TRUE(bare && shaded);
    TTestEatingStation without(0, 4), with(1, 4);
    without.Setup("", str(kRestaurant.c_str()), bare, nullptr, TPoint(200, 300), true, false);
    with.Setup("", str(kRestaurant.c_str()), shaded, nullptr, TPoint(200, 300), true, false);
    EXPECT_EQ(without.mShadowSpot.x, -1);
    EXPECT_EQ(without.mShadowSpot.y, -1);
    EXPECT_EQ(without.mSpillSpot.x, 200);
    EXPECT_EQ(without.mSpillSpot.y, -21);
    EXPECT_EQ(with.mSpillSpot.y, 290);
    TFrame floor = Frame([] {});
    EXPECT_TRUE(Empty(Differences(floor, Frame([&] { without.DrawPreTable(0, 0); }))));
    TRect shadow = Differences(floor, Frame([&] { with.DrawPreTable(0, 0); }));
    EXPECT_FALSE(Empty(shadow));
    EXPECT_TRUE(Within(shadow, Around(TPoint(200, 310), 96, 40))) << Describe(shadow);
}

// A floor of the demo tables: one of each size, the four looks of the four-seat table, marks,
// numbers, a spill, flowers and a reservation; kept for a look.
TEST_F(Tables, AFloorOfTables) {
    boost::shared_ptr<TTexture> background =
        TTexture::Get(str((kRestaurant + "background").c_str()), 0);
    std::vector<std::unique_ptr<TTable>> tables;
    tables.push_back(Table(2, TPoint(130, 170), 0, false, 0, {0, 1}));
    tables.push_back(Table(4, TPoint(360, 170), 0, true, 1, {2, 3, 4, 5}));
    tables.push_back(Table(6, TPoint(600, 180), 0, true, 2, {0, 0, 1, 1, 2, 2}));
    for (int level = 0; level < 4; ++level) {
        tables.push_back(Table(4, TPoint(110 + level * 190, 460), level, false, 3 + level));
    }
    tables[1]->SetZone(0, true);
    tables[2]->SetZone(1, true);
    tables[0]->mState.mDirty = 1;
    Seat(*tables[1], Party(2), kStateWaitingForFood);
    Seat(*tables[3], Party(3), kStateWaitingForFood);
    tables[3]->mState.mFoodCarrier = 0;
    tables[4]->mState.mShowcase = 1;
    tables[5]->mState.mSpilled = 1;
    tables[5]->SetFlowers(true);
    tables[6]->mReservationTimes.push_back(60000);
    gSettings->mGameClock.Reset();
    for (auto& t : tables) {
        EXPECT_FALSE(t->mChairs.empty());
    }
    // Depth order, as the level draws them.
    std::vector<TTable*> order;
    for (auto& t : tables) {
        order.push_back(t.get());
    }
    std::stable_sort(order.begin(), order.end(),
                     [](TTable* a, TTable* b) { return a->GetSortValue() < b->GetSortValue(); });
    TFrame frame = Frame(
        [&] {
            if (background) {
                TDrawSpec spec;
                spec.mFlags = TDrawSpec::kUseCenter;
                background->DrawSprite(spec);
            }
            for (TTable* t : order) {
                t->Draw();
            }
        },
        "tables_floor.png");
    // Something of every table shows on the floor.
    TFrame empty = Frame([&] {
        if (background) {
            TDrawSpec spec;
            spec.mFlags = TDrawSpec::kUseCenter;
            background->DrawSprite(spec);
        }
    });
    for (auto& t : tables) {
        TPoint at = t->GetLocation();
        size_t i = size_t(at.y) * kWidth + size_t(at.x);
        EXPECT_FALSE(frame[i].Red() == empty[i].Red() && frame[i].Green() == empty[i].Green() &&
                     frame[i].Blue() == empty[i].Blue())
            << at.x << "," << at.y;
    }
}

}  // namespace
}  // namespace qztest
