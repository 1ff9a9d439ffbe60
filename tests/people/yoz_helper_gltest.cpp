// The helper waitress in the level world of the tavern under Xvfb, with the platform on a
// hand-driven timer: the grandmother's outfit and a robot's, her poses, the waitress's hands
// with her, following the waitress's route to beside her destination, idling, dressing again
// after lost textures, and drawing the items beyond the waitress's first two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "files/string_table.h"
#include "files/xml_node.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "levels/levels_fixture.h"
#include "levels/restaurant_settings.h"
#include "people/customer_animations.h"
#include "people/customer.h"
#include "people/customer_settings.h"
#include "people/party.h"
#include "people/pathfinder.h"
#include "people/ram_animation.h"
#include "people/yoz.h"
#include "people/yoz_helper.h"
#include "platform/platform.h"
#include "play/game_data.h"
#include "stations/food_station.h"
#include "stations/game_lua_api.h"
#include "stations/table.h"
#include "support/test_display.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using qztest::ReadWholeFile;
using qztest::TTestDisplay;
typedef std::vector<TColor32> TFrame;

// One frame at sixty a second. Step() uses it by default, and the route test multiplies it by the
// base speed to bound how far she may move in one update.
float const kStep = 1.0f / 60.0f;
std::string const kDolls = "downloads/_default/paperdoll/";

// Written over the game's own script in SetUp(): one entry in "yozs" for the waitress, and two
// station functions with empty bodies, so making or removing a station does no work in Lua.
char const kGameApi[] =
    "stations = {}\n"
    "yozs = { {} }\n"
    "function CreateStation(id) end\n"
    "function DestroyStation(id) end\n";

// The level is not built in SetUp() but on the first call of World(), Yoz() or Grandma(), so a
// test can still change asset files before that call. Time stands still unless a test calls Step()
// for the waitress and the helper she leads, or Tick() for the doll's animations.
class Helper : public qztest::LevelsTest {
protected:
    void SetUp() override {
        LevelsTest::SetUp();
        mDisplay.reset(new TTestDisplay());
        fs::path assets = fs::path(QZ_SOURCE_DIR) / "assets";
        // The whole asset folder is copied into the platform's own, so a test can rewrite
        // setup.xml or choices.xml without touching the source tree.
        for (auto const& entry : fs::directory_iterator(assets)) {
            fs::copy(entry.path(), mPlatform.AssetPath(entry.path().filename().string()),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        // This has to follow the copy, which overwrites existing files and would put the game's
        // script back.
        mPlatform.WriteAsset("scripts/gameapi.lua", kGameApi);
        Rescan();
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable("strings.xml"));
        TRestaurantInfo::GetInstance()->ParseRestaurants();
        mSettings->SetCurrentRestaurantByName("medieval");
        mSettings->SetCurrentLevel(1);
        mSettings->mReplaying = true;  // silent
        mGlobals.ParseFile("config/global.xml");
        TCustomerAnimationManager::Initialize();
        TGameLuaAPI::CreateInstance();
        // The counter is static and would otherwise run on from the test before, so station
        // numbers would depend on the order of the tests.
        IStation::mStationIdCounter = 0;
    }
    void TearDown() override {
        // Taken down in the reverse of the order it was built: the world goes while the Lua
        // interface, the animation manager and the display it was made with still exist.
        mWorld.reset();
        TGameLuaAPI::DestroyInstance();
        TCustomerAnimationManager::Release();
        TRamAnimation::ClearCache();
        mDisplay.reset();
        LevelsTest::TearDown();
    }

    // Builds the level on the first call and returns the same one afterwards. The Lua interface is
    // given the world before InitForLevel(), so scripts run during the set-up already find it.
    TGameData& World() {
        if (!mWorld) {
            mWorld.reset(new TGameData(&mGlobals, 0, 1, false));
            TGameLuaAPI::GetInstance()->SetGameData(mWorld.get());
            mWorld->InitForLevel(&mGlobals);
        }
        return *mWorld;
    }
    TYoz& Yoz() { return *World().mYoz[0]; }
    // The helper of player 0, building the level if need be. Her class is not checked here,
    // because the tests with a robot get theirs from GetHelper() directly; the first test does the
    // cast.
    TYozHelper& Grandma() {
        TYozHelper* helper = Yoz().GetHelper();
        EXPECT_NE(helper, nullptr) << "the tavern's waitress has no helper";
        return *helper;
    }
    // One update of the waitress with the stations, score and tutorial of the level. It moves her
    // helper as well, so tests that use it do not call the helper's own Update().
    bool Step(TYoz& yoz, float dt = kStep) {
        TGameData& world = World();
        return yoz.Update(dt, &world.mStations, &world.mEatingStations, world.mScoreManager,
                          &world.mTutorial);
    }
    // The doll's animations move on the game clock, run by the platform's tasks.
    void Tick(unsigned ms) {
        // The clock moves before the tasks run, so the animations see the new time in the same
        // call.
        mSettings->mGameClock.SetTime(mSettings->mGameClock.GetTime() + ms);
        TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kContextIdle);
    }
    static void Upload(TPaperDoll& doll) {
        if (doll.GetBase()) {
            doll.GetBase()->UploadToVRAM();
        }
        // A slot without clothing has a null layer, which is normal: the grandmother wears no
        // apron.
        for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
            if (boost::shared_ptr<TRamAnimation> layer = doll.GetLayer(slot)) {
                layer->UploadToVRAM();
            }
        }
    }
    // Whatever the function draws on a grey screen.
    template <class F>
    TFrame Drawn(F draw, char const* name = nullptr) {
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_TRUE(renderer->BeginDraw(false));
        // The fill covers the whole screen, so two frames can differ only by what their functions
        // drew.
        renderer->FillRect(TURect(0, 0, 800, 600), TColor(0.5f, 0.5f, 0.5f, 1),
                           boost::shared_ptr<TTexture>());
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        // The pixels are read once the 2d drawing is finished but before EndDraw() closes the
        // frame.
        TFrame frame = TTestDisplay::ReadFrame(800, 600);
        if (name) {
            EXPECT_TRUE(TTestDisplay::SaveFrame(name, 800, 600));
        }
        renderer->EndDraw(true);
        return frame;
    }
    // Counts the pixels whose lower 24 bits differ. The top byte is masked out, so 0xff102030 and
    // 0x00102030 count as equal. The counting ends with the shorter frame.
    static int Differing(TFrame const& a, TFrame const& b) {
        int count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            count += (a[i].value & 0xffffff) != (b[i].value & 0xffffff) ? 1 : 0;
        }
        return count;
    }
    // The named point in the body's current frame, relative to her position and not mirrored. It
    // changes with the pose, so set the animation first; for a doll facing left the caller has to
    // negate x.
    static TPoint Anchor(TYozHelper& helper, char const* name) {
        int x = 0, y = 0;
        boost::shared_ptr<TRamAnimation> base = helper.GetDoll().GetBase();
        EXPECT_TRUE(base->GetAnimatedTexture()->GetAnchorPoint(base->GetCurrentFrame(), name, &x,
                                                               &y));
        return TPoint(x, y);
    }
    // The animation file worn in a slot, or an empty string for an empty slot, so that both cases
    // can be compared with one expected text.
    static std::string LayerFile(TYozHelper& helper, int slot) {
        boost::shared_ptr<TRamAnimation> layer = helper.GetDoll().GetLayer(slot);
        return layer ? layer->GetAnimationFile().c_str() : "";
    }
    // Cuts the fractions off: (135.9, 200.2) becomes (135, 200).
    static TPoint At(TVec2 p) { return TPoint(int(p.x), int(p.y)); }

    std::unique_ptr<TTestDisplay> mDisplay;
    TXmlNode mGlobals;
    // Empty until World() is called. It is built from mGlobals, so that has to be parsed before,
    // as SetUp() does.
    std::unique_ptr<TGameData> mWorld;
};

