// GUI-thread time of what the user does with history on files of 1,000,
// 10,000 and 100,000 entries. The "CPU" column is the benchmark thread's own
// CPU time: work handed to a background thread is not counted there, which
// is the point, since only the GUI thread's time makes the window stall.
//   bench_records --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "historyfixture.h"

#include "core/datalocations.h"
#include "records/recordfiles.h"
#include "records/recordpanel.h"
#include "records/recordrows.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A fresh data folder holding a history of `entries`.
struct HistoryFolder
{
    explicit HistoryFolder(int entries) : records(benchfixture::history(entries))
    {
        qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
        init_data_locations(dir.path());
        _save_history(records);
    }
    QTemporaryDir dir;
    RecordList records;
};

void BM_RecordVisit(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    RecordStore::history().records();
    int visit = 0;
    for (auto _ : state) {
        queue_history_entry(QStringLiteral("https://visit.example/page-%1").arg(++visit),
                            QStringLiteral("A page visited – %1").arg(visit));
    }
    RecordWriter::instance().wait_all();
}

void BM_OpenHistoryPanel(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    for (auto _ : state) {
        RecordPanel panel(QStringLiteral("  Search History"));
        panel.set_rows(history_rows(RecordStore::history().records()));
        panel.show();
        QApplication::processEvents();
    }
}

void BM_DeleteAddress(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    RecordPanel panel(QStringLiteral("  Search History"));
    panel.set_rows(history_rows(_load_history()));
    panel.show();
    QApplication::processEvents();
    std::size_t next = 0;
    for (auto _ : state) {
        const QString url = record_url(folder.records[next++ % folder.records.size()]);
        RecordStore::history().remove_url(url);
        panel.set_rows(history_rows(RecordStore::history().records()));
        QApplication::processEvents();
    }
    RecordWriter::instance().wait_all();
}

} // namespace

BENCHMARK(BM_RecordVisit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHistoryPanel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAddress)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
