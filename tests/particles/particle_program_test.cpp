// Checked programs against the general machine: the same descriptions run on both, frame by
// frame from the same generator state, must leave the same particles bit for bit, with the
// same failures and debug lines; streams the build cannot prove run on the general machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "particles/lua_particle_system.h"
#include "particles/particle_function.h"
#include "particles/particle_program.h"
#include "support/particle_test_support.h"

namespace {

using ParticleProgramTest = qztest::ParticleTest;

struct TTwinCase {
    std::string name;
    std::string description;
    bool creationChecked;
    bool frameChecked;
};

// The record before the members below: pPosition 0-1, pUp 2-3, pScale 4, pColor 5-8, pFrame 9.
char const kMembers[] =
    "pA = Allocate(1) pB = Allocate(2) pC = Allocate(3) pD = Allocate(4) pE = Allocate(5) "
    "pOut = Allocate(4) pN = Allocate(1) ";

// Fills pE (floats 5 wide, so only index and newindex reach it) when a particle is made.
char const kFillE[] =
    "local e = GetParticleMemberParts(pE) "
    "for k = 1, 5 do "
    "  CompileParameters({CreateValue('newindex', {n = 3, e, k, fRange(-2, 2)})}) "
    "  AccumulateInitStream() "
    "end ";

std::string Join(std::initializer_list<char const*> parts) {
    std::string text;
    for (char const* part : parts) {
        text += part;
        text += ' ';
    }
    return text;
}

TEST_F(ParticleProgramTest, ProgramsLeaveTheParticlesTheGeneralMachineLeaves) {
    std::string every = Join({kMembers, "SetNumParticles(40)", kFillE,
        "pA:Init(fRange(0, 2)) pB:Init(fRange(Vec2(-1, -1), Vec2(1, 1))) "
        "pC:Init(fRange(Vec3(0, 0, 0), Vec3(1, 2, 3))) "
        "pD:Init(fPick(Color(1, 0, 0, 1), Color(0, 1, 0, 0.5), "
        "              fRange(Color(0, 0, 0, 0), Color(1, 1, 1, 1)))) "
        "pN:Init(fRange(-3, 3)) "
        "pPosition:Init(f2dRadius(fRange(1, 5), Vec2(10, 20))) "
        "pUp:Init(f2dRotation(fRange(0, 6.3))) "
        "pFrame:Init(fPick(1, 2, 3, 4, 5)) "
        "pA:Anim(pA + fTimeScale(1.5)) "
        "pB:Anim(pB * 0.5 + fTimeScale(Vec2(3, -2)) - pB / 4) "
        "pC:Anim(-pC + Vec3(1, 2, 3) * fAge() / 1000) "
        "pD:Anim(fAlpha(pD, fFade(pA, 1, 0.5, 0.25, 1, 0))) "
        "pOut:Anim(fVec(fDistance(pB, Vec2(1, 1)), fDistance(pE, pE), fLess(pA, 1), "
        "               fLessEqual(pN, pA))) "
        "pScale:Anim(fFade(pA, pScale, 0.3, 2, 0.7, 0.5)) "
        "pC:Anim(fFade(pA, pC, 1, Vec3(1, 1, 1), 2, Vec3(0, 0, 5))) "
        "pD:Anim(fFade(pA, pD, 0.5, Color(1, 1, 1, 1))) "
        "pB:Anim(fFade(pA, Vec2(1, 2)) + fVec(pC, 1)) "
        "pFrame:Anim(fOpenCycle(0, 10, 7) + fClosedCycle(pA, pN, 5) + fOpenCycle(pB, pB, 3)) "
        "pUp:Anim(f2dRotation(pA) + f2dRadius(0.5)) "
        "pPosition:Anim(pPosition + fTimeScale(pB) + fRange(Vec2(-1, -1), Vec2(1, 1))) "
        "pOut:Anim(fVec(pC[2], pE[5], fPick(pA, pN, 3), pColor[1])) "
        "Anim(CreateValue('newindex', {n = 3, GetParticleMemberParts(pE), 2, pA})) "
        "pColor:Anim(fAlpha(pE, pA)) "
        "pB:Anim(fPick(pB, Vec2(0, 0), fVec(pA, pN))) "
        // Values narrower than what computed them, and a member assigned over itself.
        "pScale:Anim(fVec(Vec2(7, 8))) pN:Anim(fVec(fRange(Vec2(0, 1), Vec2(2, 3)))) "
        "Anim(CreateValue('assign', {n = 3, pColor, 6, 4})) "
        "Anim(fExpire(fLess(4, pA))) "
        "function Update(s) CreateParticles(3) end"});
    // Value-dependent outcomes that stop a particle's stream but not the effect: an index
    // outside the record, a negative offset read from the record, NaN offsets and expiries.
    std::string values = Join({kMembers, "SetNumParticles(30)",
        "pA:Init(fRange(-3, 16)) pN:Init(fRange(-3, 3)) "
        "local y = fLess(pA, 13) "
        "Anim(fExpire(y * 0 / y)) "
        "pA:Anim(pA + fTimeScale(3)) "
        "pOut:Anim(fVec(CreateValue('index', {n = 2, 25, pA}), 1)) "
        "Anim(CreateValue('assign', {n = 3, 7, pN, 1})) "
        "Anim(CreateValue('newindex', {n = 3, -pN, 1, 9})) "
        "Anim(CreateValue('assign', {n = 3, 3, (pN - pN) / (pN - pN), 1})) "
        "pScale:Anim(pScale / (pN - pN)) "
        "pB:Anim(fVec(fLess(pScale, 1), (pN - pN) / (pN - pN))) "
        "function Update(s) CreateParticles(2) end"});
    std::vector<TTwinCase> cases = {
        {"every operation", every, true, true},
        {"value-dependent stops", values, true, true},
        {"the gravity bench",
         "pAge = Allocate(1) SetUpGravity(300) SetNumParticles(50) "
         "pVelocity:Init(fVec(fRange(-60, 60), fRange(-320, -260))) "
         "pColor:Init(Color(0.91, 0.71, 0.23, 1)) "
         "pPosition:Anim(pPosition + fTimeScale(pVelocity)) "
         "pAge:Anim(pAge + fTimeScale(1)) "
         "pColor:Anim(fAlpha(pColor, fFade(pAge, 1, 1.5, 1, 0.5, 0))) "
         "Anim(fExpire(fLess(1.5, pAge))) "
         "function Update(s) CreateParticles(4) end",
         true, true},
        {"debug lines",
         "pA = Allocate(1) SetNumParticles(3) pA:Init(fRange(0, 1)) "
         "Anim(fDebug(pA, pPosition, Vec3(1, 2, 3))) Anim(fDebug()) "
         "function Update(s) CreateParticles(1) end",
         true, true},
        // Faults that stop the effect, with offsets read from the record and constant ones.
        {"an assignment past the record",
         "pN = Allocate(1) SetNumParticles(10) pN:Init(fRange(0, 20)) "
         "pScale:Anim(pScale + 1) Anim(CreateValue('assign', {n = 3, Vec2(1, 1), pN, 2})) "
         "pColor:Anim(pColor * 2) "
         "function Update(s) CreateParticles(2) end",
         true, true},
        {"a constant assignment past the record",
         "SetNumParticles(4) pScale:Anim(pScale + 1) "
         "Anim(CreateValue('assign', {n = 3, Color(1, 1, 1, 1), 8, 4})) "
         "function Update(s) CreateParticles(1) end",
         true, true},
        {"a negative constant offset",
         "SetNumParticles(4) Anim(CreateValue('assign', {n = 3, 7, -1, 1})) pScale:Anim(3) "
         "function Update(s) CreateParticles(1) end",
         true, true},
        {"an index written past the record",
         "pN = Allocate(1) SetNumParticles(10) pN:Init(fRange(1, 30)) "
         "Anim(CreateValue('newindex', {n = 3, 0, pN, 1})) pScale:Anim(pScale + 1) "
         "function Update(s) CreateParticles(2) end",
         true, true},
        {"a creation past the record",
         "SetNumParticles(3) pColor:Init(Color(1, 0, 0, 1)) "
         "CompileParameters({CreateValue('assign', {n = 3, Color(1, 1, 1, 1), 12, 4})}) "
         "AccumulateInitStream() "
         "function Update(s) CreateParticles(1) end",
         true, false},
        // Streams the build refuses: they run on the general machine.
        {"too few values",
         "SetNumParticles(4) pScale:Anim(pScale + 1) pPosition:Anim(pPosition + nil) "
         "function Update(s) CreateParticles(1) end",
         true, false},
        {"a pick of values of different sizes",
         "pA = Allocate(2) SetNumParticles(8) pA:Init(fPick(1, Vec2(2, 3))) "
         "pA:Anim(fPick(pA, pPosition, pScale)) "
         "function Update(s) CreateParticles(1) end",
         false, false},
        // Reads past the arguments find what an earlier statement left above the top.
        {"an addition reading past its second value",
         "pD = Allocate(4) SetNumParticles(4) pD:Init(Color(1, 2, 3, 4)) "
         "pD:Anim(pD + pD) pD:Anim(pD + 1) "
         "function Update(s) CreateParticles(1) end",
         true, false},
        {"a colour without its alpha",
         "pD = Allocate(4) SetNumParticles(4) pD:Init(Color(1, 2, 3, 4)) "
         "pD:Anim(pD + pD) pColor:Anim(fAlpha(pD)) "
         "function Update(s) CreateParticles(1) end",
         true, false},
        {"a fade of values without their durations",
         "pD = Allocate(4) SetNumParticles(4) pD:Init(Color(1, 2, 3, 4)) "
         "pD:Anim(pD + pD) pPosition:Anim(fFade(0.5, Vec2(0, 1), 1, 5)) "
         "function Update(s) CreateParticles(1) end",
         true, false},
        {"a result wider than the machine",
         "pWide = Allocate(5) SetNumParticles(2) pWide:Anim(pWide + pWide) "
         "function Update(s) CreateParticles(1) end",
         true, false},
        // Each change of a stream makes a new program.
        {"streams that grow",
         "pA = Allocate(1) SetNumParticles(20) pA:Init(fRange(0, 1)) "
         "pA:Anim(pA + fTimeScale(1)) frames = 0 "
         "function Update(s) frames = frames + 1 CreateParticles(2) "
         "  if frames == 4 then pScale:Anim(pScale + pA) end "
         "  if frames == 7 then pColor:Init(Color(0.5, 0.5, 0.5, 0.5)) end "
         "end",
         true, true},
    };
    // Operations refusing the sizes or counts of their arguments: the general machine
    // skips the rest of the stream.
    char const* const refused[] = {
        "0.5 * pPosition", "fVec(1, 2, 3, 4, 5)", "fFade(0.5, 0, 1)", "fLess(Vec2(1, 1), 2)",
        "fLessEqual(1, Vec2(1, 1))", "fRange(1, Vec2(1, 1))", "fExpire(Vec2(1, 1))",
        "fAlpha(Vec2(1, 1), 1)", "fPick()", "fOpenCycle(Vec2(0, 1), 1, 4)",
        "fClosedCycle(1, Vec2(0, 1), 4)", "f2dRadius(1, 2)", "f2dRadius(Vec2(1, 1))",
        "f2dRotation(Vec2(1, 1))", "fTimeScale(1, 2)", "fAge(1)", "pPosition * pPosition",
        "pPosition / pPosition", "CreateValue('index', {n = 2, Vec2(1, 1), 1})",
        "CreateValue('newindex', {n = 3, 1, Vec2(1, 1), 1})",
        "CreateValue('assign', {n = 2, 1, 2})"};
    for (char const* expression : refused) {
        cases.push_back({expression,
                         std::string("pOut = Allocate(4) SetNumParticles(4) "
                                     "pPosition:Init(Vec2(3, 4)) pOut:Anim(") +
                             expression +
                             ") pScale:Anim(pScale + 1) "
                             "function Update(s) CreateParticles(1) end",
                         true, false});
    }
    int const steps[] = {16, 33, 7, 0, 32, 16, 100, 1, 16, 48};
    for (TTwinCase const& c : cases) {
        qztest::TTwinSystems twins;
        ASSERT_TRUE(twins.Init(c.description)) << c.name;
        int most = 0;
        for (int frame = 0; frame < 160; ++frame) {
            ASSERT_TRUE(twins.Update(steps[frame % 10])) << c.name << ", frame " << frame;
            most = std::max(most, Live(twins.mChecked));
        }
        EXPECT_GT(most, 0) << c.name;
        EXPECT_EQ(twins.mChecked.GetCreationProgram().IsRunnable(), c.creationChecked) << c.name;
        EXPECT_EQ(twins.mChecked.GetFrameProgram().IsRunnable(), c.frameChecked) << c.name;
        EXPECT_FALSE(twins.mGeneral.GetFrameProgram().IsRunnable()) << c.name;
    }
}

// Statements after the members, each run on twin systems: the particles must match bit for
// bit and the frame program must have the steps given, fewer where steps were fused.
struct TFusionCase {
    char const* statements;
    size_t steps;
};

void CheckFusion(TFusionCase const& c) {
    std::string description = Join({kMembers, "pVelocity = Allocate(2) SetNumParticles(20)",
        "pA:Init(fRange(-2, 2)) pB:Init(fRange(Vec2(-1, -1), Vec2(1, 1))) "
        "pC:Init(fRange(Vec3(0, 0, 0), Vec3(1, 2, 3))) "
        "pD:Init(fRange(Color(0, 0, 0, 0), Color(1, 1, 1, 1))) "
        "pOut:Init(fRange(Color(-5, -5, -5, -5), Color(5, 5, 5, 5))) "
        "pN:Init(fRange(-3, 3)) pPosition:Init(fRange(Vec2(-9, -9), Vec2(9, 9))) "
        "pVelocity:Init(fRange(Vec2(-50, -50), Vec2(50, 50)))",
        c.statements, "function Update(s) CreateParticles(2) end"});
    int const steps[] = {16, 33, 7, 0, 32, 16, 100, 1, 16, 48};
    qztest::TTwinSystems twins;
    ASSERT_TRUE(twins.Init(description)) << c.statements;
    int most = 0;
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_TRUE(twins.Update(steps[frame % 10])) << c.statements << ", frame " << frame;
        most = std::max(most, twins.mChecked.GetCollection()->GetCount());
    }
    EXPECT_GT(most, 0) << c.statements;
    ASSERT_TRUE(twins.mChecked.GetFrameProgram().IsRunnable()) << c.statements;
    EXPECT_EQ(twins.mChecked.GetFrameProgram().StepCount(), c.steps) << c.statements;
}

