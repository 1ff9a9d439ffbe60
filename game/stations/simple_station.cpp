#include "stations/simple_station.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"
#include "levels/restaurant_settings.h"
#include "lua/lua_bind.h"
#include "lua/script.h"
#include "people/yoz.h"
#include "profile/settings.h"
#include "stations/game_lua_api.h"

namespace {

// The texts the station runs in the game's Lua state, beside each other so that they can be
// read against the hooks the restaurant's setup writes.
char const kConstructText[] =
    "stations[%d].ordinal = %d;\nstations[%d].activeAnimations = { };\n"
    "stations[%d].PlayAnim = function (self, file, anim) \n"
    "\t\tself.activeAnimations[file] = anim;\n\tend\n";
char const kClearAnimationsText[] = "stations[%d].activeAnimations = { };";
char const kLevelInitText[] =
    "local station = stations[%d];\nstation.location = {%d, %d};\nstation.active = true;\n"
    "if (not(station.OnLevelInit == nil)) then \n\tstation:OnLevelInit();\nend\n";
char const kHitText[] =
    "local station = stations[%d];\nif (not(station.OnHit == nil)) then \n"
    "\tstation:OnHit(%d, %d);\nend\n";
char const kEnterText[] =
    "local station = stations[%d];\nif (not(station.OnEnter == nil)) then \n"
    "\tstation:OnEnter(yozs[%d]);\nend\n";
char const kExitText[] =
    "local station = stations[%d];\nif (not(station.OnExit == nil)) then \n"
    "\tstation:OnExit(yozs[%d]);\nend\n";
char const kUpdateText[] =
    "local station = stations[%d];\nif (not(station.OnUpdate == nil)) then \n"
    "\tstation:OnUpdate(%d);\nend\n";
// Plain data the saved text does not hold was set after the snapshot: it goes, so that the
// table is the saved one again. Booleans and functions are never saved and stay.
char const kRestoreText[] =
    "local station = stations[%d];\nlocal tmpTable = %s;\n"
    "if (station == nil) then return; end\n"
    "for k,v in pairs(station) do\n\tlocal t = type(v);\n"
    "\tif (tmpTable[k] == nil and (t == 'number' or t == 'string' or t == 'table')) then\n"
    "\t\tstation[k] = nil;\n\tend\nend\n"
    "for k,v in pairs(tmpTable) do\n\tstation[k] = v;\nend\n";
// What a station without a table saves.
char const kEmptySave[] = "{ }";

str Folder() { return gSettings ? gSettings->GetCurrentRestaurantFolder() : str(""); }

char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

lua_State* GameState() {
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    TScript* script = api ? api->GetScript() : nullptr;
    return script ? script->GetState() : nullptr;
}

// Pushes stations[id]; false (nothing pushed) when `stations` or the entry is not a table.
bool PushStationTable(lua_State* L, int id) {
    lua_checkstack(L, 3);
    lua_getglobal(L, "stations");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushnumber(L, lua_Number(id));
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool IsEmpty(TRect const& r) { return r.right == r.left && r.bottom == r.top; }

// Lua's own text of a number when it reads back as the same double, else enough digits to.
std::string NumberText(double value) {
    if (std::isnan(value)) {
        return "(0/0)";
    }
    if (std::isinf(value)) {
        return value > 0 ? "(1/0)" : "(-1/0)";
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, value);
    if (std::strtod(buffer, nullptr) != value) {
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
    }
    return buffer;
}

// A string as Lua's "%q" writes it.
std::string Quoted(char const* text, size_t length) {
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\000";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// A string that Lua reads as a finite number; such strings are saved as written (unquoted).
bool ReadsAsNumber(lua_State* L, int index) {
    return lua_isnumber(L, index) && std::isfinite(double(lua_tonumber(L, index)));
}

bool IsLuaName(char const* text, size_t length) {
    static char const* const kReserved[] = {
        "and",  "break", "do",  "else", "elseif", "end",    "false", "for",   "function",
        "if",   "in",    "local", "nil", "not",   "or",     "repeat", "return", "then",
        "true", "until", "while"};
    if (length == 0 || std::strlen(text) != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) {
            return false;
        }
    }
    for (char const* word : kReserved) {
        if (std::strcmp(word, text) == 0) {
            return false;
        }
    }
    return true;
}

// The walk of toCompilableCode: path holds the tables being written, outermost first.
void WriteTable(lua_State* L, int index, int depth, std::vector<void const*>& path,
                std::string& out) {
    std::string const indent(size_t(depth), '\t');
    lua_checkstack(L, 4);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        int const value = lua_gettop(L);
        std::string text;
        int type = lua_type(L, value);
        if (type == LUA_TNUMBER) {
            text = NumberText(double(lua_tonumber(L, value)));
        } else if (type == LUA_TSTRING) {
            size_t length = 0;
            char const* s = lua_tolstring(L, value, &length);
            text = ReadsAsNumber(L, value) ? std::string(s, length) : Quoted(s, length);
        } else if (type == LUA_TTABLE) {
            void const* table = lua_topointer(L, value);
            bool onPath = false;
            for (void const* outer : path) {
                onPath = onPath || outer == table;
            }
            if (onPath) {
                WriteDbg("TSimpleStation: a table refers back to itself; the reference is "
                         "not saved");
            } else if (depth + 1 > TSimpleStation::kMaxSaveDepth) {
                WriteDbg("TSimpleStation: tables nest deeper than %d levels; the deeper ones "
                         "are not saved",
                         TSimpleStation::kMaxSaveDepth);
            } else {
                path.push_back(table);
                std::string inner;
                WriteTable(L, value, depth + 1, path, inner);
                path.pop_back();
                text = "{\n" + inner + "\n" + indent + "}";
            }
        }
        if (!text.empty()) {
            // A copy: lua_tolstring on the key itself would change it and break lua_next.
            lua_pushvalue(L, value - 1);
            int const key = lua_gettop(L);
            int keyType = lua_type(L, key);
            size_t length = 0;
            if (keyType == LUA_TNUMBER) {
                out += indent + "[" + NumberText(double(lua_tonumber(L, key))) + "] = " + text +
                       ";\n";
            } else if (keyType == LUA_TSTRING) {
                char const* s = lua_tolstring(L, key, &length);
                if (ReadsAsNumber(L, key)) {
                    out += indent + "[" + std::string(s, length) + "] = " + text + ";\n";
                } else if (IsLuaName(s, length)) {
                    out += indent + std::string(s, length) + " = " + text + ";\n";
                } else {
                    out += indent + "[" + Quoted(s, length) + "] = " + text + ";\n";
                }
            } else {
                WriteDbg("TSimpleStation: a key of type %s is not saved",
                         lua_typename(L, keyType));
            }
            lua_pop(L, 1);
        }
        lua_settop(L, value - 1);
    }
}

}  // namespace

