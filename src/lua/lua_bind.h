// Publishing native functions to Lua. lua_pushdirectclosure pushes a native closure whose
// first upvalue is a binding record (a full userdata) holding the object and the member
// function, or the free function; a dispatcher made for the signature converts the Lua
// arguments, calls, and pushes the result. The caller stores the closure, usually as a global.
//
// A bound object derives from TLuaBoundObject. The record holds a counted liveness flag
// shared with the object, and the object's destructor clears it: a call that arrives after
// the object is gone does nothing and returns default values (nothing, false, 0 or ""). A
// call costs one flag test; the flag is made on the object's first binding and freed when
// the object and every record are gone (records go with Lua's collector or lua_close).
//
// Conversions, argument i read from stack position i (missing arguments read as nil):
//   integers   the number truncated toward zero, held at the type's limits; NaN and
//              values that are not numbers read as 0
//   float, double   the number (0 when not a number)
//   bool       Lua truth: only nil and false are false
//   str        lua_tostring, empty when the value does not convert
//   TLuaTable* a new handle on the argument, deleted later by the script (see TLuaTable);
//              the member must not delete it
// Results: nothing for void, a boolean for bool, a number for integer and floating types,
// a string for str. The dispatch itself never raises a Lua error, and no C++ exception
// reaches Lua. A member int (T::*)(lua_State*) is called raw: it reads its own arguments,
// pushes its own results, returns their count and may yield.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/str.h"
#include "lua/lua_compat.h"

class TLuaTable;

// Liveness shared by a bound object and its binding records.
struct TLuaLife {
    unsigned refs;
    bool alive;
};

class TLuaBoundObject {
public:
    TLuaBoundObject() : mLuaLife(nullptr) {}
    // A copy is a different object: the bindings of the original do not reach it.
    TLuaBoundObject(TLuaBoundObject const&) : mLuaLife(nullptr) {}
    TLuaBoundObject& operator=(TLuaBoundObject const&) { return *this; }

    // The object's liveness flag, made on first use; each binding record takes a reference.
    TLuaLife* GetLuaLife();

protected:
    ~TLuaBoundObject();

private:
    TLuaLife* mLuaLife;
};

namespace qzlua {

struct TBindingHead {
    TLuaLife* life;
    bool reported;
};

template <class C, class M>
struct TMemberRecord {
    TBindingHead head;
    C* object;
    M member;
};

template <class F>
struct TFunctionRecord {
    F* function;
};

// Makes the userdata of a member record (size bytes, head first) and pushes it.
void* NewMemberRecord(lua_State* L, std::size_t size, TLuaLife* life);
// What a record's finalizer does with its life: for a state dropped without lua_close.
void ReleaseRecordLife(TLuaLife* life);
// True while the object lives; writes one debug line per record once it is gone.
bool CheckAlive(TBindingHead* head);
void ReportException();
// Places the record below the nupvalues values on top and pushes the closure.
void PushClosure(lua_State* L, lua_CFunction dispatcher, int nupvalues);

// Table arguments: a handle on the value at index, handed to the script for deferred
// deletion; *owned is set when no script took it and the dispatcher deletes it itself.
TLuaTable* NewTableArg(lua_State* L, int index, bool* owned);
void DeleteTableArg(TLuaTable* table);

template <class T, class Enable = void>
struct TArg {
    static_assert(sizeof(T) == 0, "no Lua conversion for this parameter type");
};

template <>
struct TArg<bool> {
    using Holder = bool;
    static bool Read(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
    static bool Value(Holder h) { return h; }
};

template <class T>
struct TArg<T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value>> {
    using Holder = T;
    static T Read(lua_State* L, int i) { return qzLuaNumberTo<T>(lua_tonumber(L, i)); }
    static T Value(Holder h) { return h; }
};

template <class T>
struct TArg<T, std::enable_if_t<std::is_floating_point<T>::value>> {
    using Holder = T;
    static T Read(lua_State* L, int i) { return static_cast<T>(lua_tonumber(L, i)); }
    static T Value(Holder h) { return h; }
};

template <>
struct TArg<str> {
    using Holder = str;
    static str Read(lua_State* L, int i) {
        char const* text = lua_tostring(L, i);
        return text ? str(text) : str();
    }
    static str const& Value(Holder const& h) { return h; }
};

struct TTableHolder {
    TLuaTable* table;
    bool owned;

