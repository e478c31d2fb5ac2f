// Element hiding for the pages of the sample: what a page asks when its
// document starts (the selectors for its site and whether generic rules
// apply), and what it asks for the classes and ids it has. The second has
// no real pages' names to go by: each page offers the same made-up mix of
// 300 class names and 40 ids, a few of them ones the list files rules
// under, as a page of a news site might.
#include "benchdata.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const adblock::Engine &engine()
{
    static const adblock::Engine instance = benchdata::build_engine(benchdata::easylist_text());
    return instance;
}

} // namespace

static void BM_HidingFor(benchmark::State &state)
{
    const adblock::Engine &filter = engine();
    const auto &pages = benchdata::sample_pages();
    std::size_t selectors = 0;
    for (auto _ : state) {
        selectors = 0;
        for (const std::string &page : pages) {
            const adblock::PageHiding hiding = filter.hiding_for(page);
            selectors += hiding.selectors.size() + hiding.generic_selectors.size();
        }
        benchmark::DoNotOptimize(selectors);
    }
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["per_page"] = benchmark::Counter(static_cast<double>(pages.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HidingFor)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_GenericSelectorsFor(benchmark::State &state)
{
    const adblock::Engine &filter = engine();
    const auto &pages = benchdata::sample_pages();
    std::vector<std::string> classes;
    std::vector<std::string> ids;
    for (int i = 0; i < 290; ++i)
        classes.push_back("layout-block-" + std::to_string(i));
    for (const char *name : {"ad", "ad-banner", "adsbox", "sponsored", "ad-slot", "banner-ad", "advert", "promo",
                             "ad-container", "sidebar-ad"})
        classes.emplace_back(name);
    for (int i = 0; i < 36; ++i)
        ids.push_back("section-" + std::to_string(i));
    for (const char *name : {"ad_top", "sidebar_ad", "adbox", "banner"})
        ids.emplace_back(name);
    std::size_t selectors = 0;
    for (auto _ : state) {
        selectors = 0;
        for (const std::string &page : pages)
            selectors += filter.generic_selectors_for(page, classes, ids).size();
        benchmark::DoNotOptimize(selectors);
    }
    state.counters["selectors_per_page"] = static_cast<double>(selectors) / static_cast<double>(pages.size());
    state.counters["per_page"] = benchmark::Counter(static_cast<double>(pages.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GenericSelectorsFor)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
