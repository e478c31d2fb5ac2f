// Element hiding in the real web engine, driven by a fixed table of rules:
// pages and frames served from a loopback server under two host names
// (127.0.0.1 and localhost), the hiding script run as a tab's page runs
// it, and what is hidden read back from the page.
#include "blocker/elementhiding.h"
#include "blocker/siteallowlist.h"
#include "browser/tabpage.h"

#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <algorithm>

#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineProfile>

using namespace quorvel;

namespace {

// Rules by host, and keyed generic selectors by class name (".name") or id
// ("#name"); remembers every name it was asked about.
class FixedRules final : public HidingRules
{
public:
    QMap<QString, PageHidingRules> by_host;
    QMap<QString, QString> keyed;
    mutable QStringList asked;

    PageHidingRules for_page(const QString &page_url) const override
    {
        return by_host.value(QUrl(page_url).host());
    }
    QStringList for_names(const QString &, const PageNames &names) const override
    {
        QStringList out;
        for (const QString &name : names.classes) {
            asked << QLatin1Char('.') + name;
            if (keyed.contains(QLatin1Char('.') + name))
                out << keyed.value(QLatin1Char('.') + name);
        }
        for (const QString &name : names.ids) {
            asked << QLatin1Char('#') + name;
            if (keyed.contains(QLatin1Char('#') + name))
                out << keyed.value(QLatin1Char('#') + name);
        }
        for (const QString &href : names.hrefs)
            asked << QStringLiteral("href=") + href;
        return out;
    }
};

const QByteArray PAGE =
    "<!doctype html><html><head><title>t</title></head><body>"
    "<div id='plain' class='ad-banner'>ad</div>"
    "<div id='kept' class='content'>text</div>"
    "<div id='boxed' class='box'><span class='sponsored'>s</span></div>"
    "<div id='generic' class='keyed-ad'>g</div>"
    "<div id='keyed-by-id'>i</div>"
    "</body></html>";

// Keeps telling its parent how its own elements are shown: the test cannot
// read a frame of another origin, and a frame's hiding arrives after a
// round trip.
const QByteArray FRAME =
    "<!doctype html><html><body><div id='in-frame' class='frame-ad'>f</div>"
    "<div id='frame-top-rule' class='ad-banner'>b</div>"
    "<div id='frame-keyed' class='keyed-ad'>k</div>"
    "<script>const shown = id => getComputedStyle(document.getElementById(id)).display;"
    "setInterval(() => parent.postMessage({frame: shown('in-frame'),"
    "  top_rule: shown('frame-top-rule'), keyed: shown('frame-keyed')}, '*'), 50);"
    "</script></body></html>";

} // namespace

