// The particle machine: every operation run through compiled descriptions on particles
// stepped by hand, the creation accumulator, expiry and reuse, and the guarded limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "particles/lua_particle_system.h"
#include "particles/particle_collection.h"
#include "support/particle_test_support.h"

namespace {

using ParticleMachineTest = qztest::ParticleTest;

// pOut (floats 10-13) receives the expression on every update; setup runs after the pool
// is sized, so it may compile creation values of its own.
struct TOperationCase {
    char const* setup;
    char const* expression;
    std::vector<float> expected;  // pOut afterwards; untouched floats stay 0
};

TEST_F(ParticleMachineTest, OperationsComputeTheirResults) {
    float const kPi = 3.14159265f;
    TOperationCase const cases[] = {
        {"", "fLess(1, 2)", {1}},
        {"", "fLess(2, 1)", {0}},
        {"", "fLessEqual(2, 2)", {1}},
        {"", "fLessEqual(0/0, 2)", {0}},
        {"", "fGreater(3, 2)", {1}},
        {"", "fAge()", {16}},
        {"", "fTimeScale(100)", {1.6f}},
        {"", "fTimeScale(Vec2(1000, -500))", {16, -8}},
        {"pPosition:Init(Vec2(3, 4))", "pPosition + Vec2(1, 2)", {4, 6}},
        {"pPosition:Init(Vec2(3, 4))", "pPosition - Vec2(1, 2)", {2, 2}},
        {"pColor:Init(Color(1, 0.5, 0, 1))", "pColor * 0.5", {0.5f, 0.25f, 0, 0.5f}},
        {"", "Vec2(1, 3) / 2", {0.5f, 1.5f}},
        {"", "-Vec3(1, -2, 3)", {-1, 2, -3}},
        {"", "-pScale", {-1}},
        {"", "fDistance(Vec2(1, 1), Vec2(4, 5))", {5}},
        {"", "fVec(1, 2, 3)", {1, 2, 3}},
        {"", "{pScale, 2, 3, 4}", {1, 2, 3, 4}},
        {"", "fAlpha(Color(1, 0.5, 0, 1), 0.25)", {1, 0.5f, 0, 0.25f}},
        {"", "f2dRotation(0)", {1, 0}},
        {"", "fPick(7, 7, 7)", {7}},
        {"", "fPick(Vec2(1, 2))", {1, 2}},
        {"", "fRange(Vec2(3, 3), Vec2(3, 3))", {3, 3}},
        {"", "f2dRadius(0)", {0, 0}},
        {"", "f2dRadius(0, Vec2(5, 6))", {5, 6}},
        {"", "pColor[4]", {1}},
        {"pFrame:Init(7)", "pColor[5]", {7}},
        {"pPosition:Init(Vec2(8, 9))", "pPosition[2]", {9}},
        {"", "fFade(0, 0, 1, 10)", {0}},
        {"", "fFade(0.5, 0, 1, 10)", {5}},
        {"", "fFade(1, 0, 1, 10)", {10}},
        {"", "fFade(7, 0, 1, 10)", {10}},
        {"", "fFade(-3, 0, 1, 10)", {0}},
        {"", "fFade(3, Vec2(0, 10), 2, Vec2(10, 20), 2, Vec2(30, 20))", {20, 20}},
        {"", "fFade(0.25, 4)", {4}},
        // Not acceptable: pOut keeps its zeros.
        {"pPosition:Init(Vec2(3, 4))", "0.5 * pPosition", {0}},
        {"", "fVec(1, 2, 3, 4, 5)", {0}},
        {"", "fFade(0.5, 0, 1)", {0}},
        {"", "fLess(Vec2(1, 1), 2)", {0}},
        {"", "fRange(1, Vec2(1, 1))", {0}},
        {"", "fExpire(Vec2(1, 1))", {0}},
        {"", "fAlpha(Vec2(1, 1), 1)", {0}},
        {"", "fPick()", {0}},
    };
    for (TOperationCase const& c : cases) {
        TLuaParticleSystem system(nullptr);
        std::string text = std::string("pOut = Allocate(4) SetNumParticles(2) ") + c.setup +
                           " pOut:Anim(" + c.expression + ")";
        ASSERT_TRUE(InitClean(system, text));
        RunClean(system, "CreateParticles(1)");
        ASSERT_EQ(Live(system), 1) << c.expression;
        system.ProcessParticles(16);
        float const* out = Newest(system) + 10;
        for (size_t i = 0; i < 4; ++i) {
            float expected = i < c.expected.size() ? c.expected[i] : 0.0f;
            EXPECT_NEAR(out[i], expected, 1e-5f) << c.expression << " float " << i;
        }
    }
    // Quarter turn: single-precision cosine of pi/2 is not quite 0.
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "pOut = Allocate(2) SetNumParticles(1) "
                                  "pOut:Init(f2dRotation(" + std::to_string(kPi / 2) + "))"));
    RunClean(system, "CreateParticles(1)");
    EXPECT_NEAR(Newest(system)[10], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Newest(system)[11], 1.0f);
    EXPECT_TRUE(mFailures.mMessages.empty());
}

