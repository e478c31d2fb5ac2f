/*
 * Exercises the Browser window end to end: each test builds a fresh window over one temporary data
 * directory, one named web profile and one loopback server created in initTestCase. Tests drive it
 * through the URL bar, toolbar actions, key presses and page scripts. Because pages load
 * asynchronously, each check then waits for the tab's address, title or tab text to settle. The
 * named profile is the yardstick for tab isolation: ordinary tabs must use it, and private tabs
 * must each get their own off-the-record profile. One test makes the "/" route slow and puts back
 * an immediate answer at its end, so later windows do not wait on it.
 */
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/tabwidget.h"
#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;

namespace {

// Reaches a tab by its position through the window's tab widget, so tests can hold tabs that are
// not the current one.
BrowserTab *tab_at(Browser &window, int index)
{
    return window.tabs()->tab_at(index);
}

// Waits twice, up to 15 seconds each. The first wait holds until the page is idle and reports a
// valid, non-empty address. The second lets any load that starts right after that moment finish
// too. It returns false if either wait times out.
bool wait_until_loaded(BrowserTab *tab)
{
    return QTest::qWaitFor([tab] { return !tab->page()->isLoading() && tab->url().isValid()
                                          && !tab->url().isEmpty(); },
                           15000)
        && QTest::qWaitFor([tab] { return !tab->page()->isLoading(); }, 15000);
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT
private:
    // Created once for the whole run; every Browser is given its context.
    std::unique_ptr<TempDataDir> _data;
    // Parented to the test object, so it outlives the per-test windows, which are destroyed at the
    // end of each test function.
    QWebEngineProfile *_profile = nullptr;
    // Serves the routes added in initTestCase; its URLs carry the port chosen by listen().
    LoopbackServer _server;

    // Appends suffix to the server's base address, with {} marking where a query goes; the default
    // gives the server's "/s?q={}", and "/a" gives a fixed address used as the home page.
    QString _template(const char *suffix = "/s?q={}") const
    {
        return _server.url(QString()).toString() + QString::fromLatin1(suffix);
    }
    // Uses the "__custom__" engine with custom_url as its template, so searches go to "/s" and the
    // template's address serves as the engine's home page; history is off unless asked for.
    std::unique_ptr<Browser> _window(const QString &experience, const QString &custom_url,
                                     bool enable_history = false)
    {
        return std::make_unique<Browser>(
            _data->context(), QStringLiteral("__custom__"), experience, false, false,
                                         custom_url, _profile, enable_history);
    }

private slots:
    // Routes are registered once and shared by all tests: "/s" stands for search results,
    // "/opener" holds a link with target _blank, and "/long" has a title longer than 25 characters
    // for the tab-text truncation check.
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
        QVERIFY(_server.listen());
        _server.route("/s", webtest::html_page("Results"));
        _server.route("/a", webtest::html_page("Page A"));
        _server.route("/b", webtest::html_page("Page B"));
        _server.route("/opener", webtest::html_page("Opener", "<a id='l' href='/b' target='_blank'>b</a>"));
        _server.route("/long", webtest::html_page("A title that is clearly longer than twenty-five"));
    }

