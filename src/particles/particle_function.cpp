/*
 * Carries out the operations of the particle stack machine. A typical Process checks the argument
 * count, fetches pointers into the stack through Arg, Floats or a shared helper, has a qzparticle
 * function compute into a local, and pushes that local over the first argument. Failure takes two
 * forms: a plain false ends the stream for this particle, while Fault also reports a message and
 * halts the effect. Some operations reach beyond the stack: they write the particle's record,
 * clear its alive flag, draw from the shared random generator or advance a step counter kept in
 * the operation itself.
 */
#include "particles/particle_function.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "base/random.h"
#include "files/asset.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_operations.h"

using qzparticle::Truncate;

// The pointer handed back leads into the stack itself, so a later Push may overwrite what it
// refers to. Nothing here compares i with mCount; callers do that where the count matters. On
// false, data and size are left unset.
bool TParticleMachineState::Arg(unsigned i, float** data, unsigned* size) const {
    unsigned slot = mBase + i;
    if (slot >= kParticleStackSlots) {
        return false;
    }
    uint32_t offset = mStack->mOffsets[slot];
    unsigned n = mStack->mSizes[slot];
    // The offset is tested first so that the unsigned subtraction can't wrap. Adding offset and n
    // instead could overflow for a huge offset and pass the test.
    if (offset > kParticleStackFloats || n > kParticleStackFloats - offset) {
        return false;
    }
    *data = mStack->mData + offset;
    *size = n;
    return true;
}

// Checks only that the n floats fit in the stack's area, not how they divide into arguments. That
// lets callers read several neighbouring values as one run, which works because values lie back to
// back.
float* TParticleMachineState::Floats(unsigned i, unsigned n) const {
    unsigned slot = mBase + i;
    if (slot >= kParticleStackSlots) {
        return nullptr;
    }
    uint32_t offset = mStack->mOffsets[slot];
    if (offset > kParticleStackFloats || n > kParticleStackFloats - offset) {
        return nullptr;
    }
    return mStack->mData + offset;
}

// The slot alone decides the message: 255 or above means the slots ran out, and with any lower
// slot it was the floats that did not fit.
bool TParticleMachineState::PushOverflow(unsigned slot) {
    if (slot >= kParticleStackSlots) {
        Fault("Particle stack overflow: more than 255 values", __LINE__, __FILE__);
    } else {
        Fault("Particle stack overflow: more than 1020 floats", __LINE__, __FILE__);
    }
    return false;
}

// Reports first, then halts. Without a system the failure is still reported, but there is nothing
// to halt.
void TParticleMachineState::Fault(char const* message, int line, char const* file) {
    TLuaParticleSystem::mFailureHandler->Failure(message, line, file);
    if (mSystem) {
        mSystem->Halt();
    }
}

// Null pointers are replaced by empty strings because %s must not be given null.
void TFailure::Failure(char const* message, int line, char const* file) {
    WriteDbg("%s(%d): %s", file ? file : "", line, message ? message : "");
}

// The id is drawn on the first call and kept in a local static, so later calls return the same
// number.
int TParticleFunction::ClassId() {
    static int const id = qzNewClassId();
    return id;
}

// The base class has pure virtual methods and can't be instantiated, so its factory has only null
// to give.
TParticleFunction* TParticleFunctionDynamicCreate() { return nullptr; }

// Gives a class its own id and a factory whose result the caller owns. The factory needs a default
// constructor, which is why FGetParticleParam, built from an offset and a size, is not in the list
// below.
#define QZ_PARTICLE_IDENTITY(Name)              \
    int Name::ClassId() {                       \
        static int const id = qzNewClassId();   \
        return id;                              \
    }                                           \
    TParticleFunction* Name##DynamicCreate() { return new Name(); }

