// Building the engine from the whole EasyList snapshot: parsing every line
// and indexing the network filters, as the browser does once at start-up.
#include "benchdata.h"

#include <benchmark/benchmark.h>

static void BM_EngineBuild(benchmark::State &state)
{
    const std::string &text = benchdata::easylist_text();
    for (auto _ : state) {
        adblock::Engine engine = benchdata::build_engine(text);
        benchmark::DoNotOptimize(engine);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EngineBuild)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
