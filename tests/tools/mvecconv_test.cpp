// The font converter, run as built. Without FreeType the tool is not built and these fail,
// naming the package that is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Each test first asks MissingForTool and fails with its answer when there is one, then runs the
// converter as a child process in a scratch folder of its own. The first test compares fresh
// output byte for byte with the committed files. The second reads the binary file back with Get16
// and Get32 and walks each glyph's commands. The last expects a failing exit and no output file.
char const kSourceFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An empty path means the build defined no converter. Usable turns it down, so MissingForTool
// reports it.
std::string ToolPath() {
#ifdef QZ_MVECCONV
    return QZ_MVECCONV;
#else
    return "";
#endif
}

bool Usable(std::string const& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// Why the converter cannot run here, or empty when it can.
std::string MissingForTool() {
    if (!Usable(ToolPath()))
        return "the font converter was not built: FreeType is not installed (libfreetype-dev)";
    if (access(kSourceFont, R_OK) != 0)
        return std::string(kSourceFont) + " is not installed (fonts-dejavu-core)";
    return "";
}

// A file that cannot be opened gives an empty string, the same as an empty file. Callers must
// therefore check for emptiness themselves where it matters.
std::string Committed(std::string const& path) {
    std::string full = std::string(QZ_SOURCE_DIR) + "/" + path;
    FILE* f = fopen(full.c_str(), "rb");
    std::string bytes;
    if (!f)
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

TEST(Mvecconv, RerunReproducesTheCommittedDefaultFont) {
    if (std::string why = MissingForTool(); !why.empty())
        FAIL() << why;
    qztest::TempDir out;
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/mvecconv/make-default-font.sh";
    ASSERT_EQ(qztest::RunProgram({"/bin/bash", script, ToolPath(), out.Path()},
                                 out.Join("stderr")),
              0)
        << out.ReadFile("stderr");

    std::string mvec = out.ReadFile("default.mvec");
    // Committed gives an empty string for an unreadable file, so without this check two empty
    // strings would pass as equal.
    ASSERT_FALSE(mvec.empty());
    // Compared inside EXPECT_TRUE, so that a mismatch prints the short message and not two binary
    // files.
    EXPECT_TRUE(mvec == Committed("assets/fonts/default.mvec"))
        << "assets/fonts/default.mvec differs from a fresh conversion";
    std::string cpp = out.ReadFile("default_font_data.cpp");
    EXPECT_TRUE(cpp == Committed("src/graphics/default_font_data.cpp"))
        << "src/graphics/default_font_data.cpp differs from a fresh conversion";
    EXPECT_FALSE(Committed("assets/fonts/DejaVu-copyright.txt").empty());
}

// Reads four bytes, lowest first: 01 02 00 00 gives 0x201, or 513. The cast to uint8_t keeps a
// byte of 0x80 or more from being sign-extended over the others. The caller must make sure that
// four bytes remain.
uint32_t Get32(std::string const& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(s[at + i]);
    return v;
}

// Also lowest byte first, but signed, since coordinates can be negative: FE FF gives 0xFFFE, which
// is -2.
int Get16(std::string const& s, size_t at) {
    return int16_t(uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8));
}

// Every glyph in the form text drawing expects: contours that each open with a move, fill
// colour 1 set after the first move of each shape group, straight and curved edges, the end;
// the record's box holds every point the outline passes through.
TEST(Mvecconv, ConvertedGlyphsAreInTextFormAndCoverTheRanges) {
    if (std::string why = MissingForTool(); !why.empty())
        FAIL() << why;
    qztest::TempDir out;
    ASSERT_EQ(
        qztest::RunProgram({ToolPath(), kSourceFont, out.Join("f.mvec")}, out.Join("stderr")), 0);
    std::string f = out.ReadFile("f.mvec");
    ASSERT_GE(f.size(), 12u);
    ASSERT_EQ(f.substr(0, 4), "MVC4");
    size_t count = uint8_t(f[4]) | uint8_t(f[5]) << 8;
    // The header takes 12 bytes and each record 18, so this makes the record reads in the loop
    // below stay inside the file.
    ASSERT_GE(f.size(), 12 + 18 * count);

    struct TRange {
        uint32_t first, last;
    } const ranges[] = {{0x20, 0x7E},     {0xA1, 0xFF},     {0x2C6, 0x2C6},   {0x2DC, 0x2DC},
                        {0x200E, 0x2027}, {0x202A, 0x206F}, {0x20A0, 0x20CF}, {0x2100, 0x2183}};
    std::set<uint32_t> wanted;
    for (TRange r : ranges)
        for (uint32_t c = r.first; c <= r.last; ++c)
            wanted.insert(c);

    // The codes the tool says the source lacks, from its report.
    std::string report = out.ReadFile("stderr");
    std::set<uint32_t> missing;
    // Takes the four characters after each "U+" as hexadecimal, so U+00AD gives 0xAD. The search
    // resumes just past the mark it found.
    for (size_t at = report.find("U+"); at != std::string::npos; at = report.find("U+", at + 2))
        missing.insert(uint32_t(std::stoul(report.substr(at + 2, 4), nullptr, 16)));
    EXPECT_FALSE(missing.count('A'));
    // Each wanted code is either converted or reported. The sum proves it together with the checks
    // in the loop, that a code is wanted, not reported and larger than the last, provided the
    // report names wanted codes only.
    EXPECT_EQ(count + missing.size(), wanted.size());

    uint32_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        // In a record the code is at 0, the box at 4 to 11, a 16-bit value at 12 and the outline's
        // offset at 14, counted from the start of the file.
        size_t rec = 12 + 18 * i;
        uint32_t code = Get32(f, rec);
        SCOPED_TRACE(code);
        EXPECT_TRUE(wanted.count(code) && !missing.count(code));
        // Strictly rising codes also rule out duplicates, which the count alone would not show.
        EXPECT_TRUE(i == 0 || code > previous);
        previous = code;
        int minX = Get16(f, rec + 4), maxX = Get16(f, rec + 6);
        int minY = Get16(f, rec + 8), maxY = Get16(f, rec + 10);
        size_t at = Get32(f, rec + 14);
        ASSERT_LT(at, f.size());

        int groups = 1;
        // Both flags describe the current shape group and are cleared when command 1 opens the
        // next one.
        bool moved = false, filled = false;
        bool done = false;
        while (!done && at < f.size()) {
            int op = uint8_t(f[at++]);
            auto point = [&](size_t p) {
                int x = Get16(f, p), y = Get16(f, p + 2);
                EXPECT_TRUE(x >= minX && x <= maxX && y >= minY && y <= maxY) << x << "," << y;
            };
            switch (op) {
            case 1:
                // A group may end only once it has its fill, so an empty group fails here.
                EXPECT_TRUE(filled);
                ++groups;
                filled = moved = false;
                break;
            case 2:
                // The fill comes after the group's first move and only once. Its operand is a
                // single byte.
                EXPECT_TRUE(moved && !filled);
                EXPECT_EQ(f[at], 1);
                filled = true;
                at += 1;
                break;
            case 4:
                // The first move of a group comes before the fill, and later moves, which open
                // further contours, come after it.
                EXPECT_TRUE(!moved || filled);
                point(at);
                moved = true;
                at += 4;
                break;
            case 5:
                EXPECT_TRUE(filled);
                point(at);
                at += 4;
                break;
            case 6:
                EXPECT_TRUE(filled);
                // The command holds two points, and only the second is checked: the outline ends
                // there, while the first may lie outside the box.
                point(at + 4);
                at += 8;
                break;
            case 8:
                done = true;
                break;
            default:
                ADD_FAILURE() << "command " << op;
                // The operand length of an unknown command is not known, so the walk cannot go on.
                done = true;
            }
        }
        // Still false when the data ran out before an end command.
        EXPECT_TRUE(done);
        EXPECT_LE(groups, 2);
        if (code == ' ') {
            // A space has no outline, so its first command is already the end.
            EXPECT_EQ(f[Get32(f, rec + 14)], 8);
            EXPECT_GT(Get16(f, rec + 12), 0);
        }
    }
}

TEST(Mvecconv, RefusesWhatIsNotAFont) {
    if (std::string why = MissingForTool(); !why.empty())
        FAIL() << why;
    qztest::TempDir out;
    out.WriteFile("not-a-font.ttf", "plain text, not a font\n");
    std::string mvec = out.Join("f.mvec");
    EXPECT_NE(qztest::RunProgram({ToolPath(), out.Join("not-a-font.ttf"), mvec}, out.Join("e")),
              0);
    EXPECT_NE(out.ReadFile("e").find("cannot read the font"), std::string::npos);
    EXPECT_NE(access(mvec.c_str(), F_OK), 0);
    // A readable font with a negative --em must be refused too. The output was absent just before,
    // so a file found afterwards would come from this run.
    EXPECT_NE(qztest::RunProgram({ToolPath(), "--em", "-3", kSourceFont, mvec}, out.Join("e")), 0);
    EXPECT_NE(access(mvec.c_str(), F_OK), 0);
}

}  // namespace
