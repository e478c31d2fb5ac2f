// Runs the page scripts in real web engines against small pages written for
// each case, and reads back the verdict of the case's check.
//
// A case is a fixture page (tests/data/search/pagescripts/<name>.html), the
// scripts to run in it, in order, once the page has loaded, and a check
// (<name>.check.js, the body of an async function with the helpers of
// prelude.js) that inspects the document and lists what is wrong.
//
// Every case runs twice: in the Qt WebEngine the program is built with, and
// in a current Chromium (Debian's "chromium", headless) so that both the
// engines without :has() and those with it are covered. In Qt WebEngine the
// scripts go through runJavaScript, as the program runs them; in Chromium a
// small harness put in front of the fixture runs them with a global eval
// after the load event and writes the verdict into the dumped DOM.
//
// The dark colour scheme is a start-up switch of the engine
// (--force-dark-mode makes "prefers-color-scheme: dark" match in both
// engines), so the dark cases run in a child process of this program for
// Qt WebEngine, and with that switch on the Chromium command line.

#include "search/pagescripts.h"

#include "loopbackserver.h"
#include "testpaths.h"
#include "webtest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace quorvel;

namespace {

const char DARK_SWITCH[] = "--force-dark-mode";
const char SCHEME_VARIABLE[] = "QUORVEL_TEST_COLOR_SCHEME";

// What the logo placeholder is filled with here: a 1 × 1 PNG.
const QString TEST_LOGO = QStringLiteral(
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAA"
    "AAYAAjCB0C8AAAAASUVORK5CYII=");

QString case_file(const QString &name)
{
    QFile file(QStringLiteral(QUORVEL_TEST_DATA_DIR "/search/pagescripts/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

QString script_text(const QString &id)
{
    static const QHash<QString, QString> scripts{
        {QStringLiteral("bg"), BG_JS()},
        {QStringLiteral("google_page"), GOOGLE_PAGE_JS()},
        {QStringLiteral("bing_page"), BING_PAGE_JS()},
        {QStringLiteral("bing_rewards"),
         SEARCH_RESULTS_LOGO_JS().value(QStringLiteral("Microsoft Bing (Experimental)"))},
        {QStringLiteral("ddg_logo"),
         QString(SEARCH_RESULTS_LOGO_JS().value(QStringLiteral("DuckDuckGo")))
             .replace(QStringLiteral("%LOGO%"), TEST_LOGO)},
        {QStringLiteral("google_ai"), DISABLE_AI_JS().value(QStringLiteral("Google Search"))},
        {QStringLiteral("bing_ai"),
         DISABLE_AI_JS().value(QStringLiteral("Microsoft Bing (Experimental)"))},
        {QStringLiteral("ddg_ai"), DISABLE_AI_JS().value(QStringLiteral("DuckDuckGo"))},
        {QStringLiteral("promos"), BLOCK_PROMOS_JS()},
        {QStringLiteral("ctrl_click"), CTRL_CLICK_JS()},
        {QStringLiteral("pause_media"), PAUSE_MEDIA_JS()},
    };
    const QString text = scripts.value(id);
    if (text.isEmpty())
        qFatal("no script %s", qPrintable(id));
    return text;
}

// The check as one expression that yields a promise of the failure list.
QString check_program(const QString &check, bool dark)
{
    return QStringLiteral("(async function () {\n"
                          "var TEST_LOGO = '%1';\n"
                          "var DARK_SCHEME = %2;\n"
                          "%3\n%4\n"
                          "return failures;\n"
                          "})()")
        .arg(TEST_LOGO, dark ? QStringLiteral("true") : QStringLiteral("false"),
             case_file(QStringLiteral("prelude.js")), check);
}

// A JSON text that can stand inside an inline <script>.
QString script_safe_json(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))
        .replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

QStringList failures_from_json(const QByteArray &json)
{
    QStringList failures;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return {QStringLiteral("no verdict: ") + QString::fromUtf8(json.left(500))};
    for (const QJsonValue &value : document.array())
        failures << value.toString();
    return failures;
}

// Keeps the page's uncaught errors: a page script that throws is a fault
// even when the check cannot see its effect.
class RecordingPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList errors;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int line, const QString &source) override
    {
        if (level == ErrorMessageLevel)
            errors << QStringLiteral("%1 (%2:%3)").arg(message, source).arg(line);
    }
};

} // namespace

