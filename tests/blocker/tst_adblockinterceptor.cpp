// Request blocking in the real web engine: a page whose images and scripts
// the list names, served from a loopback server, loaded in ordinary and
// private profiles, with the blocker switched on and off.
#include "blocker/adblockinterceptor.h"
#include "blocker/easylist.h"
#include "blocker/siteallowlist.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/tabsettings.h"
#include "profile/profilecontext.h"

#include "contextmenu.h"
#include "loopbackserver.h"
#include "recordfiletext.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace quorvel;

namespace {

// Each request is checked with its own type: "/typed-image/" blocks the
// image, "/typed-other/" does not (an image is no "other").
//
// Under /t/<type>/ each kind of request meets a filter naming its own type,
// under /u/<type>/ one naming "other": the first must never arrive, the
// second must.
const QByteArray TEST_LIST =
    "[Adblock Plus 2.0]\n"
    "! fixture list\n"
    "/banner-ads/\n"
    "/typed-image/$image\n"
    "/typed-other/$other\n"
    "/from-localhost/$domain=localhost\n"
    "/same/$script\n"
    "/kept-on/$script\n"
    "@@/kept-on/$script,domain=localhost\n"
    "/t/stylesheet/$stylesheet\n/u/stylesheet/$other\n"
    "/t/script/$script\n/u/script/$other\n"
    "/t/image/$image\n/u/image/$other\n"
    "/t/subdocument/$subdocument\n/u/subdocument/$other\n"
    "/t/font/$font\n/u/font/$other\n"
    "/t/xmlhttprequest/$xmlhttprequest\n/u/xmlhttprequest/$other\n"
    "/t/ping/$ping\n/u/ping/$other\n"
    "/t/media/$media\n/u/media/$other\n";

// One request of each kind under /t/<type>/ and one under /u/<type>/.
const QByteArray TYPES_PAGE =
    "<!doctype html><html><head>"
    "<link rel='stylesheet' href='/t/stylesheet/a.css'><link rel='stylesheet' href='/u/stylesheet/a.css'>"
    "<style>@font-face{font-family:ft;src:url(/t/font/a.woff)}"
    "@font-face{font-family:fu;src:url(/u/font/a.woff)}</style>"
    "</head><body><span style='font-family:ft'>t</span><span style='font-family:fu'>u</span>"
    "<script src='/t/script/a.js'></script><script src='/u/script/a.js'></script>"
    "<img src='/t/image/a.png'><img src='/u/image/a.png'>"
    "<iframe src='/t/subdocument/a.html'></iframe><iframe src='/u/subdocument/a.html'></iframe>"
    "<video src='/t/media/a.webm' preload='auto'></video><video src='/u/media/a.webm' preload='auto'></video>"
    "<script>for (const p of ['/t/xmlhttprequest/a', '/u/xmlhttprequest/a']) {"
    "  const x = new XMLHttpRequest(); x.open('GET', p); x.send(); }"
    "navigator.sendBeacon('/t/ping/a', 'x'); navigator.sendBeacon('/u/ping/a', 'x');</script>"
    "</body></html>";

// Resources on 127.0.0.1 whatever host the page itself came from.
QByteArray page_html(quint16 port)
{
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(port);
    return "<!doctype html><html><body>"
           "<img id='plain' src='" + base + "/images/photo.png'>"
           "<img id='banner' src='" + base + "/banner-ads/ad.png'>"
           "<img id='typed_image' src='" + base + "/typed-image/a.png'>"
           "<img id='typed_other' src='" + base + "/typed-other/a.png'>"
           "<img id='local' src='" + base + "/from-localhost/a.png'>"
           "<script src='" + base + "/scripts/app.js'></script>"
           "<script src='" + base + "/banner-ads/track.js'></script>"
           "<img id='same_image' src='" + base + "/same/a.png'>"
           "<script src='" + base + "/same/a.js'></script>"
           "<script src='" + base + "/kept-on/a.js'></script>"
           "</body></html>";
}

} // namespace