TEST_F(Helper, TheGrandmotherStandsBesideTheWaitressInHerOwnOutfit) {
    TYoz& yoz = Yoz();
    TYozHelper& grandma = Grandma();
    EXPECT_NE(dynamic_cast<TGrandma*>(&grandma), nullptr);
    EXPECT_EQ(grandma.GetPlayer(), 0);
    // Two hands of the waitress's own and two of her helper.
    EXPECT_EQ(yoz.mState.mActiveHands, 4);
    TVec2 start = yoz.GetStartLocation();
    // A helper's place is 35 px to the right of the waitress at the same height: with the waitress
    // at x = 400 she stands at 435.
    EXPECT_EQ(grandma.GetPosition().x, start.x + 35.0f);
    EXPECT_EQ(grandma.GetPosition().y, start.y);
    EXPECT_EQ(grandma.GetSortValue(), int(start.y + 10.0f));
    EXPECT_EQ(grandma.GetCurrentAnim(), "IdleForward");
    // An empty file means that nothing may be worn in that slot.
    struct Worn {
        int slot;
        std::string file;
    };
    Worn const worn[] = {{TPaperDoll::kShoes, kDolls + "yoz_shoes12/shoes12.anm"},
                         {TPaperDoll::kBottom, kDolls + "yoz_bottom13/bottom13.anm"},
                         {TPaperDoll::kTop, kDolls + "yoz_top16/top16.anm"},
                         {TPaperDoll::kApron, ""},
                         {TPaperDoll::kFace, kDolls + "yoz_face8/face8.anm"},
                         {TPaperDoll::kHair, kDolls + "yoz_hair12/hair12.anm"},
                         {TPaperDoll::kSeventhLayer, ""}};
    for (Worn const& w : worn) {
        EXPECT_EQ(LayerFile(grandma, w.slot), w.file) << "slot " << w.slot;
    }
    // Her own tinted sheets, apart from the waitress's.
    ASSERT_TRUE(grandma.GetDoll().GetBase() && grandma.GetDoll().GetBase()->GetSheet());
    EXPECT_EQ(grandma.GetDoll().GetBase()->GetAnimationFile(), str((kDolls + "yoz_base/base.anm").c_str()));
    // The sheet's name carries a number after the "?" that keeps the tints of different dolls
    // apart. A helper's is twice the player plus one: 1 for player 0 here, 3 for player 1's robot
    // in the next test. What follows the comma is cut off before comparing.
    std::string sheet = grandma.GetDoll().GetBase()->GetSheet()->GetName().c_str();
    EXPECT_EQ(sheet.substr(0, sheet.find(',')), kDolls + "yoz_base/base.png?1");
    // Her skin is the waitress's: the two body sheets hold the same pixels.
    boost::shared_ptr<TTexture> hers = yoz.GetDoll().GetBase()->GetSheet();
    boost::shared_ptr<TTexture> mine = grandma.GetDoll().GetBase()->GetSheet();
    ASSERT_TRUE(hers && mine && hers != mine);
    TColor32* a = nullptr;
    TColor32* b = nullptr;
    unsigned pitchA = 0, pitchB = 0;
    ASSERT_TRUE(hers->Lock(&a, &pitchA));
    ASSERT_TRUE(mine->Lock(&b, &pitchB));
    int different = 0;
    // The pitch counts pixels, not bytes, because it indexes TColor32 values. The two sheets may
    // have different pitches, so each row start is worked out for its own sheet. The whole value
    // is compared here, with the top byte.
    for (unsigned y = 0; y < hers->GetHeight(); ++y) {
        for (unsigned x = 0; x < hers->GetWidth(); ++x) {
            different += a[y * pitchA + x].value != b[y * pitchB + x].value ? 1 : 0;
        }
    }
    mine->Unlock();
    hers->Unlock();
    EXPECT_EQ(different, 0);
    // Two grandmothers share one outfit node.
    TGrandma second(true, 1);
    EXPECT_EQ(LayerFile(second, TPaperDoll::kTop), kDolls + "yoz_top16/top16.anm");
    // The grandmother's built-in outfit has the same nesting of "helper" and "choice" as the ones
    // the robot tests write by hand.
    EXPECT_EQ(TGrandma::Outfit()->GetChild("helper")->GetChild("choice")->GetChild("top")
                  ->GetAttribute("color"),
              "grandma_top");
}

