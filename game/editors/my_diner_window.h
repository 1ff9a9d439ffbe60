// The player's own diner in miniature: its saved picture, or the live diner built from the
// player's choices. It rebuilds itself when the diner is announced as changed.
#pragma once

#include "levels/restaurant_window.h"
#include "ui/message.h"

class TMyDinerWindow;

// Refreshes its window when the diner changed; lets every message go on.
class TMyDinerWindowListener : public TMessageListener {
public:
    // Posted when the diner editor closes, and by scripts.
    static int const kMyDinerChanged = 1005;
    static int const kMyDinerScriptChanged = 1006;

    explicit TMyDinerWindowListener(TMyDinerWindow* window) : mWindow(window) {}
    bool OnMessage(TMessage* message) override;

private:
    TMyDinerWindow* mWindow;
};

TWindow* TMyDinerWindowDynamicCreate();

class TMyDinerWindow : public TRestaurantWindow {
public:
    // Reads the player's own diner from here on, and listens for its changes.
    TMyDinerWindow();
    ~TMyDinerWindow() override;

    static int ClassId();
    char const* GetTypeName() override { return "TMyDinerWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TRestaurantWindow::IsKindOf(id); }

    void CreateRestaurant() override;
    // Built with the diner current; the current restaurant is the same afterwards.
    void InitAssets() override;
    // "user:" + the diner's GUID, or the unknown diner's picture without one.
    str GetIconName() override;

    // Drops the preview's furniture and builds everything again.
    void Refresh();

private:
    TMyDinerWindowListener* mListener;  // adopted by the window manager
};
