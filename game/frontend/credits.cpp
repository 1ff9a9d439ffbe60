/*
 * Builds three marked-up texts from a credits file and scrolls them in step, with a particle
 * effect alongside. Init adds one line feed to the left, right and full texts for every line it
 * reads, so a line of one kind stays level with the others. Draw starts the clock on its first
 * call and gives the three texts the same position from GetFirstLine, which derives it from
 * elapsed time, so a slow frame loses no distance. OnTaskAnimate moves the particles and asks for
 * the redraw that makes the scroll visible. Init must run before any drawing, since it makes the
 * texts and the divisors.
 */
#include "frontend/credits.h"

#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "files/file.h"
#include "graphics/renderer.h"
#include "graphics/text_graphic.h"
#include "platform/platform.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

char const* const TCredits::kEffect = "fx/credits.lua";

namespace {

constexpr int kAnimationMs = 16;
// One credits line, its line end included, as the file is read.
constexpr int kLineBuffer = 1024;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Without a platform the clock stands at 0.
unsigned Now() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->Timer() : 0;
}

// Expects 0 to 1, so that the result fits two hex digits. The fraction is cut: 0.5 gives 127, or
// "7f".
int Channel(float value) { return int(value * 255); }

}  // namespace

// With colour "ff0000ff", " [Art] Jo " becomes "<font color='ff0000ff'>Art</font> Jo" and a line
// feed. A blank line gives the line feed alone. Brackets are replaced one by one without being
// matched, so the credits file has to pair them.
str CreditLine(char* line, str colour) {
    size_t length = strlen(line);
    // The length is tested first, so an empty or all-blank line never reads before its start.
    while (length > 0 && IsBlank(line[length - 1])) {
        line[--length] = '\0';
    }
    char const* at = line;
    while (IsBlank(*at)) {
        ++at;
    }
    str result;
    for (; *at; ++at) {
        if (*at == '[') {
            result += "<font color='";
            result += colour;
            result += "'>";
        } else if (*at == ']') {
            result += "</font>";
        } else {
            result += *at;
        }
    }
    result += '\n';
    return result;
}

TWindow* TCreditsDynamicCreate() { return new TCredits(); }

int TCredits::ClassId() {
    // The type is registered on the first call; later calls return the same id.
    static int const sId = qzNewWindowClassId(&TCreditsDynamicCreate);
    return sId;
}

TCredits::TCredits()
    : mLeftText(nullptr),
      mRightText(nullptr),
      mFullText(nullptr),
      mStartTime(0),
      mScrollDistance(0),
      mFontSize(0),
      mColumnGap(0),
      mRunTime(0),
      mIntroPause(0),
      mColumnWidth(0),
      mLastAnimationTime(0),
      mParticles(nullptr) {
    mParticles.Init(kEffect);
}

TCredits::~TCredits() {
    // The texts are still null when Init never ran.
    for (TTextGraphic* text : {mLeftText, mRightText, mFullText}) {
        if (text) {
            TTextGraphic::Destroy(text);
        }
    }
}