// One robot is dressed three ways in turn: with no outfit, with a first one, and with a second
// that names fewer pieces. A fresh robot then gets an outfit that has nothing for helpers.
TEST_F(Helper, ARobotIsDressedFromTheOutfitItIsGivenAndKeepsWhatAnEntryDoesNotSay) {
    // Called for its effect alone: the robot below is made directly and not by the waitress, but
    // the level is to exist first.
    World();
    TYozHelper robot(true, 1);
    // The location is the waitress's, not the helper's own: 100 becomes 100 + 35 = 135, and y
    // stays.
    robot.SetLocation(TVec2(100, 200));
    EXPECT_EQ(robot.GetPosition().x, 135.0f);
    EXPECT_EQ(robot.GetPosition().y, 200.0f);
    // Without an outfit nothing happens.
    robot.ApplyClothing();
    EXPECT_FALSE(robot.GetDoll().GetBase());
    // Without a body the box shrinks to her position, so left and right are both 135.
    TRect none = robot.BoundingBox();
    EXPECT_EQ(none.left, 135);
    EXPECT_EQ(none.right, 135);

    TXmlNode first;
    first.ParseString(
        "<choices><helper><choice><model name=\"yoz\"/>"
        "<face name=\"face1\" color=\"skin_01\"/><hair name=\"hair1\" color=\"auburn\"/>"
        "<apron name=\"apron1\" color=\"default_apron\"/><shoes name=\"shoes1\"/>"
        "</choice></helper></choices>");
    robot.SetModelConfig(first.GetChild("choices"));
    robot.ApplyClothing();
    ASSERT_TRUE(robot.GetDoll().GetBase());
    std::string sheet = robot.GetDoll().GetBase()->GetSheet()->GetName().c_str();
    EXPECT_EQ(sheet.substr(0, sheet.find(',')), kDolls + "yoz_base/base.png?3");
    EXPECT_EQ(LayerFile(robot, TPaperDoll::kApron), kDolls + "yoz_apron1/apron1.anm");
    EXPECT_EQ(LayerFile(robot, TPaperDoll::kHair), kDolls + "yoz_hair1/hair1.anm");
    EXPECT_EQ(LayerFile(robot, TPaperDoll::kFace), kDolls + "yoz_face1/face1.anm");
    EXPECT_EQ(LayerFile(robot, TPaperDoll::kShoes), "");  // a name without a colour
    EXPECT_EQ(LayerFile(robot, TPaperDoll::kTop), "");
    EXPECT_EQ(robot.GetCurrentAnim(), "IdleForward");
    // Kept to compare the pointer after the second dressing. Holding it also keeps the old layer
    // alive, so a newly loaded one could not turn up at the same address.
    boost::shared_ptr<TRamAnimation> apron = robot.GetDoll().GetLayer(TPaperDoll::kApron);
    // Her box is the body's, at her position.
    TRect body = robot.GetDoll().GetBase()->GetAnimatedTexture()->GetAnimationBoundingBox();
    EXPECT_EQ(robot.BoundingBox().left, body.left + 135);
    EXPECT_EQ(robot.BoundingBox().bottom, body.bottom + 200);

    // No apron and a hair without a colour: both slots stay as they were.
    TXmlNode second;
    second.ParseString(
        "<choices><helper><choice><hair name=\"hair2\"/><top name=\"top1\" color=\"teal\"/>"
        "</choice></helper></choices>");
    robot.SetModelConfig(second.GetChild("choices"));
    robot.ApplyClothing();
    // The very same layer, not the same file loaded again.
    EXPECT_EQ(robot.GetDoll().GetLayer(TPaperDoll::kApron), apron);
    EXPECT_EQ(LayerFile(robot, TPaperDoll::kHair), kDolls + "yoz_hair1/hair1.anm");
    EXPECT_EQ(LayerFile(robot, TPaperDoll::kTop), kDolls + "yoz_top1/top1.anm");

    // An outfit without "helper": the untinted body and nothing else.
    TXmlNode bare;
    bare.ParseString("<choices><choice1/></choices>");
    TYozHelper plain(true, 0);
    plain.SetModelConfig(bare.GetChild("choices"));
    plain.ApplyClothing();
    EXPECT_TRUE(plain.GetDoll().GetBase());
    for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
        EXPECT_EQ(LayerFile(plain, slot), "") << "slot " << slot;
    }
}