    TTableHolder(TLuaTable* t, bool o) : table(t), owned(o) {}
    TTableHolder(TTableHolder&& other) : table(other.table), owned(other.owned) {
        other.owned = false;
    }
    TTableHolder(TTableHolder const&) = delete;
    ~TTableHolder() {
        if (owned) {
            DeleteTableArg(table);
        }
    }
};

template <>
struct TArg<TLuaTable*> {
    using Holder = TTableHolder;
    static TTableHolder Read(lua_State* L, int i) {
        bool owned = false;
        TLuaTable* table = NewTableArg(L, i, &owned);
        return TTableHolder(table, owned);
    }
    static TLuaTable* Value(Holder const& h) { return h.table; }
};

template <class R, class Enable = void>
struct TResult {
    static_assert(sizeof(R) == 0, "no Lua conversion for this result type");
};

template <>
struct TResult<void> {
    static int PushDefault(lua_State*) { return 0; }
};

template <>
struct TResult<bool> {
    static int Push(lua_State* L, bool v) {
        lua_pushboolean(L, v);
        return 1;
    }
    static int PushDefault(lua_State* L) { return Push(L, false); }
};

template <class R>
struct TResult<R, std::enable_if_t<std::is_arithmetic<R>::value && !std::is_same<R, bool>::value>> {
    static int Push(lua_State* L, R v) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return 1;
    }
    static int PushDefault(lua_State* L) { return Push(L, R()); }
};

template <>
struct TResult<str> {
    static int Push(lua_State* L, str const& v) {
        lua_pushstring(L, v.c_str() ? v.c_str() : "");
        return 1;
    }
    static int PushDefault(lua_State* L) { return Push(L, str()); }
};

// The parts of a function signature.
template <class M>
struct TSignature;

template <class R, class... A>
struct TSignature<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class R, class... A>
struct TSignature<R (*)(A...) noexcept> : TSignature<R (*)(A...)> {};

template <class C, class R, class... A>
struct TSignature<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class C, class R, class... A>
struct TSignature<R (C::*)(A...) const> {
    using Class = C const;
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class C, class R, class... A>
struct TSignature<R (C::*)(A...) noexcept> : TSignature<R (C::*)(A...)> {};

template <class C, class R, class... A>
struct TSignature<R (C::*)(A...) const noexcept> : TSignature<R (C::*)(A...) const> {};

template <class M>
constexpr bool IsRaw() {
    return std::is_same<typename TSignature<M>::Result, int>::value &&
           std::is_same<typename TSignature<M>::Args, std::tuple<lua_State*>>::value;
}

// Reads the arguments into holders, calls, pushes the result.
template <class R, class Args, class Indices>
struct TInvoke;

template <class R, class... A, std::size_t... I>
struct TInvoke<R, std::tuple<A...>, std::index_sequence<I...>> {
    using Result = std::decay_t<R>;

