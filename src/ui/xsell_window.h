// TXSellWindow (window type "XSellWindow"): the dialog that offers the maker's other games.
// Its content comes from "xsell/xsell.xml": up to seven games, each a description and a link,
// two centred lines and the address behind the site's logo. The dialog's script calls
// SetupXSell() once its children exist and wires the link buttons to LaunchGameLink(n).
#pragma once

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

TWindow* TXSellWindowDynamicCreate();

class TXSellWindow : public TWindow, public TLuaBoundObject {
public:
    static constexpr int kMaxGames = 7;
    static char const* const kDataFile;

    // Binds the Lua globals SetupXSell and LaunchGameLink to this window.
    TXSellWindow();
    ~TXSellWindow() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TXSellWindow"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;

    // Reads the data file and fills, hides and places the children.
    void SetupXSell();
    // Game n (1-7) in the browser; 0 is the site link.
    void LaunchGameLink(int n);

private:
    str mGameLinks[kMaxGames];
    str mSiteLink;
};
