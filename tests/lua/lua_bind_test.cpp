/*
 * Binds C++ members and free functions into a Lua state with lua_pushdirectclosure, calls them
 * from script text, and compares what arrived in C++ and what came back in script globals. The
 * recorder object holds the last arguments it received, so a test runs a script and then reads the
 * object's fields. The first tests cover argument and result conversion, the later ones lifetime:
 * the object or the state may go first, and a closure that outlives its object must answer with
 * defaults.
 */
#include "lua/lua_bind.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "lua_test_state.h"

namespace {

// Target of the bindings: the Take methods store what arrived after conversion, the others return
// known values so that the way back to Lua can be checked.
class TRecorder : public TLuaBoundObject {
public:
    void TakeInt(int v) { mInt = v; }
    void TakeUnsigned(unsigned v) { mUnsigned = v; }
    void TakeBool(bool v) { mBool = v; }
    void TakeFloat(float v) { mFloat = v; }
    void TakeMany(int a, str const& b, double c, bool d) {
        mInt = a;
        // Copied into a std::string, so the text can be read after the call's own argument is
        // gone.
        mText = b.c_str();
        mDouble = c;
        mBool = d;
    }
    str Name() { return str("recorder"); }
    bool IsReady() { return true; }
    int Count() const { return 42; }
    double Half(double v) { return v / 2; }
    int Throws() { throw std::runtime_error("no"); }
    // Reads its own arguments, pushes two results.
    int Raw(lua_State* L) {
        // In a C function the stack top is the number of arguments, so Raw(1, 2, 3) stores 3.
        mInt = static_cast<int>(lua_gettop(L));
        lua_pushstring(L, "a");
        lua_pushstring(L, "b");
        return 2;
    }

    int mInt = -1;
    unsigned mUnsigned = 1;
    bool mBool = false;
    float mFloat = 0;
    double mDouble = 0;
    std::string mText;
};

// Adds nothing; it gives an object whose type differs from the class that the member pointer
// names.
class TDerivedRecorder : public TRecorder {};

int sFreeCalls = 0;
int AddOne(int v) {
    ++sFreeCalls;
    return v + 1;
}
int RawFree(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) * 10);
    return 1;
}