TEST_F(ParticleMachineTest, CreationStreamSeesNoTime) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system,
                          "pOut = Allocate(3) SetNumParticles(3) "
                          "pOut:Init(fVec(fAge(), fTimeScale(100), fExpire(1))) "
                          "pColor:Init(Color(0.5, 0.5, 0.5, 0.5))"));
    RunClean(system, "CreateParticles(1)");
    float const* record = Newest(system);
    EXPECT_EQ(record[10], 0.0f);
    EXPECT_EQ(record[11], 0.0f);
    // An expiry in the creation stream has no effect; the prototype fills the rest.
    EXPECT_EQ(record[12], 1.0f);
    EXPECT_EQ(Live(system), 1);
    float const prototype[10] = {0, 0, 0, -1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(record[i], prototype[i]) << i;
    }
}

TEST_F(ParticleMachineTest, RandomOperationsStayInRangeAndVary) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system,
                          "pOut = Allocate(4) pRadius = Allocate(2) SetNumParticles(300) "
                          "pOut:Init(fVec(fRange(2, 4), fPick(10, 20, 30))) "
                          "pRadius:Init(f2dRadius(5))"));
    RunClean(system, "CreateParticles(300)");
    ASSERT_EQ(Live(system), 300);
    float lo = 10, hi = 0;
    int picks[3] = {0, 0, 0};
    for (float* r : system.GetCollection()->GetLiveList()) {
        lo = std::min(lo, r[10]);
        hi = std::max(hi, r[10]);
        ASSERT_TRUE(r[11] == 10 || r[11] == 20 || r[11] == 30) << r[11];
        ++picks[static_cast<int>(r[11]) / 10 - 1];
        EXPECT_NEAR(std::hypot(r[14], r[15]), 5.0f, 1e-4f);
    }
    EXPECT_GE(lo, 2.0f);
    EXPECT_LT(hi, 4.0f);
    EXPECT_LT(lo, 2.2f);
    EXPECT_GT(hi, 3.8f);
    for (int count : picks) {
        EXPECT_GT(count, 50);
    }
}

TEST_F(ParticleMachineTest, CyclesStepPerInstructionAndPerParticle) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system,
                          "pA = Allocate(1) pB = Allocate(1) pC = Allocate(1) "
                          "SetNumParticles(2) "
                          "pA:Anim(fOpenCycle(0, 1, 4)) pB:Anim(fOpenCycle(0, 1, 4)) "
                          "pC:Anim(fClosedCycle(0, 1, 4))"));
    RunClean(system, "CreateParticles(1)");
    float const* r = Newest(system);
    float const open[] = {0, 0.25f, 0.5f, 0.75f, 0, 0.25f};
    float const closed[] = {0, 1.0f / 3, 2.0f / 3, 1, 0, 1.0f / 3};
    for (int step = 0; step < 6; ++step) {
        system.ProcessParticles(16);
        EXPECT_FLOAT_EQ(r[10], open[step]) << step;
        EXPECT_FLOAT_EQ(r[11], open[step]) << step;  // a counter of its own
        EXPECT_FLOAT_EQ(r[12], closed[step]) << step;
    }
    // The counter advances once per particle run, and survives the update.
    RunClean(system, "CreateParticles(1)");
    system.ProcessParticles(16);
    TParticleCollection::TList& live = system.GetCollection()->GetLiveList();
    EXPECT_FLOAT_EQ(live.front()[10], 0.5f);
    EXPECT_FLOAT_EQ(live.back()[10], 0.75f);

    // A closed cycle of period 1 divides 0 by 0.
    TLuaParticleSystem one(nullptr);
    ASSERT_TRUE(InitClean(one, "pA = Allocate(1) SetNumParticles(1) pA:Anim(fClosedCycle(0, 1, 1))"));
    RunClean(one, "CreateParticles(1)");
    one.ProcessParticles(16);
    EXPECT_TRUE(std::isnan(Newest(one)[10]));
}

