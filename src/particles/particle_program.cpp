#include "particles/particle_program.h"

#include <string>
#include <typeinfo>

#include "particles/particle_operations.h"

namespace {

// A value on the stack while the program is built: the general machine would find it in
// the same slot, with the same size and offset, on every particle.
struct TSlot {
    unsigned mSize;
    unsigned mOffset;
    // A one-float constant's value, for assignments whose offset is known.
    float const* mConstant;
    // The step that pushed a constant, or -1.
    int mStep;
};

// Exactly the machine's own operation: a subclass may run differently. Each of these classes
// has one type_info object in the program, so its address tells it; a type whose object were
// not found would only be refused.
template <class T>
bool Is(TParticleFunction const* function) {
    return &typeid(*function) == &typeid(T);
}

inline void Copy(float* to, float const* from, unsigned size) {
    // A forward copy: the values lie in a constant, the record, or at or after to.
    for (unsigned i = 0; i < size; ++i) {
        to[i] = from[i];
    }
}

}  // namespace

bool TParticleProgram::Build(TLuaParticleSystem::TStream const& stream, uint32_t recordSize) {
    mBuilt = true;
    mRunnable = false;
    mRecordSize = recordSize;
    mSteps.clear();
    mArgumentSizes.clear();
    mConstants.clear();

    mSteps.reserve(stream.size());
    std::vector<TSlot> slots;
    slots.reserve(stream.size());
    unsigned end = 0;  // floats in use
    for (TLuaParticleSystem::PInstruction const& instruction : stream) {
        unsigned const n = instruction.mArgCount;
        // Too few values: the general machine borrows the previous registers and reads
        // slots above the top, whatever they last held.
        if (n > slots.size()) {
            return false;
        }
        size_t const base = slots.size() - n;
        unsigned const at = n ? slots[base].mOffset : end;
        unsigned const floats = end - at;  // of all the arguments, which lie back to back
        auto size = [&](unsigned i) { return slots[base + i].mSize; };
        auto push = [&](unsigned count) {
            if (base >= kParticleStackSlots || at > kParticleStackFloats ||
                count > kParticleStackFloats - at) {
                return false;
            }
            slots.resize(base);
            slots.push_back(TSlot{count, at, nullptr, -1});
            end = at + count;
            return true;
        };
        auto pop = [&] {
            slots.resize(base);
            end = at;
        };

        TStep step;
        step.mTo = static_cast<uint16_t>(at);
        TParticleFunction* function = instruction.mFunction.get();
        bool pushed;
        if (instruction.mInline == TLuaParticleSystem::kPushConstant) {
            step.mCode = kConstant;
            step.mSize = instruction.mSize;
            step.mIndex = static_cast<uint32_t>(mConstants.size());
            if (!push(instruction.mSize)) {
                return false;
            }
            mConstants.insert(mConstants.end(), instruction.mConstant,
                              instruction.mConstant + instruction.mSize);
            slots.back().mConstant = instruction.mSize == 1 ? instruction.mConstant : nullptr;
            slots.back().mStep = static_cast<int>(mSteps.size());
            mSteps.push_back(step);
            continue;
        }
        if (instruction.mInline == TLuaParticleSystem::kPushMember) {
            // Outside the record the member's function reports it on every particle.
            if (unsigned(instruction.mOffset) + instruction.mSize > recordSize) {
                return false;
            }
            step.mCode = kMember;
            step.mAt = instruction.mOffset;
            step.mSize = instruction.mSize;
            pushed = push(instruction.mSize);
        } else if (!function) {
            return false;
        } else if (Is<FAssign>(function)) {
            if (n != 3 || size(1) < 1) {
                return false;
            }
            step.mSize = static_cast<uint8_t>(size(0));
            TSlot const& where = slots[base + 1];
            int64_t offset = where.mConstant ? qzparticle::Truncate(*where.mConstant) : -1;
            if (where.mConstant && size(0) >= 1 && offset >= 0 &&
                offset + size(0) <= recordSize) {
                // The offset is a constant inside the record: nothing is left to check, and
                // the constant need not be pushed.
                step.mCode = kAssignFixed;
                step.mAt = static_cast<uint16_t>(offset);
                mSteps[where.mStep].mCode = kNothing;
            } else {
                step.mCode = kAssign;
                step.mAt = static_cast<uint16_t>(where.mOffset);
            }
            // The size argument is never read.
            if (slots[base + 2].mStep >= 0) {
                mSteps[slots[base + 2].mStep].mCode = kNothing;
            }
            pop();
            pushed = true;
        } else if (Is<FTimeScale>(function) || Is<FUnm>(function)) {
            if (n != 1 || size(0) > kParticleMaxComputed) {
                return false;
            }
            step.mCode = Is<FUnm>(function) ? kUnm : kTimeScale;
            step.mSize = static_cast<uint8_t>(size(0));
            pushed = push(size(0));
        } else if (Is<FExpire>(function) || Is<F2dRotation>(function)) {
            if (n != 1 || size(0) != 1) {
                return false;
            }
            step.mCode = Is<FExpire>(function) ? kExpire : kRotation;
            pushed = push(step.mCode == kExpire ? 1 : 2);
        } else if (Is<FAge>(function)) {
            if (n != 0) {
                return false;
            }
            step.mCode = kAge;
            pushed = push(1);
        } else if (Is<FVec>(function)) {
            // Its result is the first n floats of its arguments, where they already lie.
            if (n < 1 || n > 4 || n > floats) {
                return false;
            }
            if (!push(n)) {
                return false;
            }
            continue;
        } else if (Is<FAdd>(function) || Is<FSub>(function) || Is<FDistance>(function)) {
            // b is read from the floats after a, a's size of them.
            bool distance = Is<FDistance>(function);
            if (n != 2 || 2 * size(0) > floats || (!distance && size(0) > kParticleMaxComputed)) {
                return false;
            }
            step.mCode = distance ? kDistance : Is<FAdd>(function) ? kAdd : kSub;
            step.mSize = static_cast<uint8_t>(size(0));
            step.mAt = static_cast<uint16_t>(at + size(0));
            pushed = push(distance ? 1 : size(0));
        } else if (Is<FMul>(function) || Is<FDiv>(function)) {
            if (n != 2 || size(1) != 1 || size(0) > kParticleMaxComputed) {
                return false;
            }
            step.mCode = Is<FMul>(function) ? kMul : kDiv;
            step.mSize = static_cast<uint8_t>(size(0));
            step.mAt = static_cast<uint16_t>(at + size(0));
            pushed = push(size(0));
        } else if (Is<FLt>(function) || Is<FLe>(function) || Is<FIndex>(function)) {
            if (n != 2 || size(0) != 1 || size(1) != 1) {
                return false;
            }
            step.mCode = Is<FLt>(function) ? kLess : Is<FLe>(function) ? kLessEqual : kIndex;
            step.mAt = static_cast<uint16_t>(at + 1);
            pushed = push(1);
        } else if (Is<FNewIndex>(function)) {
            if (n != 3 || size(0) != 1 || size(1) != 1 || size(2) != 1) {
                return false;
            }
            step.mCode = kNewIndex;
            pushed = push(1);
        } else if (Is<FRange>(function)) {
            if (n != 2 || size(0) != size(1) || size(0) > kParticleMaxComputed) {
                return false;
            }
            step.mCode = kRange;
            step.mSize = static_cast<uint8_t>(size(0));
            step.mAt = static_cast<uint16_t>(at + size(0));
            pushed = push(size(0));
        } else if (Is<FPick>(function)) {
            // Arguments of one size, so that the result's size does not depend on the draw.
            if (n < 1) {
                return false;
            }
            for (unsigned i = 1; i < n; ++i) {
                if (size(i) != size(0)) {
                    return false;
                }
            }
            step.mCode = kPick;
            step.mSize = static_cast<uint8_t>(size(0));
            step.mCount = static_cast<uint8_t>(n);
            pushed = push(size(0));
        } else if (Is<FFade>(function)) {
            if (n < 2 || n % 2 != 0 || size(0) < 1 || size(1) > kParticleMaxComputed) {
                return false;
            }
            // Every value and duration it may read lies within its arguments.
            unsigned steps = (n - 2) / 2;
            if (steps * (size(1) + 1) + size(1) > floats - size(0)) {
                return false;
            }
            step.mCode = kFade;
            step.mSize = static_cast<uint8_t>(size(1));
            step.mCount = static_cast<uint8_t>(n);
            step.mAt = static_cast<uint16_t>(at + size(0));
            pushed = push(size(1));
        } else if (Is<FOpenCycle>(function) || Is<FClosedCycle>(function)) {
            // The period is the float after b.
            if (n != 3 || size(0) != size(1) || size(0) < 1 || size(2) < 1) {
                return false;
            }
            step.mCode = Is<FOpenCycle>(function) ? kOpenCycle : kClosedCycle;
            step.mSize = static_cast<uint8_t>(size(0));
            step.mAt = static_cast<uint16_t>(at + size(0));
            step.mFunction = function;
            pushed = push(1);
        } else if (Is<FAlpha>(function)) {
            // The alpha is the float after the colour.
            if (n < 1 || size(0) < 3 || size(0) + 1 > floats) {
                return false;
            }
            step.mCode = kAlpha;
            step.mAt = static_cast<uint16_t>(at + size(0));
            pushed = push(4);
        } else if (Is<F2dRadius>(function)) {
            if (n < 1 || n > 2 || size(0) != 1 || (n == 2 && size(1) != 2)) {
                return false;
            }
            step.mCode = n == 2 ? kRadiusAround : kRadius;
            step.mAt = static_cast<uint16_t>(at + 1);
            pushed = push(2);
        } else if (Is<FDebug>(function)) {
            step.mCode = kDebug;
            step.mCount = static_cast<uint8_t>(n);
            step.mIndex = static_cast<uint32_t>(mArgumentSizes.size());
            for (unsigned i = 0; i < n; ++i) {
                mArgumentSizes.push_back(static_cast<uint8_t>(size(i)));
            }
            pop();
            pushed = true;
        } else {
            return false;
        }
        if (!pushed) {
            return false;
        }
        mSteps.push_back(step);
    }

    size_t kept = 0;
    for (TStep step : mSteps) {
        if (step.mCode == kNothing) {
            continue;
        }
        if (kept > 0) {
            TStep& last = mSteps[kept - 1];
            // Constants side by side on the stack and among the program's constants: one
            // copy writes the same floats.
            if (step.mCode == kConstant && last.mCode == kConstant && !last.mOutInRecord &&
                last.mTo + last.mSize == step.mTo && last.mIndex + last.mSize == step.mIndex &&
                last.mSize + step.mSize <= 0xFF) {
                last.mSize = static_cast<uint8_t>(last.mSize + step.mSize);
                continue;
            }
            // An assignment of exactly the floats the step before has just written: they
            // are the value it assigns, and nothing reads them on the stack once it has
            // taken them, so that step writes them into the record instead.
            if (step.mCode == kAssignFixed && WritesOut(last.mCode) && !last.mOutInRecord &&
                last.mTo == step.mTo && ResultSize(last.mCode, last.mSize) == step.mSize) {
                last.mOut = step.mAt;
                last.mOutInRecord = 1;
                kept = FuseAccumulate(kept);
                continue;
            }
        }
        step.mOut = step.mTo;
        if (step.mCode == kExpire && FuseExpire(step, kept)) {
            kept -= 3;
        }
        mSteps[kept++] = step;
    }
    mSteps.resize(kept);
    for (TStep& step : mSteps) {
        if (step.mCode == kConstant || step.mCode == kAccumulateConstant) {
            step.mConstant = mConstants.data() + step.mIndex;
        }
        if (IsSized(step.mCode) && step.mSize >= 1 && step.mSize <= 4) {
            step.mCode = static_cast<TCode>(step.mCode + step.mSize);
        }
    }
    mRunnable = true;
    return true;
}

