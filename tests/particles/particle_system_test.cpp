// The particle language and its compiler: members, value trees compiled into instruction
// streams, the emission and timeout helpers, loading descriptions and the shared generator.
#include "particles/lua_particle_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/random.h"
#include "files/file.h"
#include "files/flat_file.h"
#include "lua/script.h"
#include "particles/particle_collection.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "support/manual_timer.h"
#include "support/particle_test_support.h"
#include "support/test_support.h"

namespace {

using qztest::ParticleTest;
using Stream = TLuaParticleSystem::TStream;

// Dereferences the operation without a check, so it is only for instructions known to have one.
// Constants and members both answer TParticleFunction here, as the table of compiled values shows,
// so telling those apart takes a cast such as PushOf.
std::string Name(TLuaParticleSystem::PInstruction const& instruction) {
    return instruction.mFunction->GetTypeName();
}

// Null unless the operation pushes exactly a T: a constant of one float is found as float and not
// as TVec2. The pointer belongs to the instruction's operation and is good only while the stream
// keeps it.
template <class T>
FPush<T> const* PushOf(TLuaParticleSystem::PInstruction const& instruction) {
    return dynamic_cast<FPush<T> const*>(instruction.mFunction.get());
}

using ParticleSystemTest = ParticleTest;

TEST_F(ParticleSystemTest, FreshSystemHoldsOnlyTheRendererMembers) {
    // The capture surrounds the constructor alone: setting up the language must itself print
    // nothing, before any description has run.
    testing::internal::CaptureStderr();
    TLuaParticleSystem system(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(system.GetFloatsPerParticle(), 10u);
    EXPECT_EQ(system.GetMemberSizes(), (std::vector<uint8_t>{2, 2, 1, 4, 1}));
    RunClean(system,
             "p0, s0 = GetParticleMemberParts(pPosition) p1, s1 = GetParticleMemberParts(pUp) "
             "p2, s2 = GetParticleMemberParts(pScale) p3, s3 = GetParticleMemberParts(pColor) "
             "p4, s4 = GetParticleMemberParts(pFrame)");
    // Offset and size, both in floats. An offset is the sum of the sizes before it: 2, 2, 1, 4 and
    // 1 give 0, 2, 4, 5 and 9, and 9 + 1 makes the ten floats of a record.
    double const expected[5][2] = {{0, 2}, {2, 2}, {4, 1}, {5, 4}, {9, 1}};
    for (int i = 0; i < 5; ++i) {
        std::string p = "p" + std::to_string(i);
        std::string s = "s" + std::to_string(i);
        EXPECT_EQ(Number(system, p.c_str()), expected[i][0]) << i;
        EXPECT_EQ(Number(system, s.c_str()), expected[i][1]) << i;
    }

    // An empty description runs nothing: no pool, no streams, nothing created.
    EXPECT_TRUE(InitClean(system, ""));
    system.Update(16);
    EXPECT_EQ(system.GetCollection()->GetCapacity(), 0);
    EXPECT_TRUE(system.GetCreationStream().empty());
    EXPECT_TRUE(system.GetFrameStream().empty());
    // With no pool there is nowhere to put five particles. The request must be dropped and not
    // left in the accumulator, or it would be owed to a pool sized later.
    RunClean(system, "CreateParticles(5)");
    EXPECT_EQ(Live(system), 0);
    EXPECT_EQ(system.GetCreationAccumulator(), 0.0f);
    EXPECT_FALSE(system.IsDone());
    RunClean(system, "Done()");
    EXPECT_TRUE(system.IsDone());
    system.ResetDone();
    EXPECT_FALSE(system.IsDone());
}

// Follows one statement from text to result. Gravity adds a velocity member behind the ten fixed
// floats, at 10 and 11, and compiles velocity = velocity + fTimeScale(Vec2(0, 50)) with arguments
// ahead of the operation that takes them: member, constant, FTimeScale, FAdd, then offset, size
// and FAssign.
TEST_F(ParticleSystemTest, GravityCompilesToSevenInstructionsAndAccelerates) {
    TLuaParticleSystem system(nullptr);
    EXPECT_TRUE(InitClean(system, "SetUpGravity(50) SetNumParticles(1)"));
    RunClean(system, "vo, vs = GetParticleMemberParts(pVelocity)");
    EXPECT_EQ(Number(system, "vo"), 10);
    EXPECT_EQ(Number(system, "vs"), 2);

    Stream const& stream = system.GetFrameStream();
    EXPECT_TRUE(system.GetCreationStream().empty());
    ASSERT_EQ(stream.size(), 7u);
    auto const* member = dynamic_cast<FGetParticleParam const*>(stream[0].mFunction.get());
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetOffset(), 10);
    EXPECT_EQ(member->GetSize(), 2);
    EXPECT_EQ(stream[0].mArgCount, 0);
    // A member read takes no arguments, so its count is 0, yet the first two argument sizes are
    // filled: they carry the member's offset and size, the same 10 and 2 that the operation holds.
    EXPECT_EQ(stream[0].mArgSizes[0], 10);
    EXPECT_EQ(stream[0].mArgSizes[1], 2);
    ASSERT_NE(PushOf<TVec2>(stream[1]), nullptr);
    EXPECT_EQ(PushOf<TVec2>(stream[1])->GetValue().x, 0.0f);
    EXPECT_EQ(PushOf<TVec2>(stream[1])->GetValue().y, 50.0f);
    EXPECT_EQ(Name(stream[2]), "FTimeScale");
    EXPECT_EQ(stream[2].mArgCount, 1);
    EXPECT_EQ(stream[2].mArgSizes[0], 2);
    EXPECT_EQ(Name(stream[3]), "FAdd");
    EXPECT_EQ(stream[3].mArgCount, 2);
    EXPECT_EQ(stream[3].mArgSizes[0], 2);
    EXPECT_EQ(stream[3].mArgSizes[1], 2);
    ASSERT_NE(PushOf<float>(stream[4]), nullptr);
    // The destination travels as two ordinary constants, offset 10 and size 2. FAssign therefore
    // has three arguments, the value of two floats and these two of one float, which is where its
    // sizes 2, 1, 1 below come from.
    EXPECT_EQ(PushOf<float>(stream[4])->GetValue(), 10.0f);
    ASSERT_NE(PushOf<float>(stream[5]), nullptr);
    EXPECT_EQ(PushOf<float>(stream[5])->GetValue(), 2.0f);
    EXPECT_EQ(Name(stream[6]), "FAssign");
    EXPECT_EQ(stream[6].mArgCount, 3);
    EXPECT_EQ(stream[6].mArgSizes[0], 2);
    EXPECT_EQ(stream[6].mArgSizes[1], 1);
    EXPECT_EQ(stream[6].mArgSizes[2], 1);
    // Every instruction has an operation object of its own.
    EXPECT_NE(stream[4].mFunction, stream[5].mFunction);

    RunClean(system, "CreateParticles(1)");
    ASSERT_EQ(Live(system), 1);
    float* record = Newest(system);
    // This description has no creation stream to set the velocity, so known values are written
    // straight into the record before the frame stream runs.
    record[10] = 3;
    record[11] = 4;
    // The step is in milliseconds and fTimeScale works in seconds: 50 * 0.020 adds 1 to y, taking
    // 4 to 5, while x gains 0 * 0.020 and stays at 3. The same step through Update below gives 6.
    system.ProcessParticles(20);
    EXPECT_FLOAT_EQ(record[10], 3.0f);
    EXPECT_FLOAT_EQ(record[11], 5.0f);
    // Update runs the description's Update first, then the same stream.
    system.Update(20);
    EXPECT_FLOAT_EQ(record[11], 6.0f);
}

// Compiling one value through the Lua global: its reported size (nil when nothing was
// compiled) and the pending instructions it appended.
struct TCompileCase {
    // A Lua expression, pasted as the argument of CompileParam, so it can be a literal, a member
    // or a whole value tree.
    char const* value;
    char const* size;  // as Lua prints it
    std::vector<std::string> types;
};

// Arguments come before their operation, so pPosition + Vec2(1, 2) gives two pushes and then FAdd.
// Two kinds of failure differ in the reported size: a table that cannot be compiled gives nil,
// while nil, true, plain text and functions give 0; neither appends an instruction. fGreater and
// fGreaterEqual have no operation of their own and become FLt and FLe.
TEST_F(ParticleSystemTest, ValuesCompileInPostOrder) {
    TCompileCase const cases[] = {
        {"5", "1", {"TParticleFunction"}},
        {"'2.5'", "1", {"TParticleFunction"}},
        {"Value(5)", "1", {"TParticleFunction"}},
        {"Vec2(1, 2)", "2", {"TParticleFunction"}},
        {"Color(1, 1, 1, 1)", "4", {"TParticleFunction"}},
        {"{1, 2, 3, 4, 5}", "nil", {}},
        {"{}", "nil", {}},
        {"nil", "0", {}},
        {"true", "0", {}},
        {"'text'", "0", {}},
        {"print", "0", {}},
        {"pColor", "4", {"TParticleFunction"}},
        {"{pScale, 2}", "1", {"TParticleFunction", "TParticleFunction", "FVec"}},
        {"pPosition + Vec2(1, 2)", "2", {"TParticleFunction", "TParticleFunction", "FAdd"}},
        {"{cmd = 'add', params = {pPosition, Vec2(1, 2)}}", "2",
         {"TParticleFunction", "TParticleFunction", "FAdd"}},
        {"pPosition - pUp", "2", {"TParticleFunction", "TParticleFunction", "FSub"}},
        {"pColor * 0.5", "4", {"TParticleFunction", "TParticleFunction", "FMul"}},
        {"pColor / 2", "4", {"TParticleFunction", "TParticleFunction", "FDiv"}},
        {"-pPosition", "2", {"TParticleFunction", "FUnm"}},
        {"pColor[4]", "1", {"TParticleFunction", "TParticleFunction", "FIndex"}},
        {"fAlpha(pColor, 0.5)", "4", {"TParticleFunction", "TParticleFunction", "FAlpha"}},
        {"fVec(1, 2, 3)", "1",
         {"TParticleFunction", "TParticleFunction", "TParticleFunction", "FVec"}},
        {"fGreater(1, 2)", "1", {"TParticleFunction", "TParticleFunction", "FLt"}},
        {"fGreaterEqual(1, 2)", "1", {"TParticleFunction", "TParticleFunction", "FLe"}},
        {"fFade(fAge(), pColor, 1, pColor)", "4",
         {"FAge", "TParticleFunction", "TParticleFunction", "TParticleFunction", "FFade"}},
        {"fDebug(1)", "0", {"TParticleFunction", "FDebug"}},
        {"f2dRadius(3)", "2", {"TParticleFunction", "F2dRadius"}},
        {"fDistance(pPosition, pUp)", "1", {"TParticleFunction", "TParticleFunction", "FDistance"}},
    };
    for (TCompileCase const& c : cases) {
        // Compiled values stay pending until a statement takes them, so a system shared between
        // cases would show the instructions of earlier ones too.
        TLuaParticleSystem system(nullptr);
        // The extra parentheses matter. In Lua they cut a call to exactly one result, so a
        // CompileParam that returns nothing yields nil; without them tostring would get no
        // argument and raise an error.
        RunClean(system, std::string("size = tostring((CompileParam(") + c.value + ")))");
        lua_State* L = system.GetScript()->GetState();
        lua_getglobal(L, "size");
        EXPECT_STREQ(lua_tostring(L, -1), c.size) << c.value;
        lua_pop(L, 1);
        std::vector<std::string> types;
        for (auto const& instruction : system.GetPendingStream()) {
            types.push_back(Name(instruction));
        }
        EXPECT_EQ(types, c.types) << c.value;
    }
}

// The name is unknown only when the operation is looked up, but its arguments 1 and pColor must
// not stay behind in the pending stream, where the next statement would take them along as its
// own.
TEST_F(ParticleSystemTest, UnknownOperationRaisesAnAlertAndCompilesNothing) {
    TLuaParticleSystem system(nullptr);
    std::string out = Run(system, "size = CompileParam({cmd = 'nosuch', params = {1, pColor}})");
    EXPECT_EQ(out, "Lua error: Type not found: nosuch\n");
    EXPECT_EQ(Type(system, "size"), "nil");
    EXPECT_TRUE(system.GetPendingStream().empty());
    EXPECT_FALSE(system.GetParticleFunction("nosuch"));

    // Inside a statement the rest still compiles, and no instruction lacks an operation.
    Run(system, "Anim(pScale + CreateValue('nosuch', {n = 1, 2}))");
    for (auto const& instruction : system.GetFrameStream()) {
        EXPECT_TRUE(instruction.mFunction);
    }

    // A userdata that is not a member is never read as one.
    TLuaParticleSystem other(nullptr);
    lua_State* L = other.GetScript()->GetState();
    // Lua gives a new userdata no metatable. These four bytes are filled with a nonzero pattern,
    // so code that read them without checking the metatable would take them for a member's parts
    // and report something other than 0.
    void* block = lua_newuserdata(L, 4);
    *static_cast<uint32_t*>(block) = (4u << 16) | 250u;
    lua_setglobal(L, "fake");
    out = Run(other, "size = CompileParam(fake) a, b = GetParticleMemberParts(fake)");
    EXPECT_NE(out.find("not a particle member"), std::string::npos);
    EXPECT_EQ(Number(other, "size"), 0);
    EXPECT_EQ(Type(other, "a"), "nil");
    EXPECT_TRUE(other.GetPendingStream().empty());
}

// Assigning a single constant to a member costs four instructions: the value, the offset, the size
// and FAssign. The counts below rest on this, and they show that a member's Init goes to the
// creation stream and its Anim to the frame stream.
TEST_F(ParticleSystemTest, MemberMethodsAndStatementsChooseTheirStreams) {
    TLuaParticleSystem system(nullptr);
    RunClean(system, "pColor:Init(Color(1, 0, 0, 1))");
    EXPECT_EQ(system.GetCreationStream().size(), 4u);
    EXPECT_TRUE(system.GetFrameStream().empty());
    RunClean(system, "pScale:Anim(2)");
    EXPECT_EQ(system.GetFrameStream().size(), 4u);
    // The global Init joins the per-frame stream, like Anim.
    RunClean(system, "Init(fDebug(1))");
    RunClean(system, "Anim(fExpire(0))");
    // Four from pScale:Anim, two from Init(fDebug(1)) and two from Anim(fExpire(0)): a bare
    // statement is only its constant and its operation, with no offset, size or assignment. The
    // creation stream keeps its four.
    EXPECT_EQ(system.GetFrameStream().size(), 8u);
    EXPECT_EQ(system.GetCreationStream().size(), 4u);
    EXPECT_TRUE(system.GetPendingStream().empty());
}

TEST_F(ParticleSystemTest, AllocateAddsMembersUntilThePoolIsSized) {
    TLuaParticleSystem system(nullptr);
    RunClean(system, "m = Allocate(1) o, s = GetParticleMemberParts(m) mt = getmetatable(m)");
    EXPECT_EQ(Number(system, "o"), 10);
    EXPECT_EQ(Number(system, "s"), 1);
    EXPECT_EQ(Type(system, "m"), "userdata");
    RunClean(system, "same = mt == ParticleMemberMT");
    lua_State* L = system.GetScript()->GetState();
    lua_getglobal(L, "same");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);

