// The wardrobe as the menu opens it (DoModal of "scripts/yozscloset.lua") on the committed
// paper-doll folder, under Xvfb, with the platform timer moved by hand (the fixture is
// frontend/closet_fixture.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/yozs_closet.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "people/paper_doll.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "people/yoz_window.h"
#include "files/prefs.h"
#include "frontend/closet_fixture.h"
#include "play/game_window_fixture.h"
#include "support/test_support.h"
#include "ui/button.h"

namespace {

using namespace closettest;

// The test walks the opening sequence by moving the clock. Each StepUntilTop result is read as a
// step count, so the checks bound how long a stage takes as well as the order of the stages.
TEST_F(ClosetTest, TheFirstVisitShowsTheTipThenTheLoaderThenTheDollInHerOutfit) {
    TYozsCloset* closet = OpenCloset();
    ASSERT_NE(closet, nullptr);
    EXPECT_EQ(closet->GetRackType(), 2);
    // The first 50-ms step shows the tip and nothing else.
    ASSERT_GE(StepUntilTop(kTip, 4), 1);
    // Rack type 2 is reported before anything is loaded, so that value alone does not show that
    // the rack is up. The kRackLoading state seen with the loader is what gives the later return
    // to 2 its meaning.
    EXPECT_EQ(closet->GetRackType(), 2);
    EXPECT_FALSE(closet->IsLoaded());
    Picture("wardrobe_tip.png");
    Click(mManager->GetTopModalWindow()->GetChildWindow("ok", -1));
    // Zero steps: the click alone must take the tip down and leave the wardrobe screen on top.
    ASSERT_EQ(StepUntilTop(kScreen, 2), 0) << TopName();
    // 50 ms later the loader opens; the rack waits for it.
    int steps = StepUntilTop(kLoader, 4);
    ASSERT_GE(steps, 1);
    EXPECT_LE(steps, 4);
    EXPECT_EQ(closet->GetRackType(), TYozsCloset::kRackLoading);
    Picture("wardrobe_loading.png");
    ASSERT_GE(StepUntilTop(kScreen, 200), 1);
    EXPECT_TRUE(closet->IsLoaded());
    // The first rack within one 50-ms step, its category button on.
    for (int i = 0; i < 4 && closet->GetRackType() != 2; ++i) {
        Step();
    }
    EXPECT_EQ(closet->GetRackType(), 2);
    // The button numbers run one ahead of the rack type here: rack 2 lights "rackbutton3".
    TButton* tops = TWindow::GetCast<TButton>(mManager->GetTopModalWindow()->GetChildWindow(
        "rackbutton3", -1));
    ASSERT_NE(tops, nullptr);
    EXPECT_TRUE(tops->IsOn());
    // Without the own waiter the first two category buttons and the models are hidden.
    for (char const* name : {"rackbutton0", "rackbutton1", "male", "female", "iconleft",
                             "lockedicon0", "lockedicon8"}) {
        EXPECT_FALSE(Shown(mManager->GetTopModalWindow()->GetChildWindow(name, -1))) << name;
    }
    // The next button along must be visible, so the loop above cannot pass merely because no
    // category button is shown at all.
    EXPECT_TRUE(Shown(mManager->GetTopModalWindow()->GetChildWindow("rackbutton2", -1)));

    // The doll wears the profile's outfit: the heroine's defaults.
    ASSERT_NE(closet->GetBaseSprite(), nullptr);
    EXPECT_NE(closet->GetBaseSprite()->GetAnimatedTexture(), nullptr);
    EXPECT_EQ(LayerFile(closet, 2), Closet("yoz_top1/top1"));
    EXPECT_EQ(LayerFile(closet, 4), Closet("yoz_face1/face1"));
    // Slot 6 is empty in the default outfit, and LayerFile gives an empty string for it.
    EXPECT_EQ(LayerFile(closet, 6), "");
    EXPECT_EQ(Text(closet->Outfit(2).mItem), std::string(kDoll) + "yoz_top1/top1.anm");
    // The scan found the committed tops.
    EXPECT_GT(closet->GetScan().mOutfit[0][2].mItems.size(), 5u);
    // The wardrobe's time is counted.
    EXPECT_GT(gSettings->mSessionPlayTime[8], 0.0f);
    EXPECT_EQ(gSettings->mSessionPlayTime[9], 0.0f);

    // Her pixels are drawn over the rug.
    std::vector<TColor32> frame = Frame("wardrobe.png");
    // The frame is one row-major array, 800 pixels wide: 420 * 800 + 200 = 336200 is column 200 of
    // row 420. The same index is read again below with the wardrobe disabled, so the two values
    // differ only if something of hers was drawn there.
    TColor32 middle = frame[size_t(420) * 800 + 200];
    std::vector<TColor32> empty;
    closet->SetFlags(closet->GetFlags() & ~TWindow::kWindowEnabled);
    empty = Frame();
    EXPECT_NE(middle.value, empty[size_t(420) * 800 + 200].value);
}

TEST_F(ClosetTest, CancelWritesNothingAndSaveWritesTheOutfit) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    std::string before = Saved(2);
    std::string top3 = std::string(kDoll) + "yoz_top3/top3.anm";
    // This changes the open wardrobe's own choice only. The profile must not see it until the save
    // button is pressed, which is what the comparison after the cancel checks.
    closet->Outfit(2).mItem = top3.c_str();
    closet->Outfit(2).mColour = "teal";
    Click(mManager->GetTopModalWindow()->GetChildWindow("cancel", -1));
    ASSERT_GE(StepUntilClosed(4), 0);
    Step();
    mManager->ClearDestroyedWindows();
    EXPECT_EQ(Saved(2), before);

