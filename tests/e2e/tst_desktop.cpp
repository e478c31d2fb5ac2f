// The program as the desktop starts it: with addresses on its command line,
// a second time while it runs, and again after it was killed. Each test is
// the real executable on its own X display with a data folder of its own;
// a loopback server logs which pages are asked for, and the session file in
// the data folder is read from outside.
#include "loopbackserver.h"
#include "xsession.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>

namespace {

QByteArray titled_page(const QByteArray &title)
{
    return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title
         + "</h1></body></html>";
}

QString describe_requests(const LoopbackServer &server)
{
    QStringList paths;
    for (const LoopbackServer::Request &request : server.requests())
        paths << QString::fromLatin1(request.path);
    return QStringLiteral("requests: ") + paths.join(QLatin1Char(' '));
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<XSession> _x;
    std::unique_ptr<QTemporaryDir> _data;
    LoopbackServer _server;
    std::vector<std::unique_ptr<QProcess>> _runs;

    QString _address(const char *path) const { return _server.url(QLatin1String(path)).toString(); }
    QString _session_path() const { return _data->filePath(QStringLiteral("Quorvel/session.json")); }

    QString _settings_path() const { return _data->filePath(QStringLiteral("Quorvel/settings.json")); }

    // Settings already made (no first-run dialog), the loopback server as
    // the search engine, no filter list to fetch. In the "default"
    // experience the home tab loads the engine's address, so the server
    // sees it.
    void _write_settings(const char *experience = "quorvel")
    {
        QVERIFY(QDir(_data->path()).mkpath(QStringLiteral("Quorvel")));
        QFile settings(_settings_path());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        const nlohmann::ordered_json record = {
            {"search_engine", "__custom__"}, {"experience", experience},
            {"disable_ai", false},           {"block_promos", false},
            {"enable_adblock", false},       {"enable_history", false},
            {"save_cookies", false},
            {"custom_url", (_address("/search") + QStringLiteral("?q={}")).toStdString()}};
        settings.write(QByteArray::fromStdString(record.dump()));
    }

    QProcess *_start(const QStringList &arguments)
    {
        auto run = std::make_unique<QProcess>();
        QProcessEnvironment environment = _x->environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), _data->path());
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        run->setProcessEnvironment(environment);
        run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run->setStandardOutputFile(QProcess::nullDevice());
        run->start(QStringLiteral(QUORVEL_EXE), arguments);
        _runs.push_back(std::move(run));
        return _runs.back().get();
    }

    int _main_windows() const
    {
        const QString found = _x->xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^Quorvel$")});
        return int(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    }

    QByteArray _session_text() const
    {
        QFile file(_session_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void _write_session(const nlohmann::json &session)
    {
        QFile file(_session_path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray::fromStdString(session.dump())) > 0);
    }

    void _kill(QProcess *run)
    {
        ::kill(pid_t(run->processId()), SIGKILL);
        QVERIFY(run->waitForFinished(10000));
    }

    // An empty object while there is no readable file yet.
    nlohmann::json _session() const
    {
        QFile file(_session_path());
        if (!file.open(QIODevice::ReadOnly))
            return nlohmann::json::object();
        nlohmann::json session = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        return session.is_object() ? session : nlohmann::json::object();
    }

    std::vector<std::string> _session_addresses() const
    {
        std::vector<std::string> addresses;
        const nlohmann::json session = _session();
        if (session.contains("tabs"))
            for (const auto &tab : session["tabs"])
                addresses.push_back(tab.value("url", ""));
        return addresses;
    }

    bool _ends_cleanly(QProcess *run, int timeout_ms = 30000)
    {
        // Waiting with the event loop turning: the loopback server answers meanwhile.
        return QTest::qWaitFor([run] { return run->state() == QProcess::NotRunning; }, timeout_ms)
            && run->exitStatus() == QProcess::NormalExit
            && run->exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        if (!XSession::xvfb_available())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is not installed (tools/packages.sh lists it)");
        QVERIFY(_server.listen());
        LoopbackServer::Response page;
        page.headers = {{"Cache-Control", "no-store"}};
        for (const char *name : {"one", "two", "three", "search", "k1", "k2", "k3", "c1",
                                 "r1", "r2", "f1", "f2", "p0", "whisper-window"}) {
            page.body = titled_page(QByteArray("Page ") + name);
            _server.route(QByteArray("/") + name, page);
        }
        page.body = "<!DOCTYPE html><title>Whisper</title><link rel=icon href='/whisper.png'>"
                    "<script>window.open('/whisper-window')</script>";
        _server.route("/whisper", page);
        _server.route("/whisper.png", LoopbackServer::png_image());
    }

    void init()
    {
        _x = std::make_unique<XSession>();
        QString error;
        QVERIFY2(_x->start(&error), qPrintable(error));
        _data = std::make_unique<QTemporaryDir>();
        QVERIFY(_data->isValid());
        _write_settings();
        _server.clearRequests();
    }

    void cleanup()
    {
        for (auto &run : _runs) {
            if (run->state() != QProcess::NotRunning) {
                run->kill();
                run->waitForFinished(10000);
            }
        }
        _runs.clear();
        _x.reset();
        _data.reset();
    }

    void addressesOnTheCommandLine()
    {
        QProcess *run = _start({_address("/one"), _address("/two")});
        QVERIFY(_x->find_window(QStringLiteral("^Quorvel$")));
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/one") == 1
                                      && _server.requestCount("/two") == 1,
                                  qPrintable(describe_requests(_server)), 60000);
        // Instead of the home tab, not beside it; the last one current.
        QTRY_VERIFY_WITH_TIMEOUT(_session_addresses().size() == 2, 10000);
        QCOMPARE(_session()["current"].get<int>(), 1);
        QCOMPARE(run->state(), QProcess::Running);
    }

    void secondStartHandsOver()
    {
        // The window shows after the first start listens.
        QProcess *first = _start({});
        QVERIFY(_x->find_window(QStringLiteral("^Quorvel$")));

        QElapsedTimer handoff;
        handoff.start();
        QProcess *second = _start({_address("/three")});
        QVERIFY2(_ends_cleanly(second, 10000), "the second start did not end with status 0");
        const qint64 exited_ms = handoff.elapsed();
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/three") == 1,
                                  qPrintable(describe_requests(_server)), 30000);
        const qint64 requested_ms = handoff.elapsed();
        // Reported, not checked: speed is the benchmarks' business.
        qInfo("hand-off: second start ended after %lld ms, page asked for after %lld ms",
              exited_ms, requested_ms);

        QCOMPARE(first->state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(_main_windows(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(_session_addresses().size() == 2, 10000);

        // Without addresses, a second start asks for a new tab.
        QVERIFY(_ends_cleanly(_start({})));
        QTRY_VERIFY_WITH_TIMEOUT(_session_addresses().size() == 3, 10000);
        QCOMPARE(_main_windows(), 1);
    }

    void killedRunComesBackThenEndsCleanly()
    {
        QProcess *run = _start({_address("/k1"), _address("/k2"), _address("/k3")});
        QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount("/k3") == 1, 60000);
        // Past its first seconds, so its crash is no crash loop.
        QTRY_VERIFY_WITH_TIMEOUT(_session().value("settled", false), 45000);
        QCOMPARE(_session_addresses().size(), size_t(3));
        ::kill(pid_t(run->processId()), SIGKILL);
        QVERIFY(run->waitForFinished(10000));
        _server.clearRequests();

        QProcess *again = _start({});
        const qulonglong window = _x->find_window(QStringLiteral("^Quorvel$"));
        QVERIFY(window);
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/k3") == 1,
                                  qPrintable(describe_requests(_server)), 30000);
        QTest::qWait(1500);
        // The others wait until they are shown.
        QCOMPARE(_server.requestCount("/k1"), 0);
        QCOMPARE(_server.requestCount("/k2"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(_session_addresses().size() == 3, 10000);

        // Three closes end the program cleanly, and the file goes with it.
        for (int close = 0; close < 3 && again->state() == QProcess::Running; ++close) {
            QVERIFY(_x->key(window, {QStringLiteral("ctrl+w")}));
            QTest::qWaitFor([again] { return again->state() == QProcess::NotRunning; }, 1500);
        }
        QVERIFY2(_ends_cleanly(again), "closing the last tab did not end the program");
        QVERIFY(!QFileInfo::exists(_session_path()));

        // The next start is the ordinary one: the home tab only, which
        // the session file shows once that tab goes somewhere.
        _server.clearRequests();
        _start({});
        const qulonglong fresh = _x->find_window(QStringLiteral("^Quorvel$"));
        QVERIFY(fresh);
        QTest::qWait(1500);
        QCOMPARE(_server.requests().size(), 0);
        QVERIFY(_x->key(fresh, {QStringLiteral("ctrl+l"), QStringLiteral("ctrl+a")}));
        QVERIFY(_x->type(fresh, _address("/one")));
        QVERIFY(_x->key(fresh, {QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(_session_addresses()
                                     == std::vector<std::string>{_address("/one").toStdString()},
                                 30000);
        QCOMPARE(_server.requestCount("/k3"), 0);
    }

    void crashLoopOffersInsteadOfRestoring()
    {
        QProcess *run = _start({_address("/c1")});
        QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount("/c1") == 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(_session_addresses().size() == 1, 10000);
        ::kill(pid_t(run->processId()), SIGKILL); // within its first seconds
        QVERIFY(run->waitForFinished(10000));
        const QByteArray left = [this] {
            QFile file(_session_path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        _start({});
        QVERIFY(_x->find_window(QStringLiteral("^Quorvel$")));
        QTest::qWait(3000);
        QCOMPARE(_server.requestCount("/c1"), 1); // not loaded again by itself
        // The offered session stays in the file until the user answers.
        QFile file(_session_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), left);
    }

    void crashLoopRestoresOnlyWhenAsked()
    {
        // The home tab loads the engine's page, which the server sees.
        _write_settings("default");
        // A run that crashed after its first seconds left two tabs.
        _write_session({{"tabs", {{{"url", _address("/r1").toStdString()}, {"title", "Page r1"}},
                                  {{"url", _address("/r2").toStdString()}, {"title", "Page r2"}}}},
                        {"current", 1},
                        {"closed", nlohmann::json::array()},
                        {"settled", true}});

        // The next run brings them back by itself, and at once marks the
        // file as written in its first seconds: should it crash now, the
        // tabs must not come back by themselves again.
        QElapsedTimer restoring_for;
        restoring_for.start();
        QProcess *restoring = _start({});
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/r2") == 1,
                                  qPrintable(describe_requests(_server)), 20000);
        QCOMPARE(_server.requestCount("/search"), 0);
        QCOMPARE(_session().value("settled", true), false);
        QCOMPARE(_session_addresses().size(), size_t(2));
        _kill(restoring);
        // Past 30 seconds its crash would be no loop, and the rest would
        // test nothing.
        QVERIFY2(restoring_for.elapsed() < 25000, "the run took too long to start");
        const QByteArray left = _session_text();
        _server.clearRequests();

        // A crash loop: the home tab, and the tabs only offered.
        QProcess *offering = _start({});
        const qulonglong window = _x->find_window(QStringLiteral("^Quorvel$"));
        QVERIFY(window);
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/search") == 1,
                                  qPrintable(describe_requests(_server)), 60000);
        QTest::qWait(2000);
        QCOMPARE(_server.requestCount("/r1"), 0);
        QCOMPARE(_server.requestCount("/r2"), 0);
        // Until answered, the file keeps the offered tabs.
        QCOMPARE(_session_text(), left);

        // The bar's Restore button, pressed from the keyboard.
        QVERIFY(_x->key(window, {QStringLiteral("alt+r")}));
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/r2") == 1,
                                  qPrintable(describe_requests(_server)), 30000);
        // Beside the home tab, the other tab waiting until it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(_session_addresses().size() == 3, 10000);
        const std::vector<std::string> addresses = _session_addresses();
        QCOMPARE(addresses.at(1), _address("/r1").toStdString());
        QCOMPARE(addresses.at(2), _address("/r2").toStdString());
        QCOMPARE(_session()["current"].get<int>(), 2);
        QCOMPARE(_server.requestCount("/r1"), 0);
        QCOMPARE(offering->state(), QProcess::Running);
    }

    void firstStartAsksBeforeOpeningAddresses()
    {
        QVERIFY(QFile::remove(_settings_path()));
        _start({_address("/f1"), _address("/f2")});
        const qulonglong dialog = _x->find_window(QStringLiteral("^Quorvel Settings$"));
        QVERIFY2(dialog, "the first-run dialog did not show");
        QTest::qWait(2000);
        QCOMPARE(_server.requests().size(), 0);
        QVERIFY(!_x->window_visible(QStringLiteral("^Quorvel$")));

        // "Custom URL" (the last engine), the loopback engine's address, accept.
        QVERIFY(_x->key(dialog, {QStringLiteral("End"), QStringLiteral("Tab")}));
        QVERIFY(_x->type(dialog, _address("/search") + QStringLiteral("?q={}")));
        QVERIFY(_x->key(dialog, {QStringLiteral("Return")}));

        QVERIFY(_x->find_window(QStringLiteral("^Quorvel$")));
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/f1") == 1
                                      && _server.requestCount("/f2") == 1,
                                  qPrintable(describe_requests(_server)), 60000);
        // The addresses instead of the home tab, the last one current.
        QTRY_VERIFY_WITH_TIMEOUT(_session_addresses()
                                     == (std::vector<std::string>{_address("/f1").toStdString(),
                                                                  _address("/f2").toStdString()}),
                                 10000);
        QCOMPARE(_session()["current"].get<int>(), 1);
        QCOMPARE(_server.requestCount("/search"), 0);
    }

    // A private page, the window it opens, and that window closed and
    // reopened with Ctrl+Shift+T: none of their addresses reaches the data
    // folder, neither the session file nor the web profile's storage and
    // cache, as a kill finds it.
    void privateTabsStayOutOfTheSession()
    {
        QProcess *run = _start({_address("/p0")});
        const qulonglong window = _x->find_window(QStringLiteral("^Quorvel$"));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount("/p0") == 1, 60000);
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+shift+n")}));
        QTest::qWait(1000);
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+l"), QStringLiteral("ctrl+a")}));
        QVERIFY(_x->type(window, _address("/whisper")));
        QVERIFY(_x->key(window, {QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/whisper-window") == 1,
                                  qPrintable(describe_requests(_server)), 30000);
        QTest::qWait(2500);
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+w")})); // onto the closed-tab stack
        QTest::qWait(1000);
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+shift+t")}));
        QTRY_VERIFY2_WITH_TIMEOUT(_server.requestCount("/whisper-window") == 2,
                                  qPrintable(describe_requests(_server)), 30000);
        QTest::qWait(3000);
        QFile file(_session_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("/p0"), text.constData());
        QVERIFY2(!text.contains("whisper"), text.constData());

        _kill(run);
        // Ordinary files only: the hand-off's socket stays behind a kill and
        // holds nothing.
        QDirIterator files(_data->path(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile kept(files.next());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QVERIFY2(!kept.readAll().contains("whisper"), qPrintable(kept.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
