// Script injection and AI-page rewrites in real tabs: which scripts reach a
// page after a load and in which order, Ctrl+click with real mouse input,
// and where a tab ends up when it is sent to an AI result page.
//
// Every host name resolves to the loopback address here, so the catalogue
// engines' https addresses fail fast and offline (the tab still shows and
// reports the address), and nothing reaches the real sites.

#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/tabwidget.h"
#include "search/pagescripts.h"
#include "search/scriptpolicy.h"

#include "loopbackserver.h"
#include "tempdatadir.h"
#include "testpaths.h"
#include "webtest.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(QUORVEL_TEST_DATA_DIR "/search/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// The order the recorder of inject_order.html saw, once every script
// handed to the page before this call has run.
QStringList recorded_order(QWebEnginePage *page)
{
    return webtest::run_js(page, QStringLiteral("window.__order")).toStringList();
}

// Stand-ins for the engine scripts that say when they run.
const QString LOGO_STAND_IN = QStringLiteral("window.__order.push('logo');");
const QString AI_STAND_IN = QStringLiteral("window.__order.push('ai');");
const QString RESULTS_STAND_IN = QStringLiteral("window.__order.push('results');");

BrowserTab *tab_at(Browser &window, int index)
{
    return window.tabs()->tab_at(index);
}

// The document at that address has loaded.
bool loaded_at(BrowserTab *tab, const QString &address)
{
    return webtest::wait_for_js(tab->page(),
                                QStringLiteral("location.href === '%1' && document.readyState === 'complete'")
                                    .arg(address),
                                15000);
}

bool settled_at(BrowserTab *tab, const QString &address)
{
    return QTest::qWaitFor(
        [tab, &address] { return tab->url().toString() == address && !tab->page()->isLoading(); },
        15000);
}

} // namespace

class TestInjection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void scriptOrder_data();
    void scriptOrder();
    void failedLoadRunsNothing();

    void ctrlClick_data();
    void ctrlClick();
    void ctrlClickKeepsTheLinksRules_data();
    void ctrlClickKeepsTheLinksRules();

    void aiPagesAreRewritten_data();
    void aiPagesAreRewritten();
    void rewriteComesToRest();

private:
    std::unique_ptr<Browser> _window(const QString &engine, const QString &experience,
                                     bool disable_ai, const QString &custom_url = QString());

    std::unique_ptr<TempDataDir> _data;
    QWebEngineProfile *_profile = nullptr;
    LoopbackServer _server;
};

void TestInjection::initTestCase()
{
    _data = std::make_unique<TempDataDir>();
    _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
    QVERIFY(_server.listen());
    _server.route("/order", fixture("inject_order.html"));
    _server.route("/links", fixture("links.html"));
    _server.route("/target", QByteArray("<!doctype html><title>Target</title><p>Target</p>"));
    _server.route("/peek", fixture("peek.html"));
    _server.route("/hijacked", QByteArray("<!doctype html><title>Taken over</title>"));
    LoopbackServer::Response cut;
    cut.body = fixture("inject_order.html") + QByteArray(4096, ' ') + "<p>never arrives</p>";
    cut.cut_after = fixture("inject_order.html").indexOf("<p>Page text");
    _server.route("/cut", cut);
}

std::unique_ptr<Browser> TestInjection::_window(const QString &engine, const QString &experience,
                                                bool disable_ai, const QString &custom_url)
{
    auto window = std::make_unique<Browser>(
            _data->context(), engine, experience, disable_ai, false, custom_url,
                                            _profile, false);
    window->resize(1000, 700);
    window->show();
    return window;
}

