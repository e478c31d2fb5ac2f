// Element hiding from a filter list, in the real web engine: the blocker
// installed from a small list at start-up, ordinary and private tabs
// loading fixture pages from a loopback server under several host names
// (names under "localhost", which the web engine itself sends to the
// loopback address), and what is hidden read back from the pages.
#include "blocker/adblockinterceptor.h"
#include "blocker/easylist.h"
#include "blocker/siteallowlist.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/tabsettings.h"
#include "browser/tabwidget.h"
#include "profile/profilecontext.h"

#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QLineEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <signal.h>

using namespace quorvel;

namespace {

const QByteArray TEST_LIST =
    "[Adblock Plus 2.0]\n"
    "! fixture list\n"
    "site-a.localhost##.host-ad\n"
    "site-a.localhost##div:has(> .sponsored)\n"
    "site-a.localhost##.plain-ad\n"
    "##.generic-ad\n"
    "##.other-generic-ad\n"
    "##.late-generic-ad\n"
    "##div[data-ad-slot]\n"
    "@@||site-c.localhost^$generichide\n"
    "site-c.localhost##.host-ad\n"
    "site-d.localhost#@#.generic-ad\n"
    "/banner-ads/\n";

const QByteArray PAGE =
    "<!doctype html><html><head><title>t</title></head><body>"
    "<div id='host' class='host-ad'>h</div>"
    "<div id='plain' class='plain-ad'>p</div>"
    "<div id='boxed'><span class='sponsored'>s</span></div>"
    "<div id='generic' class='generic-ad'>g</div>"
    "<div id='other-generic' class='other-generic-ad'>o</div>"
    "<div id='slot' data-ad-slot='1'>a</div>"
    "<div id='content' class='content'>c</div>"
    "<img id='banner' src='/banner-ads/a.png'>"
    "</body></html>";

} // namespace

