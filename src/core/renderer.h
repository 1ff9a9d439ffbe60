// Stand-in for the renderer: only the shut-down that the platform calls at exit.
#pragma once

class TRenderer {
public:
    static void ShutDown() {}
};
