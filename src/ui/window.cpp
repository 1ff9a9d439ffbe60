/*
 * Implements a tree of windows: ownership, placement, hit testing, event and message routing,
 * drawing and animation. A window's rectangle is relative to its parent, so screen positions are
 * summed up the parent chain and points are converted at each step down or up the tree. Placement
 * runs twice, in Init and again in PostChildrenInit, and the second pass fills in what the first
 * had to leave open. Unhandled events and messages climb towards the nearest modal window, which
 * also supplies the task list for animations and is told which windows cover it. Tree and geometry
 * changes ask the window manager for a redraw when there is one.
 */
#include "ui/window.h"

#include <algorithm>
#include <climits>
#include <map>

#include "base/debug.h"
#include "files/asset.h"
#include "graphics/renderer.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// Shared by all windows and raised by each constructor, so ids follow creation order, starting at
// 0.
unsigned int sWindowId = 0;

// Position codes: up to kPlainMax plain pixels, up to kCentreMax an offset from centring,
// above it an offset from the far edge. Extent codes up to kFixedMax are pixels; above it
// kFar - ext is taken off the space up to the far edge.
int const kPlainMax = 40000;
int const kCentreMax = 106666;
int const kCentre = 80000;
int const kFixedMax = 80000;
int const kFar = 160000;

// The map is built on the first call, so a class can register during static initialisation
// whatever order the source files are initialised in.
std::map<int, TWindowFactory>& Factories() {
    static std::map<int, TWindowFactory> sFactories;
    return sFactories;
}

// The right and bottom edges are outside: a rectangle from 10 to 20 holds 10 but not 20, so two
// windows that touch never both claim a point. An empty rectangle holds nothing.
bool Contains(TRect const& rect, TPoint const& point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Tells HandleEvent which events carry a point that has to be converted when the event moves to
// another window.
bool IsMouseEvent(int type) {
    return type == TEvent::kMouseDown || type == TEvent::kExtendedMouse ||
           type == TEvent::kMouseUp || type == TEvent::kMouseMove || type == TEvent::kMouseHover;
}

// With "overlaymouse" set, the window manager posts "mouse:up" itself and no key is posted.
bool OverlayMouseEvents() {
    return TPlatform::GetConfig(TPlatform::kOverlayWindowMouseEvents, "").to_int() != 0;
}

// Rectangle arithmetic wraps instead of overflowing, whatever sizes a style asked for.
int Add(int a, int b) { return int(unsigned(a) + unsigned(b)); }
// Undoes Add even after a wrap: with left at INT_MAX - 10 and a width of 100 the right edge wraps
// to a negative number, yet right minus left still gives 100.
int Sub(int a, int b) { return int(unsigned(a) - unsigned(b)); }

// FixSize calculates in long long and the renderer's clip edges are unsigned, so both can exceed
// int. Saturating keeps a huge right edge at INT_MAX, where a plain cast could make it negative.
int Clamp(long long value) {
    return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// A position for a fixed extent.
long long ResolveFixed(long long pos, long long ext, long long parent, bool alignGiven) {
    // In a parent 800 wide, code 159790 gives 800 - 160000 + 159790 = 590, so a window 200 wide
    // ends 10 short of the far edge.
    if (pos > kCentreMax) {
        return parent - kFar + pos;
    }
    // Code 80000 centres exactly: extent 200 in a parent of 800 gives 0 + 400 - 100 = 300. Code
    // 80010 would give 310.
    if (pos > kPlainMax) {
        return pos - kCentre + parent / 2 - ext / 2;
    }
    // Without an alignment, -50 in a parent of 800 means 750. With one, the number stays as it is,
    // because the alignment shift in FixSize may itself have made it negative.
    if (!alignGiven && pos < 0) {
        return parent + pos;
    }
    return pos;
}

// A centre-relative or far-relative position as an offset for the margin rule.
long long RelativeOffset(long long pos, long long parent) {
    return pos <= kCentreMax ? pos - kCentre : parent - kFar + pos;
}

// The window spans the parent less (kFar - ext) and twice the offset, on the offset's side.
void ApplyMargin(long long* pos, long long* ext, long long parent) {
    // With parent 800 and extent code 160000, an offset of 10 gives position 20 and extent 780,
    // and an offset of -10 gives position 0 and extent 780. The gap is on the near side for a
    // positive offset and on the far side for a negative one.
    long long off = *pos;
    if (off < 0) {
        *ext = parent + *ext - kFar + 2 * off;
        *pos = 0;
    } else {
        *ext = parent + *ext - kFar - 2 * off;
        *pos = 2 * off;
    }
}

}  // namespace

// A null factory is stored like any other; CreateFromId treats it the same as an unknown id.
int qzNewWindowClassId(TWindowFactory factory) {
    int id = qzNewClassId();
    Factories()[id] = factory;
    return id;
}

TWindow* TWindowDynamicCreate() { return new TWindow(); }

// The link between window and task runs both ways, and whichever goes first clears the other's
// pointer. Here the task goes first, so the window can make a new one later.
TWindowAnim::~TWindowAnim() {
    if (mWindow) {
        mWindow->mWindowAnim = nullptr;
    }
}

// A detached task returns false, which ends it on its next run.
bool TWindowAnim::Animate() { return mWindow ? mWindow->OnTaskAnimate() : false; }

TWindow::TWindow()
    : mParent(nullptr), mFlags(kWindowEnabled), mId(sWindowId++), mWindowAnim(nullptr) {}

// Needs the windows above to be still alive, because ParentModal walks through them. The parent's
// child list is not touched, so a window with a parent has to be orphaned before it is deleted.
TWindow::~TWindow() {
    // Done first so that the task, which lives on in the modal window's list, cannot call into a
    // destroyed window.
    StopWindowAnimation();
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager) {
        manager->InvalidateScreen();
    }
    if (TModalWindow* modal = ParentModal()) {
        modal->SetOpaqueChild(this, false);
    }
    // Each child's destructor walks up through this window, whose fields are still valid here. If
    // this is the modal window itself, virtual calls already resolve to TWindow, so the cast in
    // ParentModal gives null and no child calls into the destroyed derived part.
    for (TWindow* child : mChildren) {
        delete child;
    }
    mChildren.clear();
    if (manager) {
        manager->OnDestroyWindow(this);
    }
}

