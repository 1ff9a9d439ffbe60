// The localised texts: labels mapped to texts read from spreadsheet sheets saved as XML,
// looked up with argument and label substitution.
#pragma once

#include <list>
#include <map>
#include <string>

#include "base/str.h"

class TStringTable {
public:
    TStringTable();
    ~TStringTable();

    // Empties the table, then merges the sheet.
    bool LoadStringTable(str path);
    // Adds the rows of a sheet read through the file layer; false only when it cannot be
    // opened. A damaged sheet, or one without rows, gets a debug line naming the file.
    bool MergeStringTable(str path);
    // Adds the rows of a sheet held in memory, plain or compressed.
    void MergeSheet(std::string const& sheet);

    // The label's text with %N% (args[N-1]), %LABEL% and %% substituted, or "#####".
    str GetString(str label, unsigned int count, str* args) const;
    str GetString(str label, str a1, str a2, str a3, str a4, str a5) const;

    // Appends the labels of the texts meant for Flash movies.
    void GetFlashStrings(std::list<str>& out) const;

private:
    // The number of rows read.
    int ScanSheet(char const* text);

    std::map<str, str> mStrings;
};