TEST_F(ParticleMachineTest, ExpiredParticlesReturnToTheFrontOfThePool) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system,
                          "pLife = Allocate(1) SetNumParticles(3) "
                          "pLife:Init(RandomFloat()) "
                          "pLife:Anim(pLife - fTimeScale(1)) "
                          "Anim(fExpire(fLess(pLife, 0)))"));
    RunClean(system, "CreateParticles(3)");
    ASSERT_EQ(Live(system), 3);
    TParticleCollection::TList& live = system.GetCollection()->GetLiveList();
    std::vector<float*> order(live.begin(), live.end());
    // The middle particle runs out first.
    order[0][10] = 10;
    order[1][10] = 0.001f;
    order[2][10] = 10;
    system.ProcessParticles(16);
    EXPECT_EQ(Live(system), 2);
    ASSERT_EQ(system.GetCollection()->GetFreeList().size(), 1u);
    EXPECT_EQ(system.GetCollection()->GetFreeList().front(), order[1]);
    EXPECT_EQ(std::vector<float*>(live.begin(), live.end()), (std::vector<float*>{order[0], order[2]}));
    // The next particle made reuses that record and starts afresh.
    RunClean(system, "CreateParticles(1)");
    EXPECT_EQ(Newest(system), order[1]);
    EXPECT_LT(Newest(system)[10], 1.0f);
    EXPECT_EQ(Newest(system)[4], 1.0f);

    // Expiry of 0 keeps a particle; NaN expires it.
    TLuaParticleSystem nan(nullptr);
    ASSERT_TRUE(InitClean(nan, "SetNumParticles(2) Anim(fExpire(pScale / 0 - pScale / 0))"));
    RunClean(nan, "CreateParticles(2)");
    nan.ProcessParticles(16);
    EXPECT_EQ(Live(nan), 0);
    TLuaParticleSystem keep(nullptr);
    ASSERT_TRUE(InitClean(keep, "SetNumParticles(2) Anim(fExpire(0))"));
    RunClean(keep, "CreateParticles(2)");
    keep.Update(16);
    EXPECT_EQ(Live(keep), 2);
}

TEST_F(ParticleMachineTest, CreationAccumulatorFollowsTheSumOfCounts) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "SetNumParticles(20)"));
    struct {
        float count;
        int created;
        float left;
    } const steps[] = {{2.5f, 3, -0.5f}, {2.5f, 2, 0.0f}, {0.5f, 1, -0.5f}, {0.25f, 0, -0.25f},
                       {0.25f, 0, 0.0f}, {-1.0f, 0, -1.0f}, {1.0f, 0, 0.0f}};
    int live = 0;
    for (auto const& s : steps) {
        system.CreateParticles(s.count);
        live += s.created;
        EXPECT_EQ(Live(system), live) << s.count;
        EXPECT_FLOAT_EQ(system.GetCreationAccumulator(), s.left) << s.count;
    }

    // A dry pool spends one unit on the particle it could not make.
    TLuaParticleSystem small(nullptr);
    ASSERT_TRUE(InitClean(small, "SetNumParticles(3)"));
    small.CreateParticles(10);
    EXPECT_EQ(Live(small), 3);
    EXPECT_FLOAT_EQ(small.GetCreationAccumulator(), 6.0f);
    // Without a pool nothing is counted.
    TLuaParticleSystem none(nullptr);
    none.CreateParticles(4);
    EXPECT_EQ(none.GetCreationAccumulator(), 0.0f);
    // SetNumParticles again drops every live particle.
    RunClean(small, "SetNumParticles(5)");
    EXPECT_EQ(Live(small), 0);
    EXPECT_EQ(small.GetCollection()->GetFreeList().size(), 5u);
}