// The class is registered on the first call and keeps that id. CreateFromId can find a class only
// after its ClassId has run once.
int TWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TWindowDynamicCreate);
    return sId;
}

TWindow* TWindow::CreateFromId(int id) {
    auto found = Factories().find(id);
    if (found == Factories().end() || !found->second) {
        return nullptr;
    }
    return found->second();
}

char const* TWindow::GetTypeName() { return "TWindow"; }
// Matches just this class. GetCast relies on it, so a derived class has to override it and also
// accept its base's id for casts to the base to succeed.
bool TWindow::IsKindOf(int id) { return id == ClassId(); }
bool TWindow::OnNewParent() { return true; }

void TWindow::Init(TWindowStyle& style) {
    mName = style.GetString("name", "");
    SizeAndPositionFromStyle(style);
}

// Fitting comes before placing because centred and far-relative positions depend on the window's
// own extent, which may be unknown until the children exist.
void TWindow::PostChildrenInit(TWindowStyle& style) {
    if (style.GetBool("fit", false)) {
        FitToChildren();
    }
    SizeAndPositionFromStyle(style);
}

void TWindow::Draw() {}
void TWindow::PostDraw() {}
void TWindow::OnParentModalPopped() {}
void TWindow::SetScroll(float, float) {}
bool TWindow::OnMessage(TMessage*) { return false; }
bool TWindow::OnTaskAnimate() { return false; }
bool TWindow::OnMouseDown(TPoint const&) { return false; }
bool TWindow::OnExtendedMouseEvent(TPoint const&, TPlatform::ExtendedMouseEvents) {
    return false;
}
bool TWindow::OnMouseUp(TPoint const&) { return false; }
bool TWindow::OnMouseMove(TPoint const&) { return false; }
bool TWindow::OnMouseLeave() { return false; }
bool TWindow::CanAcceptFocus() { return false; }
bool TWindow::OnChar(char) { return false; }
bool TWindow::OnUTF8Char(str) { return false; }
bool TWindow::OnKeyDown(char, unsigned int) { return false; }
bool TWindow::OnKeyUp(char) { return false; }
bool TWindow::OnMouseHover(TPoint const&) { return false; }
void TWindow::OnSetFocus(TWindow*) {}
void TWindow::OnKillFocus(TWindow*) {}
bool TWindow::Init() { return false; }

