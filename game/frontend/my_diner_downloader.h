// The hooks for user-made diner content: two Lua globals and the main loop's per-pass update.
// This build downloads no content; only the return mark does something.
#pragma once

class TMyDinerDownloader {
public:
    // Nothing.
    static void GetUGCContent();
    // The session setting "launchugcrecent": "true" while a "mainmenumodal" window exists
    // anywhere under the root screen, else "false".
    static void MarkUGCReturnInfo();
    // Nothing.
    static void Update();
};