    // Refused: sizes outside 1-255, a record past 255 floats, anything after the pool.
    struct {
        char const* text;
        char const* report;
    } const refused[] = {
        {"r = Allocate(0)", "a member of 0 floats"},
        {"r = Allocate(-3)", "a member of -3 floats"},
        {"r = Allocate(256)", "a member of 256 floats"},
        {"r = Allocate(245)", "a particle record of 256 floats"},
    };
    // A refusal returns nil and leaves the record as it was. The cases run on one system in
    // sequence, so the last one depends on that: 11 floats + 245 is 256, one past the limit.
    for (auto const& c : refused) {
        std::string out = Run(system, c.text);
        EXPECT_NE(out.find(c.report), std::string::npos) << c.text << ": " << out;
        EXPECT_EQ(Type(system, "r"), "nil") << c.text;
    }
    EXPECT_EQ(system.GetFloatsPerParticle(), 11u);
    // The largest record that fits: 11 + 244 is exactly 255. It would be refused if any of the
    // failed calls above had still added its floats.
    RunClean(system, "big = Allocate(244)");
    EXPECT_EQ(system.GetFloatsPerParticle(), 255u);

    TLuaParticleSystem sized(nullptr);
    RunClean(sized, "SetNumParticles(4)");
    std::string out = Run(sized, "late = Allocate(2)");
    EXPECT_NE(out.find("before SetNumParticles"), std::string::npos) << out;
    EXPECT_EQ(Type(sized, "late"), "nil");
    EXPECT_EQ(sized.GetFloatsPerParticle(), 10u);
    // The stride is in bytes: 10 floats of 4 bytes. The pool's records are already laid out at
    // this size, which is why a member can no longer be added.
    EXPECT_EQ(sized.GetCollection()->GetStride(), 40);
}

