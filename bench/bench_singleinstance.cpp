// What the single-instance check adds to a start: the first start's claim
// (lock file, stale-socket removal, listening), and a second start's claim
// and hand-over of one address to a running first start, up to its answer.
#include "core/singleinstance.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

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
    // The running start in a thread with its own event loop, as in its own
    // process: the hand-over waits for its answer.
    QThread thread;
    QObject context;
    context.moveToThread(&thread);
    thread.start();
    SingleInstance *running = nullptr;
    SingleInstance::Role role = SingleInstance::Role::Alone;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            running = new SingleInstance(data.path());
            QObject::connect(running, &SingleInstance::requests_arrived, running,
                             [running] { running->take_requests(); });
            role = running->claim();
        },
        Qt::BlockingQueuedConnection);
    if (role != SingleInstance::Role::Primary)
        state.SkipWithError("no lock");
    for (auto _ : state) {
        if (role != SingleInstance::Role::Primary)
            break;
        SingleInstance second(data.path());
        if (second.claim() != SingleInstance::Role::Secondary
            || !second.hand_over({QStringLiteral("https://example.com/page")}))
            state.SkipWithError("hand-over failed");
    }
    QMetaObject::invokeMethod(&context, [&] { delete running; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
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
