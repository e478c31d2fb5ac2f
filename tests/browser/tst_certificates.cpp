// A site whose certificate the engine refuses, in a real window on the
// real engine, served over HTTPS on the loopback address with certificates
// openssl makes for the test (a self-signed one; an expired, a not yet
// valid and a wrong-host one from a test authority the engine trusts
// through the NSS database of the test's own HOME): the tab shows our
// warning naming the error and the certificate; "Proceed" on an overridable error, clicked as a
// user clicks, lets the page through (the server then sees its request);
// a new profile (the next start) has forgotten that; and no other page,
// in another tab or later in the same one, gets through by going where
// the button goes.

#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/certificatewarning.h"
#include "browser/pagecertificates.h"
#include "browser/tabwidget.h"

#include "certificatemaker.h"
#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <functional>
#include <memory>

using namespace quorvel;

namespace {

const char *WARNING_TITLE = "Your connection to 127.0.0.1 is not private";

QString text_of(QWebEnginePage *page, const char *id)
{
    return webtest::run_js(page, QStringLiteral("(document.getElementById('%1') || {}).textContent || ''")
                                     .arg(QLatin1String(id)))
        .toString();
}

// A left click where the element is, through the view's input widget, as
// a user's click arrives; repeated (as a user would) while `done` does not
// hold, because a click that comes just as the engine swaps the page's
// renderer is dropped. A dead button fails every time.
bool click_until(BrowserTab *tab, const char *id, const std::function<bool()> &done)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        webtest::click_element(tab, QLatin1String(id));
        if (webtest::wait_until(done, 3000))
            return true;
    }
    return false;
}

} // namespace

class TestCertificates : public QObject
{
    Q_OBJECT
public:
    explicit TestCertificates(const QString &keys) : _keys(keys) {}

private:
    CertificateMaker _keys;
    std::unique_ptr<TempDataDir> _data;
    LoopbackServer _server;
    LoopbackServer _plain;
    QString _fingerprint;
    QWebEngineProfile *_profile = nullptr;
    std::unique_ptr<Browser> _browser;

    std::unique_ptr<Browser> _window(QWebEngineProfile *profile)
    {
        auto window = std::make_unique<Browser>(
            _data->context(), QStringLiteral("__custom__"), QStringLiteral("quorvel"), false,
            false, _plain.url(QString()).toString() + QStringLiteral("/s?q={}"), profile, false);
        window->show();
        return window;
    }

    // The page in the tab is the warning whose token is the live one.
    static bool live_warning_shown(BrowserTab *tab)
    {
        auto *certificates = tab->page()->findChild<PageCertificates *>();
        return webtest::wait_until([&] {
            const QUrl proceed = certificates->proceed_address();
            if (proceed.isEmpty())
                return false;
            const QString script = QStringLiteral(
                "document.documentElement.innerHTML.includes('%1')").arg(proceed.path().mid(1));
            return webtest::run_js(tab->page(), script).toBool();
        }, 20000);
    }

    static bool wait_for_title(BrowserTab *tab, const QString &title)
    {
        return webtest::wait_until([&] { return tab->title() == title; }, 20000);
    }

private slots:
    void initTestCase()
    {
        _fingerprint = _keys.fingerprint("self_signed");
        QCOMPARE(_fingerprint.size(), 95);
        _server.use_tls(_keys.server_configuration("self_signed"));
        QVERIFY(_server.listen());
        _server.route("/", webtest::html_page("Inside", "<p id='inside'>welcome</p>"));
        QVERIFY(_plain.listen());

        _data = std::make_unique<TempDataDir>();
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
        _profile->setPersistentStoragePath(_data->path() + QStringLiteral("/engine_storage"));
        _profile->setCachePath(_data->path() + QStringLiteral("/engine_cache"));
        _browser = _window(_profile);
    }

    void cleanupTestCase() { _browser.reset(); }