TSimpleStation::TSimpleStation(int ordinal) : mOrdinal(ordinal), mFlipped(0) {
    int id = int(mStationId);
    Run(str::getFormatted(kConstructText, id, ordinal, id, id));
    mLayers[str("")] = TSprite::Create(0);
}

TSimpleStation::~TSimpleStation() {
    mAnimations.clear();
    mPlaying.clear();
    mLayers.clear();
}

void TSimpleStation::Run(str const& text) {
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    if (api && api->GetScript()) {
        api->GetScript()->DoLuaString(text, -1, 0);
    }
}

TPoint TSimpleStation::GetLocation() const {
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    TVec2 at = places ? places->GetLocation(TRestaurantSettings::kSimpleStation, mOrdinal)
                      : TVec2();
    return TPoint(int32_t(at.x), int32_t(at.y));
}

TPoint TSimpleStation::GetStandingSpot() {
    TRestaurantSettings* places = TRestaurantSettings::GetInstance();
    TVec2 at = places ? places->GetStandLocation(TRestaurantSettings::kSimpleStation, mOrdinal)
                      : TVec2();
    return TPoint(int32_t(at.x), int32_t(at.y));
}

boost::shared_ptr<TSprite> const& TSimpleStation::Layer(str const& name) {
    boost::shared_ptr<TSprite>& root = mLayers[name];
    if (!root) {
        root = TSprite::Create(0);
    }
    return root;
}