// On success the child is owned by this window and sits at the front, unless it was already in the
// list, in which case it keeps its place. On false it is in no list here and remains the caller's;
// a former parent does not get it back.
bool TWindow::AdoptChild(TWindow* child, bool init) {
    if (!child || child == this) {
        return false;
    }
    if (std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end()) {
        // A window lives in one child list only: deleting it twice would follow.
        if (child->mParent && child->mParent != this) {
            child->mParent->OrphanChild(child);
        }
        mChildren.push_front(child);
        child->mParent = this;
    }
    // OnNewParent runs with the parent link already set, so an override can look up the tree
    // before it accepts or refuses.
    if (!init || child->OnNewParent()) {
        return true;
    }
    mChildren.remove(child);
    child->mParent = nullptr;
    // The size does not change and the parent is already null, so the effect is just a redraw
    // request.
    child->SetWindowSize(child->GetWindowWidth(), child->GetWindowHeight());
    return false;
}

// Call it on the child's own parent: the parent link is cleared even when the child is not in this
// list. Ownership passes to the caller.
void TWindow::OrphanChild(TWindow* child) {
    if (!child) {
        return;
    }
    auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found != mChildren.end()) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->InvalidateScreen();
        }
        mChildren.erase(found);
    }
    // Has to come before the parent link is cleared, since ParentModal climbs through it.
    // Otherwise the modal window would keep a record of a child that has left.
    if (TModalWindow* modal = child->ParentModal()) {
        modal->SetOpaqueChild(child, false);
    }
    child->mParent = nullptr;
}

void TWindow::DestroyAllChildren() {
    ChildrenDelete spider(this, TWindowManager::GetInstance());
    ForEachChild(&spider, false);
}

TWindow* TWindow::GetChildWindow(str name, int depth) {
    if (mName == name) {
        return this;
    }
    // A negative depth never reaches 0 by counting down, which makes the search unlimited. Depth 0
    // checks this window's name and nothing below it.
    if (depth == 0) {
        return nullptr;
    }
    for (TWindow* child : mChildren) {
        if (TWindow* found = child->GetChildWindow(name, depth - 1)) {
            return found;
        }
    }
    return nullptr;
}

TWindow* TWindow::FindParentModal() { return ParentModal(); }

// Starts at the parent, so a modal window does not find itself. The walk ends at the first window
// flagged modal, even if the cast then gives null.
TModalWindow* TWindow::ParentModal() {
    for (TWindow* window = mParent; window; window = window->mParent) {
        if (window->mFlags & kWindowModal) {
            return GetCast<TModalWindow>(window);
        }
    }
    return nullptr;
}

