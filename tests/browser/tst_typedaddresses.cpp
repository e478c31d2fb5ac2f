// Addresses typed as addresses: what the real URL bar opens when the user
// presses Ctrl+L, types and presses Enter, and what the command line's
// addresses open in the window. Every host name reaches the loopback
// server, so "localhost" and any HOST:PORT are served here.
#include "app/commandline.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/tabwidget.h"
#include "everyhostonloopback.h"
#include "loopbackwindow.h"
#include "webtest.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace quorvel;

class TestTypedAddresses : public QObject
{
    Q_OBJECT
private:
    LoopbackWindow _window;
    QTemporaryDir _folder; // local files, and the command line's working folder

    std::unique_ptr<Browser> _browser;

    // "PORT" stands for the server's port, "DIR" for the local folder, "@"
    // and a name for that local file's address.
    QString _expand(QString text)
    {
        text.replace(QLatin1String("PORT"), QString::number(_window.server().port()));
        if (text.startsWith(QLatin1Char('@')))
            return QUrl::fromLocalFile(_folder.filePath(text.mid(1))).toString();
        text.replace(QLatin1String("DIR"), _folder.path());
        return text;
    }

    // A shown window that searches on the loopback server.
    Browser *_open()
    {
        _browser = std::make_unique<Browser>(
            _window.context(), QStringLiteral("__custom__"), QStringLiteral("default"), false,
            false, _expand(QStringLiteral("http://127.0.0.1:PORT/search?q={}")),
            _window.profile(), false);
        _browser->show();
        return QTest::qWaitForWindowActive(_browser.get()) ? _browser.get() : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_folder.isValid());
        QFile page(_folder.filePath(QStringLiteral("local page.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(webtest::html_page("Local page"));
        page.close();
        QVERIFY(_window.server().listen());
        _window.server().route("/a", webtest::html_page("Page A"));
        _window.server().route("/b", webtest::html_page("Page B"));
        _window.server().route("/search", webtest::html_page("Results"));
    }

    void init() { QVERIFY(_window.prepare()); }
    void cleanup()
    {
        _browser.reset();
        _window.close();
    }

    // Ctrl+L selects the whole address, so what is typed replaces it.
    void typedIntoTheUrlBar_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address"); // empty: not compared
        QTest::addColumn<QString>("title"); // empty: not compared
        QTest::newRow("localhost with port and path")
            << "localhost:PORT/a" << "http://localhost:PORT/a" << "Page A";
        QTest::newRow("host name and port") << "router:PORT/b" << "http://router:PORT/b"
                                            << "Page B";
        QTest::newRow("dotted host and port") << "nas.example:PORT/a"
                                              << "http://nas.example:PORT/a" << "Page A";
        QTest::newRow("IPv4, port and path") << "127.0.0.1:PORT/b" << "http://127.0.0.1:PORT/b"
                                             << "Page B";
        QTest::newRow("bracketed IPv6") << "[::1]:PORT/a" << "http://[::1]:PORT/a" << "";
        QTest::newRow("about:blank") << "about:blank" << "about:blank" << "";
        QTest::newRow("data address") << "data:text/html,<title>Typed data</title>" << ""
                                      << "Typed data";
        QTest::newRow("view-source") << "view-source:http://127.0.0.1:PORT/a"
                                     << "view-source:http://127.0.0.1:PORT/a" << "";
        QTest::newRow("file address") << "file://DIR/local%20page.html" << "@local page.html"
                                      << "Local page";
        QTest::newRow("existing local path") << "DIR/local page.html" << "@local page.html"
                                             << "Local page";
        QTest::newRow("missing local path is searched")
            << "/no/such/page.html" << "http://127.0.0.1:PORT/search?q=%2Fno%2Fsuch%2Fpage.html"
            << "Results";
        QTest::newRow("one word is searched")
            << "kittens" << "http://127.0.0.1:PORT/search?q=kittens" << "Results";
    }
    void typedIntoTheUrlBar()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(QString, title);
        typed = _expand(typed);
        address = _expand(address);

        Browser *browser = _open();
        QVERIFY(browser);
        BrowserTab *tab = browser->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(_window.url("/b"))));
        QLineEdit *url_bar = browser->url_bar();
        QTRY_COMPARE(url_bar->text(), _window.url("/b"));
        tab->setFocus();

        QTest::keyClick(browser, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(url_bar->hasFocus());
        QCOMPARE(url_bar->selectedText(), _window.url("/b"));
        QTest::keyClicks(url_bar, typed);
        QCOMPARE(url_bar->text(), typed);
        QTest::keyClick(url_bar, Qt::Key_Return);

        if (!address.isEmpty())
            QVERIFY2(webtest::wait_until([&] { return tab->url() == QUrl(address); }, 15000),
                     qPrintable(tab->url().toString()));
        if (!title.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(tab->title(), title, 15000);
    }

    // The command line's addresses, from the arguments as given to the
    // tabs they open, in order; a relative file name is found in the
    // working folder.
    void commandLineOpens()
    {
        Browser *browser = _open();
        QVERIFY(browser);
        const QStringList arguments = {
            _expand("localhost:PORT/a"), _expand("127.0.0.1:PORT/b"),
            QStringLiteral("local page.html"), QStringLiteral("about:blank"),
            QStringLiteral("/no/such/page.html"), _expand("[::1]:PORT/a"),
        };
        const QStringList addresses = {
            _expand("http://localhost:PORT/a"), _expand("http://127.0.0.1:PORT/b"),
            _expand("@local page.html"), QStringLiteral("about:blank"),
            _expand("http://127.0.0.1:PORT/search?q=%2Fno%2Fsuch%2Fpage.html"),
            _expand("http://[::1]:PORT/a"),
        };
        const QStringList titles = {"Page A", "Page B", "Local page", "", "Results", ""};
        const int before = browser->tabs()->count();

        browser->open_addresses(parse_command_line(arguments, _folder.path()).targets);

        QCOMPARE(browser->tabs()->count(), before + int(addresses.size()));
        for (int at = 0; at < addresses.size(); ++at) {
            BrowserTab *tab = browser->tabs()->tab_at(before + at);
            QVERIFY2(webtest::wait_until([&] { return tab->url() == QUrl(addresses.at(at)); },
                                         15000),
                     qPrintable(tab->url().toString()));
            // A tab opened behind others loads once it is shown.
            browser->tabs()->set_current(before + at);
            if (!titles.at(at).isEmpty())
                QTRY_COMPARE_WITH_TIMEOUT(tab->title(), titles.at(at), 15000);
        }
    }
};

QUORVEL_TEST_MAIN_EVERY_HOST_ON_LOOPBACK(TestTypedAddresses)
#include "tst_typedaddresses.moc"