    // The menu's doll window below the wardrobe, as the menu shows her.
    TModalWindow* menu = new TModalWindow();
    // The wait after the save looks for this name to tell that the wardrobe has closed and the
    // menu is on top again.
    menu->SetName("menu");
    mManager->PushModal(menu);
    mManager->DoLuaString(menu, "MakeDialog({ YozWindow({ name = 'menudoll', x = 600, "
                                "y = 450, frame = 2 }) })");
    TYozWindow* doll = TWindow::GetCast<TYozWindow>(menu->GetChildWindow("menudoll", -1));
    ASSERT_TRUE(doll && doll->GetYoz());
    // The first pointer belonged to the cancelled screen, so it has to be replaced before the
    // wardrobe is used again. Opening on top of the menu also means that closing uncovers the
    // menu's doll.
    closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    // Nothing stored yet: the heroine's defaults.
    EXPECT_EQ(before, "<default> <default>");
    // The profile still holds the "<default>" markers, while the open wardrobe has already
    // resolved them to a real path and colour.
    EXPECT_EQ(Text(closet->Outfit(2).mItem) + " " + Text(closet->Outfit(2).mColour),
              std::string(kDoll) + "yoz_top1/top1.anm default_top");
    closet->Outfit(2).mItem = top3.c_str();
    closet->Outfit(2).mColour = "teal";
    Click(mManager->GetTopModalWindow()->GetChildWindow("save", -1));
    ASSERT_GE(StepUntilTop("menu", 4), 0);
    // The save's message dressed the menu's doll again.
    ASSERT_TRUE(doll->GetYoz()->GetDoll().GetLayer(TPaperDoll::kTop));
    EXPECT_EQ(Text(doll->GetYoz()->GetDoll().GetLayer(TPaperDoll::kTop)->GetAnimationFile()),
              top3);
    EXPECT_EQ(Saved(2), top3 + " teal");
    // Every slot is written, the others as they were.
    EXPECT_EQ(Saved(6), " ");
    // The save writes resolved names, so the face slot reads back as a full path and colour and
    // not as a marker. Saved joins item and colour with a space, which is why the empty slot 6
    // above reads as a single space.
    EXPECT_EQ(Saved(4), std::string(kDoll) + "yoz_face1/face1.anm default_face");
    // The waitress of the next level wears it.
    {
        // This waitress is built from scratch, with no link to the wardrobe or the menu's doll, so
        // the top she wears can only come from the saved profile.
        TYoz yoz(nullptr, nullptr, false, 0, false);
        boost::shared_ptr<TRamAnimation> layer = yoz.GetDoll().GetLayer(TPaperDoll::kTop);
        ASSERT_TRUE(layer);
        EXPECT_EQ(Text(layer->GetAnimationFile()), top3);
        EXPECT_EQ(Text(layer->GetTint()), "teal");
    }
    // On disk: a new profile reads the outfit back.
    TSettings::DeleteSettings();
    // The settings in memory are thrown away first. Without that, the last check could pass on
    // values that never reached the disk.
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    EXPECT_EQ(Saved(2), top3 + " teal");
}