    template <class Callable>
    static int Run(lua_State* L, Callable&& call) {
        (void)L;
        std::tuple<typename TArg<std::decay_t<A>>::Holder...> args{
            TArg<std::decay_t<A>>::Read(L, static_cast<int>(I) + 1)...};
        (void)args;
        if constexpr (std::is_void<R>::value) {
            try {
                call(TArg<std::decay_t<A>>::Value(std::get<I>(args))...);
            } catch (...) {
                ReportException();
            }
            return 0;
        } else {
            Result result{};
            try {
                result = call(TArg<std::decay_t<A>>::Value(std::get<I>(args))...);
            } catch (...) {
                ReportException();
            }
            return TResult<Result>::Push(L, result);
        }
    }
};

template <class M>
using TInvokeFor = TInvoke<typename TSignature<M>::Result, typename TSignature<M>::Args,
                           std::make_index_sequence<std::tuple_size<typename TSignature<M>::Args>::value>>;

}  // namespace qzlua

// Dispatcher of a member bound with converted arguments.
template <class C, class M>
int DirectCallMemberDispatcher(lua_State* L) {
    using Record = qzlua::TMemberRecord<C, M>;
    auto* record = static_cast<Record*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!qzlua::CheckAlive(&record->head)) {
        return qzlua::TResult<std::decay_t<typename qzlua::TSignature<M>::Result>>::PushDefault(L);
    }
    C* object = record->object;
    M member = record->member;
    qzLuaEnterNative();
    int results = qzlua::TInvokeFor<M>::Run(
        L, [object, member](auto&&... args) -> decltype(auto) {
            return (object->*member)(std::forward<decltype(args)>(args)...);
        });
    qzLuaLeaveNative();
    return results;
}

// Dispatcher of a member that takes the state and does its own stack work.
template <class C, class M>
int lua_StateMemberDispatcher(lua_State* L) {
    using Record = qzlua::TMemberRecord<C, M>;
    auto* record = static_cast<Record*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!qzlua::CheckAlive(&record->head)) {
        return 0;
    }
    int results = 0;
    qzLuaEnterNative();
    try {
        results = (record->object->*record->member)(L);
    } catch (...) {
        qzlua::ReportException();
    }
    qzLuaLeaveNative();
    return results;
}

// Dispatcher of a free function.
template <class F>
int DirectCallFunctionDispatcher(lua_State* L) {
    auto* record = static_cast<qzlua::TFunctionRecord<F>*>(lua_touserdata(L, lua_upvalueindex(1)));
    F* function = record->function;
    int results = 0;
    qzLuaEnterNative();
    if constexpr (qzlua::IsRaw<F*>()) {
        try {
            results = function(L);
        } catch (...) {
            qzlua::ReportException();
        }
    } else {
        results = qzlua::TInvokeFor<F*>::Run(L, [function](auto&&... args) -> decltype(auto) {
            return function(std::forward<decltype(args)>(args)...);
        });
    }
    qzLuaLeaveNative();
    return results;
}

// Pushes a closure over (object, member). The nupvalues values on top of the stack become
// the closure's further upvalues (from upvalue 2). The object must derive from
// TLuaBoundObject, so that its destruction cuts the binding.
template <class T, class M>
std::enable_if_t<std::is_member_function_pointer<M>::value> lua_pushdirectclosure(
    lua_State* L, T* object, M member, int nupvalues = 0) {
    using C = typename qzlua::TSignature<M>::Class;
    static_assert(std::is_base_of<TLuaBoundObject, T>::value,
                  "a bound object derives from TLuaBoundObject");
    static_assert(std::is_base_of<std::remove_const_t<C>, T>::value,
                  "the member belongs to the object's class");
    using Record = qzlua::TMemberRecord<C, M>;
    static_assert(std::is_trivially_destructible<Record>::value, "records are not destroyed");
    auto* record = static_cast<Record*>(
        qzlua::NewMemberRecord(L, sizeof(Record), object->GetLuaLife()));
    record->object = object;
    record->member = member;
    if constexpr (qzlua::IsRaw<M>()) {
        qzlua::PushClosure(L, &lua_StateMemberDispatcher<C, M>, nupvalues);
    } else {
        qzlua::PushClosure(L, &DirectCallMemberDispatcher<C, M>, nupvalues);
    }
}

// Pushes a closure over a free function.
template <class F>
std::enable_if_t<std::is_function<F>::value> lua_pushdirectclosure(lua_State* L, F* function,
                                                                   int nupvalues = 0) {
    lua_checkstack(L, 2);
    auto* record = static_cast<qzlua::TFunctionRecord<F>*>(
        lua_newuserdata(L, sizeof(qzlua::TFunctionRecord<F>)));
    record->function = function;
    qzlua::PushClosure(L, &DirectCallFunctionDispatcher<F>, nupvalues);
}
