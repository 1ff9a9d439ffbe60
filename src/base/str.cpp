/*
 * Implements a reference-counted byte string that copies on write. A string has either a null
 * record, read as empty text, or a record holding a NUL-terminated block, its capacity and a count
 * of the strings sharing it. Methods that edit the text in place call MakePrivate first and then,
 * where the text may grow, _reserve. The length is not stored but measured up to the first NUL, so
 * bytes beyond that are not part of the text.
 */
#include "base/str.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Consulted at each copy, so turning it on does not separate strings that already share a record;
// MakePrivate still does that when one of them is edited.
bool gbStrAlwaysUnique = false;

namespace {

// The smallest text block made by growth and by the counted constructors.
constexpr unsigned int kMinCapacity = 16;
// Formatting fits texts up to this size, terminator included, without a second pass.
constexpr unsigned int kFormatBufferSize = 4096;

// Gives c_str something valid to return for a string without a record.
char const sEmptyText[1] = {0};

unsigned int AtLeastMin(unsigned int n) { return n < kMinCapacity ? kMinCapacity : n; }

}  // namespace

// The block starts zeroed, and from_utf32 and _reserve rely on that for their terminator. The one
// reference belongs to the caller.
str::TRecord* str::NewRecord(unsigned int capacity) {
    TRecord* r = new TRecord;
    r->text = new char[capacity]();
    r->refs = 1;
    r->capacity = capacity;
    return r;
}

// The block fits the text exactly, without the minimum capacity, so the next append to it has to
// grow.
str::TRecord* str::Duplicate(char const* text) {
    size_t n = strlen(text);
    TRecord* r = NewRecord(static_cast<unsigned int>(n + 1));
    memcpy(r->text, text, n + 1);
    return r;
}

void str::Release() {
    if (mRecord && --mRecord->refs == 0) {
        delete[] mRecord->text;
        delete mRecord;
    }
    mRecord = nullptr;
}

// Copies only up to the first NUL and drops spare capacity. A null record stays null, so callers
// still have to test for it afterwards.
void str::MakePrivate() {
    if (mRecord && mRecord->refs > 1) {
        TRecord* copy = Duplicate(mRecord->text);
        Release();
        mRecord = copy;
    }
}

// Takes other's text, sharing the record unless gbStrAlwaysUnique asks for a copy.
void str::ShareFrom(str const& other) {
    // mRecord is overwritten without being released, so the caller must have dropped its own
    // reference already.
    if (gbStrAlwaysUnique) {
        if (other.length() == 0) {
            mRecord = NewRecord(1);
        } else {
            mRecord = Duplicate(other.mRecord->text);
        }
        return;
    }
    mRecord = other.mRecord;
    if (mRecord) {
        ++mRecord->refs;
    }
}

str::str(char const* text) {
    if (!text) {
        mRecord = NewRecord(kMinCapacity);
    } else {
        mRecord = Duplicate(text);
    }
}

str::str(char const* bytes, unsigned long n) {
    mRecord = NewRecord(AtLeastMin(static_cast<unsigned int>(n + 1)));
    // With n = 0 the source is not touched, so it may be null. NULs among the bytes are copied,
    // but length() stops at the first of them.
    if (n) {
        memcpy(mRecord->text, bytes, n);
    }
    mRecord->text[n] = 0;
}

str::str(str const& other) : mRecord(nullptr) { ShareFrom(other); }

str::~str() { Release(); }

str& str::operator=(str const& other) {
    if (this == &other) {
        return *this;
    }
    // A record shared with other has at least two references, so dropping ours first
    // cannot free it.
    Release();
    ShareFrom(other);
    return *this;
}

str& str::operator=(char const* text) {
    // Built first, so a pointer into this string's own text stays valid while it is copied.
    str fresh(text);
    Release();
    mRecord = fresh.mRecord;
    // Without this the destructor of fresh would drop the reference that has just been taken over.
    fresh.mRecord = nullptr;
    return *this;
}

unsigned int str::length() const {
    return mRecord ? static_cast<unsigned int>(strlen(mRecord->text)) : 0;
}

char const* str::c_str() const { return mRecord ? mRecord->text : sEmptyText; }

// An index past the end gives 0, just like the terminator. Each call measures the text, so a loop
// over a long string by index takes quadratic time.
signed char str::operator[](unsigned int i) const {
    if (!mRecord || i >= length()) {
        return 0;
    }
    return static_cast<signed char>(mRecord->text[i]);
}

