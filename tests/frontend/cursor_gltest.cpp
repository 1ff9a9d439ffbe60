// The game's cursor on a real window under Xvfb, with the demo's cursor pictures: what the
// platform draws at the pointer shows which picture it was last given. Link texts switch the
// cursor as real mouse events move over their links.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/cursor.h"
#include "frontend/link_text.h"
#include "frontend/lua_functions.h"
#include "frontend/pop_through_image.h"
#include "frontend/ui_utilities.h"
#include "graphics/qz_mini_vec_draw.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "support/test_display.h"
#include "ui/widget_fixture.h"

namespace {

using qztest::TTestDisplay;

constexpr unsigned kWidth = 800;
constexpr unsigned kHeight = 600;
constexpr int kCursorSize = 32;
// Where the pointer is while frames are drawn.
TPoint const kPointer(500, 400);
char const* const kStates[] = {"arrow", "open", "grab", "click", "click2"};

class CursorTest : public qztest::WidgetTest {
protected:
    void OpenDisplay() override {
        mDisplay.reset(new TTestDisplay(kWidth, kHeight));
        mData->mVecDraw = new TQzMiniVecDraw();
        mData->mVecDraw->Calibrate();
    }
    void CloseDisplay() override {
        TCursor::Release();
        mDisplay.reset();
    }

    void SetUp() override {
        WidgetTest::SetUp();
        std::filesystem::create_directories(mRoot.Join("res/assets/cursor"));
        for (char const* state : kStates) {
            for (std::string suffix : {"", "_hw"}) {
                std::string name = std::string("cursor/") + state + suffix + ".png";
                std::filesystem::copy_file(std::string(QZ_SOURCE_DIR) + "/assets/" + name,
                                           mRoot.Join("res/assets/" + name));
            }
        }
        TFile::ScanForResources();
        mDisplay->mMouse = kPointer;
    }

    // The square at the pointer in a frame of plain grey: the cursor the platform draws.
    static std::vector<TColor32> Shown() {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        renderer->Begin2d();
        renderer->FillRect(TURect(0, 0, kWidth, kHeight), TColor(0.3f, 0.3f, 0.3f, 1),
                           boost::shared_ptr<TTexture>());
        renderer->End2d();
        renderer->EndDraw(true);
        std::vector<TColor32> frame = TTestDisplay::ReadFrame(kWidth, kHeight);
        std::vector<TColor32> square;
        for (int y = 0; y < kCursorSize; ++y) {
            for (int x = 0; x < kCursorSize; ++x) {
                TColor32 pixel = frame[size_t(kPointer.y + y) * kWidth + size_t(kPointer.x + x)];
                pixel.SetAlpha(255);
                square.push_back(pixel);
            }
        }
        return square;
    }

    // Gives the platform a plain red cursor behind the game cursor's back: it stays shown
    // until the game cursor calls the platform again.
    static void Mark() {
        static boost::shared_ptr<TTexture> sRed;
        if (!sRed) {
            sRed = TTexture::Create(8, 8, false);
            TRenderer::GetInstance()->FillRect(TURect(0, 0, 8, 8), TColor(1, 0, 0, 1), sRed);
        }
        TPlatform::GetInstance()->SetCursor(sRed, TPoint(1, 1), false);
    }
    static bool Marked() {
        TColor32 pixel = Shown()[size_t(2 * kCursorSize + 2)];
        return pixel.Red() > 240 && pixel.Green() < 16 && pixel.Blue() < 16;
    }

    // What each state shows, as the cursor hands it over.
    void TakeReferences() {
        TCursor* cursor = TCursor::GetInstance(true);
        for (int s = TCursor::kNumStates - 1; s >= 0; --s) {
            cursor->SetState(TCursor::eCursorState(s));
            mShown[s] = Shown();
        }
        for (int a = 0; a < TCursor::kNumStates; ++a) {
            for (int b = a + 1; b < TCursor::kNumStates; ++b) {
                ASSERT_NE(mShown[a], mShown[b]) << kStates[a] << " looks like " << kStates[b];
            }
        }
    }