void TCredits::Init(TWindowStyle& style) {
    TWindow::Init(style);
    // Kept signed until it has been checked: as an unsigned value, -1 would pass for a run of
    // weeks.
    int runTime = style.GetInt("time", 0);
    mIntroPause = unsigned(std::max(0, style.GetInt("intropause", 0)));
    mColumnGap = style.GetInt("columngap", 0);
    mColumnWidth = style.GetInt("columnwidth", 0);
    mFont = style.GetString("font", "");
    // The size is cut to whole points: 12.9 gives 12, and 0.5 gives 0, which the check below
    // raises to 1.
    mFontSize = int(style.GetNumber("fontsize", 16));
    TColor const white(1, 1, 1, 1);
    mFontColor = style.GetColor("fontcolor", white);
    TColor header = style.GetColor("headercolor", white);
    mFile = style.GetString("file", "");
    // Both divide the scroll: a style without them would end the program at the first draw.
    if (runTime < 1) {
        WriteDbg("Credits '%s': no positive \"time\"; the run takes 1 ms", mName.c_str());
        runTime = 1;
    }
    if (mFontSize < 1) {
        WriteDbg("Credits '%s': no positive \"fontsize\"; the text is 1 pt", mName.c_str());
        mFontSize = 1;
    }
    mRunTime = unsigned(runTime);
    // CreditLine puts these digits into its font tags, so they must be ready before the file is
    // read. A colour of (1, 0.5, 0, 1) gives "ff7f00ff".
    mHeaderColor = str::getFormatted("%02x%02x%02x%02x", Channel(header.r), Channel(header.g),
                                     Channel(header.b), Channel(header.a));

    str left, right, full;
    if (TFile* file = qz_open(mFile.c_str() ? mFile.c_str() : "", kFileRead)) {
        char line[kLineBuffer];
        while (qz_gets(file, line, sizeof line)) {
            size_t length = strlen(line);
            if (length > 0 && line[length - 1] == '\r') {
                // The reader ends a line at either byte: "\r\n" is one line end, not two.
                int next = qz_getc(file);
                // Another byte already belongs to the next line and goes back; a negative result
                // is the end of the file, with nothing to return.
                if (next >= 0 && next != '\n') {
                    qz_ungetc(file);
                }
            }
            if (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) {
                line[--length] = '\0';
            }
            // The first bar splits the line and later ones stay in the right part: "A|B|C" gives
            // "A" and "B|C".
            if (char* bar = strchr(line, '|')) {
                *bar = '\0';
                left += CreditLine(line, mHeaderColor);
                right += CreditLine(bar + 1, mHeaderColor);
                full += "\n";
            } else {
                // An empty line in both columns keeps them level with the full-width text.
                left += "\n";
                right += "\n";
                full += CreditLine(line, mHeaderColor);
            }
        }
        qz_close(file);
    } else {
        WriteDbg("Credits '%s': cannot read \"%s\"", mName.c_str(),
                 mFile.c_str() ? mFile.c_str() : "");
    }
    // Room after the last line, so that it scrolls out of the window.
    int height = int(GetWindowHeight());
    // A height of 600 with a font size of 16 adds 37 empty lines.
    for (int i = 0; i < height / mFontSize; ++i) {
        left += "\n";
        right += "\n";
        full += "\n";
    }
    char const* font = mFont.c_str() ? mFont.c_str() : "";
    unsigned size = unsigned(mFontSize);
    unsigned column = unsigned(std::max(0, mColumnWidth));
    // A repeated Init replaces the texts, so the old ones go before their pointers are
    // overwritten.
    for (TTextGraphic* text : {mLeftText, mRightText, mFullText}) {
        if (text) {
            TTextGraphic::Destroy(text);
        }
    }
    // The empty line in front takes up the line that Draw places above the window's top edge.
    mLeftText = TTextGraphic::Create("\n" + left, column, unsigned(height), 1, font, size,
                                     mFontColor);
    mRightText = TTextGraphic::Create("\n" + right, column, unsigned(height), 1, font, size,
                                      mFontColor);
    mFullText = TTextGraphic::Create("\n" + full, unsigned(std::max(0, mColumnGap)) + 2 * column,
                                     unsigned(height), 1, font, size, mFontColor);
    TRect bounds;
    mLeftText->GetTextBounds(&bounds, 1.0f);
    mScrollDistance = bounds.bottom / 2;
    // 0 means not started: the time between Init and the first draw does not count.
    mStartTime = 0;
    mLastAnimationTime = Now();
    StartWindowAnimation(kAnimationMs, true, true, false);
}

float TCredits::GetFirstLine() const {
    if (mStartTime == 0) {
        return 0;
    }
    unsigned elapsed = Now() - mStartTime;
    unsigned t = elapsed > mIntroPause ? (elapsed - mIntroPause) % mRunTime : 0;
    float offset = float(t) * float(mScrollDistance) / float(mRunTime);
    return offset / float(mFontSize);
}

void TCredits::Draw() {
    if (mStartTime == 0) {
        mStartTime = Now();
        // A timer that reads 0 would look like no start yet.
        if (mStartTime == 0) {
            mStartTime = 1;
        }
    }
    float line = GetFirstLine();
    if (!mLeftText || !mRightText || !mFullText) {
        return;
    }
    mLeftText->mScroll = line;
    mRightText->mScroll = line;
    mFullText->mScroll = line;
    TRenderer* renderer = TRenderer::GetInstance();
    bool began = renderer->Begin2d();
    float width = float(GetWindowWidth());
    unsigned height = GetWindowHeight();
    float top = float(-mFontSize);
    // Lines that do not fit are left out: the window's clip cuts the one coming in instead.
    unsigned shown = height + 2 * unsigned(mFontSize);
    boost::shared_ptr<TTexture> screen;
    mLeftText->Draw(TVec2(float(mColumnGap), top), shown, 1.0f, 0, 1.0f, screen);
    mRightText->Draw(TVec2(width / 2 + float(mColumnGap) / 2, top), shown, 1.0f, 0, 1.0f,
                     screen);
    mFullText->Draw(TVec2(float(mColumnGap), top), shown, 1.0f, 0, 1.0f, screen);
    mParticles.Draw(TVec3(width / 2, float(height) / 2, 1.0f));
    // Only the call that began the 2D pass ends it; a pass already open stays open for its owner.
    if (began) {
        renderer->End2d();
    }
}

bool TCredits::OnTaskAnimate() {
    unsigned now = Now();
    // The unsigned difference stays right when the timer wraps round.
    mParticles.Update(int(now - mLastAnimationTime));
    mLastAnimationTime = now;
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    return true;
}
