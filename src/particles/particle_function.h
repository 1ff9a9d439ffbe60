// The particle stack machine: its states, the failure receiver and every operation. A
// compiled stream is a list of operations run once per particle; values on the stack are
// runs of floats, and each operation takes its arguments from the top slots and leaves at
// most one result in their place.
#pragma once

#include <cstdint>

#include "base/str.h"
#include "base/vec.h"

class TLuaParticleSystem;

// Limits of the stack: one byte per slot size and a fixed scratch area of floats.
constexpr unsigned kParticleStackSlots = 255;
constexpr unsigned kParticleStackFloats = 1020;
// Operations that compute a result (rather than copy a value) build it in this many floats.
constexpr unsigned kParticleMaxComputed = 4;

// Values of given sizes stored back to back; value i lies at data[offsets[i]] and the
// floats after it are those of value i + 1.
struct TParticleValueArray {
    float* mData = nullptr;
    unsigned char* mSizes = nullptr;
    uint32_t mOffsets[256] = {};
    uint32_t mCount = 0;
};

// The particle being run: its record, the update's milliseconds, and the stack.
struct TParticleState {
    TParticleValueArray mParticle;
    uint32_t mElapsed = 0;
    bool mAlive = true;
    TParticleValueArray mStack;
    float mStackData[kParticleStackFloats];
    unsigned char mStackSizes[kParticleStackSlots];
    // Floats from the start of mStackData that may hold something other than 0: all of them
    // until the general machine first clears them, then as far as its last run wrote.
    uint32_t mStackDirty = kParticleStackFloats;

    // Floats in the particle's record.
    uint32_t RecordSize() const { return mParticle.mOffsets[mParticle.mCount]; }
};

// The machine registers while one instruction runs.
struct TParticleMachineState {
    TLuaParticleSystem* mSystem = nullptr;
    TParticleValueArray* mStack = nullptr;
    uint8_t mBase = 0;   // slot of the first argument, where the result goes
    uint8_t mTop = 0;    // slots occupied before the instruction
    uint8_t mCount = 0;  // the instruction's argument count
    uint32_t mWritten = 0;  // floats of the stack pushed so far, from its start

    // Argument i: its floats and size. False when its slot, or floats, would lie outside
    // the stack (only a malformed stream gets there).
    bool Arg(unsigned i, float** data, unsigned* size) const;
    // n floats from the start of argument i, which may run into the arguments after it.
    float* Floats(unsigned i, unsigned n) const;
    // Pushes size floats as the result (they may overlap the arguments). A push past the
    // stack's slots or floats is reported and stops the effect.
    bool Push(float const* values, unsigned size);
    // Push's report of a push that does not fit, slot being where it would go; false.
    bool PushOverflow(unsigned slot);
    // Reports a broken limit through the failure handler and stops the effect.
    void Fault(char const* message, int line, char const* file);
};

// In the header: every operation ends in a push, and the constants' pushes inline it with
// their size known.
inline bool TParticleMachineState::Push(float const* values, unsigned size) {
    unsigned slot = mBase;
    uint32_t offset = mStack->mOffsets[slot < kParticleStackSlots ? slot : 0];
    if (slot >= kParticleStackSlots || offset > kParticleStackFloats ||
        size > kParticleStackFloats - offset) {
        return PushOverflow(slot);
    }
    mStack->mCount = slot + 1;
    mStack->mSizes[slot] = static_cast<unsigned char>(size);
    mStack->mOffsets[slot + 1] = offset + size;
    if (offset + size > mWritten) {
        mWritten = offset + size;
    }
    // The values lie in a local, the record, or at or after the destination: a forward
    // copy is safe where they overlap.
    float* to = mStack->mData + offset;
    for (unsigned i = 0; i < size; ++i) {
        to[i] = values[i];
    }
    mBase = mTop = static_cast<uint8_t>(slot + 1);
    return true;
}

// Receiver of the machine's run-time failures.
class TFailure {
public:
    virtual ~TFailure() {}
    // Writes "file(line): message" to the debug output.
    virtual void Failure(char const* message, int line, char const* file);
};

class TParticleFunction {
public:
    virtual char const* GetTypeName() const { return "TParticleFunction"; }
    virtual bool IsKindOf(int classId) const { return classId == ClassId(); }
    virtual ~TParticleFunction() {}
    virtual void InitFrame() {}
    // The result size the compiler reports, from the compile-time sizes of the arguments.
    virtual int GetReturnSize(int count, unsigned char* argumentSizes) = 0;
    // False when the arguments are not acceptable: the rest of the stream is skipped for
    // this particle.
    virtual bool Process(TParticleState& particle, TParticleMachineState& machine) = 0;

