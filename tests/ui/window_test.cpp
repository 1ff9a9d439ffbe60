/*
 * Checks how windows are linked, hit, sent events, animated and placed. Most tests build a small
 * tree under mScreen with Child, or add modal windows with Push, then drive it with Send and
 * compare the lines that the probes wrote to a shared log. Take returns that log and empties it,
 * so a bare Take before a Send throws away what the setup wrote. Animation tests move mTimer by
 * hand and then send an idle event, which is when due tasks run. Placement tests instead turn a
 * Lua table into a style, pass it to Init and read back the rectangle.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include "lua/lua_table.h"
#include "ui/window_style.h"
#include "window_fixture.h"

using qztest::TListenerProbe;
using qztest::TLog;
using qztest::TModalProbe;
using qztest::TProbe;

namespace {

// Answers false to OnNewParent, which makes AdoptChild fail and undo the link.
class TRefusingWindow : public TWindow {
public:
    bool OnNewParent() override { return false; }
};

// Copies the child list, front to back, into a vector that can be compared with an expected order.
std::vector<TWindow*> Children(TWindow* w) {
    return std::vector<TWindow*>(w->GetChildren().begin(), w->GetChildren().end());
}

}  // namespace

class WindowTreeTest : public qztest::WindowTest {};

TEST_F(WindowTreeTest, AdoptionPutsNewChildrenInFrontAndKeepsKnownOnesInPlace) {
    TWindow parent;
    TWindow* a = new TWindow();
    TWindow* b = new TWindow();
    EXPECT_TRUE(parent.AdoptChild(a, false));
    EXPECT_TRUE(parent.AdoptChild(b, true));
    // The window a is a child already, so this call succeeds but moves nothing. Were it put in
    // front again, the order would be a, b.
    EXPECT_TRUE(parent.AdoptChild(a, false));
    EXPECT_EQ(Children(&parent), (std::vector<TWindow*>{b, a}));
    EXPECT_EQ(a->GetParent(), &parent);

    // A refused adoption leaves the child out of the list and without parent.
    TRefusingWindow refusing;
    // The size is set before the refused adoption so that the width check below can show that the
    // refusal leaves it alone.
    refusing.SetWindowSize(30, 20);
    EXPECT_FALSE(parent.AdoptChild(&refusing, true));
    EXPECT_EQ(refusing.GetParent(), nullptr);
    EXPECT_EQ(Children(&parent), (std::vector<TWindow*>{b, a}));
    EXPECT_EQ(refusing.GetWindowWidth(), 30u);

    // A window hangs in one list only: adopting it elsewhere takes it from the first parent.
    TWindow other;
    other.AdoptChild(a, false);
    EXPECT_EQ(Children(&parent), (std::vector<TWindow*>{b}));
    EXPECT_EQ(a->GetParent(), &other);
}

TEST_F(WindowTreeTest, GetChildWindowSearchesDepthFirstFrontFirst) {
    TWindow root;
    root.SetName("root");
    TWindow* back = new TWindow();
    back->SetName("back");
    TWindow* deep = new TWindow();
    deep->SetName("x");
    back->AdoptChild(deep, false);
    root.AdoptChild(back, false);
    TWindow* front = new TWindow();
    front->SetName("front");
    TWindow* shallow = new TWindow();
    shallow->SetName("x");
    front->AdoptChild(shallow, false);
    // Both windows called "x" are two levels below root. The one under front is found first
    // because front was adopted last and so lies before back in the list.
    root.AdoptChild(front, false);

    // The second argument is how many levels below the start are searched: 0 looks at root alone,
    // 1 adds its children, and -1 sets no limit.
    EXPECT_EQ(root.GetChildWindow("root", 0), &root);
    EXPECT_EQ(root.GetChildWindow("front", 0), nullptr);
    EXPECT_EQ(root.GetChildWindow("front", 1), front);
    EXPECT_EQ(root.GetChildWindow("x", 1), nullptr);
    EXPECT_EQ(root.GetChildWindow("x", -1), shallow);
    EXPECT_EQ(back->GetChildWindow("x", -1), deep);
    EXPECT_EQ(root.GetChildWindow("nobody", -1), nullptr);
}

TEST_F(WindowTreeTest, SetWindowDepthMovesWithinTheParent) {
    // The order gives the old indices after the move, front to back: sending c to the top of a, b,
    // c gives 2, 0, 1. Moving the front window up or the back one down changes nothing.
    struct Case {
        TWindow::EDepth depth;
        int moved;  // index of the window moved in a, b, c (front to back)
        std::vector<int> order;
    } const cases[] = {
        {TWindow::kDepthTop, 2, {2, 0, 1}},    {TWindow::kDepthBottom, 0, {1, 2, 0}},
        {TWindow::kDepthUp, 1, {1, 0, 2}},     {TWindow::kDepthUp, 0, {0, 1, 2}},
        {TWindow::kDepthDown, 1, {0, 2, 1}},   {TWindow::kDepthDown, 2, {0, 1, 2}},
    };
    for (Case const& c : cases) {
        TWindow parent;
        TWindow* w[3];
        // Adopted from last to first, because each new child goes in front; w[0] thus ends up as
        // the front window.
        for (int i = 2; i >= 0; --i) {
            w[i] = new TWindow();
            parent.AdoptChild(w[i], false);
        }
        w[c.moved]->SetWindowDepth(c.depth);
        std::vector<TWindow*> expected;
        for (int i : c.order) {
            expected.push_back(w[i]);
        }
        EXPECT_EQ(Children(&parent), expected) << "depth " << c.depth << " on " << c.moved;
    }
}

TEST_F(WindowTreeTest, HitTestsAreHalfOpenAndSkipHiddenSubtrees) {
    // The window covers x from 100 to 149 and y from 100 to 139, so (149, 139) hits it while x =
    // 150 or y = 140 falls through to the screen. The inner window covers 110 to 119 both ways.
    TProbe* a = Child(mScreen, "a", 100, 100, 50, 40);
    TProbe* inner = Child(a, "inner", 10, 10, 10, 10);
    TProbe* hidden = Child(mScreen, "hidden", 300, 300, 50, 50);
    Child(hidden, "below", 0, 0, 50, 50);
    hidden->SetFlags(0);

    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(100, 100), -1), a);
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(149, 139), -1), a);
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(150, 120), -1), mScreen);
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(120, 140), -1), mScreen);
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(115, 115), -1), inner);
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(120, 120), -1), a);
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(310, 310), -1), mScreen);
    // The depth runs out while a child is still hit.
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(115, 115), 2), nullptr);
    // The depth counts the windows on the path, the start included: the screen, a and inner make
    // 3, so 3 is the least that reaches inner.
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(115, 115), 3), inner);
    EXPECT_EQ(mScreen->ChildWindowFromPoint(TPoint(115, 115), 0), nullptr);

    EXPECT_TRUE(inner->IsEnabled());
    // The window "below" keeps its own flags; it counts as disabled because its parent is.
    EXPECT_FALSE(hidden->GetChildWindow("below", 1)->IsEnabled());
    TWindow loose;
    EXPECT_FALSE(loose.IsEnabled());
}

TEST_F(WindowTreeTest, SetFlagsReplacesOnlyTheHighByte) {
    TModalWindow modal;
    // These two flags must survive each SetFlags call. Of 0x12345678 only bits 8 to 15 are taken,
    // which gives 0x5600; the bits above and below them are ignored.
    unsigned const kept = TWindow::kWindowModal | TWindow::kWindowFocusable;
    modal.SetFlags(0x12345678);
    EXPECT_EQ(modal.GetFlags(), 0x5600u | kept);
    modal.SetFlags(TWindow::kWindowEnabled);
    EXPECT_EQ(modal.GetFlags(), TWindow::kWindowEnabled | kept);
}

TEST_F(WindowTreeTest, GeometryConvertsBetweenClientParentAndScreen) {
    // Positions add up along the parents: b starts at 100 + 10, 50 + 20 on the screen, and its
    // point (1, 2) lies at (111, 72). ClientToParent adds only b's own offset, giving (11, 22).
    TProbe* a = Child(mScreen, "a", 100, 50, 200, 100);
    TProbe* b = Child(a, "b", 10, 20, 30, 40);
    TRect rect;
    b->GetWindowRect(&rect);
    EXPECT_EQ(qztest::RectText(rect), "110,70,140,110");
    b->GetClientRect(&rect);
    EXPECT_EQ(qztest::RectText(rect), "0,0,30,40");
    TPoint p(1, 2);
    b->ClientToScreen(&p);
    EXPECT_EQ(qztest::PointText(p), "111,72");
    b->ScreenToClient(&p);
    EXPECT_EQ(qztest::PointText(p), "1,2");
    b->ClientToParent(&p);
    EXPECT_EQ(qztest::PointText(p), "11,22");

    // Fitting grows to the children, never shrinks.
    Child(b, "c", 25, 5, 20, 50);
    // The child reaches 25 + 20 = 45 across and 5 + 50 = 55 down, beyond b's 30 by 40. In a, the
    // grown b reaches only 55 by 75, so a keeps its 200 by 100.
    b->FitToChildren();
    EXPECT_EQ(b->GetWindowWidth(), 45u);
    EXPECT_EQ(b->GetWindowHeight(), 55u);
    a->FitToChildren();
    EXPECT_EQ(a->GetWindowWidth(), 200u);
    EXPECT_EQ(a->GetWindowHeight(), 100u);
}

TEST_F(WindowTreeTest, ClassIdentityAndCreationById) {
    TWindow* made = TWindow::CreateFromId(TWindow::ClassId());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetTypeName(), "TWindow");
    delete made;
    EXPECT_EQ(TWindow::CreateFromId(TModalWindow::ClassId()), nullptr);
    EXPECT_EQ(TWindow::CreateFromId(TScreen::ClassId()), nullptr);
    EXPECT_EQ(TWindow::CreateFromId(0), nullptr);

    TDialog dialog;
    EXPECT_TRUE(dialog.IsKindOf(TDialog::ClassId()));
    EXPECT_TRUE(dialog.IsKindOf(TModalWindow::ClassId()));
    EXPECT_TRUE(dialog.IsKindOf(TWindow::ClassId()));
    EXPECT_FALSE(dialog.IsKindOf(TScreen::ClassId()));
    EXPECT_TRUE(mScreen->IsKindOf(TModalWindow::ClassId()));
    EXPECT_STREQ(mScreen->GetTypeName(), "TScreen");
    EXPECT_EQ(TWindow::GetCast<TModalWindow>(&dialog), &dialog);
    TWindow plain;
    EXPECT_EQ(TWindow::GetCast<TModalWindow>(&plain), nullptr);
    EXPECT_EQ(TWindow::GetCast<TModalWindow>(nullptr), nullptr);
    // Ids count up by one with each window built, so no other window may be created between plain
    // and the temporary one.
    EXPECT_EQ(plain.GetId() + 1, TWindow().GetId());
}

class WindowEventTest : public qztest::WindowTest {};

// A click that nobody handles goes behind to the deepest window of the sibling under it, in
// that window's coordinates, and on up the parents to the modal window.
TEST_F(WindowEventTest, UnhandledClicksBubbleToTheSiblingBehindThenUp) {
    TProbe* back = Child(mScreen, "back", 0, 0, 300, 300);
    TProbe* backInner = Child(back, "backInner", 40, 40, 100, 100);
    TProbe* front = Child(mScreen, "front", 50, 50, 100, 100);
    TProbe* top = Child(front, "top", 10, 10, 20, 20);
    (void)backInner;
    (void)top;
    Take();
    // The same point in each window's own coordinates: top starts at (60, 60) and sees 5,5; front
    // starts at (50, 50) and sees 15,15; backInner starts at (40, 40) and sees 25,25; back starts
    // at the origin.
    Send(TEvent::kMouseDown, 65, 65);
    EXPECT_EQ(Take(), (TLog{"top down 5,5", "front down 15,15", "backInner down 25,25",
                            "back down 65,65"}));

    // Handled at the sibling: the parent never sees it.
    back->mHandles.insert(TEvent::kMouseUp);
    Send(TEvent::kMouseUp, 65, 65);
    EXPECT_EQ(Take(), (TLog{"top up 5,5", "front up 15,15", "backInner up 25,25",
                            "back up 65,65"}));
}

TEST_F(WindowEventTest, AClickMakesTheNearestFocusableWindowTheFocusHandledOrNot) {
    TModalProbe* dialog = Push("dialog", 0, 0, 400, 400);
    TProbe* panel = Child(dialog, "panel", 0, 0, 200, 200);
    TProbe* button = Child(panel, "button", 10, 10, 50, 50);
    button->mHandles.insert(TEvent::kMouseDown);
    // Focus is cleared first so that the click causes a real change, logged as coming from none.
    // The button handles the click, yet focus goes past it and the panel to the dialog.
    mManager->SetFocus(nullptr);
    Take();
    Send(TEvent::kMouseDown, 20, 20);
    EXPECT_EQ(mManager->GetFocus(), dialog);
    EXPECT_EQ(Take(), (TLog{"button down 10,10", "dialog focus from none"}));
    (void)panel;
}

TEST_F(WindowEventTest, UnhandledMouseUpAndKeysAtTheModalWindowPostPressAnyKey) {
    TModalProbe* dialog = Push("dialog", 0, 0, 400, 400);
    TListenerProbe* listener = new TListenerProbe(&mLog, "listener");
    listener->mTakes.insert(TMessage::kPressAnyKey);
    mManager->AdoptMessageListener(listener);
    Take();
    Send(TEvent::kMouseUp, 5, 5);
    Send(TEvent::kKeyDown, 5, 5, 'q', TEvent::kShift);
    // An unhandled mouse-down posts no message; it only sets the focus, and that is logged even
    // though the dialog had it already.
    Send(TEvent::kMouseDown, 5, 5);
    EXPECT_EQ(Take(), (TLog{"dialog up 5,5", "listener message 4 mouse:up", "dialog key q 1",
                            "listener message 4 raw:q", "dialog down 5,5",
                            "dialog focus from dialog"}));

    // With "overlaymouse" set the window posts nothing; the manager posts "mouse:up" for an
    // unhandled mouse-up it routed itself.
    TPlatform::SetConfig(TPlatform::kOverlayWindowMouseEvents, "1");
    // In either setting the mouse-up gives one message, not two, since the window and the manager
    // do not both post it. The key now gives none.
    Send(TEvent::kMouseUp, 5, 5);
    Send(TEvent::kKeyDown, 5, 5, 'q', 0);
    EXPECT_EQ(Take(), (TLog{"dialog up 5,5", "listener message 4 mouse:up", "dialog key q 0"}));
    (void)dialog;
}

TEST_F(WindowEventTest, HandlersGetTheirArguments) {
    TProbe* w = Child(mScreen, "w", 0, 0, 100, 100);
    // Key and character events go to the focused window, so w needs the focus before they are
    // sent.
    mManager->SetFocus(w);
    Take();
    Send(TEvent::kExtendedMouse, 7, 8, TEvent::kWheelVerticalDown);
    Send(TEvent::kMouseHover, 7, 8);
    Send(TEvent::kKeyUp, 7, 8, 'k');
    Send(TEvent::kChar, 7, 8, 'z');
    // A Unicode character that is one byte is offered to OnChar as well; a longer one is not.
    Send(TEvent::kUnicodeChar, 7, 8, 'a');
    // 0xE9 takes two bytes in UTF-8, C3 A9, so only the UTF-8 handler sees it, while 'a' is one
    // byte and reaches OnChar too, as 97.
    Send(TEvent::kUnicodeChar, 7, 8, 0xE9);
    EXPECT_EQ(Take(), (TLog{"w ext7 7,8", "w hover 7,8", "w keyup k", "w char 122", "w utf8 a",
                            "w char 97", "w utf8 \xC3\xA9"}));
}

class WindowAnimTest : public qztest::WindowTest {};

TEST_F(WindowAnimTest, AnimationsRunOnTheModalWindowsTasksAndClock) {
    TModalProbe* dialog = Push("dialog", 0, 0, 100, 100);
    TProbe* w = Child(dialog, "w", 0, 0, 10, 10);
    w->StartWindowAnimation(50, true, true, false);
    Take();
    // One unit short of the period of 50, so the idle event must run nothing; the next single unit
    // makes the task due.
    mTimer.Advance(49);
    Send(TEvent::kIdle);
    EXPECT_EQ(Take(), (TLog{}));
    mTimer.Advance(1);
    Send(TEvent::kIdle);
    EXPECT_EQ(Take(), (TLog{"w animate"}));

    // Covered by another modal window, the clock stands still.
    TModalProbe* cover = Push("cover", 0, 0, 10, 10);
    // These 500 units do not count for the dialog. Its clock still stands at 50 after the cover is
    // popped, so the next run comes only after 50 more.
    mTimer.Advance(500);
    Send(TEvent::kIdle);
    mManager->PopModal("cover");
    Send(TEvent::kIdle);
    TLog log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "w animate"), 0);
    mTimer.Advance(50);
    Send(TEvent::kIdle);
    log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "w animate"), 1);

    // A stopped animation never runs again; the task list drops it.
    w->StopWindowAnimation();
    mTimer.Advance(200);
    Send(TEvent::kIdle);
    log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "w animate"), 0);
    (void)cover;
}

TEST_F(WindowAnimTest, AnimationEndsWhenTheWindowSaysSoAndNeedsAModalWindow) {
    TProbe* w = Child(mScreen, "w", 0, 0, 10, 10);
    // The probe lets its animation run twice and then ends it, so four full periods must give two
    // runs.
    w->mAnimations = 2;
    w->StartWindowAnimation(10, true, true, false);
    for (int i = 0; i < 4; ++i) {
        mTimer.Advance(10);
        Send(TEvent::kIdle);
    }
    TLog log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "w animate"), 2);
    // The ended task is gone; a new one is made on demand.
    TWindowAnim* second = w->GetWindowAnim();
    EXPECT_NE(second, nullptr);

    testing::internal::CaptureStderr();
    // This probe has no parent and so no modal window above it to hold the task: GetWindowAnim
    // gives null, and starting an animation only reports the problem.
    TProbe loose(&mLog, "loose");
    EXPECT_EQ(loose.GetWindowAnim(), nullptr);
    loose.StartWindowAnimation(10, true, true, false);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no modal window"), std::string::npos);
}

class WindowStyleTest : public qztest::WindowTest {
protected:
    // The window placed from a style table in a 640 x 480 parent.
    TRect Place(char const* table) {
        lua_State* L = Script()->GetState();
        EXPECT_EQ(luaL_dostring(L, (std::string("return ") + table).c_str()), 0);
        TLuaTable handle(L);
        TWindowStyle style(&handle);
        TWindow* w = new TWindow();
        // Adopted before Init, because the codes in the style are worked out from the parent's
        // size.
        mScreen->AdoptChild(w, false);
        w->Init(style);
        TRect rect;
        w->GetWindowRect(&rect);
        // Taken out of the screen before it is deleted, so that each call starts from the same
        // tree. The rectangle has been read by then.
        mScreen->OrphanChild(w);
        delete w;
        return rect;
    }
};

TEST_F(WindowStyleTest, PositionAndExtentCodesResolveInTheParent) {
    // Centring: 80000 with w = 100 gives (640 - 100) / 2 = 270. From the far edge: 160000 - 10
    // means 630, and align = 2 puts the window's right side there, so it starts at 580. A bare x =
    // -10 also counts from the far edge, but with align = 0 it stays -10. An extent of 160000 from
    // x = 20 runs to 640, and w = -40 extends left from 100 to 60.
    struct Case {
        char const* style;
        char const* rect;
    } const cases[] = {
        {"{x = 80000, w = 100, h = 10}", "270,0,370,10"},
        {"{x = 160000 - 10, align = 2, w = 50, h = 10}", "580,0,630,10"},
        {"{x = -10, w = 50, h = 10}", "630,0,680,10"},
        {"{x = 20, w = 160000, h = 10}", "20,0,640,10"},
        {"{x = 80000 + 10, w = 160000 - 20, h = 10}", "20,0,620,10"},
        {"{x = 80000 - 10, w = 160000 - 20, h = 10}", "0,0,600,10"},
        {"{x = 100, align = 1, w = 50, h = 10}", "75,0,125,10"},
        {"{x = -10, align = 0, w = 50, h = 10}", "-10,0,40,10"},
        {"{x = 100, w = -40, h = 10}", "60,0,100,10"},
        {"{x = 10, y = 160000 - 5, align = 8, w = 10, h = 20}", "10,455,20,475"},
        {"{y = 80000, w = 10, h = 100}", "0,190,10,290"},
        {"{x = 10.9, y = -0.9, w = 30.5, h = 40.99}", "10,0,40,40"},
        // Codes that need the parent but give a window of width 0 change nothing.
        {"{x = 80000, w = 0, h = 10}", "0,0,0,0"},
        // A relative extent beyond the parent's far edge gives an empty window.
        {"{x = 700, w = 160000, h = 10}", "700,0,700,10"},
        // Absurd codes are held within range rather than overflowing.
        {"{x = 1e12, w = 1e12, h = 10}", "2147483647,0,2147483647,10"},
    };
    for (Case const& c : cases) {
        // The text gives left, top, right and bottom, so the case with 1e12 also shows that the
        // right edge stops at the largest int instead of wrapping round.
        EXPECT_EQ(qztest::RectText(Place(c.style)), c.rect) << c.style;
    }
}

TEST_F(WindowStyleTest, SecondPlacementCompletesOnlyWhatIsStillZero) {
    lua_State* L = Script()->GetState();
    ASSERT_EQ(luaL_dostring(L, "return {name = 'box', x = 80000, y = 30, w = 100, fit = true}"),
              0);
    TLuaTable handle(L);
    TWindowStyle style(&handle);
    TWindow* w = new TWindow();
    TWindow holder;  // a parent 0 wide: centring waits
    holder.AdoptChild(w, false);
    // The name is taken at once, but no part of the rectangle is: y = 30 and w = 100 are plain
    // numbers, yet they wait along with the centring.
    w->Init(style);
    EXPECT_EQ(w->GetName(), str("box"));
    TRect rect;
    w->GetWindowRect(&rect);
    EXPECT_EQ(qztest::RectText(rect), "0,0,0,0");

    holder.OrphanChild(w);
    mScreen->AdoptChild(w, false);
    Child(w, "kid", 5, 5, 20, 60);
    // The child makes the box 5 + 20 = 25 wide and 5 + 60 = 65 high. The left edge is still
    // centred with the style's width of 100, (640 - 100) / 2 = 270, not with the fitted 25, so the
    // right edge is 295.
    w->PostChildrenInit(style);
    w->GetWindowRect(&rect);
    // Fitted to the child first (25 x 65), so the width code no longer applies.
    EXPECT_EQ(qztest::RectText(rect), "270,30,295,95");
}

TEST(WindowFixSize, WithoutParentOnlyTheAlignmentApplies) {
    TWindow w;
    // Centring takes off half the extent, 100 - 20 = 80, and far alignment all of it, 100 - 40 =
    // 60; a zero extent moves nothing. The half is a whole number: 41 / 2 is 20, so -5 becomes
    // -25. A position of 40000 is not shifted by centring.
    struct Case {
        int pos, ext;
        bool centre, far;
        int wantPos, wantExt;
    } const cases[] = {
        {100, 40, true, false, 80, 40},   {100, 40, false, true, 60, 40},
        {100, 0, true, false, 100, 0},    {100, 0, false, true, 100, 0},
        {40000, 40, true, false, 40000, 40}, {160000, 40, false, true, 159960, 40},
        {-5, 41, true, false, -25, 41},
    };
    for (Case const& c : cases) {
        int pos = c.pos;
        int ext = c.ext;
        // Both values are passed by pointer and changed in place, hence the copies of the constant
        // case.
        w.FixSize(&pos, &ext, &TWindow::GetWindowWidth, c.centre, c.far, true);
        EXPECT_EQ(pos, c.wantPos) << c.pos << " " << c.ext;
        EXPECT_EQ(ext, c.wantExt) << c.pos << " " << c.ext;
    }
}

TEST_F(WindowTreeTest, DestroyingChildrenIsDeferredToTheNextEvent) {
    TProbe* a = Child(mScreen, "a", 0, 0, 10, 10);
    Child(a, "a1", 0, 0, 5, 5);
    Child(mScreen, "b", 0, 0, 10, 10);
    Take();
    mScreen->DestroyAllChildren();
    EXPECT_TRUE(mScreen->GetChildren().empty());
    EXPECT_EQ(Take(), (TLog{}));
    // The key-up is sent only to bring on the deletion. The front child b goes first, then a,
    // whose own line comes before that of its child.
    Send(TEvent::kKeyUp, 0, 0, 'x');
    EXPECT_EQ(Take(), (TLog{"b deleted", "a deleted", "a1 deleted"}));
}

TEST_F(WindowTreeTest, ADeletedWindowLeavesNoFocusCaptureOrOpaqueCoverBehind) {
    TModalProbe* dialog = Push("dialog", 0, 0, 200, 100);
    TProbe* cover = Child(dialog, "cover", 0, 0, 200, 100);
    // The cover fills the whole dialog, and marking it opaque makes the dialog count as opaque
    // too.
    cover->SetFlags(cover->GetFlags() | TWindow::kWindowOpaque);
    EXPECT_TRUE(dialog->GetFlags() & TWindow::kWindowOpaque);
    mManager->SetFocus(cover);
    mManager->AddMouseListener(cover);
    dialog->SetDefaultFocus(cover);
    // Opacity is checked between orphaning and deletion, as leaving the parent is enough to end
    // it. The focus, the mouse listening and the default focus are checked once the window is
    // deleted.
    dialog->OrphanChild(cover);
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kWindowOpaque);
    delete cover;
    EXPECT_EQ(mManager->GetFocus(), nullptr);
    EXPECT_FALSE(mManager->IsMouseListener(cover));
    EXPECT_EQ(dialog->GetDefaultFocus(), nullptr);
}
