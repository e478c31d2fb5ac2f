// What the single-instance check adds to a start: the first start's claim
// (lock file, stale-socket removal, listening), and a second start's claim
// and hand-over of one address to a running first start.
#include "core/singleinstance.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace quorvel;

namespace {

void BM_ClaimAsFirstStart(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir data;
        state.ResumeTiming();
        {
            SingleInstance instance(data.path());
            if (instance.claim() != SingleInstance::Role::Primary)
                state.SkipWithError("no lock");
        }
    }
}
BENCHMARK(BM_ClaimAsFirstStart)->Unit(benchmark::kMicrosecond);

void BM_HandOverToRunningStart(benchmark::State &state)
{
    QTemporaryDir data;
    SingleInstance running(data.path());
    if (running.claim() != SingleInstance::Role::Primary) {
        state.SkipWithError("no lock");
        return;
    }
    for (auto _ : state) {
        SingleInstance second(data.path());
        if (second.claim() != SingleInstance::Role::Secondary
            || !second.hand_over({QStringLiteral("https://example.com/page")}))
            state.SkipWithError("hand-over failed");
        state.PauseTiming();
        // The running start reads the request, as its event loop would.
        while (running.take_requests().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandOverToRunningStart)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
