// The reverse index from tokens to filters, through the decisions it leads
// to: filters filed under a token of their path or under the hosts of the
// pages they are for, a token the URL has in several places, filters for
// several types under one key, and more filters under one token than a
// key holds.
#include "enginecases.h"

#include <QtTest/QtTest>

#include <string>

using enginecases::engine_from;

class TestTokenIndex : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void crowdedTokenLosesNoFilter();
};

void TestTokenIndex::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    const enginecases::DecisionRow row;

    // The others make "example" the commoner token, so the first filter is
    // filed under a token of its path, which no host has.
    row("host anchor, filed under its path", "||example.com/banner^\n||example.com/zz1^\n||example.com/zz2^",
        "https://example.com/banner", page, "other", true);
    row("host anchor, filed under a host ending in a dot", "||example.com.^", "https://example.com./x", page,
        "other", true);

    // A token the URL has in several places, more of them than are kept.
    row("token repeated in the url", "||x.com/ads/", "https://ads.com/?r=x.com/ads/", page, "other", false);
    row("token repeated, later match", "/ads/ad.js", "https://a.com/ads/x/ads/ad.js", page, "other", true);
    row("token repeated often, last match", "/bannerq/adz",
        "https://a.com/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/adz", page, "other", true);
    row("token repeated often, no match", "/bannerq/adz",
        "https://a.com/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/ad", page, "other", false);

    // Filters under one key, or with no key, in any order of types.
    row("other after other types", "||ads.net^$script\n||ads.net^$image\n||ads.net^$~script", "https://ads.net/x",
        page, "other", true);
    row("script among other types", "||ads.net^$other\n||ads.net^$image\n||ads.net^$script", "https://ads.net/x",
        page, "script", true);
    row("exception for other after other types", "||ads.net^\n@@||ads.net^$image\n@@||ads.net^$other",
        "https://ads.net/x", page, "other", false);
    row("keyless, other after other types", "$image,third-party\n$third-party", "https://ads.net/x", page, "other",
        true);
    row("keyless, image after script", "$script,third-party\n$image,third-party", "https://ads.net/x", page, "image",
        true);

    // With no token worth a key, but limited to some pages: filed under
    // those pages' hosts.
    row("domain without pattern", "$script,domain=site.com", "https://cdn.net/x.js", "https://site.com/", "script", true);
    row("domain without pattern, other page", "$script,domain=site.com", "https://cdn.net/x.js", page, "script", false);
    row("domain, common token only", "://www.$script,domain=site.com", "https://www.cdn.net/x.js", "https://www.site.com/",
        "script", true);
    row("domain, common token only, other page", "://www.$script,domain=site.com", "https://www.cdn.net/x.js", page,
        "script", false);
}

void TestTokenIndex::decisions()
{
    enginecases::check_decision();
}

void TestTokenIndex::crowdedTokenLosesNoFilter()
{
    // More filters under one token than a key of the index holds: the
    // ones past the limit must still block, and their exceptions spare.
    std::string list;
    for (int i = 0; i < 70000; ++i)
        list += "/crowded/" + std::to_string(i) + "$domain=site" + std::to_string(i) + ".com\n";
    list += "@@/crowded/69999$domain=site69999.com,image\n";
    const adblock::Engine engine = engine_from(QString::fromStdString(list));
    QVERIFY(engine.check("https://cdn.net/crowded/5", "https://site5.com/", "other"));
    QVERIFY(engine.check("https://cdn.net/crowded/69998", "https://site69998.com/", "other"));
    QVERIFY(!engine.check("https://cdn.net/crowded/69998", "https://site5.com/", "other"));
    QVERIFY(!engine.check("https://cdn.net/crowded/69999", "https://site69999.com/", "image"));
}

QTEST_GUILESS_MAIN(TestTokenIndex)
#include "tst_tokenindex.moc"
