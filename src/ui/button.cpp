/*
 * Builds a button from its style, follows the mouse over it and carries out its presses. The type,
 * mouse state and send-to-parent bit share mState, while the on, close, default and cancel bits
 * sit in mOptions. Mouse events go through SetState, which stores the state and lets StateUpdate
 * play a sound and choose the layer. A release over a pressed button runs Press, then DoCommand,
 * which runs the action and posts the button's message. Leaving the normal state by mouse also
 * registers the button as a mouse listener, and OnMouseLeave undoes both.
 */
#include "ui/button.h"

#include "base/debug.h"
#include "graphics/texture.h"
#include "lua/lua_object_wrapper.h"
#include "lua/lua_table.h"
#include "sound/sound.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

// Push buttons have an image for three layers, toggle and radio buttons for four.
int const kPushImages = 3;
int const kToggleImages = 4;

void Invalidate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
}

// Takes the message over: without a manager it is deleted here, so callers must not use it
// afterwards.
void Post(TMessage* message) {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->PostWindowMessage(message);
    } else {
        delete message;
    }
}

// The body of "GetButtonName": the name is the closure's one value.
int ReturnButtonName(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

}  // namespace

TWindow* TButtonDynamicCreate() { return new TButton(); }

TButton::LuaAction::~LuaAction() { delete mFunction; }

void TButton::LuaAction::DoAction(TButton* button) {
    str name = button->GetName();
    TMessage* message = new TMessage(TMessage::kCommandOnly, "LuaAction:" + name, nullptr);
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        delete message;
        return;
    }
    if (TWindowScript* script = manager->GetScript()) {
        // So that the command can ask which button ran it. The name goes to Lua as a value:
        // spliced into Lua source, a name holding "]]" would end the string early.
        lua_State* L = script->GetState();
        lua_checkstack(L, 3);
        lua_pushstring(L, "GetButtonName");
        lua_pushstring(L, name.c_str() ? name.c_str() : "");
        // The closure replaces the name on the stack, which leaves the key and value that
        // lua_rawset pops; the stack ends as it began.
        lua_pushcclosure(L, ReturnButtonName, 1);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    manager->OnScriptMessage(message, mFunction);
}

TButton::TButton()
    : TLayeredWindow(kLayerCount), mState(kPush), mOptions(0), mAction(nullptr), mMaskWidth(0),
      mMaskHeight(0) {}

TButton::~TButton() {
    // Outside the normal state the manager may still list this button as a mouse listener, and
    // would be left with a pointer to a destroyed object.
    if (GetMouseState() != kNormal) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->RemoveMouseListener(this);
        }
    }
    mState &= uint8_t(~kMouseMask);
    mMask.clear();
    delete mAction;
    mAction = nullptr;
    for (boost::shared_ptr<TSound>& sound : mSounds) {
        sound.reset();
    }
}

int TButton::ClassId() {
    static int const sId = qzNewWindowClassId(&TButtonDynamicCreate);
    return sId;
}

bool TButton::OnNewParent() {
    SetState(kNormal);
    return true;
}