TEST_F(ParticleMachineTest, DebugWritesEveryValue) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "SetNumParticles(1) Anim(fDebug(Vec2(1, 2), 3))"));
    RunClean(system, "CreateParticles(1)");
    testing::internal::CaptureStderr();
    system.ProcessParticles(16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Particle Values: (1.000000,2.000000) (3.000000) \n");
}

TEST_F(ParticleMachineTest, IndexPastTheRecordIsReportedAndStopsThatStream) {
    TLuaParticleSystem system(nullptr);
    // Record of 11 floats: pColor starts at 5, so index 7 is float 11, one past the end.
    ASSERT_TRUE(InitClean(system,
                          "pOut = Allocate(1) SetNumParticles(2) "
                          "pOut:Anim(pColor[7]) pScale:Anim(5)"));
    RunClean(system, "CreateParticles(2)");
    system.ProcessParticles(16);
    ASSERT_EQ(mFailures.mMessages.size(), 2u);
    EXPECT_EQ(mFailures.mMessages[0], "Out of range parameter index [7]");
    EXPECT_EQ(Newest(system)[4], 1.0f);  // the rest of the stream did not run
    EXPECT_FALSE(system.IsHalted());

    // Index 0 of the first member is the float before the record.
    TLuaParticleSystem before(nullptr);
    ASSERT_TRUE(InitClean(before, "pOut = Allocate(1) SetNumParticles(1) pOut:Anim(pPosition[0])"));
    RunClean(before, "CreateParticles(1)");
    before.ProcessParticles(16);
    ASSERT_EQ(mFailures.mMessages.size(), 3u);
    EXPECT_EQ(mFailures.mMessages[2], "Out of range parameter index [0]");
}

// Streams that break the machine's limits: each is reported once, stops the effect, and
// touches nothing outside the pool (the sanitizers watch the rest).
struct TLimitCase {
    char const* description;
    char const* report;
};

TEST_F(ParticleMachineTest, BrokenLimitsAreReportedAndStopTheEffect) {
    // More arguments than a Lua call takes: the list is built by hand.
    std::string manyValues =
        "local p = {n = 256} for i = 1, 256 do p[i] = 1 end Anim(CreateValue('fDebug', p))";
    TLimitCase const cases[] = {
        {manyValues.c_str(), "more than 255 values"},
        {"pBig = Allocate(200) SetNumParticles(2) Anim(fDebug(pBig, pBig, pBig, pBig, pBig, pBig))",
         "more than 1020 floats"},
        {"SetNumParticles(2) Anim(CreateValue('assign', {n = 3, Color(1, 1, 1, 1), 8, 4}))",
         "past the end of the record"},
        {"SetNumParticles(2) Anim(CreateValue('newindex', {n = 3, 5, 6, 2}))",
         "Out of range parameter index [6]"},
        {"pWide = Allocate(5) SetNumParticles(2) pWide:Anim(pWide + pWide)",
         "wider than 4 floats"},
    };
    for (TLimitCase const& c : cases) {
        mFailures.mMessages.clear();
        TLuaParticleSystem system(nullptr);
        std::string text = c.description;
        if (text.find("SetNumParticles") == std::string::npos) {
            text = "SetNumParticles(2) " + text;
        }
        ASSERT_TRUE(InitClean(system, text)) << c.description;
        RunClean(system, "CreateParticles(2)");
        ASSERT_EQ(Live(system), 2);
        testing::internal::CaptureStderr();
        system.ProcessParticles(16);
        system.Update(16);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(mFailures.mMessages.size(), 1u) << c.description;
        EXPECT_NE(mFailures.mMessages[0].find(c.report), std::string::npos)
            << mFailures.mMessages[0];
        EXPECT_TRUE(system.IsHalted());
        RunClean(system, "CreateParticles(1)");
        EXPECT_EQ(Live(system), 2);
    }

    // The same limit broken while creating: the particle being made still joins.
    mFailures.mMessages.clear();
    TLuaParticleSystem creating(nullptr);
    ASSERT_TRUE(InitClean(creating,
                          "SetNumParticles(3) "
                          "pColor:Init(Color(1, 0, 0, 1))"));
    EXPECT_EQ(Run(creating, "pColor:Init(CreateValue('assign', {n = 3, Color(1, 1, 1, 1), 12, 4}))"),
              "");
    RunClean(creating, "CreateParticles(3)");
    EXPECT_EQ(Live(creating), 1);
    EXPECT_EQ(mFailures.mMessages.size(), 1u);
    EXPECT_EQ(Newest(creating)[5], 1.0f);
    EXPECT_EQ(Newest(creating)[6], 0.0f);

    // A negative offset is not acceptable but breaks no limit.
    mFailures.mMessages.clear();
    TLuaParticleSystem negative(nullptr);
    ASSERT_TRUE(InitClean(negative,
                          "SetNumParticles(1) Anim(CreateValue('assign', {n = 3, 7, -1, 1})) "
                          "pScale:Anim(3)"));
    RunClean(negative, "CreateParticles(1)");
    negative.ProcessParticles(16);
    EXPECT_TRUE(mFailures.mMessages.empty());
    EXPECT_FALSE(negative.IsHalted());
    EXPECT_EQ(Newest(negative)[4], 1.0f);
}

