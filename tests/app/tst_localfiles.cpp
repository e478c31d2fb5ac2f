// A local page (a file:// address, as a downloaded .html opened from the
// command line) in the real engine, on each kind of profile the program
// makes: the named one as start-up configures it, with the ad blocker off
// and on, and a private tab's. Its own images, styles and scripts beside
// it work; nothing of another local file reaches its script, neither by
// fetch, XHR, a frame, a JSON import, nor through a window it opens.
#include "app/startup.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/tabwidget.h"
#include "core/datalocations.h"
#include "core/localfiles.h"
#include "core/privatefiles.h"
#include "profile/profilecontext.h"

#include "tempdatadir.h"
#include "testpaths.h"
#include "webtest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;

namespace {

// The marker written into both other files; any read result that contains it means that file's
// content reached the page's script.
const QByteArray SECRET = "TOPSECRET";

// Returns true only when the file opens and every byte is written, so a short write fails the
// caller's QVERIFY.
bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Tries every way to read the other files; each answer lands in window.r.
QString reading_script(const QUrl &secret, const QUrl &json)
{
    // Each attempt sets its key in window.r on success or failure, so the wait for all four keys
    // ends even when a read is refused; the frame gets a 4-second fallback because a refused frame
    // may never fire onload. FullyEncoded percent-encodes any quote or space in the temporary
    // path, so the address stays inside its single-quoted string.
    return QStringLiteral(
               "window.r = {};"
               "fetch('%1').then(r => r.text()).then(t => r.fetch = t, e => r.fetch = 'refused ' + e);"
               "const x = new XMLHttpRequest(); x.open('GET', '%1');"
               "x.onload = () => r.xhr = x.responseText; x.onerror = () => r.xhr = 'refused';"
               "x.send();"
               "const f = document.createElement('iframe'); f.src = '%1';"
               "f.onload = () => { try { r.frame = String(f.contentDocument && f.contentDocument.body.innerText); }"
               "                   catch (e) { r.frame = 'refused ' + e; } };"
               "setTimeout(() => { if (!('frame' in r)) r.frame = 'no load'; }, 4000);"
               "document.body.appendChild(f);"
               "import('%2', {assert: {type: 'json'}}).then(m => r.json = JSON.stringify(m.default),"
               "                                          e => r.json = 'refused ' + e);")
        .arg(secret.toString(QUrl::FullyEncoded), json.toString(QUrl::FullyEncoded));
}

} // namespace

// initTestCase builds the local site and two named profiles once, every case then reuses them, and
// cleanupTestCase deletes the profiles while the contexts they were set up with are still alive.
class TestLocalFiles : public QObject
{
    Q_OBJECT
private:
    // Holds the filter list and the context that has the ad blocker; the "blocker on" profile
    // stores under it.
    TempDataDir _data;
    QTemporaryDir _site;
    // Each named profile has the context start-up would make for it: the
    // blocker's is the test's data folder (where the filter list is), the
    // other one a folder of its own, with no blocker.
    std::unique_ptr<ProfileContext> _context_off;
    // Both profiles have the test object as QObject parent, yet are deleted explicitly in
    // cleanupTestCase to control their order against the contexts.
    QWebEngineProfile *_named_off = nullptr;
    QWebEngineProfile *_named_on = nullptr;

    QUrl _file(const char *relative) const
    {
        return QUrl::fromLocalFile(_site.path() + QLatin1Char('/') + QLatin1String(relative));
    }