void TSimpleStation::AddToHitBox(TRect const& box) {
    if (IsEmpty(mHitBox)) {
        mHitBox = box;
    } else {
        mHitBox.Union(mHitBox, box);
    }
}

// The art carries screen positions: every sprite stands at the station's location plus its
// own offset, so that the layers draw from (0, 0) and the hit box is where the art is.
void TSimpleStation::AddImage(str file, str restaurantFile, str layer, int spriteLayer,
                              TPoint const& position) {
    str own = Folder() + restaurantFile;
    str name = TFile::Exists(own + ".png") || TFile::Exists(own + ".jpg") ? own : file;
    boost::shared_ptr<TSprite> sprite = TSprite::Create(spriteLayer, TTexture::Get(name, 0));
    TPoint at = GetLocation();
    sprite->mDrawSpec = TDrawSpec(TVec2(float(at.x + position.x), float(at.y + position.y)));
    Layer(layer)->AddChild(sprite);
    if (layer == "floor") {
        AddToHitBox(sprite->GetRect(TDrawSpec(), -1));
    }
}

void TSimpleStation::AddAnimation(str file, str restaurantFile, str layer, int spriteLayer,
                                  TPoint const& offset, bool useCenter) {
    str own = Folder() + restaurantFile;
    str name = TFile::Exists(own + ".anm") ? own : file;
    boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(spriteLayer);
    sprite->SetTexture(TAnimatedTexture::Get(name, "", ""));
    mAnimations[file] = sprite;
    boost::shared_ptr<TAnimatedTexture> texture = sprite->GetAnimatedTexture();
    TPoint d;
    TRect box;
    if (texture) {
        TPoint whole = texture->GetRegistrationPoint();
        TPoint first = texture->GetRegistrationPoint(0);
        d = TPoint(whole.x - first.x, whole.y - first.y);
        box = texture->GetBoundingBox(0);
        if (!useCenter) {
            d.x += (box.right - box.left) / 2;
            d.y += (box.bottom - box.top) / 2;
        }
    } else {
        WriteDbg("TSimpleStation: the animation \"%s\" did not load", Text(name));
    }
    TPoint at = GetLocation();
    TVec2 position(float(at.x + d.x + offset.x), float(at.y + d.y + offset.y));
    sprite->mDrawSpec = TDrawSpec(position);
    if (useCenter) {
        sprite->mDrawSpec.mFlags |= TDrawSpec::kUseCenter;
        sprite->mDrawSpec.mCenter = TVec2(0, 0);
    }
    sprite->SetCurrentFrame(0);
    Layer(layer)->AddChild(sprite);
    if (layer == "floor" && texture) {
        AddToHitBox(sprite->GetRect(TDrawSpec(), -1));
    }
}

void TSimpleStation::Init() {
    int id = int(mStationId);
    Run(str::getFormatted(kClearAnimationsText, id));
    TGameLuaAPI* api = TGameLuaAPI::GetInstance();
    for (auto& entry : mAnimations) {
        TAnimatedSprite* sprite = entry.second.get();
        sprite->NewScript();
        if (api) {
            lua_State* L = sprite->GetScript()->GetState();
            lua_checkstack(L, 2);
            lua_pushdirectclosure(L, api, &TGameLuaAPI::PlaySoundA);
            lua_setglobal(L, "PlaySound");
        }
        sprite->SetCurrentFrame(0);
        sprite->Stop();
    }
    // The animations were stopped: whatever the table asks for next starts afresh.
    mPlaying.clear();
    TPoint at = GetLocation();
    Run(str::getFormatted(kLevelInitText, id, at.x, at.y));
}

bool TSimpleStation::LayerExists(str name) const { return mLayers.count(name) != 0; }