class TestPageScripts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void inQtWebEngine_data() { add_cases(); }
    void inQtWebEngine();
    void inChromium_data() { add_cases(); }
    void inChromium();

private:
    void add_cases();
    void run_dark_case_in_child();

    QWebEngineView *_view = nullptr;
    RecordingPage *_page = nullptr;
    QString _chromium;
    // One profile for every case: a fresh one costs a second per start.
    QTemporaryDir _chromium_profile;
};

void TestPageScripts::add_cases()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("dark");

    const QString other = QStringLiteral("www.example.test");
    const QString ddg = QStringLiteral("duckduckgo.com");
    auto row = [](const char *name, const char *fixture, const QStringList &scripts,
                  const QString &host, bool dark = false) {
        QTest::newRow(name) << QString::fromLatin1(fixture) << scripts << host << dark;
    };
    row("background light", "bg", {"bg"}, other);
    row("background dark", "bg", {"bg"}, other, true);
    row("google page twice", "google_page", {"google_page", "google_page"},
        other);
    row("bing page twice", "bing_page", {"bing_page", "bing_page"}, other);
    row("bing rewards", "bing_rewards", {"bing_rewards"}, other);
    row("ddg logo twice", "ddg_logo", {"ddg_logo", "ddg_logo"}, ddg);
    row("ddg logo in header or about link", "ddg_logo_fallback", {"ddg_logo"}, ddg);
    row("google ai twice", "google_disable_ai", {"google_ai", "google_ai"},
        other);
    row("bing ai", "bing_disable_ai", {"bing_ai"}, other);
    row("ddg ai twice", "ddg_disable_ai", {"ddg_ai", "ddg_ai"}, ddg);
    row("promotions elsewhere twice", "block_promos", {"promos", "promos"}, other);
    row("promotions on duckduckgo twice", "block_promos_ddg", {"promos", "promos"}, ddg);
    row("ctrl click twice", "ctrl_click", {"ctrl_click", "ctrl_click"}, other);
    row("pause media", "pause_media", {"pause_media"}, other);
}

void TestPageScripts::initTestCase()
{
    _view = new QWebEngineView;
    _page = new RecordingPage(_view);
    _view->setPage(_page);
    _view->resize(1024, 768);
    _view->show();
    _chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

void TestPageScripts::cleanupTestCase()
{
    delete _view;
}

void TestPageScripts::inQtWebEngine()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, scripts);
    QFETCH(QString, host);
    QFETCH(bool, dark);

    const bool dark_process = qEnvironmentVariable(SCHEME_VARIABLE) == QLatin1String("dark");
    if (dark && !dark_process) {
        run_dark_case_in_child();
        return;
    }

    _page->errors.clear();
    QVERIFY(webtest::set_html(_page, case_file(fixture + QStringLiteral(".html")),
                              QUrl(QStringLiteral("https://%1/").arg(host))));
    // As the program runs them: main world, no result wanted.
    for (const QString &id : scripts)
        _page->runJavaScript(script_text(id));

    const QString check = check_program(case_file(fixture + QStringLiteral(".check.js")), dark);
    webtest::run_js(_page, QStringLiteral("window.__qz_verdict = undefined;"
                                          "%1.then(function (failures) {"
                                          "  window.__qz_verdict = JSON.stringify(failures);"
                                          "}, function (error) {"
                                          "  window.__qz_verdict = JSON.stringify(['check threw: ' + error]);"
                                          "}); true")
                                .arg(check));
    QVERIFY(webtest::wait_for_js(_page, QStringLiteral("window.__qz_verdict !== undefined")));
    QStringList failures = failures_from_json(
        webtest::run_js(_page, QStringLiteral("window.__qz_verdict")).toString().toUtf8());
    failures << _page->errors;
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
}

