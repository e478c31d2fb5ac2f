// Checking the requests of the sample with the type "other", as the
// browser's interceptor does, request parsing included. One pass over all
// requests per iteration gives the mean; a second benchmark times each
// request on its own for the 99th percentile (that figure includes the
// clock's own cost, reported as clock_ns).
#include "benchdata.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

const adblock::Engine &engine()
{
    static const adblock::Engine instance = benchdata::build_engine(benchdata::easylist_text());
    return instance;
}

} // namespace

static void BM_CheckMean(benchmark::State &state)
{
    const adblock::Engine &filter = engine();
    const auto &requests = benchdata::sample_requests();
    std::size_t blocked = 0;
    for (auto _ : state) {
        blocked = 0;
        for (const auto &request : requests)
            blocked += filter.check(request.url, request.source_url, "other");
        benchmark::DoNotOptimize(blocked);
    }
    const double count = static_cast<double>(requests.size());
    state.counters["blocked"] = static_cast<double>(blocked);
    // Seconds per request, shown in the time unit of the counter.
    state.counters["per_request"]
        = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckMean)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_CheckLatency(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const adblock::Engine &filter = engine();
    const auto &requests = benchdata::sample_requests();
    std::vector<double> times;
    times.reserve(requests.size() * 8);
    for (auto _ : state) {
        for (const auto &request : requests) {
            const auto start = Clock::now();
            const bool blocked = filter.check(request.url, request.source_url, "other");
            const auto end = Clock::now();
            benchmark::DoNotOptimize(blocked);
            times.push_back(std::chrono::duration<double, std::nano>(end - start).count());
        }
    }
    std::vector<double> clock;
    for (int i = 0; i < 10000; ++i) {
        const auto a = Clock::now();
        const auto b = Clock::now();
        clock.push_back(std::chrono::duration<double, std::nano>(b - a).count());
    }
    const auto percentile = [](std::vector<double> &values, double p) {
        const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
        return values[at];
    };
    double sum = 0;
    for (const double t : times)
        sum += t;
    state.counters["mean_ns"] = sum / static_cast<double>(times.size());
    state.counters["p50_ns"] = percentile(times, 0.50);
    state.counters["p99_ns"] = percentile(times, 0.99);
    state.counters["max_ns"] = *std::max_element(times.begin(), times.end());
    state.counters["clock_ns"] = percentile(clock, 0.50);
}
BENCHMARK(BM_CheckLatency)->Unit(benchmark::kMillisecond)->Iterations(5);

// The worst case a list can make of one request: EasyList with twenty
// exponentially backtracking expressions added (no token, so each runs on
// every request), and a 112 KB address of "a" runs, each ending in one
// expression's suffix and short enough to stay under the match limit at
// each start position. The argument is the
// run length; the time is that of the one request.
static void BM_CheckBacktracking(benchmark::State &state)
{
    static const adblock::Engine hostile = [] {
        std::string list = benchdata::easylist_text();
        for (int i = 0; i < 20; ++i)
            list += "\n/(a+)+z" + std::to_string(i) + "$/";
        list += "\n";
        return benchdata::build_engine(list);
    }();
    // Eight digits after the host, new at every check: an answer that took
    // long is kept for the next check of the same address, which this row
    // must not measure.
    std::string url = "https://a.com/00000000/";
    for (int i = 0; url.size() < 112 * 1024; ++i)
        url += std::string(static_cast<std::size_t>(state.range(0)), 'a') + "z" + std::to_string(i % 20) + "x";
    unsigned serial = 0;
    for (auto _ : state) {
        const std::string digits = std::to_string(10000000 + (++serial % 90000000));
        url.replace(14, 8, digits);
        const bool blocked = hostile.check(url, "https://site.com/", "other");
        benchmark::DoNotOptimize(blocked);
    }
}
BENCHMARK(BM_CheckBacktracking)->Arg(4)->Arg(6)->Arg(8)->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond)->MinTime(1.0);
