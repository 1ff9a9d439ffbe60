// The reservation sign drawn under Xvfb with the demo art: the timer disc of a table whose
// party is due at 60 000 ms, read back at 0, 10 000 and 60 000 ms by pixel probes, beside a
// sign without a timer and a table's chairs; the frame is kept as
// build/artifacts/reservation_signs.png.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/animated_texture.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "stations/chair.h"
#include "stations/reservation.h"
#include "stations_fixture.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace qztest {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
TColor const kFloor(0.16f, 0.35f, 0.30f, 1);

bool Terracotta(TColor32 p) {
    return p.Red() > 180 && p.Green() > 70 && p.Green() < 140 && p.Blue() < 100;
}
// The empty quarter's stone (A8957A).
bool Stone(TColor32 p) {
    return std::abs(p.Red() - 0xA8) < 30 && std::abs(p.Green() - 0x95) < 30 &&
           std::abs(p.Blue() - 0x7A) < 30;
}

class ReservationSigns : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        std::string const restaurant = "downloads/_default/restaurants/prehistoric/";
        std::vector<std::string> files = {"customers/colors.xml"};
        for (char const* name : {"reservation", "reservation_pulse", "reservation_stand",
                                 "reservation_timer_on", "reservation_timer_off", "flag_blue",
                                 "flag_purple"}) {
            files.push_back(std::string("ui/") + name + ".png");
        }
        files.push_back(restaurant + "tables/4topinfo.anm");
        files.push_back(restaurant + "tables/table1_4top.png");
        files.push_back(restaurant + "chairs/chairinfo.anm");
        files.push_back(restaurant + "chairs/chair1_base.png");
        files.push_back(restaurant + "chairs/chair1_tint.png");
        for (std::string const& name : files) {
            std::string bytes = ReadWholeFile(std::string(QZ_SOURCE_DIR) + "/assets/" + name);
            ASSERT_FALSE(bytes.empty()) << name;
            mPlatform.WriteAsset(name, bytes);
        }
        TCustomerSettings::LoadCustomerColors();
        mChairFolder = str((restaurant + "chairs/").c_str());
        mInfo = TAnimatedTexture::Get(str((restaurant + "tables/4topinfo.anm").c_str()),
                                      "table1_4top", "");
    }

    TTestDisplay mDisplay{kWidth, kHeight};
    str mChairFolder;
    boost::shared_ptr<TAnimatedTexture> mInfo;
};

// The pixel at angle degrees clockwise from 12 o'clock, radius r, about the timer's centre.
TColor32 Probe(std::vector<TColor32> const& frame, TVec2 centre, float degrees, float r) {
    float a = degrees * float(M_PI) / 180.0f;
    int x = int(std::lround(centre.x + r * std::sin(a)));
    int y = int(std::lround(centre.y - r * std::cos(a)));
    return frame[size_t(y) * kWidth + size_t(x)];
}