void TButton::Init(TWindowStyle& style) {
    TWindow::Init(style);
    str sound = style.GetString("sound", "");
    str rolloverSound = style.GetString("rolloversound", "");
    str mask = style.GetString("mask", "");
    int type = style.GetInt("type", kPush);
    float scale = float(style.GetNumber("scale", 1.0));
    unsigned int flags = 0;
    if (style.GetBool("sendToParent", false)) {
        flags |= kSendToParent;
    }
    if (style.GetBool("beginGroup", false)) {
        flags |= kBeginGroup;
    }
    if (style.GetBool("close", false)) {
        flags |= kClose;
    }
    if (style.GetBool("default", false)) {
        flags |= kDefault;
    }
    if (style.GetBool("cancel", false)) {
        flags |= kCancel;
    }
    // Set before SetOn and the image count, which both depend on the type. Only the low four bits
    // count, so 17 is taken as 1, a toggle.
    SetType(EButtonType(type & kTypeMask));
    AddFlags(flags);
    // After the flags, so that a radio button that starts a group already does.
    if (style.GetBool("on", false)) {
        SetOn(true);
    }
    if (sound.length() > 0) {
        SetSound(kPressed, sound);
    }
    if (rolloverSound.length() > 0) {
        SetSound(kHover, rolloverSound);
    }
    if (mask.length() > 0) {
        SetClickMask(TTexture::Get(mask, 0));
    }

    if (TLuaTable* graphics = style.GetTable("graphics")) {
        int count = GetType() == kPush ? kPushImages : kToggleImages;
        unsigned int drawFlags = 0;
        if (style.GetBool("hflip", false)) {
            drawFlags |= 1;
        }
        if (style.GetBool("vflip", false)) {
            drawFlags |= 2;
        }
        bool rotate = style.GetBool("rotate", false);
        // An empty entry lists the image before it in its layer too.
        TImage* image = nullptr;
        // Lua entries count from 1, layers from 0. For a push button with "a", "" and "b", image a
        // goes into layers 0 and 1 and image b into layer 2. An empty first entry leaves its layer
        // without an image, since there is none before it.
        for (int i = 0; i < count; ++i) {
            str name = graphics->GetString(double(i + 1), "");
            if (name.length() > 0) {
                image = new TImage(true);
                image->SetTexture(TTexture::Get(name, 0), scale);
                image->SetName(str::getFormatted("image%d", i));
                image->SetDrawFlags(drawFlags);
                image->SetRotate(rotate);
            }
            SetCurrentLayer(i);
            if (image) {
                AdoptChild(image, true);
            }
        }
        FitToChildren();
        delete graphics;
    }

    if (TLuaFunction* command = style.GetFunction("command")) {
        SetCommand(new LuaAction(command));
    }
    // Children made from here on (the label and the rest of the window's table) belong to
    // every layer.
    SetCurrentLayer(kAllLayers);
}

void TButton::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    // Init leaves all layers current for the children; this goes back to the one layer that fits
    // the normal state.
    SetState(kNormal);
}

void TButton::SetType(EButtonType type) {
    mState = uint8_t((mState & ~kTypeMask) | (unsigned(type) & kTypeMask));
}

// Only adds: a bit missing from the mask leaves its option as it was. The public bits differ from
// the stored ones, so kClose with kCancel, 4 + 16 = 20, becomes 0x02 | 0x08 = 0x0A in mOptions.
void TButton::AddFlags(unsigned int mask) {
    if (mask & kBeginGroup) {
        // Bit 3 is one SetFlags keeps as it is.
        mFlags |= kGroupStartFlag;
    }
    if (mask & kSendToParent) {
        mState |= kSendToParentBit;
    }
    if (mask & kClose) {
        mOptions |= kCloseOption;
    }
    if (mask & kDefault) {
        mOptions |= kDefaultOption;
    }
    if (mask & kCancel) {
        mOptions |= kCancelOption;
    }
}

void TButton::SetSound(EMouseState state, str name) {
    if (state < kNormal || state > kHover) {
        WriteDbg("Button '%s' has no sound for state %d", mName.c_str(), int(state));
        return;
    }
    mSounds[state] = TSound::Get(name, true, 0);
}

boost::shared_ptr<TSound> TButton::GetSound(EMouseState state) const {
    if (state < kNormal || state > kHover) {
        return boost::shared_ptr<TSound>();
    }
    return mSounds[state];
}

void TButton::SetCommand(Action* action) {
    // Setting the present action again must not delete it, or the button would keep a dangling
    // pointer.
    if (action == mAction) {
        return;
    }
    delete mAction;
    mAction = action;
}

void TButton::SetClickMask(boost::shared_ptr<TTexture> texture) {
    if (!texture) {
        return;
    }
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    // A failed lock or unreadable pixels leave any earlier mask in place.
    if (!texture->Lock(&pixels, &pitch)) {
        return;
    }
    unsigned int width = texture->GetWidth();
    unsigned int height = texture->GetHeight();
    if (!pixels || pitch < width) {
        WriteDbg("Click mask of button '%s' cannot be read", mName.c_str());
        texture->Unlock();
        return;
    }
    // The pitch is counted in pixels and may exceed the width; the copy drops the padding. With
    // width 100 and pitch 128, row 2 is read from pixel 256 and written at 200.
    mMask.assign(size_t(width) * height, TColor32());
    for (unsigned int y = 0; y < height; ++y) {
        std::copy(pixels + size_t(y) * pitch, pixels + size_t(y) * pitch + width,
                  mMask.begin() + size_t(y) * width);
    }
    mMaskWidth = int(width);
    mMaskHeight = int(height);
    texture->Unlock();
}

