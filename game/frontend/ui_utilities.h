// Window look-ups by name for the screen scripts and the game's window classes: check boxes,
// texts, text-edit limits, enabling, sliding and fading, closing modal windows and loading
// more windows from a script file. No instances, no state; a name that is not found, or a
// window of the wrong kind, is ignored (false or the empty text where a value is returned).
//
// "In the top modal window" searches the top modal window at any depth; some functions then
// try the window the top modal window hangs on. "Under the root screen" searches everywhere.
#pragma once

#include "base/str.h"

class TWindow;

class UIUtilities {
public:
    UIUtilities() = delete;

    // The 18 Lua globals, in their fixed order, in the window script.
    static void RegisterUtilities();

    static bool GetChecked(str name);
    static void SetChecked(str name, bool on);
    static void CreateChild(str name, str file);
    static bool IsEnabled(str name);
    static void EnableWindow(str name, bool enable);
    static void CloseAllWindows();
    static void CloseNamedWindow(str name);
    static void CloseInfoWindows();
    static void SlideOffWindow(str name);
    static bool IsWindowOpen(str name);
    static void SlideMovingWindow(str name, bool slideIn);
    static void FadeWindow(str name, bool fadeOut);
    static bool IsWindowFading(str name);
    static void SetWindowText(str name, str text);
    static str GetWindowText(str name);
    static void SetTextEditLength(str name, int length);
    static void SetTextEditIllegals(str name, str characters);
    // Pops modal windows until the named one (or the modal window holding it) is on top.
    static void CloseWindowsUntil(str name);

    // The searches.
    static TWindow* FindInTopModal(str name);
    static TWindow* FindInTopModalOrParent(str name);
    static TWindow* FindUnderRoot(str name);
    // The longest prefix of text, at most maxBytes long, that ends on a UTF-8 character
    // boundary.
    static str CutUTF8(str text, unsigned maxBytes);
};