void TWindow::SetWindowDepth(EDepth depth) {
    if (!mParent) {
        return;
    }
    TWindowList& siblings = mParent->mChildren;
    auto place = std::find(siblings.begin(), siblings.end(), this);
    if (place == siblings.end()) {
        return;
    }
    switch (depth) {
    case kDepthTop:
        // Erasing invalidates the iterator, so the pointer is inserted again from this. The
        // one-step moves swap the pointers held by two neighbouring nodes instead.
        siblings.erase(place);
        siblings.push_front(this);
        break;
    case kDepthBottom:
        siblings.erase(place);
        siblings.push_back(this);
        break;
    case kDepthUp:
        if (place == siblings.begin()) {
            return;
        }
        std::iter_swap(place, std::prev(place));
        break;
    case kDepthDown:
        if (std::next(place) == siblings.end()) {
            return;
        }
        std::iter_swap(place, std::next(place));
        break;
    default:
        return;
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

// The forward walk has already moved on to the next child when Process runs, so Process may remove
// the current child but not the next one. During a reverse walk Process has to leave the child
// list alone.
void TWindow::ForEachChild(TWindowSpider* spider, bool reverse) {
    if (reverse) {
        for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
            if (!spider->Process(*it)) {
                return;
            }
        }
        return;
    }
    for (auto it = mChildren.begin(); it != mChildren.end();) {
        TWindow* child = *it;
        ++it;
        if (!spider->Process(child)) {
            return;
        }
    }
}

// Padded with blanks to eight characters: id 26 becomes six blanks followed by 1a. Text compared
// with it needs the same padding.
str TWindow::GetIdText() const { return str::getFormatted("%8x", mId); }

unsigned int TWindow::GetWindowWidth() { return unsigned(Sub(mRect.right, mRect.left)); }
unsigned int TWindow::GetWindowHeight() { return unsigned(Sub(mRect.bottom, mRect.top)); }

// Recurses to the top window, whose own rectangle counts as screen coordinates, and adds each
// window's left and top on the way back. A child at 30 in a parent at 100 starts at 130.
void TWindow::GetWindowRect(TRect* rect) {
    if (!mParent) {
        *rect = mRect;
        return;
    }
    TRect parent;
    mParent->GetWindowRect(&parent);
    rect->left = Add(parent.left, mRect.left);
    rect->top = Add(parent.top, mRect.top);
    rect->right = Add(rect->left, Sub(mRect.right, mRect.left));
    rect->bottom = Add(rect->top, Sub(mRect.bottom, mRect.top));
}

void TWindow::GetClientRect(TRect* rect) {
    *rect = TRect(0, 0, Sub(mRect.right, mRect.left), Sub(mRect.bottom, mRect.top));
}

void TWindow::ClientToParent(TPoint* point) {
    point->x += mRect.left;
    point->y += mRect.top;
}

void TWindow::ClientToScreen(TPoint* point) {
    TRect rect;
    GetWindowRect(&rect);
    point->x += rect.left;
    point->y += rect.top;
}

void TWindow::ScreenToClient(TPoint* point) {
    TRect rect;
    GetWindowRect(&rect);
    point->x -= rect.left;
    point->y -= rect.top;
}

void TWindow::SetWindowPos(int x, int y) {
    int width = Sub(mRect.right, mRect.left);
    int height = Sub(mRect.bottom, mRect.top);
    mRect = TRect(x, y, Add(x, width), Add(y, height));
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

// The left and top edges stay and the far edges move. The modal window is told each time whether
// an opaque window now has the full size of the screen; without a window manager or a screen the
// answer is no.
void TWindow::SetWindowSize(unsigned int width, unsigned int height) {
    mRect.right = Add(mRect.left, int(width));
    mRect.bottom = Add(mRect.top, int(height));
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager) {
        manager->InvalidateScreen();
    }
    if (TModalWindow* modal = ParentModal()) {
        TWindow* screen = manager ? manager->GetScreen() : nullptr;
        bool covers = (mFlags & kWindowOpaque) && screen &&
                      width == screen->GetWindowWidth() && height == screen->GetWindowHeight();
        modal->SetOpaqueChild(this, covers);
    }
}

void TWindow::FitToChildren() {
    GetLargest largest(GetWindowWidth(), GetWindowHeight());
    ForEachChild(&largest, false);
    SetWindowSize(largest.mWidth, largest.mHeight);
}

// The low byte survives, so callers cannot change the modal and focusable bits here. Passing
// 0x0800 to a window with 0x0102 gives 0x0802: opaque is set, focusable is kept, and enabled is
// cleared because it was not passed.
void TWindow::SetFlags(unsigned int flags) {
    unsigned int previous = mFlags;
    mFlags = (flags & kSettableFlags) | (previous & ~kSettableFlags & 0xFFu);
    if ((previous ^ mFlags) & kWindowEnabled) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->InvalidateScreen();
        }
    }
    if (TModalWindow* modal = ParentModal()) {
        bool covers = (mFlags & kWindowOpaque) && GetWindowWidth() == modal->GetWindowWidth() &&
                      GetWindowHeight() == modal->GetWindowHeight();
        modal->SetOpaqueChild(this, covers);
    }
}