class TestAdBlockInterceptor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        QVERIFY(_server.listen());
        _server.route("/page.html", page_html(_server.port()));
        const LoopbackServer::Response image = LoopbackServer::png_image();
        _server.route("*", image);
        for (const QByteArray path : {"/scripts/app.js", "/banner-ads/track.js", "/same/a.js",
                                      "/kept-on/a.js"}) {
            LoopbackServer::Response script;
            script.content_type = "text/javascript";
            script.body = "window.loaded = (window.loaded || []).concat(['" + path + "']);";
            _server.route(path, script);
        }
        _server.route("/types.html", TYPES_PAGE);
        LoopbackServer::Response list;
        list.content_type = "text/plain";
        list.body = TEST_LIST;
        _server.route("/easylist/easylist.txt", list);
    }

    // Blocker on, no cache yet: the list is fetched at start-up, the
    // blocker installed, and the page's listed requests never leave.
    void blocksListedRequests_data()
    {
        QTest::addColumn<QString>("page_host");
        QTest::addColumn<QStringList>("blocked");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("scripts_run");
        const QStringList always_loaded = {"plain", "typed_other", "same_image"};
        QTest::newRow("page on 127.0.0.1")
            << "127.0.0.1" << QStringList{"banner", "typed_image"}
            << always_loaded + QStringList{"local"} << QStringList{"/scripts/app.js"};
        // The script exception names localhost: there the script runs.
        QTest::newRow("page on localhost")
            << "localhost" << QStringList{"banner", "typed_image", "local"} << always_loaded
            << QStringList{"/scripts/app.js", "/kept-on/a.js"};
    }
    void blocksListedRequests()
    {
        QFETCH(QString, page_host);
        QFETCH(QStringList, blocked);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, scripts_run);
        QWebEngineProfile *profile = named_profile();
        if (!_blocker) {
            _blocker = prepare_adblock(true, profile, cache_path(), &_data.context().ad_allowlist(),
                                       list_url());
            QVERIFY(_blocker);
            QCOMPARE(_server.requestCount("/easylist/easylist.txt"), 1);
        }

        QWebEnginePage page(profile);
        QUrl url = _server.url(QStringLiteral("/page.html"));
        url.setHost(page_host);
        _server.clearRequests();
        QVERIFY(webtest::load(&page, url));

        for (const QString &id : blocked) {
            QCOMPARE(image_width(&page, id), 0);
        }
        for (const QString &id : loaded) {
            QCOMPARE(image_width(&page, id), 4);
        }
        QCOMPARE(_server.requestCount("/banner-ads/ad.png"), 0);
        QCOMPARE(_server.requestCount("/images/photo.png"), 1);
        // The listed scripts never ran; the others did.
        QCOMPARE(webtest::run_js(&page, QStringLiteral("window.loaded")).toStringList(), scripts_run);
        QCOMPARE(_server.requestCount("/same/a.js"), 0);
        QCOMPARE(_server.requestCount("/same/a.png"), 1);
    }

    // Each kind of request the engine reports is checked as its own type:
    // a filter naming the type blocks it, one naming "other" does not.
    void checksEachRequestWithItsType_data()
    {
        QTest::addColumn<QString>("type");
        for (const char *type : {"stylesheet", "script", "image", "subdocument", "font",
                                 "xmlhttprequest", "ping", "media"})
            QTest::newRow(type) << QString::fromLatin1(type);
    }
    void checksEachRequestWithItsType()
    {
        QFETCH(QString, type);
        install();
        QWebEnginePage page(named_profile());
        _server.clearRequests();
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/types.html"))));
        const QByteArray other = "/u/" + type.toLatin1() + "/";
        const QByteArray own = "/t/" + type.toLatin1() + "/";
        const auto seen = [this](const QByteArray &prefix) {
            for (const LoopbackServer::Request &request : _server.requests()) {
                if (request.path.startsWith(prefix))
                    return true;
            }
            return false;
        };
        QVERIFY2(webtest::wait_until([&] { return seen(other); }), other.constData());
        QVERIFY(!seen(own));
    }

    // The page's menu lets the user allow ads on its host: from the reload
    // on nothing of that page is blocked, the file holds the host in the
    // bookmark file's layout, and the menu offers to block them again.
    void allowedSiteIsNotFiltered()
    {
        install();
        QFile::remove(_data.locations().ADBLOCK_ALLOWLIST_PATH);
        BrowserTab tab(TabSettings{}, named_profile(), &_data.context());
        tab.resize(800, 600);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QUrl url = _server.url(QStringLiteral("/page.html"));
        url.setHost(QStringLiteral("localhost"));
        QVERIFY(webtest::load(tab.page(), url));
        QCOMPARE(image_width(tab.page(), QStringLiteral("banner")), 0);

        QStringList entries = webtest::context_menu(&tab, QStringLiteral("plain"),
                                           QStringLiteral("Allow Ads on This Site"));
        QVERIFY2(entries.contains(QStringLiteral("Allow Ads on This Site")), qPrintable(entries.join('|')));
        QVERIFY(!entries.contains(QStringLiteral("Block Ads on This Site")));
        // The reload may already be over when the menu has closed.
        QTRY_COMPARE_WITH_TIMEOUT(image_width(tab.page(), QStringLiteral("banner")), 4, 10000);
        QCOMPARE(image_width(tab.page(), QStringLiteral("typed_image")), 4);
        QCOMPARE(recordtest::read_file(_data.locations().ADBLOCK_ALLOWLIST_PATH),
                 QByteArray("[\n  \"localhost\"\n]"));
        // Another host of the same page stays filtered.
        QWebEnginePage other(named_profile());
        QVERIFY(webtest::load(&other, _server.url(QStringLiteral("/page.html"))));
        QCOMPARE(image_width(&other, QStringLiteral("banner")), 0);

        entries = webtest::context_menu(&tab, QStringLiteral("plain"), QStringLiteral("Block Ads on This Site"));
        QVERIFY2(entries.contains(QStringLiteral("Block Ads on This Site")), qPrintable(entries.join('|')));
        QVERIFY(!entries.contains(QStringLiteral("Allow Ads on This Site")));
        QTRY_COMPARE_WITH_TIMEOUT(image_width(tab.page(), QStringLiteral("banner")), 0, 10000);
        QCOMPARE(recordtest::read_file(_data.locations().ADBLOCK_ALLOWLIST_PATH), QByteArray("[]"));
    }

    // A damaged allowlist is set aside, never overwritten, and the blocker
    // starts with no site allowed.
    void damagedAllowlistIsSetAside()
    {
        const QString path = _data.path() + QStringLiteral("/damaged_allowlist.json");
        recordtest::write_file(path, "[\"a.example\", ");
        SiteAllowlist allowlist(path, _data.context().record_files());
        QVERIFY(allowlist.empty());
        QCOMPARE(recordtest::read_file(path + QStringLiteral(".bad")), QByteArray("[\"a.example\", "));
        QVERIFY(allowlist.set_allowed(QStringLiteral("b.example"), true));
        QCOMPARE(recordtest::read_file(path), QByteArray("[\n  \"b.example\"\n]"));
    }

    // A private tab's menu has no entry for it: private tabs are never
    // filtered.
    void privateTabOffersNoSwitch()
    {
        install();
        QWebEngineProfile off_the_record;
        BrowserTab tab(TabSettings{}, &off_the_record, &_data.context());
        tab.resize(800, 600);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(webtest::load(tab.page(), _server.url(QStringLiteral("/page.html"))));
        const QStringList entries = webtest::context_menu(&tab, QStringLiteral("plain"));
        QVERIFY2(entries.contains(QStringLiteral("Bookmark")), qPrintable(entries.join('|')));
        QVERIFY(!entries.contains(QStringLiteral("Allow Ads on This Site")));
        QVERIFY(!entries.contains(QStringLiteral("Block Ads on This Site")));
    }

    // Private tabs use an off-the-record profile without the blocker.
    void privateProfileBlocksNothing()
    {
        install();
        QWebEngineProfile off_the_record;
        QVERIFY(off_the_record.isOffTheRecord());
        QWebEnginePage page(&off_the_record);
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        for (const QString &id : {"plain", "banner", "typed_image", "typed_other", "local"}) {
            QCOMPARE(image_width(&page, id), 4);
        }
        QCOMPARE(webtest::run_js(&page, QStringLiteral("window.loaded.length")).toInt(), 4);
    }

    // Switched off: no fetch even with no cache, and nothing is blocked.
    void switchedOffDoesNothing()
    {
        QFile::remove(cache_path());
        QWebEngineProfile profile(QStringLiteral("QuorvelAdOff"));
        profile.setPersistentStoragePath(_data.path() + QStringLiteral("/off_data"));
        profile.setCachePath(_data.path() + QStringLiteral("/off_cache"));
        _server.clearRequests();

        QVERIFY(!prepare_adblock(false, &profile, cache_path(), &_data.context().ad_allowlist(), list_url()));
        QCOMPARE(_server.requests().size(), 0);
        QVERIFY(!QFileInfo::exists(cache_path()));

        QWebEnginePage page(&profile);
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        QCOMPARE(image_width(&page, QStringLiteral("banner")), 4);
        QCOMPARE(_server.requestCount("/easylist/easylist.txt"), 0);
    }

    // No list and no network: nothing is installed and pages load whole.
    void noListInstallsNothing()
    {
        QFile::remove(cache_path());
        QWebEngineProfile profile(QStringLiteral("QuorvelAdNoList"));
        profile.setPersistentStoragePath(_data.path() + QStringLiteral("/nolist_data"));
        profile.setCachePath(_data.path() + QStringLiteral("/nolist_cache"));
        LoopbackServer::Response failing;
        failing.status = 503;
        _server.route("/down/easylist.txt", failing);

        QVERIFY(!prepare_adblock(true, &profile, cache_path(), &_data.context().ad_allowlist(),
                                 _server.url(QStringLiteral("/down/easylist.txt"))));
        QVERIFY(!QFileInfo::exists(cache_path()));
        QWebEnginePage page(&profile);
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        QCOMPARE(image_width(&page, QStringLiteral("banner")), 4);
    }

    // A captive portal answered the fetch with its sign-in page and status
    // 200, and an older cache holds such a page too: neither becomes the
    // filter list, nothing is installed, the caller is told to say so, and
    // pages load whole instead of being blocked at random.
    void captivePortalPageIsNoList()
    {
        const QByteArray portal = "<!DOCTYPE html>\n<html><head><title>Sign in</title></head>\n"
                                  "<body>\n*\n<a href='/login'>Sign in to browse</a>\n</body></html>\n";
        LoopbackServer::Response page;
        page.content_type = "text/html";
        page.body = portal;
        _server.route("/portal/easylist.txt", page);
        {
            QFile cache(cache_path());
            QVERIFY(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(cache.write(portal), portal.size());
            QVERIFY(cache.flush());
            QVERIFY(cache.setFileTime(QDateTime::currentDateTime().addDays(-8),
                                      QFileDevice::FileModificationTime));
        }
        const QDateTime cached = QFileInfo(cache_path()).lastModified();
        QWebEngineProfile profile(QStringLiteral("QuorvelAdPortal"));
        profile.setPersistentStoragePath(_data.path() + QStringLiteral("/portal_data"));
        profile.setCachePath(_data.path() + QStringLiteral("/portal_cache"));
        _server.clearRequests();

        bool unusable = false;
        AdBlockInterceptor *portal_blocker =
            prepare_adblock(true, &profile, cache_path(), &_data.context().ad_allowlist(),
                            _server.url(QStringLiteral("/portal/easylist.txt")), 5000, &unusable);
        QVERIFY(!portal_blocker);
        QVERIFY(unusable);
        QCOMPARE(_server.requestCount("/portal/easylist.txt"), 1);
        QCOMPARE(QFileInfo(cache_path()).lastModified(), cached);

        // In the window, as start-up shows it: the notice outlasts the
        // load's own messages, which end with the status bar cleared. Its
        // profile's context has the blocker there is: none.
        _data.context().set_ad_blocker(portal_blocker);
        Browser window(_data.context(), QStringLiteral("__custom__"), QStringLiteral("default"), false, false,
                       _server.url(QStringLiteral("/page.html?q={}")).toString(), &profile);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.show_notice(QString::fromUtf8(FILTER_LIST_UNUSABLE_NOTICE));
        QWebEnginePage *web_page = window.current_view()->page();
        QVERIFY(webtest::load(web_page, _server.url(QStringLiteral("/page.html"))));
        for (const QString &id : {"plain", "banner", "typed_image", "typed_other", "local"})
            QCOMPARE(image_width(web_page, id), 4);
        QTRY_VERIFY(window.statusBar()->currentMessage().isEmpty());
        const QList<QLabel *> notices = window.statusBar()->findChildren<QLabel *>();
        QStringList shown;
        for (const QLabel *label : notices) {
            if (label->isVisible())
                shown << label->text();
        }
        QCOMPARE(shown, QStringList{QString::fromUtf8(FILTER_LIST_UNUSABLE_NOTICE)});
        QFile::remove(cache_path());
    }

    void cleanupTestCase()
    {
        delete _profile;
        _profile = nullptr;
    }

private:
    // The blocker of the named profile, which its tabs take from the
    // profile's context as start-up hands it there.
    void install()
    {
        if (!_blocker)
            _blocker = prepare_adblock(true, named_profile(), cache_path(),
                                       &_data.context().ad_allowlist(), list_url());
        QVERIFY(_blocker);
        _data.context().set_ad_blocker(_blocker);
    }

    QUrl list_url() const { return _server.url(QStringLiteral("/easylist/easylist.txt")); }
    QString cache_path() const { return _data.locations().EASYLIST_PATH; }

    QWebEngineProfile *named_profile()
    {
        if (!_profile) {
            _profile = new QWebEngineProfile(QStringLiteral("QuorvelAdOn"));
            _profile->setPersistentStoragePath(_data.path() + QStringLiteral("/browser_data"));
            _profile->setCachePath(_data.path() + QStringLiteral("/browser_cache"));
        }
        return _profile;
    }

    static int image_width(QWebEnginePage *page, const QString &id)
    {
        // Wait for the image to settle: loaded, or failed.
        const QString script =
            QStringLiteral("document.getElementById('%1').complete").arg(id);
        if (!webtest::wait_for_js(page, script))
            return -1;
        return webtest::run_js(page, QStringLiteral("document.getElementById('%1').naturalWidth")
                                         .arg(id))
            .toInt();
    }

    TempDataDir _data;
    LoopbackServer _server;
    QWebEngineProfile *_profile = nullptr;
    AdBlockInterceptor *_blocker = nullptr;
};

QTEST_MAIN(TestAdBlockInterceptor)
#include "tst_adblockinterceptor.moc"