size_t TParticleProgram::FuseAccumulate(size_t kept) {
    if (kept < 4) {
        return kept;
    }
    TStep const& member = mSteps[kept - 4];
    TStep const& operand = mSteps[kept - 3];
    TStep const& scale = mSteps[kept - 2];
    TStep const& add = mSteps[kept - 1];
    unsigned const size = add.mSize;
    // The four run one after the other on the floats from add.mTo: the member's copy, the
    // operand's floats right after it, scaled where they lie, and the sum of both written
    // into the member's own floats. Nothing reads those stack floats afterwards: the
    // addition took both values and its result went straight into the record, so the
    // fused step need not leave them.
    if (add.mCode != kAdd || !add.mOutInRecord || size < 1 || size > kParticleMaxComputed ||
        add.mAt != add.mTo + size) {
        return kept;
    }
    if (member.mCode != kMember || member.mSize != size || member.mTo != add.mTo ||
        member.mAt != add.mOut) {
        return kept;
    }
    if (scale.mCode != kTimeScale || scale.mSize != size || scale.mTo != add.mAt ||
        scale.mOutInRecord) {
        return kept;
    }
    if (operand.mSize != size || operand.mTo != add.mAt || operand.mOutInRecord) {
        return kept;
    }
    TStep fused;
    fused.mSize = static_cast<uint8_t>(size);
    fused.mTo = add.mTo;
    fused.mOut = add.mOut;
    fused.mOutInRecord = 1;
    if (operand.mCode == kConstant) {
        fused.mCode = kAccumulateConstant;
        fused.mIndex = operand.mIndex;
    } else if (operand.mCode == kMember) {
        // An operand member sharing floats with the one assigned keeps its own copy.
        if (operand.mAt < member.mAt + size && member.mAt < operand.mAt + size) {
            return kept;
        }
        fused.mCode = kAccumulateMember;
        fused.mAt = operand.mAt;
    } else {
        return kept;
    }
    mSteps[kept - 4] = fused;
    return kept - 3;
}

