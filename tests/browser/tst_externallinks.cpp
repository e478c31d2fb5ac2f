// Links to other programs (mail, phone, a meeting program's own scheme), in
// a real window on the real engine: a click on such a link, or a page's own
// move to one, shows the tab's bar with the address, and the address goes
// to the desktop only when the user presses Open, exactly as shown; Cancel
// hands nothing over. The desktop's own hand-off is watched as well, so a
// hand-off the engine makes by itself is seen (and launches nothing).

#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/externallink.h"
#include "browser/externallinkbar.h"
#include "browser/tabwidget.h"

#include "loopbackwindow.h"
#include "webtest.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quorvel;

namespace {

// MAIL keeps its %20 as written; MEETING's '&' is escaped as '&amp;' when put in the link's href;
// SCRIPTED has its own confno, so a scripted move is told apart from a clicked link.
const char *MAIL = "mailto:ann@example.test?subject=Hi%20there";
const char *MEETING = "zoommtg://zoom.example.test/join?confno=4711&pwd=x";
const char *SCRIPTED = "zoommtg://zoom.example.test/join?confno=9000";

// Only bars still waiting for an answer are counted; an answered bar may stay a child of the
// window for a while and is left out.
QList<ExternalLinkBar *> bars(Browser *window)
{
    QList<ExternalLinkBar *> open;
    for (auto *bar : window->findChildren<ExternalLinkBar *>())
        if (!bar->answered())
            open << bar;
    return open;
}

// A missing label gives an empty string, so a comparison reports a mismatch instead of crashing.
QString child_text(QWidget *bar, const char *name)
{
    auto *label = bar->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// A failing QVERIFY returns from this helper only: the failure is recorded, but the calling test
// goes on after press returns.
void press(QWidget *bar, const char *name)
{
    auto *button = bar->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// What the desktop is asked to open behind the program's back.
class DesktopWatch : public QObject
{
    Q_OBJECT
public:
    // Every URL that QDesktopServices sends to this object for the three watched schemes; the
    // tests expect it to stay empty.
    QList<QUrl> opened;

public slots:
    // Called by name through the slot given to setUrlHandler, so it must stay a slot named open.
    void open(const QUrl &url) { opened << url; }
};

class TestExternalLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With these handlers set, a desktop open for mailto, zoommtg or tel lands in _desktop
        // instead of launching a program.
        for (const char *scheme : {"mailto", "zoommtg", "tel"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &_desktop, "open");
        LoopbackServer &server = _window.server();
        QVERIFY(server.listen());
        server.route("/", webtest::html_page("start"));
        // Each link is a 100-pixel block in a page with no margin, so each has an area of its own
        // for a real click.
        server.route("/links",
                     QByteArray("<!DOCTYPE html><title>links</title><body style='margin:0'>"
                                "<a id='mail' href='")
                         + MAIL
                         + "' style='display:block;height:100px'>mail</a>"
                           "<a id='meeting' href='"
                         + QByteArray(MEETING).replace("&", "&amp;")
                         + "' style='display:block;height:100px'>meeting</a></body>");
        // Moves by itself, without a click: as meeting pages do.
        server.route("/moves",
                     QByteArray("<!DOCTYPE html><title>moves</title><body>"
                                "<script>setTimeout(function () { location.href = '")
                         + SCRIPTED + "'; }, 50);</script></body>");
        // The same from a frame of the page.
        server.route("/frame",
                     QByteArray("<!DOCTYPE html><title>frame</title><body>"
                                "<iframe src='")
                         + MAIL + "'></iframe></body>");
    }

    void cleanupTestCase()
    {
        // The handlers are removed, so QDesktopServices no longer calls into this object once the
        // tests end.
        for (const char *scheme : {"mailto", "zoommtg", "tel"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Runs before every test function and every data row: both records start empty and a window is
    // made ready.
    void init()
    {
        _desktop.opened.clear();
        _handed.clear();
        QVERIFY(_window.prepare());
    }

    void cleanup()
    {
        _window.close();
    }

    // ---- Rule --------------------------------------------------------------

    void externalLink_data()
    {
        // A scheme the browser shows itself (in any letter case), the engine's own pages,
        // javascript and an address with no scheme are not external; any other scheme is.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("external");
        QTest::newRow("http") << "http://example.test/" << false;
        QTest::newRow("https in capitals") << "HTTPS://example.test/" << false;
        QTest::newRow("file") << "file:///home/me/page.html" << false;
        QTest::newRow("about") << "about:blank" << false;
        QTest::newRow("data") << "data:text/html,<p>hi" << false;
        QTest::newRow("blob") << "blob:https://example.test/1234" << false;
        QTest::newRow("view-source") << "view-source:https://example.test/" << false;
        QTest::newRow("javascript") << "javascript:void(0)" << false;
        QTest::newRow("pdf viewer")
            << "chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html" << false;
        QTest::newRow("developer tools") << "devtools://devtools/bundled/inspector.html" << false;
        QTest::newRow("no scheme") << "example.test/page" << false;
        QTest::newRow("mailto") << "mailto:ann@example.test" << true;
        QTest::newRow("mailto in capitals") << "MAILTO:ann@example.test" << true;
        QTest::newRow("tel") << "tel:+1-555-0100" << true;
        QTest::newRow("sms") << "sms:+15550100" << true;
        QTest::newRow("meeting program") << "zoommtg://zoom.us/join?confno=1" << true;
        QTest::newRow("magnet") << "magnet:?xt=urn:btih:abc" << true;
        QTest::newRow("editor") << "vscode://file/home/me/a.txt" << true;
        QTest::newRow("made-up scheme") << "x-quorvel-test:anything" << true;
    }

    void externalLink()
    {
        QFETCH(QString, address);
        QFETCH(bool, external);
        QCOMPARE(is_external_link(QUrl(address)), external);
    }

    // ---- In the window -----------------------------------------------------

    void clickAsksFirst_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("open");
        QTest::newRow("mail, Open") << "mail" << MAIL << true;
        QTest::newRow("mail, Cancel") << "mail" << MAIL << false;
        QTest::newRow("meeting, Open") << "meeting" << MEETING << true;
        QTest::newRow("meeting, Cancel") << "meeting" << MEETING << false;
    }

    void clickAsksFirst()
    {
        QFETCH(QString, id);
        QFETCH(QString, address);
        QFETCH(bool, open);
        // _open gives null when no window opens; the hand-off recorder is already installed on the
        // window it returns.
        Browser *window = _open();
        QVERIFY(window);
        BrowserTab *tab = window->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(_window.url("/links"))));

        QVERIFY(webtest::click_element(tab, id));
        QVERIFY(webtest::wait_until([window] { return !bars(window).isEmpty(); }));
        // Time for a hand-off behind the bar's back, had there been one.
        QTest::qWait(300);
        QCOMPARE(bars(window).size(), 1);
        ExternalLinkBar *bar = bars(window).constFirst();
        QVERIFY(bar->isVisible());
        QCOMPARE(child_text(bar, "external_link_question"),
                 QStringLiteral("Open this link with another program?"));
        // The label shows QUrl(address).toString(), the same form that Open hands over in the
        // comparison below.
        QCOMPARE(child_text(bar, "external_link_address"), QUrl(address).toString());
        QVERIFY(_handed.isEmpty());
        QVERIFY(_desktop.opened.isEmpty());

        press(bar, open ? "external_link_open" : "external_link_cancel");
        // This waits until the bar is gone from the window, not just answered.
        QVERIFY(webtest::wait_until([window] { return window->findChildren<ExternalLinkBar *>().isEmpty(); }));
        // Open hands over exactly the one address shown; Cancel hands over nothing. The desktop is
        // never called directly either way.
        QCOMPARE(_handed, open ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
        QVERIFY(_desktop.opened.isEmpty());
        // The page stays where it was.
        QCOMPARE(tab->url(), QUrl(_window.url("/links")));
    }

    void pageMovesByItself_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::newRow("script") << "/moves" << SCRIPTED;
        QTest::newRow("frame") << "/frame" << MAIL;
    }

    void pageMovesByItself()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        Browser *window = _open();
        QVERIFY(window);
        BrowserTab *tab = window->current_view();
        // The data column is a QString, but url() takes a C string, hence the Latin-1 conversion.
        QVERIFY(webtest::load(tab->page(), QUrl(_window.url(path.toLatin1().constData()))));

        // No click here: the page itself, through its script or its frame, causes the bar.
        QVERIFY(webtest::wait_until([window] { return !bars(window).isEmpty(); }));
        QTest::qWait(300);
        QCOMPARE(bars(window).size(), 1);
        ExternalLinkBar *bar = bars(window).constFirst();
        QCOMPARE(child_text(bar, "external_link_address"), QUrl(address).toString());
        QVERIFY(_handed.isEmpty());
        QVERIFY(_desktop.opened.isEmpty());

        press(bar, "external_link_open");
        QVERIFY(webtest::wait_until([window] { return bars(window).isEmpty(); }));
        QCOMPARE(_handed, QList<QUrl>{QUrl(address)});
        QVERIFY(_desktop.opened.isEmpty());
    }

    // The bar is its tab's: out of sight with the tab, gone with it. While
    // it is up, the tab's further links leave it as it is: what Open hands
    // over is what the user read.
    void barBelongsToItsTab()
    {
        Browser *window = _open();
        QVERIFY(window);
        BrowserTab *asking = window->current_view();
        QVERIFY(webtest::load(asking->page(), QUrl(_window.url("/links"))));
        QVERIFY(webtest::click_element(asking, QStringLiteral("mail")));
        QVERIFY(webtest::wait_until([window] { return !bars(window).isEmpty(); }));
        ExternalLinkBar *bar = bars(window).constFirst();
        // A scripted click on the other link while the bar is up must change neither the bar count
        // nor the address it shows.
        QVERIFY(webtest::run_js(asking->page(),
                                QStringLiteral("document.getElementById('meeting').click(); true"))
                    .toBool());
        QTest::qWait(500);
        QCOMPARE(bars(window).size(), 1);
        QCOMPARE(child_text(bar, "external_link_address"), QUrl(MAIL).toString());

        // The new tab becomes current, so the asking tab's bar must be hidden with its tab and
        // come back when that tab is current again.
        window->add_tab(QUrl(_window.url("/")));
        QVERIFY(!bar->isVisible());
        window->tabs()->set_current(asking);
        QVERIFY(bar->isVisible());

        press(bar, "external_link_open");
        // This is checked with no wait after the press, so the hand-off happens during the
        // button's click.
        QCOMPARE(_handed, QList<QUrl>{QUrl(MAIL)});
        _handed.clear();
        // Asked again, and left unanswered when the tab closes.
        QVERIFY(webtest::click_element(asking, QStringLiteral("meeting")));
        QVERIFY(webtest::wait_until([window] { return !bars(window).isEmpty(); }));
        // The tab is closed while its bar is still unanswered; the bar must go away with it and
        // hand nothing over.
        window->close_tab(window->tabs()->index_of(asking));
        QVERIFY(webtest::wait_until([window] { return window->findChildren<ExternalLinkBar *>().isEmpty(); }));
        QVERIFY(_handed.isEmpty());
        QVERIFY(_desktop.opened.isEmpty());
    }

private:
    // Windows come from LoopbackWindow; the hand-off is redirected into _handed, so Open records
    // an address instead of launching a program.
    Browser *_open()
    {
        Browser *window = _window.open(false);
        if (window)
            window->set_external_hand_off([this](const QUrl &url) { _handed << url; });
        return window;
    }

    // Serves the test pages and opens the window; each test prepares it in init and closes it in
    // cleanup.
    LoopbackWindow _window;
    DesktopWatch _desktop;
    // Addresses handed over through the window's external hand-off, in the order given; cleared
    // before each test.
    QList<QUrl> _handed;
};

QTEST_MAIN(TestExternalLinks)
#include "tst_externallinks.moc"