class TestHidingScript : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        QVERIFY(_server.listen());
        _server.route("/page.html", PAGE);
        _server.route("/frame.html", FRAME);
        const QByteArray frame_url =
            "http://localhost:" + QByteArray::number(_server.port()) + "/frame.html";
        _server.route("/framed.html",
                      "<!doctype html><html><body><div id='top-ad' class='frame-ad'>t</div>"
                      "<script>window.report = null;"
                      "addEventListener('message', e => { window.report = e.data; });</script>"
                      "<iframe src='" + frame_url + "'></iframe></body></html>");
        _profile = new QWebEngineProfile(QStringLiteral("QuorvelHiding"), this);
        _profile->setPersistentStoragePath(_data.path() + QStringLiteral("/browser_data"));
        _profile->setCachePath(_data.path() + QStringLiteral("/browser_cache"));
    }

    // Page-specific selectors hide at once; a selector Chromium 102 cannot
    // parse (:has) and one that tries to reach past its rule cancel
    // nothing else; elements the page adds later are hidden too.
    void hidesPageSelectors_data()
    {
        QTest::addColumn<QStringList>("selectors");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("plain") << QStringList{".ad-banner"} << QStringList{"plain"}
                               << QStringList{"kept", "boxed"};
        QTest::newRow(":has beside plain")
            << QStringList{"div:has(> .sponsored)", ".ad-banner", "#generic"}
            << QStringList{"plain", "generic"} << QStringList{"kept"};
        QTest::newRow("unparsable in the middle of a group")
            << QStringList{".ad-banner", "div[", "#generic"} << QStringList{"plain", "generic"}
            << QStringList{"kept"};
        QTest::newRow("a selector that closes its rule")
            << QStringList{".ad-banner", "x{} #kept", "#generic /*"}
            << QStringList{"plain"} << QStringList{"kept", "generic"};
    }
    void hidesPageSelectors()
    {
        QFETCH(QStringList, selectors);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, shown);
        FixedRules rules;
        rules.by_host.insert(QStringLiteral("127.0.0.1"), {selectors, false});
        TabPage page(_profile);
        auto *hiding = new ElementHiding(&page, rules, nullptr);
        page.set_console_hook([hiding](const QString &m) { return hiding->take_console_message(m); });
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        for (const QString &id : hidden)
            QCOMPARE(webtest::display_of(&page, id), QStringLiteral("none"));
        for (const QString &id : shown)
            QCOMPARE(webtest::display_of(&page, id), QStringLiteral("block"));

        // Added after the load, by the page itself.
        webtest::run_js(&page, QStringLiteral(
            "const late = document.createElement('div'); late.id = 'late';"
            "late.className = 'ad-banner'; document.body.appendChild(late); true"));
        QCOMPARE(webtest::display_of(&page, QStringLiteral("late")), QStringLiteral("none"));
    }

    // The style is in place before the page's own scripts run: a script in
    // the page's head already sees the element hidden.
    void hiddenBeforePageScripts()
    {
        _server.route("/early.html",
                      "<!doctype html><html><head></head><body><div class='ad-banner' id='a'></div>"
                      "<script>window.early = getComputedStyle(document.getElementById('a')).display;"
                      "</script></body></html>");
        FixedRules rules;
        rules.by_host.insert(QStringLiteral("127.0.0.1"), {{QStringLiteral(".ad-banner")}, false});
        TabPage page(_profile);
        new ElementHiding(&page, rules, nullptr);
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/early.html"))));
        QCOMPARE(webtest::run_js(&page, QStringLiteral("window.early")).toString(),
                 QStringLiteral("none"));
    }

    // Generic selectors keyed by a class or id are asked for with the names
    // the page holds, and hide what they name, also for names that appear
    // only after the load.
    void hidesKeyedGenericSelectors()
    {
        FixedRules rules;
        rules.by_host.insert(QStringLiteral("127.0.0.1"), {{}, true});
        rules.keyed.insert(QStringLiteral(".keyed-ad"), QStringLiteral(".keyed-ad"));
        rules.keyed.insert(QStringLiteral("#keyed-by-id"), QStringLiteral("#keyed-by-id"));
        rules.keyed.insert(QStringLiteral(".late-ad"), QStringLiteral("div.late-ad"));
        rules.keyed.insert(QStringLiteral(".absent"), QStringLiteral(".content"));
        TabPage page(_profile);
        auto *hiding = new ElementHiding(&page, rules, nullptr);
        page.set_console_hook([hiding](const QString &m) { return hiding->take_console_message(m); });
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));

        QTRY_COMPARE(webtest::display_of(&page, QStringLiteral("generic")), QStringLiteral("none"));
        QTRY_COMPARE(webtest::display_of(&page, QStringLiteral("keyed-by-id")), QStringLiteral("none"));
        QCOMPARE(webtest::display_of(&page, QStringLiteral("kept")), QStringLiteral("block"));
        QVERIFY(rules.asked.contains(QStringLiteral(".ad-banner")));
        QVERIFY(rules.asked.contains(QStringLiteral("#plain")));
        QVERIFY(!rules.asked.contains(QStringLiteral(".absent")));

        webtest::run_js(&page, QStringLiteral(
            "const late = document.createElement('div'); late.id = 'late';"
            "document.body.appendChild(late); late.className = 'late-ad'; true"));
        QTRY_COMPARE(webtest::display_of(&page, QStringLiteral("late")), QStringLiteral("none"));
        // Each name is sent once.
        QCOMPARE(rules.asked.count(QStringLiteral(".late-ad")), 1);
        QCOMPARE(rules.asked.count(QStringLiteral(".ad-banner")), 1);
    }

    // A page's own script cannot ask for selectors: it does not know the
    // token, so its messages are left to the log.
    void pageCannotSpeakForTheScript()
    {
        FixedRules rules;
        rules.by_host.insert(QStringLiteral("127.0.0.1"), {{}, true});
        TabPage page(_profile);
        auto *hiding = new ElementHiding(&page, rules, nullptr);
        int taken = 0;
        page.set_console_hook([hiding, &taken](const QString &m) {
            const bool ours = hiding->take_console_message(m);
            taken += ours;
            return ours;
        });
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        QTRY_VERIFY(!rules.asked.isEmpty());
        const int before = taken;
        rules.asked.clear();
        webtest::run_js(&page, QStringLiteral(
            "console.debug('qzhide:' + JSON.stringify({u: location.href, c: ['forged']})); true"));
        QTest::qWait(300);
        QCOMPARE(taken, before);
        QVERIFY(rules.asked.isEmpty());
    }

    // Each frame takes the entry of its own host, and the generic
    // selectors keyed by its own names, though the program can answer only
    // the main frame.
    void framesPickTheirOwnHost()
    {
        FixedRules rules;
        rules.by_host.insert(QStringLiteral("127.0.0.1"), {{QStringLiteral(".ad-banner")}, false});
        rules.by_host.insert(QStringLiteral("localhost"), {{QStringLiteral(".frame-ad")}, true});
        rules.keyed.insert(QStringLiteral(".keyed-ad"), QStringLiteral(".keyed-ad"));
        TabPage page(_profile);
        auto *hiding = new ElementHiding(&page, rules, nullptr);
        page.set_console_hook([hiding](const QString &m) { return hiding->take_console_message(m); });
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/framed.html"))));
        QVERIFY(webtest::wait_for_js(&page, QStringLiteral("window.report !== null")));
        QTRY_COMPARE(webtest::run_js(&page, QStringLiteral("window.report.frame")).toString(),
                     QStringLiteral("none"));
        QTRY_COMPARE(webtest::run_js(&page, QStringLiteral("window.report.keyed")).toString(),
                     QStringLiteral("none"));
        QCOMPARE(webtest::run_js(&page, QStringLiteral("window.report.top_rule")).toString(),
                 QStringLiteral("block"));
        QCOMPARE(webtest::display_of(&page, QStringLiteral("top-ad")), QStringLiteral("block"));
        // The main page asked for no keyed names: generic rules are off there.
        QVERIFY(!rules.asked.contains(QStringLiteral("#top-ad")));
    }

    // On a site the user allowed nothing is hidden, in any of its frames.
    void allowedSiteHidesNothing()
    {
        FixedRules rules;
        rules.by_host.insert(QStringLiteral("127.0.0.1"), {{QStringLiteral(".ad-banner")}, true});
        rules.by_host.insert(QStringLiteral("localhost"), {{QStringLiteral(".frame-ad")}, false});
        rules.keyed.insert(QStringLiteral(".keyed-ad"), QStringLiteral(".keyed-ad"));
        SiteAllowlist allowlist(_data.locations().ADBLOCK_ALLOWLIST_PATH, _data.context().record_files());
        QVERIFY(allowlist.set_allowed(QStringLiteral("127.0.0.1"), true));
        TabPage page(_profile);
        auto *hiding = new ElementHiding(&page, rules, &allowlist);
        page.set_console_hook([hiding](const QString &m) { return hiding->take_console_message(m); });
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        QTest::qWait(300);
        QCOMPARE(webtest::display_of(&page, QStringLiteral("plain")), QStringLiteral("block"));
        QCOMPARE(webtest::display_of(&page, QStringLiteral("generic")), QStringLiteral("block"));
        QVERIFY(rules.asked.isEmpty());
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/framed.html"))));
        QVERIFY(webtest::wait_for_js(&page, QStringLiteral("window.report !== null")));
        QTest::qWait(300);
        QCOMPARE(webtest::run_js(&page, QStringLiteral("window.report.frame")).toString(),
                 QStringLiteral("block"));

        // Blocked again: hidden from the next load on.
        QVERIFY(allowlist.set_allowed(QStringLiteral("127.0.0.1"), false));
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        QCOMPARE(webtest::display_of(&page, QStringLiteral("plain")), QStringLiteral("none"));
    }

    // A page learns nothing that lets it hide content in a frame of another
    // site: it records every message it and a frame of its own origin get
    // and every console line of its world, forges each message towards the
    // other site's frame (a payment widget) asking to hide its payee, and
    // speaks to the program with any token it found. The widget gets the
    // hiding its own rules give, and nothing more.
    void pageCannotHideInAnotherSitesFrame()
    {
        const QUrl top = on_host("site-a.localhost", "/attack.html");
        const QUrl spy = on_host("site-a.localhost", "/spy.html");
        const QUrl widget = on_host("site-b.localhost", "/widget.html");
        const QByteArray widget_url = widget.toString().toUtf8();
        _server.route("/attack.html",
                      "<!doctype html><html><body><div class='keyed-ad'>t</div><script>"
                      "window.seen = []; window.report = null; const widgetUrl = '" + widget_url + "';"
                      "for (const level of ['debug', 'log', 'info', 'warn', 'error']) {"
                      "  const original = console[level];"
                      "  console[level] = (...args) => { window.seen.push(args.join(' '));"
                      "                                  return original.apply(console, args); }; }"
                      "addEventListener('message', e => {"
                      "  if (e.source === frames[1]) window.report = e.data; else window.seen.push(e.data); });"
                      "setInterval(() => { for (const data of window.seen.slice()) {"
                      "  const token = (JSON.stringify(data).match(/qzhide:[0-9a-f]+:/) || [])[0];"
                      "  if (token) console.debug(token + JSON.stringify({u: widgetUrl,"
                      "      o: new URL(widgetUrl).origin, n: '0'.repeat(32), c: ['pay-trigger']}));"
                      "  if (data && typeof data === 'object')"
                      "    frames[1].postMessage(Object.assign({}, data, {u: widgetUrl, s: ['#payee'], k: false}), '*');"
                      "} }, 50);</script>"
                      "<iframe src='" + spy.toString().toUtf8() + "'></iframe>"
                      "<iframe src='" + widget_url + "'></iframe></body></html>");
        _server.route("/spy.html",
                      "<!doctype html><html><body><div class='keyed-ad'>s</div><script>"
                      "addEventListener('message', e => parent.seen.push(e.data));</script></body></html>");
        _server.route("/widget.html",
                      "<!doctype html><html><body><div id='payee'>p</div>"
                      "<div id='ad' class='frame-ad'>a</div><div id='keyed' class='keyed-ad'>k</div><script>"
                      "let leaked = false;"
                      "addEventListener('message', e => { leaked = leaked || JSON.stringify(e.data).includes('qzhide:'); });"
                      "const shown = id => getComputedStyle(document.getElementById(id)).display;"
                      "setInterval(() => parent.postMessage({payee: shown('payee'), ad: shown('ad'),"
                      "  keyed: shown('keyed'), leaked}, '*'), 50);</script></body></html>");
        FixedRules rules;
        rules.by_host.insert(QStringLiteral("site-a.localhost"), {{}, true});
        rules.by_host.insert(QStringLiteral("site-b.localhost"), {{QStringLiteral(".frame-ad")}, true});
        rules.keyed.insert(QStringLiteral(".keyed-ad"), QStringLiteral(".keyed-ad"));
        // A rule that does hide the payee, for a name the widget does not hold.
        rules.keyed.insert(QStringLiteral(".pay-trigger"), QStringLiteral("#payee"));
        TabPage page(_profile);
        auto *hiding = new ElementHiding(&page, rules, nullptr);
        page.set_console_hook([hiding](const QString &m) { return hiding->take_console_message(m); });
        QVERIFY(webtest::load(&page, top));

        // The widget's own hiding arrives, also what its names call for,
        // and the spying frame has seen the answers meant for it.
        QVERIFY(webtest::wait_for_js(&page, QStringLiteral(
            "window.report && window.report.ad === 'none' && window.report.keyed === 'none'"
            " && window.seen.length > 0")));
        QTest::qWait(1000);
        QCOMPARE(webtest::run_js(&page, QStringLiteral("window.report.payee")).toString(),
                 QStringLiteral("block"));
        const QString token = token_of(page);
        QVERIFY(!token.isEmpty());
        QCOMPARE(webtest::run_js(&page, QStringLiteral(
                     "JSON.stringify(window.seen).includes('%1')"
                     " || document.documentElement.outerHTML.includes('%1')").arg(token)).toBool(),
                 false);
        QCOMPARE(webtest::run_js(&page, QStringLiteral("window.report.leaked")).toBool(), false);
        QVERIFY(!rules.asked.contains(QStringLiteral(".pay-trigger")));
    }

    // A message over the bound is refused unread, from the script's own
    // channel too.
    void oversizedMessagesAreRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << MAX_HIDING_MESSAGE_CHARS << true;
        QTest::newRow("one over") << MAX_HIDING_MESSAGE_CHARS + 1 << false;
        QTest::newRow("far over") << 16 * MAX_HIDING_MESSAGE_CHARS << false;
    }
    void oversizedMessagesAreRefused()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        FixedRules rules;
        TabPage page(_profile);
        ElementHiding hiding(&page, rules, nullptr);
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/page.html"))));
        const QString token = token_of(page);
        QVERIFY(!token.isEmpty());
        QString message = token
            + QStringLiteral("{\"n\":\"0123456789abcdef0123456789abcdef\",\"u\":\"http://site-a.localhost/\","
                             "\"o\":\"http://site-a.localhost\",\"c\":[\"asked\"],\"x\":\"\"}");
        message.insert(message.size() - 2, QString(size - message.size(), QLatin1Char('x')));
        QCOMPARE(message.size(), size);
        QVERIFY(hiding.take_console_message(message));
        QCOMPARE(rules.asked.contains(QStringLiteral(".asked")), read);
    }

    // Names and link addresses reach the program cut to a bound, and a
    // document with more names than one message holds sends them all, in
    // messages within the bound.
    void longNamesAreCutAndManyNamesAllArrive()
    {
        _server.route("/long.html",
                      "<!doctype html><html><body><script>"
                      "const long = 'l'.repeat(100000);"
                      "const a = document.createElement('a'); a.href = 'http://x.example/' + long;"
                      "a.id = 'i' + long; a.className = 'c' + long; document.body.appendChild(a);"
                      "for (let i = 0; i < 3000; ++i) { const d = document.createElement('div');"
                      "  d.className = 'n' + i + '-' + 'x'.repeat(200); document.body.appendChild(d); }"
                      "const last = document.createElement('div'); last.id = 'last';"
                      "last.className = 'keyed-ad'; document.body.appendChild(last);"
                      "</script></body></html>");
        FixedRules rules;
        rules.by_host.insert(QStringLiteral("127.0.0.1"), {{}, true});
        rules.keyed.insert(QStringLiteral(".keyed-ad"), QStringLiteral(".keyed-ad"));
        TabPage page(_profile);
        auto *hiding = new ElementHiding(&page, rules, nullptr);
        qsizetype longest = 0;
        page.set_console_hook([hiding, &longest](const QString &m) {
            longest = std::max(longest, m.size());
            return hiding->take_console_message(m);
        });
        QVERIFY(webtest::load(&page, _server.url(QStringLiteral("/long.html"))));
        QTRY_COMPARE(webtest::display_of(&page, QStringLiteral("last")), QStringLiteral("none"));
        const QString long_text(100000, QLatin1Char('l'));
        QVERIFY(rules.asked.contains(QStringLiteral(".c") + long_text.left(MAX_HIDING_NAME_CHARS - 1)));
        QVERIFY(rules.asked.contains(QStringLiteral("#i") + long_text.left(MAX_HIDING_NAME_CHARS - 1)));
        const QString href = QStringLiteral("http://x.example/") + long_text;
        QVERIFY(rules.asked.contains(QStringLiteral("href=") + href.left(MAX_HIDING_HREF_CHARS)));
        for (int i : {0, 1500, 2999})
            QVERIFY(rules.asked.contains(QStringLiteral(".n%1-").arg(i) + QString(200, QLatin1Char('x'))));
        QVERIFY(longest <= MAX_HIDING_MESSAGE_CHARS);
    }

private:
    // The channel token, as the hiding script in the page holds it.
    static QString token_of(QWebEnginePage &page)
    {
        const QList<QWebEngineScript> scripts =
            page.scripts().find(QString::fromLatin1(ELEMENT_HIDING_SCRIPT_NAME));
        if (scripts.size() != 1)
            return QString();
        return QRegularExpression(QStringLiteral("\"(qzhide:[0-9a-f]+:)\""))
            .match(scripts[0].sourceCode())
            .captured(1);
    }

    QUrl on_host(const char *host, const char *path) const
    {
        QUrl url = _server.url(QString::fromLatin1(path));
        url.setHost(QString::fromLatin1(host));
        return url;
    }

    TempDataDir _data;
    LoopbackServer _server;
    QWebEngineProfile *_profile = nullptr;
};

QTEST_MAIN(TestHidingScript)
#include "tst_hidingscript.moc"