TEST_F(ClosetTest, RestoreBringsBackTheRecordedOutfitOnDollAndProfile) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    // Pixels are kept as well as file names, because a wrong tint would leave the layer's file
    // name unchanged.
    std::vector<uint32_t> top = SheetPixels(closet->GetLayer(2));
    std::vector<uint32_t> body = SheetPixels(closet->GetBaseSprite());
    std::string saved = Saved(2) + "|" + Saved(4);
    // The recording has to come before the changes below, since it is the state that the restore
    // returns to.
    closet->RecordCurrentSettings();

    // The choice and the doll are changed separately: the Outfit fields hold what would be saved,
    // and UpdateClothing dresses the layer. Both are moved away from the default so that the
    // restore has to bring back both.
    closet->Outfit(2).mItem = (std::string(kDoll) + "yoz_top3/top3.anm").c_str();
    closet->Outfit(2).mColour = "plum";
    closet->UpdateClothing(2, Closet("yoz_top3/top3").c_str(), "plum");
    closet->Outfit(4).mColour = "skin_04";
    closet->UpdateClothing(4, Closet("yoz_face1/face1").c_str(), "skin_04");
    EXPECT_EQ(LayerFile(closet, 2), Closet("yoz_top3/top3"));
    // Only the face colour was changed for this, and the body follows it. The check also proves
    // that the body really differed, so that the later match with the recorded pixels means
    // something.
    EXPECT_NE(SheetPixels(closet->GetBaseSprite()), body);

    closet->RestoreCurrentSettings();
    EXPECT_EQ(LayerFile(closet, 2), Closet("yoz_top1/top1"));
    EXPECT_EQ(SheetPixels(closet->GetLayer(2)), top);
    EXPECT_EQ(SheetPixels(closet->GetBaseSprite()), body);
    EXPECT_EQ(Text(closet->Outfit(4).mColour), "default_face");
    EXPECT_EQ(Saved(2) + "|" + Saved(4), saved);
}

TEST_F(ClosetTest, EachColourTintsAnUntintedSheetAndTheFaceColourIsTheSkin) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    std::string base = std::string(kDoll) + "yoz_base/base_closet.anm";
    std::string face = Closet("yoz_face1/face1");
    std::string top = Closet("yoz_top1/top1");
    std::vector<uint32_t> skin1 = Reference(base, "ref1", "skin_01");
    std::vector<uint32_t> skin5 = Reference(base, "ref2", "skin_05");
    // If the two skin colours gave the same pixels, the comparisons below could not tell a
    // re-tinted body from an untouched one.
    ASSERT_NE(skin1, skin5);

    // A face colour re-tints the body; a second one lands on an untinted sheet.
    closet->UpdateClothing(4, face.c_str(), "skin_01");
    EXPECT_EQ(SheetPixels(closet->GetBaseSprite()), skin1);
    closet->UpdateClothing(4, face.c_str(), "skin_05");
    EXPECT_EQ(SheetPixels(closet->GetBaseSprite()), skin5);
    // The face takes the same colour as the body, so one call has to tint two sheets.
    EXPECT_EQ(SheetPixels(closet->GetLayer(4)), Reference(face, "ref3", "skin_05"));

    // A swatch after a swatch.
    closet->UpdateClothing(2, top.c_str(), "plum");
    EXPECT_EQ(SheetPixels(closet->GetLayer(2)), Reference(top, "ref4", "plum"));
    closet->UpdateClothing(2, top.c_str(), "teal");
    // The reference is tinted teal only. A teal laid over the earlier plum would not match it.
    EXPECT_EQ(SheetPixels(closet->GetLayer(2)), Reference(top, "ref5", "teal"));
    // The scanned item keeps the colour it was dressed in.
    for (TAssetInfo const& info : closet->Outfit(2).mItems) {
        // Items are matched by their closet path, the one handed to UpdateClothing, and not by
        // mPath, which is what the outfit stores.
        if (Text(info.mClosetPath) == top) {
            EXPECT_EQ(Text(info.mColour), "teal");
        }
    }
}