TEST_F(Helper, InsideALevelPlayerOnesHelperIsARobotInTheCareerChoicesOutfit) {
    // The tavern's choices describe no robot: the untinted body without clothes.
    TYoz second(&mGlobals, &World(), false, 1, false);
    ASSERT_NE(second.GetHelper(), nullptr);
    // The tavern's setup asks for a grandmother, but that holds for player 0; player 1 gets the
    // plain helper class.
    EXPECT_EQ(dynamic_cast<TGrandma*>(second.GetHelper()), nullptr);
    EXPECT_TRUE(second.GetHelper()->GetDoll().GetBase());
    for (int slot = 0; slot < TPaperDoll::kNumClothingItems; ++slot) {
        EXPECT_EQ(LayerFile(*second.GetHelper(), slot), "") << "slot " << slot;
    }
    EXPECT_EQ(second.mState.mActiveHands, 4);
    EXPECT_EQ(second.GetHelper()->GetPosition().x, second.mState.mPosition.x + 35.0f);
}

// The files are edited before the first call of Yoz(), because the level reads them while it is
// being built. The helper's kind comes from setup.xml and the clothes from choices.xml.
TEST_F(Helper, ARestaurantOfRobotsDressesPlayerZerosHelperFromItsCareerChoices) {
    std::string folder = Folder("medieval");
    std::string setup = ReadWholeFile(mPlatform.AssetPath(folder + "/setup.xml"));
    size_t kind = setup.find("kind=\"grandma\"");
    ASSERT_NE(kind, std::string::npos);
    setup.replace(kind, 15, "kind=\"yozbot\"");
    mPlatform.WriteAsset(folder + "/setup.xml", setup);
    std::string choices = ReadWholeFile(mPlatform.AssetPath(folder + "/upgrades/choices.xml"));
    size_t open = choices.find("<choices>");
    ASSERT_NE(open, std::string::npos);
    // "<choices>" has nine characters, so the helper's entry lands directly behind the opening
    // tag, as the first child.
    choices.insert(open + 9,
                   "<helper><choice><model name=\"yoz\"/>"
                   "<face name=\"face2\" color=\"skin_02\"/>"
                   "<top name=\"top3\" color=\"teal\"/></choice></helper>");
    mPlatform.WriteAsset(folder + "/upgrades/choices.xml", choices);
    Rescan();
    // SetUp() has already read the restaurant from the unedited files. The settings are released
    // and the restaurant chosen again so that the new contents are read.
    TRestaurantSettings::Release();
    mSettings->SetCurrentRestaurantByName("medieval");
    TYozHelper* robot = Yoz().GetHelper();
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(dynamic_cast<TGrandma*>(robot), nullptr);
    EXPECT_EQ(LayerFile(*robot, TPaperDoll::kTop), kDolls + "yoz_top3/top3.anm");
    EXPECT_EQ(LayerFile(*robot, TPaperDoll::kFace), kDolls + "yoz_face2/face2.anm");
    // The inserted entry names no hair, and nothing is filled in for it.
    EXPECT_EQ(LayerFile(*robot, TPaperDoll::kHair), "");
    std::string sheet = robot->GetDoll().GetLayer(TPaperDoll::kTop)->GetSheet()->GetName().c_str();
    EXPECT_EQ(sheet.substr(0, sheet.find(',')), kDolls + "yoz_top3/top3.png?1");
}

