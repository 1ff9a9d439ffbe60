/*
 * Keeps a value from 0 to 1 and shows it as a handle image on a rail of up to three textures. Init
 * reads the style, loads the textures, derives the thickness from them and then places the handle.
 * Dragging goes through SetValue, which clamps, moves the handle and tells the parent; a press
 * beside the handle leaves the value alone and only asks the parent to page. The code thinks of
 * the rail as upright, and a horizontal slider swaps the axes for both layout and drawing.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// Indices into mRail, in the order Draw lays the parts along the rail.
enum { kRailTop = 0, kRailMiddle = 1, kRailBottom = 2 };

// The six corners of the quad's two triangles.
float const kQuadCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
float const kQuadDepth = 0.1f;
float const kQuadRhw = 0.5f;

// An absent name is no texture, without the loader's complaint.
TSlider::TTextureRef LoadTexture(str const& name) {
    return name.length() ? TTexture::Get(name, 0) : TSlider::TTextureRef();
}

// The right and bottom edges lie outside: a rectangle from 0 to 10 holds 9 but not 10, so touching
// rectangles never share a point.
bool Contains(TRect const& rect, TPoint const& point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

}  // namespace

TWindow* TSliderDynamicCreate() { return new TSlider(); }

TSlider::TSlider()
    : mDragState(0),
      mInitialised(false),
      mHandle(new TImage(true)),
      mValue(0),
      mScale(1.0f),
      mAlpha(1.0f),
      mHandleOffset(0),
      mThickness(0),
      mHorizontal(false) {}

TSlider::~TSlider() {
    // Once adopted, the handle belongs to the window tree; deleting it here as well would free it
    // twice. Only a slider that never got its textures still owns it.
    if (mHandle && !mHandle->GetParent()) {
        delete mHandle;
    }
    mHandle = nullptr;
}

int TSlider::ClassId() {
    static int const sId = qzNewWindowClassId(&TSliderDynamicCreate);
    return sId;
}

void TSlider::Register() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AddWindowType("Slider", ClassId());
    }
}

void TSlider::Init(TWindowStyle& style) {
    TWindow::Init(style);
    // The base class is initialised on every call, the slider's own settings only on the first.
    if (mInitialised) {
        return;
    }
    mInitialised = true;

    int width = style.GetInt("w", 0);
    int height = style.GetInt("h", 0);
    // Without "hslider" the shape decides; a boolean reads as the number 0.
    if (style.GetNumber("hslider", -1) < 0) {
        // A width of 200 and a height of 20 make it horizontal; equal sides make it vertical.
        mHorizontal = height < width;
    } else {
        mHorizontal = style.GetBool("hslider", false);
    }

    str railTop = style.GetString("railtop", "");
    str railMiddle = style.GetString("railmid", "");
    str railBottom = style.GetString("railbot", "");
    str handle = style.GetString("sliderimage", "");
    str handleRoll = style.GetString("sliderrollimage", "");
    mName = style.GetString("name", "");
    // Scale, offset and direction must be known before the textures are set, since SetSliderSize
    // computes the thickness from them.
    mScale = float(style.GetNumber("scale", 1.0));
    mHandleOffset = style.GetInt("yoffset", 0);

    TTextureRef normal = LoadTexture(handle);
    TTextureRef rollover = LoadTexture(handleRoll);
    SetRailTexture(LoadTexture(railTop), LoadTexture(railMiddle), LoadTexture(railBottom));
    SetSliderTexture(normal, rollover);
    // Comes last because the handle's travel depends on its size, which the texture has just set.
    UpdateSliderPos();
}

// Pass silent when the parent corrects the value while handling a change message, or it would be
// told of its own correction.
void TSlider::SetValue(float value, bool silent) {
    mValue = std::min(1.0f, std::max(0.0f, value));
    UpdateSliderPos();
    if (!silent) {
        SendToParent(TMessage::kSliderValChanged);
    }
}

void TSlider::ShowHandle(bool show) {
    unsigned flags = mHandle->GetFlags();
    // Only the handle's flag changes; the value and the handle's position are kept.
    mHandle->SetFlags(show ? flags | kWindowEnabled : flags & ~unsigned(kWindowEnabled));
}

void TSlider::SetRailTexture(TTextureRef top, TTextureRef middle, TTextureRef bottom) {
    mRail[kRailTop] = top;
    mRail[kRailMiddle] = middle;
    mRail[kRailBottom] = bottom;
    SetSliderSize();
}

void TSlider::SetSliderTexture(TTextureRef normal, TTextureRef rollover) {
    mHandleTexture = normal;
    mHandleRollTexture = rollover;
    mHandle->SetTexture(normal, mScale);
    // Adopted on the first call only; later calls just exchange the textures.
    if (!mHandle->GetParent()) {
        AdoptChild(mHandle, true);
    }
    SetSliderSize();
}

void TSlider::SetSliderSize() {
    int thickness = 0;
    for (TTextureRef const& rail : mRail) {
        if (rail) {
            // Rail images are drawn upright, so their width is the thickness in both directions.
            thickness = std::max(thickness, int(float(rail->GetWidth()) * mScale));
        }
    }
    int across = int(mHorizontal ? mHandle->GetWindowHeight() : mHandle->GetWindowWidth());
    // The offset shifts the handle sideways and needs room of its own: a rail 16 wide, a handle 20
    // across and an offset of 3 give 23. The length of the slider is left as it is.
    mThickness = std::max(thickness, across + std::abs(mHandleOffset));
    if (mHorizontal) {
        SetWindowSize(GetWindowWidth(), unsigned(mThickness));
    } else {
        SetWindowSize(unsigned(mThickness), GetWindowHeight());
    }
}

// The handle travels the slider's length less its own, so at 1 it ends flush with the rail. A
// length of 200 and a handle of 20 leave 180, and a value of 0.5 puts it at 90.
void TSlider::UpdateSliderPos() {
    if (mHorizontal) {
        int room = int(GetWindowWidth()) - int(mHandle->GetWindowWidth());
        mHandle->SetWindowPos(int(float(room) * mValue), mHandleOffset);
    } else {
        int room = int(GetWindowHeight()) - int(mHandle->GetWindowHeight());
        mHandle->SetWindowPos(mHandleOffset, int(float(room) * mValue));
    }
}

// Subtracting the slider's corner makes the rectangle relative to the slider, ready to compare
// with mouse points. A handle at 190 in a slider at 100 gives 90.
TRect TSlider::HandleRect() {
    TRect handle;
    TRect slider;
    mHandle->GetWindowRect(&handle);
    GetWindowRect(&slider);
    return TRect(handle.left - slider.left, handle.top - slider.top, handle.right - slider.left,
                 handle.bottom - slider.top);
}

// The name lets a parent tell several sliders apart. Without a parent nothing is sent.
void TSlider::SendToParent(int type) {
    if (mParent) {
        mParent->SendWindowMessage(new TMessage(type, mName, nullptr));
    }
}

void TSlider::ShowRollover(bool rollover) {
    // A handle without a rollover image keeps its own rather than vanishing.
    TTextureRef texture = rollover && mHandleRollTexture ? mHandleRollTexture : mHandleTexture;
    // Mouse moves call this again and again, so the texture is set only when it differs.
    if (mHandle->GetTexture() != texture) {
        mHandle->SetTexture(texture, mScale);
    }
}

bool TSlider::OnMouseDown(TPoint const& point) {
    TRect handle = HandleRect();
    if (Contains(handle, point)) {
        mDragState = 1;
        TWindowManager::GetInstance()->AddMouseListener(this);
        return true;
    }
    // With the handle's top at 90, a press at 50 pages up and one at 150 pages down. A press level
    // with the handle but to its side also pages down.
    bool after = mHorizontal ? point.x >= handle.left : point.y >= handle.top;
    SendToParent(after ? TMessage::kSliderPageDown : TMessage::kSliderPageUp);
    return true;
}

bool TSlider::OnMouseMove(TPoint const& point) {
    TWindowManager* manager = TWindowManager::GetInstance();
    // During a drag the rollover image stays even when the pointer slips off the handle.
    ShowRollover(mDragState || Contains(HandleRect(), point));
    TRect client;
    GetClientRect(&client);
    if (Contains(client, point)) {
        // Listening while the pointer is inside lets the slider notice the move that leaves it. A
        // drag outside skips both branches and so goes on listening.
        manager->AddMouseListener(this);
    } else if (!mDragState) {
        manager->RemoveMouseListener(this);
        ShowRollover(false);
    }
    if (!mDragState) {
        return false;
    }
    // The value is the pointer's share of the whole length: 50 pixels into 200 give 0.25. Beyond
    // the ends the share passes 0 or 1, and SetValue clamps it.
    float value = mHorizontal ? float(point.x - client.left) / float(client.right - client.left)
                              : float(point.y - client.top) / float(client.bottom - client.top);
    SetValue(value, false);
    return true;
}

bool TSlider::OnMouseUp(TPoint const& point) {
    if (!mDragState) {
        return false;
    }
    mDragState = 0;
    ShowRollover(Contains(HandleRect(), point));
    TRect client;
    GetClientRect(&client);
    // Released inside, the slider goes on listening for hover; released outside, it has no further
    // use for the mouse.
    if (!Contains(client, point)) {
        TWindowManager::GetInstance()->RemoveMouseListener(this);
        ShowRollover(false);
    }
    // Marks the end of the drag; the moves have already reported the value.
    SendToParent(TMessage::kSliderMouseUp);
    return true;
}

bool TSlider::OnMouseLeave() {
    // A drag keeps the mouse until the button is released.
    if (!mDragState) {
        ShowRollover(false);
        TWindowManager::GetInstance()->RemoveMouseListener(this);
    }
    return true;
}

void TSlider::Draw() {
    TRenderer* renderer = TRenderer::GetInstance();
    bool began = renderer->Begin2d();
    TTransformedLitVert vertices[6];
    int offset = 0;
    for (int part = kRailTop; part <= kRailBottom; ++part) {
        // The returned length is where the next part starts, so the parts must be built in order.
        // An absent part returns 0 and is not drawn.
        int length = BuildTexture(mRail[part], offset, vertices, part == kRailMiddle);
        offset += length;
        if (!mRail[part]) {
            continue;
        }
        renderer->SetBlendMode(kBlendNormal);
        renderer->SetCullMode(TRenderer::kCullNone);
        renderer->SetTexture(mRail[part]);
        TVertexSet set(vertices, 6);
        renderer->DrawVertices(TRenderer::kDrawTriangles, set);
    }
    // End2d is called only to match a Begin2d that returned true.
    if (began) {
        renderer->End2d();
    }
}

int TSlider::BuildTexture(TTextureRef texture, int offset, TTransformedLitVert* vertices,
                          bool stretch) {
    if (!texture) {
        return 0;
    }
    int width = int(texture->GetWidth());
    int height = int(texture->GetHeight());
    TPoint surface = texture->GetInternalSize();
    // A texture may sit in a larger surface. An image 100 wide in a surface of 128 gives 1.28, and
    // dividing the corner's 1 by that ends the coordinates at 0.78125, the image's real edge.
    TVec2 divisor(surface.x != width && width ? float(surface.x) / float(width) : 1.0f,
                  surface.y != height && height ? float(surface.y) / float(height) : 1.0f);

    int length = int(mHorizontal ? GetWindowWidth() : GetWindowHeight());
    // Centres the part across the slider: a thickness of 24 and an image 16 wide leave 4 on each
    // side.
    int cross = (int(mHorizontal ? GetWindowHeight() : GetWindowWidth()) - width) / 2;
    TVec2 position = mHorizontal ? TVec2(float(offset), float(cross))
                                 : TVec2(float(cross), float(offset));
    TVec2 size{float(width), float(height)};
    if (stretch) {
        int ends = 0;
        if (mRail[kRailTop]) {
            ends += int(mRail[kRailTop]->GetHeight());
        }
        if (mRail[kRailBottom]) {
            ends += int(mRail[kRailBottom]->GetHeight());
        }
        // The middle fills what the ends leave: in a length of 200 with ends of 10 and 12 it gets
        // 178, so the bottom part starts at 188 and finishes at 200.
        size.y = float(length - ends);
    }
    MakeQuad2d(vertices, position, size, TVec2(0, 0), divisor, mHorizontal, mAlpha);
    return int(size.y);
}

void MakeQuad2d(TTransformedLitVert* vertices, TVec2 const& position, TVec2 const& size,
                TVec2 const& extra, TVec2 const& divisor, bool transpose, float alpha) {
    float width = size.x + extra.x;
    float height = size.y + extra.y;
    unsigned char alphaByte = (unsigned char)(int(255.0f * alpha));
    for (int i = 0; i < 6; ++i) {
        float cx = kQuadCorners[i][0];
        float cy = kQuadCorners[i][1];
        TTransformedLitVert& v = vertices[i];
        // Transposing swaps the position's axes but not the texture coordinates, which turns the
        // upright image on its side. The corner (1, 0) lands one image width below the start
        // instead of to its right.
        if (transpose) {
            v.mPos = TVec3(position.x + cy * height, position.y + cx * width, kQuadDepth);
        } else {
            v.mPos = TVec3(position.x + cx * width, position.y + cy * height, kQuadDepth);
        }
        v.mRhw = kQuadRhw;
        v.mDiffuse = TColor32(255, 255, 255, alphaByte);
        v.mSpecular = TColor32(0, 0, 0, 255);
        v.mUV = TVec2(cx / divisor.x, cy / divisor.y);
    }
}
