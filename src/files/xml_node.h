// XML documents: a small tree that the data files are read into and the editors write back,
// with a forgiving reader (every tag is an element, content is stored as words joined by
// single spaces) and a pretty-printing writer.
#pragma once

#include <list>
#include <string>

#include "base/str.h"

class TFile;

// Byte source of the tokenizer.
class TGetChar {
public:
    virtual ~TGetChar() {}
    // The next byte as 0 to 255, or -1 at the end.
    virtual int DoGetChar() = 0;
    // Steps back one byte; returns c, or -1 when it cannot.
    virtual int UngetChar(int c) = 0;
    virtual void Rewind() = 0;

    // Where the tokens read from this source are gathered: one buffer a source rather than an
    // allocation a token. Not one a thread: a thread's first use of a thread-local object with
    // a destructor waits for any library another thread is loading (the display's driver, at
    // start-up).
    std::string mTokenBuffer;
};

// Reads a file of the file layer. Owns the open file and closes it when destroyed.
class TGetCharFile : public TGetChar {
public:
    // Opens the named file for reading (text mode).
    explicit TGetCharFile(char const* name);
    ~TGetCharFile() override;
    TGetCharFile(TGetCharFile const&) = delete;
    TGetCharFile& operator=(TGetCharFile const&) = delete;

    int DoGetChar() override;
    int UngetChar(int c) override;
    void Rewind() override;
    // Closes the file and opens it again by its name for reading in binary mode.
    virtual void ReOpenAsBinary();

    TFile* File() const { return mFile; }

private:
    TFile* mFile;
    str mName;
};

// Reads a text held in memory, `length` bytes from `text` (NULs included).
class TGetCharString : public TGetChar {
public:
    TGetCharString(char const* text, unsigned long length)
        : mText(text), mPosition(0), mLength(length) {}

    int DoGetChar() override;
    int UngetChar(int c) override;
    void Rewind() override { mPosition = 0; }

private:
    char const* mText;
    unsigned long mPosition;
    unsigned long mLength;
};

class TXmlNode {
public:
    TXmlNode();
    explicit TXmlNode(char const* name);
    virtual ~TXmlNode();
    TXmlNode(TXmlNode const&) = delete;
    TXmlNode& operator=(TXmlNode const&) = delete;

    // Parser callbacks.
    // Called for the first token of every opening tag: appends a child of that name.
    virtual TXmlNode* OnOpenTag(str const& name);
    // Called for closing and self-closed tags.
    virtual void OnEndTag(str const& token);
    // Called for each content word: appends it, after one space unless the content is empty.
    virtual void OnContent(str const& text, int length);
    // Appends an attribute record; earlier records of the same name stay.
    virtual void OnAttribute(str const& name, str const& value, bool quoted);

    str GetName() const { return mName; }
    void SetName(char const* name);
    str GetContent() const { return mContent; }
    void SetContent(char const* text);

    bool HasChildren() const { return !mChildren.empty(); }
    TXmlNode* CreateChild(char const* name);
    // The first child named exactly `name`, or null.
    TXmlNode* GetChild(char const* name) const;
    void ResetChildren();
    bool GetNextChild(str* name, TXmlNode** child);
    // Removes and deletes one of this node's children; a pointer that is not a child is left
    // alone.
    void DeleteChild(TXmlNode* child);
    // Removes a child without deleting it; the caller then owns it.
    void OrphanChild(TXmlNode* child);

    // The value of the first attribute named `name`, or the empty text.
    str GetAttribute(char const* name, bool* quoted = nullptr) const;
    void ResetAttributes();
    bool GetNextAttribute(str* name, str* value);
    void SetAttribute(char const* name, char const* value);
    void SetAttribute(char const* name, int value);

    // Empties the node: children, attributes, content and name. The size hint stays.
    void Clear();

    // Parsing appends to this node; it never clears it first.
    void ParseFile(char const* name);
    // A NUL-terminated text. A compressed container holds NULs, so it needs the sized form.
    void ParseString(char const* text);
    // `size` bytes of text, or a compressed container of that size.
    void ParseString(char const* data, unsigned long size);
    // A compressed container of `size` bytes.
    void DecompressAndParse(char const* data, unsigned long size);
    // Parses until the end of the input or a closing tag.
    void Parse(TGetChar* source);
    // Reads one tag after its "<". Returns the child whose content follows, or null.
    TXmlNode* ParseTag(TGetChar* source, bool* closing);

    str AsString();
    void AsString(str* out, unsigned int* position, int indent) const;

    unsigned int SizeHint() const { return mSizeHint; }

private:
    struct TAttribute {
        str name;
        str value;
        bool quoted;
    };
    typedef std::list<TXmlNode*> TChildList;
    typedef std::list<TAttribute> TAttributeList;

    // Parses into this node at nesting depth `depth`; false when the parse was cut off.
    bool ParseAt(TGetChar* source, int depth);

    // Writers' first guess at a document's size.
    static constexpr unsigned int kInitialSizeHint = 4096;

    str mContent;
    int mContentLength;
    unsigned int mSizeHint;
    str mName;
    TChildList mChildren;
    TChildList::iterator mChildCursor;
    TAttributeList mAttributes;
    TAttributeList::iterator mAttributeCursor;
};

// The next token of the source. *length is its size in bytes (0 at the end of the input),
// *quoted whether it was written in double quotes, *escapedFirst whether its first byte came
// from an entity.
str qzGetToken(TGetChar* source, bool* quoted, bool* escapedFirst, int* length);

// Decodes the entities of the first *length bytes of text in place.
void removeXMLEscapeChars(str& text, int* length, bool* escapedFirst);

// The text with markup characters, control bytes and bytes above 0x7F written as entities.
str xmlSafeString(char const* text);
