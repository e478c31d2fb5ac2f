// How much a background-tab decision costs in host matching: one set
// look-up per label of the host, whatever the size of the lists.
#include "browser/sitelists.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

void BM_HostMatches(benchmark::State &state, const char *host)
{
    const QString h = QString::fromLatin1(host);
    for (auto _ : state)
        benchmark::DoNotOptimize(is_static_host(h) || is_media_host(h));
}

BENCHMARK_CAPTURE(BM_HostMatches, hit_whole_host, "wikipedia.org");
BENCHMARK_CAPTURE(BM_HostMatches, hit_three_labels_deep, "a.b.en.wikipedia.org");
BENCHMARK_CAPTURE(BM_HostMatches, miss_two_labels, "example.org");
BENCHMARK_CAPTURE(BM_HostMatches, miss_eight_labels, "a.b.c.d.e.f.example.org");
BENCHMARK_CAPTURE(BM_HostMatches, empty_host, "");

// The same host against sets of growing size: the cost stays flat.
void BM_HostMatchesSetSize(benchmark::State &state)
{
    QSet<QString> set;
    for (int i = 0; i < state.range(0); ++i)
        set.insert(QStringLiteral("site%1.example").arg(i));
    const QString host = QStringLiteral("www.news.example.org");
    for (auto _ : state)
        benchmark::DoNotOptimize(_host_matches(host, set));
}
BENCHMARK(BM_HostMatchesSetSize)->Arg(32)->Arg(256)->Arg(65536);

} // namespace

BENCHMARK_MAIN();
