/*
 * Reads font, label, flags and rotation from a style and keeps one text graphic, to which drawing,
 * measuring, scrolling and link picking are handed. Init runs the base class first, then Create
 * makes the graphic for the window's size; without a size the pointer stays null, which the other
 * methods check before they use it. A link click takes two steps: the press stores the picked link
 * in mPressedLink, and the release picks again and looks up the button of that name.
 */
#include "ui/text.h"

#include "base/debug.h"
#include "files/string_table.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "lua/lua_table.h"
#include "platform/platform.h"
#include "ui/button.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// Window flag 0x4, which windows that capture set for their own use.
unsigned int const kCaptureFlag = 0x0004;
// "rotationAlign" bits.
unsigned int const kRotationCentreX = 1;
unsigned int const kRotationRightX = 2;
unsigned int const kRotationCentreY = 4;
unsigned int const kRotationBottomY = 8;

void Invalidate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

// Made only of digits and points.
bool IsNumberText(str const& text) {
    // Empty text passes too, and points may repeat: "1.2.3" counts as a number.
    for (unsigned int i = 0; i < text.length(); ++i) {
        char c = char(text[i]);
        if (!((c >= '0' && c <= '9') || c == '.')) {
            return false;
        }
    }
    return true;
}

// A label as it is shown: "#" keeps the rest as written, numbers stay, anything else is a
// key of the string table while the window script looks labels up.
str ResolveLabel(str const& label) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager || label.length() == 0) {
        return label;
    }
    // The call returns the setting it replaces, so reading it takes a switch off and a second call
    // that puts it back.
    bool lookup = manager->EnableStringTable(false);
    manager->EnableStringTable(lookup);
    if (!lookup) {
        return label;
    }
    if (label[0] == '#') {
        return label.substr(1);
    }
    if (IsNumberText(label)) {
        return label;
    }
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    // "#12" has left as "12" and "3.5" unchanged by now; a label such as "ok" is looked up, or
    // shown as written without a table.
    return table ? table->GetString(label, "", "", "", "", "") : label;
}

}  // namespace

char const* const TText::kDefaultFont = "__DEFAULT";

TWindow* TTextDynamicCreate() { return new TText(false); }

TText::TText(bool capture)
    : mTextGraphic(nullptr), mScale(1.0f), mAlpha(1.0f), mLineSpacing(0), mScrollSlack(0.5f) {
    if (capture) {
        mFlags |= kCaptureFlag;
    }
}

TText::~TText() {
    TTextGraphic::Destroy(mTextGraphic);
    mTextGraphic = nullptr;
    mPressedLink = str();
}

int TText::ClassId() {
    static int const sId = qzNewWindowClassId(&TTextDynamicCreate);
    return sId;
}

bool TText::Create(str text, unsigned int width, unsigned int height, unsigned int flags,
                   char const* font, unsigned int size, TColor const& color) {
    if (width == 0 || height == 0) {
        return false;
    }
    // An earlier graphic goes first, so Create may be called again; a zero size has returned by
    // then and left the old graphic in place.
    TTextGraphic::Destroy(mTextGraphic);
    mTextGraphic = TTextGraphic::Create(text, width, height, flags, font, size, color);
    SetWindowSize(width, height);
    // Virtual call: a plain text window already shows this text and returns early, while TTextEdit
    // takes it as its edited text and sets its cursor.
    SetText(text);
    return true;
}

void TText::Init(TWindowStyle& style) {
    str font = kDefaultFont;
    int size = int(kDefaultFontSize);
    TColor color(0, 1, 0, 1);
    // The table belongs to the caller and is deleted below. Its entries are font, size and colour,
    // each with the value set above as its fallback.
    if (TLuaTable* table = style.GetTable("font")) {
        font = table->GetString(1, font);
        size = qzLuaNumberTo<int>(table->GetNumber(2, size));
        color = table->GetColor(3, color);
        delete table;
    }
    if (size == 0) {
        size = int(kZeroFontSize);
    }
    str name = style.GetString("name", "");
    str label = ResolveLabel(style.GetString("label", ""));
    int defaultFlags = style.GetInt("defflags", 0);
    int flags = style.GetInt("flags", defaultFlags);
    int padding = style.GetInt("padding", 0);
    float rotation = float(style.GetNumber("rotation", 0));
    int originX = style.GetInt("rotationOriginX", 0);
    int originY = style.GetInt("rotationOriginY", 0);
    unsigned int rotationAlign = unsigned(style.GetInt("rotationAlign", 0));

    TWindow::Init(style);

    unsigned int width = GetWindowWidth();
    unsigned int height = GetWindowHeight();
    if (width == 0 || height == 0) {
        WriteDbg("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'",
                 name.c_str(), label.c_str());
        return;
    }
    mLineSpacing = padding;
    Create(label, width, height, unsigned(flags), font.c_str(), unsigned(size), color);
    if (rotation != 0) {
        // FixSize gets a pointer to the extent, so each axis passes a copy. The masks pick single
        // bits: a rotationAlign of 9 is 1 + 8, centred in x and at the bottom in y.
        int extent = int(width);
        FixSize(&originX, &extent, &TWindow::GetWindowWidth, rotationAlign & kRotationCentreX,
                rotationAlign & kRotationRightX, false);
        extent = int(height);
        FixSize(&originY, &extent, &TWindow::GetWindowHeight, rotationAlign & kRotationCentreY,
                rotationAlign & kRotationBottomY, false);
        mTextGraphic->SetRotation(rotation, unsigned(originX), unsigned(originY));
    }
}