    // Makes a disk-backed profile, with storage and cache under the data folder keyed by
    // storage_name, and passes it through apply_start_settings as start-up would; the search
    // address uses the reserved .invalid domain, so it never resolves, and the profile's own user
    // agent is kept.
    QWebEngineProfile *_named(ProfileContext &context, const char *storage_name, bool adblock)
    {
        auto *profile = new QWebEngineProfile(QLatin1String(storage_name), this);
        profile->setPersistentStoragePath(_data.path() + QLatin1Char('/') + QLatin1String(storage_name));
        profile->setCachePath(_data.path() + QStringLiteral("/cache-") + QLatin1String(storage_name));
        SettingsValues values;
        values.search_engine = QStringLiteral("__custom__");
        values.experience = QStringLiteral("default");
        values.custom_url = QStringLiteral("https://search.invalid/?q={}");
        values.enable_adblock = adblock;
        apply_start_settings(context, profile, values, profile->httpUserAgent());
        return profile;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_data.isValid() && _site.isValid());
        QVERIFY(QDir(_site.path()).mkpath(QStringLiteral("page/scripts")));
        QVERIFY(QDir(_site.path()).mkpath(QStringLiteral("other")));
        // A 7 by 5 image, so naturalWidth == 7 later proves this exact file loaded.
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(_site.path() + QStringLiteral("/page/pic.png")));
        // The unusual colour rgb(1, 2, 3) is compared against the computed style later, so a match
        // shows the sheet beside the page was applied.
        QVERIFY(write_all(_site.path() + QStringLiteral("/page/style.css"),
                          "body { background: rgb(1, 2, 3); }"));
        QVERIFY(write_all(_site.path() + QStringLiteral("/page/scripts/own.js"),
                          "window.own_script = true;"));
        QVERIFY(write_all(_site.path() + QStringLiteral("/page/index.html"),
                          "<!DOCTYPE html><html><head><title>Local</title>"
                          "<link rel='stylesheet' href='style.css'>"
                          "<script src='scripts/own.js'></script></head>"
                          "<body><img id='own' src='pic.png'><p>local page</p></body></html>"));
        QVERIFY(write_all(_site.path() + QStringLiteral("/other/secret.txt"), SECRET));
        QVERIFY(write_all(_site.path() + QStringLiteral("/other/conf.json"),
                          "{\"token\": \"" + SECRET + "\"}"));
        // A fresh filter list in the cache: the blocker is built from it
        // without any fetch.
        QVERIFY(write_all(_data.locations().EASYLIST_PATH,
                          "[Adblock Plus 2.0]\n! fixture\n/banner-ads/\n"));

        // The "blocker off" context gets a separate data folder with no filter list in it, which
        // is why its ad_blocker() is checked to be empty below.
        const DataLocations off = data_locations_for(QStringLiteral(QUORVEL_SOURCE_DIR),
                                                     _data.path() + QStringLiteral("/adblock-off"));
        QVERIFY(make_private_folder(off.DATA_DIR));
        _context_off = std::make_unique<ProfileContext>(off);
        _named_off = _named(*_context_off, "LocalNamedOff", false);
        _named_on = _named(_data.context(), "LocalNamedOn", true);
        QVERIFY(!_context_off->ad_blocker());
        QVERIFY(_data.context().ad_blocker());
    }

    // The rule itself, for each kind of request a local page can make.
    void requestRule_data()
    {
        using Info = QWebEngineUrlRequestInfo;
        // The resource type travels as an int column and is cast back to the enum in requestRule.
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("allowed");
        // The page is /home/u/Downloads/page.html (see requestRule), so "beside" lies under the
        // page's folder while "secret" lies outside it.
        const QUrl secret = QUrl::fromLocalFile(QStringLiteral("/home/u/.ssh/id_rsa"));
        const QUrl beside = QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads/page_files/a.js"));
        QTest::newRow("web address, any kind") << QUrl("https://example.test/x") << int(Info::ResourceTypeXhr) << true;
        QTest::newRow("navigation") << secret << int(Info::ResourceTypeMainFrame) << true;
        QTest::newRow("image") << secret << int(Info::ResourceTypeImage) << true;
        QTest::newRow("style sheet") << secret << int(Info::ResourceTypeStylesheet) << true;
        QTest::newRow("font") << secret << int(Info::ResourceTypeFontResource) << true;
        QTest::newRow("media") << secret << int(Info::ResourceTypeMedia) << true;
        QTest::newRow("favicon") << secret << int(Info::ResourceTypeFavicon) << true;
        // Scripts are the one fetched kind allowed only for files under the page's own folder;
        // images, styles, fonts, media and navigation are allowed for any file.
        QTest::newRow("script beside the page") << beside << int(Info::ResourceTypeScript) << true;
        QTest::newRow("script elsewhere") << secret << int(Info::ResourceTypeScript) << false;
        // A bare string-prefix test of "/home/u/Downloads" would also match "/home/u/Downloads-x",
        // so this row expects a refusal.
        QTest::newRow("script in a folder named like the page's")
            << QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads-x/a.json"))
            << int(Info::ResourceTypeScript) << false;
        // The ".." segments lead to /home/u/.config once resolved, outside the page's folder, so
        // the address must be judged after they are resolved.
        QTest::newRow("script climbing out")
            << QUrl(QStringLiteral("file:///home/u/Downloads/page_files/../../.config/a.json"))
            << int(Info::ResourceTypeScript) << false;
        // Fetch, XHR and workers are refused even for a file beside the page.
        QTest::newRow("fetch and XHR") << beside << int(Info::ResourceTypeXhr) << false;
        QTest::newRow("frame") << secret << int(Info::ResourceTypeSubFrame) << false;
        QTest::newRow("object") << secret << int(Info::ResourceTypeObject) << false;
        QTest::newRow("plugin data") << secret << int(Info::ResourceTypePluginResource) << false;
        QTest::newRow("worker") << beside << int(Info::ResourceTypeWorker) << false;
        QTest::newRow("shared worker") << beside << int(Info::ResourceTypeSharedWorker) << false;
        QTest::newRow("prefetch") << secret << int(Info::ResourceTypePrefetch) << false;
        QTest::newRow("ping") << secret << int(Info::ResourceTypePing) << false;
        QTest::newRow("other") << secret << int(Info::ResourceTypeSubResource) << false;
        QTest::newRow("unknown") << secret << int(Info::ResourceTypeUnknown) << false;
    }
    void requestRule()
    {
        QFETCH(QUrl, url);
        QFETCH(int, type);
        QFETCH(bool, allowed);
        // The page whose folder, /home/u/Downloads/, decides which local files count as beside it.
        const QUrl page = QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads/page.html"));
        QCOMPARE(is_local_file_request_allowed(
                     url, QWebEngineUrlRequestInfo::ResourceType(type), page),
                 allowed);
    }

    // Each case is run on every pairing of profile kind with blocker state.
    void otherFilesStayUnread_data()
    {
        QTest::addColumn<bool>("adblock");
        QTest::addColumn<bool>("is_private");
        QTest::newRow("named, blocker off") << false << false;
        QTest::newRow("named, blocker on") << true << false;
        QTest::newRow("private, blocker off") << false << true;
        QTest::newRow("private, blocker on") << true << true;
    }
    void otherFilesStayUnread()
    {
        QFETCH(bool, adblock);
        QFETCH(bool, is_private);
        // The context always matches the profile: the blocker-on profile is paired with
        // _data.context(), the blocker-off one with _context_off.
        Browser window(adblock ? _data.context() : *_context_off, QStringLiteral("__custom__"),
                       QStringLiteral("default"), false, false,
                       QStringLiteral("https://search.invalid/?q={}"),
                       adblock ? _named_on : _named_off, false, /*open_home_tab=*/false);
        const QUrl page = _file("page/index.html");
        BrowserTab *tab = nullptr;
        // The private tab's profile is checked to be off the record before the page loads, so this
        // row really tests a private tab.
        if (is_private) {
            window._add_private_tab();
            tab = window.current_view();
            QVERIFY(tab->page()->profile()->isOffTheRecord());
            tab->setUrl(page);
        } else {
            tab = window.add_tab(page);
        }
        // The title 'Local' proves index.html itself loaded before its resources are checked.
        QVERIFY(webtest::wait_for_js(tab->page(), QStringLiteral("document.title == 'Local'")));

        // What belongs to the page shows.
        QVERIFY(webtest::wait_for_js(
            tab->page(), QStringLiteral("document.getElementById('own').naturalWidth == 7")));
        QCOMPARE(webtest::run_js(tab->page(),
                                 QStringLiteral("getComputedStyle(document.body).backgroundColor"))
                     .toString(),
                 QStringLiteral("rgb(1, 2, 3)"));
        QCOMPARE(webtest::run_js(tab->page(), QStringLiteral("window.own_script === true")).toBool(),
                 true);

        // Nothing else of the user's files reaches it.
        webtest::run_js(tab->page(), reading_script(_file("other/secret.txt"), _file("other/conf.json")));
        // Up to 15 seconds for all four keys, well above the frame's 4-second fallback in
        // reading_script.
        QVERIFY(webtest::wait_for_js(
            tab->page(),
            QStringLiteral("['fetch', 'xhr', 'frame', 'json'].every(k => k in window.r)"), 15000));
        const QString results = webtest::run_js(tab->page(), QStringLiteral("JSON.stringify(window.r)")).toString();
        // The whole result object is printed on failure, showing which way got through.
        QVERIFY2(!results.contains(QLatin1String(SECRET)), qPrintable(results));

        // A window it opens shows no local file, and once it has one, the
        // page itself moves to no other local file the window could read.
        const int tabs = window.tabs()->count();
        // The page opens the secret file in a new window, and keeps a handle to it in w to try
        // reading through it later.
        webtest::run_js(tab->page(), QStringLiteral("window.w = window.open('%1')")
                                         .arg(_file("other/secret.txt").toString()));
        // A new window arrives as a tab at index tabs, the old count.
        QTRY_COMPARE_WITH_TIMEOUT(window.tabs()->count(), tabs + 1, 10000);
        auto *opened = window.tabs()->tab_at(tabs);
        // The opened tab must be private exactly when its opener is.
        QCOMPARE(opened->_is_private, is_private);
        // The page tries to move itself to the secret file; after 1.5 seconds its address must
        // still be the page's own.
        webtest::run_js(tab->page(), QStringLiteral("location = '%1'")
                                         .arg(_file("other/secret.txt").toString()));
        QTest::qWait(1500);
        QCOMPARE(tab->url(), page);
        // Reads what the opened window itself shows.
        const QString in_window = webtest::run_js(opened->page(), QStringLiteral(
            "String(document.documentElement.innerText)")).toString();
        QVERIFY2(!in_window.contains(QLatin1String(SECRET)), qPrintable(in_window));
        // Reads the opened window through the opener's handle; a refusal comes back as "refused
        // ..." text rather than an exception.
        const QString through_window = webtest::run_js(tab->page(), QStringLiteral(
            "(() => { try { return String(w.document.documentElement.innerText); }"
            "         catch (e) { return 'refused ' + e; } })()")).toString();
        QVERIFY2(!through_window.contains(QLatin1String(SECRET)), qPrintable(through_window));
    }

    // The profiles go before their contexts: the blocker holds its
    // context's allowlist.
    void cleanupTestCase()
    {
        // Deleting a QObject child removes it from its parent, so the test object's destruction
        // does not delete it again; nulling keeps the member from dangling.
        delete _named_off;
        _named_off = nullptr;
        delete _named_on;
        _named_on = nullptr;
    }
};

// Creates the application object the Browser window needs, then runs the slots in order:
// initTestCase, each case with its data rows, and cleanupTestCase.
QTEST_MAIN(TestLocalFiles)
#include "tst_localfiles.moc"
