#include "ui/xsell_window.h"

#include "base/debug.h"
#include "files/xml_node.h"
#include "platform/platform.h"
#include "ui/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

char const* const TXSellWindow::kDataFile = "xsell/xsell.xml";

namespace {

void Disable(TWindow* window) {
    if (window) {
        window->SetFlags(window->GetFlags() & ~unsigned(TWindow::kWindowEnabled));
    }
}

void SetText(TWindow* window, str const& text) {
    if (TText* field = TWindow::GetCast<TText>(window)) {
        field->SetText(text);
    }
}

// Moves the window so that its old top-left corner becomes its centre.
void CentreOnCorner(TWindow* window) {
    if (!window) {
        return;
    }
    TRect rect;
    window->GetWindowRect(&rect);
    // SetWindowPos places within the parent: the corner is taken there too.
    int left = rect.left;
    int top = rect.top;
    if (TWindow* parent = window->GetParent()) {
        TRect outer;
        parent->GetWindowRect(&outer);
        left -= outer.left;
        top -= outer.top;
    }
    window->SetWindowPos(left - (rect.right - rect.left) / 2, top - (rect.bottom - rect.top) / 2);
}

}  // namespace

TWindow* TXSellWindowDynamicCreate() { return new TXSellWindow(); }

int TXSellWindow::ClassId() {
    static int const sId = qzNewWindowClassId(&TXSellWindowDynamicCreate);
    return sId;
}

TXSellWindow::TXSellWindow() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (lua_State* L = script ? script->GetState() : nullptr) {
        lua_pushdirectclosure(L, this, &TXSellWindow::SetupXSell);
        lua_setglobal(L, "SetupXSell");
        lua_pushdirectclosure(L, this, &TXSellWindow::LaunchGameLink);
        lua_setglobal(L, "LaunchGameLink");
    }
}

void TXSellWindow::SetupXSell() {
    TXmlNode document;
    document.ParseFile(kDataFile);
    TXmlNode* root = document.GetChild("xsell");
    int games = 0;
    if (root) {
        str name;
        TXmlNode* child = nullptr;
        root->ResetChildren();
        while (root->GetNextChild(&name, &child)) {
            if (name != "gameinfo") {
                continue;
            }
            if (games == kMaxGames) {
                WriteDbg("XSell: \"%s\" offers more than %d games; the rest are left out",
                         kDataFile, kMaxGames);
                break;
            }
            ++games;
            mGameLinks[games - 1] = child->GetAttribute("link");
            TText* description =
                GetCast<TText>(GetChildWindow(str::getFormatted("descrip%d", games), -1));
            if (!description) {
                continue;
            }
            str text = child->GetAttribute("description");
            str linkText = child->GetAttribute("linktext");
            if (linkText.length() > 0) {
                text += " <u><font color=\"003cff\"><a id='";
                text += str::getFormatted("xsellbutton%d", games);
                text += "'>";
                text += linkText;
                text += "</a></font></u>";
            }
            description->SetText(text);
        }
        if (TXmlNode* site = root->GetChild("sitelink")) {
            mSiteLink = site->GetAttribute("link");
        } else {
            Disable(GetChildWindow("gamesite", -1));
        }
        if (TXmlNode* centre = root->GetChild("centertext")) {
            SetText(GetChildWindow("centertext1", -1), centre->GetAttribute("text1"));
            SetText(GetChildWindow("centertext2", -1), centre->GetAttribute("text2"));
        }
    } else {
        WriteDbg("XSell: no games: \"%s\" is missing or holds no \"xsell\"", kDataFile);
    }
    for (int slot = games + 1; slot <= kMaxGames; ++slot) {
        Disable(GetChildWindow(str::getFormatted("descrip%d", slot), -1));
        Disable(GetChildWindow(str::getFormatted("xsellbutton%d", slot), -1));
    }
    for (int slot = 1; slot <= kMaxGames; ++slot) {
        CentreOnCorner(GetChildWindow(str::getFormatted("xsellbutton%d", slot), -1));
    }
    for (char const* name : {"sitelogo", "korvanithlogo", "gamesite"}) {
        CentreOnCorner(GetChildWindow(name, -1));
    }
}

void TXSellWindow::LaunchGameLink(int n) {
    if (n < 0 || n > kMaxGames) {
        WriteDbg("XSell: there is no game link %d", n);
        return;
    }
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform) {
        return;
    }
    str const& link = n == 0 ? mSiteLink : mGameLinks[n - 1];
    platform->OpenBrowser(link.c_str() ? link.c_str() : "");
}