// The enabled bit is tested before the modal bit, so a disabled modal window disables everything
// in it, while windows above the modal one do not count. IsShown differs only when no modal window
// is found: it answers true there.
bool TWindow::IsEnabled() {
    for (TWindow* window = this; window; window = window->mParent) {
        if (!(window->mFlags & kWindowEnabled)) {
            return false;
        }
        if (window->mFlags & kWindowModal) {
            return true;
        }
    }
    return false;
}

bool TWindow::IsShown() {
    for (TWindow* window = this; window; window = window->mParent) {
        if (!(window->mFlags & kWindowEnabled)) {
            return false;
        }
        if (window->mFlags & kWindowModal) {
            return true;
        }
    }
    return true;
}

// Returning this means that no child was hit, so callers compare the result with the window they
// asked. HandleEvent passes a later start to look behind a given sibling.
TWindow* TWindow::NextChildWindowFromPoint(TPoint const& point, TWindowList::iterator from) {
    for (auto it = from; it != mChildren.end(); ++it) {
        TWindow* child = *it;
        if (Contains(child->mRect, point) && child->IsShown()) {
            return child;
        }
    }
    return this;
}

TWindow* TWindow::ChildWindowFromPoint(TPoint const& point, int depth) {
    if (depth == 0) {
        return nullptr;
    }
    TWindow* hit = NextChildWindowFromPoint(point, mChildren.begin());
    if (hit == this) {
        return this;
    }
    // Each level works in its own coordinates: the point (120, 50) over a child at (100, 40)
    // becomes (20, 10) inside it.
    TPoint inner(point.x - hit->mRect.left, point.y - hit->mRect.top);
    return hit->ChildWindowFromPoint(inner, depth - 1);
}