    void toolbarEntries_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<QStringList>("texts");
        // Expected action texts in toolbar order; the empty entry matches an action whose text is
        // empty.
        const QStringList before = {QString::fromUtf8("\u2190"), QString::fromUtf8("\u2192"),
                                    QString::fromUtf8("\u27F3"), QString::fromUtf8("\u2302"),
                                    QString(), QStringLiteral("+"),
                                    QString::fromUtf8("\U0001F512\uFE0E"),
                                    QString::fromUtf8("\u2212"), QStringLiteral("100%"),
                                    QString::fromUtf8("+\u200A")};
        const QStringList after = {QString::fromUtf8("\u2606"), QString::fromUtf8("\u2699")};
        QTest::newRow("history off") << false << before + after;
        // With history on, exactly one extra action sits between the two groups.
        QTest::newRow("history on") << true << before + QStringList{QString::fromUtf8("\u29D6")} + after;
    }
    // Compares every action's text in order, so adding, removing or reordering a toolbar action
    // means updating both data rows.
    void toolbarEntries()
    {
        QFETCH(bool, history);
        QFETCH(QStringList, texts);
        auto window = _window(QStringLiteral("default"), _template("/a"), history);
        auto *toolbar = window->findChild<QToolBar *>();
        QCOMPARE(toolbar->windowTitle(), QStringLiteral("Navigation"));
        QVERIFY(!toolbar->isMovable());
        QStringList shown;
        for (QAction *action : toolbar->actions())
            shown << action->text();
        QCOMPARE(shown, texts);
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
    }

    // The engine's home page is slow (the server holds its answer) and its
    // address, like the catalogue's, has no "/" after the host, so the page
    // reports a new address when its answer finally comes. An address typed
    // meanwhile is what loads and stays, whether that answer comes while
    // the user types or after the address was sent.
    void addressTypedWhileTheHomePageLoads_data()
    {
        QTest::addColumn<bool>("answered_while_typing");
        QTest::newRow("home page answers while the user types") << true;
        QTest::newRow("home page answers after Enter") << false;
    }
    void addressTypedWhileTheHomePageLoads()
    {
        QFETCH(bool, answered_while_typing);
        LoopbackServer::Response slow;
        slow.body = webtest::html_page("Home");
        // 1500 ms lets the answer arrive while the address is still being typed; 4000 ms holds it
        // until after Enter, which the 4500 ms wait below then outlasts.
        slow.delay_ms = answered_while_typing ? 1500 : 4000;
        _server.route("/", slow);
        // The template has no path, so the home page is served by the slow "/" route.
        auto window = _window(QStringLiteral("default"),
                              QStringLiteral("http://127.0.0.1:%1?q={}").arg(_server.port()));
        window->showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        BrowserTab *tab = window->current_view();
        // Records address reports from the tab; in the first case the test waits on it so that the
        // report lands between the two halves of the typing.
        QSignalSpy reported(tab, &QWebEngineView::urlChanged);

        const QString typed = _server.url(QStringLiteral("/a")).toString();
        QLineEdit *url_bar = window->url_bar();
        QTest::mouseClick(url_bar, Qt::LeftButton);
        QTRY_VERIFY(url_bar->hasFocus());
        // Ctrl+A selects any text already in the bar, so the typed characters replace it.
        QTest::keyClick(url_bar, Qt::Key_A, Qt::ControlModifier);
        // Types the first ten characters, then possibly waits for the home page's report, then
        // types the rest.
        QTest::keyClicks(url_bar, typed.left(10));
        if (answered_while_typing)
            QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty(), 10000);
        QTest::keyClicks(url_bar, typed.mid(10));
        // Shows that no typed character was lost or overwritten when the page reported its address
        // mid-typing.
        QCOMPARE(url_bar->text(), typed);
        QTest::keyClick(url_bar, Qt::Key_Return);

        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Page A"), 10000);
        // Past the time the home page's answer would come.
        if (!answered_while_typing)
            QTest::qWait(4500);
        // Checked again after the late answer's time has passed, so a late home page cannot
        // replace the typed page.
        QCOMPARE(tab->title(), QStringLiteral("Page A"));
        QCOMPARE(tab->url().toString(), typed);
        QCOMPARE(url_bar->text(), typed);
        // Puts back an immediate "/" answer so later tests that open it do not wait on the delay.
        _server.route("/", webtest::html_page("Home"));
    }

    // PORT is replaced at run time because the port is known only after listen(). Expectations
    // that start with "/" are resolved against the server, so "cats" becomes the server's
    // "/s?q=cats". The second row shows typed text is inserted into the template as it stands,
    // without percent-encoding.
    void urlBarNavigates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one word") << "cats" << "/s?q=cats";
        QTest::newRow("characters go in unencoded") << "a&b+c#d" << "/s?q=a&b+c#d";
        QTest::newRow("about:blank opens") << "about:blank" << "about:blank";
        QTest::newRow("IP address and port get http") << "127.0.0.1:PORT/a"
                                                       << "http://127.0.0.1:PORT/a";
        QTest::newRow("http kept") << "http://127.0.0.1:PORT/b" << "http://127.0.0.1:PORT/b";
    }
    void urlBarNavigates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QString port = QString::number(_server.port());
        typed.replace(QStringLiteral("PORT"), port);
        expected.replace(QStringLiteral("PORT"), port);
        if (expected.startsWith(QLatin1Char('/')))
            expected = _server.url(expected).toString();

        auto window = _window(QStringLiteral("default"), _template());
        BrowserTab *tab = window->current_view();
        // Lets the home page finish first, so its own address report cannot satisfy the wait
        // below.
        QVERIFY(wait_until_loaded(tab));
        QSignalSpy changed(tab, &QWebEngineView::urlChanged);
        window->url_bar()->setText(typed);
        window->navigate_to_url();
        // Compares as QUrl, so equivalent spellings of the same address match.
        QVERIFY(QTest::qWaitFor([&] { return tab->url() == QUrl(expected); }, 10000));
        // The URL bar follows the current tab.
        QCOMPARE(window->url_bar()->text(), QUrl(expected).toString());
    }

    // Text typed into the URL bar and not sent stays while pages report
    // their addresses, but gives way when the user moves the tab.
    void movingTheTabReplacesTextNotSent_data()
    {
        // Each row moves the tab back to "/a": Alt+Left goes back through history, while "home"
        // triggers the toolbar action with that text, which loads the template's address.
        QTest::addColumn<QString>("command");
        QTest::newRow("Alt+Left") << "back";
        QTest::newRow("Home") << "home";
    }
    void movingTheTabReplacesTextNotSent()
    {
        QFETCH(QString, command);
        auto window = _window(QStringLiteral("default"), _template("/a"));
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        BrowserTab *tab = window->current_view();
        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Page A"), 10000);
        // The tab's history is now "/a" then "/b", so both commands end on "/a".
        QVERIFY(webtest::load(tab->page(), _server.url(QStringLiteral("/b"))));
        QLineEdit *url_bar = window->url_bar();
        url_bar->setFocus();
        QTRY_VERIFY(url_bar->hasFocus());
        // Adds text that is never sent with Enter; it must be replaced once the tab moves.
        QTest::keyClicks(url_bar, QStringLiteral(" not sent"));

        if (command == "back") {
            QTest::keyClick(url_bar, Qt::Key_Left, Qt::AltModifier);
        } else {
            // Triggers every toolbar action whose text matches, not only the first.
            for (QAction *action : window->findChild<QToolBar *>()->actions()) {
                if (action->text() == QString::fromUtf8("⌂"))
                    action->trigger();
            }
        }
        QTRY_COMPARE(tab->url(), _server.url(QStringLiteral("/a")));
        QCOMPARE(url_bar->text(), _server.url(QStringLiteral("/a")).toString());
    }

    // Whitespace-only text must not navigate; 200 ms with no urlChanged signal stands for "nothing
    // happened".
    void blankUrlBarDoesNothing()
    {
        auto window = _window(QStringLiteral("default"), _template("/a"));
        BrowserTab *tab = window->current_view();
        QVERIFY(wait_until_loaded(tab));
        QSignalSpy changed(tab, &QWebEngineView::urlChanged);
        window->url_bar()->setText(QStringLiteral("   "));
        window->navigate_to_url();
        QTest::qWait(200);
        QCOMPARE(changed.count(), 0);
    }

    void startPageSearches_data()
    {
        QTest::addColumn<QString>("search_template");
        QTest::addColumn<QString>("query");
        // For example, the template "/s?q={}" with "a b&c" yields "/s?q=a%20b%26c". Only the first
        // {} is filled, a template without {} is used as it stands, and characters in the template
        // itself come out percent-encoded.
        QTest::addColumn<QString>("expected"); // empty: no search at all
        QTest::newRow("blank and ampersand") << "/s?q={}" << "a b&c" << "/s?q=a%20b%26c";
        QTest::newRow("non-ASCII") << "/s?q={}" << QString::fromUtf8("\u00e9") << "/s?q=%C3%A9";
        QTest::newRow("trimmed") << "/s?q={}" << "  cats  " << "/s?q=cats";
        QTest::newRow("blanks only") << "/s?q={}" << "   " << "";
        QTest::newRow("first {} only") << "/s?q={}&x={}" << "cats" << "/s?q=cats&x={}";
        QTest::newRow("no {}: the address itself") << "/s?fixed" << "cats" << "/s?fixed";
        QTest::newRow("quote and script end in the address")
            << "/s?a='</script>'&q={}" << "cats" << "/s?a=%27%3C/script%3E%27&q=cats";
    }
    void startPageSearches()
    {
        QFETCH(QString, search_template);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        // The "quorvel" experience opens the start page at about:home, whose form calls a page
        // function named search.
        auto window = _window(QStringLiteral("quorvel"), _template(qPrintable(search_template)));
        BrowserTab *tab = window->current_view();
        QVERIFY(webtest::wait_for_load(tab->page()));
        QCOMPARE(tab->url(), QUrl(QStringLiteral("about:home")));
        QCOMPARE(tab->title(), QStringLiteral("Quorvel"));
        QVERIFY(webtest::run_js(tab->page(), QStringLiteral("typeof search")).toString()
                == QLatin1String("function"));

        // Clears the request log, so only this submission is counted below.
        _server.clearRequests();
        // Builds a JavaScript string literal from the query: it serializes a one-element JSON
        // array compactly, then cuts off the brackets with mid(1).chopped(1), so the query keeps
        // its quotes and JSON escaping; the form is then submitted as a user would.
        webtest::run_js(tab->page(),
                        QStringLiteral("document.getElementById('q').value = %1;"
                                       "document.querySelector('form').requestSubmit();")
                            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{query}).toJson(
                                                       QJsonDocument::Compact))
                                     .mid(1)
                                     .chopped(1)));
        // With blanks only, 500 ms with no "/s" request and an unchanged address counts as no
        // search.
        if (expected.isEmpty()) {
            QTest::qWait(500);
            QCOMPARE(_server.requestCount("/s"), 0);
            QCOMPARE(tab->url(), QUrl(QStringLiteral("about:home")));
            return;
        }
        // Exactly one request to "/s", then the tab must show the expected encoded address.
        QVERIFY(QTest::qWaitFor([&] { return _server.requestCount("/s") == 1; }, 10000));
        QTRY_COMPARE(tab->url(), QUrl(_server.url(expected)));
    }

    void poweredByLine()
    {
        // The engine's display name is the first argument; with no custom URL, the start page
        // takes its line and search template from that engine.
        auto window = std::make_unique<Browser>(
            _data->context(), QStringLiteral("Microsoft Bing (Experimental)"),
                                                QStringLiteral("quorvel"), false, false,
                                                QString(), _profile, false);
        BrowserTab *tab = window->current_view();
        QVERIFY(webtest::wait_for_load(tab->page()));
        QCOMPARE(webtest::run_js(tab->page(),
                                 QStringLiteral("document.querySelector('.powered').textContent"))
                     .toString(),
                 QStringLiteral("Powered by Microsoft Bing (Experimental)"));
        // The logo travels inside the page and decodes as an image.
        QVERIFY(webtest::wait_for_js(tab->page(),
                                     QStringLiteral("document.querySelector('img.logo').naturalWidth > 0")));
        // The page source carries the engine's template with a replace call after it, which fills
        // {} in the page's script.
        QVERIFY(window->home_html().contains(
            QStringLiteral("'https://www.bing.com/search?q={}'.replace(")));
    }

    void closeAndReopen()
    {
        auto window = _window(QStringLiteral("quorvel"), _template());
        // Starts from the start page in tab 0, then adds A at index 1 and B at index 2.
        QVERIFY(webtest::wait_for_load(window->current_view()->page()));
        BrowserTab *a = window->add_tab(_server.url(QStringLiteral("/a")));
        BrowserTab *b = window->add_tab(_server.url(QStringLiteral("/b")));
        QVERIFY(wait_until_loaded(a));
        QVERIFY(wait_until_loaded(b));
        QCOMPARE(window->tabs()->count(), 3);
        QCOMPARE(window->tabs()->current_index(), 2);

        // Closing index 1 removes A, B moves to index 1, and the second call closes B.
        window->close_tab(1); // A
        window->close_tab(1); // B
        // The start page in tab 0 is never pushed.
        QCOMPARE(window->closed_tabs().size(), 2);
        // The last closed tab comes back first; here each reopened tab lands at the end, so A
        // returns at index 2 rather than its old index 1.
        window->_reopen_closed_tab();
        QCOMPARE(window->tabs()->count(), 2);
        QCOMPARE(window->tabs()->current_index(), 1);
        QCOMPARE(window->current_view()->url(), _server.url(QStringLiteral("/b")));
        window->_reopen_closed_tab();
        QCOMPARE(window->tabs()->current_index(), 2);
        QCOMPARE(window->current_view()->url(), _server.url(QStringLiteral("/a")));
        // A third reopen finds the stack empty, and the count stays at 3.
        window->_reopen_closed_tab(); // empty stack: nothing
        QCOMPARE(window->tabs()->count(), 3);
    }

    // Closing the last tab hides the window instead of removing the tab, and nothing is pushed on
    // the closed-tab stack.
    void closingTheOnlyTabClosesTheWindow()
    {
        auto window = _window(QStringLiteral("default"), _template("/a"));
        window->show();
        QVERIFY(wait_until_loaded(window->current_view()));
        window->close_tab(0);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->tabs()->count(), 1);
        QVERIFY(window->closed_tabs().isEmpty());
    }

    void privateTabs()
    {
        auto window = _window(QStringLiteral("quorvel"), _template("/a"));
        window->_add_private_tab();
        window->_add_private_tab();
        BrowserTab *first = tab_at(*window, 1);
        BrowserTab *second = tab_at(*window, 2);
        QVERIFY(first->_is_private && second->_is_private);
        QVERIFY(!tab_at(*window, 0)->_is_private);
        // Each private tab has its own off-the-record profile, distinct from the other private
        // tab's and from the named one.
        QWebEngineProfile *p1 = first->page()->profile();
        QWebEngineProfile *p2 = second->page()->profile();
        QVERIFY(p1->isOffTheRecord() && p2->isOffTheRecord());
        QVERIFY(p1 != p2 && p1 != _profile);
        QCOMPARE(tab_at(*window, 0)->page()->profile(), _profile);
        // Private tab text carries a prefix before the title; it shows the placeholder title until
        // the page's own title arrives.
        QCOMPARE(window->tabs()->tab_text(1), QString::fromUtf8("\U0001F512 Private Tab"));
        // A private tab opens the engine's home address, not the start page.
        QVERIFY(wait_until_loaded(second));
        QCOMPARE(second->url(), _server.url(QStringLiteral("/a")));
        QTRY_COMPARE(window->tabs()->tab_text(2), QString::fromUtf8("\U0001F512 Page A"));

        // Closed, it comes back private, on its own profile (which outlives
        // the closed tab's page), never on the named one.
        window->close_tab(2);
        QTest::qWait(50);
        window->_reopen_closed_tab();
        BrowserTab *back = window->current_view();
        QCOMPARE(window->tabs()->current_index(), 2);
        QVERIFY(back->_is_private);
        // The reopened tab is on the same profile object it had before closing, not a new one.
        QCOMPARE(back->page()->profile(), p2);
        QVERIFY(QTest::qWaitFor([&] { return back->url() == _server.url(QStringLiteral("/a")); },
                                10000));
        QTRY_COMPARE(window->tabs()->tab_text(2), QString::fromUtf8("\U0001F512 Page A"));
        // An ordinary tab closed after it still comes back ordinary.
        BrowserTab *ordinary = window->add_tab(_server.url(QStringLiteral("/b")));
        QVERIFY(wait_until_loaded(ordinary));
        window->close_tab(window->tabs()->index_of(ordinary));
        window->_reopen_closed_tab();
        QVERIFY(!window->current_view()->_is_private);
        QCOMPARE(window->current_view()->page()->profile(), _profile);
    }

    void titlesAndUrlBarFollowTheCurrentTab()
    {
        auto window = _window(QStringLiteral("default"), _template("/a"));
        BrowserTab *first = window->current_view();
        QVERIFY(wait_until_loaded(first));
        BrowserTab *second = window->add_tab(_server.url(QStringLiteral("/b")));
        QVERIFY(wait_until_loaded(second));
        QCOMPARE(window->url_bar()->text(), _server.url(QStringLiteral("/b")).toString());

        // A background tab's address change leaves the URL bar alone.
        first->setUrl(_server.url(QStringLiteral("/long")));
        // The tab text is cut to the title's first 25 characters ("A title that is clearly l")
        // followed by one trailing mark.
        QVERIFY(QTest::qWaitFor([&] {
            return window->tabs()->tab_text(0)
                == QString::fromUtf8("A title that is clearly l\u2026");
        }));
        QCOMPARE(window->url_bar()->text(), _server.url(QStringLiteral("/b")).toString());
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel"));
        // Switching the current tab is what brings the background tab's address into the URL bar.
        window->tabs()->set_current(0);
        QCOMPARE(window->url_bar()->text(), _server.url(QStringLiteral("/long")).toString());
        // Progress reached 100 everywhere: nothing left in the status bar.
        QVERIFY(QTest::qWaitFor([&] { return window->statusBar()->currentMessage().isEmpty(); }));
    }

    // A private opener calls window.open, and the new page must become a third tab, made current,
    // that shares the opener's profile.
    void pageRequestsForNewWindowsBecomeTabs()
    {
        auto window = _window(QStringLiteral("default"), _template("/opener"));
        window->_add_private_tab();
        BrowserTab *opener = window->current_view();
        QVERIFY(opener->_is_private);
        QTRY_COMPARE(opener->title(), QStringLiteral("Opener"));
        webtest::run_js(opener->page(), QStringLiteral("window.open('/b', '_blank')"));
        QVERIFY(QTest::qWaitFor([&] { return window->tabs()->count() == 3; }, 10000));
        BrowserTab *opened = window->current_view();
        QCOMPARE(window->tabs()->current_index(), 2);
        // The engine cannot hand a private page's window to another
        // profile: it stays private, beside its opener.
        QVERIFY(opened->_is_private);
        QCOMPARE(opened->page()->profile(), opener->page()->profile());
        QVERIFY(QTest::qWaitFor([&] { return opened->url() == _server.url(QStringLiteral("/b")); },
                                10000));
    }

    // A target _blank link clicked in an ordinary tab opens an ordinary tab on the named profile.
    void ordinaryPageOpensOrdinaryTab()
    {
        auto window = _window(QStringLiteral("default"), _template("/opener"));
        BrowserTab *opener = window->current_view();
        QTRY_COMPARE(opener->title(), QStringLiteral("Opener"));
        webtest::run_js(opener->page(), QStringLiteral("document.getElementById('l').click()"));
        QTRY_COMPARE(window->tabs()->count(), 2);
        BrowserTab *opened = window->current_view();
        QVERIFY(!opened->_is_private);
        QCOMPARE(opened->page()->profile(), _profile);
        QTRY_COMPARE(opened->url(), _server.url(QStringLiteral("/b")));
    }

    // With three tabs, Ctrl+Shift+Backtab from index 0 wraps to 2, and Ctrl+Tab from 2 wraps to 0.
    // Keys go to the active window, so its shortcuts handle them wherever focus is.
    void tabSwitchingKeysWrap()
    {
        auto window = _window(QStringLiteral("default"), _template("/a"));
        window->add_tab(_server.url(QStringLiteral("/b")));
        window->add_tab(_server.url(QStringLiteral("/b")));
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->tabs()->set_current(0);
        QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window->tabs()->current_index(), 2);
        QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(window->tabs()->current_index(), 0);
        // Ctrl+L focuses the URL bar with its whole text selected.
        window->url_bar()->setText(QStringLiteral("typed"));
        QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(window->url_bar()->hasFocus());
        QCOMPARE(window->url_bar()->selectedText(), QStringLiteral("typed"));
        // Also when the cursor is already in it.
        window->url_bar()->setCursorPosition(2);
        QVERIFY(!window->url_bar()->hasSelectedText());
        QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(window->url_bar()->selectedText(), QStringLiteral("typed"));
        // Ctrl+T and Ctrl+W.
        QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(window->tabs()->count(), 4);
        QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(window->tabs()->count(), 3);
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