// m:Anim(m + fTimeScale(x)) runs as one step where that leaves exactly the particles the
// four steps leave; forms that differ in any part keep their steps.
TEST_F(ParticleProgramTest, AccumulationsRunAsOneStepOnlyWhereTheyAreExact) {
    TFusionCase const cases[] = {
        {"pA:Anim(pA + fTimeScale(1.5))", 1},
        {"pB:Anim(pB + fTimeScale(Vec2(3, -2)))", 1},
        {"pC:Anim(pC + fTimeScale(fVec(1, -2, 0.25)))", 1},
        {"pD:Anim(pD + fTimeScale(pOut))", 1},
        {"pPosition:Anim(pPosition + fTimeScale(pB))", 1},
        {"pN:Anim(pN + fTimeScale(pA))", 1},
        {"SetUpGravity(220) pA:Anim(pA + fTimeScale(1)) "
         "pPosition:Anim(pPosition + fTimeScale(pVelocity))",
         3},
        // A different member assigned.
        {"pN:Anim(pA + fTimeScale(1))", 4},
        // Sizes that differ: the sum takes the first floats of a wider operand.
        {"pA:Anim(pA + fTimeScale(Vec2(1, 2)))", 4},
        {"pA:Anim(pA + fTimeScale(pB))", 4},
        // The operand is the member itself.
        {"pB:Anim(pB + fTimeScale(pB))", 4},
        // The sum is used again, or left on the stack, or assigned where the record says.
        {"pA:Anim((pA + fTimeScale(1)) * 2)", 6},
        {"Anim(pA + fTimeScale(1)) pN:Anim(pN + 1)", 4 + 3},
        {"Anim(CreateValue('assign', {n = 3, pA + fTimeScale(1), pN, 1}))", 6},
        // Other orders and operations.
        {"pA:Anim(pA - fTimeScale(1))", 4},
        {"pA:Anim(fTimeScale(1) + pA)", 4},
        {"pA:Anim(pA + 1)", 3},
    };
    for (TFusionCase const& c : cases) {
        CheckFusion(c);
    }
}

