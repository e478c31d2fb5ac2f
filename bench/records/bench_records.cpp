// GUI-thread time of what the user does with history on files of 1,000,
// 10,000 and 100,000 entries. The "CPU" column is the benchmark thread's own
// CPU time: work handed to a background thread is not counted there, which
// is the point, since only the GUI thread's time makes the window stall.
//   bench_records --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "historyfixture.h"

#include "core/datalocations.h"
#include "records/recordfiles.h"
#include "records/historyrows.h"
#include "records/recordfiltermodel.h"
#include "records/recordpanel.h"
#include "records/recordrows.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"
#include "records/urlsuggestions.h"

#include <QApplication>
#include <QFile>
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

double resident_mb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

const QString HISTORY_TITLE = QStringLiteral("  Search History");
const QString HISTORY_SEARCH = QStringLiteral("Search history\u2026");

void BM_OpenHistoryPanel(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    RecordStore &history = RecordStore::history();
    // As in the window, the rows were worked out when the panel was first
    // opened; since then a visit was made.
    HistoryRows rows;
    rows.rows(history.records(), history.reloads());
    double grown = 0;
    int visit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        queue_history_entry(QStringLiteral("https://visit.example/%1").arg(++visit), QStringLiteral("Visit"));
        state.ResumeTiming();
        const double before = resident_mb();
        RecordPanel panel(HISTORY_TITLE, HISTORY_SEARCH);
        panel.set_rows(rows.rows(history.records(), history.reloads()));
        panel.show();
        QApplication::processEvents();
        grown = std::max(grown, resident_mb() - before);
    }
    state.counters["panel_MB"] = grown;
    RecordWriter::instance().wait_all();
}

// The first opening after the start: every record walked once.
void BM_OpenHistoryPanelFirst(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    RecordStore &history = RecordStore::history();
    history.records();
    for (auto _ : state) {
        HistoryRows rows;
        RecordPanel panel(HISTORY_TITLE, HISTORY_SEARCH);
        panel.set_rows(rows.rows(history.records(), history.reloads()));
        panel.show();
        QApplication::processEvents();
    }
}

void BM_DeleteAddress(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    RecordPanel panel(HISTORY_TITLE, HISTORY_SEARCH);
    panel.set_rows(history_rows(RecordStore::history().records()));
    panel.show();
    QApplication::processEvents();
    std::size_t next = 0;
    for (auto _ : state) {
        const QString url = record_url(folder.records[next++ % folder.records.size()]);
        RecordStore::history().remove_url(url);
        panel.remove_rows_of(url);
        QApplication::processEvents();
    }
    RecordWriter::instance().wait_all();
}

// The rows alone, without the view, to tell the two apart.
void BM_HistoryRows(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(history_rows(RecordStore::history().records()));
}

// One search-box change; the folded row texts are made on the first one,
// before timing.
void BM_FilterPanel(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    RecordPanel panel(HISTORY_TITLE, HISTORY_SEARCH);
    panel.set_rows(history_rows(RecordStore::history().records()));
    panel.show();
    panel.shown_rows()->set_search_text(QStringLiteral("warm"));
    QApplication::processEvents();
    const QString words[] = {QStringLiteral("cafe"), QStringLiteral("news linux"),
                             QStringLiteral("garden")};
    int next = 0;
    for (auto _ : state) {
        panel.shown_rows()->set_search_text(words[next++ % 3]);
        QApplication::processEvents();
    }
}

// One keystroke in the URL bar: the index caught up with the history
// (nothing new here), then the search.
void BM_Suggestions(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    UrlSuggestions suggestions;
    RecordStore &history = RecordStore::history();
    suggestions.update_history(history.records(), history.reloads());
    const QString typed[] = {QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("caf"),
                             QStringLiteral("cafe"), QStringLiteral("cafe r")};
    int next = 0;
    for (auto _ : state) {
        suggestions.update_history(history.records(), history.reloads());
        suggestions.update_bookmarks(RecordStore::bookmarks().records());
        benchmark::DoNotOptimize(suggestions.suggest(typed[next++ % 5], true));
    }
}

// Building the suggestion index, once per history read from disk.
void BM_SuggestionIndex(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    for (auto _ : state) {
        UrlSuggestions suggestions;
        suggestions.update_history(RecordStore::history().records(), 1);
    }
}

} // namespace

BENCHMARK(BM_HistoryRows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPanel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Suggestions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuggestionIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordVisit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHistoryPanel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHistoryPanelFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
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