class LuaBind : public qztest::LuaStateTest {
protected:
    // M is deduced from the member pointer, so typed members and raw ones taking lua_State* go
    // through the same call. The name is pushed first because lua_settable expects the key below
    // the value, and it pops both.
    template <class M>
    void Bind(char const* name, TRecorder* object, M member) {
        lua_pushstring(L, name);
        lua_pushdirectclosure(L, object, member);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
};

TEST_F(LuaBind, ArgumentsConvertAsDocumented) {
    TRecorder r;
    Bind("TakeInt", &r, &TRecorder::TakeInt);
    Bind("TakeUnsigned", &r, &TRecorder::TakeUnsigned);
    Bind("TakeBool", &r, &TRecorder::TakeBool);

    // The argument text is pasted between the parentheses, so an empty string is a call without
    // arguments. Fractions are cut toward zero (-2.9 gives -2), numbers out of range clamp to the
    // limits of int, and NaN (0/0), a table or text that is no number gives 0.
    struct IntCase {
        char const* arg;
        int expected;
    } const ints[] = {
        {"2.9", 2},          {"-2.9", -2},          {"'7'", 7},  {"", 0},
        {"'abc'", 0},        {"{}", 0},             {"1e300", 2147483647},
        {"-1e300", -2147483647 - 1}, {"0/0", 0},
    };
    for (auto const& c : ints) {
        // No case expects -99, so a call that never reached the member would fail.
        r.mInt = -99;
        Run(std::string("TakeInt(") + c.arg + ")");
        EXPECT_EQ(r.mInt, c.expected) << c.arg;
    }

    struct UnsignedCase {
        char const* arg;
        unsigned expected;
    } const unsigneds[] = {{"-5", 0}, {"1e12", 4294967295u}, {"3.7", 3}, {"0/0", 0}};
    // The field is not reset here: it starts at 1 and neighbouring cases expect different values,
    // so a call that stored nothing would still show.
    for (auto const& c : unsigneds) {
        Run(std::string("TakeUnsigned(") + c.arg + ")");
        EXPECT_EQ(r.mUnsigned, c.expected) << c.arg;
    }

    // Lua's own truth rule: 0 and the empty string are true, nil and false are not, and a missing
    // argument counts as false.
    struct BoolCase {
        char const* arg;
        bool expected;
    } const bools[] = {{"0", true}, {"''", true}, {"nil", false}, {"false", false}, {"", false}};
    for (auto const& c : bools) {
        r.mBool = !c.expected;
        Run(std::string("TakeBool(") + c.arg + ")");
        EXPECT_EQ(r.mBool, c.expected) << c.arg;
    }
}

TEST_F(LuaBind, SeveralArgumentsAreReadInOrderAndExtrasIgnored) {
    TRecorder r;
    Bind("TakeMany", &r, &TRecorder::TakeMany);
    // 3.5 is cut to 3, the number 12 arrives as text, '0.25' is parsed as a number, and the fifth
    // argument has no parameter to go to.
    Run("TakeMany(3.5, 12, '0.25', 'yes', 'ignored')");
    EXPECT_EQ(r.mInt, 3);
    EXPECT_EQ(r.mText, "12");
    EXPECT_EQ(r.mDouble, 0.25);
    EXPECT_TRUE(r.mBool);

    // Missing arguments must overwrite the values of the first call with defaults, not leave them
    // standing.
    Run("TakeMany()");
    EXPECT_EQ(r.mInt, 0);
    EXPECT_EQ(r.mText, "");
    EXPECT_EQ(r.mDouble, 0);
    EXPECT_FALSE(r.mBool);
}

TEST_F(LuaBind, ResultsComeBackAsLuaValues) {
    TRecorder r;
    Bind("Name", &r, &TRecorder::Name);
    Bind("IsReady", &r, &TRecorder::IsReady);
    Bind("Count", &r, &TRecorder::Count);
    Bind("Half", &r, &TRecorder::Half);
    Bind("TakeInt", &r, &TRecorder::TakeInt);
    // select('#', ...) counts results, so e is 0 only if a void member returns nothing at all, not
    // even nil.
    Run("a = type(Name()) .. ':' .. Name(); b = type(IsReady()); c = Count(); d = Half(5); "
        "e = select('#', TakeInt(1))");
    EXPECT_EQ(GlobalString("a"), "string:recorder");
    EXPECT_EQ(GlobalString("b"), "boolean");
    EXPECT_EQ(GlobalNumber("c"), 42);
    EXPECT_EQ(GlobalNumber("d"), 2.5);
    EXPECT_EQ(GlobalNumber("e"), 0);
}

TEST_F(LuaBind, MemberOfABaseClassOnADerivedObject) {
    TDerivedRecorder r;
    lua_pushdirectclosure(L, &r, &TRecorder::TakeInt);
    lua_setglobal(L, "TakeInt");
    Run("TakeInt(8)");
    EXPECT_EQ(r.mInt, 8);
}

TEST_F(LuaBind, RawMemberDoesItsOwnStackWork) {
    TRecorder r;
    Bind("Raw", &r, &TRecorder::Raw);
    Run("x, y = Raw(1, 2, 3)");
    EXPECT_EQ(r.mInt, 3);
    EXPECT_EQ(GlobalString("x"), "a");
    EXPECT_EQ(GlobalString("y"), "b");
}

TEST_F(LuaBind, FreeFunctions) {
    lua_pushdirectclosure(L, &AddOne);
    lua_setglobal(L, "AddOne");
    lua_pushdirectclosure(L, &RawFree);
    lua_setglobal(L, "RawFree");
    // The counter is static and would carry over when the test is repeated in one process.
    sFreeCalls = 0;
    // 1.9 is cut to 1 before AddOne adds one, which gives 2.
    Run("a = AddOne(1.9); b = RawFree(4)");
    EXPECT_EQ(GlobalNumber("a"), 2);
    EXPECT_EQ(GlobalNumber("b"), 40);
    EXPECT_EQ(sFreeCalls, 1);
}

TEST_F(LuaBind, FurtherUpvaluesFollowTheRecord) {
    struct TUpvalue : TLuaBoundObject {
        int Read(lua_State* L) {
            // The binding's own record takes upvalue 1, so the caller's first extra value is
            // upvalue 2.
            lua_pushvalue(L, lua_upvalueindex(2));
            return 1;
        }
    } object;
    lua_pushstring(L, "extra");
    lua_pushdirectclosure(L, &object, &TUpvalue::Read, 1);
    lua_setglobal(L, "Read");
    // The closure took "extra" off the stack and lua_setglobal took the closure, so nothing may
    // remain.
    EXPECT_EQ(lua_gettop(L), 0);
    Run("v = Read()");
    EXPECT_EQ(GlobalString("v"), "extra");
}

TEST_F(LuaBind, CallAfterTheObjectIsGoneDoesNothingAndReturnsDefaults) {
    auto r = std::make_unique<TRecorder>();
    Bind("TakeInt", r.get(), &TRecorder::TakeInt);
    Bind("Name", r.get(), &TRecorder::Name);
    Bind("Count", r.get(), &TRecorder::Count);
    Bind("IsReady", r.get(), &TRecorder::IsReady);
    Bind("Raw", r.get(), &TRecorder::Raw);
    Run("TakeInt(5)");
    EXPECT_EQ(r->mInt, 5);
    r.reset();

    testing::internal::CaptureStderr();
    // Six calls through five closures: TakeInt is called twice but may be reported only once,
    // hence the five lines expected below.
    Run("TakeInt(6); TakeInt(7); n = Name(); c = Count(); b = IsReady(); k = select('#', Raw())");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GlobalString("n"), "");
    EXPECT_EQ(GlobalNumber("c"), 0);
    lua_getglobal(L, "b");
    // Checks the type too, since a nil result would also read as false.
    EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(GlobalNumber("k"), 0);
    // One line per binding, however often it is called.
    std::string const line = "Lua called a function bound to an object that no longer exists\n";
    int lines = 0;
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 5) << err;
}