// A refusal has to come before the old pool is touched. The record here has 210 floats, so ten
// million particles would need 8,400,000,000 bytes, more than a 32-bit int can count; the bound
// must be applied to the count before sizes are computed from it.
TEST_F(ParticleSystemTest, PoolsPastTheBoundAreRefusedAndTheEffectKeepsItsPool) {
    TLuaParticleSystem system(nullptr);
    RunClean(system, "Allocate(200) SetNumParticles(16) CreateParticles(5)");
    ASSERT_EQ(system.GetCollection()->GetCapacity(), 16);
    ASSERT_EQ(system.GetCollection()->GetCount(), 5);
    float* pool = system.GetParticleBuffer();
    int const over = int(TLuaParticleSystem::kMaxParticles) + 1;
    for (int count : {10000000, over}) {
        std::string out = Run(system, "SetNumParticles(" + std::to_string(count) + ")");
        EXPECT_NE(out.find("more than the 50000 a system may hold"), std::string::npos) << out;
        EXPECT_EQ(system.GetCollection()->GetCapacity(), 16) << count;
        EXPECT_EQ(system.GetCollection()->GetCount(), 5) << count;
        // The same address, with the five live particles, shows that the old buffer was kept and
        // not freed and allocated again.
        EXPECT_EQ(system.GetParticleBuffer(), pool) << count;
    }
    system.Update(16);
    EXPECT_EQ(system.GetCollection()->GetCount(), 5);
    // The bound itself is allowed: 50000 is accepted where 50001 was refused.
    RunClean(system, "SetNumParticles(" + std::to_string(over - 1) + ")");
    EXPECT_EQ(system.GetCollection()->GetCapacity(), over - 1);
}