TEST_F(ClosetTest, AKeptSheetCarriesNoEarlierTintAndNoOtherWardrobesColour) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    std::string top = Closet("yoz_top1/top1");
    std::string base = std::string(kDoll) + "yoz_base/base_closet.anm";
    std::string face = Closet("yoz_face1/face1");
    std::vector<uint32_t> plum = ReferenceSurface(top, "whole1", "plum");
    std::vector<uint32_t> untinted = ReferenceSurface(top, "whole2", "<notint>");
    // Guards the comparisons below: if plum left the surface unchanged, a lost tint would go
    // unnoticed.
    ASSERT_NE(plum, untinted);

    // The whole surface, each time: after other colours, another item and back, and untinted.
    closet->UpdateClothing(2, top.c_str(), "teal");
    closet->UpdateClothing(2, top.c_str(), "plum");
    EXPECT_EQ(LayerSurface(closet->GetLayer(2)), plum);
    // Dressing another item in between takes the first sheet off the doll, so the plum below is
    // put on a sheet that was used, dropped and picked up again.
    closet->UpdateClothing(2, Closet("yoz_top3/top3").c_str(), "teal");
    closet->UpdateClothing(2, top.c_str(), "plum");
    EXPECT_EQ(LayerSurface(closet->GetLayer(2)), plum);
    // "<notint>" must give the original pixels back, which is only possible if the earlier tints
    // did not replace the sole copy of them.
    closet->UpdateClothing(2, top.c_str(), "<notint>");
    EXPECT_EQ(LayerSurface(closet->GetLayer(2)), untinted);

    // The body through the face, dressed again and again.
    closet->UpdateClothing(4, face.c_str(), "skin_05");
    closet->UpdateClothing(4, face.c_str(), "skin_01");
    closet->UpdateClothing(4, face.c_str(), "skin_05");
    // The body has no slot of its own: its colour arrives through slot 4. After skin_05, skin_01
    // and skin_05 again it must equal a sheet tinted skin_05 once.
    EXPECT_EQ(LayerSurface(closet->GetBaseSprite()), ReferenceSurface(base, "whole3", "skin_05"));

    // A second wardrobe tints pictures of its own and leaves the first one's as they are.
    closet->UpdateClothing(2, top.c_str(), "plum");
    // This wardrobe is never opened or scanned, so UpdateClothing has to work on a freshly
    // constructed one. The call is made twice so that its second tint meets a sheet it has already
    // coloured.
    TYozsCloset other;
    other.UpdateClothing(2, top.c_str(), "teal");
    other.UpdateClothing(2, top.c_str(), "teal");
    EXPECT_EQ(LayerSurface(other.GetLayer(2)), ReferenceSurface(top, "whole4", "teal"));
    // The first wardrobe was left in plum just before, so any sharing of tinted pixels between the
    // two would show here as teal.
    EXPECT_EQ(LayerSurface(closet->GetLayer(2)), plum);
}

TEST_F(ClosetTest, AMissingLayerShowsTheDefaultAndOffShowsNothing) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    str worn = closet->Outfit(2).mItem;
    closet->UpdateClothing(2, Closet("yoz_top99/top99").c_str(), "teal");
    EXPECT_EQ(LayerFile(closet, 2), Closet("yoz_top1/top1"));
    // Falling back to the default top changes only what the doll shows. The chosen item stays as
    // it was, and the missing path is not written into it.
    EXPECT_EQ(Text(closet->Outfit(2).mItem), Text(worn));
    closet->UpdateClothing(3, "<off>", "<notint>");
    EXPECT_EQ(LayerFile(closet, 3), "");
    // Drawing once with the layer off checks that the doll can be painted with an empty slot.
    Frame();
}

TEST_F(ClosetTest, PageDownOutsideCheatModeDoesNothing) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    TWindow* top = mManager->GetTopModalWindow();
    Send(TEvent::kKeyDown, 0, 0, TEvent::kPageDown);
    // Windows waiting to be destroyed are cleared first, so a screen closed by the key could not
    // still be found by the checks below.
    mManager->ClearDestroyedWindows();
    EXPECT_EQ(mManager->GetTopModalWindow(), top);
    EXPECT_EQ(top->GetChildWindow("yozscloset", -1), closet);
    EXPECT_EQ(closet->GetRackType(), 2);
}

