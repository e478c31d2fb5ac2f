// A site whose certificate the engine refuses, in a real window on the
// real engine, served over HTTPS on the loopback address with certificates
// openssl makes for the test: the tab shows our warning naming the error
// and the certificate; "Proceed" on an overridable error, clicked as a
// user clicks, lets the page through (the server then sees its request);
// a new profile (the next start) has forgotten that; and no other page,
// in another tab or later in the same one, gets through by going where
// the button goes.

#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/pagecertificates.h"
#include "browser/tabwidget.h"

#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;

namespace {

const char *WARNING_TITLE = "Your connection to 127.0.0.1 is not private";

bool openssl(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "openssl" << arguments << process.readAllStandardError();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

QString text_of(QWebEnginePage *page, const char *id)
{
    return webtest::run_js(page, QStringLiteral("(document.getElementById('%1') || {}).textContent || ''")
                                     .arg(QLatin1String(id)))
        .toString();
}

// A left click where the element is, through the view's input widget, as
// a user's click arrives.
bool click_element(BrowserTab *tab, const char *id)
{
    const QVariantList box =
        webtest::run_js(tab->page(), QStringLiteral("(function () { const r = document"
                                                    ".getElementById('%1').getBoundingClientRect();"
                                                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                                         .arg(QLatin1String(id)))
            .toList();
    if (box.size() != 2)
        return false;
    QWidget *input = tab->focusProxy() ? tab->focusProxy() : tab;
    const QPoint point(box[0].toInt(), box[1].toInt());
    QTest::mouseMove(input, point);
    QTest::mouseClick(input, Qt::LeftButton, {}, point);
    return true;
}

} // namespace

class TestCertificates : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _keys;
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

    static bool wait_for_title(BrowserTab *tab, const QString &title)
    {
        return webtest::wait_until([&] { return tab->title() == title; }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_keys.isValid());
        const QString key = _keys.filePath(QStringLiteral("key.pem"));
        const QString cert = _keys.filePath(QStringLiteral("cert.pem"));
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                         cert, "-days", "30", "-subj", "/CN=127.0.0.1/O=Home NAS", "-addext",
                         "subjectAltName=IP:127.0.0.1"}));
        QByteArray printed;
        QVERIFY(openssl({"x509", "-noout", "-fingerprint", "-sha256", "-in", cert}, &printed));
        _fingerprint = QString::fromLatin1(printed.mid(printed.indexOf('=') + 1).trimmed());
        QVERIFY(_fingerprint.size() == 95);

        QFile cert_file(cert), key_file(key);
        QVERIFY(cert_file.open(QIODevice::ReadOnly) && key_file.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(&cert_file, QSsl::Pem));
        tls.setPrivateKey(QSslKey(&key_file, QSsl::Rsa, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        _server.use_tls(tls);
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
        QVERIFY(click_element(tab, "proceed"));
        QVERIFY(wait_for_title(tab, "Inside"));
        QVERIFY(_server.requestCount("/") >= 1);
        // For the rest of the run the profile knows the certificate.
        BrowserTab *second = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(second, "Inside"));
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

    void backToSafetyShowsTheStartPage()
    {
        BrowserTab *tab = _browser->add_tab(_server.url());
        QVERIFY(wait_for_title(tab, QString::fromLatin1(WARNING_TITLE)));
        QVERIFY(click_element(tab, "back"));
        QVERIFY(webtest::wait_until([&] { return tab->title() != QString::fromLatin1(WARNING_TITLE); }, 20000));
    }
};

QTEST_MAIN(TestCertificates)
#include "tst_certificates.moc"
