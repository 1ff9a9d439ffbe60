// The console report of the benchmarks that give a cost per item: counters whose name holds
// "us/" are microseconds and are printed under the run's line with three decimals (the table
// would print 0.266 as "266m" or as a rate in seconds), and each run's counters are kept, the
// median's under repetitions, for the ratios a benchmark prints at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qzbench {

class TReporter : public benchmark::ConsoleReporter {
public:
    TReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    // The run's counter, or -1 when it has none of that name.
    double Counter(std::string const& run, std::string const& counter) const {
        auto r = mCounters.find(run);
        if (r == mCounters.end())
            return -1;
        auto c = r->second.find(counter);
        return c == r->second.end() ? -1 : c->second;
    }

    void ReportRuns(std::vector<Run> const& runs) override {
        std::vector<Run> shown = runs;
        std::vector<std::string> lines;
        for (Run& run : shown) {
            if (run.error_occurred)
                continue;
            bool single = run.run_type == Run::RT_Iteration;
            bool median = !single && run.aggregate_name == "median";
            std::string name = run.run_name.str();
            for (auto it = run.counters.begin(); it != run.counters.end();) {
                if (single || median)
                    mCounters[RunName(run)][it->first] = double(it->second);
                if (it->first.find("us/") == std::string::npos) {
                    ++it;
                    continue;
                }
                if (single || median) {
                    char line[256];
                    std::snprintf(line, sizeof line, "  %s: %.3f %s", name.c_str(),
                                  double(it->second), it->first.c_str());
                    lines.push_back(line);
                }
                it = run.counters.erase(it);
            }
        }
        ConsoleReporter::ReportRuns(shown);
        for (std::string const& line : lines)
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    // The benchmark and its arguments, without the aggregate's suffix.
    static std::string RunName(Run const& run) {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        return name;
    }

    std::map<std::string, std::map<std::string, double>> mCounters;
};

}  // namespace qzbench
