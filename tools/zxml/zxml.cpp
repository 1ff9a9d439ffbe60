// zxml INPUT OUTPUT: writes the XML text of INPUT as a "ZXML" container to OUTPUT.
// A data tool: it reads and writes plain paths, not logical names of the file layer.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "files/zxml.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s INPUT.xml OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "zxml: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string const bytes = text.str();

    std::string container;
    if (!qzZxmlPack(bytes.data(), bytes.size(), &container)) {
        fprintf(stderr, "zxml: cannot pack %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(container.data(), static_cast<std::streamsize>(container.size()));
    out.close();
    if (!out) {
        fprintf(stderr, "zxml: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
