// The arithmetic of the particle operations and their value-dependent failures. Both ways a
// stream runs use these: the general machine (each operation's Process, after its own checks
// of the stack) and a checked program (whose stack layout was proven when it was built), so
// every value, every draw from the generator and every failure comes from the same code.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "base/random.h"
#include "particles/lua_particle_system.h"
#include "particles/particle_function.h"

namespace qzparticle {

// A float truncated to an integer without undefined behaviour: NaN reads 0, huge values
// are held at the limits.
inline int64_t Truncate(float v) {
    if (!(v == v)) {
        return 0;
    }
    if (v >= 9.0e18f) {
        return INT64_C(9000000000000000000);
    }
    if (v <= -9.0e18f) {
        return -INT64_C(9000000000000000000);
    }
    return static_cast<int64_t>(v);
}

// TRandom::RandFloat's factor: a 32-bit output to [0, 1).
inline float RandomFactor() {
    double const kRandomScale = 2.3283063671497593e-10;
    return static_cast<float>(TLuaParticleSystem::GetRandom()->Rand32() * kRandomScale);
}

// Reports "past the end of the record" and stops the effect; false.
bool AssignPastTheEnd(TParticleMachineState& machine);
// Reports an index outside the record without stopping the effect.
void ReportIndexOutOfRange(float index);
// Reports an index outside the record and stops the effect; false.
bool NewIndexOutOfRange(TParticleMachineState& machine, float index);
// Writes the debug operation's line.
void WriteValues(std::string const& text);
// Appends one value to the debug operation's text.
void AppendValue(std::string& text, float const* value, unsigned size);

// value's floats go into the record from the float `where` names on. False stops the
// stream: quietly for a negative offset, with a report past the end of the record.
inline bool Assign(TParticleMachineState& machine, float* record, uint32_t recordSize,
                   float const* value, unsigned size, float where) {
    int64_t offset = Truncate(where);
    if (offset < 0) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    if (offset + size > recordSize) {
        return AssignPastTheEnd(machine);
    }
    float* to = record + offset;
    for (unsigned i = 0; i < size; ++i) {
        to[i] = value[i];
    }
    return true;
}

inline void TimeScale(float* result, float const* a, unsigned size, uint32_t elapsed) {
    float ms = static_cast<float>(elapsed);
    for (unsigned i = 0; i < size; ++i) {
        result[i] = (ms * a[i]) / 1000.0f;
    }
}

// 1 (and the particle expires) for anything but 0, NaN too.
inline float Expire(float a, bool* alive) {
    if (a != 0.0f) {
        *alive = false;
        return 1.0f;
    }
    return 0.0f;
}

inline void Add(float* result, float const* a, float const* b, unsigned size) {
    for (unsigned i = 0; i < size; ++i) {
        result[i] = a[i] + b[i];
    }
}

inline void Sub(float* result, float const* a, float const* b, unsigned size) {
    for (unsigned i = 0; i < size; ++i) {
        result[i] = a[i] - b[i];
    }
}

inline void Mul(float* result, float const* a, unsigned size, float b) {
    for (unsigned i = 0; i < size; ++i) {
        result[i] = a[i] * b;
    }
}

inline void Div(float* result, float const* a, unsigned size, float b) {
    for (unsigned i = 0; i < size; ++i) {
        result[i] = a[i] / b;
    }
}

inline void Unm(float* result, float const* a, unsigned size) {
    for (unsigned i = 0; i < size; ++i) {
        result[i] = -a[i];
    }
}

inline float Distance(float const* a, float const* b, unsigned size) {
    double sum = 0;
    for (unsigned i = 0; i < size; ++i) {
        double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum));
}

inline float Less(float a, float b) { return a < b ? 1.0f : 0.0f; }
inline float LessEqual(float a, float b) { return a <= b ? 1.0f : 0.0f; }

// The record position of a member offset and a 1-based index (below 1 counts as 0).
inline int64_t IndexPosition(float offset, float index) {
    int64_t base = Truncate(offset) & 0xFF;
    int64_t k = index > 0.0f ? Truncate(index) : 0;
    return base + k - 1;
}

// The bound is the end of the record, not of the member.
inline bool Index(float const* record, uint32_t recordSize, float offset, float index,
                  float* result) {
    int64_t position = IndexPosition(offset, index);
    if (position < 0 || position >= static_cast<int64_t>(recordSize)) {
        ReportIndexOutOfRange(index);
        return false;
    }
    *result = record[position];
    return true;
}

// False stops the stream: quietly for a negative offset, with a report (and the effect
// stopped) for an index outside the record.
inline bool NewIndex(TParticleMachineState& machine, float* record, uint32_t recordSize,
                     float offset, float index, float value) {
    if (Truncate(offset) < 0) {
        return false;
    }
    int64_t position = IndexPosition(offset, index);
    if (position < 0 || position >= static_cast<int64_t>(recordSize)) {
        return NewIndexOutOfRange(machine, index);
    }
    record[position] = value;
    return true;
}

// One draw for each float, in order.
inline void Range(float* result, float const* a, float const* b, unsigned size) {
    for (unsigned i = 0; i < size; ++i) {
        float r = RandomFactor();
        result[i] = a[i] + r * (b[i] - a[i]);
    }
}

// Which of count arguments is picked: two draws, 53 bits of [0, 1) times the count, which
// stays below the count for any count of the machine.
inline unsigned Pick(unsigned count) {
    TRandom* random = TLuaParticleSystem::GetRandom();
    uint32_t x = random->Rand32() >> 5;
    uint32_t y = random->Rand32() >> 6;
    double f = (x * 67108864.0 + y) * (1.0 / 9007199254740992.0);
    return static_cast<unsigned>(f * count);
}

// t, then from `first` on values of size floats each followed by its one-float duration,
// count arguments in all (t included): the value t reaches.
inline void Fade(float* result, float time, float const* first, unsigned size, unsigned count) {
    float t = time > 0.0f ? time : 0.0f;
    unsigned i = 1;
    float const* value = first;
    for (;;) {
        if (i + 1 >= count) {
            for (unsigned c = 0; c < size; ++c) {
                result[c] = value[c];
            }
            return;
        }
        float d = value[size];
        if (d > t) {
            float const* next = value + size + 1;
            for (unsigned c = 0; c < size; ++c) {
                result[c] = value[c] + (next[c] - value[c]) * t / d;
            }
            return;
        }
        t -= d;
        i += 2;
        value += size + 1;
    }
}

// A random point on the circle of radius r around (cx, cy): one draw.
inline void Radius(float* result, float r, float cx, float cy) {
    float f = RandomFactor();
    float theta = (f + f) * 3.1415927f;
    result[0] = cx + static_cast<float>(std::cos(static_cast<double>(theta)) * r);
    result[1] = cy + static_cast<float>(std::sin(static_cast<double>(theta)) * r);
}

inline void Rotation(float* result, float angle) {
    result[0] = std::cos(angle);
    result[1] = std::sin(angle);
}

}  // namespace qzparticle