void TText::SetText(str text) {
    if (!mTextGraphic) {
        return;
    }
    // Compared with the displayed string, which for TTextEdit is the escaped text with its cursor
    // mark and not the edited text.
    str current = mTextGraphic->GetText();
    if (text == current) {
        return;
    }
    if (current.length() > 0) {
        Invalidate();
    }
    mTextGraphic->SetText(text);
}

str TText::GetText() { return mTextGraphic ? mTextGraphic->GetText() : str(); }

void TText::GetTextBounds(TRect* rect) {
    if (mTextGraphic) {
        mTextGraphic->GetTextBounds(rect, 1.0f);
    } else {
        *rect = TRect();
    }
}

int TText::GetLineCount() { return mTextGraphic ? mTextGraphic->GetLineCount() : 0; }

void TText::SetScroll(float position, float) {
    if (!mTextGraphic) {
        return;
    }
    // With a maximum of 10 lines and a slack of 0.5, position 0.5 gives 5.25 and position 1 gives
    // 10.5.
    mTextGraphic->mScroll =
        (float(mTextGraphic->GetMaxScroll(mScale, mLineSpacing)) + mScrollSlack) * position;
    Invalidate();
}

void TText::Draw() {
    if (!mTextGraphic) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    // Begin2d tells whether this call opened the 2D pass; one that was open already is left for
    // its opener to end.
    bool began = renderer->Begin2d();
    TRect client;
    GetClientRect(&client);
    mTextGraphic->Draw(TVec2(float(client.left), float(client.top)),
                       unsigned(client.bottom - client.top), mScale, mLineSpacing, mAlpha,
                       boost::shared_ptr<TTexture>());
    if (began) {
        renderer->End2d();
    }
}

bool TText::OnMouseDown(TPoint const& point) {
    if (!mTextGraphic) {
        return false;
    }
    mPressedLink = mTextGraphic->Pick(point, mLineSpacing);
    return mPressedLink.length() > 0;
}

bool TText::OnMouseUp(TPoint const& point) {
    if (mPressedLink.length() == 0) {
        return false;
    }
    str link = mPressedLink;
    // Releasing on another spot cancels the command, yet the release still counts as handled
    // because the press was.
    if (mTextGraphic && mTextGraphic->Pick(point, mLineSpacing) == link) {
        TWindow* modal = FindParentModal();
        TWindow* window = modal ? modal->GetChildWindow(link, -1) : nullptr;
        if (TButton* button = GetCast<TButton>(window)) {
            button->DoCommand();
        } else if (window) {
            WriteDbg("ERROR: Command window %s not a derived class of TButton", link.c_str());
        } else {
            WriteDbg("ERROR: Command window %s not found", link.c_str());
        }
    }
    mPressedLink = str();
    return true;
}

bool TText::OnMouseMove(TPoint const& point) {
    // When Rollover answers false the move is not taken and nothing is redrawn. Otherwise the
    // window listens to the mouse until OnMouseLeave takes it off the list.
    if (!mTextGraphic || !mTextGraphic->Rollover(&point, mLineSpacing)) {
        return false;
    }
    Invalidate();
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AddMouseListener(this);
    }
    return true;
}

bool TText::OnMouseLeave() {
    if (mTextGraphic) {
        mTextGraphic->Rollover(nullptr, mLineSpacing);
        Invalidate();
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->RemoveMouseListener(this);
    }
    return true;
}
