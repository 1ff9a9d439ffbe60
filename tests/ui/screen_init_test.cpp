// The window description language on a real Lua state, against a recording of the window
// script's functions written in Lua: the waits run in a real coroutine that the test resumes
// as the window system would, and files come through the real file layer.
#include <gtest/gtest.h>

#include <string>

#include "embedded/ui/screen_init.lua.h"
#include "lua/lua_compat.h"
#include "support/file_fixture.h"

namespace {

// The window script's functions as the language calls them. Windows are names on a stack;
// every call is noted in `log`; HandleGetMessage yields what it was given, and the test
// resumes the coroutine with a message and a command.
char const kRecordingWindowScript[] = R"lua(
log = {}
function note(text) table.insert(log, text) end
function Log() return table.concat(log, "|") end
windows = { "top" }
function Current() return windows[table.getn(windows)] end
function GenericCreate(t)
    local style = gCurrentDefaultStyle.id or "-"
    note("create " .. t.typename .. " " .. tostring(t.name) .. " style " .. style ..
         " group " .. tostring(t.beginGroup))
    table.insert(windows, t.name or t.typename)
    gDialogWidth = t.w or 0
    gDialogHeight = t.h or 0
end
function PopWindow()
    if table.getn(windows) > 1 then table.remove(windows) end
end
function SetWindowName(name) note("name " .. Current() .. "=" .. name) end
function PostCreate(t, typename) note("post " .. typename .. " " .. tostring(t.name)) end
function DoFitToChildren() note("fit " .. Current()) end
function DoSelectLayer(layer) note("layer " .. layer) end
for _, name in ipairs({ "Window", "Text", "Bitmap", "Button" }) do
    local typename = name
    _G[typename] = function(table)
        Creating(typename, table)
        table.typename = typename
        return function() DoWindow(table) end
    end
end

function HandleGetMessage(...)
    note("wait " .. table.concat({ ... }, ","))
    return coroutine.yield()
end
now = 0
function GetTimer() return now end
nextModal = 0x2a
function PushModal(name)
    local id = string.format("%8x", nextModal)
    nextModal = nextModal + 1
    note("push " .. name .. " " .. id)
    table.insert(windows, id)
    return id
end
function DoPopModal(r) note("pop " .. r) end
function CreateCloseMessage() return { type = kCloseWindow, name = Current() } end
function PostMessage(m) note("post message " .. m.type .. " " .. m.name) end
moviePlays, movieRunning, imageLoaded = false, false, false
function StartMovie(name, translate, allowInput)
    note("movie " .. name .. " " .. tostring(translate) .. " " .. tostring(allowInput))
    movieRunning = moviePlays
    return moviePlays
end
function IsMoviePlaying() return movieRunning end
function StopMovie() note("stop movie") end
function ImageLoaded(name) note("loaded? " .. name) return imageLoaded end
function UpdateWindow() note("update") end
function _SetState(key, value) note("state " .. key .. "=" .. value) end
function _GetString(...) return table.concat({ ... }, ",") end
function _RegisterHotkey(key, button) note("hotkey " .. key .. " " .. button) end
function DebugOut(text) note("debug " .. text) end

function Message(type, name) return { type = type, name = name } end
-- The script under test runs as the coroutine; Step resumes it as the window system does.
function Start(body)
    co = coroutine.create(body)
    return Step()
end
function Step(...)
    local ok, err = coroutine.resume(co, ...)
    if not ok then error(err) end
    return coroutine.status(co)
end
)lua";

// Gives each test a fresh Lua state on top of the file layer. Tests drive it with Lua text through
// Run and Eval and compare the calls noted in the log. Text that has to wait goes through Start,
// because Run itself is not inside a coroutine and a yield there is an error.
class ScreenInit : public FileLayerTest {
protected:
    // The recording functions can be loaded before the script under test because they look up
    // names such as Creating, DoWindow and kCloseWindow only when they are called.
    void SetUp() override {
        FileLayerTest::SetUp();
        L = luaL_newstate();
        qzLuaOpenLibs(L);
        ASSERT_EQ(Run(kRecordingWindowScript), "ok");
        // The - 1 keeps the closing NUL of the embedded text out of the chunk. The = before the
        // chunk name makes Lua print the name as it stands in error messages.
        ASSERT_EQ(luaL_loadbuffer(L, kEmbedded_screen_init, sizeof kEmbedded_screen_init - 1,
                                  "=gScreenInit"),
                  0);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    }
    void TearDown() override {
        lua_close(L);
        FileLayerTest::TearDown();
    }

