// The restaurant settings' scripted stations: one TSimpleStation per "simplestation" element,
// with its pictures, animations and Lua hooks.
#include <cstring>

#include "base/debug.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "levels/restaurant_settings.h"
#include "lua/script.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"
#include "stations/simple_station.h"

namespace {

// The texts that install a hook in the station's table. A hook is called with method syntax,
// so its function takes the station's table first.
char const kDefaultHook[] = "Default%s";
// The body stands on lines of its own, so a "--" comment at its end cannot swallow the closing
// "end".
char const kHookFunction[] = "function (%s)\n%s\nend\n";
char const kInstallHook[] = "stations[%d].%s = %s\n";
// The slots are path, id, hook, module and hook again. The hook function is looked up in a Lua
// table named after the module once require has run.
char const kInstallExternalHook[] = "require('%s'); \nstations[%d].%s = %s.%s;\n";

char const kElementPrefix[] = "simplestation";
char const kDefaultAsset[] = "simplestations/%s/%s";

// Formatting with %s and the C string functions need a real pointer, so a null c_str() becomes "".
char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

str Folder() { return TRestaurantSettings::GetArtFolder(); }

int IntOr0(TXmlNode* node, char const* name) {
    str value = node->GetAttribute(name);
    return value.length() == 0 ? 0 : value.to_int();
}

// The names returned here are the ones a hook body in the data can use, so renaming one breaks
// those bodies. Any other hook gets the station's table alone.
char const* HookParameters(str const& hook) {
    if (hook == "OnEnter") {
        return "self, yoz";
    }
    if (hook == "OnUpdate") {
        return "self, elapsedTime";
    }
    return "self";
}

// "background2" is layer "background" number 2; without a digit the number is 0.
void SplitLayer(str const& text, str& name, int& number) {
    // strcspn stops at the first digit or at the terminator, so s[digit] can be read either way.
    // For "background2" it returns 10, which leaves "background" and "2".
    char const* s = Text(text);
    size_t digit = std::strcspn(s, "0123456789");
    name = str(s, digit);
    number = s[digit] ? str(s + digit).to_int() : 0;
}

struct TArt {
    str name;
    str asset;
    str layer;
    int number = 0;
    TPoint offset;
};

TArt ReadArt(TXmlNode* node, str const& type) {
    TArt art;
    art.name = node->GetAttribute("name");
    art.asset = node->GetAttribute("asset");
    // Without an asset the path comes from type and name: type "grill" and name "top" give
    // "simplestations/grill/top".
    if (art.asset.length() == 0) {
        art.asset = str::getFormatted(kDefaultAsset, Text(type), Text(art.name));
    }
    str layer = node->GetAttribute("layer");
    SplitLayer(layer.length() == 0 ? str("background") : layer, art.layer, art.number);
    art.offset = TPoint(IntOr0(node, "offsetx"), IntOr0(node, "offsety"));
    return art;
}

// The module of an external hook file: its base name without ".lua".
str ModuleName(str path) {
    // "scripts/diner/oven.lua" becomes "scripts/diner/oven", then "scripts.diner.oven", then
    // "oven". The extension has to go first, or the last dot would be the one before "lua".
    std::string s = Text(path);
    size_t lua = s.find(".lua");
    if (lua != std::string::npos) {
        s.erase(lua, 4);
    }
    for (char& c : s) {
        if (c == '/') {
            c = '.';
        }
    }
    size_t dot = s.rfind('.');
    if (dot != std::string::npos) {
        s.erase(0, dot + 1);
    }
    return str(s.data(), s.size());
}

// The code that installs one "luascript" element's hook; empty when it has no hook.
str HookCode(TXmlNode* node, int id) {
    // The function comes from the first source present: the element's own text, then its child
    // elements, then the external file.
    str hook = node->GetAttribute("hook");
    if (hook.length() == 0) {
        WriteDbg("Restaurant settings: a scripted station's \"luascript\" has no hook; skipped");
        return str();
    }
    char const* parameters = HookParameters(hook);
    // Stays in place when there are children but none has text: hook "OnEnter" is then set to the
    // Lua name DefaultOnEnter.
    str function = str::getFormatted(kDefaultHook, Text(hook));
    str text = node->GetContent();
    if (text.length() > 0) {
        function = str::getFormatted(kHookFunction, parameters, Text(text));
        return str::getFormatted(kInstallHook, id, Text(hook), Text(function));
    }
    if (node->HasChildren()) {
        node->ResetChildren();
        str name;
        TXmlNode* child = nullptr;
        // Each child with text replaces the function built so far, so the last one wins; the texts
        // are not joined.
        while (node->GetNextChild(&name, &child)) {
            str line = child->GetContent();
            if (line.length() > 0) {
                function = str::getFormatted(kHookFunction, parameters, Text(line));
            }
        }
        return str::getFormatted(kInstallHook, id, Text(hook), Text(function));
    }
    str external = node->GetAttribute("external");
    // A file in the restaurant's art folder takes precedence; if there is none, the external path
    // is used as written.
    str path = str::getFormatted("%s%s", Text(Folder()), Text(external));
    if (!TFile::Exists(path)) {
        path = external;
    }
    return str::getFormatted(kInstallExternalHook, Text(path), id, Text(hook),
                             Text(ModuleName(path)), Text(hook));
}

}  // namespace