// The machine runs constants and members itself instead of calling their functions: on
// members and constants of every width, its records match those of a loop that calls every
// instruction's function.
TEST_F(ParticleMachineTest, ConstantsAndMembersRunAsTheirFunctionsRunThem) {
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system,
                          "pA = Allocate(1) pB = Allocate(2) pC = Allocate(3) pD = Allocate(4) "
                          "SetNumParticles(3) "
                          "pA:Init(fRange(0, 1)) pB:Init(fRange(Vec2(0, 0), Vec2(1, 1))) "
                          "pC:Init(fRange(Vec3(0, 0, 0), Vec3(1, 1, 1))) "
                          "pD:Init(fRange(Color(0, 0, 0, 0), Color(1, 1, 1, 1))) "
                          "pA:Anim(pA + fTimeScale(0.5)) "
                          "pB:Anim(pB + fTimeScale(Vec2(0.25, -0.5)) + pB) "
                          "pC:Anim(pC - Vec3(0.125, 2, -3)) "
                          "pD:Anim(fAlpha(pD + Color(0.5, 0.25, 1, 2), pA)) "
                          "pB:Anim(fVec(pA, pC[2])) "
                          "pScale:Anim(fFade(pA, 0, 0.5, pD[4], 0.5, 1)) "
                          "Anim(fExpire(fLess(4, pD[4])))"));
    RunClean(system, "CreateParticles(3)");
    ASSERT_EQ(Live(system), 3);
    unsigned const floats = system.GetFloatsPerParticle();
    TParticleCollection::TList& live = system.GetCollection()->GetLiveList();

    for (int frame = 0; frame < 4; ++frame) {
        std::vector<std::vector<float>> expected;
        for (float* record : live) {
            expected.emplace_back(record, record + floats);
        }
        // One state for the whole frame, as the machine keeps one.
        TParticleState state;
        std::memset(state.mStackSizes, 0, sizeof state.mStackSizes);
        state.mStack.mData = state.mStackData;
        state.mStack.mSizes = state.mStackSizes;
        state.mStack.mCount = kParticleStackSlots;
        std::vector<uint8_t> sizes = system.GetMemberSizes();
        state.mParticle.mSizes = sizes.data();
        state.mParticle.mCount = static_cast<uint32_t>(sizes.size());
        for (uint32_t i = 0; i < state.mParticle.mCount; ++i) {
            state.mParticle.mOffsets[i + 1] = state.mParticle.mOffsets[i] + sizes[i];
        }
        state.mElapsed = 16;
        std::vector<bool> alive;
        for (std::vector<float>& record : expected) {
            TParticleMachineState machine;
            machine.mSystem = &system;
            machine.mStack = &state.mStack;
            state.mAlive = true;
            state.mParticle.mData = record.data();
            for (auto const& instruction : system.GetFrameStream()) {
                uint8_t n = instruction.mArgCount;
                if (n <= machine.mTop) {
                    machine.mBase = static_cast<uint8_t>(machine.mTop - n);
                    machine.mCount = n;
                }
                if (!instruction.mFunction->Process(state, machine)) {
                    break;
                }
                machine.mTop = machine.mBase;
            }
            alive.push_back(state.mAlive);
        }

        system.ProcessParticles(16);
        ASSERT_FALSE(system.IsHalted());
        std::vector<std::vector<float>> kept;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (alive[i]) {
                kept.push_back(expected[i]);
            }
        }
        std::vector<std::vector<float>> actual;
        for (float* record : live) {
            actual.emplace_back(record, record + floats);
        }
        ASSERT_EQ(actual.size(), kept.size()) << "frame " << frame;
        for (size_t i = 0; i < kept.size(); ++i) {
            for (unsigned f = 0; f < floats; ++f) {
                // Bit for bit: the same operations in the same order.
                EXPECT_EQ(std::memcmp(&actual[i][f], &kept[i][f], sizeof(float)), 0)
                    << "frame " << frame << " particle " << i << " float " << f << ": "
                    << actual[i][f] << " against " << kept[i][f];
            }
        }
    }
    EXPECT_TRUE(mFailures.mMessages.empty());
}