TEST_F(ParticleSystemTest, TheStateHasTheEnginesGuardsAndDescriptionsAreText) {
    TLuaParticleSystem system(nullptr);
    // The range from 0 to 2147483647 holds 2147483648 values, one more than an int can count, and
    // the pattern is 800,000 characters long. Both calls go through pcall, so the guard must raise
    // an ordinary Lua error that a description can catch.
    RunClean(system, "ok, e = pcall(unpack, {}, 0, 2147483647) "
                     "pok, pe = pcall(string.find, 'a', string.rep('a?', 400000))");
    EXPECT_EQ(system.GetScript()->GetGlobalNumber("ok"), 0);
    lua_State* L = system.GetScript()->GetState();
    for (char const* name : {"e", "pe"}) {
        lua_getglobal(L, name);
        // lua_tostring gives null when the global holds no string, and a std::string must not be
        // built from null. The empty text makes the check below fail with a message instead. The
        // copy is made before the pop, since Lua may free the string afterwards.
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        EXPECT_TRUE(error.find("too many results") != std::string::npos ||
                    error.find("pattern too long") != std::string::npos)
            << name << ": " << error;
    }

    // Description text that is a precompiled chunk is refused; compiled files still run.
    RunClean(system, "dumped = string.dump(function() gRan = true end)");
    lua_getglobal(L, "dumped");
    size_t size;
    // A dumped function contains zero bytes, so its length has to come from Lua; measured up to
    // the first zero the chunk would be cut short.
    char const* bytes = lua_tolstring(L, -1, &size);
    str chunk(bytes, static_cast<unsigned long>(size));
    lua_pop(L, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(system.Init(chunk));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("precompiled chunks are not loaded"), std::string::npos) << out;
    // The dumped function's only effect is to set gRan, so nil shows that the chunk was refused
    // before running and not merely reported.
    EXPECT_EQ(Type(system, "gRan"), "nil");
}

