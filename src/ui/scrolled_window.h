// TScrolledWindow: a container that scrolls one content window (its first child that is not a
// slider) with a slider of its own, optionally flanked by two arrow buttons that page the
// content up and down. The slider and the arrows are made once the script has made the
// children; the slider reads the scrolled window's own style. Scrolling is the content's
// SetScroll; for a text content the window also knows how far one page is.
#pragma once

#include "ui/button.h"
#include "ui/window.h"

class TSlider;

TWindow* TScrolledWindowDynamicCreate();

class TScrolledWindow : public TWindow {
public:
    // Values of "snap" count in pixels of the rail.
    static int const kDefaultSnap = 4;

    TScrolledWindow();
    ~TScrolledWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TScrolledWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    // The window types "Slider" and "ScrolledWindow".
    static void Register();

    // Finds the content and makes the arrows and the slider around it.
    void PostChildrenInit(TWindowStyle& style) override;
    // Moves the slider, which reports back and so scrolls the content; nothing before the
    // slider exists.
    void SetScroll(float position, float unused) override;
    bool OnMessage(TMessage* message) override;

    TWindow* GetContent() const { return mContent; }
    TSlider* GetSlider() const { return mSlider; }
    TButton* GetUpArrow() const { return mUpArrow; }
    TButton* GetDownArrow() const { return mDownArrow; }

protected:
    // Pages a text content by the share of its lines that fits the window.
    void PageText(int type);

    TWindow* mContent;  // a child
    TSlider* mSlider;   // a child
    TButton* mUpArrow;
    TButton* mDownArrow;
    int mSnap;
};

// Stops at the first child that is not a slider and keeps it.
class FindNonSlider : public TWindowSpider {
public:
    bool Process(TWindow* child) override;

    TWindow* mFound = nullptr;
};

// An arrow's command: posts kSliderPageUp or kSliderPageDown, named "scrollup", to the
// scrolled window.
class ArrowAction : public TButton::Action {
public:
    ArrowAction(TButton* button, TWindow* window, int type)
        : mButton(button), mWindow(window), mType(type) {}
    void DoAction(TButton* button) override;

    TButton* mButton;  // not owned
    TWindow* mWindow;  // not owned
    int mType;
};