bool TParticleProgram::FuseExpire(TStep& expire, size_t kept) const {
    if (kept < 3) {
        return false;
    }
    TStep const& a = mSteps[kept - 3];
    TStep const& b = mSteps[kept - 2];
    TStep const& compare = mSteps[kept - 1];
    // The values' copies side by side, compared, and the comparison expired where it lies:
    // the comparison took both copies, so nothing reads them once the expiry has run, and
    // the expiry writes its own float as it did.
    if ((compare.mCode != kLess && compare.mCode != kLessEqual) || compare.mOutInRecord ||
        compare.mTo != expire.mTo || compare.mAt != expire.mTo + 1) {
        return false;
    }
    unsigned flags = 0;
    for (TStep const* value : {&a, &b}) {
        unsigned const place = value == &a ? 0u : 1u;
        if (value->mSize != 1 || value->mOutInRecord || value->mTo != expire.mTo + place) {
            return false;
        }
        if (value->mCode == kConstant) {
            flags |= 1u << place;
        } else if (value->mCode != kMember) {
            return false;
        }
    }
    uint32_t const first = flags & 1 ? a.mIndex : a.mAt;
    if (first > 0xFFFF) {
        return false;
    }
    expire.mCode = compare.mCode == kLess ? kExpireLess : kExpireLessEqual;
    expire.mAt = static_cast<uint16_t>(first);
    expire.mIndex = flags & 2 ? b.mIndex : b.mAt;
    expire.mCount = static_cast<uint8_t>(flags);
    return true;
}

