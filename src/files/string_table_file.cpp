// Reading string sheets through the file layer.
#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "files/string_table.h"
#include "files/xml_check.h"
#include "files/zxml.h"

bool TStringTable::LoadStringTable(str path) {
    mStrings.clear();
    // The old rows go before the file is opened, so a path that cannot be opened leaves the table
    // empty.
    return MergeStringTable(path);
}

// Returns false only when the file cannot be opened. A damaged, empty or rowless sheet is reported
// to the debug log and still returns true.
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
        // Trims the buffer to the byte count qz_read returns, so a short read leaves no zero
        // padding to be checked as text.
        sheet.resize(qz_read(file, &sheet[0], static_cast<unsigned long>(size)));
    }
    qz_close(file);
    std::string unpacked;
    // Points at whichever buffer holds the plain text, so an uncompressed sheet needs no second
    // copy.
    std::string const* text = &sheet;
    if (qzIsZxml(sheet.data(), sheet.size())) {
        if (!qzZxmlUnpack(sheet.data(), sheet.size(), &unpacked)) {
            WriteDbg("TStringTable: '%s' is damaged: its compressed text does not unpack; "
                     "nothing added", path.c_str());
            return true;
        }
        text = &unpacked;
    }
    // The scan takes whatever rows it finds; a fault found here is only reported.
    std::string fault = qzFindXmlFault(text->data(), text->size());
    int rows = ScanSheet(text->c_str());
    if (!fault.empty()) {
        WriteDbg("TStringTable: '%s' is damaged at %s; %d rows read", path.c_str(),
                 fault.c_str(), rows);
    } else if (rows == 0) {
        WriteDbg("TStringTable: '%s' holds no rows; nothing added", path.c_str());
    }
    return true;
}