void TButton::SetLabel(str text) {
    if (TText* label = GetCast<TText>(GetChildWindow("label", -1))) {
        label->SetText(text);
    }
}

str TButton::GetLabel() {
    if (TText* label = GetCast<TText>(GetChildWindow("label", -1))) {
        return label->GetText();
    }
    return str();
}

// Returning false ends the walk. Take children A, B, C, D and E, where A, C and E start groups and
// D is being switched on: the first pass stops at D with C as the start, and the second skips A
// and B, switches C off, passes over D and stops at E. The type is not checked, so a toggle button
// within the group is switched off too.
bool TRadioButtonSpider::Process(TWindow* child) {
    if (!mSecondPass) {
        if (child->GetFlags() & TButton::kGroupStartFlag) {
            mGroupStart = child;
        }
        return child != mButton;
    }
    if (!mInGroup) {
        if (child != mGroupStart) {
            return true;
        }
        mInGroup = true;
    } else if (child->GetFlags() & TButton::kGroupStartFlag) {
        return false;
    }
    TButton* button = TWindow::GetCast<TButton>(child);
    if (button && button != mButton) {
        button->SetOn(false);
    }
    return true;
}

void TButton::SetOn(bool on) {
    if (GetType() == kRadio && on && mParent) {
        // Oldest child first: the front of the child list is the newest.
        TRadioButtonSpider spider(this);
        mParent->ForEachChild(&spider, true);
        // With no group start at or before the button, the other buttons keep their state.
        if (spider.mGroupStart) {
            spider.mSecondPass = true;
            mParent->ForEachChild(&spider, true);
        }
    }
    mOptions = uint8_t(on ? (mOptions | kOnOption) : (mOptions & ~kOnOption));
    // The mouse state stays the same, so this picks the layer for the new on state without a
    // sound.
    SetState(GetMouseState());
    Invalidate();
}

void TButton::SetState(EMouseState state) {
    EMouseState old = GetMouseState();
    mState = uint8_t((mState & ~kMouseMask) | ((unsigned(state) << 4) & kMouseMask));
    StateUpdate(state, old);
}

void TButton::PlaySound(EMouseState state) {
    if (state >= kNormal && state <= kHover && mSounds[state]) {
        mSounds[state]->Play(false);
    }
}

void TButton::StateUpdate(EMouseState newState, EMouseState oldState) {
    // The pressed sound is left to Press, so it comes on activation and not on mouse down. Press
    // also passes kActivated as the new state, which has no sound or layer here and so only
    // matters to an override.
    if (newState != oldState && newState != kPressed && oldState != kActivated &&
        (mFlags & kWindowEnabled)) {
        PlaySound(newState);
    }
    bool on = IsOn();
    switch (GetType()) {
    case kPush:
        if (newState >= kNormal && newState <= kHover) {
            SetCurrentLayer(int(newState));
        }
        break;
    case kToggle:
    case kRadio:
        if (newState == kPressed) {
            // Pressing previews the result: a toggle that is off shows layer 1 while held, and
            // layer 3 once it is on and hovered.
            SetCurrentLayer(on ? 0 : 1);
        } else if (newState == kHover) {
            SetCurrentLayer(on ? 3 : 2);
        } else if (newState == kNormal) {
            SetCurrentLayer(on ? 1 : 0);
        }
        break;
    default:
        break;
    }
}

bool TButton::Press() {
    StateUpdate(kActivated, kPressed);
    if (mSounds[kPressed] && IsEnabled()) {
        PlaySound(kPressed);
    }
    // The command runs before the on state changes, so an action that calls IsOn gets the old
    // value. When the action took the button off the screen, the on state is left alone.
    if (!DoCommand()) {
        if (GetType() == kRadio) {
            SetOn(true);
        } else if (GetType() == kToggle) {
            mOptions ^= kOnOption;
            SetState(GetMouseState());
        }
        TWindowManager* manager = TWindowManager::GetInstance();
        TWindow* modal = FindParentModal();
        // A button with no modal window above it fails this test too, and so ends in the normal
        // state.
        if (manager && modal && modal == manager->GetTopModalWindow()) {
            return true;
        }
    }
    OnMouseLeave();
    return false;
}

