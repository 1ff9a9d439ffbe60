// Window messages. Whoever posts or sends a message hands it over; the window system deletes
// it when it has been delivered. A message without target goes to the message listeners, else
// to the focus window, else to the top modal window.
#pragma once

#include "base/str.h"
#include "lua/lua_bind.h"
#include "lua/lua_object_wrapper.h"

class TWindow;

class TMessage {
public:
    // Shared with the window language, which names them.
    enum EMessageType {
        kGeneric = 0,
        kCloseWindow = 1,     // pops down to the modal window of that name or "%8x" id
        kDefaultAction = 2,   // Enter or Escape that no button took
        kButtonPress = 3,
        kPressAnyKey = 4,     // "mouse:up", or "raw:" and the character
        kQuitNow = 5,         // ends the program, whatever the target
        kModalClosed = 6,     // named with the closed window's "%8x" id
        kTextEditChanged = 7,
        kCommandOnly = 8,
        kSliderValChanged = 9,
        kSliderMouseUp = 10,
        kSliderPageUp = 11,
        kSliderPageDown = 12,
        kUserMessageBase = 1000,
    };

    TMessage(int type, str name, TWindow* target) : mType(type), mName(name), mTarget(target) {}
    TMessage(TMessage const&) = delete;
    TMessage& operator=(TMessage const&) = delete;

    static int ClassId();
    virtual char const* GetTypeName() { return "TMessage"; }
    virtual bool IsKindOf(int id) { return id == ClassId(); }
    virtual ~TMessage() {}

    int mType;
    str mName;
    TWindow* mTarget;  // not owned; null for an untargeted message
};

// The Lua value of a message posted from Lua, kept alive while the message travels.
class TLuaMessage : public TLuaObjectWrapper {
public:
    explicit TLuaMessage(lua_State* L) : TLuaObjectWrapper(L) {}
};

// A message posted from Lua: the Lua message value it anchors, with copies of that
// message's type, name and target in its own fields.
class TLuaMessageWrapper : public TMessage {
public:
    // Anchors the value on top of L's stack and pops it; the fields are copied from the
    // message it holds (type 0, no name and no target when it holds none).
    explicit TLuaMessageWrapper(lua_State* L);

    static int ClassId();
    char const* GetTypeName() override { return "TLuaMessageWrapper"; }
    bool IsKindOf(int id) override { return id == ClassId() || TMessage::IsKindOf(id); }

    // The message the anchored value holds; null when it holds none.
    TMessage* GetWrapped() const;

    TLuaMessage mLuaMessage;
};

// The message a Lua value at index holds: a full userdata boxing a TMessage pointer, with the
// metatable that the registry keeps under kMessageMetatable. Null for any other value.
TMessage* qzLuaToMessage(lua_State* L, int index);
extern char const* const kMessageMetatable;
// Makes the metatable of message values and keeps it in L's registry under
// kMessageMetatable: "type" and "name" read the message, and collection deletes it.
void qzLuaRegisterMessageMetatable(lua_State* L);
// Pushes the message as a message value, which owns it from then on; nil for null. The
// metatable is made first when L's registry has none.
void qzLuaPushMessage(lua_State* L, TMessage* message);

// A bound function's TMessage* result reaches Lua as a message value.
namespace qzlua {
template <>
struct TResult<TMessage*> {
    static int Push(lua_State* L, TMessage* message) {
        qzLuaPushMessage(L, message);
        return 1;
    }
    static int PushDefault(lua_State* L) { return Push(L, nullptr); }
};
}  // namespace qzlua

// Offered every untargeted message, in the order adopted by the window manager.
class TMessageListener {
public:
    virtual ~TMessageListener() {}
    // True when it took the message, which the window system then deletes.
    virtual bool OnMessage(TMessage* message) = 0;
};