TEST_F(Helper, HerAnimationFollowsHerPoseDirectionAndItems) {
    TYozHelper& grandma = Grandma();
    struct Case {
        bool standing;
        int direction;
        int items;
        char const* anim;  // null: unchanged
    };
    // Standing ignores the direction and shows the front, with three items treated as two. Walking
    // picks the name from both: 0 is forward, 3 backward, 1 and 2 sideways. Three items while
    // walking, or direction 4, match no walking animation and leave the current one running.
    Case const cases[] = {
        {true, 0, 0, "IdleForward"},          {true, 2, 1, "OneHandForward"},
        {true, 3, 2, "TwoHandForward"},       {true, 0, 3, "TwoHandForward"},
        {false, 0, 0, "WalkForward"},         {false, 0, 2, "TwoHandWalkForward"},
        {false, 3, 1, "OneHandWalkBackward"}, {false, 3, 0, "WalkBackward"},
        {false, 1, 2, "TwoHandWalkSideways"}, {false, 2, 0, "WalkSideways"},
        {false, 2, 1, "OneHandWalkSideways"}, {false, 2, 3, nullptr},
        {false, 4, 0, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.standing ? "standing" : "walking") + " direction " +
                     std::to_string(c.direction) + " items " + std::to_string(c.items));
        // Each case starts from "IdleForward", so that an unchanged animation can be told from one
        // left over from the case before.
        grandma.SetupUpperAnim(true, 0);
        grandma.SetDirection(c.direction);
        grandma.SetupUpperAnim(c.standing, c.items);
        EXPECT_EQ(grandma.GetCurrentAnim(), c.anim ? c.anim : "IdleForward");
        EXPECT_TRUE(grandma.IsAnimPlaying());
    }
}

TEST_F(Helper, WithHerTheWaitressHasTwoMoreHandsAndSheShowsTheItemsBeyondTwo) {
    TYoz& yoz = Yoz();
    TYozHelper& grandma = Grandma();
    ECarryables const kinds[] = {kCarryTicket, kCarryDishes, kCarryFood, kCarryTicket};
    for (int n = 0; n < 4; ++n) {
        // The checks come before the pick-up, so n items are held here. The waitress keeps two:
        // with n = 3 the helper has one, and her items start at hand 2. Up to two items there is
        // nothing to point at, and the pointer is null.
        EXPECT_EQ(yoz.NumHelperHands(), std::max(0, n - 2));
        EXPECT_EQ(yoz.HelperHandStates(), n > 2 ? &yoz.mState.mHands[2] : nullptr);
        ASSERT_TRUE(yoz.PickupItem(kinds[n], n, -1)) << "item " << n;
    }
    EXPECT_EQ(yoz.NumHelperHands(), 2);
    EXPECT_EQ(grandma.GetCurrentAnim(), "TwoHandForward");
    // All four hands are full, so a fifth item is refused.
    EXPECT_FALSE(yoz.PickupItem(kCarryTicket, 9, -1));
    yoz.PrepareForDraw();
    EXPECT_EQ(grandma.GetItemsShown(), 2);
    // Three items are left, so the helper is down to 3 - 2 = 1. Her pose follows at once, without
    // an update in between.
    EXPECT_EQ(yoz.DropItem(kCarryTicket, 0, nullptr), 0);
    EXPECT_EQ(yoz.NumHelperHands(), 1);
    EXPECT_EQ(grandma.GetCurrentAnim(), "OneHandForward");

    // Four hands of her own and the helper's two; once the power is over she keeps them until
    // she holds no more than four, and the free hand is one she may use.
    yoz.Get4HandPower(0.5f);
    EXPECT_EQ(yoz.mState.mActiveHands, 6);
    // She draws four items herself now: the helper shows none of her three, then the fifth
    // and sixth.
    yoz.PrepareForDraw();
    EXPECT_EQ(grandma.GetItemsShown(), 0);
    EXPECT_EQ(grandma.GetCurrentAnim(), "IdleForward");
    // Three held and three more make six, which fills both the waitress's four hands and the
    // helper's two. The helper's share now starts at hand 4.
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(yoz.PickupItem(kCarryDishes, 10 + n, -1));
    }
    EXPECT_FALSE(yoz.PickupItem(kCarryDishes, 20, -1));
    EXPECT_EQ(yoz.HelperItemCount(), 2);
    EXPECT_EQ(yoz.HelperItemSlots(), &yoz.mState.mHands[4]);
    EXPECT_EQ(grandma.GetCurrentAnim(), "TwoHandForward");
    // One second is longer than the half second of the power, so the time left falls below zero.
    Step(yoz, 1.0f);
    EXPECT_LT(yoz.mState.mFourHandTime, 0);
    Step(yoz);
    // Taking the extra hands away now would lose items, so the count stays at six. UsableHands()
    // has already gone back to four, and that is the number to ask before giving her something
    // new.
    EXPECT_EQ(yoz.mState.mActiveHands, 6);
    EXPECT_EQ(yoz.UsableHands(), 4);
    yoz.DropItem(kCarryDishes, 10, nullptr);
    yoz.DropItem(kCarryDishes, 11, nullptr);
    yoz.DropItem(kCarryDishes, 12, nullptr);
    EXPECT_EQ(yoz.NumActiveHands(), 3);
    // Three items fit into four hands, so this update takes the extra ones away. The waitress
    // shows two items again and the helper the third.
    Step(yoz);
    EXPECT_EQ(yoz.mState.mActiveHands, 4);
    EXPECT_EQ(grandma.GetCurrentAnim(), "OneHandForward");
    EXPECT_LT(yoz.NumActiveHands(), yoz.UsableHands());
    EXPECT_TRUE(yoz.PickupItem(kCarryTicket, 30, -1));
    yoz.Reset();
    EXPECT_EQ(grandma.GetPosition().x, yoz.mState.mPosition.x + 35.0f);
}