// A state is dropped whole unless a finalizer of the description's could run at its close:
// a proxy's, one on the members' metatable, or one on a metatable put in its place. Those
// run, and may still call the system and the shared generator.
TEST_F(ParticleSystemTest, TheDescriptionsFinalizersRunWhenTheSystemGoes) {
    // In the last two descriptions __gc is set after members already exist, so deciding at
    // allocation whether a finalizer is needed would miss them. The question has to be asked when
    // the state goes.
    char const* const descriptions[] = {
        "keep = newproxy(true) getmetatable(keep).__gc = function() "
        "_ALERT('finalized ' .. RandomFloat()) end",
        "ParticleMemberMT.__gc = function() _ALERT('finalized ' .. RandomFloat()) end",
        "local mt = {} for k, v in pairs(ParticleMemberMT) do mt[k] = v end "
        "ParticleMemberMT = mt pMine = Allocate(1) "
        "mt.__gc = function() _ALERT('finalized ' .. RandomFloat()) end",
    };
    for (char const* description : descriptions) {
        // The only system, so that its going takes the generator with it.
        ASSERT_EQ(TLuaParticleSystem::GetRandom(), nullptr);
        // Made with new so that the deletion can be placed between the start and the end of the
        // capture; the finalizer's line is printed during that delete.
        auto* system = new TLuaParticleSystem(nullptr);
        RunClean(*system, description);
        testing::internal::CaptureStderr();
        delete system;
        std::string out = testing::internal::GetCapturedStderr();
        // The finalizer still draws from the generator: a number in (0, 1), which Lua prints
        // in exponent form when it is small.
        std::string const said = "Lua error: finalized ";
        size_t at = out.find(said);
        ASSERT_NE(at, std::string::npos) << description << "\n" << out;
        double drawn = std::strtod(out.c_str() + at + said.size(), nullptr);
        // strtod answers 0 where it finds no number, so the lower bound also rejects a line whose
        // value is missing. It reads the exponent form as well.
        EXPECT_TRUE(drawn > 0.0 && drawn < 1.0) << description << "\n" << out;
    }
}

TEST_F(ParticleSystemTest, ParticleGeneratorCarriesTheRemainder) {
    TLuaParticleSystem system(nullptr);
    RunClean(system,
             "g = NewParticleGenerator() a = g(10, 50) b = g(10, 50) "
             "c = g(10, 350) d = g(10, 50)");
    // Rate times milliseconds over 1000, plus what was left over: 10 * 50 gives 0.5, so none and
    // 0.5 kept; then 1.0, so one; 10 * 350 gives 3.5, so three and 0.5 kept; the last 0.5
    // completes another one.
    EXPECT_EQ(Number(system, "a"), 0);
    EXPECT_EQ(Number(system, "b"), 1);
    EXPECT_EQ(Number(system, "c"), 3);
    EXPECT_EQ(Number(system, "d"), 1);
    // Each generator keeps its own time; the newest is also ParticlesPerSecond.
    RunClean(system,
             "other = NewParticleGenerator() latest = ParticlesPerSecond == other "
             "e = other(1000, 16) f = other(1000, 16.5) h = other(1000, 0.5) i = g(10, 50)");
    // At 1000 a second one millisecond is one particle: 16, then 16.5 gives 16 and keeps 0.5, and
    // the next 0.5 makes 1. The first generator had nothing left over after d, so its own 0.5
    // gives 0.
    EXPECT_EQ(Number(system, "e"), 16);
    EXPECT_EQ(Number(system, "f"), 16);
    EXPECT_EQ(Number(system, "h"), 1);
    EXPECT_EQ(Number(system, "i"), 0);
    lua_State* L = system.GetScript()->GetState();
    lua_getglobal(L, "latest");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(ParticleSystemTest, GeneratorWithoutAPositiveRateCreatesNothingAndRecovers) {
    TLuaParticleSystem system(nullptr);
    EXPECT_TRUE(InitClean(system,
                          "SetNumParticles(100) g = NewParticleGenerator() "
                          "rate = 0 "
                          "function Update(s) n = g(rate, s * 1000) CreateParticles(n) end"));
    for (double rate : {0.0, -5.0}) {
        // The rate is a global that the description's Update reads on each call, so it can be
        // changed between frames without another Init.
        RunClean(system, "rate = " + std::to_string(rate));
        system.Update(100);
        system.Update(100);
        EXPECT_EQ(Number(system, "n"), 0) << rate;
        EXPECT_EQ(Live(system), 0) << rate;
        EXPECT_EQ(system.GetCreationAccumulator(), 0.0f) << rate;
    }
    RunClean(system, "rate = 'x'");
    system.Update(100);
    EXPECT_EQ(Number(system, "n"), 0);
    // Switched on again, it emits at the new rate from where it stood.
    RunClean(system, "rate = 20");
    system.Update(100);
    // 20 a second for 100 ms is exactly 2. The 500 ms spent at the rates 0, -5 and 'x' were not
    // saved up; counted at the new rate they would have added ten more.
    EXPECT_EQ(Number(system, "n"), 2);
    EXPECT_EQ(Live(system), 2);

    // A count that is not a number is refused and does not poison the accumulator.
    std::string out = Run(system, "CreateParticles(0/0)");
    // 0/0 is not a number, and adding it to the accumulator would leave it not a number for good.
    // It is refused before the addition, so the next request for one particle still brings the two
    // live ones to three.
    EXPECT_NE(out.find("not a number of particles"), std::string::npos) << out;
    EXPECT_EQ(system.GetCreationAccumulator(), 0.0f);
    RunClean(system, "CreateParticles(1)");
    EXPECT_EQ(Live(system), 3);
}

// The steps are 0.5 against a timeout of 1. The first three calls add up to 1.5 and still answer
// false; the fourth answers true, and the fifth shows that it stays true.
TEST_F(ParticleSystemTest, TimeoutTurnsTrueOnTheCallAfterItRunsOut) {
    TLuaParticleSystem system(nullptr);
    RunClean(system,
             "g = NewTimeout(1) r = {g(0.5), g(0.5), g(0.5), g(0.5), g(0.5)} "
             "a, b, c, d, e = tostring(r[1]), tostring(r[2]), tostring(r[3]), tostring(r[4]), "
             "tostring(r[5])");
    lua_State* L = system.GetScript()->GetState();
    // Compared as text because the description stores tostring of the results: lua_tostring gives
    // null for a boolean.
    char const* expected[] = {"false", "false", "false", "true", "true"};
    char const* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        lua_getglobal(L, names[i]);
        EXPECT_STREQ(lua_tostring(L, -1), expected[i]) << i;
        lua_pop(L, 1);
    }
}