// Tries the own handler, then settles the focus, then passes the event on by calling itself on
// another window. The handler must not delete this window directly, because its fields are read
// afterwards; SafeDestroyWindow defers the deletion.
bool TWindow::HandleEvent(TEvent const* event, bool focusTaken) {
    TPoint const& point = event->point;
    char const ch = static_cast<char>(event->parameter & 0xFF);
    bool handled = false;
    switch (event->type) {
    case TEvent::kMouseDown:
        handled = OnMouseDown(point);
        break;
    case TEvent::kExtendedMouse:
        handled = OnExtendedMouseEvent(
            point, static_cast<TPlatform::ExtendedMouseEvents>(event->parameter));
        break;
    case TEvent::kMouseUp:
        handled = OnMouseUp(point);
        break;
    case TEvent::kMouseMove:
        handled = OnMouseMove(point);
        break;
    case TEvent::kMouseHover:
        handled = OnMouseHover(point);
        break;
    case TEvent::kKeyDown:
        handled = OnKeyDown(ch, unsigned(event->modifiers));
        break;
    case TEvent::kKeyUp:
        handled = OnKeyUp(ch);
        break;
    case TEvent::kChar:
        handled = OnChar(ch);
        break;
    case TEvent::kUnicodeChar: {
        str text = str::from_utf32(unsigned(event->parameter));
        handled = OnUTF8Char(text);
        // Text of length 1 gets a second chance through OnChar, so a window that overrides just
        // OnChar still receives simple characters.
        if (!handled && text.length() == 1) {
            handled = OnChar(ch);
        }
        break;
    }
    default:
        break;
    }

    TWindowManager* manager = TWindowManager::GetInstance();
    // The nearest focusable window from here upwards gets the focus, whether or not the click was
    // handled. The flag travels with the event, so windows that see the same click later do not
    // take the focus away again.
    if (event->type == TEvent::kMouseDown && !focusTaken) {
        for (TWindow* window = this; window; window = window->mParent) {
            if (window->mFlags & kWindowFocusable) {
                if (manager) {
                    manager->SetFocus(window);
                }
                focusTaken = true;
                break;
            }
        }
    }
    if (handled) {
        return true;
    }

    // Nothing goes past a modal window: an unhandled mouse release or key press becomes a message
    // at most, and the event ends here as unhandled.
    if (mFlags & kWindowModal) {
        if (manager && !OverlayMouseEvents()) {
            if (event->type == TEvent::kMouseUp) {
                manager->PostWindowMessage(
                    new TMessage(TMessage::kPressAnyKey, "mouse:up", nullptr));
            } else if (event->type == TEvent::kKeyDown) {
                manager->PostWindowMessage(
                    new TMessage(TMessage::kPressAnyKey, str("raw:") + ch, nullptr));
            }
        }
        return false;
    }

    TEvent copy = *event;
    bool mouse = IsMouseEvent(event->type);
    if (mouse) {
        ClientToParent(&copy.point);
    }
    // Also reached when the handler orphaned this window; the event then has nowhere left to go.
    if (!mParent) {
        return false;
    }
    TWindowList& siblings = mParent->mChildren;
    auto place = std::find(siblings.begin(), siblings.end(), this);
    if (place != siblings.end()) {
        // The search starts just behind this window, so the event moves towards the back and does
        // not return to siblings already passed. Sibling rectangles are in parent coordinates,
        // which is why a mouse point was converted first.
        TWindow* sibling = mParent->NextChildWindowFromPoint(copy.point, std::next(place));
        if (sibling != mParent) {
            TPoint inSibling(copy.point.x - sibling->mRect.left,
                             copy.point.y - sibling->mRect.top);
            TWindow* target = sibling->ChildWindowFromPoint(inSibling, -1);
            if (mouse) {
                // The target may lie several levels below the sibling, so the point goes from
                // parent to screen coordinates and from there to the target's own.
                mParent->ClientToScreen(&copy.point);
                target->ScreenToClient(&copy.point);
            }
            return target->HandleEvent(&copy, focusTaken);
        }
    }
    return mParent->HandleEvent(&copy, focusTaken);
}

// A handler that returns true must not delete or keep the message, since it is deleted here
// straight afterwards. A message that reaches the top without meeting a modal window is deleted
// unhandled.
void TWindow::SendWindowMessage(TMessage* message) {
    if (!message) {
        return;
    }
    for (TWindow* window = this; window; window = window->mParent) {
        if (window->OnMessage(message)) {
            delete message;
            return;
        }
        // The modal window has already had its own turn. Its default focus window is asked next,
        // and if that declines too, the message is handed to the window manager and not deleted
        // here.
        if (window->mFlags & kWindowModal) {
            TModalWindow* modal = GetCast<TModalWindow>(window);
            TWindow* focus = modal ? modal->GetDefaultFocus() : nullptr;
            if (focus && focus->OnMessage(TWindowManager::GetSeenMessage(message))) {
                delete message;
                return;
            }
            if (TWindowManager* manager = TWindowManager::GetInstance()) {
                manager->OnScriptMessage(message, nullptr);
            } else {
                delete message;
            }
            return;
        }
    }
    delete message;
}

// False means that the window is disabled; a window that is enabled but entirely clipped away
// returns true without drawing its subtree.
bool TWindow::DoDraw(EDrawMode mode) {
    if (!(mFlags & kWindowEnabled)) {
        return false;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    TRect screen;
    GetWindowRect(&screen);
    TURect clip = renderer->GetClippingRectangle();
    TRect visible;
    visible.Intersect(screen, TRect(Clamp(clip.left), Clamp(clip.top), Clamp(clip.right),
                                    Clamp(clip.bottom)));
    if (visible.left >= visible.right || visible.top >= visible.bottom) {
        return true;
    }
    // The viewport takes the whole rectangle, so drawing coordinates do not shift when part of the
    // window is clipped. Both pushes come after the early returns and have to stay matched by the
    // two pops below.
    renderer->PushViewport(screen);
    renderer->PushClippingRectangle(TURect(unsigned(visible.left), unsigned(visible.top),
                                           unsigned(visible.right), unsigned(visible.bottom)));
    Draw();
    // Back to front, so that the front child paints over the others. Modal children are left out
    // of this pass.
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        if (!((*it)->mFlags & kWindowModal)) {
            (*it)->DoDraw(mode);
        }
    }
    PostDraw();
    renderer->PopViewport();
    renderer->PopClippingRectangle();
    return true;
}

