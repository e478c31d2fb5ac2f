// A request's party, from its host and its page's ("third-party",
// "first-party" and their short forms, a page without a host), and
// requests of any shape being answered.
#include "enginecases.h"

#include <QtTest/QtTest>

#include <string>

using enginecases::engine_from;

class TestRequest : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void oddRequestsAreAnswered();
};

void TestRequest::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    const enginecases::DecisionRow row;

    row("third-party, third-party request", "||ads.net^$third-party", "https://ads.net/", page, "other", true);
    row("third-party, first-party request", "||ads.net^$third-party", "https://ads.net/", "https://www.ads.net/", "other", false);
    row("~third-party, third-party request", "||ads.net^$~third-party", "https://ads.net/", page, "other", false);
    row("~third-party, same site", "||cdn.site.com^$~third-party", "https://cdn.site.com/", "https://www.site.com/", "other", true);
    row("3p", "||ads.net^$3p", "https://ads.net/", page, "other", true);
    row("1p", "||ads.net^$1p", "https://x.ads.net/", "https://ads.net/", "other", true);
    row("first-party", "||ads.net^$first-party", "https://ads.net/", page, "other", false);
    row("~first-party", "||ads.net^$~first-party", "https://ads.net/", page, "other", true);
    row("no page is third-party", "/ads/$third-party", "https://a.com/ads/", "", "other", true);
    row("no page is not first-party", "/ads/$first-party", "https://a.com/ads/", "", "other", false);
    row("about:blank page", "/ads/$third-party", "https://a.com/ads/", "about:blank", "other", true);
    row("page without host", "/ads/$~third-party", "https://a.com/ads/", "http://", "other", false);
}

void TestRequest::decisions()
{
    enginecases::check_decision();
}

void TestRequest::oddRequestsAreAnswered()
{
    const adblock::Engine engine = engine_from("||ads.net^\n/ads/\n/^https?:\\/\\/x/\n$domain=site.com");
    const std::string nul_url("https://ads.net/\0x", 18);
    const char *const urls[] = {"", "https://", "http://", "about:blank", "data:text/html,<b>ads</b>",
                                "ads", "://ads.net", "https://[::1]:80/ads/", "https://ads.net.", "HTTPS://ADS.NET/",
                                "https://ads.net:/", "https://@/", "https://ads.net/\xff\xfe/ads/"};
    for (const char *url : urls) {
        for (const char *source : {"", "https://", "about:blank", "file:///home/a.html", "https://site.com/", "\xff"}) {
            // The answers only need to exist; a few are certain.
            (void)engine.check(url, source, "other");
            (void)engine.check(url, source, "");
        }
    }
    QVERIFY(engine.check("HTTPS://ADS.NET/", "", "other"));
    QVERIFY(engine.check("https://ads.net.", "", "other"));
    QVERIFY(engine.check(nul_url, "", "other"));
    QVERIFY(!engine.check("", "", "other"));
}

QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
