// Background tabs in the real window: which tabs are frozen, discarded or
// left alone when the current tab changes, and what minimising, restoring
// and full screen do to every tab. Every host name is answered by the
// loopback server, so the tabs load real pages from the sites the lists name.
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/printcommand.h"
#include "browser/tabcommands.h"
#include "browser/tabwidget.h"
#include "loopbackserver.h"
#include "search/pagescripts.h"
#include "tempdatadir.h"
#include "everyhostonloopback.h"
#include "webtest.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>
#include <vector>

using namespace quorvel;

using State = QWebEnginePage::LifecycleState;

namespace {

QString state_of(BrowserTab *tab)
{
    switch (tab->page()->lifecycleState()) {
    case State::Active: return QStringLiteral("Active");
    case State::Frozen: return QStringLiteral("Frozen");
    case State::Discarded: return QStringLiteral("Discarded");
    }
    return QStringLiteral("?");
}

} // namespace

class TestTabLifecycle : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempDataDir> _data;
    QWebEngineProfile *_profile = nullptr;
    LoopbackServer _server;

    // host and path on the loopback server's port.
    QUrl _address(const char *host, const char *path = "/page") const
    {
        QUrl url = _server.url(QLatin1String(path));
        url.setHost(QLatin1String(host));
        return url;
    }

    std::unique_ptr<Browser> _window()
    {
        auto window = std::make_unique<Browser>(
            _data->context(), QStringLiteral("Google Search"),
                                                QStringLiteral("quorvel"), false, false,
                                                QString(), _profile, false);
        window->showMaximized();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        // Let the start page finish loading, so the rule sees it idle.
        BrowserTab *first = window->current_view();
        if (!webtest::wait_until([first] { return first->url().scheme() == QLatin1String("about")
                                                   && !first->page()->isLoading(); },
                                 15000))
            return nullptr;
        return window;
    }

    // A new current tab with the page at host fully loaded.
    BrowserTab *_open(Browser &window, const char *host, const char *path = "/page")
    {
        BrowserTab *tab = window.add_tab(_address(host, path));
        return webtest::wait_for_load(tab->page()) ? tab : nullptr;
    }

    // A new current tab whose page has arrived but keeps loading: it
    // waits for a slow image.
    BrowserTab *_open_loading(Browser &window, const char *host)
    {
        BrowserTab *tab = window.add_tab(_address(host, "/loading"));
        const bool arrived = webtest::wait_until([tab] {
            return tab->url().path() == QLatin1String("/loading") && tab->page()->isLoading()
                && tab->title() == QLatin1String("loading");
        }, 10000);
        return arrived ? tab : nullptr;
    }