// The table has to compare the items held with UsableHands() and not with the number in
// mActiveHands, which may still be the larger one of the power.
TEST_F(Helper, AfterTheFourHandPowerAThirdItemLeavesAHandFreeForTheCheck) {
    TGameData& world = World();
    TYoz& yoz = Yoz();
    TCustomerSettings::LoadCustomerColors();
    TCustomerSettings types;
    ASSERT_GT(types.GetNumTypes(), 0);
    std::vector<eCustomerColors> colours(2, kCustomerBlue);
    TCustomerDef def = types.CreateCustomerDefinition("villager");
    TParty party(900, 2, colours.data(), def, 0, -1);
    TTable* table = world.mTables.front();
    // The party lives on this test's stack while the table belongs to the level, which is taken
    // down later. The pointer is therefore cleared again at the end.
    table->mParty = &party;
    int seat = 0;
    // The chairs and the customers have to agree: chair 0 is marked as taken and the first
    // customer gets seat 0, then the same for 1.
    for (TCustomer* customer : party.mCustomers) {
        table->OccupyChair(seat, true);
        customer->mState.mSeat = seat++;
    }
    party.SetHeartLocation(table->GetHeartLocation(), false);
    party.mState.mState = kStateWantsCheck;
    // The moment after the power has run out: six hands still active and the time below zero. No
    // update runs before the visit to the table, so nothing brings the hands back to four.
    yoz.mState.mActiveHands = TYoz::kFourHands + 2;
    yoz.mState.mFourHandTime = -0.1f;
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(yoz.PickupItem(kCarryDishes, 50 + n, -1));
    }
    // Three of four usable hands are full. The fourth takes the check, and the party moves on to
    // paying.
    EXPECT_TRUE(table->ArrivedAtStation(&yoz, world.mScoreManager, nullptr, 0));
    EXPECT_EQ(party.GetState(), kStatePaying);
    table->mParty = nullptr;
}