    // Runs Lua text; "ok" or the error.
    std::string Run(std::string const& text) {
        int top = lua_gettop(L);
        std::string result = "ok";
        if (luaL_loadbuffer(L, text.data(), text.size(), "=test") != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            // The text is copied into the string here because the pointer from lua_tostring is
            // only good while the value is on the stack, and lua_settop then removes it.
            result = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    // The value of a Lua expression as text.
    std::string Eval(std::string const& expression) {
        int top = lua_gettop(L);
        // tostring turns nil and booleans into text, so lua_tostring does not return null for
        // them. A failing expression comes back as text starting with "error: ", which makes the
        // comparison fail with the reason in view.
        std::string text = "return tostring(" + expression + ")";
        std::string value;
        if (luaL_loadbuffer(L, text.data(), text.size(), "=eval") != 0 ||
            lua_pcall(L, 0, 1, 0) != 0) {
            value = std::string("error: ") + lua_tostring(L, -1);
        } else {
            value = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return value;
    }

    std::string Log() { return Eval("Log()"); }
    // Only the log is emptied. The counter behind PushModal runs on, so within one test the modal
    // ids go 2a, 2b, 2c and so on.
    void ClearLog() { ASSERT_EQ(Run("log = {}"), "ok"); }

    lua_State* L = nullptr;
};

TEST_F(ScreenInit, ConstantsColoursLayoutAndStyleLookup) {
    // Several rows join constants with no separator to check them in one go: "545" is 5, 4 and 5.
    // In the colour rows 51 / 255 gives 0.2 and 102 / 255 gives 0.4. A missing alpha means 1,
    // while an alpha of 0 must stay 0.
    struct Case {
        char const* expression;
        char const* value;
    } const cases[] = {
        {"LUA_PATH", "?;../?;../../?"},
        {"kCenter + kMax + kDefault", "240128"},
        {"kPushButtonAlignment .. kRadioButtonAlignment .. kToggleButtonAlignment", "545"},
        {"kModalClosed .. kCommandOnly .. kSliderPageDown .. kUserMessageBase", "68121000"},
        {"kGameVersion .. kHiscoreLocalOnly .. kHiscoreAnonymous", "versionhiscorelocalhiscoreanon"},
        {"gCurID .. gBeginGroup .. type(gMessageQueue) .. type(gClosedWindows)", "1000tabletable"},
        {"table.concat(Color(255, 0, 0), ' ')", "1 0 0 1"},
        {"table.concat(Color(255, 0, 0, 0), ' ')", "1 0 0 0"},
        {"table.concat(Color(51, 102, 255, 255), ' ')", "0.2 0.4 1 1"},
        {"table.concat(FColor(0.5, 0.25, 0), ' ')", "0.5 0.25 0 1"},
        {"table.concat(FColor(0.5, 0.25, 0, 0), ' ')", "0.5 0.25 0 0"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }

    ASSERT_EQ(Run("gDialogWidth = 400; gDialogHeight = 300"), "ok");
    // The size is divided by the count plus one, which leaves equal gaps at both ends: 400 / 4
    // gives steps of 100, and 300 / 3 does so for the two rows below.
    EXPECT_EQ(Eval("table.concat(DistributeX(3), ' ')"), "100 200 300");
    EXPECT_EQ(Eval("table.concat(DistributeY(2), ' ')"), "100 200");
    EXPECT_EQ(Eval("table.getn(DistributeX(0))"), "0");

    ASSERT_EQ(Run("grand = { deep = 'found' }\n"
                  "middle = { parent = grand }\n"
                  "gCurrentDefaultStyle = { x = 5, parent = middle }\n"
                  "own = { x = false, y = 7, parent = { z = 'not followed' } }"),
              "ok");
    // GetTag looks in the table itself, then in the current default style and up that style's
    // parents. A false value counts as missing, so x comes from the style as 5. The key deep is
    // found two parents up, in grand. The parent of the table passed in is not searched, so z is
    // nil.
    EXPECT_EQ(Eval("GetTag(own, 'x')"), "5");
    EXPECT_EQ(Eval("GetTag(own, 'y')"), "7");
    EXPECT_EQ(Eval("GetTag(own, 'deep')"), "found");
    EXPECT_EQ(Eval("GetTag(own, 'z')"), "nil");
    EXPECT_EQ(Eval("GetTag({}, 'missing')"), "nil");
}

TEST_F(ScreenInit, WindowTreesNameCreateFinishAndScopeTheirStyles) {
    // Lua evaluates inner calls first, so a window made at once would come before its parent. The
    // constructors return functions instead, and MakeDialog runs them from the outside in, which
    // is why panel is created before title.
    ASSERT_EQ(Run("base = { id = 'base' }\n"
                  "gCurrentDefaultStyle = base\n"
                  "s1 = { id = 's1' }\n"
                  "s2 = { id = 's2' }\n"
                  "MakeDialog({ name = 'menu', SetStyle(s1),\n"
                  "  Window({ name = 'panel',\n"
                  "    Text({ name = 'title' }),\n"
                  "    AppendStyle(s2),\n"
                  "    Button({ name = 'ok', SelectLayer(1), FitToChildren() }) }),\n"
                  "  BeginGroup(), Button({ name = 'r1' }), Button({ name = 'r2' }),\n"
                  "  Group({ SetStyle(s2), Text({ name = 'inner' }) }),\n"
                  "  Text({ name = 'after' }), SetDefault(1) })"),
              "ok");
    // A style change reaches only what follows it at the same level or below: title still has s1,
    // ok has s2, and r1 is back to s1 once panel is finished. The s2 set inside Group likewise
    // ends with it, so after has s1. BeginGroup marks just the next button, so r1 shows group 1
    // and r2 group 0.
    EXPECT_EQ(Log(),
              "name top=menu|"
              "create Window panel style s1 group 0|name panel=panel|"
              "create Text title style s1 group 0|name title=title|post Text title|"
              "create Button ok style s2 group 0|name ok=ok|layer 1|fit ok|post Button ok|"
              "post Window panel|"
              "create Button r1 style s1 group 1|name r1=r1|post Button r1|"
              "create Button r2 style s1 group 0|name r2=r2|post Button r2|"
              "create Text inner style s2 group 0|name inner=inner|post Text inner|"
              "create Text after style s1 group 0|name after=after|post Text after");
    // AppendStyle links the new style to the one in force, so tags that s2 lacks are still found
    // in s1.
    EXPECT_EQ(Eval("s2.parent == s1"), "true");
    // MakeDialog puts back the style that was current before it, or one dialog's style would leak
    // into the next.
    EXPECT_EQ(Eval("gCurrentDefaultStyle == base"), "true");
    // Each window created was also popped, which leaves only the top entry.
    EXPECT_EQ(Eval("table.getn(windows)"), "1");
}

TEST_F(ScreenInit, AppendingAStyleAlreadyInUseMakesNoLoop) {
    // The inner AppendStyle meets s when it is already the current style. Linking it to itself
    // would send a lookup of a missing key round for ever.
    ASSERT_EQ(Run("s = { id = 's' }\n"
                  "gCurrentDefaultStyle = {}\n"
                  "MakeDialog({ AppendStyle(s), Group({ AppendStyle(s), Text({ name = 't' }) }) })"),
              "ok");
    EXPECT_EQ(Eval("s.parent ~= s"), "true");
    // The lookup of a missing key ends.
    EXPECT_EQ(Eval("(function() gCurrentDefaultStyle = s; return GetTag({}, 'none') end)()"),
              "nil");
    EXPECT_NE(Log().find("create Text t style s"), std::string::npos) << Log();
}

TEST_F(ScreenInit, WaitingTakesQueuedMessagesNewestFirstAndRunsCommandsInside) {
    ASSERT_EQ(Run("gMessageQueue = { Message(kGeneric, 'first'), Message(kGeneric, 'second') }\n"
                  "got = {}\n"
                  "Start(function()\n"
                  "  table.insert(got, WaitForMessage().name)\n"
                  "  table.insert(got, WaitForMessage().name)\n"
                  "  gMessageQueue = { Message(kGeneric, 'kept') }\n"
                  "  table.insert(got, WaitForMessage(nil, true).name)\n"
                  "  table.insert(got, tostring(WaitForMessage(20, true)))\n"
                  "  gCommandQueue = { function() return 'older' end, function() return 'newer' end }\n"
                  "  table.insert(got, WaitForMessage(nil, true).name)\n"
                  "  table.insert(got, WaitForMessage(nil, true).name)\n"
                  "end)"),
              "ok");
    // Both messages came straight from the queue, newest first, without a yield.
    EXPECT_EQ(Eval("table.concat(got, ' ')"), "second first");
    EXPECT_EQ(Log(), "wait ");  // the queue left alone: it waits

    // Resuming with a message and a command runs the command inside the wait, before the message
    // is returned to the caller. Only the command's first result is kept, in gYieldResult.
    ASSERT_EQ(Run("Step(Message(kButtonPress, 'ok'), function() note('command ran') "
                  "return 'result', 'dropped' end)"),
              "ok");
    EXPECT_EQ(Eval("gYieldResult"), "result");
    EXPECT_EQ(Eval("table.concat(got, ' ')"), "second first ok");
    EXPECT_EQ(Log(), "wait |command ran|wait 20");

    // Resuming with no message makes the wait return nil, which is how a caller tells a timeout
    // from a message.
    ASSERT_EQ(Run("Step()"), "ok");  // the delay ran out
    EXPECT_EQ(Eval("table.concat(got, ' ')"), "second first ok nil");
    // One queued command per wait, the newest first.
    ASSERT_EQ(Run("Step(Message(kGeneric, 'a'))"), "ok");
    EXPECT_EQ(Eval("gYieldResult"), "newer");
    // The next wait has already begun here, yet one command is still queued. A wait therefore
    // takes its queued command after it is resumed, not before it yields.
    EXPECT_EQ(Eval("table.getn(gCommandQueue)"), "1");
    EXPECT_EQ(Run("Step(Message(kGeneric, 'b'))"), "ok");
    EXPECT_EQ(Eval("gYieldResult"), "older");
    EXPECT_EQ(Eval("table.concat(got, ' ') .. ' ' .. coroutine.status(co)"),
              "second first ok nil a b dead");
    // The waits given true as their second argument never touched the message queue, so this
    // message outlived them all.
    EXPECT_EQ(Eval("gMessageQueue[1].name"), "kept");
}

TEST_F(ScreenInit, CloseWaitsFindClosesThatOtherWaitsTook) {
    // A close recorded before the wait began ends it at once.
    ASSERT_EQ(Run("gClosedWindows['      2b'] = true\n"
                  "Start(function() WaitForCloseMessage('      2b'); done = true end)"),
              "ok");
    // The body ended within Start, with no wait logged. The id is matched as text, so the spaces
    // that pad it to eight characters are part of the key.
    EXPECT_EQ(Eval("done"), "true");
    EXPECT_EQ(Log(), "");
    // The record is used up by the wait that finds it, so it cannot end a second one.
    EXPECT_EQ(Eval("gClosedWindows['      2b']"), "nil");

    // A close of B taken while waiting for A is found by the later wait for B.
    ASSERT_EQ(Run("done = nil\n"
                  "Start(function() WaitForCloseMessage('A'); WaitForCloseMessage('B'); "
                  "done = true end)"),
              "ok");
    // The wait is for A, so the close of B is recorded in gClosedWindows and the waiting goes on.
    ASSERT_EQ(Run("Step(Message(kModalClosed, 'B'))"), "ok");
    EXPECT_EQ(Eval("gClosedWindows.B"), "true");
    // A message that is not a close does not end the wait either; it is left in gLastMessage.
    ASSERT_EQ(Run("Step(Message(kGeneric, 'other'))"), "ok");
    EXPECT_EQ(Eval("gLastMessage.name"), "other");
    ASSERT_EQ(Run("Step(Message(kModalClosed, 'A'))"), "ok");
    EXPECT_EQ(Eval("done"), "true");
    // Three waits cover the start, the message for B and the other message. Once A closes, the
    // wait for B finds its record and returns without yielding.
    EXPECT_EQ(Log(), "wait |wait |wait ");
}

TEST_F(ScreenInit, ModalScriptsRunThroughTheFileLayerAndReturnTheirValue) {
    Write("assets/scripts/dialog.lua",
          "MakeDialog({ Text({ name = 'body', label = gDialogTable.text }) })\n"
          "seenText = gDialogTable.text\n");
    // ModalReturn is called while the script is still building the dialog. It only stores the
    // value; DoModal still waits for the window to close before handing it back.
    Write("assets/scripts/ask.lua", "MakeDialog({ Button({ name = 'yes' }) })\nModalReturn('yes')\n");
    // The wait inside a file that ReadFile runs suspends the coroutine; dofile cannot.
    Write("assets/scripts/waits.lua", "local m = WaitForMessage()\ninsideGot = m.name\nreturn 'r'\n");
    Write("assets/scripts/module.lua", "loadedAs = _REQUIREDNAME\nreturn 'module value'\n");
    // The scan runs once all the scripts are on disk. The Lua code then names them without the
    // leading assets folder.
    TFile::ScanForResources();

    ASSERT_EQ(Run("Start(function() result = DoModal('scripts/ask.lua') end)"), "ok");
    // The order matters: the window is pushed before the script runs, so the button lands in it,
    // and the fit comes last, when the children exist.
    EXPECT_EQ(Log(), "push scripts/ask.lua       2a|create Button yes style - group 0|"
                     "name yes=yes|post Button yes|fit       2a|wait ");
    // The close must carry the very id that PushModal returned, padding included, or DoModal would
    // go on waiting.
    ASSERT_EQ(Run("Step(Message(kModalClosed, '      2a'))"), "ok");
    EXPECT_EQ(Eval("result"), "yes");
    // The value is cleared once returned, so the next dialog cannot inherit this answer.
    EXPECT_EQ(Eval("gReturnValue"), "nil");

    ClearLog();
    ASSERT_EQ(Run("Start(function() r = DisplayDialog({ 'scripts/dialog.lua', text = 'Hi' }) "
                  "end)"),
              "ok");
    // The script sees the table given to DisplayDialog as gDialogTable, so the fields next to the
    // path act as its arguments.
    EXPECT_EQ(Eval("seenText"), "Hi");
    EXPECT_EQ(Log().find("fit"), std::string::npos) << "DisplayDialog does not fit";
    ASSERT_EQ(Run("ModalReturn('closed'); Step(Message(kModalClosed, '      2b'))"), "ok");
    EXPECT_EQ(Eval("r"), "closed");

    ClearLog();
    // The empty name is caught before a window is pushed. This runs outside a coroutine, so a wait
    // would have failed.
    ASSERT_EQ(Run("empty = DisplayDialog({ '' }) == nil"), "ok");
    EXPECT_EQ(Eval("empty"), "true");
    EXPECT_EQ(Log(), "debug DisplayDialog called with empty script; aborting");

    ClearLog();
    ASSERT_EQ(Run("Start(function() fileResult = ReadFile('scripts/waits.lua') end)"), "ok");
    EXPECT_EQ(Eval("coroutine.status(co)"), "suspended");
    ASSERT_EQ(Run("Step(Message(kGeneric, 'resumed'))"), "ok");
    // After the resume the file carries on from its wait, and ReadFile passes on what the file
    // returns.
    EXPECT_EQ(Eval("insideGot .. ' ' .. fileResult"), "resumed r");
    EXPECT_NE(Run("Start(function() dofile('assets/scripts/waits.lua') end)"), "ok");

    // A missing file raises a Lua error, which Eval hands back as text.
    EXPECT_NE(Eval("ReadFile('scripts/missing.lua')").find("cannot open"), std::string::npos);

    // The chunk can read the name it was asked for in _REQUIREDNAME while it runs, and require
    // returns the chunk's own value.
    EXPECT_EQ(Eval("require('scripts/module.lua')"), "module value");
    EXPECT_EQ(Eval("loadedAs"), "scripts/module.lua");
}

TEST_F(ScreenInit, PauseKeepsMessagesForLaterAndEndsEarlyOnAKey) {
    ASSERT_EQ(Run("now = 1000\n"
                  "Start(function() Pause(500, true); ended = now end)"),
              "ok");
    // The pause ends at 1500, so after this message at 1100 it waits for the 400 that are left,
    // not for another 500.
    ASSERT_EQ(Run("now = 1100; Step(Message(kGeneric, 'during'))"), "ok");
    ASSERT_EQ(Run("now = 1200; Step(Message(kPressAnyKey, 'raw:x'))"), "ok");
    EXPECT_EQ(Eval("ended"), "1200");
    EXPECT_EQ(Log(), "wait 500|wait 400");
    // The message that came in the meantime is queued for later; the key that ended the pause is
    // used up.
    EXPECT_EQ(Eval("table.getn(gMessageQueue) .. gMessageQueue[1].name"), "1during");

    // Without waitForKey the key is kept too; the pause runs to its end, and a clock that
    // jumped past the end asks for no further wait.
    ASSERT_EQ(Run("log = {}; gMessageQueue = {}; ended = nil; now = 0\n"
                  "Start(function() Pause(300); ended = now end)"),
              "ok");
    ASSERT_EQ(Run("now = 100; Step(Message(kPressAnyKey, 'mouse:up'))"), "ok");
    // The end was at 300, so at 350 the time left would be -50. The pause must stop there instead
    // of asking for a negative wait.
    ASSERT_EQ(Run("now = 350; Step()"), "ok");
    EXPECT_EQ(Eval("ended"), "350");
    EXPECT_EQ(Log(), "wait 300|wait 200");
    EXPECT_EQ(Eval("gMessageQueue[1].name"), "mouse:up");

    ASSERT_EQ(Run("Pause(0)"), "ok");  // nothing to wait for: no yield outside a coroutine
}

TEST_F(ScreenInit, SplashPopsItsWindowOnEveryPath) {
    // Neither a movie nor a picture.
    ASSERT_EQ(Run("Start(function() DisplaySplash(nil, nil, 1000); done = 1 end)"), "ok");
    EXPECT_EQ(Eval("done"), "1");
    // StartMovie is tried even without a movie name, with empty text for the nil, hence the two
    // spaces in a row. Nothing was waited for, but the pushed window is still popped.
    EXPECT_EQ(Log(), "push DisplaySplash       2a|movie  false false|pop       2a");

    // A still picture shown until its time is up.
    ClearLog();
    ASSERT_EQ(Run("imageLoaded = true; now = 0\n"
                  "Start(function() DisplaySplash('', 'splash.png', 1000); done = 2 end)"),
              "ok");
    // The window is updated after the picture is created and before the first wait, so there is
    // something to show while the script is suspended.
    EXPECT_EQ(Log(), "push DisplaySplash       2b|movie  false false|"
                     "create Bitmap splashimage style - group 0|name splashimage=splashimage|"
                     "post Bitmap splashimage|update|wait 50");
    ASSERT_EQ(Run("now = 50; Step(); now = 100; Step()"), "ok");  // the two short pauses
    ASSERT_EQ(Run("now = 600; Step(Message(kGeneric, 'tick'))"), "ok");
    // The limit of 1000 counts from the start at 0, not from 100, where the short pauses ended;
    // otherwise 1001 would be too early. The message at 600 does not end the picture.
    ASSERT_EQ(Run("now = 1001; Step()"), "ok");
    EXPECT_EQ(Eval("done"), "2");
    // Only the tail of the log from the last question about the picture is compared.
    EXPECT_EQ(Log().substr(Log().rfind("loaded?")),
              "loaded? splashimage|wait 1|wait 1|pop       2b");

    // A key cuts a picture short, unless the default style disables that.
    ClearLog();
    ASSERT_EQ(Run("now = 0; done = nil\n"
                  "gCurrentDefaultStyle = { disableAbort = true }\n"
                  "Start(function() DisplaySplash(nil, 'splash.png', 1000); done = 3 end)\n"
                  "now = 100; Step(); now = 200; Step()\n"
                  "Step(Message(kPressAnyKey, 'raw:x'))"),
              "ok");
    // The clock still stands at 200, so the time limit cannot be what ends this picture; the key
    // was ignored because of disableAbort.
    EXPECT_EQ(Eval("done"), "nil");
    ASSERT_EQ(Run("Step(Message(kModalClosed, 'other'))"), "ok");
    // The splash does not swallow another window's close. It records it, so that a later
    // WaitForCloseMessage can find it.
    EXPECT_EQ(Eval("gClosedWindows.other"), "true");
    // A close request ends the picture even though keys are disabled.
    ASSERT_EQ(Run("Step(Message(kCloseWindow, ''))"), "ok");
    EXPECT_EQ(Eval("done"), "3");
    EXPECT_EQ(Log().substr(Log().rfind("|")), "|pop       2c");

    // A movie plays to its end, then is stopped and the window popped.
    ClearLog();
    ASSERT_EQ(Run("gCurrentDefaultStyle = { translate = true }; moviePlays = true; done = nil\n"
                  "Start(function() DisplaySplash('intro', 'splash.png', 10); done = 4 end)\n"
                  "now = 5000; Step()"),
              "ok");
    EXPECT_EQ(Eval("done"), "nil");  // the time limit is for pictures only
    // The movie is polled: after each wait of 1 the script asks whether it still runs, so its end
    // is noticed at the next resume.
    ASSERT_EQ(Run("movieRunning = false; Step()"), "ok");
    EXPECT_EQ(Eval("done"), "4");
    // The true after the name is translate, taken from the default style. With the movie playing,
    // the picture is not created at all.
    EXPECT_EQ(Log(), "push DisplaySplash       2d|movie intro true false|wait 1|wait 1|"
                     "stop movie|pop       2d");
}

TEST_F(ScreenInit, SmallHelpersPassTheirArgumentsOn) {
    ASSERT_EQ(Run("s = GetString('LABEL', 'a')\n"
                  "SetState('sound', true); SetState(3, false); SetState('level', 4)\n"
                  "RegisterHotkey('@Q', 'quit'); RegisterHotkey(nil, 'x'); RegisterHotkey('y')\n"
                  "CloseWindow(); CloseWindow('answer')\n"
                  "windows = { 'top' }"),
              "ok");
    // GetString passes on six arguments whatever it was given, with empty text for the missing
    // ones, hence the four trailing empty fields.
    EXPECT_EQ(Eval("s"), "LABEL,a,,,,");
    // Booleans are stored as 1 and 0, and numbers pass through. The two hotkey calls that lack a
    // key or a button register nothing, so one line is logged for three calls.
    EXPECT_EQ(Log(), "state sound=1|state 3=0|state level=4|hotkey @Q quit|"
                     "post message 1 top|post message 1 top");
    // The argument of CloseWindow becomes the dialog's return value; the posted message itself
    // carries only the window's name.
    EXPECT_EQ(Eval("gReturnValue"), "answer");

    // FlushMessages drops what is queued and what comes back, running no command.
    ASSERT_EQ(Run("log = {}; gMessageQueue = { 1 }; gCommandQueue = { 2 }\n"
                  "Start(function() FlushMessages(); flushed = true end)\n"
                  "Step(Message(kGeneric, 'a'), function() note('ran') end)\n"
                  "Step(nil)"),
              "ok");
    EXPECT_EQ(Eval("flushed"), "true");
    // The first wait got a message, so the flush asked again; the empty resume told it that
    // nothing was left. No "ran" in the log shows that the command was dropped, not called.
    EXPECT_EQ(Log(), "wait 1|wait 1");
    EXPECT_EQ(Eval("table.getn(gMessageQueue) + table.getn(gCommandQueue)"), "0");
}

}  // namespace
