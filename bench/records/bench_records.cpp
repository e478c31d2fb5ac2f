// GUI-thread time of what the user does with history on files of 1,000,
// 10,000 and 100,000 entries, each through the code the window runs (the
// side bar's own toggle and delete, the URL bar's suggestion step) and
// including the view's reset and the paint that follows. The "CPU" column is
// the benchmark thread's own CPU time: work handed to a background thread is
// not counted there, which is the point, since only the GUI thread's time
// makes the window stall. The "Time" column is wall time, which on a shared
// machine also counts the time other programs had the processor.
//   bench_records --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "historyfixture.h"

#include "core/datalocations.h"
#include "core/privatefiles.h"
#include "core/recordfiles.h"
#include "core/recordlist.h"
#include "panels/recordfiltermodel.h"
#include "panels/recordlistmodel.h"
#include "panels/recordpanel.h"
#include "panels/recordsidebar.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"
#include "records/urlsuggestions.h"
#include "profile/profilecontext.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QSplitter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace quorvel;

namespace {

// A fresh data folder holding a history of `entries`.
struct HistoryFolder
{
    // `through_store`: written as a save by the browser, which also keeps
    // the records in memory; otherwise only the file is there, as at a start.
    explicit HistoryFolder(int entries, bool through_store = true)
        : records(benchfixture::history(entries)),
          context(data_locations_for(dir.path(), dir.path() + QStringLiteral("/Quorvel")))
    {
        make_private_folder(context.locations().DATA_DIR);
        if (through_store)
            _save_history(history(), records);
        else
            context.record_files().save(context.locations().HISTORY_PATH, records);
    }
    RecordStore &history() { return context.history(); }
    void wait_written() { context.record_writer().wait_all(); }

    QTemporaryDir dir;
    RecordList records;
    ProfileContext context;
};

// The heap in use, in MB: what the process holds, unlike its resident
// size, which keeps memory freed earlier.
double heap_mb()
{
    return double(mallinfo2().uordblks) / (1024 * 1024);
}

// The window's side bar in a splitter, shown, as the window holds it.
struct SideBar
{
    explicit SideBar(HistoryFolder &folder) : folder(folder)
    {
        splitter.resize(1000, 700);
        splitter.addWidget(new QWidget);
        bar = new RecordSideBar(folder.history(), folder.context.bookmarks(), &splitter);
        splitter.show();
        QApplication::processEvents();
    }
    RecordPanel *panel() const { return bar->history_panel(); }
    void toggle()
    {
        bar->_toggle_history_panel();
        QApplication::processEvents(); // the view's layout and paint
    }
    // Until the panel holds `rows` rows, however they come: waiting for the
    // writer thread sleeps.
    bool show_rows(int rows)
    {
        for (int turn = 0; panel()->rows()->rowCount() != rows; ++turn) {
            if (turn == 100)
                return false;
            folder.wait_written();
            QApplication::processEvents();
        }
        return true;
    }
    HistoryFolder &folder;
    QSplitter splitter;
    RecordSideBar *bar = nullptr;
};

QString visit_url(int visit)
{
    return QStringLiteral("https://visit.example/page-%1").arg(visit);
}

// One visit as the window records it (the timer's step), on a history that
// the panel or the URL bar has looked at, so its index is kept up to date.
void BM_RecordVisit(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    folder.history().index();
    int visit = 0;
    for (auto _ : state) {
        ++visit;
        queue_history_entry(folder.history(), visit_url(visit),
                            QStringLiteral("A page visited \u2013 %1").arg(visit));
    }
    folder.wait_written();
}

// Opening the history panel after visits made since it was last open.
void BM_OpenHistoryPanel(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    SideBar side(folder);
    side.toggle();
    side.toggle();
    int visit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        queue_history_entry(folder.history(), visit_url(++visit), QStringLiteral("Visit"));
        state.ResumeTiming();
        side.toggle();
        state.PauseTiming();
        side.toggle();
        state.ResumeTiming();
    }
    folder.wait_written();
}

