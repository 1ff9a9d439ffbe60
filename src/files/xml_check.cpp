/*
 * Walks XML text once from front to back and returns the first place where its tags do not nest,
 * or an empty string. Run steps over plain text byte by byte and hands each '<' to Markup, which
 * moves mAt past one comment, declaration or tag and keeps the open elements on the stack mOpen. A
 * fault ends the walk at once, and elements still on the stack at the end are a fault too. Line
 * numbers are counted only when a message is built.
 */
#include "files/xml_check.h"

#include <cstring>
#include <vector>

namespace {

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(unsigned char c) {
    // Bytes from 0x80 up are accepted whole, so names in UTF-8 pass without being decoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class TChecker {
public:
    // Keeps only the pointer, so the text must outlive the checker. It needs no final NUL, since
    // reads are bounded by mSize.
    TChecker(char const* text, unsigned long size) : mText(text), mSize(size) {}

    // Good for one call per object: mAt and mOpen are not reset.
    std::string Run() {
        // A UTF-8 byte order mark is no text.
        if (mSize >= 3 && memcmp(mText, "\xEF\xBB\xBF", 3) == 0) {
            mAt = 3;
        }
        bool anyElement = false;
        while (mAt < mSize) {
            unsigned char c = static_cast<unsigned char>(mText[mAt]);
            if (c != '<') {
                // Inside an element any text is passed over unchecked; outside, only whitespace is
                // allowed.
                if (mOpen.empty() && !IsSpace(c)) {
                    return Fault(mAt, c == 0 ? "a NUL byte outside any element"
                                             : "text outside any element");
                }
                ++mAt;
                continue;
            }
            std::string fault = Markup(&anyElement);
            if (!fault.empty()) {
                return fault;
            }
        }
        if (!mOpen.empty()) {
            // Names the innermost open element: "<a><b>" reports b.
            TOpen const& last = mOpen.back();
            return "line " + std::to_string(LineOf(last.at)) + ": <" + last.name +
                   "> is not closed by the end of the file";
        }
        if (!anyElement) {
            return mSize == 0 ? "line 1: the file is empty" : Fault(mSize, "no element at all");
        }
        return std::string();
    }

private:
    struct TOpen {
        std::string name;
        unsigned long at;
    };

    // Expects mAt on a '<'. On success mAt is just past the markup; on a fault its position no
    // longer matters, because Run stops.
    std::string Markup(bool* anyElement) {
        unsigned long start = mAt;
        // The longer openers must be tested before "<!", which would end a comment at the first
        // '>' inside it.
        if (StartsWith("<!--")) {
            return SkipPast(start, "-->", "a comment without its end");
        }
        if (StartsWith("<![CDATA[")) {
            return SkipPast(start, "]]>", "a CDATA section without its end");
        }
        if (StartsWith("<?")) {
            return SkipPast(start, "?>", "a declaration without its end");
        }
        if (StartsWith("<!")) {
            return SkipPast(start, ">", "a declaration without its end");
        }
        bool closing = StartsWith("</");
        mAt += closing ? 2 : 1;
        unsigned long nameAt = mAt;
        if (mAt >= mSize || !IsNameStart(static_cast<unsigned char>(mText[mAt]))) {
            return Fault(start, "a '<' that starts no tag");
        }
        while (mAt < mSize && IsNameChar(static_cast<unsigned char>(mText[mAt]))) {
            ++mAt;
        }
        std::string name(mText + nameAt, mAt - nameAt);
        // The rest of the tag, with quoted values read whole.
        char quote = 0;
        // A '>' inside quotes does not end the tag, so <a b="x>y"> is read to its last character.
        while (mAt < mSize && (quote || mText[mAt] != '>')) {
            char c = mText[mAt];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                return Fault(start, "<" + std::string(closing ? "/" : "") + name +
                                        "> runs into another tag before its '>'");
            }
            ++mAt;
        }
        // A quote that is never closed also ends up here, since the loop then runs to the end of
        // the text.
        if (mAt >= mSize) {
            return Fault(start, "<" + std::string(closing ? "/" : "") + name +
                                    "> has no '>' before the end of the file");
        }
        bool selfClosed = !closing && mText[mAt - 1] == '/';
        ++mAt;
        if (closing) {
            if (mOpen.empty()) {
                return Fault(start, "</" + name + "> closes no element");
            }
            if (mOpen.back().name != name) {
                return Fault(start, "</" + name + "> closes <" + mOpen.back().name + "> of line " +
                                        std::to_string(LineOf(mOpen.back().at)));
            }
            mOpen.pop_back();
            return std::string();
        }
        *anyElement = true;
        if (!selfClosed) {
            mOpen.push_back(TOpen{name, start});
        }
        return std::string();
    }

    bool StartsWith(char const* s) const {
        size_t n = strlen(s);
        // mAt never passes mSize, so the unsigned subtraction cannot wrap.
        return mSize - mAt >= n && memcmp(mText + mAt, s, n) == 0;
    }

    std::string SkipPast(unsigned long start, char const* end, char const* fault) {
        size_t n = strlen(end);
        for (unsigned long i = mAt + 2; i + n <= mSize; ++i) {
            if (memcmp(mText + i, end, n) == 0) {
                mAt = i + n;
                return std::string();
            }
        }
        return Fault(start, fault);
    }

    unsigned long LineOf(unsigned long at) const {
        unsigned long line = 1;
        for (unsigned long i = 0; i < at && i < mSize; ++i) {
            line += mText[i] == '\n';
        }
        return line;
    }

    std::string Fault(unsigned long at, std::string const& what) const {
        return "line " + std::to_string(LineOf(at)) + ": " + what;
    }

    char const* mText;
    unsigned long mSize;
    unsigned long mAt = 0;
    std::vector<TOpen> mOpen;
};

}  // namespace

std::string qzFindXmlFault(char const* text, unsigned long size) {
    if (!text) {
        return "line 1: the file is empty";
    }
    return TChecker(text, size).Run();
}
