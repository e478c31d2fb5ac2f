// Plain patterns against URLs: literal text, "*", "^", the anchors "|" and
// "||", patterns read eight bytes at a time, long tokens told apart past
// the eight bytes they are looked up by, and "match-case"; each a small
// list put to a whole engine, including the cases that must not match.
#include "enginecases.h"

#include <QtTest/QtTest>

class TestPattern : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
};

void TestPattern::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    const enginecases::DecisionRow row;

    // Plain text, anchors, separators, wildcards.
    row("substring", "/banner/ad", "https://a.com/img/banner/ad.png", page, "other", true);
    row("substring absent", "/banner/ad", "https://a.com/img/banners/ad.png", page, "other", false);
    row("case of the url ignored", "/banner/ad", "https://a.com/IMG/BANNER/AD.png", page, "other", true);
    row("capitals in the filter ignored", "/Banner/ad", "https://a.com/banner/ad", page, "other", true);
    row("host anchor, host", "||ads.net^", "https://ads.net/x.js", page, "other", true);
    row("host anchor, subdomain", "||ads.net^", "https://cdn.ads.net/x.js", page, "other", true);
    row("host anchor, inside a label", "||ads.net^", "https://badads.net/x.js", page, "other", false);
    row("host anchor, in the path", "||ads.net^", "https://a.com/?u=ads.net/x", page, "other", false);
    row("separator inside a host name", "||ads.net^", "https://ads.net.example.com/", page, "other", false);
    row("separator at the end", "||ads.net^", "https://ads.net", page, "other", true);
    row("separator before a port", "||ads.net^", "https://ads.net:8080/", page, "other", true);
    row("separator is not a dash", "/ad^", "https://a.com/ad-x", page, "other", false);
    row("separator is not a percent", "/ad^", "https://a.com/ad%20x", page, "other", false);
    row("separator is a query", "/ad^", "https://a.com/ad?x", page, "other", true);
    row("separator then end", "||ads.net^|", "https://ads.net/", page, "other", true);
    row("separator then end, more follows", "||ads.net^|", "https://ads.net/x", page, "other", false);
    row("separator as the end", "||ads.net^|", "https://ads.net", page, "other", true);
    row("start anchor", "|https://ads.", "https://ads.a.com/", page, "other", true);
    row("start anchor, elsewhere", "|ads.", "https://ads.a.com/", page, "other", false);
    row("end anchor", "/ad.js|", "https://a.com/ad.js", page, "other", true);
    row("end anchor, more follows", "/ad.js|", "https://a.com/ad.js?v=1", page, "other", false);
    row("wildcard", "/ads/*/banner", "https://a.com/ads/x/y/banner.gif", page, "other", true);
    row("wildcard keeps order", "/banner*/ads/", "https://a.com/ads/x/banner.gif", page, "other", false);
    row("wildcard, end anchor", "/ad*.gif|", "https://a.com/ad/x.gif", page, "other", true);
    row("wildcard, end anchor, more follows", "/ad*.gif|", "https://a.com/ad/x.gif?1", page, "other", false);
    row("wildcard in a host", "||google.*/ads/", "https://www.google.de/ads/x", page, "other", true);
    row("separator then wildcard", "||a.com^*/ad/", "https://a.com/x/ad/", page, "other", true);
    row("text then wildcard", "/bannerx/*.gif", "https://a.com/bannerx/a.gif", page, "other", true);
    row("text then wildcard, wrong order", "/bannerx/*.gif", "https://a.com/x.gif/bannerx/", page, "other", false);
    // Patterns are read eight bytes at a time: wildcards and capitals past
    // the first eight bytes and in the last, partly filled eight.
    row("capital past eight bytes", "/bannerads/Top", "https://a.com/bannerads/top.png", page, "other", true);
    row("capital in the last byte", "/bannerads/topX", "https://a.com/bannerads/topx.png", page, "other", true);
    row("wildcard past eight bytes", "/bannerads/*/top", "https://a.com/bannerads/x/top", page, "other", true);
    row("wildcard past eight bytes, no match", "/bannerads/*/top", "https://a.com/bannerads/top", page, "other", false);
    // Tokens are looked up by their first eight bytes: words that share
    // them are told apart by the pattern.
    row("long token", "||advertisement.net^", "https://advertisement.net/x", page, "other", true);
    row("long token, longer in the url", "||advertisement.net^", "https://advertisements.net/x", page, "other", false);
    row("long token, same first eight", "||advertisement.net^", "https://advertising.net/x", page, "other", false);
    row("long token, only its first eight", "||advertisement.net^", "https://advertis.net/x", page, "other", false);
    row("long token among its namesakes", "/advertisement/",
        "https://a.com/advertising/advertise/advertisements/advertisement/", page, "other", true);
    row("two separators in one eight", "/ad^x^", "https://a.com/ad/x/", page, "other", true);
    row("two separators in one eight, no match", "/ad^x^", "https://a.com/ad/xy", page, "other", false);
    row("separators in two eights", "/ad^banner-top^", "https://a.com/ad/banner-top/", page, "other", true);
    row("separators in two eights, no match", "/ad^banner-top^", "https://a.com/ad/banner-top1", page, "other", false);

    // match-case.
    row("match-case, other case", "/Ads/$match-case", "https://a.com/ads/", page, "other", false);
    row("match-case, same case", "/Ads/$match-case", "https://a.com/Ads/", page, "other", true);
    row("match-case host anchor", "||a.com/Ads$match-case", "https://a.com/Ads", page, "other", true);
}

void TestPattern::decisions()
{
    enginecases::check_decision();
}

QTEST_GUILESS_MAIN(TestPattern)
#include "tst_pattern.moc"
