// qzpack: packs every file below a folder into one flat archive.
//   qzpack <folder> <archive.qzp>
// Entries are named by their paths below the folder, with "/" between folders.
#include <cstdio>

#include "files/flat_archive_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <folder> <archive.qzp>\n", argv[0]);
        return 2;
    }
    TFlatArchiveWriter writer;
    bool complete = writer.AddFolder(argv[1]);
    if (!complete) {
        fprintf(stderr, "qzpack: some files of %s could not be packed\n", argv[1]);
        return 1;
    }
    if (!writer.Write(argv[2])) {
        return 1;
    }
    printf("%s: %u entries\n", argv[2], writer.Count());
    return 0;
}
