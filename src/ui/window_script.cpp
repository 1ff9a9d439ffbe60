/*
 * Puts the window system into a Lua state: it registers the C++ functions that scripts call,
 * generates a Lua constructor for each window type and carries messages between the window manager
 * and the script's coroutine. CreateCustomWindow makes a window from a constructor's table, adopts
 * it into the current window and pushes it on mWindowStack, so what follows acts inside it until
 * PopWindow. HandleGetMessage suspends the coroutine; OnMessage resumes it with a message, or
 * queues the message in Lua globals when no coroutine is active. Values that arrive on a
 * coroutine's stack are moved to mState, the main thread, before a lasting handle is made of them.
 */
#include "ui/window_script.h"

#include <algorithm>
#include <cctype>

#include "base/debug.h"
#include "embedded/ui/screen_init.lua.h"
#include "files/string_table.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "lua/lua_object_wrapper.h"
#include "lua/lua_table.h"
#include "platform/platform.h"
#include "ui/button.h"
#include "ui/flash_host.h"
#include "ui/image.h"
#include "ui/layered_window.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/screen.h"
#include "ui/slider.h"
#include "ui/text.h"
#include "ui/text_edit.h"
#include "ui/window.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// Enqueue stores a value in the temporary global and runs one of these texts, which appends it to
// the queue table. Setting the global to nil afterwards leaves the queue as the holder of the
// value.
char const kQueueMessage[] = "table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;";
char const kQueueCommand[] = "table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;";

// The engine reads and writes its globals raw, so a metatable on the globals never runs here.
void PushGlobal(lua_State* L, char const* name) {
    // Makes room for the name and for the value that replaces it; a global that does not exist
    // leaves nil, so one value is pushed either way.
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Sets the global to the value on top of the stack, which is popped.
void SetGlobal(lua_State* L, char const* name) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name);
    // lua_rawset wants the key below the value, so the name just pushed is moved under it.
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// A str may give a null pointer, which neither a %s format nor the loader's text argument may
// receive.
char const* Text(str const& s) { return s.c_str() ? s.c_str() : ""; }

// Names that can stand as a Lua function name in the constructor's text.
bool IsLuaName(str const& name) {
    char const* p = Text(name);
    // An empty name fails here, since its first character is the terminating zero. "Slider2"
    // passes, "2Slider" and "My-Window" do not. The casts matter because isalpha and isalnum are
    // undefined for negative char values.
    if (!(std::isalpha(static_cast<unsigned char>(*p)) || *p == '_')) {
        return false;
    }
    for (; *p; ++p) {
        if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) {
            return false;
        }
    }
    return true;
}