class TestPageHiding : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        QVERIFY(_server.listen());
        _server.route("/page.html", PAGE);
        const LoopbackServer::Response image = LoopbackServer::png_image();
        _server.route("/banner-ads/a.png", image);
        LoopbackServer::Response list;
        list.content_type = "text/plain";
        list.body = TEST_LIST;
        _server.route("/easylist.txt", list);
        _profile = new QWebEngineProfile(QStringLiteral("QuorvelPageHiding"), this);
        _profile->setPersistentStoragePath(_data.path() + QStringLiteral("/browser_data"));
        _profile->setCachePath(_data.path() + QStringLiteral("/browser_cache"));
        // As start-up does: the profile's tabs take the blocker from its
        // context.
        AdBlockInterceptor *blocker =
            prepare_adblock(true, _profile, _data.locations().EASYLIST_PATH,
                            &_data.context().ad_allowlist(), _server.url(QStringLiteral("/easylist.txt")));
        QVERIFY(blocker);
        _data.context().set_ad_blocker(blocker);
    }

    // What the list hides on each site, in an ordinary tab.
    void hidesWhatTheListSays_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("shown");
        // A :has() rule beside plain ones: the plain ones work on an engine
        // that cannot parse it.
        QTest::newRow("host rule, generic rules")
            << "site-a.localhost" << QStringList{"host", "plain", "generic", "other-generic", "slot"}
            << QStringList{"content"};
        QTest::newRow("another host: generic rules only")
            << "site-b.localhost" << QStringList{"generic", "other-generic", "slot"}
            << QStringList{"host", "plain", "content"};
        QTest::newRow("$generichide: host rules only")
            << "site-c.localhost" << QStringList{"host"}
            << QStringList{"generic", "other-generic", "slot", "plain", "content"};
        QTest::newRow("#@# undoes one rule")
            << "site-d.localhost" << QStringList{"other-generic", "slot"}
            << QStringList{"generic", "host", "content"};
    }
    void hidesWhatTheListSays()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, shown);
        BrowserTab tab(TabSettings{}, _profile, &_data.context());
        QVERIFY(webtest::load(tab.page(), page_url(host)));
        for (const QString &id : hidden)
            QTRY_COMPARE(webtest::display_of(tab.page(), id), QStringLiteral("none"));
        for (const QString &id : shown)
            QCOMPARE(webtest::display_of(tab.page(), id), QStringLiteral("block"));
    }

    // Elements the page adds after its load are hidden too, by generic
    // rules keyed by a name the page had not held before.
    void hidesWhatThePageAddsLater()
    {
        BrowserTab tab(TabSettings{}, _profile, &_data.context());
        QVERIFY(webtest::load(tab.page(), page_url(QStringLiteral("site-b.localhost"))));
        webtest::run_js(tab.page(), QStringLiteral(
            "for (const [id, name] of [['late', 'generic-ad'], ['late-other', 'other-generic-ad']]) {"
            "  const late = document.createElement('div'); late.id = id; late.className = name;"
            "  document.body.appendChild(late); } true"));
        QTRY_COMPARE(webtest::display_of(tab.page(), QStringLiteral("late")), QStringLiteral("none"));
        QTRY_COMPARE(webtest::display_of(tab.page(), QStringLiteral("late-other")), QStringLiteral("none"));
    }

    // On an allowed site nothing is blocked and nothing hidden; private
    // tabs are never filtered.
    void allowedSiteAndPrivateTabAreUnfiltered_data()
    {
        QTest::addColumn<bool>("is_private");
        QTest::newRow("allowed site") << false;
        QTest::newRow("private tab") << true;
    }
    void allowedSiteAndPrivateTabAreUnfiltered()
    {
        QFETCH(bool, is_private);
        // The private tab is built on the same context, which holds the
        // blocker: it must leave it alone.
        AdBlockInterceptor *blocker = _data.context().ad_blocker();
        QVERIFY(blocker);
        SiteAllowlist &allowlist = _data.context().ad_allowlist();
        QCOMPARE(blocker->allowlist(), &allowlist);
        QWebEngineProfile off_the_record;
        QVERIFY(off_the_record.isOffTheRecord());
        if (!is_private)
            QVERIFY(allowlist.set_allowed(QStringLiteral("site-a.localhost"), true));
        BrowserTab tab(TabSettings{}, is_private ? &off_the_record : _profile, &_data.context());
        QVERIFY(webtest::load(tab.page(), page_url(QStringLiteral("site-a.localhost"))));
        QTest::qWait(300);
        for (const QString &id : {"host", "plain", "generic", "slot"})
            QCOMPARE(webtest::display_of(tab.page(), id), QStringLiteral("block"));
        QVERIFY(webtest::wait_for_js(tab.page(), QStringLiteral("document.getElementById('banner').complete")));
        QVERIFY(webtest::run_js(tab.page(), QStringLiteral("document.getElementById('banner').naturalWidth")).toInt() > 0);
        if (!is_private)
            QVERIFY(allowlist.set_allowed(QStringLiteral("site-a.localhost"), false));
    }

    // The first address typed into the URL bar is hidden whatever the tab
    // showed before: the start page (shown from text, in the first tab and
    // in one opened with Ctrl+T), a blank tab, other text, the page shown
    // for a crashed renderer.
    void firstTypedAddressIsHidden_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("start page of the first tab") << "start page";
        QTest::newRow("start page after Ctrl+T") << "ctrl+t";
        QTest::newRow("blank tab") << "blank";
        QTest::newRow("page shown from text") << "text";
        QTest::newRow("crashed-page view") << "crashed";
    }
    void firstTypedAddressIsHidden()
    {
        QFETCH(QString, before);
        Browser window(_data.context(), QStringLiteral("__custom__"), QStringLiteral("quorvel"), false, false,
                       _server.url(QStringLiteral("/s?q={}")).toString(), _profile);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (before == QLatin1String("ctrl+t")) {
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
            QCOMPARE(window.tabs()->count(), 2);
        } else if (before == QLatin1String("blank")) {
            window.add_tab(QUrl(), /*skip_home=*/true);
        }
        BrowserTab *tab = window.current_view();
        if (before == QLatin1String("text")) {
            QVERIFY(webtest::set_html(tab->page(), QStringLiteral("<p>text</p>"), QUrl()));
        } else if (before == QLatin1String("crashed")) {
            QVERIFY(webtest::load(tab->page(), page_url(QStringLiteral("site-b.localhost"))));
            QVERIFY(::kill(pid_t(tab->page()->renderProcessPid()), SIGKILL) == 0);
            QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Page stopped working"), 15000);
        } else if (before != QLatin1String("blank")) {
            QVERIFY(webtest::wait_until([tab] { return !tab->page()->isLoading()
                                               && tab->url() == QUrl(QStringLiteral("about:home")); }));
        }
        window.url_bar()->setText(page_url(QStringLiteral("site-a.localhost")).toString());
        QTest::keyClick(window.url_bar(), Qt::Key_Return);
        QVERIFY(webtest::wait_for_load(tab->page()));
        for (const QString &id : {"host", "plain", "generic", "slot"})
            QTRY_COMPARE(webtest::display_of(tab->page(), id), QStringLiteral("none"));
        QCOMPARE(webtest::display_of(tab->page(), QStringLiteral("content")), QStringLiteral("block"));
        webtest::run_js(tab->page(), QStringLiteral(
            "const late = document.createElement('div'); late.id = 'late';"
            "late.className = 'late-generic-ad'; document.body.appendChild(late); true"));
        QTRY_COMPARE(webtest::display_of(tab->page(), QStringLiteral("late")), QStringLiteral("none"));
    }

    // Once a renderer of the profile has died, the engine may start a new
    // main document, in any tab, without the page's scripts; it is hidden
    // all the same. A few crashes in a row, since each leaves it to chance
    // which frame is hit.
    void pagesAfterCrashedRendererAreHidden_data()
    {
        QTest::addColumn<bool>("in_other_tab");
        QTest::newRow("another site in the crashed tab") << false;
        QTest::newRow("first page of another tab") << true;
    }
    void pagesAfterCrashedRendererAreHidden()
    {
        QFETCH(bool, in_other_tab);
        for (int round = 0; round < 3; ++round) {
            BrowserTab tab(TabSettings{}, _profile, &_data.context());
            QVERIFY(webtest::load(tab.page(), page_url(QStringLiteral("site-b.localhost"))));
            QVERIFY(::kill(pid_t(tab.page()->renderProcessPid()), SIGKILL) == 0);
            QVERIFY(webtest::wait_until([&tab] { return !tab.page()->isLoading()
                                                 && tab.title() == QLatin1String("Page stopped working"); },
                                        15000));
            BrowserTab other(TabSettings{}, _profile, &_data.context());
            QWebEnginePage *page = in_other_tab ? other.page() : tab.page();
            QVERIFY(webtest::load(page, page_url(QStringLiteral("site-a.localhost"))));
            for (const QString &id : {"host", "plain", "generic", "slot"})
                QTRY_COMPARE(webtest::display_of(page, id), QStringLiteral("none"));
            QCOMPARE(webtest::display_of(page, QStringLiteral("content")), QStringLiteral("block"));
        }
    }

    // Before the context: its blocker holds the context's allowlist.
    void cleanupTestCase()
    {
        delete _profile;
        _profile = nullptr;
    }

private:
    QUrl page_url(const QString &host) const
    {
        QUrl url = _server.url(QStringLiteral("/page.html"));
        url.setHost(host);
        return url;
    }

    TempDataDir _data;
    LoopbackServer _server;
    QWebEngineProfile *_profile = nullptr;
};

QTEST_MAIN(TestPageHiding)
#include "tst_pagehiding.moc"
