// The many-processes scenario of the store stress test at full size: a hundred share commits
// and a hundred habit ticks, fifty task completions, all at once, with a reader polling. Reports
// what was lost (nothing, or the run is a failure) and how long the whole crowd took.
#include "tests/support/store_stress.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

int lostOrWrong = 0;

void BM_StoreStress(benchmark::State& state) {
    for (auto _ : state) {
        const kavro::test::StressReport report =
            kavro::test::runStoreStress({.commits = 100, .habitTaps = 100, .taskTaps = 50});
        for (const std::string& fault : report.faults) {
            std::fprintf(stderr, "store stress: %s\n", fault.c_str());
        }
        lostOrWrong += static_cast<int>(report.faults.size());
        state.counters["captures"] = report.capturesSeen;
        state.counters["toggles"] = report.togglesQueued;
        state.counters["completions"] = report.completionsQueued;
        state.counters["reader_polls"] = report.readerPolls;
        state.counters["faults"] = static_cast<double>(report.faults.size());
        state.counters["seconds"] = report.seconds;
    }
}

}  // namespace

BENCHMARK(BM_StoreStress)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "store stress: %d faults (lost, doubled or refused writes; shrinking or failed reads)\n",
        lostOrWrong);
    return 0;
}
