// The doll window as screen scripts make it ("YozWindow"), on the committed paper-doll folder
// under Xvfb: its player numbers, the own waiter's picture or placeholder, its placement and
// its dressing again when an outfit is saved. The menu's doll is kept as
// build/artifacts/menu_doll.png.
#include "people/yoz_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/texture.h"
#include "people/paper_doll.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "play/game_window_fixture.h"

namespace {

std::string const kDoll = "downloads/_default/paperdoll/";

// A str can hold a null pointer, which std::string must not be built from, so that case becomes an
// empty text.
std::string Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

class YozWindowTest : public qztest::GameWindowTest {
protected:
    // The windows of the Lua entries in a modal window of their own.
    TModalWindow* Open(char const* entries) {
        TModalWindow* modal = new TModalWindow();
        modal->SetName("dolls");
        mManager->PushModal(modal);
        mManager->DoLuaString(modal, (std::string("MakeDialog({ ") + entries + " })").c_str());
        return modal;
    }
    static TYozWindow* Doll(TWindow* modal, char const* name) {
        return TWindow::GetCast<TYozWindow>(modal->GetChildWindow(name, -1));
    }
    static TRect Rect(TWindow* window) {
        TRect rect;
        window->GetWindowRect(&rect);
        return rect;
    }
};

TEST_F(YozWindowTest, PlayerNumbersCountDownFromMinusTwoAndWrapAfterMinusAThousand) {
    // The counter is static, so windows made by earlier tests would have moved it.
    TYozWindow::ResetPlayerNumbers();
    std::vector<int> numbers;
    // Number i is -2 - i as long as that is not below -1000: i = 998 still gives -1000. The next
    // is -1 and then -2, which makes 1001 calls enough to see the whole round.
    for (int i = 0; i < 1001; ++i) {
        numbers.push_back(TYozWindow::NextPlayerNumber());
    }
    EXPECT_EQ(numbers[0], -2);
    EXPECT_EQ(numbers[1], -3);
    EXPECT_EQ(numbers[998], -1000);
    EXPECT_EQ(numbers[999], -1);
    EXPECT_EQ(numbers[1000], -2);
    // Windows draw from the same counter; her sheets carry twice the number.
    TYozWindow::ResetPlayerNumbers();
    TModalWindow* modal = Open("YozWindow({ name = 'a', x = 200, y = 300, frame = 2 }), "
                               "YozWindow({ name = 'b', x = 500, y = 300, frame = 2 })");
    ASSERT_NE(Doll(modal, "a"), nullptr);
    ASSERT_NE(Doll(modal, "b"), nullptr);
    EXPECT_EQ(Doll(modal, "a")->GetPlayer(), -2);
    EXPECT_EQ(Doll(modal, "b")->GetPlayer(), -3);
    TYoz* yoz = Doll(modal, "b")->GetYoz();
    ASSERT_NE(yoz, nullptr);
    ASSERT_TRUE(yoz->GetDoll().GetLayer(TPaperDoll::kTop));
    // Window "b" has player -3, so its sheets carry 2 * -3 = -6. Different numbers keep two dolls
    // on one screen from sharing tinted sheets.
    EXPECT_NE(Text(yoz->GetDoll().GetLayer(TPaperDoll::kTop)->GetSheet()->GetName()).find(
                  "top1.png?-6"),
              std::string::npos);
}

TEST_F(YozWindowTest, TheOwnWaiterShowsHerPictureOrThePlaceholder) {
    // Noted to check that making or refreshing the window leaves the current game mode as it was.
    int mode = gSettings->GetCurrentGameModeInt();
    TModalWindow* modal =
        Open("YozWindow({ name = 'mine', x = 400, y = 300, frame = 2, usemywaiter = true })");
    TYozWindow* doll = Doll(modal, "mine");
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), mode);
    ASSERT_TRUE(doll->InThumbnailMode());
    EXPECT_EQ(doll->GetYoz(), nullptr);
    ASSERT_NE(doll->GetThumbnail(), nullptr);
    EXPECT_NE(Text(doll->GetThumbnail()->GetName()).find("mywaiter_unknown"), std::string::npos);
    // Centred on its origin.
    TRect rect = Rect(doll);
    // The placeholder is 100 by 150, so its corner lies at 400 - 50 and 300 - 75.
    EXPECT_EQ(rect.left, 350);
    EXPECT_EQ(rect.top, 225);
    EXPECT_EQ(rect.right - rect.left, 100);
    EXPECT_EQ(rect.bottom - rect.top, 150);

    // A player with a saved picture: it shows after the next refresh.
    gSettings->CreateNewUser("Ann");
    std::string guid = Text(gSettings->GetPlayerGUID());
    ASSERT_NE(guid, "");
    // A size other than the placeholder's, so that the width alone tells which of the two is
    // shown.
    boost::shared_ptr<TTexture> picture = TTexture::Create(80, 120, true);
    ASSERT_NE(picture, nullptr);
    picture->Clear();
    ASSERT_TRUE(picture->Save(("user:" + guid + ".png").c_str(), 0.8f));
    // The picture was saved after the window was made, and the message is what makes the window
    // look again. It is posted, so it takes effect in the following Step().
    mManager->PostWindowMessage(new TMessage(TYozWindowListener::kOutfitSaved, "saved", nullptr));
    Step();
    ASSERT_NE(doll->GetThumbnail(), nullptr);
    EXPECT_EQ(doll->GetThumbnail()->GetWidth(), 80u);
    // The window is placed anew for the new size: 400 - 80 / 2 = 360.
    EXPECT_EQ(Rect(doll).left, 360);
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), mode);

    // With a "frame" other than 2 her doll is shown instead.
    TModalWindow* other =
        Open("YozWindow({ name = 'doll', x = 400, y = 300, frame = 1, usemywaiter = true })");
    ASSERT_NE(Doll(other, "doll"), nullptr);
    EXPECT_FALSE(Doll(other, "doll")->InThumbnailMode());
    EXPECT_NE(Doll(other, "doll")->GetYoz(), nullptr);
    EXPECT_EQ(gSettings->GetCurrentGameModeInt(), mode);
}