TEST_F(ParticleSystemTest, LanguageGlobals) {
    TLuaParticleSystem system(nullptr);
    RunClean(system,
             "n0, n1, n2, n3, n4 = kBlendNormal, kBlendOpaque, kBlendAdditiveAlpha, "
             "kBlendSubtractive, kBlendMultiplicative "
             "mode = kBlendMode slider = GUI_Slider(7) tex = GUI_Texture(8) sel = GUI_Select(9) "
             "v = fAge() vcmd = v.cmd vn = v.params.n ismt = getmetatable(v) == ValueMT "
             "lastT = t == v "
             "floor = math.floor(2.5) ");
    EXPECT_EQ(Number(system, "n0"), 0);
    EXPECT_EQ(Number(system, "n4"), 4);
    lua_State* L = system.GetScript()->GetState();
    lua_getglobal(L, "mode");
    EXPECT_STREQ(lua_tostring(L, -1), "blendmode");
    lua_getglobal(L, "vcmd");
    EXPECT_STREQ(lua_tostring(L, -1), "fAge");
    lua_getglobal(L, "ismt");
    EXPECT_TRUE(lua_toboolean(L, -1));
    // Building a value also leaves it in the global t, so a description that keeps something of
    // its own in t loses it at the next operation it writes.
    lua_getglobal(L, "lastT");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 4);
    EXPECT_EQ(Number(system, "slider"), 7);
    EXPECT_EQ(Number(system, "sel"), 9);
    EXPECT_EQ(Number(system, "vn"), 0);
    EXPECT_EQ(Number(system, "floor"), 2);

    // Random numbers come from the shared generator.
    RunClean(system, "lo, hi = 100, 0 for i = 1, 200 do local r = RandomRange(3, 5) "
                     "lo = math.min(lo, r) hi = math.max(hi, r) end f = RandomFloat()");
    // Both ends are included. lo and hi start beyond the opposite ends, so they can end at 3 and 5
    // only if both were drawn and nothing outside them was; with three equally likely values, 200
    // draws practically cannot miss one.
    EXPECT_EQ(Number(system, "lo"), 3);
    EXPECT_EQ(Number(system, "hi"), 5);
    // A negative range stays in range and reaches both ends.
    RunClean(system, "lo, hi = 100, -100 for i = 1, 300 do local r = RandomRange(-3, -1) "
                     "lo = math.min(lo, r) hi = math.max(hi, r) end");
    EXPECT_EQ(Number(system, "lo"), -3);
    EXPECT_EQ(Number(system, "hi"), -1);
    EXPECT_GE(Number(system, "f"), 0);
    EXPECT_LT(Number(system, "f"), 1);
}

TEST_F(ParticleSystemTest, SystemsShareOneGenerator) {
    // Also a condition on the other tests: the generator lives as long as some system does, so one
    // left alive earlier would make this fail.
    ASSERT_EQ(TLuaParticleSystem::GetRandom(), nullptr);
    auto* first = new TLuaParticleSystem(nullptr);
    TRandom* shared = TLuaParticleSystem::GetRandom();
    ASSERT_NE(shared, nullptr);
    auto* second = new TLuaParticleSystem(nullptr);
    EXPECT_EQ(TLuaParticleSystem::GetRandom(), shared);
    // The system that brought the generator into being goes first, while another still uses it.
    // The generator must belong to them jointly and not to its maker.
    delete first;
    EXPECT_EQ(TLuaParticleSystem::GetRandom(), shared);
    delete second;
    EXPECT_EQ(TLuaParticleSystem::GetRandom(), nullptr);
    TLuaParticleSystem third(nullptr);
    // Only its existence is checked. A new generator may be placed at the address of the old one,
    // so a comparison with shared would prove nothing.
    EXPECT_NE(TLuaParticleSystem::GetRandom(), nullptr);
}