// fExpire(fLess(a, b)) and fExpire(fLessEqual(a, b)) of one-float constants and members run
// as one step, after pA's own accumulation (one step); other expiries keep their steps.
TEST_F(ParticleProgramTest, ExpiriesOfAComparisonRunAsOneStepOnlyWhereTheyAreExact) {
    TFusionCase const cases[] = {
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(fLess(1.2, pA)))", 1 + 1},
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(fLessEqual(pA, -1.5)))", 1 + 1},
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(fGreaterEqual(pA, pN)))", 1 + 1},
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(fLess(pN, 1)))", 1 + 1},
        // The expiry's value assigned, and read again by an assignment.
        {"pA:Anim(pA + fTimeScale(1)) pN:Anim(fExpire(fLess(1, pA)))", 1 + 1},
        {"pA:Anim(pA + fTimeScale(1)) "
         "pOut:Anim(fVec(fExpire(fLess(1.5, pA)), pA, fExpire(fLess(pA, 0.5)), 7))",
         1 + 5},
        // A value that is neither a constant nor a member, or a comparison used otherwise.
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(fLess(1, pA + 0)))", 1 + 6},
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(fLess(1.2, pA) * 1))", 1 + 6},
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(pA - pA))", 1 + 4},
        // The first value's copy is not the last float written where it lies.
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(fLess(fVec(fVec(1.5, pA)), pN)))", 1 + 5},
        // Constants joined to the one before them.
        {"pA:Anim(pA + fTimeScale(1)) Anim(fExpire(fLess(2, 1)))", 1 + 3},
        {"pA:Anim(pA + fTimeScale(1)) Anim(5) Anim(fExpire(fLess(1.2, pA)))", 1 + 4},
    };
    for (TFusionCase const& c : cases) {
        CheckFusion(c);
    }
}

