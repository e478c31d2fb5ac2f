// The program as a user meets it: the real executable started on its own X
// display with a fresh data folder, driven with real key presses, watched
// only from outside (a loopback "search engine" that logs what it is asked,
// the files in the data folder, and screenshots of the display).
#include "loopbackserver.h"
#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

// The loopback engine's pages fill the view with one colour, so a screenshot
// shows at a glance whether the page itself was painted.
const QColor PAGE_COLOUR(0xc8, 0x14, 0x6e);

QByteArray coloured_page(const char *title)
{
    return QByteArray("<!DOCTYPE html><html><head><title>") + title
         + "</title></head><body style=\"margin:0;background:#c8146e;height:100vh\">"
           "<h1 style=\"color:white\">"
         + title + "</h1></body></html>";
}

LoopbackServer::Response uncached(const QByteArray &body)
{
    LoopbackServer::Response response;
    response.body = body;
    // Every reopen or new tab must reach the server, not the cache.
    response.headers = {{"Cache-Control", "no-store"}};
    return response;
}

int pixels_near(const QImage &image, const QColor &colour, int tolerance = 12)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (qAbs(qRed(line[x]) - colour.red()) <= tolerance
                && qAbs(qGreen(line[x]) - colour.green()) <= tolerance
                && qAbs(qBlue(line[x]) - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

int requests_for(const LoopbackServer &server, const QByteArray &path_and_query)
{
    int count = 0;
    for (const LoopbackServer::Request &request : server.requests())
        count += request.path == path_and_query ? 1 : 0;
    return count;
}

QString describe_requests(const LoopbackServer &server)
{
    QStringList paths;
    for (const LoopbackServer::Request &request : server.requests())
        paths << QString::fromLatin1(request.path);
    return paths.join(QLatin1Char(' '));
}

// A screenshot kept beside the test's output when a check of it fails.
QString keep_screenshot(const QImage &image, const char *name)
{
    const QString path = QDir::temp().filePath(QStringLiteral("quorvel-e2e-%1.png")
                                                   .arg(QLatin1String(name)));
    image.save(path);
    return path;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<XSession> _x;
    std::unique_ptr<QProcess> _browser;

    // Starts the program as a desktop would: no arguments, the user's
    // environment, a data folder of its own. The sandbox switch is the test
    // environment's (CI runs as root); the program never sets it.
    void _start(const QString &program, const QString &data_home)
    {
        _browser = std::make_unique<QProcess>();
        QProcessEnvironment environment = _x->environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        _browser->setProcessEnvironment(environment);
        _browser->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _browser->setStandardOutputFile(QProcess::nullDevice());
        _browser->start(program, {});
        QVERIFY2(_browser->waitForStarted(20000), qPrintable(_browser->errorString()));
    }

    // Closing the last tab closes the window, and with it the program.
    void _expect_clean_exit()
    {
        QVERIFY2(QTest::qWaitFor([this] { return _browser->state() == QProcess::NotRunning; },
                                 60000),
                 "the program did not end when its last tab closed");
        QCOMPARE(_browser->exitStatus(), QProcess::NormalExit);
        QCOMPARE(_browser->exitCode(), 0);
    }

private slots:
    void init()
    {
        if (!XSession::xvfb_available())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is not installed (tools/packages.sh lists it)");
        _x = std::make_unique<XSession>();
        QString error;
        QVERIFY2(_x->start(&error), qPrintable(error));
    }

    void cleanup()
    {
        if (_browser && _browser->state() != QProcess::NotRunning) {
            _browser->kill();
            _browser->waitForFinished(10000);
        }
        _browser.reset();
        _x.reset();
    }

    void firstRunSearchAndTabs()
    {
        LoopbackServer server;
        QVERIFY(server.listen());
        server.route("/search", uncached(coloured_page("Loopback results")));
        server.route("/second", uncached(coloured_page("Second page")));
        const QString search_template =
            server.url(QStringLiteral("/search")).toString() + QStringLiteral("?q={}");

        QTemporaryDir data;
        QVERIFY(data.isValid());
        _start(QStringLiteral(QUORVEL_EXE), data.path());

        // First run: the dialog asks; the user picks "Custom URL" (the last
        // engine entry), tabs to the address field, types and confirms.
        const qulonglong dialog = _x->find_window(QStringLiteral("^Quorvel Settings$"));
        QVERIFY2(dialog, "the first-run dialog did not show");
        QVERIFY(_x->key(dialog, {QStringLiteral("End"), QStringLiteral("Tab")}));
        QVERIFY(_x->type(dialog, search_template));
        QVERIFY(_x->key(dialog, {QStringLiteral("Return")}));

        const QString settings_path = data.filePath(QStringLiteral("Quorvel/settings.json"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settings_path), 30000);
        QFile settings_file(settings_path);
        QVERIFY(settings_file.open(QIODevice::ReadOnly));
        const auto settings = nlohmann::ordered_json::parse(settings_file.readAll().toStdString());
        std::vector<std::string> keys;
        for (const auto &item : settings.items())
            keys.push_back(item.key());
        QCOMPARE(keys, (std::vector<std::string>{"search_engine", "experience", "disable_ai",
                                                 "block_promos", "enable_adblock",
                                                 "enable_history", "save_cookies",
                                                 "custom_url"}));
        QCOMPARE(settings["search_engine"].get<std::string>(), std::string("__custom__"));
        QCOMPARE(QString::fromStdString(settings["custom_url"].get<std::string>()),
                 search_template);

        // The window opens on the custom engine's own address.
        const qulonglong window = _x->find_window(QStringLiteral("^Quorvel$"));
        QVERIFY2(window, "the main window did not show");
        QTRY_VERIFY2_WITH_TIMEOUT(server.requestCount("/search") >= 1,
                                  "the first tab never asked the engine", 60000);

        // A word typed into the URL bar is a search on the chosen engine.
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+l"), QStringLiteral("ctrl+a")}));
        QVERIFY(_x->type(window, QStringLiteral("kittens")));
        QVERIFY(_x->key(window, {QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(requests_for(server, "/search?q=kittens") == 1,
                                  qPrintable(describe_requests(server)), 60000);

        // The page is on the screen, not only loaded.
        QImage shot;
        const bool painted = QTest::qWaitFor([this, &shot] {
            shot = _x->screenshot();
            return pixels_near(shot, PAGE_COLOUR) > 100000;
        }, 60000);
        QVERIFY2(painted, qPrintable(QStringLiteral("the page never showed; screenshot: ")
                                     + keep_screenshot(shot, "search")));

        // A new tab opens on the engine's address too; there the user goes
        // to a second page, closes the tab and brings it back.
        const int engine_visits = server.requestCount("/search");
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+t")}));
        QTRY_VERIFY2_WITH_TIMEOUT(server.requestCount("/search") == engine_visits + 1,
                                  qPrintable(describe_requests(server)), 60000);
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+l"), QStringLiteral("ctrl+a")}));
        QVERIFY(_x->type(window, server.url(QStringLiteral("/second")).toString()));
        QVERIFY(_x->key(window, {QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(server.requestCount("/second") == 1,
                                  qPrintable(describe_requests(server)), 60000);

        QVERIFY(_x->key(window, {QStringLiteral("ctrl+w")}));
        QTest::qWait(1500);
        QVERIFY2(_browser->state() == QProcess::Running, "closing one of two tabs ended it");
        QCOMPARE(server.requestCount("/second"), 1);
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+shift+t")}));
        QTRY_VERIFY2_WITH_TIMEOUT(server.requestCount("/second") == 2,
                                  "the closed tab did not come back", 60000);

        // Two tabs: two closes end the program, with status 0.
        QVERIFY(_x->key(window, {QStringLiteral("ctrl+w")}));
        QTest::qWait(1000);
        if (_browser->state() == QProcess::Running)
            QVERIFY(_x->key(window, {QStringLiteral("ctrl+w")}));
        _expect_clean_exit();
    }

    void installedCopyFindsItsImages()
    {
        // Installed under a prefix and started through bin/quorvel, a
        // symlink: the start page still shows the logo shipped beside the
        // real executable.
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(QUORVEL_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(QUORVEL_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        const QString launcher = prefix.filePath(QStringLiteral("bin/quorvel"));
        QVERIFY(QFileInfo(launcher).isSymLink());

        QTemporaryDir data;
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("Quorvel")));
        QFile settings(data.filePath(QStringLiteral("Quorvel/settings.json")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"search_engine": "DuckDuckGo", "experience": "quorvel"})");
        settings.close();

        _start(launcher, data.path());
        const qulonglong window = _x->find_window(QStringLiteral("^Quorvel$"));
        QVERIFY2(window, "the main window did not show");

        // The logo's blue: only the image file has it, nothing else drawn
        // on the start page or the window does.
        const QColor logo_blue(0x3b, 0x6e, 0xf5);
        QImage shot;
        const bool logo_shown = QTest::qWaitFor([this, &shot, &logo_blue] {
            shot = _x->screenshot();
            return pixels_near(shot, logo_blue, 30) > 50;
        }, 60000);
        QVERIFY2(logo_shown, qPrintable(QStringLiteral("no logo on the start page; screenshot: ")
                                        + keep_screenshot(shot, "installed")));

        QVERIFY(_x->key(window, {QStringLiteral("ctrl+w")}));
        _expect_clean_exit();
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
