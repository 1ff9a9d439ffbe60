// TWindow: the base of every window, widget and screen. Windows form trees; each owns its
// children (the front of the list is the topmost: hit first, drawn last) and keeps its
// rectangle in its parent's client coordinates. Event handlers return true when they dealt
// with the event; an unhandled event bubbles to the sibling behind under the pointer, else to
// the parent, and ends at the nearest modal window. Points given to handlers are in the
// window's own client coordinates.
//
// A window with a parent is destroyed by orphaning it and handing it to
// TWindowManager::SafeDestroyWindow; the destructor does not unlink it from its parent.
#pragma once

#include <list>

#include "base/anim_task.h"
#include "base/event.h"
#include "base/rect.h"
#include "base/str.h"
#include "platform/platform.h"

class TMessage;
class TModalWindow;
class TWindow;
class TWindowManager;
class TWindowStyle;

// Makes a window of one class; null for a class that cannot be made by id.
typedef TWindow* (*TWindowFactory)();

// A fresh class id bound to its factory (null: the class cannot be made by id). Ids are small
// integers rather than function addresses, which do not fit an int on 64-bit systems.
int qzNewWindowClassId(TWindowFactory factory);

// The visitor that TWindow::ForEachChild applies to each child.
class TWindowSpider {
public:
    virtual ~TWindowSpider() {}
    // False stops the walk.
    virtual bool Process(TWindow* child) = 0;
};

// A window's animation: a task on its modal window's task list and clock that calls the
// window's OnTaskAnimate on each run.
class TWindowAnim : public TAnimTask {
public:
    explicit TWindowAnim(TWindow* window) : TAnimTask(nullptr), mWindow(window) {}
    // Clears the window's link to the task when it still has a window.
    ~TWindowAnim() override;

    bool Animate() override;

    TWindow* mWindow;  // not owned; null once detached
};

TWindow* TWindowDynamicCreate();

class TWindow {
public:
    typedef std::list<TWindow*> TWindowList;

    enum EFlags : unsigned int {
        kWindowModal = 0x0001,      // every walk up the parent chain stops here
        kWindowFocusable = 0x0002,  // a click on it or below it makes it the focus window
        kWindowEnabled = 0x0100,    // shown and hittable; without it the subtree is hidden
        kWindowOpaque = 0x0800,     // paints every pixel of its rectangle
    };

    // Where SetWindowDepth moves a window in its parent's child list.
    enum EDepth {
        kDepthBottom = 0,  // the back: drawn first, hit last
        kDepthTop = 1,     // the front: drawn last, hit first
        kDepthUp = 2,      // one place towards the front
        kDepthDown = 3,    // one place towards the back
    };

    enum EDrawMode {
        kDrawNormal = 0,
    };

    // Bits SetFlags replaces; the others keep their values.
    static unsigned int const kSettableFlags = 0xFF00;

    TWindow();
    TWindow(TWindow const&) = delete;
    TWindow& operator=(TWindow const&) = delete;

    static int ClassId();
    // A new window of the class with that id; null for an id whose class cannot be made.
    static TWindow* CreateFromId(int id);
    // The window as a T when it is one, else null (also for a null window).
    template <class T>
    static T* GetCast(TWindow* window) {
        return window && window->IsKindOf(T::ClassId()) ? static_cast<T*>(window) : nullptr;
    }

    virtual char const* GetTypeName();
    virtual bool IsKindOf(int id);
    virtual ~TWindow();
    // Called on adoption with initialisation and when pushed as a modal window; false
    // refuses the adoption.
    virtual bool OnNewParent();
    // The name and the placement from the style.
    virtual void Init(TWindowStyle& style);
    // After the children were made: fits to them when the style asks, then places again.
    virtual void PostChildrenInit(TWindowStyle& style);
    virtual void Draw();
    // After the children were drawn.
    virtual void PostDraw();
    virtual bool AdoptChild(TWindow* child, bool init);
    // Takes the child out of the list without deleting it.
    virtual void OrphanChild(TWindow* child);
    // Called on every window below a modal window when that modal window is popped.
    virtual void OnParentModalPopped();
    virtual void SetScroll(float x, float y);
    virtual bool OnMessage(TMessage* message);
    // The animation's step; false ends the animation.
    virtual bool OnTaskAnimate();
    virtual bool OnMouseDown(TPoint const& point);
    virtual bool OnExtendedMouseEvent(TPoint const& point, TPlatform::ExtendedMouseEvents kind);
    virtual bool OnMouseUp(TPoint const& point);
    virtual bool OnMouseMove(TPoint const& point);
    // The pointer left a window that listens to the mouse.
    virtual bool OnMouseLeave();
    virtual bool CanAcceptFocus();
    virtual bool OnChar(char ch);
    virtual bool OnUTF8Char(str text);
    virtual bool OnKeyDown(char ch, unsigned int modifiers);
    virtual bool OnKeyUp(char ch);
    virtual bool OnMouseHover(TPoint const& point);
    // This window became the focus window; previous is the one before (not told).
    virtual void OnSetFocus(TWindow* previous);
    virtual void OnKillFocus(TWindow* next);
    virtual bool Init();