// An operation that is not exactly one of the machine's own, or a stream that reads a slot
// above the top, is refused.
class FDoubledAdd : public FAdd {
public:
    bool Process(TParticleState& particle, TParticleMachineState& machine) override {
        return FAdd::Process(particle, machine) && FAdd::Process(particle, machine);
    }
};

TEST_F(ParticleProgramTest, AProgramIsRefusedForOperationsAndLayoutsItCannotProve) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "SetNumParticles(1) pScale:Anim(pScale + 1)"));
    TLuaParticleSystem::TStream stream = system.GetFrameStream();
    uint32_t const record = system.GetFloatsPerParticle();
    TParticleProgram program;
    EXPECT_TRUE(program.Build(stream, record));
    EXPECT_TRUE(program.IsRunnable());
    EXPECT_TRUE(program.IsBuiltFor(record));
    EXPECT_FALSE(program.IsBuiltFor(record + 1));

    // The member pScale (float 4) outside a record of 4 floats.
    EXPECT_FALSE(program.Build(stream, 4));
    EXPECT_FALSE(program.IsRunnable());

    auto custom = stream;
    for (auto& instruction : custom) {
        if (instruction.mFunction && instruction.mFunction->IsKindOf(FAdd::ClassId())) {
            instruction.mFunction.reset(new FDoubledAdd());
        }
    }
    EXPECT_FALSE(program.Build(custom, record));
    auto empty = stream;
    empty[2].mFunction.reset();
    EXPECT_FALSE(program.Build(empty, record));

    // The assignment alone: three arguments on an empty stack.
    TLuaParticleSystem::TStream alone(stream.end() - 1, stream.end());
    EXPECT_FALSE(program.Build(alone, record));
    EXPECT_TRUE(program.Build(stream, record));
    program.Invalidate();
    EXPECT_FALSE(program.IsRunnable());
    EXPECT_FALSE(program.IsBuiltFor(record));
}

}  // namespace
