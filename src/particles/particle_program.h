// A compiled stream checked once: every instruction's stack slots, sizes and float offsets
// are worked out when the program is built, so that running it on a particle does only the
// operations' arithmetic on fixed positions of the stack. What depends on values (an
// assignment's offset read from the stack, an index, a division, NaN, an expiry) is still
// decided while it runs, by the code the general machine uses. A stream whose layout the
// build cannot prove is refused and runs on the general machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "particles/lua_particle_system.h"
#include "particles/particle_function.h"

class TParticleProgram {
public:
    TParticleProgram() = default;
    // Its steps point into its own constants.
    TParticleProgram(TParticleProgram const&) = delete;
    TParticleProgram& operator=(TParticleProgram const&) = delete;

    // The program for the stream on records of recordSize floats. False (and nothing to run)
    // when some instruction's arguments, sizes or result are not fixed by the stream alone:
    // too few values on the stack, sizes an operation refuses or reads past, a result wider
    // than the machine allows, a stack overflow, a member outside the record, an operation
    // that is not one of the machine's own.
    bool Build(TLuaParticleSystem::TStream const& stream, uint32_t recordSize);
    // Forgets the program: the stream it was built from has changed.
    void Invalidate() { mBuilt = false; }
    bool IsBuiltFor(uint32_t recordSize) const { return mBuilt && mRecordSize == recordSize; }
    bool IsRunnable() const { return mBuilt && mRunnable; }
    // The steps Run dispatches on each record, once fused.
    size_t StepCount() const { return mSteps.size(); }

    // Runs the program on one record, as the general machine runs the stream: particle gives
    // the update's milliseconds, receives the expiry and lends its stack's floats; machine
    // receives the failures that stop the effect.
    void Run(TParticleState& particle, TParticleMachineState& machine, float* record) const;

private:
    // The operations of every size, and for the commonest ones a code for each size of 1 to
    // 4 floats right after it, which runs with the size fixed.
#define QZ_SIZED_CODES(name) name, name##1, name##2, name##3, name##4
    enum TCode : uint8_t {
        kNothing,
        QZ_SIZED_CODES(kConstant),
        QZ_SIZED_CODES(kMember),
        QZ_SIZED_CODES(kAssignFixed),
        QZ_SIZED_CODES(kTimeScale),
        QZ_SIZED_CODES(kAdd),
        QZ_SIZED_CODES(kSub),
        QZ_SIZED_CODES(kMul),
        QZ_SIZED_CODES(kDiv),
        QZ_SIZED_CODES(kUnm),
        QZ_SIZED_CODES(kRange),
        QZ_SIZED_CODES(kFade),
        // m:Anim(m + fTimeScale(x)) in one step, x a constant or a member.
        QZ_SIZED_CODES(kAccumulateConstant),
        QZ_SIZED_CODES(kAccumulateMember),
        kAssign,
        kExpire,
        kAge,
        kDistance,
        kLess,
        kLessEqual,
        kIndex,
        kNewIndex,
        kPick,
        kOpenCycle,
        kClosedCycle,
        kAlpha,
        kRadius,
        kRadiusAround,
        kRotation,
        kDebug,
        // fExpire(fLess(a, b)) and fExpire(fLessEqual(a, b)) in one step, a and b each a
        // one-float constant or member.
        kExpireLess,
        kExpireLessEqual,
    };
#undef QZ_SIZED_CODES
    static bool IsSized(TCode code);
    // Operations whose result may be written into the record by an assignment folded into
    // them; a member is not, as its record floats may overlap the ones it is assigned to.
    static bool WritesOut(TCode code);
    static unsigned ResultSize(TCode code, unsigned size);

    // One operation on fixed floats of the stack: its first argument lies at mTo; mAt is the
    // float of the operand after it (or a record float for members, fixed assignments and
    // an accumulation's member operand).
    // Its result goes to mOut: mTo on the stack, or the record's floats that an assignment
    // of it right after would have written.
    struct TStep {
        TCode mCode = kNothing;
        uint8_t mSize = 0;   // floats of the value it works on
        uint8_t mCount = 0;  // arguments, where the operation takes a varying number
        uint8_t mOutInRecord = 0;
        uint16_t mTo = 0;
        uint16_t mAt = 0;
        uint16_t mOut = 0;
        // kDebug: where its argument sizes begin in mArgumentSizes; kConstant: where its
        // floats begin in mConstants. The fused expiries: their second value's float, in
        // the record or among the constants as mCount's 2 says (its 1 for the first
        // value's, mAt).
        uint32_t mIndex = 0;
        float const* mConstant = nullptr;
        TParticleFunction* mFunction = nullptr;  // the cycles, which keep a counter
    };

    // Folds the member, operand, time scale and addition ending at mSteps[kept - 1] into one
    // step where that is exact; the steps kept afterwards.
    size_t FuseAccumulate(size_t kept);
    // Folds the two values and the comparison before the expiry into it where that is
    // exact; whether it did.
    bool FuseExpire(TStep& expire, size_t kept) const;

    std::vector<TStep> mSteps;
    std::vector<uint8_t> mArgumentSizes;
    std::vector<float> mConstants;
    uint32_t mRecordSize = 0;
    bool mBuilt = false;
    bool mRunnable = false;
};