// The first opening after the start. The window has the file read and
// indexed on the writer thread while it starts (RecordStore::preload), and
// that is done here before timing.
void BM_OpenHistoryPanelFirst(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<HistoryFolder>(int(state.range(0)), false);
        folder->history().preload();
        folder->wait_written();
        auto side = std::make_unique<SideBar>(*folder);
        state.ResumeTiming();
        side->toggle();
        state.PauseTiming();
        side.reset();
        folder.reset();
        state.ResumeTiming();
    }
}

// The first opening after another program changed the file (or a save
// failed), with the panel showing rows from before: timed until it shows
// the file's rows as they now are, however they get there (read by the
// GUI thread, or by the writer thread with the GUI thread only taking
// what it made). Waiting for the writer costs this thread no CPU.
// panel_MB is the heap it added: what the panel's rows cost.
void BM_OpenHistoryPanelCold(benchmark::State &state)
{
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<HistoryFolder>(int(state.range(0)));
        auto side = std::make_unique<SideBar>(*folder);
        side->toggle();
        if (!side->show_rows(int(HistoryIndex(folder->records).newest_first().size())))
            state.SkipWithError("the history's rows never showed");
        side->toggle();
        // The other program adds one address the history never had.
        RecordList changed = folder->records;
        changed.push_back({{"url", "https://elsewhere.example/"}, {"title", "Elsewhere"}});
        const int rows = int(HistoryIndex(changed).newest_first().size());
        folder->context.record_files().save(folder->context.locations().HISTORY_PATH, changed);
        changed = RecordList();
        const double before = heap_mb();
        state.ResumeTiming();
        side->toggle();
        if (!side->show_rows(rows))
            state.SkipWithError("the changed file's rows never showed");
        state.PauseTiming();
        folder->wait_written(); // what was replaced is freed there
        grown = std::max(grown, heap_mb() - before);
        side.reset();
        folder.reset();
        state.ResumeTiming();
    }
    state.counters["panel_MB"] = grown;
}

// The "✕" of a row with the panel open; addresses visited once and many
// times alike.
void BM_DeleteAddress(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    SideBar side(folder);
    side.toggle();
    std::size_t next = 0;
    for (auto _ : state) {
        const QString url = record_url(folder.records[(next += 7919) % folder.records.size()]);
        emit side.panel()->delete_requested(url);
        QApplication::processEvents();
    }
    folder.wait_written();
}

// One search-box change, a new word each time, with the panel open.
void BM_FilterPanel(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    SideBar side(folder);
    side.toggle();
    const QString words[] = {QStringLiteral("cafe"), QStringLiteral("news linux"),
                             QStringLiteral("garden")};
    int next = 0;
    for (auto _ : state) {
        side.panel()->shown_rows()->set_search_text(words[next++ % 3]);
        QApplication::processEvents();
    }
}

// One keystroke in the URL bar, as the popup's step makes it.
void BM_Suggestions(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    UrlSuggestions suggestions;
    RecordStore &history = folder.history();
    suggestions.use_history(history.index());
    const QString typed[] = {QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("caf"),
                             QStringLiteral("cafe"), QStringLiteral("cafe r")};
    int next = 0;
    for (auto _ : state) {
        suggestions.use_history(history.index());
        suggestions.update_bookmarks(folder.context.bookmarks().records());
        benchmark::DoNotOptimize(suggestions.suggest(typed[next++ % 5], true));
    }
}

// Building the index of a history read from disk: once per start, on the
// first opening of the panel or the first keystroke in the URL bar.
void BM_HistoryIndex(benchmark::State &state)
{
    HistoryFolder folder(int(state.range(0)));
    const RecordList &records = folder.history().records();
    for (auto _ : state)
        benchmark::DoNotOptimize(HistoryIndex(records));
}

} // namespace

BENCHMARK(BM_RecordVisit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHistoryPanel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHistoryPanelFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenHistoryPanelCold)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteAddress)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPanel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Suggestions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note on every shown window says nothing here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && !message.contains(QLatin1String("propagateSizeHints")))
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
