// Request blocking in the real web engine: a page whose images and scripts
// the list names, served from a loopback server, loaded in ordinary and
// private profiles, with the blocker switched on and off.
#include "blocker/easylist.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "core/datalocations.h"

#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace quorvel;

namespace {

// "$image" names a type the blocker never asks about: every request is
// checked as "other", so that rule must never block anything.
const QByteArray TEST_LIST =
    "[Adblock Plus 2.0]\n"
    "! fixture list\n"
    "/banner-ads/\n"
    "/typed-image/$image\n"
    "/typed-other/$other\n"
    "/from-localhost/$domain=localhost\n";

QByteArray png_bytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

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
        LoopbackServer::Response image;
        image.content_type = "image/png";
        image.body = png_bytes();
        _server.route("*", image);
        for (const QByteArray path : {"/scripts/app.js", "/banner-ads/track.js"}) {
            LoopbackServer::Response script;
            script.content_type = "text/javascript";
            script.body = "window.loaded = (window.loaded || []).concat(['" + path + "']);";
            _server.route(path, script);
        }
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
        const QStringList always_loaded = {"plain", "typed_image"};
        QTest::newRow("page on 127.0.0.1")
            << "127.0.0.1" << QStringList{"banner", "typed_other"}
            << always_loaded + QStringList{"local"};
        QTest::newRow("page on localhost")
            << "localhost" << QStringList{"banner", "typed_other", "local"} << always_loaded;
    }
    void blocksListedRequests()
    {
        QFETCH(QString, page_host);
        QFETCH(QStringList, blocked);
        QFETCH(QStringList, loaded);
        QWebEngineProfile *profile = named_profile();
        if (!_installed) {
            QVERIFY(prepare_adblock(true, profile, list_url()));
            QCOMPARE(_server.requestCount("/easylist/easylist.txt"), 1);
            _installed = true;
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
        // The listed script never ran; the other one did.
        QCOMPARE(webtest::run_js(&page, QStringLiteral("JSON.stringify(window.loaded)")).toString(),
                 QStringLiteral("[\"/scripts/app.js\"]"));
    }

    // Private tabs use an off-the-record profile without the blocker.
    void privateProfileBlocksNothing()
    {
        if (!_installed)
            QVERIFY(prepare_adblock(true, named_profile(), list_url()));
        _installed = true;
        QWebEngineProfile off_the_record;
        QVERIFY(off_the_record.isOffTheRecord());
        QWebEnginePage page(&off_the_record);
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        for (const QString &id : {"plain", "banner", "typed_image", "typed_other", "local"}) {
            QCOMPARE(image_width(&page, id), 4);
        }
        QCOMPARE(webtest::run_js(&page, QStringLiteral("window.loaded.length")).toInt(), 2);
    }

    // Switched off: no fetch even with no cache, and nothing is blocked.
    void switchedOffDoesNothing()
    {
        QFile::remove(data_locations().EASYLIST_PATH);
        QWebEngineProfile profile(QStringLiteral("QuorvelAdOff"));
        profile.setPersistentStoragePath(_data.path() + QStringLiteral("/off_data"));
        profile.setCachePath(_data.path() + QStringLiteral("/off_cache"));
        _server.clearRequests();

        QVERIFY(!prepare_adblock(false, &profile, list_url()));
        QCOMPARE(_server.requests().size(), 0);
        QVERIFY(!QFileInfo::exists(data_locations().EASYLIST_PATH));

        QWebEnginePage page(&profile);
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        QCOMPARE(image_width(&page, QStringLiteral("banner")), 4);
        QCOMPARE(_server.requestCount("/easylist/easylist.txt"), 0);
    }

    // No list and no network: nothing is installed and pages load whole.
    void noListInstallsNothing()
    {
        QFile::remove(data_locations().EASYLIST_PATH);
        QWebEngineProfile profile(QStringLiteral("QuorvelAdNoList"));
        profile.setPersistentStoragePath(_data.path() + QStringLiteral("/nolist_data"));
        profile.setCachePath(_data.path() + QStringLiteral("/nolist_cache"));
        LoopbackServer::Response failing;
        failing.status = 503;
        _server.route("/down/easylist.txt", failing);

        QVERIFY(!prepare_adblock(true, &profile, _server.url(QStringLiteral("/down/easylist.txt"))));
        QVERIFY(!QFileInfo::exists(data_locations().EASYLIST_PATH));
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
            QFile cache(data_locations().EASYLIST_PATH);
            QVERIFY(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(cache.write(portal), portal.size());
            QVERIFY(cache.flush());
            QVERIFY(cache.setFileTime(QDateTime::currentDateTime().addDays(-8),
                                      QFileDevice::FileModificationTime));
        }
        const QDateTime cached = QFileInfo(data_locations().EASYLIST_PATH).lastModified();
        QWebEngineProfile profile(QStringLiteral("QuorvelAdPortal"));
        profile.setPersistentStoragePath(_data.path() + QStringLiteral("/portal_data"));
        profile.setCachePath(_data.path() + QStringLiteral("/portal_cache"));
        _server.clearRequests();

        bool unusable = false;
        QVERIFY(!prepare_adblock(true, &profile, _server.url(QStringLiteral("/portal/easylist.txt")),
                                 5000, &unusable));
        QVERIFY(unusable);
        QCOMPARE(_server.requestCount("/portal/easylist.txt"), 1);
        QCOMPARE(QFileInfo(data_locations().EASYLIST_PATH).lastModified(), cached);

        // In the window, as start-up shows it: the notice outlasts the
        // load's own messages, which end with the status bar cleared.
        Browser window(QStringLiteral("__custom__"), QStringLiteral("default"), false, false,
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
        QFile::remove(data_locations().EASYLIST_PATH);
    }

    void cleanupTestCase()
    {
        delete _profile;
        _profile = nullptr;
    }

private:
    QUrl list_url() const { return _server.url(QStringLiteral("/easylist/easylist.txt")); }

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
    bool _installed = false;
};

QTEST_MAIN(TestAdBlockInterceptor)
#include "tst_adblockinterceptor.moc"
