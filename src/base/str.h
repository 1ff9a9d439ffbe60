// str: the engine's byte string. One pointer wide; copies share a reference-counted
// buffer that is copied on write. The length is never stored: it is measured to the
// first NUL on every call, so a NUL copied into the data ends the text for later calls.
#pragma once

#include <cstdarg>
#include <cstdint>

// When true, copies make new text blocks instead of sharing. Nothing sets it in normal use.
extern bool gbStrAlwaysUnique;

class str {
public:
    // Search flags of find and replace.
    enum {
        kIgnoreCase = 1,
        kReplaceAll = 2,
        kBackwards = 4,
    };

    str() : mRecord(nullptr) {}
    str(char const* text);
    str(char const* bytes, unsigned long n);
    str(str const& other);
    ~str();

    str& operator=(str const& other);
    str& operator=(char const* text);

    unsigned int length() const;
    char const* c_str() const;
    signed char operator[](unsigned int i) const;
    int to_int() const;
    float to_float() const;

    int compare(str const& other) const;
    bool operator<(str const& other) const { return compare(other) < 0; }
    bool operator==(str const& other) const { return compare(other) == 0; }
    bool operator!=(str const& other) const { return compare(other) != 0; }

    int find(char ch, unsigned int flags = 0, unsigned int start = 0) const;
    int find(str what, unsigned int flags = 0, unsigned int start = 0) const;
    unsigned int find_first_of(str set, unsigned int start = 0) const;

    str substr(unsigned int pos, int len = -1) const;
    str operator+(char ch) const;
    str operator+(str const& other) const;

    static str getFormatted(char const* format, ...) __attribute__((format(printf, 1, 2)));
    static str getFormattedV(char const* format, va_list args);
    static str from_utf32(unsigned int codepoint);
    static unsigned int to_utf32(char const* p);

    str& operator+=(str const& other);
    str& operator+=(char ch);
    void format(char const* format, ...) __attribute__((format(printf, 2, 3)));
    void replace(str what, str with, unsigned int flags = 0, unsigned int start = 0);
    void erase(unsigned int pos, int count = -1);
    void downcase();
    unsigned int overlay(int pos, char const* bytes, unsigned int n, bool terminate);

    // Replaces the record by a private one of capacity n (at least 16) holding the old text.
    void _reserve(unsigned int n);

    // Inspection of the buffer record, for tests and diagnostics.
    unsigned int _capacity() const { return mRecord ? mRecord->capacity : 0; }
    int _refs() const { return mRecord ? mRecord->refs : 0; }
    bool _shares(str const& other) const { return mRecord && mRecord == other.mRecord; }

private:
    struct TRecord {
        char* text;
        int32_t refs;
        uint32_t capacity;
    };

    static TRecord* NewRecord(unsigned int capacity);
    static TRecord* Duplicate(char const* text);
    void Release();
    void MakePrivate();
    void ShareFrom(str const& other);

    TRecord* mRecord;
};

str operator+(char const* a, str const& b);