int str::to_int() const { return mRecord ? atoi(mRecord->text) : 0; }

float str::to_float() const { return mRecord ? static_cast<float>(atof(mRecord->text)) : 0.0f; }

int str::compare(str const& other) const {
    if (mRecord == other.mRecord) {
        return 0;
    }
    // A missing record and a record with empty text count as equal, and either sorts before any
    // other text.
    bool mineEmpty = !mRecord || mRecord->text[0] == 0;
    bool otherEmpty = !other.mRecord || other.mRecord->text[0] == 0;
    if (mineEmpty || otherEmpty) {
        return mineEmpty == otherEmpty ? 0 : (mineEmpty ? -1 : 1);
    }
    // strcmp orders bytes as unsigned characters.
    return strcmp(mRecord->text, other.mRecord->text);
}

namespace {

bool SameByte(char a, char b, bool ignoreCase) {
    if (ignoreCase) {
        // toupper is defined only for unsigned char values and EOF, and a byte above 0x7F may be
        // negative as a plain char.
        return toupper(static_cast<unsigned char>(a)) == toupper(static_cast<unsigned char>(b));
    }
    return a == b;
}

// Position of a match of the n bytes of pat in text of length len, following the search
// rules shared by both forms of find.
int FindBytes(char const* text, unsigned int len, char const* pat, unsigned int n,
              unsigned int flags, unsigned int start) {
    // An empty text ends here even for an empty pattern; in any other text an empty pattern
    // matches at the first position tried.
    if (start >= len) {
        return -1;
    }
    bool ignoreCase = (flags & str::kIgnoreCase) != 0;
    auto matchesAt = [&](long p) {
        for (unsigned int k = 0; k < n; ++k) {
            if (!SameByte(text[p + k], pat[k], ignoreCase)) {
                return false;
            }
        }
        return true;
    };
    // Signed on purpose: a pattern longer than the text makes this negative, and then neither loop
    // runs.
    long last = static_cast<long>(len) - static_cast<long>(n);
    if (flags & str::kBackwards) {
        // Going backwards, start counts from the end: for "abc" in "abcabc", start 0 tries
        // position 3 first and matches, while start 1 begins at 2 and finds the match at 0.
        for (long p = last - static_cast<long>(start); p >= 0; --p) {
            if (matchesAt(p)) {
                return static_cast<int>(p);
            }
        }
        return -1;
    }
    for (long p = start; p <= last; ++p) {
        if (matchesAt(p)) {
            return static_cast<int>(p);
        }
    }
    return -1;
}

}  // namespace

int str::find(char ch, unsigned int flags, unsigned int start) const {
    if (!mRecord || ch == 0) {
        return -1;
    }
    return FindBytes(mRecord->text, length(), &ch, 1, flags, start);
}

int str::find(str what, unsigned int flags, unsigned int start) const {
    if (!mRecord) {
        return -1;
    }
    return FindBytes(mRecord->text, length(), what.c_str(), what.length(), flags, start);
}

// A failed search returns the length, not -1, because strcspn then counts to the end: looking for
// ";" in "a,b" gives 3.
unsigned int str::find_first_of(str set, unsigned int start) const {
    if (!mRecord) {
        return 0;
    }
    unsigned int len = length();
    if (start >= len || set.length() == 0) {
        return len;
    }
    return start + static_cast<unsigned int>(strcspn(mRecord->text + start, set.c_str()));
}

str str::substr(unsigned int pos, int len) const {
    unsigned int have = length();
    if (pos >= have || len == 0) {
        return str();
    }
    // A negative len asks for the rest of the text. Otherwise the block is sized for the length
    // asked for, even when fewer bytes exist: position 2 and length 10 in "hello" copy 3 bytes
    // into a block of 16.
    unsigned int requested = len < 0 ? have - pos : static_cast<unsigned int>(len);
    unsigned int take = have - pos < requested ? have - pos : requested;
    str out;
    out.mRecord = NewRecord(AtLeastMin(requested + 1));
    memcpy(out.mRecord->text, mRecord->text + pos, take);
    out.mRecord->text[take] = 0;
    return out;
}

str str::operator+(char ch) const {
    // A ch of 0 makes an empty text here, so nothing is appended.
    char one[2] = {ch, 0};
    return *this + str(one);
}

str str::operator+(str const& other) const {
    unsigned int a = length();
    unsigned int b = other.length();
    str out;
    out.mRecord = NewRecord(AtLeastMin(a + b + 1));
    memcpy(out.mRecord->text, c_str(), a);
    memcpy(out.mRecord->text + a, other.c_str(), b);
    out.mRecord->text[a + b] = 0;
    return out;
}