TEST_F(YozWindowTest, TheWindowLiesAroundTheDollAndStaysOnScreen) {
    TModalWindow* modal = Open("YozWindow({ name = 'mid', x = 400, y = 300, frame = 2 }), "
                               "YozWindow({ name = 'half', x = 400, y = 300, frame = 2, "
                               "scale = 0.5 }), "
                               "YozWindow({ name = 'corner', x = 0, y = 0, frame = 2 })");
    TYozWindow* mid = Doll(modal, "mid");
    ASSERT_NE(mid, nullptr);
    // With the doll at the origin her box is relative to her standing point, so its left and top
    // are negative. SetWindowPosition() below puts her back to her place inside the window.
    mid->GetYoz()->mState.mPosition = TVec2(0, 0);
    TRect box = mid->GetYoz()->BoundingBox();
    ASSERT_LT(box.left, 0);
    ASSERT_LT(box.top, 0);
    TRect rect = Rect(mid);
    mid->SetWindowPosition();
    // A box that reaches from -40 makes the window start at 360, with the doll standing 40 px
    // inside it, at 400 again.
    EXPECT_EQ(rect.left, 400 + box.left);
    EXPECT_EQ(rect.top, 300 + box.top);
    EXPECT_EQ(rect.right - rect.left, box.right - box.left);
    EXPECT_EQ(rect.bottom - rect.top, box.bottom - box.top);
    // Her standing point stays at the origin.
    EXPECT_FLOAT_EQ(mid->GetDollOffset().x, float(-box.left));
    EXPECT_FLOAT_EQ(mid->GetYoz()->mState.mPosition.y, float(-box.top));

    TRect half = Rect(Doll(modal, "half"));
    EXPECT_EQ(half.left, 400 + int(float(box.left) * 0.5f));
    // The edges are scaled and cut separately, so the width may differ by a pixel from half the
    // full one: -41 and 31 become -20 and 15, which is 35 and not 36.
    EXPECT_EQ(half.right - half.left,
              int(float(box.right) * 0.5f) - int(float(box.left) * 0.5f));
    TRect corner = Rect(Doll(modal, "corner"));
    // Around (0, 0) the box would begin off the screen, so the window is pushed in until its
    // corner is at 1.
    EXPECT_EQ(corner.left, 1);
    EXPECT_EQ(corner.top, 1);
}

TEST_F(YozWindowTest, ASavedOutfitDressesTheMenuDollAgain) {
    TModalWindow* modal = Open("Bitmap({ name = 'back', image = 'images/menu_background.png' }), "
                               "YozWindow({ name = 'doll', x = 540, y = 500, frame = 2 })");
    TYozWindow* doll = Doll(modal, "doll");
    ASSERT_NE(doll, nullptr);
    TYoz* yoz = doll->GetYoz();
    ASSERT_NE(yoz, nullptr);
    // The doll's current frames are uploaded before the screen is kept, and again after the
    // change, so that both pictures show her fully dressed.
    yoz->UploadToVRAM();
    boost::shared_ptr<TRamAnimation> top = yoz->GetDoll().GetLayer(TPaperDoll::kTop);
    ASSERT_TRUE(top && top->GetFrameTexture());
    std::vector<TColor32> before = Frame();

    std::string top3 = kDoll + "yoz_top3/top3.anm";
    gSettings->SetClothing(TPaperDoll::kTop, top3.c_str(), "terracotta", false);
    gSettings->SetClothing(TPaperDoll::kFace, (kDoll + "yoz_face1/face1.anm").c_str(), "skin_04",
                           false);
    // Nothing changes until the wardrobe's message.
    EXPECT_EQ(Text(yoz->GetDoll().GetLayer(TPaperDoll::kTop)->GetAnimationFile()),
              kDoll + "yoz_top1/top1.anm");
    mManager->PostWindowMessage(new TMessage(TYozWindowListener::kOutfitSaved, "saved", nullptr));
    Step();
    // Dressing replaces the layers, so the pointer taken before still belongs to the old top and
    // has to be fetched again.
    top = yoz->GetDoll().GetLayer(TPaperDoll::kTop);
    ASSERT_TRUE(top);
    EXPECT_EQ(Text(top->GetAnimationFile()), top3);
    EXPECT_EQ(Text(top->GetTint()), "terracotta");
    // The body has no clothing entry of its own; it takes the colour saved for the face.
    EXPECT_EQ(Text(yoz->GetDoll().GetBase()->GetTint()), "skin_04");
    yoz->UploadToVRAM();
    std::vector<TColor32> after = Frame("menu_doll.png");
    // Her pixels changed inside the window and nowhere else.
    TRect rect = Rect(doll);
    int inside = 0, outside = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            if (before[size_t(y) * 800 + x].value == after[size_t(y) * 800 + x].value) {
                continue;
            }
            bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            (in ? inside : outside) += 1;
        }
    }
    // The changes inside prove that the new outfit is really drawn, and the zero outside that the
    // window's rectangle encloses the whole doll.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

}  // namespace
