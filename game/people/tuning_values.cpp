/*
 * Turns text into an int or a float by scanning the characters itself, so that trailing text is
 * ignored and no C locale takes part. Both readers skip blanks, give 0 for a null text and clamp
 * to the limits of their type.
 */
#include "people/tuning_values.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char const* SkipBlanks(char const* p) {
    while (IsBlank(*p)) {
        ++p;
    }
    return p;
}

}  // namespace

int ReadTuningInt(str const& text) {
    char const* p = text.c_str();
    if (!p) {
        return 0;
    }
    p = SkipBlanks(p);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; IsDigit(*p); ++p) {
        // Past this bound further digits are skipped, so value * 10 + 9 cannot overflow. The value
        // is then already far above INT_MAX, so the clamp below still gives the right limit.
        if (value <= LLONG_MAX / 16) {
            value = value * 10 + (*p - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

float ReadTuningFloat(str const& text) {
    char const* p = text.c_str();
    if (!p) {
        return 0;
    }
    p = SkipBlanks(p);
    char const* start = p;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    char const* digits = p;
    while (IsDigit(*p)) {
        ++p;
    }
    bool whole = p != digits;
    bool fraction = false;
    if (*p == '.') {
        char const* afterPoint = p + 1;
        char const* q = afterPoint;
        while (IsDigit(*q)) {
            ++q;
        }
        fraction = q != afterPoint;
        // "5." and ".5" are both numbers, but a lone "." has no digit on either side and reads as
        // 0.
        if (whole || fraction) {
            p = q;
        }
    }
    if (!whole && !fraction) {
        return 0;
    }
    // An exponent counts only when digits follow it.
    if (*p == 'e' || *p == 'E') {
        char const* q = p + 1;
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (IsDigit(*q)) {
            while (IsDigit(*q)) {
                ++q;
            }
            p = q;
        }
    }
    // from_chars takes no leading '+'.
    char const* first = *start == '+' ? start + 1 : start;
    double value = 0;
    std::from_chars_result result = std::from_chars(first, p, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a double: a negative exponent made it tiny, else it is huge.
        char const* e = digits;
        while (e < p && *e != 'e' && *e != 'E') {
            ++e;
        }
        // "1e-400" gives 0, while "1e400" gives FLT_MAX and "-1e400" gives -FLT_MAX.
        if (e < p && e[1] == '-') {
            return 0;
        }
        return *start == '-' ? -FLT_MAX : FLT_MAX;
    }
    if (result.ec != std::errc()) {
        return 0;
    }
    // "1e39" fits a double but not a float, and converting it unclamped would be undefined.
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}
