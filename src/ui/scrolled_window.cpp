/*
 * Builds a slider and optional arrows around one content window and turns their messages into
 * scrolling. An arrow press posts a page message to the scrolled window; OnMessage lets PageText
 * work out the step for a text and hands the message to other content. PageText only moves the
 * slider, whose change message comes back to OnMessage, and there the content is scrolled. The
 * slider's value is thus the one scroll position, and PostChildrenInit must have run before any of
 * this has an effect.
 */
#include "ui/scrolled_window.h"

#include <algorithm>

#include "graphics/texture.h"
#include "lua/lua_table.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/slider.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// Images of the normal, pressed and hover layers.
int const kArrowImages = 3;
// The down arrow shows the up arrow's images mirrored in y.
unsigned const kMirrorY = 2;

}  // namespace

TWindow* TScrolledWindowDynamicCreate() { return new TScrolledWindow(); }

bool FindNonSlider::Process(TWindow* child) {
    if (TWindow::GetCast<TSlider>(child)) {
        return true;
    }
    mFound = child;
    return false;
}

void ArrowAction::DoAction(TButton* button) {
    // The action answers only for the arrow it was made for.
    if (button != mButton) {
        return;
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->PostWindowMessage(new TMessage(mType, "scrollup", mWindow));
    }
}

TScrolledWindow::TScrolledWindow()
    : mContent(nullptr),
      mSlider(nullptr),
      mUpArrow(nullptr),
      mDownArrow(nullptr),
      mSnap(kDefaultSnap) {}

TScrolledWindow::~TScrolledWindow() {}

int TScrolledWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TScrolledWindowDynamicCreate);
    return sId;
}

void TScrolledWindow::Register() {
    TSlider::Register();
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AddWindowType("ScrolledWindow", ClassId());
    }
}

void TScrolledWindow::PostChildrenInit(TWindowStyle& style) {
    // The search has to come before the arrows are adopted: they are not sliders either and could
    // be taken for the content. With no suitable child mContent stays null and OnMessage declines
    // every message.
    FindNonSlider finder;
    ForEachChild(&finder, false);
    mContent = finder.mFound;

    int width = int(GetWindowWidth());
    int height = int(GetWindowHeight());
    bool horizontal = style.GetBool("hslider", false);
    unsigned arrowWidth = 0;
    unsigned arrowHeight = 0;
    bool arrowImages = false;
    if (style.GetBool("showarrows", false)) {
        mUpArrow = new TButton();
        mDownArrow = new TButton();
        TButton* arrows[2] = {mUpArrow, mDownArrow};
        if (TLuaTable* graphics = style.GetTable("arrowgraphics")) {
            TImage* last[2] = {nullptr, nullptr};
            for (int i = 0; i < kArrowImages; ++i) {
                // Lua lists start at 1, so layers 0 to 2 read entries 1 to 3.
                str name = graphics->GetString(double(i + 1), "");
                for (int a = 0; a < 2; ++a) {
                    if (name.length()) {
                        TImage* image = new TImage(true);
                        boost::shared_ptr<TTexture> texture = TTexture::Get(name, 0);
                        image->SetTexture(texture, 1.0f);
                        image->SetName(str::getFormatted("image%d", i));
                        image->SetDrawFlags(a == 0 ? 0 : kMirrorY);
                        image->SetRotate(false);
                        // Both arrows get the largest width and height found among the loaded
                        // textures, so no layer is bigger than its button. A name whose texture
                        // fails to load adds no size.
                        if (texture) {
                            arrowWidth = std::max(arrowWidth, texture->GetWidth());
                            arrowHeight = std::max(arrowHeight, texture->GetHeight());
                        }
                        last[a] = image;
                    }
                    // A missing entry shows the arrow's own image before it in its layer.
                    arrows[a]->SetCurrentLayer(i);
                    if (last[a]) {
                        arrows[a]->AdoptChild(last[a], true);
                    }
                }
            }
            arrowImages = last[0] != nullptr;
            delete graphics;
        }
        // One pixel stays free at the right edge: a width of 200 and arrows 16 wide give 183, so
        // they cover columns 183 to 198.
        int left = width - int(arrowWidth) - 1;
        mUpArrow->SetName("arrowup");
        mDownArrow->SetName("arrowdown");
        for (TButton* arrow : arrows) {
            arrow->SetWindowSize(arrowWidth, arrowHeight);
        }
        mUpArrow->SetWindowPos(left, 0);
        mDownArrow->SetWindowPos(left, height - int(arrowHeight));
        mUpArrow->SetCommand(new ArrowAction(mUpArrow, this, TMessage::kSliderPageUp));
        mDownArrow->SetCommand(new ArrowAction(mDownArrow, this, TMessage::kSliderPageDown));
        AdoptChild(mUpArrow, true);
        AdoptChild(mDownArrow, true);
    }

    mSlider = new TSlider();
    // Space kept free at each end of the rail. In a vertical window 100 high with arrows 16 high,
    // the slider is 68 long and starts at 16. Arrows without images take no space.
    int room = arrowImages ? int(horizontal ? arrowWidth : arrowHeight) : 0;
    if (horizontal) {
        mSlider->SetWindowSize(unsigned(std::max(0, width - 2 * room)), 0);
        AdoptChild(mSlider, true);
        mSlider->Init(style);
        mSlider->SetWindowPos(room, height - int(mSlider->GetWindowHeight()));
    } else {
        // The clamp matters because a negative length would turn into a huge unsigned one. The
        // thickness is 0 for now: Init derives it from the textures, so the slider can be placed
        // against the edge only after that.
        mSlider->SetWindowSize(0, unsigned(std::max(0, height - 2 * room)));
        AdoptChild(mSlider, true);
        mSlider->Init(style);
        mSlider->SetWindowPos(width - int(mSlider->GetWindowWidth()), room);
    }

    mSnap = style.GetInt("snap", kDefaultSnap);
    TWindow::PostChildrenInit(style);
}