bool TParticleProgram::WritesOut(TCode code) {
    switch (code) {
        case kNothing:
        case kMember:
        case kAssign:
        case kAssignFixed:
        case kAccumulateConstant:
        case kAccumulateMember:
        case kDebug:
            return false;
        default:
            return true;
    }
}

unsigned TParticleProgram::ResultSize(TCode code, unsigned size) {
    switch (code) {
        case kAlpha:
            return 4;
        case kRadius:
        case kRadiusAround:
        case kRotation:
            return 2;
        case kExpire:
        case kExpireLess:
        case kExpireLessEqual:
        case kAge:
        case kDistance:
        case kLess:
        case kLessEqual:
        case kIndex:
        case kNewIndex:
        case kOpenCycle:
        case kClosedCycle:
            return 1;
        default:
            return size;
    }
}

bool TParticleProgram::IsSized(TCode code) {
    switch (code) {
        case kConstant:
        case kMember:
        case kAssignFixed:
        case kTimeScale:
        case kAdd:
        case kSub:
        case kMul:
        case kDiv:
        case kUnm:
        case kRange:
        case kFade:
        case kAccumulateConstant:
        case kAccumulateMember:
            return true;
        default:
            return false;
    }
}

// The cases of an operation: its size fixed for 1 to 4 floats, read from the step otherwise.
#define QZ_SIZED_CASES(code, body)      \
    case code##1: {                     \
        constexpr unsigned size = 1;    \
        body;                           \
        break;                          \
    }                                   \
    case code##2: {                     \
        constexpr unsigned size = 2;    \
        body;                           \
        break;                          \
    }                                   \
    case code##3: {                     \
        constexpr unsigned size = 3;    \
        body;                           \
        break;                          \
    }                                   \
    case code##4: {                     \
        constexpr unsigned size = 4;    \
        body;                           \
        break;                          \
    }                                   \
    case code: {                        \
        unsigned const size = step.mSize; \
        body;                           \
        break;                          \
    }

