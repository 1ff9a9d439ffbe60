// Stand-in until the chat window exists: TChatWindow with the one call the level intro makes,
// doing what the real one does when no moving chat window is open (nothing).
#pragma once

class TChatWindow {
public:
    static void ReleaseChatWindow() {}
};