    // Tree.
    // Orphans every child and hands each to the window manager for deferred deletion.
    void DestroyAllChildren();
    // This window when its name matches, else the first match among the children (front
    // first, depth first) down to depth levels; -1 searches without limit.
    TWindow* GetChildWindow(str name, int depth);
    // The nearest window above with kWindowModal when it is a TModalWindow, else null.
    TWindow* FindParentModal();
    void SetWindowDepth(EDepth depth);
    // Front to back (the next child is taken before Process runs, so Process may remove the
    // current one) or back to front; stops at the first false.
    void ForEachChild(TWindowSpider* spider, bool reverse);

    TWindow* GetParent() const { return mParent; }
    TWindowList const& GetChildren() const { return mChildren; }
    str const& GetName() const { return mName; }
    void SetName(str name) { mName = name; }
    unsigned int GetFlags() const { return mFlags; }
    unsigned int GetId() const { return mId; }
    // The id as scripts and the modal stack name it: "%8x".
    str GetIdText() const;

    // Geometry, in pixels.
    unsigned int GetWindowWidth();
    unsigned int GetWindowHeight();
    // The rectangle in screen coordinates.
    void GetWindowRect(TRect* rect);
    void GetClientRect(TRect* rect);
    void ClientToParent(TPoint* point);
    void ClientToScreen(TPoint* point);
    void ScreenToClient(TPoint* point);
    void SetWindowPos(int x, int y);
    void SetWindowSize(unsigned int width, unsigned int height);
    // Grows the window to hold its direct children; never shrinks it.
    void FitToChildren();

    void SetFlags(unsigned int flags);
    // Shown up to and including the nearest modal window; false below no modal window.
    bool IsEnabled();

    // Hit testing; points in this window's client coordinates, rectangles half open.
    // The first shown child from `from` towards the back that holds the point, else this.
    TWindow* NextChildWindowFromPoint(TPoint const& point, TWindowList::iterator from);
    // The deepest shown window under the point: this when no child is hit; null when depth
    // is 0 or runs out while a child is still hit. A negative depth is unlimited.
    TWindow* ChildWindowFromPoint(TPoint const& point, int depth);

    // Delivers one event here and passes it on when it is not handled.
    bool HandleEvent(TEvent const* event, bool focusTaken);
    // Offers a message to this window and up its parent chain; takes ownership of it.
    void SendWindowMessage(TMessage* message);

    // Draws the window and its subtree under a viewport and clipping rectangle of its own.
    bool DoDraw(EDrawMode mode);

    // The animation task, made on first use on the nearest modal window's task list; null
    // while the window hangs below no modal window.
    TWindowAnim* GetWindowAnim();
    void StartWindowAnimation(int delay, bool repeat, bool fromNow, bool catchUp);
    void StopWindowAnimation();

    // Placement from the window language's position and extent codes.
    void SizeAndPositionFromStyle(TWindowStyle& style);
    typedef unsigned int (TWindow::*TExtentGetter)();
    // Resolves one axis: the position code and extent code become pixels in the parent.
    void FixSize(int* pos, int* ext, TExtentGetter getter, bool centre, bool far,
                 bool alignGiven);

protected:
    TWindow* mParent;
    TWindowList mChildren;
    TRect mRect;
    str mName;
    unsigned int mFlags;
    unsigned int mId;
    TWindowAnim* mWindowAnim;

private:
    friend class TWindowAnim;

    TModalWindow* ParentModal();
    // Shown: this and every window above up to the nearest modal (or the top) are enabled.
    bool IsShown();
};

// The spiders the window system walks children with; each Process returns true.

// The parent orphans each child and hands it to the window manager for deletion.
class ChildrenDelete : public TWindowSpider {
public:
    ChildrenDelete(TWindow* parent, TWindowManager* manager)
        : mParent(parent), mManager(manager) {}
    bool Process(TWindow* child) override;

    TWindow* mParent;
    TWindowManager* mManager;
};

// The extent that holds every child: the larger of the start and each right and bottom edge.
class GetLargest : public TWindowSpider {
public:
    GetLargest(unsigned int width, unsigned int height) : mWidth(width), mHeight(height) {}
    bool Process(TWindow* child) override;

    unsigned int mWidth;
    unsigned int mHeight;
};

// SetFlags(flags AND mask) on each child, and on their children when recursing.
class TWindowClearFlags : public TWindowSpider {
public:
    TWindowClearFlags(unsigned int mask, bool recurse) : mMask(mask), mRecurse(recurse) {}
    bool Process(TWindow* child) override;

    unsigned int mMask;
    bool mRecurse;
};

// OnParentModalPopped on every window below, children before their parents.
class TModalPoppedSpider : public TWindowSpider {
public:
    bool Process(TWindow* child) override;
};
