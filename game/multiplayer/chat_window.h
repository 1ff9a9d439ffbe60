// The two-player chat window.
//
// Stand-in for the chat window of the multiplayer screens: its class identity, so that lookups
// of "mpchatwindow" can cast, the lines it is given and the release back into the game window,
// which does nothing while no chat window moves. Its window type is not registered, so no
// "mpchatwindow" exists yet and its lookups find nothing.
#pragma once

#include <vector>

#include "base/str.h"
#include "ui/window.h"

TWindow* TChatWindowDynamicCreate();

class TChatWindow : public TWindow {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TChatWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Appends a line to the chat text.
    void DoOutput(str const& line) { mLines.push_back(line); }
    std::vector<str> const& GetLines() const { return mLines; }

    // Puts a chat window moved into a screen back into the game window.
    static void ReleaseChatWindow() {}

private:
    std::vector<str> mLines;
};