void TestInjection::scriptOrder_data()
{
    QTest::addColumn<QString>("experience");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("engine_scripts");
    QTest::addColumn<bool>("block_promos");
    QTest::addColumn<QStringList>("expected");

    const QStringList cleanups_home{"logo", "bg", "ai", "results", "promos", "ctrl"};
    QTest::newRow("cleanups, home page with /") << "cleanups" << "https://www.google.com/" << true
                                                << true << cleanups_home;
    QTest::newRow("cleanups, home page without path") << "cleanups" << "https://www.google.com"
                                                      << true << true << cleanups_home;
    QTest::newRow("cleanups, home page with query") << "cleanups" << "https://www.google.com/?hl=en"
                                                    << true << true
                                                    << QStringList{"logo", "ai", "results", "promos", "ctrl"};
    QTest::newRow("cleanups, other www label") << "cleanups" << "https://www.duckduckgo.com/" << true
                                               << false
                                               << QStringList{"logo", "bg", "ai", "results", "ctrl"};
    QTest::newRow("cleanups, custom engine") << "cleanups" << "https://bing.com/" << false << true
                                             << QStringList{"bg", "promos", "ctrl"};
    QTest::newRow("quorvel") << "quorvel" << "https://www.google.com/" << true << true
                             << QStringList{"ai", "results", "promos", "ctrl"};
    QTest::newRow("default") << "default" << "https://www.google.com/" << true << true
                             << QStringList{"promos", "ctrl"};
    QTest::newRow("default, no promotions") << "default" << "https://www.bing.com/" << true << false
                                            << QStringList{"ctrl"};
}

void TestInjection::scriptOrder()
{
    QFETCH(QString, experience);
    QFETCH(QString, address);
    QFETCH(bool, engine_scripts);
    QFETCH(bool, block_promos);
    QFETCH(QStringList, expected);

    TabSettings settings{experience, {}, block_promos};
    if (engine_scripts)
        settings.scripts = {LOGO_STAND_IN, RESULTS_STAND_IN, AI_STAND_IN};
    BrowserTab tab(settings, _profile);
    QVERIFY(webtest::set_html(tab.page(), QString::fromUtf8(fixture("inject_order.html")),
                              QUrl(address)));
    QCOMPARE(recorded_order(tab.page()), expected);
}

void TestInjection::failedLoadRunsNothing()
{
    BrowserTab tab(
        TabSettings{QStringLiteral("cleanups"), {LOGO_STAND_IN, RESULTS_STAND_IN, AI_STAND_IN}, true},
        _profile);
    // A load that breaks off after the recorder has started: the engine
    // reports the failure, the partial document would see any script.
    QSignalSpy finished(&tab, &QWebEngineView::loadFinished);
    tab.setUrl(_server.url(QStringLiteral("/cut")));
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.last().value(0).toBool(), false);
    const QVariant order = webtest::run_js(tab.page(), QStringLiteral("window.__order"));
    QVERIFY2(!order.isValid() || order.toStringList().isEmpty(),
             qPrintable(order.toStringList().join(QLatin1Char(','))));

    // And on a document that did load, a failure report runs nothing either.
    QVERIFY(webtest::load(tab.page(), _server.url(QStringLiteral("/order"))));
    QCOMPARE(recorded_order(tab.page()), (QStringList{"logo", "ai", "results", "promos", "ctrl"}));
    webtest::run_js(tab.page(), QStringLiteral("window.__order = []"));
    tab._inject(false);
    QCOMPARE(recorded_order(tab.page()), QStringList());
}

void TestInjection::ctrlClick_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");

    const int left = int(Qt::LeftButton);
    QTest::newRow("ctrl on a link") << "link" << left << int(Qt::ControlModifier) << true;
    QTest::newRow("meta on a link") << "link" << left << int(Qt::MetaModifier) << true;
    QTest::newRow("ctrl outside a link") << "text" << left << int(Qt::ControlModifier) << false;
    QTest::newRow("shift on a link") << "link" << left << int(Qt::ShiftModifier) << false;
    QTest::newRow("middle on a link") << "link" << int(Qt::MiddleButton) << int(Qt::NoModifier)
                                      << false;
}

void TestInjection::ctrlClick()
{
    QFETCH(QString, target);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);

    auto window = _window(QStringLiteral("__custom__"), QStringLiteral("default"), false,
                          _server.url(QStringLiteral("/links")).toString());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    BrowserTab *tab = tab_at(*window, 0);
    QVERIFY(loaded_at(tab, _server.url(QStringLiteral("/links")).toString()));
    // The same document reports a second successful load: the script runs
    // again in it.
    emit tab->loadFinished(true);
    QVERIFY(webtest::wait_for_js(tab->page(), QStringLiteral("window.__quorvel_ctrl_click === true")));

    QVERIFY(webtest::click_element(tab, target, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers)));

    const QString opened = _server.url(QStringLiteral("/target")).toString();
    if (opens) {
        QTRY_COMPARE_WITH_TIMEOUT(window->tabs()->count(), 2, 10000);
        QCOMPARE(window->tabs()->current_index(), 1);
        QVERIFY(loaded_at(tab_at(*window, 1), opened));
        // No second tab follows, and the page's handlers never saw the click.
        QTest::qWait(300);
        QCOMPARE(window->tabs()->count(), 2);
        QCOMPARE(tab->url().toString(), _server.url(QStringLiteral("/links")).toString());
        QCOMPARE(webtest::run_js(tab->page(), QStringLiteral("window.pageClicks")).toInt(), 0);
    } else {
        // The click is the page's and the engine's, as without the script.
        QVERIFY(webtest::wait_for_js(tab->page(), QStringLiteral("window.pageClicks === 1")));
        if (target == QLatin1String("text")) {
            QTest::qWait(300);
            QCOMPARE(window->tabs()->count(), 1);
        }
    }
}