    std::unique_ptr<TTestDisplay> mDisplay;
    std::vector<TColor32> mShown[TCursor::kNumStates];
};

TEST_F(CursorTest, TheArrowFirstAndNoPlatformCallForTheStateShown) {
    std::vector<TColor32> before = Shown();
    TCursor* cursor = TCursor::GetInstance(true);
    EXPECT_EQ(TCursor::GetInstance(false), cursor);
    EXPECT_EQ(cursor->GetState(), TCursor::arrow);
    std::vector<TColor32> arrow = Shown();
    EXPECT_NE(arrow, before);
    TakeReferences();
    EXPECT_EQ(mShown[TCursor::arrow], arrow);

    for (int s = 0; s < TCursor::kNumStates; ++s) {
        cursor->SetState(TCursor::eCursorState(s));
        Mark();
        cursor->SetState(TCursor::eCursorState(s));
        EXPECT_TRUE(Marked()) << kStates[s] << " was handed over again";
        // Restore and the texture-refresh listener hand it over whatever was shown.
        cursor->Restore();
        EXPECT_EQ(Shown(), mShown[s]) << kStates[s];
        Mark();
        MouseTextureListener listener;
        EXPECT_TRUE(listener.DoTask());
        EXPECT_EQ(Shown(), mShown[s]) << kStates[s];
    }
}

TEST_F(CursorTest, ClickPressesOnlyThePointingHand) {
    TakeReferences();
    TCursor* cursor = TCursor::GetInstance(true);
    for (TCursor::eCursorState state :
         {TCursor::arrow, TCursor::open, TCursor::grab, TCursor::click2}) {
        cursor->SetState(state);
        Mark();
        cursor->Click();
        EXPECT_EQ(cursor->GetState(), state);
        EXPECT_TRUE(Marked()) << kStates[state];
    }
    cursor->SetState(TCursor::click);
    cursor->Click();
    EXPECT_EQ(cursor->GetState(), TCursor::click2);
    EXPECT_EQ(Shown(), mShown[TCursor::click2]);
}

TEST_F(CursorTest, ALinkShowsTheHandsAndLeavingItTheArrow) {
    TakeReferences();
    TCursor* cursor = TCursor::GetInstance(true);
    cursor->SetState(TCursor::arrow);
    TLinkText* text = Make(mDialog, new TLinkText(),
                           "{x = 10, y = 10, w = 280, h = 40, label = 'Read the "
                           "<a id=\"ok\">rules</a> first'}");
    EXPECT_TRUE(TWindow::GetCast<TText>(text));
    EXPECT_EQ(std::string(text->GetTypeName()), "TLinkText");
    TRect rect;
    text->GetWindowRect(&rect);
    TPoint link(-1, -1);
    for (int y = 0; y < 40 && link.x < 0; ++y) {
        for (int x = 0; x < 280 && link.x < 0; ++x) {
            if (text->GetTextGraphic()->Pick(TPoint(x, y), 0) == str("ok")) {
                link = TPoint(rect.left + x + 2, rect.top + y + 2);
            }
        }
    }
    ASSERT_GE(link.x, 0) << "no link in the text";
    TPoint plain(rect.left + 3, link.y);

    Move(plain.x, plain.y);
    EXPECT_EQ(cursor->GetState(), TCursor::arrow);
    Move(link.x, link.y);
    EXPECT_EQ(cursor->GetState(), TCursor::click);
    EXPECT_TRUE(text->IsOverLink());
    EXPECT_EQ(Shown(), mShown[TCursor::click]);
    Move(link.x + 1, link.y);  // the same link: nothing changes
    EXPECT_EQ(cursor->GetState(), TCursor::click);
    Move(plain.x, plain.y);
    EXPECT_EQ(cursor->GetState(), TCursor::arrow);
    EXPECT_FALSE(text->IsOverLink());
    EXPECT_EQ(Shown(), mShown[TCursor::arrow]);

    // Off the text altogether: the window manager tells the text the pointer left.
    Move(link.x, link.y);
    EXPECT_EQ(cursor->GetState(), TCursor::click);
    Move(350, 250);
    EXPECT_EQ(cursor->GetState(), TCursor::arrow);
    EXPECT_FALSE(mManager->IsMouseListener(text));

    // Pressing shows the pressed hand, releasing the pointing hand; the link's button is
    // missing, which the text reports.
    Move(link.x, link.y);
    Down(link.x, link.y);
    EXPECT_EQ(cursor->GetState(), TCursor::click2);
    EXPECT_EQ(Shown(), mShown[TCursor::click2]);
    testing::internal::CaptureStderr();
    Up(link.x, link.y);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cursor->GetState(), TCursor::click);
    // The whole screen with the pointing hand on the link, to be looked at.
    mScreen->mAlwaysClear = true;
    mScreen->mClearColor = TColor(0.2f, 0.3f, 0.4f, 1);
    mDisplay->mMouse = link;
    mManager->InvalidateScreen();
    mTimer.Advance(20);
    Send(TEvent::kIdle);
    EXPECT_TRUE(TTestDisplay::SaveFrame("frontend_link_cursor.png", kWidth, kHeight));
    mDisplay->mMouse = kPointer;
    Move(plain.x, plain.y);
    EXPECT_EQ(cursor->GetState(), TCursor::arrow);
    // Pressing beside the link leaves the arrow.
    Down(plain.x, plain.y);
    Up(plain.x, plain.y);
    EXPECT_EQ(cursor->GetState(), TCursor::arrow);

