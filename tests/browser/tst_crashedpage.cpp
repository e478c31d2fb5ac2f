// A tab whose renderer process dies: the window and the other tabs go on,
// the tab says what happened and its Reload button brings the page back. A
// tab the background rule discarded on purpose is no crash.
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/crashpage.h"
#include "browser/tabwidget.h"
#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QTest>
#include <QWebEngineProfile>

#include <csignal>
#include <memory>

using namespace quorvel;

namespace {

// Every page served here carries an element with id 'alive', which discardedTabIsNoCrash looks for
// to tell that the real page, not a crash page, came back.
QByteArray page(const char *title)
{
    return webtest::html_page(title, "<p id='alive'>alive</p>");
}

} // namespace

// Each test builds its own window on the one profile and server that initTestCase sets up, so
// initTestCase must run first; _window reads _data and the server's address.
class TestCrashedPage : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempDataDir> _data;
    QWebEngineProfile *_profile = nullptr;
    LoopbackServer _server;

    // The window is not shown here; each test shows it before adding tabs.
    std::unique_ptr<Browser> _window()
    {
        return std::make_unique<Browser>(
            _data->context(), QStringLiteral("__custom__"), QStringLiteral("quorvel"), false, false,
            _server.url(QString()).toString() + QStringLiteral("/s?q={}"), _profile, false);
    }

private slots:
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
        QVERIFY(_server.listen());
        _server.route("/a", page("Page A"));
        _server.route("/b", page("Page B"));
    }

    void killedRendererShowsTheCrashedPage()
    {
        auto window = _window();
        window->show();
        BrowserTab *other = window->current_view(); // the start page
        BrowserTab *tab = window->add_tab(_server.url(QStringLiteral("/a")));
        QVERIFY(webtest::wait_for_load(tab->page()));
        QTRY_COMPARE(tab->title(), QStringLiteral("Page A"));
        // The pid must differ from the start page's, so that killing it leaves the other tab's
        // renderer alive, which the script run in that tab below confirms.
        const qint64 pid = tab->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QVERIFY(pid != other->page()->renderProcessPid());

        // SIGKILL cannot be caught, so the renderer dies at once and the tab must notice by
        // itself; the crash title gets up to 15 seconds.
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Page stopped working"), 15000);
        QVERIFY(webtest::wait_for_js(tab->page(), QStringLiteral(
            "document.getElementById('reason').textContent.includes('killed')")));
        // The address stays the page's, for the URL bar and the session.
        QCOMPARE(tab->url(), _server.url(QStringLiteral("/a")));
        QVERIFY(window->isVisible());
        // Two tabs, the start page and this one: the crashed tab is kept, not closed.
        QCOMPARE(window->tabs()->count(), 2);
        window->tabs()->set_current(0);
        QCOMPARE(webtest::run_js(other->page(), QStringLiteral("1 + 1")).toInt(), 2);

        window->tabs()->set_current(1);
        // Requests are cleared so that a count of exactly one afterwards means the Reload button
        // fetched the page from the server once.
        _server.clearRequests();
        webtest::run_js(tab->page(), QStringLiteral("document.getElementById('reload').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Page A"), 15000);
        QCOMPARE(_server.requestCount("/a"), 1);
    }

    void discardedTabIsNoCrash()
    {
        auto window = _window();
        window->show();
        BrowserTab *tab = window->add_tab(_server.url(QStringLiteral("/b")));
        QVERIFY(webtest::wait_for_load(tab->page()));
        // Adding a tab makes it current, so the tab being discarded is in the background, as a
        // discard by the background rule would find it.
        window->add_tab(); // tab goes to the background
        tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        QTRY_COMPARE(tab->page()->lifecycleState(), QWebEnginePage::LifecycleState::Discarded);
        // Time for any crash handling to act; the title must still be the page's own.
        QTest::qWait(500);
        QCOMPARE(tab->title(), QStringLiteral("Page B"));
        // Bringing the discarded tab to the front loads the page again; the 'alive' element shows
        // it is the real page.
        window->tabs()->set_current(1);
        QVERIFY(webtest::wait_for_js(tab->page(),
                                     QStringLiteral("document.getElementById('alive') !== null")));
        QCOMPARE(tab->title(), QStringLiteral("Page B"));
    }

    void addressCannotBreakOutOfThePage()
    {
        QWebEnginePage target(_profile);
        // The address holds a closing script tag, a tag with an id, both quotes and a backslash;
        // the reason passed next is markup too.
        const QString hostile = QStringLiteral("https://a.test/?q=</script><b id=x>'\"\\");
        QVERIFY(webtest::set_html(&target, crashed_page_html(hostile, QStringLiteral("<i>r</i>"))));
        // Neither x nor an i element may exist: neither the address nor the reason was parsed as
        // HTML.
        QCOMPARE(webtest::run_js(&target, QStringLiteral("document.getElementById('x') === null"
                                                         " && !document.querySelector('i')"))
                     .toBool(),
                 true);
        QCOMPARE(webtest::run_js(&target, QStringLiteral(
                     "document.getElementById('address').textContent")).toString(),
                 hostile);
        // After the escaping, the Reload button still has its click handler.
        QCOMPARE(webtest::run_js(&target, QStringLiteral(
                     "typeof document.getElementById('reload').onclick")).toString(),
                 QStringLiteral("function"));
    }
};

QTEST_MAIN(TestCrashedPage)
#include "tst_crashedpage.moc"