void TestInjection::ctrlClickKeepsTheLinksRules_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("modifiers");
    // What the server sees as the referrer: "page" for the whole address of
    // the page, "origin" for its origin, empty for none.
    QTest::addColumn<QString>("referrer");

    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("same site") << "same" << ctrl << "page";
    QTest::newRow("noopener") << "noopener" << ctrl << "page";
    QTest::newRow("other site") << "cross" << ctrl << "origin";
    QTest::newRow("other site, meta") << "cross" << int(Qt::MetaModifier) << "origin";
    QTest::newRow("other site, target _blank") << "cross-blank" << ctrl << "origin";
    QTest::newRow("noreferrer") << "noreferrer" << ctrl << "";
    QTest::newRow("referrerpolicy no-referrer") << "policy-none" << ctrl << "";
    QTest::newRow("referrerpolicy origin") << "policy-origin" << ctrl << "origin";
}

void TestInjection::ctrlClickKeepsTheLinksRules()
{
    QFETCH(QString, link);
    QFETCH(int, modifiers);
    QFETCH(QString, referrer);

    // Two sites on the one server: the page's and another.
    const QString port = QString::number(_server.port());
    const QString origin = QStringLiteral("http://site-a.localhost:%1").arg(port);
    const QString other = QStringLiteral("http://site-b.localhost:%1").arg(port);
    _server.route("/rules", fixture("link_rules.html").replace("OTHER", other.toUtf8()));
    const QString address = origin + QStringLiteral("/rules");

    auto window = _window(QStringLiteral("__custom__"), QStringLiteral("default"), false, address);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    BrowserTab *tab = tab_at(*window, 0);
    QVERIFY(loaded_at(tab, address));
    QVERIFY(webtest::wait_for_js(tab->page(), QStringLiteral("window.__quorvel_ctrl_click === true")));
    _server.clearRequests();

    QVERIFY(webtest::click_element(tab, link, Qt::LeftButton, Qt::KeyboardModifiers(modifiers)));
    QTRY_COMPARE_WITH_TIMEOUT(window->tabs()->count(), 2, 10000);
    QCOMPARE(window->tabs()->current_index(), 1);
    BrowserTab *opened = tab_at(*window, 1);
    QVERIFY(webtest::wait_for_js(opened->page(), QStringLiteral("document.readyState === 'complete'"
                                                                " && location.pathname === '/peek'"),
                                 15000));
    // The new page does not get hold of the tab it came from.
    QCOMPARE(webtest::run_js(opened->page(), QStringLiteral("window.opener === null")).toBool(), true);
    QCOMPARE(webtest::run_js(opened->page(), QStringLiteral("window.hadOpener")).toBool(), false);
    QTest::qWait(300);
    QCOMPARE(tab->url().toString(), address);
    QCOMPARE(_server.requestCount("/hijacked"), 0);

    const QByteArray path = "/peek?" + link.toUtf8();
    const LoopbackServer::Request *request = nullptr;
    for (const LoopbackServer::Request &seen : _server.requests()) {
        if (seen.path == path)
            request = &seen;
    }
    QVERIFY2(request, path.constData());
    const QString expected = referrer == QLatin1String("page")     ? address
                             : referrer == QLatin1String("origin") ? origin + QLatin1Char('/')
                                                                   : QString();
    QCOMPARE(QString::fromUtf8(request->headers.value("referer")), expected);
}