    // Hiding the text while the pointer is on its link puts the arrow back.
    text->SetName("rules");
    Move(link.x, link.y);
    ASSERT_EQ(cursor->GetState(), TCursor::click);
    UIUtilities::EnableWindow("rules", false);
    EXPECT_EQ(cursor->GetState(), TCursor::arrow);
    EXPECT_FALSE(text->IsOverLink());
    EXPECT_EQ(text->GetFlags() & TWindow::kWindowEnabled, 0u);

    // Two links side by side: straight from one onto the other keeps the hand, and the
    // second takes the hover (the text still follows the pointer).
    TLinkText* pair = Make(mDialog, new TLinkText(),
                           "{x = 10, y = 60, w = 280, h = 40, label = '<a id=\"one\">rules"
                           "</a><a id=\"two\">now</a>'}");
    pair->GetWindowRect(&rect);
    TPoint first(-1, -1), second(-1, -1);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 280; ++x) {
            str id = pair->GetTextGraphic()->Pick(TPoint(x, y), 0);
            if (first.x < 0 && id == str("one")) {
                first = TPoint(rect.left + x + 2, rect.top + y + 2);
            }
            if (second.x < 0 && id == str("two") && first.x >= 0 && y + rect.top + 2 == first.y) {
                second = TPoint(rect.left + x + 2, rect.top + y + 2);
            }
        }
    }
    ASSERT_GE(first.x, 0);
    ASSERT_GE(second.x, 0);
    Move(first.x, first.y);
    ASSERT_EQ(cursor->GetState(), TCursor::click);
    Move(second.x, second.y);
    EXPECT_EQ(cursor->GetState(), TCursor::click);
    EXPECT_TRUE(pair->IsOverLink());
    EXPECT_TRUE(mManager->IsMouseListener(pair));
    Move(350, 250);
    EXPECT_EQ(cursor->GetState(), TCursor::arrow);
    EXPECT_FALSE(pair->IsOverLink());
}

TEST_F(CursorTest, MissingPicturesLeaveThePlatformsCursor) {
    std::filesystem::remove_all(mRoot.Join("res/assets/cursor"));
    TFile::ScanForResources();
    Mark();
    testing::internal::CaptureStderr();
    TCursor* cursor = TCursor::GetInstance(true);
    cursor->SetState(TCursor::click);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cursor->GetState(), TCursor::click);
    EXPECT_TRUE(Marked());
}

TEST_F(CursorTest, ScriptsShowAndHideTheCursor) {
    BindGameLuaGlobals();
    Run("ShowAnyCursor(false)");
    EXPECT_FALSE(mData->IsCursorShown());
    Run("ShowAnyCursor(true)");
    EXPECT_TRUE(mData->IsCursorShown());
}

// The pop-through image is an image window like any other; its hooks do nothing.
TEST_F(CursorTest, APopThroughImageIsAnImageWindow) {
    TWindow* made = TWindow::CreateFromId(TPopThroughImage::ClassId());
    TPopThroughImage* image = TWindow::GetCast<TPopThroughImage>(made);
    ASSERT_TRUE(image);
    EXPECT_EQ(std::string(image->GetTypeName()), "TPopThroughImage");
    EXPECT_TRUE(TWindow::GetCast<TImage>(image));
    Make(mDialog, image, "{image = 'cursor/open', x = 20, y = 30}");
    ASSERT_TRUE(image->HasTexture());
    EXPECT_EQ(image->GetWindowWidth(), 32u);
    TRect rect;
    image->GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 30);
    image->OnParentModalPopped();
    TPopThroughImage::DoFullScreenPopThrough(true);
    EXPECT_TRUE(image->HasTexture());
}

}  // namespace