void TParticleProgram::Run(TParticleState& particle, TParticleMachineState& machine,
                           float* record) const {
    particle.mAlive = true;
    float* stack = particle.mStackData;
    uint32_t const recordSize = mRecordSize;
    float* const outs[2] = {stack, record};
    for (TStep const& step : mSteps) {
        float* to = stack + step.mTo;
        float const* at = stack + step.mAt;
        float* out = outs[step.mOutInRecord] + step.mOut;
        float result[kParticleMaxComputed];
        // The element-wise operations may write their result over their first argument:
        // float i of the result is written after floats i of both arguments are read, and
        // the second argument lies after the first.
        switch (step.mCode) {
            case kNothing:
                break;
            QZ_SIZED_CASES(kConstant, Copy(out, step.mConstant, size))
            QZ_SIZED_CASES(kMember, Copy(to, record + step.mAt, size))
            QZ_SIZED_CASES(kAssignFixed, Copy(record + step.mAt, to, size))
            QZ_SIZED_CASES(kTimeScale, qzparticle::TimeScale(out, to, size, particle.mElapsed))
            QZ_SIZED_CASES(kAdd, qzparticle::Add(out, to, at, size))
            QZ_SIZED_CASES(kSub, qzparticle::Sub(out, to, at, size))
            QZ_SIZED_CASES(kMul, qzparticle::Mul(out, to, size, at[0]))
            QZ_SIZED_CASES(kDiv, qzparticle::Div(out, to, size, at[0]))
            QZ_SIZED_CASES(kUnm, qzparticle::Unm(out, to, size))
            QZ_SIZED_CASES(kRange, qzparticle::Range(out, to, at, size))
            QZ_SIZED_CASES(kFade, qzparticle::Fade(result, to[0], at, size, step.mCount);
                           Copy(out, result, size))
            // The member's floats are still the copy the addition would have read: the
            // operand, scaled first, shares none of them.
            QZ_SIZED_CASES(kAccumulateConstant,
                           qzparticle::TimeScale(result, step.mConstant, size, particle.mElapsed);
                           qzparticle::Add(out, out, result, size))
            QZ_SIZED_CASES(kAccumulateMember,
                           qzparticle::TimeScale(result, record + step.mAt, size,
                                                 particle.mElapsed);
                           qzparticle::Add(out, out, result, size))
            case kAssign:
                if (!qzparticle::Assign(machine, record, recordSize, to, step.mSize, *at)) {
                    return;
                }
                break;
            case kExpire:
                out[0] = qzparticle::Expire(to[0], &particle.mAlive);
                break;
            case kExpireLess:
            case kExpireLessEqual: {
                float const* sources[2] = {record, mConstants.data()};
                float a = sources[step.mCount & 1][step.mAt];
                float b = sources[(step.mCount >> 1) & 1][step.mIndex];
                float compared = step.mCode == kExpireLess ? qzparticle::Less(a, b)
                                                           : qzparticle::LessEqual(a, b);
                out[0] = qzparticle::Expire(compared, &particle.mAlive);
                break;
            }
            case kAge:
                out[0] = static_cast<float>(particle.mElapsed);
                break;
            case kDistance:
                out[0] = qzparticle::Distance(to, at, step.mSize);
                break;
            case kLess:
                out[0] = qzparticle::Less(to[0], at[0]);
                break;
            case kLessEqual:
                out[0] = qzparticle::LessEqual(to[0], at[0]);
                break;
            case kIndex:
                if (!qzparticle::Index(record, recordSize, to[0], at[0], result)) {
                    return;
                }
                out[0] = result[0];
                break;
            case kNewIndex: {
                float value = to[2];
                if (!qzparticle::NewIndex(machine, record, recordSize, to[0], to[1], value)) {
                    return;
                }
                out[0] = value;
                break;
            }
            case kPick:
                Copy(out, to + qzparticle::Pick(step.mCount) * step.mSize, step.mSize);
                break;
            case kOpenCycle:
                out[0] = static_cast<FOpenCycle*>(step.mFunction)->Next(to[0], at[0], at[step.mSize]);
                break;
            case kClosedCycle:
                out[0] = static_cast<FClosedCycle*>(step.mFunction)->Next(to[0], at[0], at[step.mSize]);
                break;
            case kAlpha: {
                float alpha = at[0];
                out[0] = to[0];
                out[1] = to[1];
                out[2] = to[2];
                out[3] = alpha;
                break;
            }
            case kRadius:
                qzparticle::Radius(result, to[0], 0.0f, 0.0f);
                Copy(out, result, 2);
                break;
            case kRadiusAround:
                qzparticle::Radius(result, to[0], at[0], at[1]);
                Copy(out, result, 2);
                break;
            case kRotation:
                qzparticle::Rotation(result, to[0]);
                Copy(out, result, 2);
                break;
            case kDebug: {
                std::string text;
                float const* value = to;
                for (unsigned i = 0; i < step.mCount; ++i) {
                    unsigned valueSize = mArgumentSizes[step.mIndex + i];
                    qzparticle::AppendValue(text, value, valueSize);
                    value += valueSize;
                }
                qzparticle::WriteValues(text);
                break;
            }
        }
    }
}