QZ_PARTICLE_IDENTITY(FAssign)
QZ_PARTICLE_IDENTITY(FTimeScale)
QZ_PARTICLE_IDENTITY(FExpire)
QZ_PARTICLE_IDENTITY(FAge)
QZ_PARTICLE_IDENTITY(FVec)
QZ_PARTICLE_IDENTITY(FAdd)
QZ_PARTICLE_IDENTITY(FSub)
QZ_PARTICLE_IDENTITY(FMul)
QZ_PARTICLE_IDENTITY(FDiv)
QZ_PARTICLE_IDENTITY(FUnm)
QZ_PARTICLE_IDENTITY(FDistance)
QZ_PARTICLE_IDENTITY(FLt)
QZ_PARTICLE_IDENTITY(FLe)
QZ_PARTICLE_IDENTITY(FIndex)
QZ_PARTICLE_IDENTITY(FNewIndex)
QZ_PARTICLE_IDENTITY(FRange)
QZ_PARTICLE_IDENTITY(FPick)
QZ_PARTICLE_IDENTITY(FFade)
QZ_PARTICLE_IDENTITY(FOpenCycle)
QZ_PARTICLE_IDENTITY(FClosedCycle)
QZ_PARTICLE_IDENTITY(FAlpha)
QZ_PARTICLE_IDENTITY(F2dRadius)
QZ_PARTICLE_IDENTITY(F2dRotation)
QZ_PARTICLE_IDENTITY(FDebug)

#undef QZ_PARTICLE_IDENTITY

// Computed results are built in a few floats; a wider value breaks the machine's limit.
#define QZ_REQUIRE_COMPUTED(machine, size)                                                  \
    if ((size) > kParticleMaxComputed) {                                                    \
        (machine).Fault("Particle result wider than 4 floats", __LINE__, __FILE__);         \
        return false;                                                                       \
    }

bool FGetParticleParam::Process(TParticleState& particle, TParticleMachineState& machine) {
    // Only the low byte of each field counts, so an offset of 0x0103 reads from float 3.
    // GetReturnSize masks the size in the same way, which keeps the reported and the pushed size
    // equal.
    unsigned offset = mOffset & 0xFF;
    unsigned size = mSize & 0xFF;
    // Ending exactly at the record's end is allowed: in a record of 8 floats, offset 4 with size 4
    // passes, while offset 6 with size 4 makes 10 and faults.
    if (offset + size > particle.RecordSize()) {
        machine.Fault("Particle member outside the record", __LINE__, __FILE__);
        return false;
    }
    return machine.Push(particle.mParticle.mData + offset, size);
}

// value, offset, size: the value's floats go into the record from the offset on.
int FAssign::GetReturnSize(int, unsigned char*) { return 0; }
// Pushes nothing, in line with the return size of 0; its effect is the change to the record.
bool FAssign::Process(TParticleState& particle, TParticleMachineState& machine) {
    float* value;
    unsigned size;
    float* where;
    unsigned whereSize;
    if (machine.mCount != 3 || !machine.Arg(0, &value, &size) ||
        !machine.Arg(1, &where, &whereSize) || whereSize < 1) {
        return false;
    }
    return qzparticle::Assign(machine, particle.mParticle.mData, particle.RecordSize(), value,
                              size, where[0]);
}

int FTimeScale::GetReturnSize(int, unsigned char* sizes) { return sizes[0]; }
// Turns a per-second amount into the amount for this update: 30 over 16 ms gives 16 * 30 / 1000 =
// 0.48.
bool FTimeScale::Process(TParticleState& particle, TParticleMachineState& machine) {
    float* a;
    unsigned size;
    if (machine.mCount != 1 || !machine.Arg(0, &a, &size)) {
        return false;
    }
    // This has to come before the local array is filled, because a stack value can be wider than
    // its 4 floats. A wider value faults rather than just returning false.
    QZ_REQUIRE_COMPUTED(machine, size)
    float result[kParticleMaxComputed];
    qzparticle::TimeScale(result, a, size, particle.mElapsed);
    return machine.Push(result, size);
}

int FExpire::GetReturnSize(int, unsigned char*) { return 1; }
bool FExpire::Process(TParticleState& particle, TParticleMachineState& machine) {
    float* a;
    unsigned size;
    if (machine.mCount != 1 || !machine.Arg(0, &a, &size) || size != 1) {
        return false;
    }
    // Only the flag is cleared here. The operation still pushes its 1 or 0 and returns true, so
    // the rest of the stream runs for the expiring particle.
    float result = qzparticle::Expire(a[0], &particle.mAlive);
    return machine.Push(&result, 1);
}

int FAge::GetReturnSize(int, unsigned char*) { return 1; }
// Pushes the elapsed milliseconds unscaled, unlike FTimeScale, which divides by 1000.
bool FAge::Process(TParticleState& particle, TParticleMachineState& machine) {
    if (machine.mCount != 0) {
        return false;
    }
    float age = static_cast<float>(particle.mElapsed);
    return machine.Push(&age, 1);
}

