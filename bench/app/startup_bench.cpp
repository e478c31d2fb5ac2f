// Start-up time: from launching a program to its first tab's finished load
// of the start page ("quorvel" experience, nothing from the network), for
//   bare     - one QWebEngineView given the same start page (startup_bare),
//   quorvel  - Quorvel's own start-up sequence (startup_harness),
//   adblock  - the same with the ad blocker on and a fresh cached list
//              (the EasyList snapshot of the test fixtures).
// All three are launched in turn in every iteration, on the headless
// platform, each on a data folder of its own that earlier launches have
// already set up (an everyday start, not the first one). The counters are
// medians over the iterations; "ratio" is quorvel / bare, "adblock_extra"
// is adblock - quorvel and "adblock_extra_paired" the median of that
// difference within each round.
// To weigh a change, build the harness of the version before it and name
// it in QUORVEL_STARTUP_BASELINE (its images in assets/ui beside it): it
// runs as a fourth program on its own copy of Quorvel's data folder, in the
// same rounds, and baseline_ms, baseline_ratio (baseline / bare) and
// baseline_saved_ms join the counters. The last is the median of each
// round's baseline - quorvel: pairs launched moments apart share the
// machine's slow patches, so small differences show through the noise.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The EasyList snapshot among the test fixtures when there is one; else a
// list of its size and mix (blocking rules by host and by path, with and
// without options, exceptions, element hiding) made up here. Either way the
// benchmark needs no network.
QByteArray easylist_sized_list()
{
    QFile snapshot(QStringLiteral(QUORVEL_EASYLIST_SNAPSHOT));
    if (snapshot.open(QIODevice::ReadOnly))
        return snapshot.readAll();

    QByteArray list = "[Adblock Plus 2.0]\n! Title: benchmark list\n";
    for (int i = 0; i < 70000; ++i) {
        switch (i % 7) {
        case 0: list += "||ads" + QByteArray::number(i) + ".example.com^\n"; break;
        case 1: list += "||track" + QByteArray::number(i) + ".example.net^$third-party\n"; break;
        case 2: list += "/banner" + QByteArray::number(i) + "/*/ad.\n"; break;
        case 3: list += "-ad-" + QByteArray::number(i) + "x90.$image,domain=site" + QByteArray::number(i) + ".example\n"; break;
        case 4: list += "@@||cdn" + QByteArray::number(i) + ".example.org/ads.js$script\n"; break;
        case 5: list += "##.ad-slot-" + QByteArray::number(i) + "\n"; break;
        default: list += "site" + QByteArray::number(i) + ".example##.sponsored\n"; break;
        }
    }
    return list;
}

struct Program
{
    QString path;
    QStringList arguments;
    QString data_home; // empty: none
};

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Milliseconds from launch to "loaded", or a negative value on failure.
double time_to_first_load(const Program &program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    // The web engine's sandbox cannot run as root; both programs get the
    // same switch, so the comparison holds.
    if (geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    if (!program.data_home.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), program.data_home);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program.path, program.arguments);
    QByteArray out;
    while (!out.contains('\n') && timer.elapsed() < 60000
           && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    // The next launch must not overlap this one's shutdown.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return out.startsWith("loaded") ? elapsed : -1;
}

void BM_StartupToFirstLoad(benchmark::State &state)
{
    const QString bench_dir = QStringLiteral(QUORVEL_BENCH_DIR);
    QTemporaryDir quorvel_home;
    QTemporaryDir adblock_home;
    const auto prepare = [](const QTemporaryDir &home, bool adblock) {
        QDir().mkpath(home.filePath(QStringLiteral("Quorvel")));
        const QByteArray settings =
            QByteArray("{\n  \"search_engine\": \"DuckDuckGo\",\n  \"experience\": \"quorvel\",\n"
                       "  \"disable_ai\": true,\n  \"block_promos\": true,\n"
                       "  \"enable_adblock\": ")
            + (adblock ? "true" : "false")
            + ",\n  \"enable_history\": true,\n  \"save_cookies\": false,\n"
              "  \"custom_url\": null\n}";
        bool ok = write(home.filePath(QStringLiteral("Quorvel/settings.json")), settings);
        if (adblock)
            ok = write(home.filePath(QStringLiteral("Quorvel/easylist.txt")), easylist_sized_list())
              && ok;
        return ok;
    };
    if (!prepare(quorvel_home, false) || !prepare(adblock_home, true)) {
        state.SkipWithError("could not prepare the data folders");
        return;
    }
    const Program bare{bench_dir + QStringLiteral("/quorvel_startup_bare"),
                       {QStringLiteral(QUORVEL_LOGO_PATH)}, {}};
    const Program quorvel{bench_dir + QStringLiteral("/quorvel_startup_harness"), {},
                          quorvel_home.path()};
    const Program adblock{bench_dir + QStringLiteral("/quorvel_startup_harness"), {},
                          adblock_home.path()};
    std::vector<Program> programs = {bare, quorvel, adblock};
    QTemporaryDir baseline_home;
    const QString baseline_path = qEnvironmentVariable("QUORVEL_STARTUP_BASELINE");
    if (!baseline_path.isEmpty()) {
        if (!prepare(baseline_home, false)) {
            state.SkipWithError("could not prepare the baseline's data folder");
            return;
        }
        programs.push_back({baseline_path, {}, baseline_home.path()});
    }
    const int count = int(programs.size());

    // One untimed launch each: the data folders and the system's caches
    // settle as after any earlier run.
    for (const Program &program : programs) {
        if (time_to_first_load(program) < 0) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 did not load its start page")
                                               .arg(program.path)));
            return;
        }
    }

    std::vector<std::vector<double>> times(programs.size());
    int round = 0;
    for (auto _ : state) {
        // Turn the order each round, so a slow patch of the machine does not
        // fall on one program only.
        for (int k = 0; k < count; ++k) {
            const int which = (k + round) % count;
            // The cached list counts as fresh: written just now.
            if (which == 2) {
                QFile list(adblock_home.filePath(QStringLiteral("Quorvel/easylist.txt")));
                if (list.open(QIODevice::ReadWrite))
                    list.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
            }
            const double ms = time_to_first_load(programs[which]);
            if (ms < 0) {
                state.SkipWithError("a launch did not load its start page");
                return;
            }
            times[which].push_back(ms);
        }
        ++round;
    }
    const double bare_ms = median(times[0]);
    const double quorvel_ms = median(times[1]);
    const double adblock_ms = median(times[2]);
    state.counters["bare_ms"] = bare_ms;
    state.counters["quorvel_ms"] = quorvel_ms;
    state.counters["adblock_ms"] = adblock_ms;
    state.counters["ratio"] = quorvel_ms / bare_ms;
    state.counters["adblock_extra_ms"] = adblock_ms - quorvel_ms;
    // The same as a median of each round's pair, launched moments apart:
    // steadier on a busy machine than the difference of two medians.
    std::vector<double> extra;
    for (std::size_t at = 0; at < times[2].size(); ++at)
        extra.push_back(times[2][at] - times[1][at]);
    state.counters["adblock_extra_paired_ms"] = median(extra);
    if (count > 3) {
        state.counters["baseline_ms"] = median(times[3]);
        state.counters["baseline_ratio"] = median(times[3]) / bare_ms;
        std::vector<double> saved;
        for (std::size_t at = 0; at < times[3].size(); ++at)
            saved.push_back(times[3][at] - times[1][at]);
        state.counters["baseline_saved_ms"] = median(saved);
    }
}

BENCHMARK(BM_StartupToFirstLoad)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
