// Reading string sheets through the file layer.
#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"

bool TStringTable::LoadStringTable(str path) {
    mStrings.clear();
    return MergeStringTable(path);
}

bool TStringTable::MergeStringTable(str path) {
    // Binary: a compressed sheet's bytes must arrive unchanged.
    TFile* file = qz_open(path.c_str(), kFileRead);
    if (!file) {
        WriteDbg("TStringTable: cannot open '%s'", path.c_str());
        return false;
    }
    qz_seek(file, 0, kSeekEnd);
    long size = qz_tell(file);
    qz_seek(file, 0, kSeekStart);
    std::string sheet;
    if (size > 0) {
        sheet.resize(static_cast<size_t>(size));
        sheet.resize(qz_read(file, &sheet[0], static_cast<unsigned long>(size)));
    }
    qz_close(file);
    MergeSheet(sheet);
    return true;
}
