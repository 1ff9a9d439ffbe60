// What the tests that run the real program share: a screenshot read back as pixels, a tool
// run to its end (xdotool, ImageMagick's import), and a pause between looks at the screen.
#pragma once

#include <string>
#include <vector>

namespace qztest {

void SleepMs(int ms);

struct TRgb {
    int r, g, b;
};

// Channel difference allowed between a screenshot and the image that was drawn.
constexpr int kScreenTolerance = 8;

bool Near(TRgb a, TRgb b, int tolerance = kScreenTolerance);
// "(r, g, b)", for failure messages.
std::string Text(TRgb c);

// A PNG read as 8-bit RGBA.
class TPicture {
public:
    bool Read(std::string const& path);
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    TRgb At(int x, int y) const {
        unsigned char const* p = &mPixels[(size_t(y) * mWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int Alpha(int x, int y) const { return mPixels[(size_t(y) * mWidth + x) * 4 + 3]; }

private:
    std::vector<unsigned char> mPixels;
    int mWidth = 0;
    int mHeight = 0;
};

// Runs a tool (found on PATH) to its end and gives its exit status, -1 when it could not
// run or was killed; its standard output goes to out when given. No descriptor of the test
// but the output pipe reaches the tool.
int RunTool(std::vector<std::string> args, std::string* out = nullptr);

}  // namespace qztest
