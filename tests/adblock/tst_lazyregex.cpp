// Regular-expression filters ("/.../"): what they match, one that does not
// compile, and the bounds on their work: an address built to make an
// expression backtrack is still answered, and an expression sees only the
// start of a long address.
#include "adblock/engine.h"
#include "adblock/lazyregex.h"
#include "enginecases.h"

#include <QtTest/QtTest>

using enginecases::engine_from;

class TestLazyRegex : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void longUrlAgainstRegexIsBounded();
    void backtrackingListIsBounded();
    void regexSeesOnlyTheStartOfALongUrl();
};

void TestLazyRegex::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    const enginecases::DecisionRow row;

    row("slashes around make a regex", "/banner/", "https://a.com/img/banners/1.png", page, "other", true);
    row("regex", "/banner\\d+\\.gif/", "https://a.com/banner12.gif", page, "other", true);
    row("regex, no match", "/banner\\d+\\.gif/", "https://a.com/bannerx.gif", page, "other", false);
    row("regex ignores case", "/BANNER/", "https://a.com/banner", page, "other", true);
    row("regex with options", "/ad\\.(js|gif)$/$image", "https://a.com/ad.gif", page, "image", true);
    row("regex with options, other type", "/ad\\.(js|gif)$/$image", "https://a.com/ad.gif", page, "script", false);
    row("regex alternation", "/\\/foo\\/|\\/bar\\//", "https://a.com/bar/", page, "other", true);
    row("regex optional letter", "/\\/ads?\\/x/", "https://a.com/ad/x", page, "other", true);
    row("regex counted repeat", "/\\/a{2,3}d\\//", "https://a.com/aad/", page, "other", true);
    row("regex escape", "/\\x41D\\//", "https://a.com/ad/", page, "other", true);
    row("regex class then text", "/[0-9]+banner\\//", "https://a.com/12banner/", page, "other", true);
    row("regex anchored", "/^https:\\/\\/ads\\./", "https://ads.a.com/", page, "other", true);
    row("regex anchored, elsewhere", "/^https:\\/\\/ads\\./", "https://a.com/https://ads.x/", page, "other", false);
    row("regex that does not compile", "/ab[/", "https://a.com/ab[", page, "other", false);
    row("match-case regex", "/\\/ADS\\//$match-case", "https://a.com/ads/", page, "other", false);
}

void TestLazyRegex::decisions()
{
    enginecases::check_decision();
}

void TestLazyRegex::longUrlAgainstRegexIsBounded()
{
    // A URL built to make a backtracking expression work hard must still be
    // answered, and quickly enough for the browser not to stall.
    const adblock::Engine engine = engine_from("/^https?:\\/\\/.*\\/.*sw[0-9._].*/$domain=site.com\n"
                                               "/(https?:\\/\\/)104\\.154\\..{100,}/");
    const std::string url = "https://a.com/" + std::string(200000, '/') + "x";
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!engine.check(url, "https://site.com/", "other"));
    const std::string long_match = "https://104.154." + std::string(300000, 'a');
    QVERIFY(engine.check(long_match, "", "other"));
    QVERIFY2(timer.elapsed() < 5000, "a long URL took seconds");
}

void TestLazyRegex::backtrackingListIsBounded()
{
    // Expressions that backtrack exponentially, on an address whose runs
    // are each just short enough to stay under the match limit at every
    // start position: once, the limit alone let one request take 37 s.
    std::string list;
    for (int i = 0; i < 20; ++i)
        list += "/(a+)+z" + std::to_string(i) + "$/\n";
    list += "/\\/ads\\/banner\\d+\\.gif$/\n";
    const adblock::Engine engine = engine_from(QString::fromStdString(list));
    for (const int run : {10, 14, 18, 24}) {
        std::string url = "https://a.com/";
        for (int i = 0; url.size() < 112 * 1024; ++i)
            url += std::string(std::size_t(run), 'a') + "z" + std::to_string(i % 20) + "x";
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!engine.check(url, "https://site.com/", "other"));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(run)));
        // Whatever the load, asked again it answers the same.
        QVERIFY(!engine.check(url, "https://site.com/", "other"));
    }
    // The ordinary expression still answers, before and after.
    QVERIFY(engine.check("https://a.com/ads/banner12.gif", "https://site.com/", "other"));
    QVERIFY(engine.check("https://a.com/aaaz1", "https://site.com/", "other"));
}

void TestLazyRegex::regexSeesOnlyTheStartOfALongUrl()
{
    const adblock::Engine engine = engine_from("/\\/tracker\\.js$/\n/\\?id=[0-9]+&/\n");
    // Cut inside the address right after "/tracker.js": that is not its end.
    std::string cut = "https://a.com/x?q=";
    cut += std::string(adblock::MAX_REGEX_SUBJECT - cut.size() - 11, 'b') + "/tracker.js";
    QCOMPARE(cut.size(), adblock::MAX_REGEX_SUBJECT);
    QVERIFY(engine.check(cut, "", "other"));
    QVERIFY(!engine.check(cut + "&more", "", "other"));
    // What lies in the first part is still found.
    QVERIFY(engine.check("https://a.com/p?id=12&" + std::string(100000, 'c'), "", "other"));
    QVERIFY(!engine.check("https://a.com/p?" + std::string(100000, 'c') + "&id=12&", "", "other"));
}

QTEST_GUILESS_MAIN(TestLazyRegex)
#include "tst_lazyregex.moc"