// The compiler reports one float, whatever the count.
int FVec::GetReturnSize(int, unsigned char*) { return 1; }
bool FVec::Process(TParticleState&, TParticleMachineState& machine) {
    unsigned count = machine.mCount;
    if (count < 1 || count > 4) {
        return false;
    }
    // Joins separate values into one without moving them: three one-float arguments 1, 2, 3
    // already lie side by side, and pushing them as a single value of size 3 copies them onto
    // themselves. The count of arguments is also the count of floats taken, whatever the sizes of
    // the arguments.
    float* floats = machine.Floats(0, count);
    return floats && machine.Push(floats, count);
}

namespace {

// The two arguments of a component-wise operation: a, and b read from the floats after a.
bool PairArgs(TParticleMachineState& machine, float** a, float** b, unsigned* size) {
    if (machine.mCount != 2 || !machine.Arg(0, a, size)) {
        return false;
    }
    // Twice the size covers a and an equally wide b. The size recorded for the second argument is
    // not consulted.
    float* both = machine.Floats(0, *size * 2);
    if (!both) {
        return false;
    }
    *b = both + *size;
    return true;
}

// a and a one-float b.
bool ScalarArgs(TParticleMachineState& machine, float** a, unsigned* size, float* b) {
    float* second;
    unsigned secondSize;
    // Requiring exactly one float for b makes a wide second operand fail quietly, so the order of
    // the operands matters to the callers.
    if (machine.mCount != 2 || !machine.Arg(0, a, size) ||
        !machine.Arg(1, &second, &secondSize) || secondSize != 1) {
        return false;
    }
    *b = second[0];
    return true;
}

// Both arguments must be exactly one float wide. The outputs are written only after every check
// has passed.
bool SingleArgs(TParticleMachineState& machine, float* a, float* b) {
    float* first;
    float* second;
    unsigned firstSize;
    unsigned secondSize;
    if (machine.mCount != 2 || !machine.Arg(0, &first, &firstSize) ||
        !machine.Arg(1, &second, &secondSize) || firstSize != 1 || secondSize != 1) {
        return false;
    }
    *a = first[0];
    *b = second[0];
    return true;
}

}  // namespace

int FAdd::GetReturnSize(int, unsigned char* sizes) { return sizes[0]; }
bool FAdd::Process(TParticleState&, TParticleMachineState& machine) {
    float* a;
    float* b;
    unsigned size;
    if (!PairArgs(machine, &a, &b, &size)) {
        return false;
    }
    QZ_REQUIRE_COMPUTED(machine, size)
    float result[kParticleMaxComputed];
    qzparticle::Add(result, a, b, size);
    return machine.Push(result, size);
}

int FSub::GetReturnSize(int, unsigned char* sizes) { return sizes[0]; }
bool FSub::Process(TParticleState&, TParticleMachineState& machine) {
    float* a;
    float* b;
    unsigned size;
    if (!PairArgs(machine, &a, &b, &size)) {
        return false;
    }
    QZ_REQUIRE_COMPUTED(machine, size)
    float result[kParticleMaxComputed];
    qzparticle::Sub(result, a, b, size);
    return machine.Push(result, size);
}

// The scalar comes second.
int FMul::GetReturnSize(int, unsigned char* sizes) { return sizes[0]; }
bool FMul::Process(TParticleState&, TParticleMachineState& machine) {
    float* a;
    unsigned size;
    float b;
    if (!ScalarArgs(machine, &a, &size, &b)) {
        return false;
    }
    QZ_REQUIRE_COMPUTED(machine, size)
    float result[kParticleMaxComputed];
    qzparticle::Mul(result, a, size, b);
    return machine.Push(result, size);
}

int FDiv::GetReturnSize(int, unsigned char* sizes) { return sizes[0]; }
// Divides each float of a by the same b. A one-float value divided by a wider one is refused by
// ScalarArgs.
bool FDiv::Process(TParticleState&, TParticleMachineState& machine) {
    float* a;
    unsigned size;
    float b;
    if (!ScalarArgs(machine, &a, &size, &b)) {
        return false;
    }
    QZ_REQUIRE_COMPUTED(machine, size)
    float result[kParticleMaxComputed];
    qzparticle::Div(result, a, size, b);
    return machine.Push(result, size);
}

