/*
 * Checks how the program's argument array becomes a single string and how a cheat code is found in
 * it, by feeding both functions small argv arrays that TArgs builds in the form main receives
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/command_line.h"

namespace {

// Keeps the strings and the pointers into them together. A copy would still point at the source's
// characters, so use it in place.
struct TArgs {
    explicit TArgs(std::vector<std::string> args) : mArgs(std::move(args)) {
        for (std::string& a : mArgs) {
            // Valid for an empty string too, where it points at the terminator.
            mPointers.push_back(&a[0]);
        }
        mPointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(mArgs.size()); }
    char** argv() { return mPointers.data(); }

    std::vector<std::string> mArgs;
    std::vector<char*> mPointers;
};

TEST(CommandLine, EachArgumentAfterTheProgramIsFollowedByABlank) {
    TArgs none({"game"});
    EXPECT_STREQ(JoinCommandLine(none.argc(), none.argv()).c_str(), "");
    TArgs two({"game", "-x", "y"});
    EXPECT_STREQ(JoinCommandLine(two.argc(), two.argv()).c_str(), "-x y ");
    EXPECT_STREQ(JoinCommandLine(0, nullptr).c_str(), "");
}

TEST(CommandLine, CheatCodeIsTheTextAfterTheSwitchAndOneSeparator) {
    struct Case {
        std::vector<std::string> args;
        bool found;
        char const* code;
    };
    Case const cases[] = {
        {{"game", "--cheat=ABC"}, true, "ABC"},
        {{"game", "--cheat"}, true, ""},
        {{"game", "--cheat="}, true, ""},
        {{"game", "x--cheat=Q"}, true, "Q"},
        {{"game", "--cheat:XY", "-v"}, true, "XY"},
        {{"game", "--cheat=one", "--cheat=two"}, true, "two"},
        {{"game", "--cheap=A", "-cheat"}, false, "unchanged"},
        {{"game"}, false, "unchanged"},
    };
    for (Case const& c : cases) {
        TArgs args(c.args);
        SCOPED_TRACE(JoinCommandLine(args.argc(), args.argv()).c_str());
        // The preset text shows that a failed search leaves the output alone.
        str code = "unchanged";
        EXPECT_EQ(FindCheatCode(args.argc(), args.argv(), &code), c.found);
        EXPECT_STREQ(code.c_str(), c.code);
    }
}

}  // namespace
