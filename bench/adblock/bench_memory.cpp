// The memory an engine built from the EasyList snapshot holds: the heap in
// use after the build minus before it (the list's own text read from disk
// excluded), as counters in MiB.
#include "benchdata.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <optional>

namespace {

std::size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

static void BM_EngineMemory(benchmark::State &state)
{
    const std::string &text = benchdata::easylist_text();
    double held = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        std::optional<adblock::Engine> engine;
        engine.emplace(benchdata::build_engine(text));
        const std::size_t after = heap_in_use();
        held = static_cast<double>(after - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(engine);
    }
    state.counters["engine_mb"] = held;
    state.counters["list_mb"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EngineMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