TEST_F(LuaBind, ObjectMayOutliveTheStateAndTheStateTheObject) {
    {
        TRecorder r;
        Bind("TakeInt", &r, &TRecorder::TakeInt);
        lua_close(L);
        L = nullptr;
    }
    L = lua_newstate(&qztest::TPoisoningAllocator::Alloc, &mAllocator);
    qzLuaOpenLibs(L);
    auto r = std::make_unique<TRecorder>();
    Bind("TakeInt", r.get(), &TRecorder::TakeInt);
    Bind("TakeBool", r.get(), &TRecorder::TakeBool);
    r.reset();
    // Both closures have outlived their object. TakeInt's is collected while the state runs;
    // TakeBool's stays referenced by its global.
    Run("TakeInt = nil; collectgarbage(); collectgarbage()");
    // The sanitizer build reports a leaked or doubly freed liveness flag.
}

TEST_F(LuaBind, CopyOfABoundObjectIsNotReached) {
    auto r = std::make_unique<TRecorder>();
    Bind("TakeInt", r.get(), &TRecorder::TakeInt);
    // Copied while the original lives: the copy must not inherit the binding, or the call below
    // would store 3 in it.
    TRecorder copy = *r;
    r.reset();
    copy.mInt = 0;
    testing::internal::CaptureStderr();
    Run("TakeInt(3)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(copy.mInt, 0);
}

TEST_F(LuaBind, ExceptionInAMemberDoesNotReachLua) {
    TRecorder r;
    Bind("Throws", &r, &TRecorder::Throws);
    testing::internal::CaptureStderr();
    // The call still completes and yields the default 0 for an int result; the exception shows
    // only on stderr.
    Run("v = Throws()");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GlobalNumber("v"), 0);
    EXPECT_NE(err.find("exception"), std::string::npos);
}

}  // namespace