// The window itself when named so, else the first match below it, front children first,
// without going into modal windows: those are the layers above it, searched on their own.
TWindow* FindInLayer(TWindow* window, str const& name) {
    if (window->GetName() == name) {
        return window;
    }
    for (TWindow* child : window->GetChildren()) {
        if (child->GetFlags() & TWindow::kWindowModal) {
            continue;
        }
        if (TWindow* found = FindInLayer(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Searches downwards and compares addresses only, so the window asked about is never dereferenced
// and may have been deleted already. PostFromLua depends on that.
bool Holds(TWindow* root, TWindow* window) {
    if (root == window) {
        return true;
    }
    for (TWindow* child : root->GetChildren()) {
        if (Holds(child, window)) {
            return true;
        }
    }
    return false;
}

// Walks up from the window, so unlike Holds it needs a window that still exists. A window counts
// as below itself.
bool IsBelow(TWindow* window, TWindow* ancestor) {
    for (; window; window = window->GetParent()) {
        if (window == ancestor) {
            return true;
        }
    }
    return false;
}

// Values above the signed range stop at its maximum: 0x80000000 becomes 0x7FFFFFFF instead of a
// negative edge.
int32_t ToSigned(uint32_t value) { return value > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(value); }

TWindowManager* Manager() { return TWindowManager::GetInstance(); }

}  // namespace

TMessage* CreateNamedMessage(int type, str name) { return new TMessage(type, name, nullptr); }

TWindowScript::TWindowScript(lua_State* state)
    : TScript(state), mWaitState(kWaitCreated), mStringTableEnabled(false), mMovie(nullptr) {
    // The functions and window types come first, so that the embedded Lua code run last finds
    // them.
    RegisterFunctionsAndTypes();
    qzLuaRegisterMessageMetatable(mState);
    RunWindowLanguage();
}

TWindowScript::~TWindowScript() {
    StopMovie();
    // The messages Lua no longer refers to go now; closing the state takes the rest.
    CollectGarbage();
    mWindowStack.clear();
}

// Several functions have another name in Lua than here: SetFocus is RealSetFocus, SelectLayer is
// DoSelectLayer, CreateCustomWindow is GenericCreate and LookupString is _GetString. Renaming one
// on the Lua side breaks the scripts that call it.
void TWindowScript::RegisterFunctionsAndTypes() {
    lua_State* L = mState;
    // Takes the closure that the preceding push left on the stack, so each push needs its own call
    // and the stack ends level.
    auto global = [L](char const* name) { SetGlobal(L, name); };

    lua_pushdirectclosure(L, this, &TWindowScript::PostChildCreate);
    global("PostCreate");
    lua_pushdirectclosure(L, this, &TWindowScript::GetLabel);
    global("GetLabel");
    lua_pushdirectclosure(L, this, &TWindowScript::RegisterHotkey);
    global("_RegisterHotkey");
    lua_pushdirectclosure(L, this, &TWindowScript::SetLabel);
    global("SetLabel");
    lua_pushdirectclosure(L, this, &TWindowScript::TagHotKey);
    global("TagHotKey");
    lua_pushdirectclosure(L, this, &TWindowScript::SetBitmap);
    global("_SetBitmap");
    lua_pushdirectclosure(L, this, &TWindowScript::SetPosition);
    global("SetPosition");
    lua_pushdirectclosure(L, this, &TWindowScript::SetCommand);
    global("SetCommand");
    lua_pushdirectclosure(L, this, &TWindowScript::StripKeyFromLabel);
    global("StripKeyFromLabel");
    lua_pushdirectclosure(L, this, &TWindowScript::SetWindowName);
    global("SetWindowName");
    lua_pushdirectclosure(L, this, &TWindowScript::FillRect);
    global("FillRect");
    lua_pushdirectclosure(L, this, &TWindowScript::GetTimer);
    global("GetTimer");
    lua_pushdirectclosure(L, &TPlatform::GetConfig);
    global("GetConfig");
    lua_pushdirectclosure(L, &TPlatform::IsEnabled);
    global("IsEnabled");
    lua_pushdirectclosure(L, this, &TWindowScript::SelectLayer);
    global("DoSelectLayer");
    lua_pushdirectclosure(L, this, &TWindowScript::EnableWindow);
    global("EnableWindow");
    lua_pushdirectclosure(L, this, &TWindowScript::GetButtonToggleState);
    global("GetButtonToggleState");
    lua_pushdirectclosure(L, this, &TWindowScript::SetButtonToggleState);
    global("SetButtonToggleState");
    lua_pushdirectclosure(L, this, &TWindowScript::PopWindow);
    global("PopWindow");
    lua_pushdirectclosure(L, this, &TWindowScript::SetFocus);
    global("RealSetFocus");
    lua_pushdirectclosure(L, this, &TWindowScript::StringToClipboard);
    global("StringToClipboard");
    lua_pushdirectclosure(L, this, &TWindowScript::UpdateWindow);
    global("UpdateWindow");
    lua_pushdirectclosure(L, this, &TWindowScript::PushModal);
    global("PushModal");
    lua_pushdirectclosure(L, this, &TWindowScript::ClearModalChildren);
    global("ClearModalChildren");
    lua_pushdirectclosure(L, this, &TWindowScript::GetWindowDepth);
    global("GetWindowDepth");
    lua_pushdirectclosure(L, this, &TWindowScript::DoPopModal);
    global("DoPopModal");
    lua_pushdirectclosure(L, this, &TWindowScript::HandleGetMessage);
    global("HandleGetMessage");
    lua_pushdirectclosure(L, this, &TWindowScript::CreateCustomWindow);
    global("GenericCreate");
    lua_pushdirectclosure(L, &CreateNamedMessage);
    global("CreateNamedMessage");
    lua_pushdirectclosure(L, this, &TWindowScript::CreateCloseMessage);
    global("CreateCloseMessage");
    lua_pushdirectclosure(L, this, &TWindowScript::PostWindowMessage);
    global("PostMessage");
    lua_pushdirectclosure(L, this, &TWindowScript::PostWindowMessageToParent);
    global("PostMessageToParent");
    lua_pushdirectclosure(L, this, &TWindowScript::LookupString);
    global("_GetString");
    lua_pushdirectclosure(L, this, &TWindowScript::StartMovie);
    global("StartMovie");
    lua_pushdirectclosure(L, this, &TWindowScript::IsMoviePlaying);
    global("IsMoviePlaying");
    lua_pushdirectclosure(L, this, &TWindowScript::StopMovie);
    global("StopMovie");
    lua_pushdirectclosure(L, this, &TWindowScript::ImageLoaded);
    global("ImageLoaded");
    lua_pushdirectclosure(L, this, &TWindowScript::DestroyWindow);
    global("DestroyWindow");
    lua_pushdirectclosure(L, this, &TWindowScript::FitToChildren);
    global("DoFitToChildren");

    // The generated constructors look up Creating and DoWindow when they are called, not when they
    // are defined, so they can be made before the window language is loaded.
    AddWindowType("Slider", TSlider::ClassId());
    AddWindowType("Bitmap", TImage::ClassId());
    AddWindowType("Button", TButton::ClassId());
    AddWindowType("Text", TText::ClassId());
    AddWindowType("TextEdit", TTextEdit::ClassId());
    AddWindowType("Window", TWindow::ClassId());
}

void TWindowScript::RunWindowLanguage() {
    lua_State* L = mState;
    int top = lua_gettop(L);
    // Whether loading or running fails, the error message is on top of the stack. It is logged and
    // construction goes on; lua_settop then removes whatever was left.
    if (luaL_loadbuffer(L, kEmbedded_screen_init, sizeof kEmbedded_screen_init - 1,
                        "gScreenInit") != 0 ||
        RunFunction(0, 0) != 0) {
        char const* error = lua_tostring(L, -1);
        WriteDbg("The window language failed to load: %s", error ? error : "(no message)");
    }
    lua_settop(L, top);
}

void TWindowScript::AddWindowType(str name, int factory) {
    // The name is pasted unescaped into Lua source below, where a quote or a space would change
    // the meaning of the text.
    if (!IsLuaName(name)) {
        WriteDbg("AddWindowType: '%s' cannot name a Lua function; not registered", Text(name));
        return;
    }
    char const* n = Text(name);
    // For "Button" this defines Button(table), which calls Creating, stores 'Button' in
    // table.typename and returns a function that calls DoWindow later. CreateCustomWindow reads
    // the typename back to find the factory.
    RunText(str::getFormatted("function %s( table )\tCreating( '%s', table );\t"
                              "table.typename='%s';\n\treturn function() DoWindow( table ) "
                              "end end;",
                              n, n, n));
    // Registering a name again replaces its factory.
    mWindowTypes[name] = factory;
}

// 0 stands for an unknown type, which CreateCustomWindow also treats as missing.
int TWindowScript::GetWindowType(str name) const {
    auto found = mWindowTypes.find(name);
    return found == mWindowTypes.end() ? 0 : found->second;
}

// Drops the windows under construction in the previous modal window and starts again with this
// one. The manager passes null when its stack is empty; there is then no current window, and
// InitWindow refuses to build.
void TWindowScript::NewModalWindow(TWindow* window) {
    mWindowStack.clear();
    mWindowStack.push_back(window);
}

void TWindowScript::PushWindow(TWindow* window) { mWindowStack.push_back(window); }

void TWindowScript::PopWindow() {
    // The last entry stays, so surplus pops from a script cannot remove the base window that new
    // windows attach to.
    if (mWindowStack.size() > 1) {
        mWindowStack.pop_back();
    }
}

TWindow* TWindowScript::GetCurrentWindow() const {
    return mWindowStack.empty() ? nullptr : mWindowStack.back();
}

TModalWindow* TWindowScript::TopModal() {
    TWindowManager* manager = Manager();
    return manager ? TWindow::GetCast<TModalWindow>(manager->GetTopModalWindow()) : nullptr;
}

// Used by functions that name a window anywhere in the top modal window, whichever window is being
// built at the time.
TWindow* TWindowScript::FindInTopModal(str const& name) {
    TWindow* top = TopModal();
    return top ? top->GetChildWindow(name, -1) : nullptr;
}

// Searches below the window under construction instead, so the same name can give another result
// than FindInTopModal.
TWindow* TWindowScript::FindInCurrent(str const& name) {
    TWindow* current = GetCurrentWindow();
    return current ? current->GetChildWindow(name, -1) : nullptr;
}

// Removes the window and its descendants from the construction stack. It follows parent links, so
// it must run before any of them is deleted.
void TWindowScript::ForgetWindowsBelow(TWindow* window) {
    mWindowStack.erase(std::remove_if(mWindowStack.begin(), mWindowStack.end(),
                                      [window](TWindow* w) { return IsBelow(w, window); }),
                       mWindowStack.end());
}

bool TWindowScript::InitWindow(TWindow* window) {
    lua_checkstack(mState, 1);
    // TLuaTable is built from the value on top of the stack; the copy is for it, so the caller's
    // table is not used up.
    lua_pushvalue(mState, -1);
    TLuaTable table(mState);
    return InitWindow(window, &table);
}

// On false the window still belongs to the caller, which has to delete it; on success its parent
// has it and it is the current window.
bool TWindowScript::InitWindow(TWindow* window, TLuaTable* table) {
    TWindow* parent = GetCurrentWindow();
    if (!window || !parent || !parent->AdoptChild(window, true)) {
        return false;
    }
    // Init comes after adoption, so the window can consult its parent while it reads its style.
    TWindowStyle style(table);
    window->Init(style);
    // From here on, windows made by the table's entries become children of this one.
    PushWindow(window);
    // Publishes the size that Init settled, so the Lua code that builds the children can lay them
    // out by it.
    RunText(str::getFormatted("gDialogWidth = %d; gDialogHeight= %d ;",
                              int(window->GetWindowWidth()), int(window->GetWindowHeight())));
    return true;
}

// Takes the constructor's table as its first argument and returns nothing to Lua. Success or
// failure, one entry is pushed on the window stack, which keeps the script's matching PopWindow
// balanced.
int TWindowScript::CreateCustomWindow(lua_State* L) {
    // Anchored on the main thread: handles that windows keep from their style must not
    // depend on the coroutine, which dies with a script error.
    lua_checkstack(L, 1);
    lua_pushvalue(L, 1);
    if (L != mState) {
        lua_xmove(L, mState, 1);
    }
    TLuaTable* table = new TLuaTable(mState);
    str typeName;
    {
        TWindowStyle style(table);
        typeName = style.GetString("typename", str());
    }
    // Looking up an unknown name stores a 0 under it, which GetWindowType reports like a missing
    // entry.
    int factory = mWindowTypes[typeName];
    TWindow* parent = GetCurrentWindow();
    bool made = false;
    if (!factory) {
        WriteDbg("GenericCreate: no window type '%s'", Text(typeName));
    } else if (!parent) {
        WriteDbg("GenericCreate: no current window to hold a '%s'", Text(typeName));
    } else if (TWindow* window = TWindow::CreateFromId(factory)) {
        made = InitWindow(window, table);
        if (!made) {
            // A refused window belongs to nobody.
            WriteDbg("GenericCreate: a '%s' was refused by its parent", Text(typeName));
            delete window;
        }
    }
    if (!made) {
        // The table's own entries and its closing PopWindow then act on no window, instead
        // of renaming and filling the parent and popping it.
        PushWindow(nullptr);
    }
    delete table;
    return 0;
}

// Called once the children of the current window exist, so the window can finish what depends on
// them. The string argument is not used.
void TWindowScript::PostChildCreate(TLuaTable* table, str) {
    TWindow* current = GetCurrentWindow();
    if (!current || !table) {
        return;
    }
    lua_State* from = table->GetState();
    table->Push();
    // The table may live on a coroutine's stack; it is moved so that handles taken from the style
    // belong to the main thread.
    if (from != mState) {
        lua_xmove(from, mState, 1);
    }
    TLuaTable own(mState);
    TWindowStyle style(&own);
    current->PostChildrenInit(style);
}

// A failed lookup gives a text that shows the mistake on screen: asking for a missing "score"
// returns "score_is_not_found". Without a top modal window the result is an empty str.
str TWindowScript::GetLabel(str name) {
    TWindow* top = TopModal();
    if (!top) {
        return str();
    }
    TWindow* found = top->GetChildWindow(name, -1);
    if (!found) {
        return name + "_is_not_found";
    }
    if (TText* text = TWindow::GetCast<TText>(found)) {
        return text->GetText();
    }
    if (TButton* button = TWindow::GetCast<TButton>(found)) {
        return button->GetLabel();
    }
    return name + "_is_not_a_TText_window_or_TButton";
}

void TWindowScript::RegisterHotkey(str hotkey, str buttonName) {
    TModalWindow* top = TopModal();
    if (hotkey.length() > 0 && top) {
        top->AddHotkey(hotkey, buttonName);
    }
}

// A name that matches nothing, or a window that is neither text nor button, is ignored.
void TWindowScript::SetLabel(str name, str text) {
    TWindow* found = FindInTopModal(name);
    if (TText* window = TWindow::GetCast<TText>(found)) {
        window->SetText(text);
    } else if (TButton* button = TWindow::GetCast<TButton>(found)) {
        button->SetLabel(text);
    }
}

// Underlines the first occurrence of the hotkey's last character, ignoring case: "@V" with "Save"
// finds index 2 and gives "Sa<u>v</u>e", in the label's own case. A label without that character
// comes back unchanged. The third argument is not used.
str TWindowScript::TagHotKey(str hotkey, str label, str) {
    unsigned length = hotkey.length();
    if (length == 0) {
        return label;
    }
    char key = hotkey[length - 1];
    int at = label.find(key, str::kIgnoreCase);
    if (at < 0) {
        return label;
    }
    unsigned p = unsigned(at);
    return label.substr(0, int(p)) + "<u>" + label.substr(p, 1) + "</u>" + label.substr(p + 1);
}

void TWindowScript::SetBitmap(str name, str texture, float scale) {
    if (TImage* image = TWindow::GetCast<TImage>(FindInTopModal(name))) {
        image->SetTexture(TTexture::Get(texture, 0), scale);
    }
}

void TWindowScript::SetPosition(str name, int x, int y) {
    TWindow* window = FindInTopModal(name);
    if (!window) {
        return;
    }
    int width = int(window->GetWindowWidth());
    int height = int(window->GetWindowHeight());
    // FixSize gets pointers to the size as well, but only the position is applied afterwards, so
    // the window keeps its size.
    window->FixSize(&x, &width, &TWindow::GetWindowWidth, false, false, false);
    window->FixSize(&y, &height, &TWindow::GetWindowHeight, false, false, false);
    window->SetWindowPos(x, y);
}

// Works on the raw Lua stack, with the button's name first and the function second, because the
// function has to be moved to the main thread before it is kept.
int TWindowScript::SetCommand(lua_State* L) {
    char const* name = lua_tostring(L, 1);
    str buttonName = name ? str(name) : str();
    lua_checkstack(L, 1);
    lua_pushvalue(L, 2);
    if (L != mState) {
        lua_xmove(L, mState, 1);
    }
    TLuaFunction* function = new TLuaFunction(mState);
    if (TButton* button = TWindow::GetCast<TButton>(FindInTopModal(buttonName))) {
        // The action takes over the function handle; when no button has that name the handle is
        // deleted here.
        button->SetCommand(new TButton::LuaAction(function));
    } else {
        delete function;
    }
    return 0;
}

// Cuts the first '&' out of a label and makes the character after it the hotkey: "Sa&ve" gives
// "Save" and "@v". Without a mark the label is unchanged and the hotkey is empty.
void TWindowScript::SplitHotkey(str label, str* stripped, str* hotkey) {
    *hotkey = str();
    int mark = label.find('&');
    if (mark < 0) {
        *stripped = label;
        return;
    }
    unsigned char next = static_cast<unsigned char>(label[unsigned(mark) + 1]);
    // Bytes from 0xC0 up start a multi-byte character in UTF-8, which one char cannot hold, so
    // such a label gets no hotkey. Neither does one that ends in the mark. The mark is removed in
    // both cases.
    if (next != 0 && next < 0xC0) {
        *hotkey = str("@") + char(next);
    }
    label.erase(unsigned(mark), 1);
    *stripped = label;
}

int TWindowScript::StripKeyFromLabel(lua_State* L) {
    // Reads the last argument; a missing or non-string value counts as an empty label.
    char const* text = lua_gettop(L) > 0 ? lua_tostring(L, -1) : nullptr;
    str label, hotkey;
    SplitHotkey(text ? str(text) : str(), &label, &hotkey);
    lua_checkstack(L, 2);
    lua_pushstring(L, Text(label));
    lua_pushstring(L, Text(hotkey));
    // Lua receives two results, the label first and then the hotkey.
    return 2;
}

void TWindowScript::SetWindowName(str name) {
    if (TWindow* current = GetCurrentWindow()) {
        current->SetName(name);
    }
}

// Fills a rectangle given in screen coordinates, limited to the screen. Missing tables or entries
// count as 0.
void TWindowScript::FillRect(TLuaTable* rect, TLuaTable* color) {
    uint32_t edges[4] = {0, 0, 0, 0};
    float parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (rect) {
            edges[i] = qzLuaNumberTo<uint32_t>(rect->GetNumber(i + 1, 0));
        }
        if (color) {
            parts[i] = static_cast<float>(color->GetNumber(i + 1, 0));
        }
    }
    // Puts the edges in order, so corners may come in any sequence: {30, 10, 10, 40} becomes left
    // 10, top 10, right 30, bottom 40.
    TURect area(std::min(edges[0], edges[2]), std::min(edges[1], edges[3]),
                std::max(edges[0], edges[2]), std::max(edges[1], edges[3]));
    area.Check();
    TWindowManager* manager = Manager();
    TScreen* screen = manager ? manager->GetScreen() : nullptr;
    if (!screen) {
        return;
    }
    TRect screenRect;
    screen->GetWindowRect(&screenRect);
    TRect clipped;
    // The window rectangle is signed, so the unsigned edges are converted, with a clamp, before
    // the two are intersected.
    clipped.Intersect(TRect(ToSigned(area.left), ToSigned(area.top), ToSigned(area.right),
                            ToSigned(area.bottom)),
                      screenRect);
    // Negative edges become 0 before the cast; -5 would otherwise turn into a huge unsigned
    // coordinate.
    TURect clip(unsigned(std::max(clipped.left, 0)), unsigned(std::max(clipped.top, 0)),
                unsigned(std::max(clipped.right, 0)), unsigned(std::max(clipped.bottom, 0)));
    TRenderer* renderer = TRenderer::GetInstance();
    // Each push needs the pop below, or later drawing would stay limited to this rectangle.
    renderer->PushClippingRectangle(clip);
    renderer->FillRect(clip, TColor(parts[0], parts[1], parts[2], parts[3]),
                       boost::shared_ptr<TTexture>());
    renderer->PopClippingRectangle();
}

unsigned TWindowScript::GetTimer() {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->Timer() : 0;
}

void TWindowScript::SelectLayer(int layer) {
    if (TLayeredWindow* layered = TWindow::GetCast<TLayeredWindow>(GetCurrentWindow())) {
        layered->SetCurrentLayer(layer);
    }
}

// Looks in the top modal window first and then in the layers beneath it, so the uppermost window
// of that name is changed. Returns false when no layer has it.
bool TWindowScript::EnableWindow(str name, bool on) {
    TWindow* found = nullptr;
    for (TWindow* layer = TopModal(); layer && !found; layer = layer->GetParent()) {
        found = FindInLayer(layer, name);
    }
    if (!found) {
        return false;
    }
    unsigned flags = found->GetFlags();
    found->SetFlags(on ? flags | TWindow::kWindowEnabled : flags & ~TWindow::kWindowEnabled);
    if (!on) {
        // So that it drops a hover state.
        if (TButton* button = TWindow::GetCast<TButton>(found)) {
            button->OnMouseLeave();
        }
    }
    if (TWindowManager* manager = Manager()) {
        // Changing the flags does not request a frame here, so the new look needs this call.
        manager->InvalidateScreen();
    }
    return true;
}

// The first window with the name decides: if it is not a button the answer is false, and lower
// layers are not asked.
bool TWindowScript::GetButtonToggleState(str name) {
    for (TWindow* layer = TopModal(); layer; layer = layer->GetParent()) {
        if (TWindow* found = FindInLayer(layer, name)) {
            TButton* button = TWindow::GetCast<TButton>(found);
            return button && button->IsOn();
        }
    }
    return false;
}

// Unlike the getter this does not stop at the first match; a button of that name is set in each
// layer where the search finds one.
void TWindowScript::SetButtonToggleState(str name, bool on) {
    for (TWindow* layer = TopModal(); layer; layer = layer->GetParent()) {
        if (TButton* button = TWindow::GetCast<TButton>(FindInLayer(layer, name))) {
            button->SetOn(on);
        }
    }
}

void TWindowScript::SetFocus(str name) {
    TWindowManager* manager = Manager();
    if (!manager || !GetCurrentWindow()) {
        return;
    }
    // A name that is not found clears the focus; keys then go to the top modal window.
    manager->SetFocus(FindInCurrent(name));
}

bool TWindowScript::StringToClipboard(str text) {
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->StringToClipboard(text) : false;
}

void TWindowScript::UpdateWindow() {
    if (TWindowManager* manager = Manager()) {
        manager->InvalidateScreen();
    }
}

// The returned id can be handed to DoPopModal, which accepts it as well as the name and so can
// tell equally named windows apart. The push also makes the new window the script's current one.
str TWindowScript::PushModal(str name) {
    TWindowManager* manager = Manager();
    if (!manager) {
        WriteDbg("PushModal: there is no window manager");
        return str();
    }
    TModalWindow* modal = new TModalWindow();
    modal->SetName(name);
    manager->PushModal(modal);
    return modal->GetIdText();
}

void TWindowScript::ClearModalChildren() {
    TModalWindow* top = TopModal();
    TWindowManager* manager = Manager();
    if (!top || !manager) {
        return;
    }
    // Keep the top itself; the windows built inside it go.
    mWindowStack.erase(std::remove_if(mWindowStack.begin(), mWindowStack.end(),
                                      [top](TWindow* w) { return w != top && IsBelow(w, top); }),
                       mWindowStack.end());
    top->DestroyTasks();
    top->DestroyAllChildren();
    top->SetWindowSize(0, 0);
    top->SetWindowPos(0, 0);
}

// Counts the top modal window and its ancestors: a dialog directly over the screen gives 2.
int TWindowScript::GetWindowDepth() {
    int depth = 0;
    for (TWindow* window = TopModal(); window; window = window->GetParent()) {
        ++depth;
    }
    return depth;
}

void TWindowScript::DoPopModal(str nameOrId) {
    if (TWindowManager* manager = Manager()) {
        manager->PopModal(nameOrId);
    }
}

// Suspends the calling script until OnMessage resumes it; the values given to that resume, a
// message and perhaps a command, become the results of this call in Lua. One argument limits the
// wait through SetDelay, none pauses the task.
int TWindowScript::HandleGetMessage(lua_State* L) {
    // Outside a coroutine lua_yield would raise an error, so the call is logged and returns
    // nothing.
    if (!qzLuaCanYield(L)) {
        WriteDbg("HandleGetMessage: only a script running in the window script's coroutine "
                 "can wait");
        return 0;
    }
    int arguments = lua_gettop(L);
    if (arguments == 1) {
        SetDelay(qzLuaNumberTo<unsigned>(lua_tonumber(L, 1)), false, true, false);
    } else if (arguments == 0) {
        Pause();
    }
    // OnMessage resumes the coroutine only in this state; a script suspended for another reason is
    // left alone.
    mWaitState = kWaitForMessage;
    PushGlobal(L, "gYieldResult");
    return lua_yield(L, 1);
}

TMessage* TWindowScript::CreateCloseMessage() {
    TWindow* current = GetCurrentWindow();
    return new TMessage(TMessage::kCloseWindow, current ? current->GetIdText() : str(), nullptr);
}

// Posts the message on top of the Lua stack inside a wrapper that refers to the Lua value. The
// checks come first, so nothing has been allocated when the call is refused.
int TWindowScript::PostFromLua(lua_State* L, bool toParent) {
    if (lua_gettop(L) == 0 || !qzLuaToMessage(L, -1)) {
        WriteDbg("%s: the value is not a message",
                 toParent ? "PostMessageToParent" : "PostMessage");
        return 0;
    }
    TWindowManager* manager = Manager();
    if (!manager) {
        return 0;
    }
    lua_checkstack(L, 1);
    // A copy is moved to the main thread, because the wrapper may outlive the coroutine that
    // posted it.
    lua_pushvalue(L, -1);
    if (L != mState) {
        lua_xmove(L, mState, 1);
    }
    auto* wrapper = new TLuaMessageWrapper(mState);
    TWindow* top = manager->GetTopModalWindow();
    if (toParent) {
        // Without a parent the target is null, and the message takes the route through listeners
        // and focus.
        wrapper->mTarget = top ? top->GetParent() : nullptr;
    } else if (wrapper->mTarget) {
        // A message Lua kept may name a window that is gone since; only a window still in
        // the tree is a target.
        TWindow* root = top;
        while (root && root->GetParent()) {
            root = root->GetParent();
        }
        // Compares addresses below the root without touching the target, which may be gone. A
        // message whose target is no longer found is still posted, but untargeted.
        if (!root || !Holds(root, wrapper->mTarget)) {
            wrapper->mTarget = nullptr;
        }
    }
    manager->PostWindowMessage(wrapper);
    return 0;
}

int TWindowScript::PostWindowMessage(lua_State* L) { return PostFromLua(L, false); }

int TWindowScript::PostWindowMessageToParent(lua_State* L) { return PostFromLua(L, true); }

str TWindowScript::LookupString(str id, str p1, str p2, str p3, str p4, str p5) {
    // A leading '#' marks literal text: "#Hello" returns "Hello" without a lookup or parameters.
    if (id.length() > 0 && id[0] == '#') {
        return id.substr(1);
    }
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(id, p1, p2, p3, p4, p5) : str();
}

bool TWindowScript::StartMovie(str name, bool translate, bool allowInput) {
    // Tested before StopMovie, so an empty name leaves a running movie alone.
    if (name.length() == 0) {
        return false;
    }
    // One movie at a time: an earlier one is stopped rather than left playing unowned.
    StopMovie();
    mMovie = new TFlashHost(Text(name));
    // A movie that does not start is deleted at once, so a non-null mMovie means one was started.
    if (!mMovie->Start(false, translate, allowInput)) {
        delete mMovie;
        mMovie = nullptr;
        return false;
    }
    return true;
}

bool TWindowScript::IsMoviePlaying() { return mMovie && mMovie->IsPlaying(); }

// May be called with no movie; resetting the pointer lets the destructor and CloseRequested call
// it again.
void TWindowScript::StopMovie() {
    if (mMovie) {
        mMovie->Stop();
        delete mMovie;
        mMovie = nullptr;
    }
}

bool TWindowScript::ImageLoaded(str name) {
    TImage* image = TWindow::GetCast<TImage>(FindInTopModal(name));
    return image && image->HasTexture();
}

// Destroys a window below the current one; a window without a parent is left alone.
void TWindowScript::DestroyWindow(str name) {
    TWindow* found = FindInCurrent(name);
    TWindowManager* manager = Manager();
    if (!found || !found->GetParent() || !manager) {
        return;
    }
    // A modal window on the stack is popped, with everything above it; handing it to
    // deferred deletion would leave the stack holding a deleted window.
    for (TWindow* modal = manager->GetTopModalWindow(); modal; modal = modal->GetParent()) {
        if (modal == found) {
            // Popped by id, because another modal window higher up could carry the same name and
            // end the pop too early.
            manager->PopModal(found->GetIdText());
            return;
        }
    }
    // Forgotten first, so the script cannot go on adding children to a window that waits for
    // deletion.
    ForgetWindowsBelow(found);
    found->GetParent()->OrphanChild(found);
    manager->SafeDestroyWindow(found);
}

void TWindowScript::FitToChildren() {
    if (TWindow* current = GetCurrentWindow()) {
        current->FitToChildren();
    }
}

bool TWindowScript::EnableStringTable(bool enable) {
    bool previous = mStringTableEnabled;
    mStringTableEnabled = enable;
    return previous;
}

// Leaves one value on the stack and takes over the message, so the caller must not use it
// afterwards.
void TWindowScript::PushMessage(TMessage* message) {
    lua_checkstack(mState, 2);
    if (!message) {
        // Lua gets a message object even when there is only a command to deliver.
        message = new TMessage(TMessage::kCommandOnly, str(), nullptr);
    }
    if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
        auto* wrapper = static_cast<TLuaMessageWrapper*>(message);
        lua_State* from = wrapper->mLuaMessage.GetState();
        // A message posted from this Lua state goes back as the value that was posted, and its
        // wrapper is no longer needed. One from another state cannot be moved across, so the
        // wrapper itself is pushed as the message.
        if (qzLuaMainThread(from) == mState) {
            wrapper->mLuaMessage.Push();
            if (from != mState) {
                lua_xmove(from, mState, 1);
            }
            delete wrapper;
            return;
        }
    }
    qzLuaPushMessage(mState, message);
}

// Pushes one value in either case, nil for a function of another Lua state, since lua_xmove works
// only between threads of one state. OnMessage relies on that when it counts the values.
void TWindowScript::PushCommand(TLuaFunction* command) {
    lua_State* from = command->GetState();
    if (qzLuaMainThread(from) != mState) {
        lua_pushnil(mState);
        return;
    }
    command->Push();
    if (from != mState) {
        lua_xmove(from, mState, 1);
    }
}

// Takes the value on top of the stack; the text that runs next moves it into its queue.
void TWindowScript::Enqueue(char const* global, char const* text) {
    SetGlobal(mState, global);
    RunText(text);
}

void TWindowScript::RunText(str const& text) {
    lua_State* L = mState;
    int top = lua_gettop(L);
    lua_checkstack(L, 2);
    // _ALERT goes below the chunk, at index top + 1, where qzLuaPCall is told to find its error
    // handler.
    PushGlobal(L, "_ALERT");
    if (luaL_loadbuffer(L, Text(text), text.length(), Text(text)) != 0 ||
        qzLuaPCall(L, 0, 0, top + 1) != 0) {
        char const* error = lua_tostring(L, -1);
        WriteDbg("Lua Error: %s\n\twhen running %s", error ? error : "(reported)", Text(text));
    }
    // Drops the handler and an error message, if there is one, so callers find the stack as they
    // left it.
    lua_settop(L, top);
}

// Without an active coroutine the script task has nothing to continue, so it is paused.
void TWindowScript::PauseWhenFinished() {
    if (!CoroutineActive()) {
        Pause();
    }
}

// Returns true when the script took the message; on false the window manager still owns it and
// deletes it. What happens depends on the coroutine: suspended for something else, waiting for a
// message, or not active.
bool TWindowScript::OnMessage(TMessage* message, TLuaFunction* command) {
    lua_State* L = mState;
    int top = lua_gettop(L);
    lua_checkstack(L, 4);
    if (CoroutineActive() && mWaitState != kWaitForMessage) {
        // Suspended elsewhere: the message is not taken, a command runs at once.
        if (command) {
            PushGlobal(L, "_ALERT");
            PushCommand(command);
            // PushCommand leaves nil for a function of another Lua state, and nil must not be
            // called.
            if (lua_isfunction(L, -1)) {
                qzLuaPCall(L, 0, 0, top + 1);
            }
            lua_settop(L, top);
        }
        return false;
    }
    if (CoroutineActive()) {
        PushMessage(message);
        // The waiting HandleGetMessage returns the message alone, or the message and the command.
        int values = 1;
        if (command) {
            PushCommand(command);
            ++values;
        }
        if (Resume(values) != 0) {
            mWaitState = kWaitFailed;
        }
        PauseWhenFinished();
        lua_settop(L, top);
        return true;
    }
    // No coroutine is active, so the message waits in gMessageQueue for Lua code to collect it. A
    // command goes to gCommandQueue, which gets no entry when there is none.
    PushMessage(message);
    Enqueue("gMessageToQueue", kQueueMessage);
    if (command) {
        PushCommand(command);
        Enqueue("gMessageCommand", kQueueCommand);
    }
    lua_settop(L, top);
    return true;
}

// Hands the function on top of the stack to the suspended coroutine. The function is consumed even
// when no coroutine is active and the result is false.
bool TWindowScript::InjectFunction() {
    lua_State* L = mState;
    if (!CoroutineActive()) {
        lua_pop(L, 1);
        return false;
    }
    lua_checkstack(L, 1);
    // The coroutine expects a message followed by a command, as OnMessage gives them, so nil is
    // slipped in below the function in the message's place.
    lua_pushnil(L);
    lua_insert(L, -2);
    int status = Resume(2);
    PauseWhenFinished();
    return status == 0;
}

// Acts only while a movie is held: it ends the movie and resumes the coroutine with no values, so
// a script that was suspended during it goes on. The stack is then cut back to its former height.
void TWindowScript::CloseRequested() {
    if (!mMovie) {
        return;
    }
    StopMovie();
    int top = lua_gettop(mState);
    if (CoroutineActive()) {
        Resume(0);
        PauseWhenFinished();
    }
    lua_settop(mState, top);
}