int FUnm::GetReturnSize(int, unsigned char* sizes) { return sizes[0]; }
bool FUnm::Process(TParticleState&, TParticleMachineState& machine) {
    float* a;
    unsigned size;
    if (machine.mCount != 1 || !machine.Arg(0, &a, &size)) {
        return false;
    }
    QZ_REQUIRE_COMPUTED(machine, size)
    float result[kParticleMaxComputed];
    qzparticle::Unm(result, a, size);
    return machine.Push(result, size);
}

int FDistance::GetReturnSize(int, unsigned char*) { return 1; }
bool FDistance::Process(TParticleState&, TParticleMachineState& machine) {
    float* a;
    float* b;
    unsigned size;
    if (!PairArgs(machine, &a, &b, &size)) {
        return false;
    }
    // Needs no width limit, because the sum is gathered in one double and no result array is
    // filled. For (0, 0) and (3, 4) it gives 5.
    float result = qzparticle::Distance(a, b, size);
    return machine.Push(&result, 1);
}

int FLt::GetReturnSize(int, unsigned char*) { return 1; }
bool FLt::Process(TParticleState&, TParticleMachineState& machine) {
    float a;
    float b;
    if (!SingleArgs(machine, &a, &b)) {
        return false;
    }
    // The answer is a float, 1 or 0, which is the form FExpire tests. A comparison with NaN gives
    // 0.
    float result = qzparticle::Less(a, b);
    return machine.Push(&result, 1);
}

int FLe::GetReturnSize(int, unsigned char*) { return 1; }
bool FLe::Process(TParticleState&, TParticleMachineState& machine) {
    float a;
    float b;
    if (!SingleArgs(machine, &a, &b)) {
        return false;
    }
    float result = qzparticle::LessEqual(a, b);
    return machine.Push(&result, 1);
}