TEST_F(ParticleMachineTest, MissingArgumentsBorrowThePreviousRegisters) {
    // The nil compiles to nothing, so "add" finds one value for two: the operation's own
    // checks refuse it, and the assignment after it has too few values as well.
    TLuaParticleSystem system(nullptr);
    ASSERT_TRUE(InitClean(system, "SetNumParticles(1) pPosition:Anim(pPosition + nil)"));
    RunClean(system, "CreateParticles(1)");
    Newest(system)[0] = 4;
    system.ProcessParticles(16);
    EXPECT_EQ(Newest(system)[0], 4.0f);
    EXPECT_TRUE(mFailures.mMessages.empty());
}

// An addition reads its second value from the floats after its first: with a one-float second
// value on a two-float first, the general machine reads a float no push of this run wrote.
// It reads 0, whatever an earlier system or the particle before left on the stack.
TEST_F(ParticleMachineTest, FloatsNoRunWroteReadZero) {
    char const* const kStream = "pB = Allocate(2) SetNumParticles(4) pB:Init(Vec2(3, 4)) "
                                "pB:Anim(pB + 1)";
    // Leaves large values in the stack's first floats, run from where the twins run.
    TLuaParticleSystem filler(nullptr);
    ASSERT_TRUE(InitClean(filler, "pD = Allocate(4) SetNumParticles(2) "
                                  "pD:Anim(Color(1e30, 2e30, 3e30, 4e30) + "
                                  "Color(5e30, 6e30, 7e30, 8e30))"));
    filler.SetCheckedStreams(false);
    RunClean(filler, "CreateParticles(2)");
    std::vector<std::vector<float>> seen[2];
    for (int twin = 0; twin < 2; ++twin) {
        TLuaParticleSystem system(nullptr);
        ASSERT_TRUE(InitClean(system, kStream));
        RunClean(system, "CreateParticles(4)");
        ASSERT_EQ(Live(system), 4);
        for (int frame = 0; frame < 2; ++frame) {
            for (TLuaParticleSystem* run : {&filler, &system}) {
                if (run == &system || twin == 0) {
                    run->ProcessParticles(16);
                }
            }
        }
        EXPECT_FALSE(system.GetFrameProgram().IsRunnable()) << "runs on the general machine";
        unsigned const floats = system.GetFloatsPerParticle();
        for (float* record : system.GetCollection()->GetLiveList()) {
            seen[twin].emplace_back(record, record + floats);
            // The member's floats after the renderer's ten.
            EXPECT_EQ(record[10], 5.0f);
            EXPECT_EQ(record[11], 4.0f);
        }
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t i = 0; i < seen[0].size(); ++i) {
        EXPECT_EQ(std::memcmp(seen[0][i].data(), seen[1][i].data(),
                              seen[0][i].size() * sizeof(float)),
                  0)
            << "particle " << i;
    }
    EXPECT_TRUE(mFailures.mMessages.empty());
}

}  // namespace
