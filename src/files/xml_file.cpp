// The XML reader's side of the file layer: the file byte source and ParseFile.
#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "files/zxml.h"

TGetCharFile::TGetCharFile(char const* name) : mFile(nullptr), mName(name) {
    mFile = qz_open(mName.c_str(), kFileReadText);
}

TGetCharFile::~TGetCharFile() { qz_close(mFile); }

// A file that did not open reads as an empty one: the first call already returns the end mark.
int TGetCharFile::DoGetChar() { return mFile ? qz_getc(mFile) : -1; }

int TGetCharFile::UngetChar(int c) {
    if (!mFile) {
        return -1;
    }
    // Only the position moves; c is not written back, so it has to be the byte just read.
    qz_seek(mFile, -1, kSeekCurrent);
    return c;
}

void TGetCharFile::Rewind() {
    if (mFile) {
        qz_seek(mFile, 0, kSeekStart);
    }
}

void TGetCharFile::ReOpenAsBinary() {
    qz_close(mFile);
    // Pointers taken from File() earlier are stale after this, and mFile is null if the second
    // open fails.
    mFile = qz_open(mName.c_str(), kFileRead);
}

void TXmlNode::ParseFile(char const* name) {
    // The source owns the file and closes it on every return below.
    TGetCharFile source(name ? name : "");
    TFile* file = source.File();
    if (!file) {
        return;
    }
    char magic[4];
    if (qz_read(file, magic, sizeof magic) == sizeof magic && qzIsZxml(magic, sizeof magic)) {
        // Text mode would drop carriage-return bytes of the compressed stream.
        source.ReOpenAsBinary();
        file = source.File();
        if (!file) {
            WriteDbg("TXmlNode::ParseFile: cannot reopen '%s'", name);
            return;
        }
        qz_seek(file, 0, kSeekEnd);
        long size = qz_tell(file);
        qz_seek(file, 0, kSeekStart);
        // A negative or oversized length is turned away before a buffer of that size is allocated.
        if (size < 0 || static_cast<unsigned long>(size) > kZxmlHeaderSize + kZxmlMaxTextSize) {
            WriteDbg("TXmlNode::ParseFile: '%s' has an impossible size (%ld bytes)", name, size);
            return;
        }
        std::string data(static_cast<size_t>(size), '\0');
        unsigned long got = size ? qz_read(file, &data[0], static_cast<unsigned long>(size)) : 0;
        DecompressAndParse(data.data(), got);
        return;
    }
    // The bytes read for the magic test belong to the text, so go back before parsing.
    qz_seek(file, 0, kSeekStart);
    Parse(&source);
}
