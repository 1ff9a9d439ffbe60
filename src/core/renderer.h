// Stand-in for the renderer: the singleton that start-up creates, the statistics switch of
// the event translation and the shut-down that the platform calls at exit.
#pragma once

class TRenderer {
public:
    static TRenderer* GetInstance() {
        static TRenderer sRenderer;
        return &sRenderer;
    }
    static void ShutDown() {}
    void ToggleHUD() {}
};
