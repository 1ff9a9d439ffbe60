// What reading a full score reply costs the poll that reads it: ParseScoreData over a reply of
// 500 rows with every attribute the server sends. Goal: under 10 ms, so the poll never costs a
// frame.
#include <benchmark/benchmark.h>

#include <string>

#include "online/hiscores.h"
#include "platform/platform.h"

namespace {

std::string ScoreReply(int rows) {
    std::string xml = "<?xml version=\"1.0\"?>\n<hiscore><scores>";
    for (int i = 0; i < rows; ++i) {
        std::string n = std::to_string(i);
        xml += "<score rank=\"" + std::to_string(i + 1) + "\" score=\"" +
               std::to_string(100000 - i * 7) + "\" name=\"Player number " + n +
               "\" data=\"lev:" + std::to_string(i % 40) + ";\" serverData=\"&lt;medal name=&quot;gold&quot; per=&quot;level&quot;/&gt;\" ver=\"0.2.0\" guid=\"" +
               std::string(32 - n.size(), '0') + n + "\" anonymous=\"" +
               (i % 3 ? "false" : "true") + "\"" + (i == 250 ? " account=\"true\"" : "") +
               "/>\n";
    }
    return xml + "</scores></hiscore>\n";
}

void BM_ParseScoreReply500(benchmark::State& state) {
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Bench9Key");
    TQzHiscores hiscores(false);
    std::string const reply = ScoreReply(500);
    for (auto _ : state) {
        bool ok = hiscores.ParseScoreData(reply.c_str());
        benchmark::DoNotOptimize(ok);
        if (!ok || hiscores.GetScoreCount(false) != 500 || hiscores.mData->mAccountRow != 250) {
            state.SkipWithError("the reply was not read whole");
            return;
        }
    }
    state.counters["bytes"] = double(reply.size());
}
BENCHMARK(BM_ParseScoreReply500)->Unit(benchmark::kMillisecond);

}  // namespace