TEST_F(ClosetTest, AfterTheScreenIsGoneItsFunctionsDoNothing) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    std::string before = Saved(2);
    CloseScreen();
    // The Lua functions can still be called after their window has gone, so each one has to cope
    // with there being no wardrobe. The closet pointer must not be used from here on either.
    Lua("SaveOutfit() SetRackType(3) SetClosetModel('male_waiter') RecordCurrentSettings() "
        "RestoreCurrentSettings() SaveThumbnail(true) ResetCurrentChoices()");
    EXPECT_EQ(Saved(2), before);
    // SetClosetModel would have changed this name and SaveThumbnail would have written the
    // picture, so the checks look for the traces such calls would leave.
    EXPECT_EQ(Text(gSettings->GetModelName()), "yoz");
    EXPECT_FALSE(std::filesystem::exists(mRoot.Join("user") + "/waiterthumbnail.png"));
}

// A screen holding only the wardrobe: every window the wardrobe shows or hides is missing.
TEST_F(ClosetTest, AWardrobeWithoutItsButtonsStillLoadsAndDresses) {
    // With this setting off the tip is not shown, so the loader is the next window to come up over
    // "bare".
    gSettings->SetBoolSetting("firstyozscloset", false);
    // The script waits in WaitForCloseMessage, which keeps the screen open while the test moves
    // the clock.
    mManager->GetScript()->DoLuaString(
        "return function() local id = PushModal('bare') "
        "MakeDialog({ YozsCloset({ name = 'yozscloset', w = 216, h = 312 }) }) "
        "WaitForCloseMessage(id) end",
        -1, 0);
    ASSERT_EQ(TopName(), "bare");
    TYozsCloset* closet = TWindow::GetCast<TYozsCloset>(
        mManager->GetTopModalWindow()->GetChildWindow("yozscloset", -1));
    ASSERT_NE(closet, nullptr);
    ASSERT_GE(StepUntilTop(kLoader, 4), 1);
    ASSERT_GE(StepUntilTop("bare", 200), 1);
    // The loader's closing does not yet mean that the rack is filled, so a few more steps are
    // allowed. The loop stops as soon as the type is 2, and the check after it catches a rack that
    // never came.
    for (int i = 0; i < 4 && closet->GetRackType() != 2; ++i) {
        Step();
    }
    EXPECT_EQ(closet->GetRackType(), 2);
    EXPECT_EQ(LayerFile(closet, 2), Closet("yoz_top1/top1"));
}

TEST_F(ClosetTest, ALoaderWithoutAWardrobeClosesAtOnce) {
    mManager->GetScript()->DoLuaString("return function() DoModal('scripts/closetloader.lua') end",
                                       -1, 0);
    ASSERT_EQ(TopName(), kLoader);
    // The loader does open first and then closes during a step, not inside the script call, hence
    // at least one step.
    EXPECT_GE(StepUntilClosed(2), 1);
}

TEST_F(ClosetTest, NewContentScansAgain) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    mManager->PostWindowMessage(new TMessage(TYozsClosetContentListener::kNewContent, "content", nullptr));
    // Zero is accepted here because the loader may already be on top without any step.
    ASSERT_GE(StepUntilTop(kLoader, 2), 0);
    ASSERT_GE(StepUntilTop(kScreen, 200), 1);
    // The second scan rebuilds the item lists, and the doll must come out of it still wearing the
    // same top.
    EXPECT_EQ(LayerFile(closet, 2), Closet("yoz_top1/top1"));
}

