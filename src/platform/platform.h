// The one object through which the engine and the game reach the operating system. It owns the
// platform data and, through it, the window manager, asset manager, sound manager and string
// table; it gives access to the configuration, the millisecond timer and the task list.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/event.h"
#include "base/rect.h"
#include "base/str.h"
#include "base/task.h"

class TTexture;
class TAssetManager;
class TFontData;
class TPlatformData;
class TQzMiniVecDraw;
class TSoundManager;
class TStringTable;
class TWindowManager;

class TPlatform {
public:
    // Configuration keys shared by several parts of the engine and the game.
    static char const* const kQZGameHandle;
    static char const* const kVerboseDebug;
    static char const* const kOverlayWindowMouseEvents;
    static char const* const kAutoMergeMask;
    static char const* const kUTF8Mode;
    static char const* const kTextGraphicSpriteRender;
    static char const* const kHiscoreAnonymous;
    static char const* const kHiscoreLocalOnly;
    static char const* const kEncryptionKey;
    static char const* const kGameVersion;
    static char const* const kGameName;
    static char const* const kInstallKey;
    static char const* const kFirstPeek;
    static char const* const kComputerId;
    static char const* const kCheatMode;

    // The kinds of extended mouse event, carried in the event's parameter.
    typedef TEvent::EExtendedMouse ExtendedMouseEvents;

    // Takes ownership of the data and runs the second half of start-up.
    explicit TPlatform(TPlatformData* data);
    ~TPlatform();
    TPlatform(TPlatform const&) = delete;
    TPlatform& operator=(TPlatform const&) = delete;

    static TPlatform* GetInstance() { return mPlatform; }

    TWindowManager* GetWindowManager();
    TAssetManager* GetAssetManager();
    // Null until InitSound.
    TSoundManager* GetSoundManager();
    TStringTable* GetStringTable();
    // The process-wide cache of vector fonts; never null.
    TFontData* GetFontData();
    // The glyph rasteriser; null until the first SetDisplay.
    TQzMiniVecDraw* GetVecDraw();
    // Creates the sound manager on the first call; every call returns the result of its Init.
    bool InitSound();

    // The next event for the game's loop; never waits long (the event pump).
    void GetEvent(TEvent* event);
    // Asks for the end of the run: the next GetEvent delivers kQuit. The code is ignored.
    void Exit(int code);
    // The standard New command, which the event pump answers with an idle event.
    void CreateApplicationWindow();
    // Milliseconds since the platform data was constructed, wrapping modulo 2^32.
    unsigned Timer();
    // The next 32-bit number of the platform's generator.
    unsigned int Rand();
    void GenerateGUID(long* out);

    // The platform task list runs with context 0 on each idle pass of the event pump and
    // with context 1 in the window manager's draw pass.
    void AdoptTask(TTask* task);
    bool OrphanTask(TTask* task);
    TTaskList* GetTaskList();
    void AdoptTextureRefreshListener(TTask* task);
    bool OrphanTextureRefreshListener(TTask* task);

    // The display. The first call opens the window with its OpenGL context and draws a black
    // frame; every call sets the size and the mode and gives the renderer's clipping the
    // whole display.
    void SetDisplay(unsigned width, unsigned height, bool fullscreen);
    void GetDisplay(unsigned* width, unsigned* height, bool* fullscreen);
    // Switches between a window and full screen keeping the size; true.
    bool SetFullscreen(bool fullscreen);
    bool IsFullscreen();
    bool GetDisplayReady() { return true; }
    // The engine draws its own cursor and hides the system's while the mouse is over the
    // window's content.
    void ShowCursor(bool show);
    // Nothing happens with an empty texture or with the flag set.
    void SetCursor(boost::shared_ptr<TTexture> texture, TPoint hotSpot, bool flag);
    // The title in ISO Latin-1.
    void SetWindowTitle(str title);
    // Opens an http or https address in the user's browser; anything else is refused.
    void OpenBrowser(char const* url);
    // There is no clipboard on this platform: false, and an empty string.
    bool StringToClipboard(str text);
    str StringFromClipboard();
    bool IsForeground();
    int GetCursorMode() const;

    // The process-wide configuration: usable before the platform exists and after it is gone.
    static str GetConfig(str key, str defaultValue);
    static void SetConfig(str key, str value);
    static bool IsEnabled(str key);

private:
    static TPlatform* mPlatform;

    TPlatformData* mData;
    TTaskList mTextureRefreshListeners;
};

// The engine's entry point, called by the game's main after its configuration hook: brings
// the platform up, calls the game's main function with the platform and the command line
// (each argument after the program name followed by one blank), and tears the platform down
// when it returns. The flag is ignored on this platform.
void KorvanithExec(int argc, char** argv, void (*main)(TPlatform*, char const*),
                   bool flag = false);