// The colour scheme is fixed when the engine starts, so a dark case runs
// in a fresh process of this program started with the dark switch.
void TestPageScripts::run_dark_case_in_child()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(SCHEME_VARIABLE), QStringLiteral("dark"));
    const QString flags = environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       (flags + QLatin1Char(' ') + QString::fromLatin1(DARK_SWITCH)).trimmed());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("inQtWebEngine:") + QString::fromUtf8(QTest::currentDataTag())});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    QByteArray verdict;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("FAIL!") || line.startsWith("   Loc:") || line.startsWith("QFATAL"))
            verdict += line + '\n';
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             verdict.isEmpty() ? output.constData() : verdict.constData());
    // A child that matched no row would pass without testing anything.
    QVERIFY2(output.contains("PASS   : TestPageScripts::inQtWebEngine("), output.constData());
}

void TestPageScripts::inChromium()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, scripts);
    QFETCH(QString, host);
    QFETCH(bool, dark);

    if (_chromium.isEmpty())
        QSKIP("chromium is not installed");

    QJsonArray texts;
    for (const QString &id : scripts)
        texts.append(script_text(id));
    const QString check = check_program(case_file(fixture + QStringLiteral(".check.js")), dark);
    // Runs after the load event, as the program's scripts do, and leaves
    // the document as the fixture wrote it.
    const QString harness =
        QStringLiteral(
            "<script>(function () {\n"
            "var self = document.currentScript;\n"
            "var scripts = %1;\n"
            "var check = %2[0];\n"
            "var errors = [];\n"
            "window.addEventListener('error', function (event) {\n"
            "  errors.push('uncaught: ' + event.message);\n"
            "});\n"
            "window.addEventListener('load', function () {\n"
            "  self.remove();\n"
            "  scripts.forEach(function (script, index) {\n"
            "    try { (0, eval)(script); } catch (error) { errors.push('script ' + index + ': ' + error); }\n"
            "  });\n"
            "  (0, eval)(check).catch(function (error) { return ['check threw: ' + error]; })\n"
            "    .then(function (failures) {\n"
            "      document.documentElement.setAttribute('data-qz-verdict',\n"
            "          encodeURIComponent(JSON.stringify(errors.concat(failures))));\n"
            "    });\n"
            "});\n"
            "})();</script>")
            .arg(script_safe_json(texts), script_safe_json(QJsonArray{check}));
    QString page = case_file(fixture + QStringLiteral(".html"));
    const int head = page.indexOf(QStringLiteral("<head>"));
    QVERIFY2(head >= 0, "a fixture needs a <head>");
    page.insert(head + 6, harness);

    LoopbackServer server;
    QVERIFY(server.listen());
    server.route("/", page.toUtf8());

    QStringList arguments{
        QStringLiteral("--headless"),
        QStringLiteral("--no-sandbox"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-proxy-server"),
        QStringLiteral("--user-data-dir=") + _chromium_profile.path(),
        // Every host name is the loopback server, so the page gets the
        // host name that the case asks for.
        QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1"),
        QStringLiteral("--window-size=1024,768"),
        // Lets the observers and timers of the check run before the dump.
        QStringLiteral("--virtual-time-budget=2000"),
    };
    if (dark)
        arguments << QString::fromLatin1(DARK_SWITCH);
    arguments << QStringLiteral("--dump-dom")
              << QStringLiteral("http://%1:%2/").arg(host).arg(server.port());

    QProcess chromium;
    QSignalSpy finished(&chromium, &QProcess::finished);
    chromium.start(_chromium, arguments);
    QVERIFY(chromium.waitForStarted());
    // The event loop must run meanwhile: the server answers from it.
    QVERIFY2(finished.wait(90000), "chromium did not finish");
    const QByteArray dom = chromium.readAllStandardOutput();
    static const QRegularExpression verdict(QStringLiteral("data-qz-verdict=\"([^\"]*)\""));
    const QRegularExpressionMatch match = verdict.match(QString::fromUtf8(dom));
    QVERIFY2(match.hasMatch(), (QByteArray("no verdict in the page; chromium said:\n") +
                                chromium.readAllStandardError().right(2000))
                                   .constData());
    const QStringList failures =
        failures_from_json(QByteArray::fromPercentEncoding(match.captured(1).toUtf8()));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TestPageScripts)
#include "tst_pagescripts.moc"
