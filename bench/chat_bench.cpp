// What a chat line costs when it arrives: DoOutput of one 60-byte line into the conversation of
// the chat panel that scripts/multiplayer/chat.lua builds, which sets the output's whole text
// and lays it out again. At 10,240 bytes the oldest line goes as well. Goal: under 2 ms at the
// limit, so that a line arriving during play never costs a frame. Needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/chat_bench
#include <benchmark/benchmark.h>

#include <string>

#include "bench_game.h"
#include "multiplayer/chat_window.h"
#include "ui/text.h"

namespace {

// A line of 60 bytes, numbered so that no two lines are alike.
std::string Line(int n) {
    std::string line = "Ann: table " + std::to_string(n) + " wants the soup, who goes there?";
    line.resize(60, '.');
    return line;
}

// A new chat panel built by the real script, its conversation filled with whole 60-byte
// lines to just under bytes; the one before is closed. Null without a display.
TChatWindow* FreshChat(unsigned bytes, int* n) {
    TWindowManager* manager = qzbench::GameManager("chat_bench");
    if (!manager) {
        return nullptr;
    }
    static bool sRegistered = false;
    if (!sRegistered) {
        sRegistered = true;
        TChatWindow::Register();
    }
    if (manager->GetTopModalWindow() && manager->GetTopModalWindow()->GetName() == str("chatbench")) {
        manager->_PopModal();
        manager->ClearDestroyedWindows();
    }
    TModalWindow* modal = new TModalWindow();
    modal->SetName("chatbench");
    modal->SetWindowSize(800, 600);
    manager->PushModal(modal);
    manager->DoLuaString(modal, "require('scripts/multiplayer/chat.lua') MakeChatWindow()");
    TChatWindow* chat = TWindow::GetCast<TChatWindow>(modal->GetChildWindow("mpchatwindow", -1));
    if (!chat || !chat->GetOutput()) {
        return nullptr;
    }
    unsigned const perLine = unsigned(Line(0).size() + 4);
    while (chat->GetText().length() + perLine <= bytes) {
        chat->DoOutput(str(Line((*n)++).c_str()));
    }
    return chat;
}

// One line into a conversation of the given size. At the limit the conversation stays there
// (each line drops the oldest); below it, a new conversation is built for every line, outside
// the timing, so that the size measured is the size asked for.
void BM_DoOutputLine(benchmark::State& state) {
    unsigned const bytes = unsigned(state.range(0));
    bool const atLimit = bytes >= TChatWindow::kMaxTextBytes;
    int n = 0;
    TChatWindow* chat = FreshChat(bytes, &n);
    if (!chat) {
        state.SkipWithError("no X display, or the chat script made no chat with an output");
        return;
    }
    double before = 0;
    for (auto _ : state) {
        if (!atLimit) {
            state.PauseTiming();
            chat = FreshChat(bytes, &n);
            state.ResumeTiming();
        }
        before += double(chat->GetText().length());
        chat->DoOutput(str(Line(n++).c_str()));
        benchmark::ClobberMemory();
    }
    state.counters["bytes_before"] = before / double(state.iterations());
    state.counters["lines_shown"] = double(chat->GetOutput()->GetLineCount());
}
// Below the limit each line costs a new panel outside the timing: a fixed count keeps the run
// short.
BENCHMARK(BM_DoOutputLine)->Arg(1000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoOutputLine)->Arg(TChatWindow::kMaxTextBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
