// Files opened by logical name: over the asset folder, flat archives, memory blocks and the
// user's folders.
#pragma once

#include "core/str.h"

enum eFileMode {
    kFileRead = 0,
    kFileReadText = 1,
    kFileWrite = 2,
    kFileWriteText = 3,
    kFileAppend = 4,
    kFileAppendText = 5,
};

enum eFileSeek {
    kSeekCurrent = 0,
    kSeekStart = 1,
    kSeekEnd = 2,
};

class TFile;

// Plain-function interface over TFile, used by the loaders.
TFile* qz_open(char const* name, int mode);
void qz_close(TFile* file);
unsigned long qz_read(TFile* file, void* buffer, unsigned long count);
unsigned long qz_write(TFile* file, void const* buffer, unsigned long count);
void qz_seek(TFile* file, long offset, int origin);
long qz_tell(TFile* file);
int qz_getc(TFile* file);
void qz_ungetc(TFile* file);
char* qz_gets(TFile* file, char* buffer, int size);
int qz_eof(TFile* file);
int qz_error(TFile* file);