TEST_F(ReservationSigns, TheTimerEmptiesTowardsTheArrival) {
    TReservation sign;
    ASSERT_TRUE(sign.mSign && sign.mStand && sign.mTimerOn && sign.mTimerOff);
    ASSERT_TRUE(mInfo);
    TTestEatingStation table(0, 4);
    int colours[8] = {0, 1, 2, 5, 6, 6, 6, 6};
    table.Setup(mChairFolder, "", mInfo, colours, TPoint(400, 480), true, false);
    // A blue chain on the mirrored chair 1 at (350, 503), a grey one on chair 3 at (450, 459).
    table.mChairs[1]->mState.mChain = 1;
    table.mChairs[3]->mState.mChain = 2;

    struct TCase {
        TVec2 at;
        unsigned now, arrival;
        bool arrived;
    } const cases[] = {{TVec2(100, 150), 0, 60000, false},
                       {TVec2(250, 150), 10000, 60000, true},
                       {TVec2(400, 150), 60000, 60000, false},
                       {TVec2(550, 150), 5000, 0, false}};

    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, kWidth, kHeight), kFloor, boost::shared_ptr<TTexture>());
    ASSERT_TRUE(renderer->Begin2d());
    for (auto const& c : cases) {
        sign.DrawTableReservation(c.at, c.now, c.arrival, c.arrived);
    }
    sign.DrawLineReservation(TVec2(680, 150));
    for (TChair* chair : table.mDrawChairs) {
        chair->Draw(0, 0);
    }
    renderer->End2d();
    std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
    EXPECT_TRUE(TTestDisplay::SaveFrame("reservation_signs.png", kWidth, kHeight));
    renderer->EndDraw(true);

    // The disc's centre: 10 px down to the sign's foot, half the sign (48) up, 3 more.
    auto centre = [](TVec2 at) { return TVec2(at.x, at.y + 10 - 24 - 3); };
    float const r = 6;
    // At 0 ms the disc is full.
    for (float a : {20.0f, 100.0f, 200.0f, 290.0f, 340.0f}) {
        EXPECT_TRUE(Terracotta(Probe(frame, centre(cases[0].at), a, r))) << a;
    }
    // At 10 000 ms five sixths remain: filled clockwise from 12 o'clock to 10 o'clock.
    for (float a : {20.0f, 100.0f, 200.0f, 280.0f}) {
        EXPECT_TRUE(Terracotta(Probe(frame, centre(cases[1].at), a, r))) << a;
    }
    for (float a : {315.0f, 340.0f}) {
        TColor32 p = Probe(frame, centre(cases[1].at), a, r);
        EXPECT_TRUE(Stone(p)) << a << ": " << int(p.Red()) << "," << int(p.Green()) << ","
                              << int(p.Blue());
    }
    // At the arrival only the empty disc shows.
    for (float a : {20.0f, 100.0f, 200.0f, 290.0f, 340.0f}) {
        EXPECT_TRUE(Stone(Probe(frame, centre(cases[2].at), a, r))) << a;
    }
    // The chain flags fly over their own chairs (the chair's "flag" anchor, mirrored for the
    // mirrored chair 1), with the text of chain + 1; a grey chain shows nothing. The chairs
    // drawn again without chains tell the flag from the chair beneath it.
    EXPECT_EQ(table.mChairs[1]->mChainText->GetText(), str("x2"));
    EXPECT_EQ(table.mChairs[3]->mChainText->GetText(), str(""));
    table.mChairs[1]->mState.mChain = 0;
    table.mChairs[3]->mState.mChain = 0;
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TURect(0, 0, kWidth, kHeight), kFloor, boost::shared_ptr<TTexture>());
    ASSERT_TRUE(renderer->Begin2d());
    for (TChair* chair : table.mDrawChairs) {
        chair->Draw(0, 0);
    }
    renderer->End2d();
    std::vector<TColor32> bare = TTestDisplay::ReadFrame(kWidth, kHeight);
    renderer->EndDraw(true);
    int const fx = table.mChairs[1]->mFlagOffset.x, fy = table.mChairs[1]->mFlagOffset.y;
    auto changed = [&](TPoint chair, int facing, bool blueOnly) {
        int count = 0;
        for (int y = chair.y + fy - 14; y < chair.y + fy + 6; ++y) {
            for (int x = chair.x + facing * fx - 13; x < chair.x + facing * fx + 14; ++x) {
                TColor32 p = frame[size_t(y) * kWidth + size_t(x)];
                TColor32 q = bare[size_t(y) * kWidth + size_t(x)];
                bool differs = p.Red() != q.Red() || p.Green() != q.Green() || p.Blue() != q.Blue();
                count += differs && (!blueOnly || (p.Blue() > 150 && p.Red() < 120));
            }
        }
        return count;
    };
    EXPECT_GT(changed(TPoint(350, 503), -1, true), 20) << "the blue flag over chair 1";
    EXPECT_EQ(changed(TPoint(450, 459), 1, false), 0) << "nothing over chair 3";

    // An arrival of 0 draws no timer.
    int timer = 0;
    TVec2 none = centre(cases[3].at);
    for (int y = int(none.y) - 11; y <= int(none.y) + 11; ++y) {
        for (int x = int(none.x) - 11; x <= int(none.x) + 11; ++x) {
            TColor32 p = frame[size_t(y) * kWidth + size_t(x)];
            timer += Terracotta(p) || Stone(p);
        }
    }
    EXPECT_EQ(timer, 0);
}

TEST(ReservationPulse, ATriangleWaveOf500Ms) {
    struct {
        unsigned t;
        float a;
    } const cases[] = {{0, 0}, {125, 0.5f}, {250, 1}, {375, 0.5f}, {500, 0}, {1250, 1}};
    for (auto const& c : cases) {
        EXPECT_FLOAT_EQ(TReservation::PulseAlpha(c.t), c.a) << c.t;
    }
}

}  // namespace
}  // namespace qztest