boost::shared_ptr<TSprite> TSimpleStation::GetLayerSuperSprite(str name) const {
    auto it = mLayers.find(name);
    return it == mLayers.end() ? boost::shared_ptr<TSprite>() : it->second;
}

void TSimpleStation::Draw() {
    boost::shared_ptr<TSprite> floor = GetLayerSuperSprite("floor");
    if (floor) {
        floor->Draw(TDrawSpec(TVec2(0, 0), 1.0f, 1.0f, 0), -1);
    }
}

bool TSimpleStation::HitTest(int player, TPoint const& point, TTutorial* tutorial,
                             unsigned char* detail) {
    (void)tutorial;
    (void)detail;
    bool inside = point.x >= mHitBox.left && point.x < mHitBox.right && point.y >= mHitBox.top &&
                  point.y < mHitBox.bottom;
    Run(str::getFormatted(kHitText, int(mStationId), player, inside ? 1 : 0));
    return inside;
}

bool TSimpleStation::ArrivedAtStation(TYoz* yoz, TScoreManager* score, TTutorial* tutorial,
                                      unsigned char detail) {
    (void)score;
    (void)tutorial;
    (void)detail;
    int n = yoz ? yoz->mPlayer + 1 : 1;
    Run(str::getFormatted(kEnterText, int(mStationId), n));
    lua_State* L = GameState();
    if (!L || !PushStationTable(L, int(mStationId))) {
        return false;
    }
    lua_getfield(L, -1, "active");
    bool active = lua_isnil(L, -1) || lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return active;
}

void TSimpleStation::LeavingStation(TYoz* yoz) {
    int n = yoz ? yoz->mPlayer + 1 : 1;
    Run(str::getFormatted(kExitText, int(mStationId), n));
}

void TSimpleStation::Update(unsigned int ms) {
    Run(str::getFormatted(kUpdateText, int(mStationId), int(ms)));
    lua_State* L = GameState();
    if (!L || !PushStationTable(L, int(mStationId))) {
        return;
    }
    int const top = lua_gettop(L) - 1;
    lua_getfield(L, -1, "activeAnimations");
    if (lua_istable(L, -1)) {
        int const table = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            // Copies: converting the key in place would break the walk.
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            if (!lua_isstring(L, -2) || !lua_isstring(L, -1)) {
                lua_pop(L, 3);
                continue;
            }
            str file(lua_tostring(L, -2));
            str anim(lua_tostring(L, -1));
            lua_pop(L, 3);
            auto sprite = mAnimations.find(file);
            if (sprite == mAnimations.end() || !sprite->second) {
                continue;
            }
            auto playing = mPlaying.find(file);
            if (playing == mPlaying.end() || playing->second != anim) {
                mPlaying[file] = anim;
                sprite->second->Play(anim);
            }
        }
    }
    lua_settop(L, top);
}

str TSimpleStation::toCompilableCode(lua_State* L, int index, int depth) {
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(L) + index + 1;
    }
    std::vector<void const*> path{lua_topointer(L, index)};
    std::string out;
    WriteTable(L, index, depth, path, out);
    return str(out.data(), out.size());
}

void TSimpleStation::SaveState(TStateList& records) {
    std::string text = kEmptySave;
    lua_State* L = GameState();
    if (L && PushStationTable(L, int(mStationId))) {
        str body = toCompilableCode(L, lua_gettop(L), 1);
        text = std::string("{\n") + Text(body) + "\n}";
        lua_pop(L, 1);
    }
    SaveStateArray(records, text.c_str(), unsigned(text.size() + 1));
}

bool TSimpleStation::RestoreState(TStateCursor& at) {
    unsigned count = 0;
    char const* text = at.ReadArray<char>(&count);
    if (!text) {
        return false;
    }
    if (count == 0 || text[count - 1] != '\0') {
        WriteDbg("TSimpleStation: station %d's saved table is not a text", int(mStationId));
        return false;
    }
    Run(str::getFormatted(kRestoreText, int(mStationId), text));
    return true;
}