str operator+(char const* a, str const& b) { return str(a) + b; }

str str::getFormatted(char const* format, ...) {
    va_list args;
    va_start(args, format);
    str out = getFormattedV(format, args);
    va_end(args);
    return out;
}

str str::getFormattedV(char const* format, va_list args) {
    char buffer[kFormatBufferSize];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, which both ways out
    // must end.
    va_copy(again, args);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    if (static_cast<unsigned int>(n) <= kFormatBufferSize - 1) {
        va_end(again);
        str out;
        out.mRecord = Duplicate(buffer);
        return out;
    }
    // Too long for the stack buffer, or an error (which reads as a huge unsigned length
    // and leaves the empty text in a minimal block).
    str grown;
    unsigned int size = n < 0 ? 0 : static_cast<unsigned int>(n) + 1;
    grown._reserve(size);
    if (n >= 0) {
        vsnprintf(grown.mRecord->text, size, format, again);
    }
    va_end(again);
    str out(grown);
    return out;
}

str str::from_utf32(unsigned int cp) {
    unsigned char bytes[4];
    unsigned int n;
    if (cp < 0x80) {
        bytes[0] = static_cast<unsigned char>(cp);
        n = 1;
    } else if (cp < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 + (cp >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 + (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        // The byte order mark and these two noncharacters produce no text.
        if (cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF) {
            return str();
        }
        // For example 0x20AC splits into 2, 2 and 0x2C and becomes E2 82 AC.
        bytes[0] = static_cast<unsigned char>(0xE0 + (cp >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 + ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 + (cp & 0x3F));
        n = 3;
    } else if (cp <= 0x10FFFF) {
        bytes[0] = static_cast<unsigned char>(0xF0 + (cp >> 18));
        bytes[1] = static_cast<unsigned char>(0x80 + ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 + ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<unsigned char>(0x80 + (cp & 0x3F));
        n = 4;
    } else {
        return str();
    }
    str out;
    out.mRecord = NewRecord(AtLeastMin(n + 1));
    // Only the sequence is copied; the zeroed block supplies the terminator.
    memcpy(out.mRecord->text, bytes, n);
    return out;
}

unsigned int str::to_utf32(char const* p) {
    // The marker bits of lead and continuation bytes, summed for each length so that one
    // subtraction removes them all. E2 82 AC accumulates to 0xE412C, and taking off 0xE2080 leaves
    // 0x20AC.
    static unsigned int const kOffsets[4] = {0, 0x3080, 0xE2080, 0x3C82080};
    if (!p || !*p) {
        return 0;
    }
    unsigned char lead = static_cast<unsigned char>(p[0]);
    unsigned int n;
    if (lead < 0x80) {
        n = 1;
    } else if (lead < 0xC0) {
        // A continuation byte cannot start a character, so a pointer into the middle of one gives
        // 0.
        return 0;
    } else if (lead < 0xE0) {
        n = 2;
    } else if (lead < 0xF0) {
        n = 3;
    } else {
        n = 4;
    }
    unsigned int value = 0;
    for (unsigned int i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        // A terminator also fails this test, so a truncated sequence never reads past it.
        if (i > 0 && !(b & 0x80)) {
            return 0;
        }
        value = value * 64 + b;
    }
    return value - kOffsets[n - 1];
}

str& str::operator+=(str const& other) {
    str tail(other);  // keeps the appended text alive when it is this string's own
    // When other is this very string and shares its record with tail, the count is at least 2, so
    // this moves the string to a new record and tail keeps the old text.
    MakePrivate();
    unsigned int a = length();
    unsigned int b = tail.length();
    unsigned int need = a + b + 1;
    if (!mRecord || mRecord->capacity < need) {
        // Grows to just what is needed, with a minimum of 16, so a long run of appends copies the
        // text again and again.
        _reserve(need);
    }
    memcpy(mRecord->text + a, tail.c_str(), b);
    mRecord->text[a + b] = 0;
    return *this;
}

str& str::operator+=(char ch) {
    char one[2] = {ch, 0};
    return *this += str(one);
}

void str::format(char const* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The result is complete before the assignment, so the arguments may point into this string's
    // own text.
    str out = getFormattedV(fmt, args);
    va_end(args);
    *this = out;
}

void str::replace(str what, str with, unsigned int flags, unsigned int start) {
    if (gbStrAlwaysUnique) {
        what = str(what.c_str());
    }
    // what and with are held by value, so if either shares this record the count is above 1 and
    // the string gets its own copy here; the edits below cannot change them.
    MakePrivate();
    if (!mRecord) {
        if (what.length() != 0) {
            return;
        }
        _reserve(kMinCapacity);
    }
    unsigned int whatLen = what.length();
    unsigned int withLen = with.length();
    long d = static_cast<long>(withLen) - static_cast<long>(whatLen);
    unsigned int searchFlags = flags & (kIgnoreCase | kBackwards);
    for (;;) {
        int pos = find(what, searchFlags, start);
        if (pos < 0) {
            return;
        }
        unsigned int len = length();
        if (d > 0 && mRecord->capacity < len + d + 1) {
            _reserve(static_cast<unsigned int>(len + d + 1));
        }
        // Fetched anew on each pass, because _reserve replaces the block.
        char* text = mRecord->text;
        if (d != 0) {
            // Shifts the tail together with its NUL, hence the 1: replacing "b" in "abcd" by "xyz"
            // moves 3 bytes from position 2 to 4. It must follow the growth above and precede the
            // copy below, which would otherwise overwrite the tail.
            memmove(text + pos + withLen, text + pos + whatLen, len - pos - whatLen + 1);
        }
        memcpy(text + pos, with.c_str(), withLen);
        // Every insertion of an empty search text would make a new match: stop after one.
        if (!(flags & kReplaceAll) || whatLen == 0) {
            return;
        }
        // Backwards, replacing "X" by "YY" in "aXbX" matches at 3 and makes the length 5, so start
        // becomes 2 and the next search begins at 5 - 1 - 2 = 2, just before the inserted text.
        if (flags & kBackwards) {
            // The next match must end at or before this one, so that inserted text is never
            // searched again; start counts from the end on a backward search.
            start = static_cast<unsigned int>(len + d) - pos;
        } else {
            start = pos + withLen;
        }
    }
}

void str::erase(unsigned int pos, int count) {
    MakePrivate();
    unsigned int len = length();
    if (!mRecord || pos >= len) {
        return;
    }
    unsigned int n = count < 0 ? len - pos : static_cast<unsigned int>(count);
    // Compared with the bytes left instead of adding n to pos, so a large count cannot wrap
    // around.
    if (n >= len - pos) {
        mRecord->text[pos] = 0;
        return;
    }
    memmove(mRecord->text + pos, mRecord->text + pos + n, len - pos - n + 1);
}

// Goes byte by byte through tolower, so the C locale decides what changes. The private copy keeps
// the case of other strings that shared the record.
void str::downcase() {
    MakePrivate();
    if (!mRecord) {
        return;
    }
    for (char* p = mRecord->text; *p; ++p) {
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    }
}

// A negative pos appends. On "abcd", writing "XY" at 1 gives "aXYd", or "aXY" with terminate, and
// returns 3, where a following piece would go. bytes must not point into this string's own text,
// because growing can free that block before the copy.
unsigned int str::overlay(int pos, char const* bytes, unsigned int n, bool terminate) {
    MakePrivate();
    unsigned int at = pos < 0 ? length() : static_cast<unsigned int>(pos);
    unsigned int need = at + n + 1;
    if (!mRecord) {
        _reserve(need);
    } else if (mRecord->capacity < need) {
        unsigned int cap = mRecord->capacity;
        // Doubling keeps a run of overlays from copying the text each time: a capacity of 16 with
        // 40 needed becomes 64. A block has at least 1 byte, so doubling always makes progress.
        while (cap < need) {
            cap *= 2;
        }
        _reserve(cap);
    }
    if (n) {
        memcpy(mRecord->text + at, bytes, n);
    }
    if (terminate) {
        mRecord->text[at + n] = 0;
    }
    return at + n;
}

// Always moves to a new record that only this string holds. Unlike MakePrivate it carries the
// whole block over, including bytes after a NUL.
void str::_reserve(unsigned int n) {
    TRecord* grown = NewRecord(AtLeastMin(n));
    if (mRecord) {
        // A smaller block keeps one byte less than its capacity, leaving room for the NUL: going
        // from 32 to 16 copies 15 bytes and cuts the text there.
        unsigned int keep = mRecord->capacity < grown->capacity ? mRecord->capacity
                                                                : grown->capacity - 1;
        memcpy(grown->text, mRecord->text, keep);
        grown->text[grown->capacity - 1] = 0;
    }
    Release();
    mRecord = grown;
}