TWindowAnim* TWindow::GetWindowAnim() {
    if (mWindowAnim) {
        return mWindowAnim;
    }
    // A modal window animates on its own task list. ParentModal would skip it, so the window
    // itself is checked first.
    TModalWindow* owner = GetCast<TModalWindow>(this);
    if (!owner) {
        owner = ParentModal();
    }
    if (!owner) {
        // No modal window, so no task list to run the animation.
        WriteDbg("Window '%s' has no modal window to animate in", mName.c_str());
        return nullptr;
    }
    mWindowAnim = new TWindowAnim(this);
    owner->AdoptTask(mWindowAnim);
    mWindowAnim->SetClock(owner->GetClock());
    return mWindowAnim;
}

void TWindow::StartWindowAnimation(int delay, bool repeat, bool fromNow, bool catchUp) {
    if (TWindowAnim* anim = GetWindowAnim()) {
        anim->SetDelay(unsigned(delay), repeat, fromNow, catchUp);
    }
}

// Detaches the task without deleting it: it stays on its list until its next run returns false. A
// later start makes a new task.
void TWindow::StopWindowAnimation() {
    if (mWindowAnim) {
        mWindowAnim->mWindow = nullptr;
        mWindowAnim = nullptr;
    }
}

// Safe to repeat: a non-zero left, top, width or height already set wins over the style. An early
// return leaves the rectangle untouched, so that a later call can place the window once the
// missing extent is known.
void TWindow::SizeAndPositionFromStyle(TWindowStyle& style) {
    int x = style.GetInt("x", 0);
    int y = style.GetInt("y", 0);
    int w = style.GetInt("w", int(GetWindowWidth()));
    int h = style.GetInt("h", int(GetWindowHeight()));
    bool xNeedsParent = x < 0 || x > kPlainMax;
    bool yNeedsParent = y < 0 || y > kPlainMax;
    if (mParent) {
        if ((w < 0 || w > kFixedMax || xNeedsParent) && mParent->GetWindowWidth() == 0) {
            return;
        }
        if ((h < 0 || h > kFixedMax || yNeedsParent) && mParent->GetWindowHeight() == 0) {
            return;
        }
    }
    // A window with x code 80000, fit and no width stops here during Init. After fitting to 200
    // the same code centres it, at 300 in a parent of 800.
    if ((xNeedsParent && w == 0) || (yNeedsParent && h == 0)) {
        return;
    }
    int align = style.GetInt("align", -1);
    bool alignGiven = align != -1;
    // Bits 1 and 2 centre or far-align x, bits 4 and 8 do the same for y. An align of 9 centres x
    // and far-aligns y; if both bits of an axis are set, centring wins.
    unsigned int bits = alignGiven ? unsigned(align) : 0;
    FixSize(&x, &w, &TWindow::GetWindowWidth, bits & 1, bits & 2, alignGiven);
    FixSize(&y, &h, &TWindow::GetWindowHeight, bits & 4, bits & 8, alignGiven);

    if (mRect.left != 0) {
        x = mRect.left;
    }
    if (mRect.top != 0) {
        y = mRect.top;
    }
    SetWindowPos(x, y);
    if (GetWindowWidth() != 0) {
        w = int(GetWindowWidth());
    }
    if (GetWindowHeight() != 0) {
        h = int(GetWindowHeight());
    }
    // A code that resolves to a negative extent gives an empty window, not a huge one.
    SetWindowSize(unsigned(std::max(w, 0)), unsigned(std::max(h, 0)));
}