void TestInjection::aiPagesAreRewritten_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("disable_ai");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    const QString g = QStringLiteral("https://www.google.com");
    const QString b = QStringLiteral("https://www.bing.com");
    // The rules hold whatever the catalogue engine.
    const QString ddg = QStringLiteral("DuckDuckGo");
    QTest::newRow("ai mode") << ddg << true << g + "/search?q=cats&udm=50" << g + "/search?q=cats";
    QTest::newRow("ai mode with ntc") << ddg << true << g + "/search?q=cats&udm=50&ntc=12"
                                      << g + "/search?q=cats";
    QTest::newRow("ntc alone") << ddg << true << g + "/search?q=cats&ntc=7" << g + "/search?q=cats&ntc=7";
    QTest::newRow("ai path alone") << ddg << true << "https://google.com/search/ai?q=cats"
                                   << "https://google.com/search/ai?q=cats";
    QTest::newRow("ai mode first") << ddg << true << g + "/search?udm=50&q=cats" << g + "/search?q=cats";
    QTest::newRow("bing chat") << ddg << true << b + "/chat?q=cats&form=X" << b + "/search?q=cats";
    QTest::newRow("bing chat without query") << ddg << true << b + "/chat" << b + "/";
    QTest::newRow("bing chat with empty query") << ddg << true << b + "/chat?q=&form=X" << b + "/search?q=";
    QTest::newRow("copilot search") << ddg << true << "https://bing.com/copilotsearch?q=dogs"
                                    << b + "/search?q=dogs";
    QTest::newRow("ai removal off") << ddg << false << g + "/search?q=cats&udm=50"
                                    << g + "/search?q=cats&udm=50";
    // A custom engine has no AI-removal script, so nothing is rewritten.
    QTest::newRow("custom engine") << "__custom__" << true << b + "/chat?q=cats" << b + "/chat?q=cats";
}

void TestInjection::aiPagesAreRewritten()
{
    QFETCH(QString, engine);
    QFETCH(bool, disable_ai);
    QFETCH(QString, address);
    QFETCH(QString, expected);

    auto window = _window(engine, QStringLiteral("default"), disable_ai,
                          QStringLiteral("https://search.example/?q={}"));
    BrowserTab *tab = tab_at(*window, 0);
    QSignalSpy changes(tab, &QWebEngineView::urlChanged);
    window->url_bar()->setText(address);
    window->navigate_to_url();
    QVERIFY2(settled_at(tab, expected), qPrintable(tab->url().toString()));
    // It stays there, and the URL bar shows where the tab is.
    QTest::qWait(300);
    const int settled = int(changes.count());
    QTest::qWait(700);
    QCOMPARE(changes.count(), settled);
    QCOMPARE(tab->url().toString(), expected);
    QCOMPARE(window->url_bar()->text(), expected);
    // The AI page was asked for once, not taken up again after the rewrite.
    if (expected != address) {
        int visits = 0;
        for (const QList<QVariant> &change : changes)
            visits += change.value(0).toUrl().toString() == address;
        QCOMPARE(visits, 1);
    }
}

void TestInjection::rewriteComesToRest()
{
    // The carried query names a chat page, so the search it leads to
    // matches the chat rule as well: the tab goes there once and stays.
    auto window = _window(QStringLiteral("Google Search"), QStringLiteral("cleanups"), true);
    BrowserTab *tab = tab_at(*window, 0);
    QSignalSpy changes(tab, &QWebEngineView::urlChanged);
    window->url_bar()->setText(QStringLiteral("https://www.bing.com/chat?q=bing.com/chat"));
    window->navigate_to_url();
    const QString search = QStringLiteral("https://www.bing.com/search?q=bing.com/chat");
    QVERIFY2(settled_at(tab, search), qPrintable(tab->url().toString()));
    QTest::qWait(300);
    const int settled = int(changes.count());
    QTest::qWait(1000);
    QCOMPARE(changes.count(), settled);
    QCOMPARE(tab->url().toString(), search);
    QCOMPARE(window->url_bar()->text(), search);
}

// Every host name goes to the loopback address. The switch has to reach the
// engine through the application's arguments: the environment variable is
// split at blanks, and the rule holds some.
int main(int argc, char **argv)
{
    std::vector<char *> arguments(argv, argv + argc);
    static char host_rules[] = "--host-resolver-rules=MAP * 127.0.0.1";
    arguments.push_back(host_rules);
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInjection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_injection.moc"
