// The memory an engine built from the EasyList snapshot holds: the heap in
// use and the large arrays mapped beside it, after the build minus before
// it (the list's own text read from disk excluded), as counters in MiB.
#include "benchdata.h"

#include "adblock/hugepages.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <optional>

namespace {

std::size_t memory_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + adblock::HugePages::mapped_bytes();
}

} // namespace

static void BM_EngineMemory(benchmark::State &state)
{
    const std::string &text = benchdata::easylist_text();
    double held = 0;
    for (auto _ : state) {
        const std::size_t before = memory_in_use();
        std::optional<adblock::Engine> engine;
        engine.emplace(benchdata::build_engine(text));
        const std::size_t after = memory_in_use();
        held = static_cast<double>(after - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(engine);
    }
    state.counters["engine_mb"] = held;
    state.counters["list_mb"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EngineMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