// Works in long long so that sums of codes cannot overflow, and clamps at the end. Without a
// parent just the alignment shift applies and the codes otherwise stay unresolved.
void TWindow::FixSize(int* posCode, int* extCode, TExtentGetter getter, bool centre, bool far,
                      bool alignGiven) {
    long long pos = *posCode;
    long long ext = *extCode;
    // Alignment makes the position name the window's middle or far edge: 400 with extent 200
    // becomes 300 when centred and 200 when far-aligned. Centre-relative codes skip this because
    // ResolveFixed already takes off half the extent.
    if (pos < kPlainMax || pos > kCentreMax) {
        if (centre) {
            if (ext == 0) {
                return;
            }
            pos -= ext / 2;
        } else if (far) {
            if (ext == 0) {
                return;
            }
            pos -= ext;
        }
    }
    if (mParent) {
        long long parent = (mParent->*getter)();
        if (ext >= 0 && ext <= kFixedMax) {
            pos = ResolveFixed(pos, ext, parent, alignGiven);
        } else if (ext < 0 && ext >= -kFixedMax) {
            // A negative extent reaches back from the position: position 300 with extent -100
            // gives a window from 200 to 300.
            ext = -ext;
            pos = ResolveFixed(pos, ext, parent, alignGiven) - ext;
        } else if (ext > kFixedMax) {
            if (pos <= kPlainMax) {
                if (!alignGiven && pos < 0) {
                    pos = parent + pos;
                }
                // Position 10 with extent code 159990 in a parent of 800 gives 780, so the window
                // runs from 10 to 790.
                ext = parent + ext - pos - kFar;
            } else {
                pos = RelativeOffset(pos, parent);
                ApplyMargin(&pos, &ext, parent);
            }
        } else {
            ext = -ext;
            if (pos <= kPlainMax) {
                // Reaching back from the position: the space back to the near edge, less
                // (kFar - ext), ends at the position.
                if (!alignGiven && pos < 0) {
                    pos = parent + pos;
                }
                // Position 300 with extent code -159990 gives extent 290 and position 10, so the
                // window runs from 10 to 300.
                ext = pos + ext - kFar;
                pos -= ext;
            } else {
                pos = RelativeOffset(pos, parent);
                ApplyMargin(&pos, &ext, parent);
            }
        }
    }
    *posCode = Clamp(pos);
    *extCode = Clamp(ext);
}

// Orphaning comes first because the destructor does not unlink: the parent would otherwise keep a
// pointer to a deleted child. It is allowed during the walk since ForEachChild has already stepped
// past this child.
bool ChildrenDelete::Process(TWindow* child) {
    mParent->OrphanChild(child);
    if (mManager) {
        mManager->SafeDestroyWindow(child);
    } else {
        // Without a window manager no event is under way: nothing can still refer to it.
        delete child;
    }
    return true;
}

bool GetLargest::Process(TWindow* child) {
    TRect rect;
    child->GetWindowRect(&rect);
    TRect parent;
    child->GetParent()->GetWindowRect(&parent);
    // Edges are measured from the parent's origin: a child at 30 with width 100 needs 130. A child
    // wholly left of or above the origin counts as 0, as its negative edge would become huge when
    // unsigned. Disabled children count too.
    int right = rect.right - parent.left;
    int bottom = rect.bottom - parent.top;
    mWidth = std::max(mWidth, unsigned(std::max(right, 0)));
    mHeight = std::max(mHeight, unsigned(std::max(bottom, 0)));
    return true;
}

bool TWindowClearFlags::Process(TWindow* child) {
    // SetFlags replaces just the upper byte, so the mask cannot clear the modal or focusable bits.
    child->SetFlags(child->GetFlags() & mMask);
    if (mRecurse) {
        child->ForEachChild(this, false);
    }
    return true;
}

// Each level finishes its whole subtree before its own callback runs, so a window is told while
// the windows below it have already been told.
bool TModalPoppedSpider::Process(TWindow* child) {
    TModalPoppedSpider inner;
    child->ForEachChild(&inner, false);
    child->OnParentModalPopped();
    return true;
}