void TScrolledWindow::SetScroll(float position, float) {
    if (mSlider) {
        mSlider->SetValue(position, false);
    }
}

bool TScrolledWindow::OnMessage(TMessage* message) {
    if (!mContent || !mSlider) {
        return false;
    }
    switch (message->mType) {
    case TMessage::kSliderValChanged: {
        // The snap counts along the rail: the height of a vertical slider, the width of a
        // horizontal one.
        unsigned length =
            mSlider->IsHorizontal() ? mSlider->GetWindowWidth() : mSlider->GetWindowHeight();
        // The share of the rail within which the value jumps to its end. A snap of 4 on a rail of
        // 200 gives 0.02, so 0.985 becomes 1 and 0.015 becomes 0. A rail without length gives 0
        // and avoids the division.
        float reach = length ? float(mSnap) / float(length) : 0.0f;
        if (mSlider->GetValue() > 1.0f - reach) {
            // Silent, because a reported change would come back here, snap again and never stop.
            mSlider->SetValue(1.0f, true);
        }
        if (mSlider->GetValue() < reach) {
            mSlider->SetValue(0.0f, true);
        }
        // Read after snapping, so the content and the handle agree on the position.
        mContent->SetScroll(mSlider->GetValue(), 0);
        return true;
    }
    case TMessage::kSliderPageUp:
    case TMessage::kSliderPageDown:
        if (!TWindow::GetCast<TText>(mContent)) {
            return mContent->OnMessage(message);
        }
        PageText(message->mType);
        return true;
    default:
        return false;
    }
}

void TScrolledWindow::PageText(int type) {
    TText* text = TWindow::GetCast<TText>(mContent);
    float value = mSlider->GetValue();
    int lines = text->GetLineCount();
    TRect bounds;
    text->GetTextBounds(&bounds);
    // With 40 lines in 800 pixels a line is 20 high; a window 200 high shows 10 of them, so a page
    // is 0.25 of the range and 0.5 pages down to 0.75. An empty text keeps its value, and the test
    // prevents dividing by zero.
    if (lines > 0 && bounds.bottom > 0) {
        float lineHeight = float(bounds.bottom) / float(lines);
        float page = float(text->GetWindowHeight()) / lineHeight / float(lines);
        value += type == TMessage::kSliderPageUp ? -page : page;
    }
    // Not silent: the slider's report is what scrolls the text.
    mSlider->SetValue(std::min(1.0f, std::max(0.0f, value)), false);
}