namespace {

// Fits the index to the %d of the messages: 3.9 prints as 3, NaN as 0, and 1e12 is held at
// INT32_MAX, since converting an out-of-range value to int would not keep its meaning.
int IndexForReport(float index) {
    int64_t k = Truncate(index);
    if (k > INT32_MAX) {
        return INT32_MAX;
    }
    if (k < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int>(k);
}

}  // namespace

bool qzparticle::AssignPastTheEnd(TParticleMachineState& machine) {
    machine.Fault("Particle assignment past the end of the record", __LINE__, __FILE__);
    return false;
}

// Calls the handler directly instead of going through Fault, and that is what leaves the effect
// running. It therefore needs no machine state.
void qzparticle::ReportIndexOutOfRange(float index) {
    str message = str::getFormatted("Out of range parameter index [%d]", IndexForReport(index));
    TLuaParticleSystem::mFailureHandler->Failure(message.c_str(), __LINE__, __FILE__);
}

// Goes through Fault, so a bad write halts the effect where a bad read in ReportIndexOutOfRange
// does not.
bool qzparticle::NewIndexOutOfRange(TParticleMachineState& machine, float index) {
    str message = str::getFormatted("Out of range parameter index [%d]", IndexForReport(index));
    machine.Fault(message.c_str(), __LINE__, __FILE__);
    return false;
}

void qzparticle::WriteValues(std::string const& text) {
    WriteDbg("Particle Values: %s", text.c_str());
}

// Values 1 and 2 come out as "(1.000000,2.000000) ", the trailing space separating this value from
// the next.
void qzparticle::AppendValue(std::string& text, float const* value, unsigned size) {
    // Long enough for any float: the largest has 39 digits before the point, to which come a sign,
    // a comma, the point, six decimals and the terminator.
    char number[64];
    text += "(";
    for (unsigned c = 0; c < size; ++c) {
        snprintf(number, sizeof number, c == 0 ? "%f" : ",%f", static_cast<double>(value[c]));
        text += number;
    }
    text += ") ";
}

int FIndex::GetReturnSize(int, unsigned char*) { return 1; }
// The first argument is the member's offset in the record, the second an index counted from 1.
// Offset 4 with index 2 reads float 4 + 2 - 1 = 5.
bool FIndex::Process(TParticleState& particle, TParticleMachineState& machine) {
    float offset;
    float index;
    if (!SingleArgs(machine, &offset, &index)) {
        return false;
    }
    float result;
    if (!qzparticle::Index(particle.mParticle.mData, particle.RecordSize(), offset, index,
                           &result)) {
        return false;
    }
    return machine.Push(&result, 1);
}

int FNewIndex::GetReturnSize(int, unsigned char*) { return 1; }
// Takes offset, index and value in that order, whereas FAssign has the value first. The stored
// value is also pushed as the result, so an assignment can be used inside a larger expression.
bool FNewIndex::Process(TParticleState& particle, TParticleMachineState& machine) {
    float* args[3];
    unsigned sizes[3];
    if (machine.mCount != 3) {
        return false;
    }
    for (unsigned i = 0; i < 3; ++i) {
        if (!machine.Arg(i, &args[i], &sizes[i]) || sizes[i] != 1) {
            return false;
        }
    }
    float value = args[2][0];
    if (!qzparticle::NewIndex(machine, particle.mParticle.mData, particle.RecordSize(),
                              args[0][0], args[1][0], value)) {
        return false;
    }
    return machine.Push(&value, 1);
}

int FRange::GetReturnSize(int, unsigned char* sizes) { return sizes[0]; }
bool FRange::Process(TParticleState&, TParticleMachineState& machine) {
    float* a;
    float* b;
    unsigned size;
    unsigned sizeB;
    // Sizes are compared here, unlike in PairArgs, so a pair of different widths is refused before
    // any random number is drawn.
    if (machine.mCount != 2 || !machine.Arg(0, &a, &size) || !machine.Arg(1, &b, &sizeB) ||
        size != sizeB) {
        return false;
    }
    QZ_REQUIRE_COMPUTED(machine, size)
    float result[kParticleMaxComputed];
    qzparticle::Range(result, a, b, size);
    return machine.Push(result, size);
}

int FPick::GetReturnSize(int, unsigned char* sizes) { return sizes[0]; }
bool FPick::Process(TParticleState&, TParticleMachineState& machine) {
    unsigned count = machine.mCount;
    if (count < 1) {
        return false;
    }
    // Pick draws from the generator even for a single argument, so the number of draws doesn't
    // depend on the count. Leaving them out for that case would shift every later random value.
    unsigned j = qzparticle::Pick(count);
    float* value;
    unsigned size;
    if (!machine.Arg(j, &value, &size)) {
        return false;
    }
    // Copied straight from the chosen slot, so the width limit for computed results doesn't apply.
    // The pushed size is that of the chosen argument, while GetReturnSize reports the first one's.
    return machine.Push(value, size);
}

// t, then values and durations in turn: x1, d1, x2, d2 ... xm.
int FFade::GetReturnSize(int, unsigned char* sizes) { return sizes[1]; }
bool FFade::Process(TParticleState&, TParticleMachineState& machine) {
    unsigned count = machine.mCount;
    float* time;
    unsigned timeSize;
    float* first;
    unsigned size;
    // With m values there are m - 1 durations and t, which makes 2m arguments, hence the even
    // count. The first value's size is taken to hold for all the values.
    if (count < 2 || count % 2 != 0 || !machine.Arg(0, &time, &timeSize) || timeSize < 1 ||
        !machine.Arg(1, &first, &size)) {
        return false;
    }
    QZ_REQUIRE_COMPUTED(machine, size)
    // Each value is followed by its one-float duration; all of them must lie on the stack.
    unsigned steps = (count - 2) / 2;
    // With 6 arguments there are 2 steps; for values of 3 floats that makes 2 * (3 + 1) + 3 = 11
    // floats, starting at the first value. Fade walks this run without checks of its own, so the
    // test must come first.
    if (!machine.Floats(1, steps * (size + 1) + size)) {
        return false;
    }
    float result[kParticleMaxComputed];
    // For t = 150 and 0, 100, 10, 100, 30 the first duration is used up, leaving 50 of the second:
    // 10 + (30 - 10) * 50 / 100 = 20. Once t has passed all durations the last value stays.
    qzparticle::Fade(result, time[0], first, size, count);
    return machine.Push(result, size);
}

namespace {

// a, b of the same size and the period p after them; false when they are not there.
bool CycleArgs(TParticleMachineState& machine, float* a, float* b, float* period) {
    float* first;
    float* second;
    unsigned size;
    unsigned sizeB;
    // The run checked from argument 1 is b plus one float, the period read below as second[size].
    // Only the first floats of a and b are used, however wide they are.
    if (machine.mCount != 3 || !machine.Arg(0, &first, &size) ||
        !machine.Arg(1, &second, &sizeB) || size != sizeB || size < 1 ||
        !machine.Floats(1, size + 1)) {
        return false;
    }
    *a = first[0];
    *b = second[0];
    *period = second[size];
    return true;
}

}  // namespace

int FOpenCycle::GetReturnSize(int, unsigned char*) { return 1; }
bool FOpenCycle::Process(TParticleState&, TParticleMachineState& machine) {
    float a;
    float b;
    float p;
    if (!CycleArgs(machine, &a, &b, &p)) {
        return false;
    }
    // The counter lives in the operation, not in the particle, so successive particles get
    // successive steps. With a = 0, b = 8 and p = 4 they receive 0, 2, 4, 6 and then 0 again; b
    // itself is not reached. Rejected arguments return earlier and use up no step.
    float result = Next(a, b, p);
    return machine.Push(&result, 1);
}

int FClosedCycle::GetReturnSize(int, unsigned char*) { return 1; }
bool FClosedCycle::Process(TParticleState&, TParticleMachineState& machine) {
    float a;
    float b;
    float p;
    if (!CycleArgs(machine, &a, &b, &p)) {
        return false;
    }
    // Here the step is divided by p - 1, so with a = 0, b = 8 and p = 5 the results are 0, 2, 4,
    // 6, 8 before the cycle restarts.
    float result = Next(a, b, p);
    return machine.Push(&result, 1);
}

// A colour of three or more floats, then the alpha that replaces its own.
int FAlpha::GetReturnSize(int, unsigned char*) { return 4; }
bool FAlpha::Process(TParticleState&, TParticleMachineState& machine) {
    float* color;
    unsigned size;
    if (!machine.Arg(0, &color, &size) || size < 3) {
        return false;
    }
    // One float more than the colour reaches the start of the next argument. The alpha is thus
    // floats[3] after a three-float colour and floats[4] after a four-float one, whose own alpha
    // is skipped.
    float* floats = machine.Floats(0, size + 1);
    if (!floats) {
        return false;
    }
    float result[4] = {color[0], color[1], color[2], floats[size]};
    return machine.Push(result, 4);
}

// A random point on the circle of radius r, around the centre when one is given.
int F2dRadius::GetReturnSize(int, unsigned char*) { return 2; }
bool F2dRadius::Process(TParticleState&, TParticleMachineState& machine) {
    float* radius;
    unsigned size;
    if (machine.mCount < 1 || machine.mCount > 2 || !machine.Arg(0, &radius, &size) ||
        size != 1) {
        return false;
    }
    // Stays at the origin when only the radius is given.
    float centre[2] = {0, 0};
    if (machine.mCount == 2) {
        float* c;
        unsigned centreSize;
        if (!machine.Arg(1, &c, &centreSize) || centreSize != 2) {
            return false;
        }
        centre[0] = c[0];
        centre[1] = c[1];
    }
    float result[2];
    // The radius is used as it is and only the angle is random, so points land on the rim and not
    // inside it.
    qzparticle::Radius(result, radius[0], centre[0], centre[1]);
    return machine.Push(result, 2);
}

int F2dRotation::GetReturnSize(int, unsigned char*) { return 2; }
bool F2dRotation::Process(TParticleState&, TParticleMachineState& machine) {
    float* angle;
    unsigned size;
    if (machine.mCount != 1 || !machine.Arg(0, &angle, &size) || size != 1) {
        return false;
    }
    float result[2];
    // Gives the unit vector (cos, sin) of an angle in radians; 0 gives (1, 0).
    qzparticle::Rotation(result, angle[0]);
    return machine.Push(result, 2);
}

int FDebug::GetReturnSize(int, unsigned char*) { return 0; }
// Collects all values into one text before writing, so a failing argument leaves no partial line
// in the output. Nothing is pushed, and with no arguments only the prefix is written.
bool FDebug::Process(TParticleState&, TParticleMachineState& machine) {
    std::string text;
    for (unsigned i = 0; i < machine.mCount; ++i) {
        float* value;
        unsigned size;
        if (!machine.Arg(i, &value, &size)) {
            return false;
        }
        qzparticle::AppendValue(text, value, size);
    }
    qzparticle::WriteValues(text);
    return true;
}
