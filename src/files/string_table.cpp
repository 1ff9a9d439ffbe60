/*
 * Turns spreadsheet XML into a map from label to text and expands the escapes in a text when it is
 * asked for. Sheets are unpacked if compressed, then searched for row and data tags with plain
 * string searches instead of an XML parser; the first cell of a row is the label and the second
 * its text. Lookup copies the stored text piece by piece, replacing what stands between percent
 * signs. Any substitution that cannot be made turns the whole result into the missing-text marker.
 */
#include "files/string_table.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/debug.h"
#include "files/xml_node.h"
#include "files/zxml.h"

namespace {

char const kMissingText[] = "#####";

// First occurrence of a needle at or after a position. Remembers its last answer, so that
// rows which all search past the same far-away bytes cost one scan, not one scan each.
class TForwardSearch {
public:
    explicit TForwardSearch(char const* needle) : mNeedle(needle), mFrom(nullptr), mHit(nullptr) {}

    char const* Find(char const* from) {
        // The remembered hit still holds when the new start lies between the old start and that
        // hit; no hit then means none now. After a search from 10 that hit 50, a search from 20
        // answers 50 at once, while one from 60 or 5 scans again. This needs one unchanged,
        // NUL-terminated text per object.
        if (mFrom && from >= mFrom && (!mHit || mHit >= from)) {
            return mHit;
        }
        mFrom = from;
        mHit = strstr(from, mNeedle);
        return mHit;
    }

private:
    char const* mNeedle;
    char const* mFrom;
    char const* mHit;
};

// A cell: the text between the first ">" after "<Data" and the next "<".
struct TCell {
    char const* begin;
    char const* end;  // the "<" that ended it
};

bool ReadCell(char const* data, TForwardSearch& gt, TForwardSearch& lt, TCell* cell) {
    // Searching from the tag's start skips its attributes. A cell with nothing before the next tag
    // succeeds with begin equal to end.
    char const* open = gt.Find(data);
    if (!open) {
        return false;
    }
    char const* close = lt.Find(open + 1);
    if (!close) {
        return false;
    }
    cell->begin = open + 1;
    cell->end = close;
    return true;
}

str CellText(TCell const& cell) {
    int length = static_cast<int>(cell.end - cell.begin);
    str text(cell.begin, static_cast<unsigned long>(length));
    bool escapedFirst;
    removeXMLEscapeChars(text, &length, &escapedFirst);
    return text;
}

bool AllDigits(str const& s) {
    if (s.length() == 0) {
        return false;
    }
    for (char const* p = s.c_str(); *p; ++p) {
        // The cast matters for bytes above 127, which as negative char values are outside what
        // isdigit accepts.
        if (!isdigit(static_cast<unsigned char>(*p))) {
            return false;
        }
    }
    return true;
}

// The number of a digits-only name; saturates instead of overflowing.
unsigned long ArgumentNumber(str const& s) {
    constexpr unsigned long kSaturated = 1ul << 31;
    unsigned long n = 0;
    // Leading zeros are harmless: "007" gives 7. Digits after the limit is reached are ignored, as
    // the number is already far beyond a usual argument count.
    for (char const* p = s.c_str(); *p && n < kSaturated; ++p) {
        n = n * 10 + static_cast<unsigned long>(*p - '0');
    }
    return n;
}

}  // namespace

TStringTable::TStringTable() {}

TStringTable::~TStringTable() {}

void TStringTable::MergeSheet(std::string const& sheet) {
    if (qzIsZxml(sheet.data(), sheet.size())) {
        std::string text;
        // Unpacked in full before any row is scanned, so a damaged sheet leaves the table as it
        // was.
        if (!qzZxmlUnpack(sheet.data(), sheet.size(), &text)) {
            WriteDbg("TStringTable: compressed sheet is damaged; nothing added");
            return;
        }
        ScanSheet(text.c_str());
        return;
    }
    ScanSheet(sheet.c_str());
}

int TStringTable::ScanSheet(char const* text) {
    int read = 0;
    // One searcher per needle, since each remembers a position of its own.
    TForwardSearch rows("<Row");
    TForwardSearch cells("<Data");
    TForwardSearch gt(">");
    TForwardSearch lt("<");
    for (char const* row = rows.Find(text); row; ) {
        char const* next = rows.Find(row + 1);
        // A cell found at or beyond the next row belongs to that row. Without this test a row with
        // no cells would borrow its successor's label, and a row with only a label would take that
        // label as its text.
        auto beforeNext = [next](char const* p) { return p && (!next || p < next); };

        TCell first;
        char const* data = cells.Find(row + 1);
        if (beforeNext(data) && ReadCell(data, gt, lt, &first)) {
            str label = CellText(first);
            str value("");
            // The "<" that ended the first cell starts its closing tag: look on past "</".
            char const* from = first.end[1] ? first.end + 2 : first.end + 1;
            TCell second;
            data = cells.Find(from);
            if (beforeNext(data) && ReadCell(data, gt, lt, &second)) {
                value = CellText(second);
            }
            // A label seen again, in this sheet or a later one, replaces the earlier text. A row
            // with only a label stores an empty text.
            mStrings[label] = value;
            ++read;
        }
        row = next;
    }
    return read;
}