TEST_F(Helper, HerRouteIsTheWaitressesEndingBesideItOrHigherWhereThatIsTaken) {
    TYoz& yoz = Yoz();
    TYozHelper& grandma = Grandma();
    // An open spot whose neighbour 35 px to the right is open, and the squares above that.
    TVec2 to;
    bool found = false;
    for (int y = 300; y < 560 && !found; y += 10) {
        for (int x = 100; x < 600 && !found; x += 10) {
            auto open = [](float px, float py) { return !TPathfinder::SpaceOccupied(TVec2(px, py)); };
            // Four squares above one another are needed at x + 35. With the first one blocked she
            // goes 20 px higher and then snaps one square further up, which is 30 px above the
            // spot.
            if (open(float(x), float(y)) && open(float(x + 35), float(y)) &&
                open(float(x + 35), float(y - 10)) && open(float(x + 35), float(y - 20)) &&
                open(float(x + 35), float(y - 30))) {
                to = TVec2(float(x), float(y));
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    // Plans a route without moving anyone: speed and time are zero and the returned position is
    // ignored. Planning may take several updates, so it gets up to a hundred.
    auto plan = [&](TPathfinder& path) {
        path.Start(yoz.mState.mPosition, to);
        TVec2 ignored;
        for (int i = 0; i < 100 && !path.IsDone(); ++i) {
            path.Update(yoz.mState.mPosition, &ignored, 0, 0);
        }
        ASSERT_TRUE(path.IsDone());
        ASSERT_FALSE(path.GetPoints().empty());
    };
    // Takes a point to its grid square and back, which gives the point a route would hold for that
    // square.
    auto square = [](TVec2 p) {
        TPoint s = TPathfinder::squareToPoint(TPathfinder::pointToIndex(At(p)));
        return TVec2(float(s.x), float(s.y));
    };
    // The lift is how far above the place beside the waitress her end point is sought: 20 px when
    // that place is taken.
    struct Case {
        bool blocked;
        float lift;
    };
    for (Case const& c : {Case{false, 0.0f}, Case{true, 20.0f}}) {
        SCOPED_TRACE(c.blocked ? "beside her taken" : "beside her open");
        TPathfinder path;
        plan(path);
        TVec2 end = path.GetDestPoint();
        TVec2 beside(end.x + 35.0f, end.y);
        TRect spot(int(beside.x), int(beside.y), int(beside.x), int(beside.y));
        if (c.blocked) {
            // The grid is static and shared by all pathfinders, so the spot is freed again at the
            // end of the round.
            TPathfinder::BlockRect(spot, 0, true);  // a piece of furniture there
        }
        grandma.Reset();
        grandma.FollowPath(path);
        EXPECT_TRUE(grandma.IsFollowing());
        // A reference, not a copy: the sizes checked after NewPathAvailable() are those of her
        // list at that moment.
        std::list<TVec2> const& points = grandma.GetPathfinder().GetPoints();
        ASSERT_EQ(points.size(), path.GetPoints().size() + 1);
        // Snapped to the nearest open square other than its own: the one above.
        TVec2 expected = square(TVec2(beside.x, beside.y - c.lift - 10.0f));
        EXPECT_EQ(points.back().x, expected.x);
        EXPECT_EQ(points.back().y, expected.y);
        // A new route: her end point goes, once.
        grandma.NewPathAvailable();
        EXPECT_FALSE(grandma.IsFollowing());
        EXPECT_EQ(points.size(), path.GetPoints().size());
        grandma.NewPathAvailable();
        EXPECT_EQ(points.size(), path.GetPoints().size());
        if (c.blocked) {
            TPathfinder::BlockRect(spot, 0, false);
        }
    }
    // A route not planned yet is not followed.
    TPathfinder unplanned;
    grandma.Reset();
    grandma.FollowPath(unplanned);
    EXPECT_FALSE(grandma.IsFollowing());
    EXPECT_TRUE(grandma.GetPathfinder().GetPoints().empty());
}

TEST_F(Helper, SheFollowsTheWaitressToEachTableAndStopsBesideHer) {
    TGameData& world = World();
    ASSERT_FALSE(world.mTables.empty());
    TYoz& yoz = Yoz();
    TYozHelper& grandma = Grandma();
    // Collected over the tables, since a single route may well be straight.
    bool anyTurned = false;
    for (TTable* table : world.mTables) {
        SCOPED_TRACE("table " + std::to_string(table->GetStationId()));
        TVec2 from = grandma.GetPosition();
        world.HandleStationClickEvent(0, table->GetStationId(), 0);
        bool followed = false, turned = false;
        int firstDirection = -1;
        TVec2 last = from;
        int steps = 0;
        // The limit of 4000 steps is about 67 seconds of play and ends the loop should she not
        // arrive.
        for (; steps < 4000; ++steps) {
            Step(yoz);
            TVec2 p = grandma.GetPosition();
            // She may not jump, not even when a new route starts: at a speed of 300 one step is at
            // most 5 px, with 0.01 allowed for rounding.
            EXPECT_LE(std::hypot(p.x - last.x, p.y - last.y), yoz.mState.mBaseSpeed * kStep + 0.01f);
            last = p;
            followed = followed || grandma.IsFollowing();
            if (p.x != from.x || p.y != from.y) {
                firstDirection = firstDirection < 0 ? grandma.GetDirection() : firstDirection;
                turned = turned || grandma.GetDirection() != firstDirection;
            }
            // IsDone() means that a route has been planned, not that it has been walked. The loop
            // therefore ends when the waitress has nowhere left to go and the helper's own route
            // is used up.
            if (yoz.GetDestinations().empty() && !grandma.GetPathfinder().IsDone()) {
                break;
            }
        }
        ASSERT_LT(steps, 4000);
        EXPECT_TRUE(followed);
        anyTurned = anyTurned || turned;
        // Beside her: 35 px to her right, 20 px up (her feet walk the grid), on a grid square.
        TVec2 her = yoz.mState.mPosition;
        TVec2 feet(grandma.GetPosition().x, grandma.GetPosition().y + 20.0f);
        EXPECT_FALSE(TPathfinder::SpaceOccupied(feet));
        // The same rule as in the route test, worked out from where the waitress really stands: 35
        // px to the right, 20 px higher if that is taken, then the square above.
        TVec2 beside(her.x + 35.0f, her.y);
        if (TPathfinder::SpaceOccupied(beside)) {
            beside.y -= 20.0f;
        }
        TVec2 above(beside.x, beside.y - 10.0f);
        if (!TPathfinder::SpaceOccupied(beside) && !TPathfinder::SpaceOccupied(above)) {
            TPoint s = TPathfinder::squareToPoint(TPathfinder::pointToIndex(At(above)));
            EXPECT_EQ(At(feet).x, s.x);
            EXPECT_EQ(At(feet).y, s.y);
        } else {
            // With one of these squares taken, the nearest open one depends on the furniture, so
            // just the distance is checked.
            EXPECT_LT(std::hypot(feet.x - beside.x, feet.y - beside.y), 40.0f);
        }
        EXPECT_EQ(grandma.GetCurrentAnim(), "IdleForward");
    }
    EXPECT_TRUE(anyTurned) << "she turns with the routes around the tables";
}

TEST_F(Helper, SheIdlesAfterFourStillSecondsAndAnItemRestartsTheWait) {
    TYozHelper& grandma = Grandma();
    grandma.Reset();
    float t = 0, ended = -1;
    while (t < 12.0f && grandma.GetDirection() != TYozHelper::kFacingIdle) {
        // Two clocks are moved by the same amount: Tick() lets the animation run to its end, and
        // Update() counts the wait after it.
        Tick(250);
        grandma.Update(0.25f, 300.0f, 0);
        t += 0.25f;
        if (ended < 0 && !grandma.IsAnimPlaying()) {
            ended = t;
        }
    }
    ASSERT_GT(ended, 0) << "\"IdleForward\" never ends";
    // The wait counts from the update that first finds the animation ended. If that is the one at
    // 1.0 s, it has counted 4.0 at 4.75 s and she idles one update later, at 5.0 s, which is 4.25
    // after 0.75. Exactly four seconds are not yet enough. Quarters are exact in a float, so the
    // sums can be compared directly.
    EXPECT_EQ(t - (ended - 0.25f), 4.25f);
    EXPECT_EQ(grandma.GetCurrentAnim().substr(0, 4), "Idle");
    EXPECT_EQ(grandma.GetIdleTime(), 0);
    // An item restarts the wait.
    for (int i = 0; i < 40 && grandma.IsAnimPlaying(); ++i) {
        Tick(250);
    }
    grandma.Update(2.0f, 300.0f, 0);
    EXPECT_EQ(grandma.GetIdleTime(), 2.0f);
    grandma.Update(0.5f, 300.0f, 1);
    EXPECT_EQ(grandma.GetIdleTime(), 0);
}

TEST_F(Helper, DressingAgainAfterLostTexturesKeepsWhatSheShows) {
    TYozHelper& grandma = Grandma();
    grandma.SetDirection(TYozHelper::kFacingRight);
    grandma.SetupUpperAnim(false, 1);
    Tick(100);
    // Held so that the old body stays alive and the new one cannot have the same address.
    boost::shared_ptr<TRamAnimation> before = grandma.GetDoll().GetBase();
    TYozHelperRefresh refresh(&grandma);
    // The task is run by hand here. It loads the clothes anew and has to bring back the animation
    // for her direction and her one item, not "IdleForward".
    EXPECT_TRUE(refresh.DoTask());
    EXPECT_NE(grandma.GetDoll().GetBase(), before);
    EXPECT_EQ(grandma.GetCurrentAnim(), "OneHandWalkSideways");
    EXPECT_TRUE(grandma.IsAnimPlaying());
    EXPECT_EQ(LayerFile(grandma, TPaperDoll::kTop), kDolls + "yoz_top16/top16.anm");
}

TEST_F(Helper, SheDrawsTheThirdAndFourthItemsAtHerHandsMirroredOnlyInPlace) {
    TYoz& yoz = Yoz();
    TYozHelper& grandma = Grandma();
    // With the 35 px added she stands at (400, 300).
    grandma.SetLocation(TVec2(365, 300));
    // The two tickets fill the waitress's own hands, so the dishes and the food are the helper's
    // first and second item.
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 0, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryTicket, 1, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryDishes, 2, -1));
    ASSERT_TRUE(yoz.PickupItem(kCarryFood, 3, 0));
    TYoz::THandState const& dishes = yoz.mState.mHands[2];
    TYoz::THandState const& food = yoz.mState.mHands[3];
    ASSERT_TRUE(dishes.mProp && food.mTray);
    for (int direction : {TYozHelper::kFacingDown, TYozHelper::kFacingLeft}) {
        SCOPED_TRACE("direction " + std::to_string(direction));
        grandma.SetDirection(direction);
        grandma.SetupUpperAnim(false, 2);
        Upload(grandma.GetDoll());
        TPoint hand1 = Anchor(grandma, "hand1"), hand2 = Anchor(grandma, "hand2");
        // Facing left the doll is mirrored about her position, so a hand 20 px to the right of x =
        // 400 is drawn at 380. The items move with the hand, but their pictures are not turned
        // over.
        float sign = direction == TYozHelper::kFacingLeft ? -1.0f : 1.0f;
        TVec2 at = grandma.GetPosition();
        TVec2 first(at.x + sign * float(hand1.x), at.y + float(hand1.y));
        TVec2 second(at.x + sign * float(hand2.x), at.y + float(hand2.y));
        TVec2 p;
        ASSERT_TRUE(grandma.ItemPoint(0, &p));
        EXPECT_EQ(p.x, first.x);
        EXPECT_EQ(p.y, first.y);
        ASSERT_TRUE(grandma.ItemPoint(1, &p));
        EXPECT_EQ(p.x, second.x);

        // Hands the third and fourth item to the helper. SetItems(0, nullptr) below takes them
        // away again for the frames without them.
        yoz.PrepareForDraw();
        TFrame shown = Drawn([&] { grandma.Draw(); },
                             direction == TYozHelper::kFacingLeft ? "helper_items_left.png"
                                                                  : "helper_items.png");
        grandma.SetItems(0, nullptr);
        TFrame bare = Drawn([&] { grandma.Draw(); });
        // The same as the doll with the dish picture as it is and the numbered tray.
        TFrame byHand = Drawn([&] {
            grandma.Draw();
            dishes.mProp->DrawSprite(first.x, first.y, 1.0f, 1.0f, 0.0f, 0);
            food.mTray->Draw(second, food.mParam + 1, false, food.mExtra);
        });
        // A counter-check: with the dish picture mirrored the frame must differ, which shows that
        // the exact comparison can tell the two apart.
        TFrame mirrored = Drawn([&] {
            grandma.Draw();
            dishes.mProp->DrawSprite(first.x, first.y, 1.0f, 1.0f, 0.0f, TDrawSpec::kMirrorX);
            food.mTray->Draw(second, food.mParam + 1, false, food.mExtra);
        });
        EXPECT_GT(Differing(shown, bare), 200);
        EXPECT_EQ(Differing(shown, byHand), 0);
        EXPECT_GT(Differing(shown, mirrored), 0);
    }
    // The doll herself is mirrored facing left.
    grandma.SetItems(0, nullptr);
    grandma.SetDirection(TYozHelper::kFacingRight);
    TFrame right = Drawn([&] { grandma.Draw(); });
    grandma.SetDirection(TYozHelper::kFacingLeft);
    TFrame left = Drawn([&] { grandma.Draw(); });
    EXPECT_GT(Differing(right, left), 50);
}

}  // namespace
