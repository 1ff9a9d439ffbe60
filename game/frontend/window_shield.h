// The temporary button that a sliding or fading window carries while it moves: it lies behind
// the window's children, covers the window and swallows the clicks that reach it meanwhile.
#pragma once

class TWindow;

// The shield's name, also how a window finds it among its direct children.
extern char const* const kShieldName;

// Adds the shield unless the window already has a direct child of that name.
void AddWindowShield(TWindow* window);
// Takes the direct child of that name out and queues it for deletion; nothing without one.
void RemoveWindowShield(TWindow* window);