str TStringTable::GetString(str label, unsigned int count, str* args) const {
    auto fail = [&label]() {
        WriteDbg(" ##### : Missing string for label '%s'", label.c_str());
        return str(kMissingText);
    };
    auto found = mStrings.find(label);
    if (found == mStrings.end()) {
        return fail();
    }
    str const& text = found->second;
    char const* p = text.c_str();
    unsigned int length = text.length();

    str result("");
    unsigned int out = 0;
    // The value overlay returns becomes the offset at which the next piece is written.
    auto add = [&result, &out](char const* bytes, unsigned int n) {
        out = result.overlay(static_cast<int>(out), bytes, n, true);
    };
    auto addLabel = [this, &add](str const& name) {
        auto it = mStrings.find(name);
        if (it == mStrings.end()) {
            return false;
        }
        // The other label's text goes in as stored, its own escapes unexpanded, so texts that name
        // each other cannot loop.
        add(it->second.c_str(), it->second.length());
        return true;
    };

    // With "Bob" as first argument, "Hi %1%, 100%%" gives "Hi Bob, 100%": the run "Hi " is copied,
    // the name "1" picks args[0], ", 100" is copied, and the empty name between the last two signs
    // yields one percent sign.
    for (unsigned int i = 0; i < length;) {
        if (p[i] != '%') {
            unsigned int run = i;
            while (run < length && p[run] != '%') {
                ++run;
            }
            add(p + i, run - i);
            i = run;
            continue;
        }
        // A percent sign at the very end searches zero bytes and finds no partner. "50% off"
        // therefore comes out unchanged, with a debug line.
        auto close = static_cast<char const*>(memchr(p + i + 1, '%', length - i - 1));
        if (!close) {
            // Copied as it stands: taking the rest as a name would repeat it.
            WriteDbg("Non-matched percent (%%) escape found in string %s, '%s'", label.c_str(),
                     text.c_str());
            add("%", 1);
            ++i;
            continue;
        }
        str name(p + i + 1, static_cast<unsigned long>(close - (p + i + 1)));
        i = static_cast<unsigned int>(close - p) + 1;

        if (name.length() == 0) {
            add("%", 1);
        } else if (AllDigits(name)) {
            unsigned long n = ArgumentNumber(name);
            // Numbers start at 1, so %0% fails as %6% does with five arguments.
            if (n < 1 || n > count || !args) {
                return fail();
            }
            str const& arg = args[n - 1];
            unsigned int argLength = arg.length();
            // An argument may itself be an escape: "%%" stands for a percent sign and "%NAME%" for
            // another label's text. One that starts with a percent sign but does not end with one,
            // such as "%5", fails the lookup.
            if (arg.c_str()[0] != '%') {
                add(arg.c_str(), argLength);
            } else if (strcmp(arg.c_str(), "%%") == 0) {
                add("%", 1);
            } else if (arg.c_str()[argLength - 1] == '%') {
                // An argument of a single "%" passes the test above with length 1; the guard keeps
                // the unsigned subtraction from wrapping.
                unsigned int inner = argLength >= 2 ? argLength - 2 : 0;
                if (!addLabel(str(arg.c_str() + 1, inner))) {
                    return fail();
                }
            } else {
                return fail();
            }
        } else if (!addLabel(name)) {
            return fail();
        }
    }
    return result;
}

str TStringTable::GetString(str label, str a1, str a2, str a3, str a4, str a5) const {
    str args[5] = {a1, a2, a3, a4, a5};
    return GetString(label, 5, args);
}

void TStringTable::GetFlashStrings(std::list<str>& out) const {
    bool any = false;
    for (auto const& entry : mStrings) {
        // The match is case-sensitive, and a single such label is enough to skip the older pattern
        // below. Labels are appended in map order; what the list already holds stays.
        if (strncmp(entry.first.c_str(), "FLASH_", 6) == 0) {
            out.push_back(entry.first);
            any = true;
        }
    }
    if (any) {
        return;
    }
    // sscanf also answers EOF (non-zero) for the empty label and for beginnings of "flash".
    for (auto const& entry : mStrings) {
        int a = 0;
        int b = 0;
        // One converted number is enough: "flash7" and "flash12_3" are both listed, while "flashy"
        // converts none and is not. The numbers themselves are not used.
        if (sscanf(entry.first.c_str(), "flash%2d_%2d", &a, &b) != 0) {
            out.push_back(entry.first);
        }
    }
}