    static int ClassId();

    str mName;
};

TParticleFunction* TParticleFunctionDynamicCreate();

// A constant of one to four floats.
template <class T>
class FPush : public TParticleFunction {
public:
    static_assert(sizeof(T) % sizeof(float) == 0 && sizeof(T) <= 4 * sizeof(float), "1-4 floats");
    static constexpr unsigned kFloats = sizeof(T) / sizeof(float);

    explicit FPush(T const& value) : mValue(value) {}
    int GetReturnSize(int, unsigned char*) override { return kFloats; }
    bool Process(TParticleState&, TParticleMachineState& machine) override {
        return machine.Push(reinterpret_cast<float const*>(&mValue), kFloats);
    }
    T const& GetValue() const { return mValue; }

private:
    T mValue;
};

// A member of the particle's record.
class FGetParticleParam : public TParticleFunction {
public:
    FGetParticleParam(uint16_t offset, uint16_t size) : mOffset(offset), mSize(size) {}
    int GetReturnSize(int, unsigned char*) override { return mSize & 0xFF; }
    bool Process(TParticleState& particle, TParticleMachineState& machine) override;
    uint16_t GetOffset() const { return mOffset; }
    uint16_t GetSize() const { return mSize; }

private:
    uint16_t mOffset;
    uint16_t mSize;
};

#define QZ_PARTICLE_FUNCTION(Name)                                                    \
public:                                                                               \
    static int ClassId();                                                             \
    char const* GetTypeName() const override { return #Name; }                        \
    bool IsKindOf(int classId) const override {                                       \
        return classId == ClassId() || TParticleFunction::IsKindOf(classId);          \
    }                                                                                 \
    int GetReturnSize(int count, unsigned char* argumentSizes) override;              \
    bool Process(TParticleState& particle, TParticleMachineState& machine) override;

#define QZ_PARTICLE_OPERATION(Name)                \
    class Name : public TParticleFunction {        \
        QZ_PARTICLE_FUNCTION(Name)                 \
    };                                             \
    TParticleFunction* Name##DynamicCreate();

QZ_PARTICLE_OPERATION(FAssign)
QZ_PARTICLE_OPERATION(FTimeScale)
QZ_PARTICLE_OPERATION(FExpire)
QZ_PARTICLE_OPERATION(FAge)
QZ_PARTICLE_OPERATION(FVec)
QZ_PARTICLE_OPERATION(FAdd)
QZ_PARTICLE_OPERATION(FSub)
QZ_PARTICLE_OPERATION(FMul)
QZ_PARTICLE_OPERATION(FDiv)
QZ_PARTICLE_OPERATION(FUnm)
QZ_PARTICLE_OPERATION(FDistance)
QZ_PARTICLE_OPERATION(FLt)
QZ_PARTICLE_OPERATION(FLe)
QZ_PARTICLE_OPERATION(FIndex)
QZ_PARTICLE_OPERATION(FNewIndex)
QZ_PARTICLE_OPERATION(FRange)
QZ_PARTICLE_OPERATION(FPick)
QZ_PARTICLE_OPERATION(FFade)
QZ_PARTICLE_OPERATION(FAlpha)
QZ_PARTICLE_OPERATION(F2dRadius)
QZ_PARTICLE_OPERATION(F2dRotation)
QZ_PARTICLE_OPERATION(FDebug)

// The cycles keep a step counter per compiled instruction.
class FOpenCycle : public TParticleFunction {
    QZ_PARTICLE_FUNCTION(FOpenCycle)

public:
    // The value between a and b at this step of period p; steps the counter.
    float Next(float a, float b, float p) {
        float t = static_cast<float>(mStep) / p;
        float result = a + (b - a) * t;
        ++mStep;
        if (static_cast<float>(mStep) >= p) {
            mStep = 0;
        }
        return result;
    }

private:
    uint32_t mStep = 0;
};
TParticleFunction* FOpenCycleDynamicCreate();

// Reaches b on the cycle's last step.
class FClosedCycle : public TParticleFunction {
    QZ_PARTICLE_FUNCTION(FClosedCycle)

public:
    float Next(float a, float b, float p) {
        float t = static_cast<float>(mStep) / (p - 1.0f);
        float result = a + (b - a) * t;
        ++mStep;
        if (static_cast<float>(mStep) >= p) {
            mStep = 0;
        }
        return result;
    }

private:
    uint32_t mStep = 0;
};
TParticleFunction* FClosedCycleDynamicCreate();

#undef QZ_PARTICLE_OPERATION
#undef QZ_PARTICLE_FUNCTION