TEST_F(ClosetTest, ThumbnailsArePngWithAlphaOrJpegOnWhite) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    // The file names checked below are expected for a profile without a player GUID, so that is
    // settled first.
    ASSERT_EQ(Text(gSettings->GetPlayerGUID()), "");
    closet->SaveThumbnail(true);
    closet->SaveWaiterToProfile();
    std::string user = mRoot.Join("user");
    ASSERT_TRUE(std::filesystem::exists(user + "/waiterthumbnail.png"));
    ASSERT_TRUE(std::filesystem::exists(user + "/waiterthumbnail.jpg"));
    boost::shared_ptr<TTexture> png = TTexture::Get("user:waiterthumbnail.png?slow", 0);
    boost::shared_ptr<TTexture> jpg = TTexture::Get("user:waiterthumbnail.jpg?slow", 0);
    ASSERT_NE(png, nullptr);
    ASSERT_NE(jpg, nullptr);
    for (auto const& picture : {png, jpg}) {
        EXPECT_EQ(picture->GetWidth(), 100u);
        EXPECT_EQ(picture->GetHeight(), 150u);
    }
    std::vector<uint32_t> p = Pixels(png);
    std::vector<uint32_t> j = Pixels(jpg);
    // 100 * 150 = 15000 pixels, so the fixed indices below stay inside both arrays.
    ASSERT_EQ(p.size(), 15000u);
    ASSERT_EQ(j.size(), 15000u);
    // Corners: clear in the PNG, white in the JPEG; her middle is drawn in both.
    for (size_t at : {size_t(0), size_t(99), size_t(149 * 100), size_t(149 * 100 + 99)}) {
        // Alpha is the top byte of a pixel. The four indices 0, 99, 14900 and 14999 are the
        // corners of the 100 by 150 picture.
        EXPECT_EQ(p[at] >> 24, 0u) << at;
        TColor32 c(j[at]);
        // JPEG is lossy, so white may come back slightly off 255; 245 leaves room for that.
        EXPECT_GE(c.Red(), 245) << at;
        EXPECT_GE(c.Green(), 245) << at;
        EXPECT_GE(c.Blue(), 245) << at;
    }
    // Index 75 * 100 + 50 = 7550 is the middle of the picture, where she has to be nearly opaque.
    EXPECT_GT(p[75 * 100 + 50] >> 24, 200u);
    TColor32 middle(j[75 * 100 + 50]);
    // The JPEG has no alpha to test, so brightness stands in for it. The channels must add up to
    // less than 720, while a corner that passes the check above adds up to at least 735.
    EXPECT_LT(int(middle.Red()) + middle.Green() + middle.Blue(), 3 * 240);
}

// Sets the process up for the metrics test and puts the time zone back afterwards, because the
// environment is shared by every test in the same run.
class ClosetMetricTest : public ClosetTest {
protected:
    void BeforeProfile() override {
        char const* zone = getenv("TZ");
        // The value is copied because setenv may invalidate the pointer from getenv. Whether TZ
        // existed is kept separately, since an empty TZ and an unset one do not mean the same.
        mOldZone = zone ? zone : "";
        mHadZone = zone != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new TZ at once; changing the environment alone does not
        // guarantee it.
        tzset();
        TPlatform::SetConfig(TPlatform::kFirstPeek, "1");
        TPrefs prefs(true);
        prefs.SetInt("firstpeekbuild", 1, -1, true);
    }
    void TearDown() override {
        // The base fixture is taken down while UTC still holds, and only then is the old zone
        // restored.
        ClosetTest::TearDown();
        if (mHadZone) {
            setenv("TZ", mOldZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::string mOldZone;
    bool mHadZone = false;
};

TEST_F(ClosetMetricTest, ClosingRecordsTheSavedOutfit) {
    TYozsCloset* closet = OpenLoaded();
    ASSERT_NE(closet, nullptr);
    CloseScreen();
    std::string metrics = qztest::ReadWholeFile(mRoot.Join("user") + "/metrics.txt");
    std::string d = kDoll;
    // The entries follow the slot order: shoes, bottom, top, apron, face and hair for slots 0 to
    // 5, each written as item, hyphen and colour. Slot 6 has neither item nor colour, so only the
    // hyphen is left, and the model name comes last.
    std::string expected = "\"" + d + "yoz_shoes1/shoes1.anm-default_shoes\", \"" + d +
                           "yoz_bottom1/bottom1.anm-default_pants\", \"" + d +
                           "yoz_top1/top1.anm-default_top\", \"" + d +
                           "yoz_apron1/apron1.anm-default_apron\", \"" + d +
                           "yoz_face1/face1.anm-default_face\", \"" + d +
                           "yoz_hair1/hair1.anm-default_hair\", \"-\", \"yoz\"";
    // The record's name and the outfit are searched for separately, so whatever is written between
    // them is not fixed by this test.
    EXPECT_NE(metrics.find("\"MyWaiterData\", "), std::string::npos) << metrics;
    EXPECT_NE(metrics.find(expected), std::string::npos) << metrics;
}

}  // namespace
