// TButton: the engine's button, a layered window of four layers, one per mouse state (and the
// on state of a toggle or radio button), usually one image each. It tracks the mouse, with an
// optional pixel mask as its clickable shape, plays sounds on state changes, and when pressed
// runs its action, posts kButtonPress named after itself and may close its modal window.
//
// Layers: push buttons show 0 normal, 1 pressed, 2 hover. Toggle and radio buttons show 0
// off, 1 on (and off while pressed), 2 off hover, 3 on hover; on and pressed shows 0.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "base/color.h"
#include "ui/layered_window.h"

class TLuaFunction;
class TSound;
class TTexture;

TWindow* TButtonDynamicCreate();

class TButton : public TLayeredWindow {
public:
    enum EButtonType {
        kPush = 0,
        kToggle = 1,
        kRadio = 2,
    };
    enum EMouseState {
        kNormal = 0,
        kPressed = 1,
        kHover = 2,
        // Only told to StateUpdate by Press: the button was activated.
        kActivated = 3,
    };
    // AddFlags bits.
    enum {
        kBeginGroup = 1,
        kSendToParent = 2,
        kClose = 4,
        kDefault = 8,
        kCancel = 16,
    };
    static constexpr int kLayerCount = 4;
    // Window flag 0x8: the first button of a radio group.
    static constexpr unsigned int kGroupStartFlag = 0x0008;
    // A mask pixel whose red, green and blue are all below this is outside the button.
    static constexpr int kMaskThreshold = 20;

    // The button's command.
    class Action {
    public:
        virtual ~Action() {}
        virtual void DoAction(TButton* button) = 0;
    };
    // Runs a Lua function in the window script.
    class LuaAction : public Action {
    public:
        // Takes ownership of the function handle.
        explicit LuaAction(TLuaFunction* function) : mFunction(function) {}
        ~LuaAction() override;
        void DoAction(TButton* button) override;

        TLuaFunction* mFunction;
    };

    TButton();
    ~TButton() override;

    static int ClassId();
    char const* GetTypeName() override { return "TButton"; }
    bool IsKindOf(int id) override { return id == ClassId() || TLayeredWindow::IsKindOf(id); }

    // Sets the normal state.
    bool OnNewParent() override;
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    // Places the window, then sets the normal state.
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;

    // Activates the button as a click does: sound, command, the on state. False when the
    // command took the button off the screen or its modal window is no longer on top.
    virtual bool Press();
    // Shows the layer of the state and plays its sound.
    virtual void StateUpdate(EMouseState newState, EMouseState oldState);
    virtual void SetState(EMouseState state);

    // Runs the command without sound or state change: closes the modal window for a close
    // button, runs the action and posts kButtonPress. True when the action took the button
    // off the screen.
    bool DoCommand();
    // Whether the point (client coordinates) is off the button; then the button is left.
    bool ReleaseCapture(TPoint const& point);

    void SetType(EButtonType type);
    EButtonType GetType() const { return EButtonType(mState & kTypeMask); }
    EMouseState GetMouseState() const { return EMouseState((mState & kMouseMask) >> 4); }
    void AddFlags(unsigned int mask);
    bool IsSendToParent() const { return (mState & kSendToParentBit) != 0; }
    bool IsClose() const { return (mOptions & kCloseOption) != 0; }
    bool IsDefault() const { return (mOptions & kDefaultOption) != 0; }
    bool IsCancel() const { return (mOptions & kCancelOption) != 0; }
    // The sound of a mouse state (0 to 2).
    void SetSound(EMouseState state, str name);
    boost::shared_ptr<TSound> GetSound(EMouseState state) const;
    // Deletes the present action.
    void SetCommand(Action* action);
    Action* GetCommand() const { return mAction; }
    // Copies the texture's pixels as the clickable shape; nothing for an empty texture.
    void SetClickMask(boost::shared_ptr<TTexture> texture);
    bool HasClickMask() const { return !mMask.empty(); }
    // The text of the descendant "label" when it is a TText.
    void SetLabel(str text);
    str GetLabel();
    void SetOn(bool on);
    bool IsOn() const { return (mOptions & kOnOption) != 0; }

protected:
    static constexpr uint8_t kTypeMask = 0x0F;
    static constexpr uint8_t kMouseMask = 0x70;
    static constexpr uint8_t kSendToParentBit = 0x80;
    static constexpr uint8_t kOnOption = 0x01;
    static constexpr uint8_t kCloseOption = 0x02;
    static constexpr uint8_t kDefaultOption = 0x04;
    static constexpr uint8_t kCancelOption = 0x08;

    void PlaySound(EMouseState state);
    // The pixel of the mask under the point counts as part of the button.
    bool MaskHits(TPoint const& point);

    uint8_t mState;
    uint8_t mOptions;
    Action* mAction;
    boost::shared_ptr<TSound> mSounds[3];
    std::vector<TColor32> mMask;
    int mMaskWidth;
    int mMaskHeight;
};

// Switches off the other buttons of a radio button's group, walking the parent's children
// oldest first: the first pass finds the group's start (the last child with the group flag up
// to the button), the second switches off every button from there to the next group start.
class TRadioButtonSpider : public TWindowSpider {
public:
    explicit TRadioButtonSpider(TButton* button) : mButton(button) {}
    bool Process(TWindow* child) override;

    TButton* mButton;
    TWindow* mGroupStart = nullptr;
    bool mSecondPass = false;
    bool mInGroup = false;
};
