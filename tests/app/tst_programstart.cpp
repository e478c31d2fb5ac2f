// The real program started headless, as a user, a tool or the desktop
// starts it: the web engine's switches from the environment and from the
// command line, the data folder a start leaves behind, and second starts
// while the first is stopped and after it goes on. A loopback server logs
// which pages are asked for.
#include "loopbackserver.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int START_LIMIT_MS = 60000;

QByteArray titled_page(const QByteArray &title)
{
    return "<!DOCTYPE html><title>" + title + "</title><p>" + title + "</p>";
}

quint16 free_port()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

int mode_of(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                   : -1;
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT
private:
    LoopbackServer _server;
    std::unique_ptr<QTemporaryDir> _home;
    std::vector<std::unique_ptr<QProcess>> _runs;

    QString _data_dir() const { return _home->filePath(QStringLiteral("Quorvel")); }
    QString _address(const char *path) const { return _server.url(QLatin1String(path)).toString(); }

    // Settings already made (no first-run dialog), the loopback server as
    // the search engine, nothing fetched from elsewhere.
    void _write_settings(bool history = false)
    {
        QVERIFY(QDir().mkpath(_data_dir()));
        QFile settings(QDir(_data_dir()).filePath(QStringLiteral("settings.json")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("{\"search_engine\": \"__custom__\", \"experience\": \"quorvel\", "
                       "\"enable_history\": "
                       + QByteArray(history ? "true" : "false") + ", \"custom_url\": \""
                       + _address("/search").toUtf8() + "?q={}\"}");
    }

    QProcess *_start(const QStringList &arguments, const QByteArray &chromium_flags = {})
    {
        auto run = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), _home->path());
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (chromium_flags.isNull())
            environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        else
            environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                               QString::fromLatin1(chromium_flags));
        run->setProcessEnvironment(environment);
        run->setStandardOutputFile(QProcess::nullDevice());
        run->start(QStringLiteral(QUORVEL_EXE), arguments);
        _runs.push_back(std::move(run));
        return _runs.back().get();
    }

    bool _asked_for(const QByteArray &path, int limit_ms = START_LIMIT_MS)
    {
        return QTest::qWaitFor([&] { return _server.requestCount(path) > 0; }, limit_ms);
    }

    // What the remote-debugging server on `port` says about the browser;
    // empty when nothing answered within the limit.
    QByteArray _debugging_version(quint16 port)
    {
        QNetworkAccessManager network;
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                QNetworkReply *reply = network.get(QNetworkRequest(
                    QUrl(QStringLiteral("http://127.0.0.1:%1/json/version").arg(port))));
                (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
                if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
                    answer = reply->readAll();
                delete reply;
                if (answer.isEmpty())
                    QTest::qWait(250);
                return !answer.isEmpty();
            },
            START_LIMIT_MS);
        return answer;
    }

private slots:
    void initTestCase()
    {
        _server.route("*", titled_page("page"));
        QVERIFY(_server.listen());
    }

    void init()
    {
        _home = std::make_unique<QTemporaryDir>();
        QVERIFY(_home->isValid());
        _server.clearRequests();
    }

    void cleanup()
    {
        for (const auto &run : _runs) {
            if (run->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(run->processId()), SIGCONT);
            run->kill();
            run->waitForFinished(10000);
        }
        _runs.clear();
        _home.reset();
    }

    // A switch the user or a tool gives reaches the engine next to the
    // program's own: the remote-debugging port answers.
    void engineSwitchesReachTheEngine_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("QTWEBENGINE_CHROMIUM_FLAGS") << "environment";
        QTest::newRow("command line") << "command line";
        QTest::newRow("command line after --webEngineArgs") << "webEngineArgs";
    }
    void engineSwitchesReachTheEngine()
    {
        QFETCH(QString, where);
        _write_settings();
        const quint16 port = free_port();
        QVERIFY(port != 0);
        const QString port_switch = QStringLiteral("--remote-debugging-port=%1").arg(port);
        QStringList arguments{_address("/first")};
        QByteArray flags;
        if (where == QLatin1String("environment"))
            flags = port_switch.toLatin1();
        else if (where == QLatin1String("command line"))
            arguments.prepend(port_switch);
        else
            arguments << QStringLiteral("--webEngineArgs") << port_switch;
        QProcess *run = _start(arguments, flags);
        QVERIFY(_asked_for("/first"));
        const QByteArray version = _debugging_version(port);
        QVERIFY2(version.contains("\"Browser\""), version.constData());
        QCOMPARE(run->state(), QProcess::Running);
    }

    // An older version left the folder and its files open to every user:
    // after a start nobody else can read them, and what the program writes
    // is the user's only.
    void dataFolderIsPrivateAfterStart()
    {
        _write_settings(/*history=*/true);
        for (const char *name : {"history.json", "bookmarks.json"}) {
            QFile file(QDir(_data_dir()).filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[]") == 2);
        }
        QVERIFY(::chmod(QFile::encodeName(_data_dir()).constData(), 0755) == 0);
        for (const char *name : {"settings.json", "history.json", "bookmarks.json"}) {
            const QByteArray path = QFile::encodeName(QDir(_data_dir()).filePath(QLatin1String(name)));
            QVERIFY(::chmod(path.constData(), 0644) == 0);
        }
        // The umask of a common session, whatever the test runner's is.
        const mode_t old_mask = ::umask(022);
        _start({_address("/visited")});
        ::umask(old_mask);
        QVERIFY(_asked_for("/visited"));
        // The open tab is written to the session file a moment after it changed.
        const QString session = QDir(_data_dir()).filePath(QStringLiteral("session.json"));
        QVERIFY(QTest::qWaitFor(
            [&session] {
                QFile file(session);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("/visited");
            },
            START_LIMIT_MS));

        QCOMPARE(mode_of(_data_dir()), 0700);
        QStringList open_to_others;
        for (const QFileInfo &entry :
             QDir(_data_dir()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                             | QDir::NoDotAndDotDot)) {
            const int mode = mode_of(entry.filePath());
            const bool is_private = entry.isFile() && !entry.isSymLink() ? mode == 0600
                                                                           : (mode & 077) == 0;
            if (!is_private)
                open_to_others << entry.fileName() + QStringLiteral(" %1").arg(mode, 0, 8);
        }
        QVERIFY2(open_to_others.isEmpty(), qPrintable(open_to_others.join(QLatin1String(", "))));
    }

    // A second start while the running program is stopped (SIGSTOP) says
    // that nothing was handed over and ends with a failure within the
    // bound; the address does not open behind the user's back when the
    // program goes on, and a hand-off after that is answered.
    void handOffToStoppedProgram()
    {
        _write_settings();
        QProcess *first = _start({_address("/first")});
        // Listening long before its first page loads.
        QVERIFY(_asked_for("/first"));
        QVERIFY(::kill(pid_t(first->processId()), SIGSTOP) == 0);

        QProcess *second = _start({_address("/second")});
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QVERIFY(second->exitCode() != 0);
        QVERIFY(second->readAllStandardError().contains("did not answer"));

        QVERIFY(::kill(pid_t(first->processId()), SIGCONT) == 0);
        QProcess *third = _start({_address("/third")});
        QVERIFY(third->waitForFinished(START_LIMIT_MS));
        QCOMPARE(third->exitCode(), 0);
        QVERIFY(_asked_for("/third"));
        QCOMPARE(_server.requestCount("/second"), 0);
        QCOMPARE(first->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