    void warningNamesTheErrorAndTheCertificate()
    {
        BrowserTab *tab = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(tab, QString::fromLatin1(WARNING_TITLE)));
        QWebEnginePage *page = tab->page();
        QCOMPARE(text_of(page, "heading"), QString::fromLatin1(WARNING_TITLE));
        QVERIFY2(text_of(page, "error").startsWith("The certificate of 127.0.0.1 is not trusted."),
                 qPrintable(text_of(page, "error")));
        QCOMPARE(text_of(page, "fingerprint"), _fingerprint);
        QVERIFY(text_of(page, "subject").contains("127.0.0.1"));
        QVERIFY(text_of(page, "subject").contains("Home NAS"));
        QVERIFY(!text_of(page, "valid_until").isEmpty());
        QCOMPARE(text_of(page, "proceed"), QStringLiteral("Proceed to 127.0.0.1 (unsafe)"));
        QCOMPARE(text_of(page, "back"), QStringLiteral("Back to safety"));
        // The address stays the site's.
        QCOMPARE(tab->url(), _server.url());
        QCOMPARE(_server.requestCount("/"), 0);
    }

    // The button's address with its live token, taken from the tab, is
    // what a page would need to guess: even knowing it, no other page
    // gets through.
    void errorWords_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("subject");

        QTest::newRow("self-signed") << "self_signed" << "is not trusted" << "Home NAS";
        QTest::newRow("expired") << "expired" << "has expired" << "Old NAS";
        QTest::newRow("not yet valid") << "future" << "is not yet valid" << "Early NAS";
        QTest::newRow("issued for another name") << "wrong_host" << "was issued for another name"
                                                 << "nas.example";
    }

    void errorWords()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, words);
        QFETCH(QString, subject);
        LoopbackServer server;
        server.use_tls(_keys.server_configuration(certificate));
        QVERIFY(server.listen());
        server.route("/", webtest::html_page("Inside"));
        BrowserTab *tab = _browser->add_tab(server.url());
        QVERIFY(wait_for_title(tab, QString::fromLatin1(WARNING_TITLE)));
        const QString error = text_of(tab->page(), "error");
        QVERIFY2(error.startsWith("The certificate of 127.0.0.1 " + words + '.'), qPrintable(error));
        QVERIFY(text_of(tab->page(), "subject").contains(subject));
        QCOMPARE(text_of(tab->page(), "fingerprint"), _keys.fingerprint(certificate));
        if (certificate != "self_signed")
            QVERIFY(text_of(tab->page(), "issuer").contains("Quorvel Test Authority"));
        QCOMPARE(server.requestCount("/"), 0);
    }

    void otherPagesCannotProceed()
    {
        BrowserTab *warned = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(warned, QString::fromLatin1(WARNING_TITLE)));
        auto *certificates = warned->page()->findChild<PageCertificates *>();
        QVERIFY(certificates);
        const QUrl proceed = certificates->proceed_address();
        QVERIFY(proceed.isValid());
        const QByteArray forger = "<script>location.href = '" + proceed.toEncoded() + "';</script>";
        _plain.route("/forger", webtest::html_page("Forger", forger.constData()));

        // Another tab of the same profile.
        BrowserTab *other = _browser->add_tab(_plain.url("/forger"));
        QVERIFY(wait_for_title(other, "Forger"));
        QTest::qWait(500);
        // The warned tab, later, on another page.
        warned->setUrl(_plain.url("/forger"));
        QVERIFY(wait_for_title(warned, "Forger"));
        QTest::qWait(500);

        BrowserTab *again = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(again, QString::fromLatin1(WARNING_TITLE)));
        QCOMPARE(_server.requestCount("/"), 0);
    }

    void proceedLetsThePageThrough()
    {
        BrowserTab *tab = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(tab, QString::fromLatin1(WARNING_TITLE)));
        // Brought back from the history, the warning is a new one whose
        // button works.
        auto *certificates = tab->page()->findChild<PageCertificates *>();
        QVERIFY(certificates);
        const QUrl first = certificates->proceed_address();
        tab->setHtml(QStringLiteral("<title>Elsewhere</title>"), QUrl());
        QVERIFY(wait_for_title(tab, "Elsewhere"));
        QVERIFY(certificates->proceed_address().isEmpty());
        tab->back();
        QVERIFY(webtest::wait_until([&] {
            return !certificates->proceed_address().isEmpty()
                && certificates->proceed_address() != first;
        }));
        QVERIFY(live_warning_shown(tab));
        QCOMPARE(_server.requestCount("/"), 0);
        QVERIFY(click_until(tab, "proceed", [&] { return tab->title() == "Inside"; }));
        QVERIFY(_server.requestCount("/") >= 1);
        // For the rest of the run the profile knows the certificate.
        BrowserTab *second = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(second, "Inside"));

        // A private tab has a profile of its own: what the window's profile
        // accepted does not hold there, and what one private tab accepts
        // holds for no other.
        for (int round = 0; round < 2; ++round) {
            _browser->_add_private_tab();
            BrowserTab *secret = _browser->current_view();
            QVERIFY(secret->_is_private);
            secret->setUrl(_server.url());
            QVERIFY(wait_for_title(secret, QString::fromLatin1(WARNING_TITLE)));
            QVERIFY(click_until(secret, "proceed", [&] { return secret->title() == "Inside"; }));
        }
    }

    // An error the engine does not let the user override (a revoked
    // certificate) gets a warning with no button and no address to go
    // through.
    void noWayThroughWhenNotOverridable()
    {
        CertificateWarning warning;
        warning.host = QStringLiteral("nas.home");
        warning.error_words = QStringLiteral("was revoked");
        warning.overridable = false;
        const QUrl proceed(QStringLiteral("https://proceed.certificate.invalid/secret"));
        const QString html = certificate_warning_html(
            warning, proceed, QUrl(QStringLiteral("https://back.certificate.invalid/secret")));
        QVERIFY(!html.contains(QStringLiteral("proceed.certificate.invalid")));
        BrowserTab *tab = _browser->add_tab();
        QVERIFY(webtest::set_html(tab->page(), html, QUrl(QStringLiteral("https://nas.home/"))));
        QCOMPARE(tab->title(), QStringLiteral("Your connection to nas.home is not private"));
        QCOMPARE(text_of(tab->page(), "error").left(43),
                 QStringLiteral("The certificate of nas.home was revoked. So"));
        QCOMPARE(webtest::run_js(tab->page(), "document.getElementById('proceed') === null").toBool(), true);
    }

    // A frame's refused certificate leaves the page that holds it alone.
    void frameErrorShowsNoWarning()
    {
        const QByteArray body = "<iframe src='" + _server.url().toEncoded() + "'></iframe>";
        _plain.route("/framed", webtest::html_page("Framed", body.constData()));
        BrowserTab *tab = _browser->add_tab(_plain.url("/framed"));
        QVERIFY(wait_for_title(tab, "Framed"));
        QTest::qWait(1000);
        QCOMPARE(tab->title(), QStringLiteral("Framed"));
        QCOMPARE(tab->url(), _plain.url("/framed"));
    }

    // A new profile is what the next start makes: the exception lived in
    // the old one's memory only.
    void exceptionGoneAfterRestart()
    {
        _browser.reset();
        auto *fresh = new QWebEngineProfile(QStringLiteral("QuorvelAgain"), this);
        fresh->setPersistentStoragePath(_data->path() + QStringLiteral("/engine_storage"));
        fresh->setCachePath(_data->path() + QStringLiteral("/engine_cache"));
        _browser = _window(fresh);
        BrowserTab *tab = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(tab, QString::fromLatin1(WARNING_TITLE)));
    }

    // Back to the page before the refused one; with none, to the start
    // page (as a new tab shows it).
    void backToSafety()
    {
        _plain.route("/before", webtest::html_page("Before"));
        BrowserTab *tab = _browser->add_tab(_plain.url("/before"));
        QVERIFY(wait_for_title(tab, "Before"));
        tab->setUrl(_server.url());
        QVERIFY(wait_for_title(tab, QString::fromLatin1(WARNING_TITLE)));
        QVERIFY(click_until(tab, "back", [&] { return tab->title() == "Before"; }));

        BrowserTab *home = _browser->add_tab();
        QVERIFY(webtest::wait_until([&] { return !home->title().isEmpty() && home->title() != "New Tab"; }));
        BrowserTab *fresh = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(fresh, QString::fromLatin1(WARNING_TITLE)));
        QVERIFY(click_until(fresh, "back", [&] { return fresh->title() == home->title(); }));
    }
};

int main(int argc, char **argv)
{
    // The engine reads its trusted authorities from HOME's NSS database when
    // it starts: the test's own HOME, with the test authority in it.
    QTemporaryDir home;
    QTemporaryDir keys;
    if (!home.isValid() || !keys.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    CertificateMaker maker(keys.path());
    if (!maker.self_signed("self_signed", "/CN=127.0.0.1/O=Home NAS", "IP:127.0.0.1")
        || !maker.make_authority()
        || !maker.issue("expired", "/CN=127.0.0.1/O=Old NAS", "IP:127.0.0.1", "20200101000000Z",
                        "20210101000000Z")
        || !maker.issue("future", "/CN=127.0.0.1/O=Early NAS", "IP:127.0.0.1", "20400101000000Z",
                        "20410101000000Z")
        || !maker.issue("wrong_host", "/CN=nas.example", "DNS:nas.example", "20200101000000Z",
                        "20450101000000Z")
        || !maker.trust_authority(home.path()))
        return 1;
    QApplication app(argc, argv);
    TestCertificates test(keys.path());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_certificates.moc"