// Descriptions as files, through the file layer of a real platform.
class ParticleFileTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // Saved before the platform is built, and TearDown goes back to it: the temporary folder
        // must not remain the working directory once it is removed.
        mOldCwd = std::filesystem::current_path().string();
        TConfig::mConfigMap.clear();
        std::filesystem::create_directories(mRoot.Join("res/assets/fx"));
        std::filesystem::create_directories(mRoot.Join("user"));
        mFolders.mResource = mRoot.Join("res");
        mFolders.mUser = mRoot.Join("user");
        mFolders.mCommon = mRoot.Join("user");
        mFolders.mDesktop = mRoot.Join("user");
        // Whatever the platform prints while starting is caught and dropped, so it cannot mix with
        // the output that the tests examine.
        testing::internal::CaptureStderr();
        mPlatform = new TPlatform(new TPlatformData(mFolders, &mTimer));
        testing::internal::GetCapturedStderr();
    }

    // The platform goes first, while the folders and the timer it was given still exist. The file
    // and configuration state is static and outlives the fixture, so it is emptied by hand;
    // otherwise the next test would find paths into a removed folder.
    void TearDown() override {
        delete mPlatform;
        if (chdir(mOldCwd.c_str()) != 0) {
            // A failure that does not return, so the static state below is still cleared.
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TFile::mIgnoredFiles.clear();
        TFlatFile::mFlatFiles.clear();
        TConfig::mConfigMap.clear();
        ParticleTest::TearDown();
    }

    void WriteAsset(std::string const& name, std::string const& bytes) {
        mRoot.WriteFile("res/assets/" + name, bytes);
        // The platform was built before the file existed, so the resources are scanned again after
        // each write; Init can then find the new file by name.
        TFile::ScanForResources();
    }

    qztest::TempDir mRoot;
    TPlatformFolders mFolders;
    // The platform holds a pointer to this timer, so it must be deleted before the fixture's
    // members are destroyed; TearDown sees to that.
    qztest::ManualTimer mTimer{1000};
    TPlatform* mPlatform = nullptr;
    std::string mOldCwd;
};

TEST_F(ParticleFileTest, DescriptionFilesLoadOnceAndNamesWithLuaAreFiles) {
    WriteAsset("fx/a.lua", "loaded = (loaded or 0) + 1 pExtra = Allocate(3)");
    TLuaParticleSystem system(nullptr);
    EXPECT_TRUE(InitClean(system, "fx/a.lua"));
    EXPECT_EQ(Number(system, "loaded"), 1);
    EXPECT_EQ(system.GetFloatsPerParticle(), 13u);
    RunClean(system, "Done()");
    // A second Init adds to the first and clears the done flag.
    EXPECT_TRUE(InitClean(system, "fx/a.lua"));
    EXPECT_EQ(Number(system, "loaded"), 2);
    EXPECT_EQ(system.GetFloatsPerParticle(), 16u);
    EXPECT_FALSE(system.IsDone());

    // Missing files fail quietly and change nothing; so does anything naming ".lua".
    RunClean(system, "CreateParticles(0)");
    for (char const* name : {"fx/absent.lua", "fx/a.luax", "x = 'fx/a.lua'"}) {
        // The last name is valid Lua and would have run had it been taken as text. The ".lua"
        // inside it is enough to make it a file name, and no such file exists.
        EXPECT_FALSE(InitClean(system, name)) << name;
    }
    EXPECT_EQ(system.GetFloatsPerParticle(), 16u);
    EXPECT_EQ(system.GetCreationAccumulator(), 0.0f);

    // A file that does not compile fails too.
    WriteAsset("fx/broken.lua", "function (");
    EXPECT_FALSE(InitClean(system, "fx/broken.lua"));
    // One that fails while running still counts as loaded.
    WriteAsset("fx/fails.lua", "error('boom')");
    testing::internal::CaptureStderr();
    // The return value tells only whether the description could be loaded; an error raised while
    // it runs shows in the output alone.
    EXPECT_TRUE(system.Init("fx/fails.lua"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("boom"), std::string::npos);
}

TEST_F(ParticleFileTest, ErrorsInUpdateAreReportedAndTheStreamStillRuns) {
    WriteAsset("fx/bad_update.lua",
               "SetNumParticles(2) pScale:Anim(pScale + fTimeScale(1)) "
               "function Update(s) error('update failed') end");
    TLuaParticleSystem system(nullptr);
    EXPECT_TRUE(InitClean(system, "fx/bad_update.lua"));
    RunClean(system, "CreateParticles(1)");
    testing::internal::CaptureStderr();
    system.Update(500);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("update failed"), std::string::npos) << out;
    // The scale starts at 1 and half a second at one per second adds 0.5, so the frame stream ran
    // although the description's Update had just failed.
    EXPECT_FLOAT_EQ(Newest(system)[4], 1.5f);
}

