/*
 * Turns XML text into a tree of nodes and writes such a tree back as indented text. For reading,
 * qzGetToken splits a byte source into words and delimiters; ParseAt consumes them, recursing once
 * per open element, and leaves each tag to ParseTag. Both report what they find through the
 * virtual callbacks, whose versions here build the tree. For writing, AsString walks the tree and
 * appends to one str through Put, with a write position shared by all levels. A node owns the
 * children in its list and deletes them when it is cleared or destroyed.
 */
#include "files/xml_node.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "files/zxml.h"

namespace {

// Tokens are built in a buffer of this size at first; longer ones grow it.
constexpr size_t kTokenReserve = 256;

// Elements nested deeper than this end the parse: the reader recurses once per level, and a
// damaged or hostile file must not exhaust the stack.
constexpr int kMaxDepth = 1000;

// One character of the input: a UTF-8 lead byte and its continuation bytes. `real` counts
// the bytes actually read; at the end of the input the missing ones read as 0xFF.
struct TChar {
    char bytes[4];
    int count;
    int real;
};

// Returns false only when the input ends before the first byte. A cut-off character still counts:
// 0xE2 followed by the end gives count 3, real 1 and the bytes E2 FF FF. Following bytes are taken
// on the word of the lead byte and are not checked.
bool ReadChar(TGetChar* source, TChar* c) {
    int lead = source->DoGetChar();
    if (lead < 0) {
        return false;
    }
    int follow = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    c->bytes[0] = static_cast<char>(lead);
    c->count = 1 + follow;
    c->real = 1;
    for (int i = 1; i <= follow; ++i) {
        int b = source->DoGetChar();
        if (b < 0) {
            c->bytes[i] = static_cast<char>(0xFF);
        } else {
            c->bytes[i] = static_cast<char>(b);
            ++c->real;
        }
    }
    return true;
}

// Steps back over the bytes of a character that were really read; stepping back over the
// padding of a truncated one would re-read bytes from before it.
void UnreadChar(TGetChar* source, TChar const& c) {
    for (int i = c.real - 1; i >= 0; --i) {
        source->UngetChar(static_cast<unsigned char>(c.bytes[i]));
    }
}

// isspace of the C locale, which the program never leaves.
bool IsSpaceByte(char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

bool IsSpace(TChar const& c) { return c.count == 1 && IsSpaceByte(c.bytes[0]); }

bool IsDelimiter(TChar const& c) {
    return c.count == 1 && (c.bytes[0] == '<' || c.bytes[0] == '>' || c.bytes[0] == '=');
}

// Value of a character reference's digits after "&#", up to `end`: hexadecimal after "x",
// otherwise decimal as atoi reads it. Only the low eight bits are kept, so the sum may wrap.
unsigned int ReferenceValue(char const* p, char const* end) {
    // For example, "x41" gives 4 * 16 + 1 = 65, the letter A. "300" keeps 300 - 256 = 44, and "-1"
    // becomes 255. Reading stops at the first character that is no digit; the rest up to end is
    // ignored.
    unsigned int value = 0;
    if (p < end && *p == 'x') {
        for (++p; p < end && isxdigit(static_cast<unsigned char>(*p)); ++p) {
            int c = tolower(static_cast<unsigned char>(*p));
            int d = isdigit(c) ? c - '0' : c - 'a' + 10;
            value = value * 16 + static_cast<unsigned int>(d);
        }
        return value & 0xFF;
    }
    while (p < end && isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    for (; p < end && isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + static_cast<unsigned int>(*p - '0');
    }
    return (negative ? 0u - value : value) & 0xFF;
}

// The name is stored without its '&' but with its ';', and length counts that ';'.
struct TNamedEntity {
    char const* name;
    size_t length;
    char byte;
};

TNamedEntity const sNamedEntities[] = {
    {"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"quot;", 5, '"'}, {"apos;", 5, '\''},
};

// Decodes entities over len bytes in place; returns the new length.
int DecodeEntities(char* s, int len, bool* escapedFirst) {
    *escapedFirst = false;
    if (len <= 0 || !memchr(s, '&', static_cast<size_t>(len))) {
        return len < 0 ? 0 : len;
    }
    // r reads and w writes in the same buffer. Each entity is longer than what it decodes to, so w
    // never overtakes r. In "a&lt;b" the entity moves r from 1 to 5 and w from 1 to 2, giving
    // "a<b" with length 3.
    int r = 0;
    int w = 0;
    while (r < len) {
        if (s[r] != '&') {
            s[w++] = s[r++];
            continue;
        }
        // Bytes after the '&'; comparing against this keeps memcmp inside the token when an entity
        // is cut off at its end.
        int left = len - r - 1;
        bool decoded = false;
        for (TNamedEntity const& e : sNamedEntities) {
            if (static_cast<size_t>(left) >= e.length && memcmp(s + r + 1, e.name, e.length) == 0) {
                if (r == 0) {
                    *escapedFirst = true;
                }
                // The decoded byte is not looked at again, so "&amp;lt;" becomes the text "&lt;"
                // and not '<'.
                s[w++] = e.byte;
                r += 1 + static_cast<int>(e.length);
                decoded = true;
                break;
            }
        }
        if (decoded) {
            continue;
        }
        if (left >= 1 && s[r + 1] == '#') {
            char const* digits = s + r + 2;
            auto const* semi = static_cast<char const*>(
                memchr(digits, ';', static_cast<size_t>(len - r - 2)));
            if (semi) {
                if (r == 0) {
                    *escapedFirst = true;
                }
                // A reference to byte 0 would cut the text at the next measure: drop it.
                unsigned int value = ReferenceValue(digits, semi);
                if (value != 0) {
                    s[w++] = static_cast<char>(value);
                }
                r = static_cast<int>(semi - s) + 1;
                continue;
            }
        }
        // An '&' that starts no known entity is kept as it is, so "&foo;" passes through
        // unchanged.
        s[w++] = s[r++];
    }
    if (w < len) {
        s[w] = 0;
    }
    return w;
}

// Bytes of a str's buffer that may be read: a token keeps NULs inside its length.
unsigned int ReadableBytes(str const& s) {
    unsigned int cap = s._capacity();
    unsigned int len = s.length();
    // With capacity 16 and length 3 this gives 15; with capacity 4 and length 3 it gives 3. The
    // last byte of the buffer is left out, for the final NUL.
    return cap > len + 1 ? cap - 1 : len;
}

// Writes n bytes at *pos and takes overlay's result as the next write position, so calls in a row
// append.
void Put(str* out, unsigned int* pos, char const* bytes, unsigned int n) {
    *pos = out->overlay(static_cast<int>(*pos), bytes, n, true);
}

void PutSpaces(str* out, unsigned int* pos, int n) {
    static char const kSpaces[] = "                                                ";
    constexpr int kChunk = sizeof kSpaces - 1;
    // Indents wider than kSpaces go out in several pieces; zero or less writes nothing.
    while (n > 0) {
        int take = n < kChunk ? n : kChunk;
        Put(out, pos, kSpaces, static_cast<unsigned int>(take));
        n -= take;
    }
}

// Appends the escaped form of text at *pos.
void PutEscaped(str* out, unsigned int* pos, char const* text) {
    char const* run = text;
    char const* p = text;
    // run marks the first byte not yet written, so plain stretches are copied in one piece. For
    // "a<b" the '<' flushes "a" and writes "&lt;", then the final NUL flushes "b" and ends the
    // loop. text must not be null.
    for (;; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        char const* named = nullptr;
        switch (b) {
        case '&': named = "&amp;"; break;
        case '<': named = "&lt;"; break;
        case '>': named = "&gt;"; break;
        case '"': named = "&quot;"; break;
        case '\'': named = "&apos;"; break;
        default: break;
        }
        if (!named && b != 0 && b >= 0x20 && b < 0x80) {
            continue;
        }
        if (p > run) {
            Put(out, pos, run, static_cast<unsigned int>(p - run));
        }
        if (b == 0) {
            return;
        }
        if (named) {
            Put(out, pos, named, static_cast<unsigned int>(strlen(named)));
        } else {
            // The longest form, "&#255;", takes six characters and a NUL, so it fits. A UTF-8
            // character is written as one reference per byte, which matches ReferenceValue keeping
            // eight bits.
            char ref[8];
            int n = snprintf(ref, sizeof ref, "&#%u;", b);
            Put(out, pos, ref, static_cast<unsigned int>(n));
        }
        run = p + 1;
    }
}

bool TokenIs(str const& token, int length, char c) {
    return length == 1 && token.c_str()[0] == c;
}

}  // namespace

// ---- byte sources

int TGetCharString::DoGetChar() {
    if (!mText || mPosition >= mLength) {
        return -1;
    }
    // Without the cast a byte of 0xFF could come out as -1, the end mark, where char is signed.
    return static_cast<unsigned char>(mText[mPosition++]);
}

int TGetCharString::UngetChar(int c) {
    if (mPosition == 0) {
        return -1;
    }
    --mPosition;
    return c;
}

// ---- tokens and entities

str qzGetToken(TGetChar* source, bool* quoted, bool* escapedFirst, int* length) {
    *quoted = false;
    *escapedFirst = false;
    std::string& token = source->mTokenBuffer;
    token.clear();
    token.reserve(kTokenReserve);

    TChar c;
    // If only whitespace is left, the result is length 0 with *quoted false, which the parser
    // takes as the end of the input.
    do {
        if (!ReadChar(source, &c)) {
            *length = 0;
            return str();
        }
    } while (IsSpace(c));

    if (IsDelimiter(c)) {
        token.push_back(c.bytes[0]);
    } else {
        if (c.count == 1 && c.bytes[0] == '"') {
            *quoted = true;
        } else {
            // The first character goes back so that the loop below handles the whole word alike.
            // An opening quote is not put back, as it is no part of the token.
            UnreadChar(source, c);
        }
        while (ReadChar(source, &c)) {
            // Inside double quotes, spaces and delimiters belong to the token. Single quotes have
            // no such effect: 'a b' is read as two words.
            if (*quoted) {
                if (c.count == 1 && c.bytes[0] == '"') {
                    break;
                }
            } else if (IsSpace(c) || IsDelimiter(c)) {
                UnreadChar(source, c);
                // "name/>" reads as "name", "/" and ">".
                if (c.bytes[0] == '>' && token.size() >= 2 && token.back() == '/') {
                    source->UngetChar('/');
                    token.pop_back();
                }
                break;
            }
            token.append(c.bytes, static_cast<size_t>(c.count));
        }
    }

    // Decoding comes after the split, so an escaped delimiter cannot end a word. *escapedFirst
    // lets the parser tell "&lt;" from a real '<'.
    int n = DecodeEntities(&token[0], static_cast<int>(token.size()), escapedFirst);
    *length = n;
    return str(token.data(), static_cast<unsigned long>(n));
}

void removeXMLEscapeChars(str& text, int* length, bool* escapedFirst) {
    int len = *length;
    unsigned int readable = ReadableBytes(text);
    if (len < 0) {
        len = 0;
    }
    // A length beyond the readable part of the buffer is cut down, so the copy below stays inside
    // it.
    if (static_cast<unsigned int>(len) > readable) {
        len = static_cast<int>(readable);
    }
    std::vector<char> bytes(text.c_str(), text.c_str() + len);
    int n = DecodeEntities(bytes.data(), len, escapedFirst);
    // Decoding any entity shortens the text, so an equal length means that nothing changed and no
    // write is needed.
    if (n < len) {
        text.overlay(0, bytes.data(), static_cast<unsigned int>(n), true);
    }
    *length = n;
}

str xmlSafeString(char const* text) {
    str out;
    if (!text) {
        return out;
    }
    // A starting size only: one byte can turn into as many as six.
    out._reserve(static_cast<unsigned int>(strlen(text)) * 2 + 1);
    unsigned int pos = 0;
    PutEscaped(&out, &pos, text);
    return out;
}

// ---- the tree

TXmlNode::TXmlNode()
    : mContentLength(0),
      mSizeHint(kInitialSizeHint),
      mChildCursor(mChildren.end()),
      mAttributeCursor(mAttributes.end()) {}

TXmlNode::TXmlNode(char const* name) : TXmlNode() { mName = name; }

// The deletion runs down the whole subtree. A child removed with OrphanChild is no longer in the
// list and survives.
TXmlNode::~TXmlNode() {
    for (TXmlNode* child : mChildren) {
        delete child;
    }
}

TXmlNode* TXmlNode::OnOpenTag(str const& name) { return CreateChild(name.c_str()); }

void TXmlNode::OnEndTag(str const&) {}

void TXmlNode::OnContent(str const& text, int length) {
    if (length < 0) {
        length = 0;
    }
    unsigned int n = static_cast<unsigned int>(length);
    unsigned int readable = ReadableBytes(text);
    if (n > readable) {
        n = readable;
    }
    // The write position comes from mContentLength and not from the str, because content may hold
    // NULs. After "red" the word "fox" puts a space at 3 and its text at 4, for a length of 7.
    unsigned int at = static_cast<unsigned int>(mContentLength);
    if (at != 0) {
        at = mContent.overlay(static_cast<int>(at), " ", 1, true);
    }
    at = mContent.overlay(static_cast<int>(at), text.c_str(), n, true);
    mContentLength = static_cast<int>(at);
}

void TXmlNode::OnAttribute(str const& name, str const& value, bool quoted) {
    mAttributes.push_back(TAttribute{name, value, quoted});
}

void TXmlNode::SetName(char const* name) { mName = name; }

void TXmlNode::SetContent(char const* text) {
    mContent = text;
    mContentLength = static_cast<int>(mContent.length());
}

TXmlNode* TXmlNode::CreateChild(char const* name) {
    TXmlNode* child = new TXmlNode(name);
    mChildren.push_back(child);
    return child;
}

TXmlNode* TXmlNode::GetChild(char const* name) const {
    char const* wanted = name ? name : "";
    for (TXmlNode* child : mChildren) {
        if (strcmp(child->mName.c_str(), wanted) == 0) {
            return child;
        }
    }
    return nullptr;
}

// Needed before a walk: a new node's cursor stands at the end, so GetNextChild would return false
// at once. A cursor that has reached the end stays there even when children are added later.
void TXmlNode::ResetChildren() { mChildCursor = mChildren.begin(); }

bool TXmlNode::GetNextChild(str* name, TXmlNode** child) {
    if (mChildCursor == mChildren.end()) {
        return false;
    }
    if (name) {
        *name = (*mChildCursor)->mName;
    }
    if (child) {
        *child = *mChildCursor;
    }
    ++mChildCursor;
    return true;
}

void TXmlNode::OrphanChild(TXmlNode* child) {
    // Compares pointers without following them, and leaves the list as it was if the child is not
    // in it. DeleteChild relies on both.
    for (auto it = mChildren.begin(); it != mChildren.end();) {
        if (*it != child) {
            ++it;
            continue;
        }
        // Keep the cursor off the removed entry.
        if (it == mChildCursor) {
            ++mChildCursor;
        }
        it = mChildren.erase(it);
    }
}

void TXmlNode::DeleteChild(TXmlNode* child) {
    size_t before = mChildren.size();
    OrphanChild(child);
    // An unchanged size means that OrphanChild found nothing, so the node is not ours to delete.
    if (mChildren.size() == before) {
        WriteDbg("TXmlNode::DeleteChild: node is not a child of <%s>", mName.c_str());
        return;
    }
    delete child;
}

str TXmlNode::GetAttribute(char const* name, bool* quoted) const {
    char const* wanted = name ? name : "";
    // When no name matches, *quoted is left untouched, so a caller that needs it must set it
    // beforehand.
    for (TAttribute const& a : mAttributes) {
        if (strcmp(a.name.c_str(), wanted) == 0) {
            if (quoted) {
                *quoted = a.quoted;
            }
            return a.value;
        }
    }
    return str("");
}

void TXmlNode::ResetAttributes() { mAttributeCursor = mAttributes.begin(); }

bool TXmlNode::GetNextAttribute(str* name, str* value) {
    if (mAttributeCursor == mAttributes.end()) {
        return false;
    }
    if (name) {
        *name = mAttributeCursor->name;
    }
    if (value) {
        *value = mAttributeCursor->value;
    }
    ++mAttributeCursor;
    return true;
}

void TXmlNode::SetAttribute(char const* name, char const* value) {
    char const* wanted = name ? name : "";
    // Changes the first record of that name, the same one GetAttribute returns; later duplicates
    // keep their values.
    for (TAttribute& a : mAttributes) {
        if (strcmp(a.name.c_str(), wanted) == 0) {
            a.value = value;
            a.quoted = true;
            return;
        }
    }
    mAttributes.push_back(TAttribute{str(wanted), str(value), true});
}

void TXmlNode::SetAttribute(char const* name, int value) {
    SetAttribute(name, str::getFormatted("%d", value).c_str());
}

void TXmlNode::Clear() {
    for (TXmlNode* child : mChildren) {
        delete child;
    }
    mChildren.clear();
    mAttributes.clear();
    // Clearing the lists invalidates the cursors, so they must be set anew. On an empty list begin
    // equals end, and the next walk stops at once.
    mChildCursor = mChildren.begin();
    mAttributeCursor = mAttributes.begin();
    mContent = str();
    mContentLength = 0;
    mName = str();
}

// ---- reading

void TXmlNode::ParseString(char const* text) {
    if (!text) {
        return;
    }
    ParseString(text, strlen(text));
}

void TXmlNode::ParseString(char const* data, unsigned long size) {
    if (!data) {
        return;
    }
    if (qzIsZxml(data, size)) {
        DecompressAndParse(data, size);
        return;
    }
    TGetCharString source(data, size);
    Parse(&source);
}

void TXmlNode::DecompressAndParse(char const* data, unsigned long size) {
    std::string text;
    if (!qzZxmlUnpack(data, size, &text)) {
        // A container that does not unpack adds nothing to the node.
        return;
    }
    TGetCharString source(text.data(), text.size());
    Parse(&source);
}

void TXmlNode::Parse(TGetChar* source) {
    if (source) {
        ParseAt(source, 0);
    }
}

// A closing tag ends the current level whatever its name is, since names are not compared. A false
// result passes up through every level and stops the whole parse.
bool TXmlNode::ParseAt(TGetChar* source, int depth) {
    for (;;) {
        bool quoted;
        bool escaped;
        int length;
        str token = qzGetToken(source, &quoted, &escaped, &length);
        if (length == 0) {
            // Two double quotes with nothing between are an empty word, not the end.
            if (quoted) {
                continue;
            }
            return true;
        }
        // A word such as "&lt;b" arrives here as "<b" with escaped set, and goes to OnContent
        // instead of being read as a tag.
        if (token.c_str()[0] == '<' && !escaped) {
            bool closing = false;
            // In "<a><b/></a>" the first call returns a, whose own ParseAt takes over. There b
            // comes back as null with closing false, so the loop goes on; "</a>" then sets closing
            // and returns to the outer level.
            TXmlNode* child = ParseTag(source, &closing);
            if (child) {
                // The refused child has already been added to the tree, but stays without content.
                if (depth + 1 > kMaxDepth) {
                    WriteDbg("TXmlNode: elements nested deeper than %d; the rest is not read",
                             kMaxDepth);
                    return false;
                }
                if (!child->ParseAt(source, depth + 1)) {
                    return false;
                }
            }
            if (closing) {
                return true;
            }
            continue;
        }
        // Outside a tag, '=' and '>' are ordinary words, so "a = b" is stored as it stands.
        OnContent(token, length);
    }
}

TXmlNode* TXmlNode::ParseTag(TGetChar* source, bool* closing) {
    bool closingTag = false;
    if (closing) {
        *closing = false;
    }
    bool quoted;
    bool escaped;
    int length;
    str first = qzGetToken(source, &quoted, &escaped, &length);
    if (length == 0) {
        return nullptr;
    }

    TXmlNode* child = nullptr;
    bool special = false;
    // A closing tag's first token holds both slash and name, as in "/a".
    if (first.c_str()[0] == '/' && !escaped) {
        closingTag = true;
        if (closing) {
            *closing = true;
        }
        OnEndTag(first);
    } else {
        child = OnOpenTag(first);
        char const* name = first.c_str();
        // These have no end tag, so descending into them would swallow the rest of the document as
        // their content. The node made by OnOpenTag stays in the tree, but null is returned for
        // it.
        special = strcmp(name, "?xml") == 0 || strcmp(name, "!DOCTYPE") == 0 ||
                  strncmp(name, "!--", 3) == 0;
    }

    str pending;
    bool wantValue = false;
    for (;;) {
        str token = qzGetToken(source, &quoted, &escaped, &length);
        if (length == 0) {
            // An empty value such as x="" has length 0 too; quoted and wantValue together tell it
            // from the end of the input.
            if (quoted && wantValue) {
                if (child) {
                    child->OnAttribute(pending, str(""), true);
                }
                pending = str();
                wantValue = false;
                continue;
            }
            return child;
        }
        if (!escaped && TokenIs(token, length, '>')) {
            // pending holds the last word not used up as an attribute name: "/" in "<a/>" and "?"
            // at the end of an XML declaration. Either one means that no content follows.
            char lead = pending.c_str()[0];
            if (lead == '/' || lead == '?' || special) {
                OnEndTag(str(">"));
                return nullptr;
            }
            return closingTag ? nullptr : child;
        }
        if (wantValue) {
            if (child) {
                child->OnAttribute(pending, token, quoted);
            }
            // A used name must not linger, or the test at '>' would take it for the last word of
            // the tag.
            pending = str();
            wantValue = false;
        } else if (!escaped && TokenIs(token, length, '=')) {
            wantValue = true;
        } else {
            // A word without a '=' after it is replaced by the next one, so "<a b c=d>" records
            // only c.
            pending = token;
        }
    }
}

// ---- writing

str TXmlNode::AsString() {
    str out;
    out._reserve(mSizeHint);
    unsigned int pos = 0;
    AsString(&out, &pos, 0);
    // Remembers the size reached, so that the next call can reserve enough at the start.
    if (pos > mSizeHint) {
        mSizeHint = pos + 1;
    }
    return out;
}

void TXmlNode::AsString(str* out, unsigned int* position, int indent) const {
    if (!out || !position) {
        return;
    }
    if (indent < 0) {
        indent = 0;
    }
    PutSpaces(out, position, indent);
    Put(out, position, "<", 1);
    Put(out, position, mName.c_str(), mName.length());
    for (TAttribute const& a : mAttributes) {
        // Each attribute gets its own line, four columns deeper. The tokenizer skips whitespace
        // between words, so the layout does not matter when the text is read back.
        Put(out, position, "\n", 1);
        PutSpaces(out, position, indent + 4);
        PutEscaped(out, position, a.name.c_str());
        Put(out, position, "=", 1);
        if (a.quoted) {
            Put(out, position, "\"", 1);
        }
        // Escaping turns a double quote in the value into "&quot;", so it cannot end the value
        // early.
        PutEscaped(out, position, a.value.c_str());
        if (a.quoted) {
            Put(out, position, "\"", 1);
        }
    }
    // An empty element is still written as a pair of tags, never in the self-closed form.
    Put(out, position, ">\n", 2);
    if (mContentLength != 0) {
        PutSpaces(out, position, indent);
        PutEscaped(out, position, mContent.c_str());
        Put(out, position, "\n", 1);
    }
    // The children share out and position, so their text lands between this node's opening and
    // closing tags.
    for (TXmlNode const* child : mChildren) {
        child->AsString(out, position, indent + 4);
    }
    PutSpaces(out, position, indent);
    Put(out, position, "</", 2);
    PutEscaped(out, position, mName.c_str());
    Put(out, position, ">\n", 2);
}
