// The whole hand-off as a user meets it: a link opened from another
// program while Quorvel runs. Each iteration launches a second `quorvel`
// with one address and times, from the launch, (1) the running program's
// request for that address at a loopback server and (2) the second
// process's exit (which waits for the running program's answer). Then the
// same with the running program stopped: the time until the second start
// gives up. Both programs run headless on one data folder; the counters
// are medians over the iterations.
#include "loopbackserver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WAIT_LIMIT_MS = 30000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QProcessEnvironment headless_environment(const QString &data_home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    // The web engine's sandbox cannot run as root.
    if (geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
    return environment;
}

// Turns the event loop (so the server answers) until `done` holds; false
// when the limit passed first.
template<typename Done>
bool wait_until(Done done, const QElapsedTimer &since)
{
    // Wakes the loop now and then even when no socket has news.
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (since.elapsed() > WAIT_LIMIT_MS)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A running Quorvel on a data folder of its own, its search engine and
// pages on a loopback server; ready once it has asked for its first page.
struct RunningQuorvel
{
    LoopbackServer server;
    QTemporaryDir home;
    QProcessEnvironment environment;
    QProcess running;
    QString error;

    RunningQuorvel()
    {
        if (!server.listen()) {
            error = QStringLiteral("no loopback server");
            return;
        }
        server.route("*", QByteArray("<!DOCTYPE html><title>page</title><p>page</p>"));
        QDir().mkpath(home.filePath(QStringLiteral("Quorvel")));
        QFile settings(home.filePath(QStringLiteral("Quorvel/settings.json")));
        const QByteArray record =
            "{\"search_engine\": \"__custom__\", \"experience\": \"quorvel\", "
            "\"custom_url\": \"" + server.url(QStringLiteral("/search")).toEncoded() + "?q={}\"}";
        if (!settings.open(QIODevice::WriteOnly) || settings.write(record) != record.size()) {
            error = QStringLiteral("could not write the settings");
            return;
        }
        settings.close();
        environment = headless_environment(home.path());
        running.setProcessEnvironment(environment);
        running.setStandardOutputFile(QProcess::nullDevice());
        running.setStandardErrorFile(QProcess::nullDevice());
        running.start(QStringLiteral(QUORVEL_EXE),
                      {server.url(QStringLiteral("/first")).toString()});
        QElapsedTimer since;
        since.start();
        if (!wait_until([this] { return server.requestCount("/first") > 0; }, since))
            error = QStringLiteral("the running program never loaded its first page");
    }
    ~RunningQuorvel()
    {
        ::kill(pid_t(running.processId()), SIGCONT);
        running.kill();
        running.waitForFinished(10000);
    }

    std::unique_ptr<QProcess> second_start(const QByteArray &path)
    {
        auto second = std::make_unique<QProcess>();
        second->setProcessEnvironment(environment);
        second->setStandardOutputFile(QProcess::nullDevice());
        second->setStandardErrorFile(QProcess::nullDevice());
        second->start(QStringLiteral(QUORVEL_EXE),
                      {server.url(QString::fromLatin1(path)).toString()});
        return second;
    }
};

void BM_SecondStartToNewTabRequest(benchmark::State &state)
{
    RunningQuorvel quorvel;
    if (!quorvel.error.isEmpty()) {
        state.SkipWithError(qPrintable(quorvel.error));
        return;
    }
    std::vector<double> request_ms;
    std::vector<double> exit_ms;
    int round = 0;
    for (auto _ : state) {
        const QByteArray path = "/handed" + QByteArray::number(round++);
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QProcess> second = quorvel.second_start(path);
        double exited = -1;
        const bool seen = wait_until([&] {
            if (exited < 0 && second->state() == QProcess::NotRunning)
                exited = double(timer.nsecsElapsed()) / 1e6;
            return quorvel.server.requestCount(path) > 0;
        }, timer);
        const double requested = double(timer.nsecsElapsed()) / 1e6;
        if (!seen || !wait_until([&] { return second->state() == QProcess::NotRunning; }, timer)) {
            state.SkipWithError("the handed address was never asked for");
            break;
        }
        if (exited < 0)
            exited = double(timer.nsecsElapsed()) / 1e6;
        if (second->exitStatus() != QProcess::NormalExit || second->exitCode() != 0) {
            state.SkipWithError("the second start did not end with status 0");
            break;
        }
        request_ms.push_back(requested);
        exit_ms.push_back(exited);
    }
    if (request_ms.empty())
        return;
    state.counters["request_ms"] = median(request_ms);
    state.counters["second_exit_ms"] = median(exit_ms);
}

// The running program is stopped (SIGSTOP): each second start must give
// up and say so, with a failure status, well within 10 s.
void BM_SecondStartToStoppedProgram(benchmark::State &state)
{
    RunningQuorvel quorvel;
    if (!quorvel.error.isEmpty()) {
        state.SkipWithError(qPrintable(quorvel.error));
        return;
    }
    ::kill(pid_t(quorvel.running.processId()), SIGSTOP);
    std::vector<double> exit_ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QProcess> second = quorvel.second_start("/stopped");
        if (!wait_until([&] { return second->state() == QProcess::NotRunning; }, timer)) {
            state.SkipWithError("the second start never ended");
            break;
        }
        if (second->exitStatus() != QProcess::NormalExit || second->exitCode() == 0) {
            state.SkipWithError("the second start reported success to a stopped program");
            break;
        }
        exit_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (!exit_ms.empty())
        state.counters["failure_exit_ms"] = median(exit_ms);
}

BENCHMARK(BM_SecondStartToNewTabRequest)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondStartToStoppedProgram)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The server and the processes need an event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