TEST_F(ParticleFileTest, UpdateHandsSecondsToTheDescription) {
    TLuaParticleSystem system(nullptr);
    EXPECT_TRUE(InitClean(system, "function Update(s) seconds = s; calls = (calls or 0) + 1 end"));
    for (int ms : {16, 0, 1, 1234567}) {
        system.Update(ms);
        // The expected value goes through six decimals as the description sees it. 1234567 ms is
        // 1234.5670166 as a float, which prints as 1234.567017, and that double is what Update
        // must receive, not the float widened. A step of 0 still makes a call.
        EXPECT_DOUBLE_EQ(Number(system, "seconds"), std::stod(std::to_string(ms / 1000.0f)))
            << ms;
    }
    EXPECT_EQ(Number(system, "calls"), 4);
}

// The text the update ran as before it called Update directly: the seconds as a float,
// printed with six decimals.
std::string UpdateText(int ms) {
    // Ample for an int: the longest texts are those like -2147483.648000, so the conversion cannot
    // run out of room and its error code is not examined.
    char digits[64];
    auto printed = std::to_chars(digits, digits + sizeof digits, static_cast<float>(ms) / 1000.0f,
                                 std::chars_format::fixed, 6);
    // to_chars writes no terminating zero, so the length comes from the end pointer it returns. It
    // also ignores the locale, so the decimal mark is always the point that Lua expects.
    return "Update(" + std::string(digits, printed.ptr) + ");";
}

TEST_F(ParticleSystemTest, UpdateHandsTheNumberItsTextWouldGive) {
    TLuaParticleSystem system(nullptr);
    EXPECT_TRUE(InitClean(system, "function Update(s) seconds = s end"));
    // The edges of the conversion: 16777217 is the first whole number a float cannot hold and
    // becomes 16777216, and the limits of int are included on both sides.
    std::vector<int> ms = {0,        1,          3,         7,        15,      16,
                           17,       33,         125,       999,      1001,    4096,
                           12345,    65535,      1234567,   16777216, 16777217, 123456789,
                           INT_MAX,  -1,         -16,       -1001,    -123457, INT_MIN};
    // Since 7 shares no factor with 1000, these steps pass through every possible group of
    // milliseconds within a second, on top of the chosen edges.
    for (int i = -2000; i <= 20000; i += 7) {
        ms.push_back(i);
    }
    for (int value : ms) {
        RunClean(system, UpdateText(value));
        double const want = Number(system, "seconds");
        // Cleared so that the number left by the text cannot pass for one that Update handed over.
        RunClean(system, "seconds = nil");
        testing::internal::CaptureStderr();
        system.Update(value);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << value;
        double const got = Number(system, "seconds");
        // Compares the bits of the two doubles, so a difference in the last place fails too, as
        // does a zero of the other sign.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
            << value << ": " << std::hexfloat << got << " against " << want;
    }
}

// A missing or failing Update is reported word for word as the text of the call reported it.
TEST_F(ParticleSystemTest, UpdateErrorsReadAsTheTextsDid) {
    struct Case {
        char const* description;
        char const* output;
    };
    Case const cases[] = {
        {"Update = nil",
         "Lua error: [string \"Update(0.033000);\"]:1: attempt to call global 'Update' (a nil "
         "value)\n"},
        {"function Update(s) error('update failed') end", ":1: update failed\n"},
        {"function _ALERT(m) return m end function LuaErrorMessage(m) hooked = m end "
         "function Update(s) error('update failed') end",
         ":1: update failed\n\twhen running Update(0.033000);"},
    };
    for (Case const& c : cases) {
        std::string outputs[2];
        std::string hooked[2];
        // The first way runs the call as text and the second uses Update, each on a system of its
        // own, so hooks and globals set by one cannot reach the other.
        for (int way = 0; way < 2; ++way) {
            TLuaParticleSystem system(nullptr);
            EXPECT_TRUE(InitClean(system, c.description));
            lua_State* L = system.GetScript()->GetState();
            int const top = lua_gettop(L);
            testing::internal::CaptureStderr();
            if (way == 0) {
                system.GetScript()->DoLuaString(UpdateText(33).c_str(), -1, 0);
            } else {
                system.Update(33);
            }
            outputs[way] = testing::internal::GetCapturedStderr();
            // The failing call must leave the Lua stack at its old height; a leftover error value
            // would pile up frame after frame.
            EXPECT_EQ(lua_gettop(L), top) << c.description;
            // Holds the type name, normally nil, unless the description's own error hook stored a
            // message; then the message itself takes its place, so the comparison below covers
            // both whether the hook ran and what it was told.
            hooked[way] = Type(system, "hooked");
            if (hooked[way] == "string") {
                lua_getglobal(L, "hooked");
                hooked[way] = lua_tostring(L, -1);
                lua_pop(L, 1);
            }
        }
        SCOPED_TRACE(c.description);
        EXPECT_EQ(outputs[1], outputs[0]);
        // Equality alone would also hold if both ways printed nothing, so the expected words are
        // looked for as well.
        EXPECT_NE(outputs[1].find(c.output), std::string::npos) << outputs[1];
        EXPECT_EQ(hooked[1], hooked[0]);
    }
}

}  // namespace