void TRestaurantSettings::CreateSimpleStations(std::list<TSimpleStation*>& stations) {
    TXmlNode* top = Top();
    if (!top) {
        return;
    }
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    size_t const prefix = std::strlen(kElementPrefix);
    // The node keeps the position of the walk itself, so it is rewound before each pass.
    top->ResetChildren();
    str kind;
    TXmlNode* node = nullptr;
    while (top->GetNextChild(&kind, &node)) {
        // This compares the prefix alone, so "simplestation3" matches and the "3" behind it
        // becomes the ordinal.
        if (std::strncmp(Text(kind), kElementPrefix, prefix) != 0) {
            continue;
        }
        int ordinal = str(Text(kind) + prefix).to_int();
        str type = node->GetAttribute("type");
        if (type.length() == 0) {
            WriteDbg("Restaurant settings: \"%s\" has no type; no station", Text(kind));
            continue;
        }
        TSimpleStation* station = new TSimpleStation(ordinal);
        station->mFlipped = node->GetAttribute("flipped").to_int() != 0 ? 1 : 0;
        str name;
        TXmlNode* child = nullptr;
        node->ResetChildren();
        // Three passes over the same children put images first, animations second and hooks last,
        // whatever their order in the data.
        while (node->GetNextChild(&name, &child)) {
            if (name == "image") {
                TArt art = ReadArt(child, type);
                station->AddImage(art.name, art.asset, art.layer, art.number, art.offset);
            }
        }
        node->ResetChildren();
        while (node->GetNextChild(&name, &child)) {
            if (name == "anim") {
                TArt art = ReadArt(child, type);
                str center = child->GetAttribute("usecenter");
                // A missing usecenter counts as true; any other text than "true" turns it off.
                station->AddAnimation(art.name, art.asset, art.layer, art.number, art.offset,
                                      center.length() == 0 || center == "true");
            }
        }
        node->ResetChildren();
        while (node->GetNextChild(&name, &child)) {
            if (name != "luascript") {
                continue;
            }
            str code = HookCode(child, int(station->GetStationId()));
            // Without the Lua API or its script the hooks are dropped, but the station is still
            // created and listed.
            if (code.length() > 0 && api && api->GetScript()) {
                api->GetScript()->DoLuaString(code, -1, 0);
            }
        }
        // The list now holds the pointer, and nothing here deletes it. Init comes last, when
        // pictures, animations and hooks are in place.
        stations.push_back(station);
        station->Init();
    }
}