private slots:
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
        QVERIFY(_server.listen());
        // Not cached, so a discarded page that reloads asks the server again.
        LoopbackServer::Response page;
        page.body = "<!DOCTYPE html><title>page</title><p id='story'>page</p>";
        page.headers = {{"Cache-Control", "no-store"}};
        _server.route("/page", page);
        _server.route("/loading", "<!DOCTYPE html><title>loading</title><p>loading</p>"
                                  "<img src='/slow'>");
        // Counts the pause() calls the page's media get; the page keeps
        // loading for a while (a slow image).
        _server.route("/media", "<!DOCTYPE html><title>media</title><script>"
                                "window.pauses = 0;"
                                "const pause = HTMLMediaElement.prototype.pause;"
                                "HTMLMediaElement.prototype.pause = function () {"
                                "  window.pauses++; return pause.call(this); };"
                                "</script><video></video><audio></audio><img src='/slow'>");
        LoopbackServer::Response slow;
        slow.content_type = "image/gif";
        slow.body = QByteArray::fromBase64("R0lGODlhAQABAAAAACw=");
        slow.delay_ms = 3000;
        _server.route("/slow", slow);
    }

    void backgroundTabsBySite_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("is_private");
        QTest::addColumn<QString>("expected");
        const auto row = [this](const char *name, const char *host, const char *path,
                                bool is_private, const char *expected) {
            QTest::newRow(name) << _address(host, path).toString() << is_private
                                << QString::fromLatin1(expected);
        };
        row("static", "en.wikipedia.org", "/page", false, "Discarded");
        row("google results", "www.google.com", "/page?q=tabs", false, "Discarded");
        row("duckduckgo results", "duckduckgo.com", "/page?q=tabs", false, "Discarded");
        row("bing results", "www.bing.com", "/page?q=tabs", false, "Discarded");
        row("media", "www.youtube.com", "/page", false, "Frozen");
        row("media sub-site of a shop", "music.amazon.com", "/page", false, "Frozen");
        row("other site", "example.org", "/page", false, "Frozen");
        row("ip address", "127.0.0.1", "/page", false, "Frozen");
        row("private static", "www.bbc.co.uk", "/page", true, "Discarded");
        row("private other", "example.org", "/page", true, "Frozen");
    }
    void backgroundTabsBySite()
    {
        QFETCH(QString, address);
        QFETCH(bool, is_private);
        QFETCH(QString, expected);
        auto window = _window();
        QVERIFY(window);
        BrowserTab *start_page = window->current_view();

        BrowserTab *tab;
        if (is_private) {
            window->_add_private_tab();
            tab = window->current_view();
            QVERIFY(tab->_is_private);
            QVERIFY(webtest::load(tab->page(), QUrl(address)));
        } else {
            tab = window->add_tab(QUrl(address));
            QVERIFY(webtest::wait_for_load(tab->page()));
        }
        QCOMPARE(state_of(tab), QStringLiteral("Active"));
        // The first tab was the background when this one opened; the start
        // page is on no list.
        QCOMPARE(state_of(start_page), QStringLiteral("Frozen"));

        // Opening a tab puts this one in the background.
        BrowserTab *current = _open(*window, "example.net");
        QVERIFY(current);
        QVERIFY(!tab->page()->isVisible());
        QCOMPARE(state_of(tab), expected);
        QCOMPARE(state_of(current), QStringLiteral("Active"));
    }

    void discardedTabReloadsWhenShown()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *news = _open(*window, "www.reuters.com", "/page?story=1");
        QVERIFY(news);
        webtest::run_js(news->page(), QStringLiteral("window.marker = 'kept'"));
        _server.clearRequests();
        QVERIFY(_open(*window, "example.org"));
        QCOMPARE(state_of(news), QStringLiteral("Discarded"));

        window->tabs()->set_current(news);
        QCOMPARE(state_of(news), QStringLiteral("Active"));
        QVERIFY(webtest::wait_for_js(news->page(),
                                     QStringLiteral("document.getElementById('story') !== null")));
        QCOMPARE(webtest::run_js(news->page(), QStringLiteral("typeof window.marker")).toString(),
                 QStringLiteral("undefined"));
        QCOMPARE(news->url(), _address("www.reuters.com", "/page?story=1"));
        // Two page requests: the new tab's, then the reload.
        QCOMPARE(_server.requestCount("/page"), 2);
    }

    void loadingTabsOnlyMediaIsFrozen()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *media = _open_loading(*window, "www.twitch.tv");
        QVERIFY(media);
        BrowserTab *news = _open_loading(*window, "www.bbc.com");
        QVERIFY(news);
        BrowserTab *other = _open_loading(*window, "example.org");
        QVERIFY(other);
        QVERIFY(_open(*window, "example.net"));

        QVERIFY(news->page()->isLoading() && other->page()->isLoading());
        QCOMPARE(state_of(media), QStringLiteral("Frozen"));
        QCOMPARE(state_of(news), QStringLiteral("Active"));
        QCOMPARE(state_of(other), QStringLiteral("Active"));

        // Nothing looks again until the next trigger; after it, the
        // finished tabs are put to rest by site.
        QVERIFY(webtest::wait_until([&] { return !news->page()->isLoading()
                                             && !other->page()->isLoading(); }, 15000));
        QCOMPARE(state_of(news), QStringLiteral("Active"));
        QVERIFY(_open(*window, "example.com"));
        QCOMPARE(state_of(news), QStringLiteral("Discarded"));
        QCOMPARE(state_of(other), QStringLiteral("Frozen"));
    }

    void mediaIsPausedBeforeTheFreeze()
    {
        if (PAUSE_MEDIA_JS().isEmpty())
            QSKIP("the media-pausing page script is not built in");
        auto window = _window();
        QVERIFY(window);
        BrowserTab *media = window->add_tab(_address("www.youtube.com", "/media"));
        QVERIFY(webtest::wait_until([media] { return media->title() == QLatin1String("media")
                                                     && media->page()->isLoading(); }));
        QVERIFY(_open(*window, "example.net"));
        QCOMPARE(state_of(media), QStringLiteral("Frozen"));

        // The script ran before the freeze: both elements were paused. The
        // pause is not undone when the tab is shown again.
        window->tabs()->set_current(media);
        QCOMPARE(state_of(media), QStringLiteral("Active"));
        QCOMPARE(webtest::run_js(media->page(), QStringLiteral("window.pauses")).toInt(), 2);
    }

    void minimiseAndRestore()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *start_page = window->current_view();
        BrowserTab *media = _open(*window, "vimeo.com");
        QVERIFY(media);
        BrowserTab *reference = _open(*window, "www.britannica.com");
        QVERIFY(reference);
        BrowserTab *current = _open(*window, "www.wikipedia.org");
        QVERIFY(current);
        QVERIFY(current->page()->isVisible());

        // The current tab is hidden with the window and gets the rule too.
        window->showMinimized();
        QVERIFY(!current->page()->isVisible());
        QCOMPARE(state_of(current), QStringLiteral("Discarded"));
        QCOMPARE(state_of(reference), QStringLiteral("Discarded"));
        QCOMPARE(state_of(media), QStringLiteral("Frozen"));
        QCOMPARE(state_of(start_page), QStringLiteral("Frozen"));

        _server.clearRequests();
        window->showMaximized();
        for (BrowserTab *tab : {start_page, media, reference, current})
            QCOMPARE(state_of(tab), QStringLiteral("Active"));
        // Every discarded tab reloads, shown or not.
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestCount("/page"), 2, 10000);
        QVERIFY(webtest::wait_for_js(current->page(), QStringLiteral("document.title === 'page'")));
    }

    // The engine aborts the whole process when a printing page is frozen or
    // discarded: a tab that prints is put to rest only once its PDF is
    // written, and only if it is still in the background then.
    void printingTabRestsAfterItsPdf_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("back_in_front");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new tab") << false << false << "Discarded";
        QTest::newRow("minimised") << true << false << "Discarded";
        QTest::newRow("shown again before the PDF") << false << true << "Active";
    }
    void printingTabRestsAfterItsPdf()
    {
        QFETCH(bool, minimise);
        QFETCH(bool, back_in_front);
        QFETCH(QString, expected);
        auto window = _window();
        QVERIFY(window);
        BrowserTab *printing = _open(*window, "en.wikipedia.org");
        QVERIFY(printing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("article.pdf"));
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *, const QString &, const QString &,
                                         const QString &) { return path; });
        window->tab_commands()->_print_page();
        QVERIFY(printing->has_pending_prints());

        if (minimise) {
            window->showMinimized();
        } else {
            window->add_tab();
            if (back_in_front)
                window->tabs()->set_current(printing);
        }
        QCOMPARE(state_of(printing), QStringLiteral("Active"));
        QTRY_VERIFY_WITH_TIMEOUT(!printing->has_pending_prints(), 20000);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(state_of(printing), expected);
        if (minimise)
            window->showMaximized();
    }

    void fullScreenWakesEveryTab()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *news = _open(*window, "apnews.com");
        QVERIFY(news);
        BrowserTab *other = _open(*window, "example.org");
        QVERIFY(other);
        QVERIFY(_open(*window, "example.com"));
        QCOMPARE(state_of(news), QStringLiteral("Discarded"));
        QCOMPARE(state_of(other), QStringLiteral("Frozen"));

        window->_toggle_fullscreen();
        QVERIFY(window->isFullScreen());
        QCOMPARE(state_of(news), QStringLiteral("Active"));
        QCOMPARE(state_of(other), QStringLiteral("Active"));

        window->tabs()->set_current(news);
        QCOMPARE(state_of(other), QStringLiteral("Frozen"));
        window->_toggle_fullscreen();
        QVERIFY(window->isMaximized() && !window->isFullScreen());
        QCOMPARE(state_of(other), QStringLiteral("Active"));
    }
};

QUORVEL_TEST_MAIN_EVERY_HOST_ON_LOOPBACK(TestTabLifecycle)

#include "tst_tablifecycle.moc"