bool TButton::DoCommand() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* modal = FindParentModal();
    if (IsClose() && modal) {
        Post(new TMessage(TMessage::kCloseWindow, modal->GetIdText(), nullptr));
        if (TWindowScript* script = manager ? manager->GetScript() : nullptr) {
            script->SetGlobalString("gReturnValue", mName);
        }
    }
    // The target is settled before the action runs, so a window the action opens or closes does
    // not change who gets the message.
    TWindow* target = mParent;
    if (IsSendToParent()) {
        TWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
        target = top ? top->GetParent() : nullptr;
    }
    TMessage* message = new TMessage(TMessage::kButtonPress, mName, target);
    if (mAction) {
        mAction->DoAction(this);
        TWindow* screen = manager ? manager->GetScreen() : nullptr;
        bool onScreen = false;
        // Climbs from the parent to see whether the screen is still reached. Without a manager the
        // screen is null, matches no window, and the button counts as off the screen.
        for (TWindow* window = mParent; window; window = window->GetParent()) {
            if (window == screen) {
                onScreen = true;
                break;
            }
        }
        if (!onScreen) {
            // The action took the button's tree off the screen.
            if (IsSendToParent()) {
                Post(message);
            } else {
                // The target is the parent, which left the screen along with the button.
                delete message;
            }
            return true;
        }
    }
    Post(message);
    return false;
}

bool TButton::MaskHits(TPoint const& point) {
    if (mMask.empty() || mMaskWidth <= 0 || mMaskHeight <= 0) {
        return true;
    }
    long long width = GetWindowWidth();
    long long height = GetWindowHeight();
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Scales the point from window size to mask size: x 150 in a window 200 wide falls on column
    // 75 of a mask 100 wide. The 64-bit type keeps the product from overflowing, and the check
    // above rules out division by zero.
    long long x = (long long)point.x * mMaskWidth / width;
    long long y = (long long)point.y * mMaskHeight / height;
    if (x < 0 || y < 0 || x >= mMaskWidth || y >= mMaskHeight) {
        return false;
    }
    TColor32 pixel = mMask[size_t(y) * size_t(mMaskWidth) + size_t(x)];
    // One channel at the threshold is enough: (0, 0, 20) hits, (19, 19, 19) does not.
    return pixel.Red() >= kMaskThreshold || pixel.Green() >= kMaskThreshold ||
           pixel.Blue() >= kMaskThreshold;
}

bool TButton::ReleaseCapture(TPoint const& point) {
    TRect client;
    GetClientRect(&client);
    // The right and bottom edges are outside: with left 0 and right 100, x 99 is in and 100 is
    // out.
    bool inside = point.x >= client.left && point.x < client.right && point.y >= client.top &&
                  point.y < client.bottom;
    if (inside && MaskHits(point)) {
        return false;
    }
    OnMouseLeave();
    return true;
}

bool TButton::OnMouseMove(TPoint const& point) {
    if (ReleaseCapture(point)) {
        return false;
    }
    // A pressed button stays pressed while the mouse moves over it. Dragged off, it returns to
    // normal, so coming back only hovers and a release there does not press it.
    if (GetMouseState() == kNormal) {
        SetState(kHover);
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->AddMouseListener(this);
        }
    }
    return true;
}

bool TButton::OnMouseDown(TPoint const& point) {
    if (GetMouseState() == kNormal) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->AddMouseListener(this);
        }
    }
    SetState(kPressed);
    // Runs after the state is set, so a press on a masked-out spot is taken back at once, listener
    // included.
    ReleaseCapture(point);
    return true;
}

bool TButton::OnMouseUp(TPoint const& point) {
    // Read first, because ReleaseCapture resets the state to normal when the point is off the
    // button.
    EMouseState state = GetMouseState();
    if (state == kNormal || ReleaseCapture(point)) {
        return true;
    }
    // A false Press has already left the button, so hover must not be set again.
    if (state == kPressed && !Press()) {
        return true;
    }
    // The command may have disabled the button, which then goes back to normal instead of hover.
    if (IsEnabled()) {
        SetState(kHover);
    } else {
        OnMouseLeave();
    }
    return true;
}

bool TButton::OnMouseLeave() {
    // Tested before SetState, which overwrites the state that tells whether a listener has to be
    // removed.
    if (GetMouseState() != kNormal) {
        if (TWindowManager* manager = TWindowManager::GetInstance()) {
            manager->RemoveMouseListener(this);
        }
    }
    SetState(kNormal);
    return true;
}
