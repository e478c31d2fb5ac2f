// Decisions of the filter engine for small lists, one syntax element or
// option at a time, including the cases that must not match.
#include "adblock/engine.h"
#include "adblock/lazyregex.h"

#include <QtTest/QtTest>

namespace {

adblock::Engine engine_from(const QString &filters)
{
    adblock::FilterSet set;
    set.add_filters(filters.toStdString());
    return adblock::Engine(std::move(set));
}

} // namespace

class tst_FilterEngine : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void result_names_the_deciding_filters();
    void several_lists_add_up();
    void engines_and_pages_in_turn();
    void odd_requests_are_answered();
    void long_url_against_regex_is_bounded();
    void backtracking_list_is_bounded();
    void regex_sees_only_the_start_of_a_long_url();
    void crowded_token_loses_no_filter();
};

void tst_FilterEngine::decisions_data()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("blocked");

    const QString page = QStringLiteral("https://news.example.org/");
    const auto row = [&](const char *name, const QString &filters, const QString &url,
                         const QString &source, const QString &type, bool blocked) {
        QTest::newRow(name) << filters << url << source << type << blocked;
    };

    // Plain text, anchors, separators, wildcards.
    row("substring", "/banner/ad", "https://a.com/img/banner/ad.png", page, "other", true);
    row("substring absent", "/banner/ad", "https://a.com/img/banners/ad.png", page, "other", false);
    row("case of the url ignored", "/banner/ad", "https://a.com/IMG/BANNER/AD.png", page, "other", true);
    row("capitals in the filter ignored", "/Banner/ad", "https://a.com/banner/ad", page, "other", true);
    row("slashes around make a regex", "/banner/", "https://a.com/img/banners/1.png", page, "other", true);
    row("host anchor, host", "||ads.net^", "https://ads.net/x.js", page, "other", true);
    row("host anchor, subdomain", "||ads.net^", "https://cdn.ads.net/x.js", page, "other", true);
    row("host anchor, inside a label", "||ads.net^", "https://badads.net/x.js", page, "other", false);
    row("host anchor, in the path", "||ads.net^", "https://a.com/?u=ads.net/x", page, "other", false);
    row("host anchor, user information", "||ads.net^", "https://user@ads.net/", page, "other", true);
    row("separator inside a host name", "||ads.net^", "https://ads.net.example.com/", page, "other", false);
    row("separator at the end", "||ads.net^", "https://ads.net", page, "other", true);
    row("separator before a port", "||ads.net^", "https://ads.net:8080/", page, "other", true);
    // The others make "example" the commoner token, so the first filter is
    // filed under a token of its path, which no host has.
    row("host anchor, filed under its path", "||example.com/banner^\n||example.com/zz1^\n||example.com/zz2^",
        "https://example.com/banner", page, "other", true);
    row("host anchor, filed under a host ending in a dot", "||example.com.^", "https://example.com./x", page,
        "other", true);
    // Authorities longer than one 16-byte step of the host scan.
    row("host anchor, long user information", "||ads.net^", "https://someone:secret-word@ads.net/", page, "other", true);
    row("long user information is no host", "||someone.net^", "https://someone.net.long-user:pw@a.com/", page, "other", false);
    row("port after a long host", "||ads.example-network.net^", "https://cdn.ads.example-network.net:8443/", page, "other", true);
    row("long host ends at a query", "||ads.example-network.net^|", "https://ads.example-network.net?x", page, "other", false);
    row("long host ends at a fragment", "||ads.example-network.net^", "https://ads.example-network.net#x", page, "other", true);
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
    row("token repeated in the url", "||x.com/ads/", "https://ads.com/?r=x.com/ads/", page, "other", false);
    row("token repeated, later match", "/ads/ad.js", "https://a.com/ads/x/ads/ad.js", page, "other", true);
    row("token repeated often, last match", "/bannerq/adz",
        "https://a.com/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/adz", page, "other", true);
    row("token repeated often, no match", "/bannerq/adz",
        "https://a.com/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/bannerq/ad", page, "other", false);

    // Regular expressions.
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

    // Exceptions, important, badfilter.
    row("exception", "||ads.net^\n@@||ads.net/ok/", "https://ads.net/ok/1.js", page, "other", false);
    row("exception elsewhere", "||ads.net^\n@@||ads.net/ok/", "https://ads.net/no/1.js", page, "other", true);
    row("exception alone", "@@||ads.net^", "https://ads.net/", page, "other", false);
    row("important beats exception", "||ads.net^$important\n@@||ads.net^", "https://ads.net/", page, "other", true);
    row("important exception is an exception", "||ads.net^\n@@||ads.net^$important", "https://ads.net/", page, "other", false);
    row("badfilter cancels its twin", "||ads.net^\n||ads.net^$badfilter", "https://ads.net/", page, "other", false);
    row("badfilter, options in any order",
        "||ads.net^$script,domain=example.org|b.com\n||ads.net^$domain=b.com|example.org,badfilter,script",
        "https://ads.net/x.js", page, "script", false);
    row("badfilter spares a different filter", "||ads.net^\n||ads.net^$script,badfilter", "https://ads.net/", page, "other", true);
    row("badfilter cancels an exception", "||ads.net^\n@@||ads.net^\n@@||ads.net^$badfilter", "https://ads.net/", page, "other", true);

    // Party.
    row("third-party, third-party request", "||ads.net^$third-party", "https://ads.net/", page, "other", true);
    row("third-party, first-party request", "||ads.net^$third-party", "https://ads.net/", "https://www.ads.net/", "other", false);
    row("~third-party, third-party request", "||ads.net^$~third-party", "https://ads.net/", page, "other", false);
    row("~third-party, same site", "||cdn.site.com^$~third-party", "https://cdn.site.com/", "https://www.site.com/", "other", true);
    row("3p", "||ads.net^$3p", "https://ads.net/", page, "other", true);
    row("1p", "||ads.net^$1p", "https://x.ads.net/", "https://ads.net/", "other", true);
    row("first-party", "||ads.net^$first-party", "https://ads.net/", page, "other", false);
    row("~first-party", "||ads.net^$~first-party", "https://ads.net/", page, "other", true);
    row("public suffix, same site", "||b.co.uk^$third-party", "https://x.b.co.uk/", "https://y.b.co.uk/", "other", false);
    row("public suffix, other site", "||b.co.uk^$third-party", "https://x.b.co.uk/", "https://c.co.uk/", "other", true);
    row("private suffix, other site", "||a.github.io^$third-party", "https://a.github.io/", "https://b.github.io/", "other", true);
    row("subdomain that is a site of its own", "||a.github.io^$third-party", "https://a.github.io/", "https://github.io/",
        "other", true);
    row("ip addresses differ", "||1.2.3.4^$third-party", "http://1.2.3.4/", "http://1.2.3.5/", "other", true);
    row("no page is third-party", "/ads/$third-party", "https://a.com/ads/", "", "other", true);
    row("no page is not first-party", "/ads/$first-party", "https://a.com/ads/", "", "other", false);
    row("about:blank page", "/ads/$third-party", "https://a.com/ads/", "about:blank", "other", true);
    row("page without host", "/ads/$~third-party", "https://a.com/ads/", "http://", "other", false);

    // Types.
    row("type option against other", "||ads.net^$script", "https://ads.net/x.js", page, "other", false);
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
    row("type option", "||ads.net^$script", "https://ads.net/x.js", page, "script", true);
    row("negated type", "||ads.net^$~image", "https://ads.net/x.png", page, "image", false);
    row("negated type, other", "||ads.net^$~image", "https://ads.net/x", page, "other", true);
    row("css", "||ads.net^$css", "https://ads.net/x.css", page, "stylesheet", true);
    row("xhr", "||ads.net^$xhr", "https://ads.net/x", page, "xmlhttprequest", true);
    row("fetch request is other", "||ads.net^$~xmlhttprequest", "https://ads.net/x", page, "fetch", true);
    row("frame", "||ads.net^$frame", "https://ads.net/x", page, "subdocument", true);
    row("sub_frame request", "||ads.net^$subdocument", "https://ads.net/x", page, "sub_frame", true);
    row("doc", "||ads.net^$doc", "https://ads.net/", page, "document", true);
    row("object-subrequest", "||ads.net^$object-subrequest", "https://ads.net/", page, "object", true);
    row("beacon", "||ads.net^$beacon", "https://ads.net/", page, "ping", true);
    row("websocket", "||ads.net^$websocket", "wss://ads.net/", page, "websocket", true);
    // A document (the page a tab opens) only for filters that name it, as
    // the reference engines read lists.
    row("no type option, document", "||ads.net^", "https://ads.net/", "https://ads.net/", "document", false);
    row("negated type, document", "||ads.net^$~script", "https://ads.net/", "https://ads.net/", "document", false);
    row("all, document", "||ads.net^$all", "https://ads.net/", "https://ads.net/", "main_frame", true);
    row("document spared by a document exception", "||ads.net^$document\n@@||ads.net^$document",
        "https://ads.net/", "https://ads.net/", "document", false);
    row("document not spared by a typeless exception", "||ads.net^$document\n@@||ads.net^",
        "https://ads.net/", "https://ads.net/", "document", true);
    row("document exception spares the page's requests", "||ads.net^\n@@||site.com^$document",
        "https://ads.net/x.js", "https://www.site.com/a", "script", false);
    row("document exception for another site", "||ads.net^\n@@||site.com^$document",
        "https://ads.net/x.js", "https://other.com/", "script", true);
    row("document exception, important filter still blocks", "||ads.net^$important\n@@||site.com^$document",
        "https://ads.net/x.js", "https://site.com/", "script", true);
    row("document exception for a path, subdomain", "||ads.net^\n@@||site.com/free/$document",
        "https://ads.net/x.js", "https://www.site.com/free/a", "script", false);
    row("document exception by a pattern", "||ads.net^\n@@/free/*$document",
        "https://ads.net/x.js", "https://www.site.com/free/a", "script", false);
    row("document exception limited to a page path", "||ads.net^\n@@||site.com/free/$document",
        "https://ads.net/x.js", "https://site.com/paid/", "script", true);
    row("no type option, popup", "||ads.net^", "https://ads.net/", page, "popup", false);
    row("popup", "||ads.net^$popup", "https://ads.net/", page, "popup", true);
    row("popup against other", "||ads.net^$popup", "https://ads.net/", page, "other", false);
    row("all, popup", "||ads.net^$all", "https://ads.net/", page, "popup", true);
    row("unknown request type is other", "||ads.net^$other", "https://ads.net/", page, "frobnicate", true);
    row("two types", "||ads.net^$script,image", "https://ads.net/", page, "image", true);

    // match-case.
    row("match-case, other case", "/Ads/$match-case", "https://a.com/ads/", page, "other", false);
    row("match-case, same case", "/Ads/$match-case", "https://a.com/Ads/", page, "other", true);
    row("match-case regex", "/\\/ADS\\//$match-case", "https://a.com/ads/", page, "other", false);
    row("match-case host anchor", "||a.com/Ads$match-case", "https://a.com/Ads", page, "other", true);

    // domain= and from=.
    row("domain", "||ads.net^$domain=site.com", "https://ads.net/", "https://www.site.com/", "other", true);
    row("domain, other page", "||ads.net^$domain=site.com", "https://ads.net/", page, "other", false);
    row("domain, look-alike page", "||ads.net^$domain=site.com", "https://ads.net/", "https://mysite.com/", "other", false);
    row("domain, no page", "||ads.net^$domain=site.com", "https://ads.net/", "", "other", false);
    row("~domain", "||ads.net^$domain=~site.com", "https://ads.net/", "https://site.com/", "other", false);
    row("~domain, other page", "||ads.net^$domain=~site.com", "https://ads.net/", page, "other", true);
    row("~domain, no page", "||ads.net^$domain=~site.com", "https://ads.net/", "", "other", true);
    row("domain with ~subdomain", "||ads.net^$domain=site.com|~shop.site.com", "https://ads.net/", "https://shop.site.com/", "other", false);
    row("domain with ~subdomain, other subdomain", "||ads.net^$domain=site.com|~shop.site.com", "https://ads.net/", "https://www.site.com/", "other", true);
    row("entity", "||ads.net^$domain=example.*", "https://ads.net/", "https://www.example.co.uk/", "other", true);
    row("entity, other suffix", "||ads.net^$domain=example.*", "https://ads.net/", "https://example.de/", "other", true);
    row("entity, look-alike", "||ads.net^$domain=example.*", "https://ads.net/", "https://example.com.evil.net/", "other", false);
    row("~entity", "||ads.net^$domain=~example.*", "https://ads.net/", "https://example.de/", "other", false);
    row("entity of an address", "||ads.net^$domain=192.*", "https://ads.net/", "http://192.168.0.1/", "other", true);
    row("from=", "||ads.net^$from=site.com", "https://ads.net/", "https://site.com/", "other", true);
    row("domain names ignore case", "||ads.net^$domain=Site.COM", "https://ads.net/", "https://site.com/", "other", true);
    row("domain without pattern", "$script,domain=site.com", "https://cdn.net/x.js", "https://site.com/", "script", true);
    row("domain without pattern, other page", "$script,domain=site.com", "https://cdn.net/x.js", page, "script", false);
    row("domain, common token only", "://www.$script,domain=site.com", "https://www.cdn.net/x.js", "https://www.site.com/",
        "script", true);
    row("domain, common token only, other page", "://www.$script,domain=site.com", "https://www.cdn.net/x.js", page,
        "script", false);

    // to= and denyallow=.
    row("to", "/track/$to=tracker.com", "https://x.tracker.com/track/", page, "other", true);
    row("to, other host", "/track/$to=tracker.com", "https://a.com/track/", page, "other", false);
    row("to, entity of a third-party host", "/track/$to=tracker.*", "https://x.tracker.co.uk/track/", page, "other", true);
    row("~to", "/track/$to=~tracker.com", "https://x.tracker.com/track/", page, "other", false);
    row("denyallow spares", "*$script,denyallow=cdn.com,domain=site.com", "https://x.cdn.com/a.js", "https://site.com/", "script", false);
    row("denyallow blocks the rest", "*$script,denyallow=cdn.com,domain=site.com", "https://evil.com/a.js", "https://site.com/", "script", true);
    row("denyallow without domain", "/ads/$denyallow=a.com", "https://b.com/ads/", page, "other", false);

    // Options that never block, options that block, unknown options.
    row("csp never blocks", "||ads.net^$csp=script-src 'none'", "https://ads.net/", page, "other", false);
    row("redirect blocks", "||ads.net^$redirect=noop.js", "https://ads.net/", page, "other", true);
    row("rewrite to a resource blocks", "||ads.net^$rewrite=abp-resource:blank-mp4", "https://ads.net/", page, "other", true);
    row("redirect-rule never blocks", "||ads.net^$redirect-rule=noop.js", "https://ads.net/", page, "other", false);
    row("removeparam never blocks", "||ads.net^$removeparam=utm", "https://ads.net/?utm=1", page, "other", false);
    row("redirect exception spares nothing", "||ads.net^\n@@||ads.net^$redirect=noop.js", "https://ads.net/", page, "other", true);
    row("generichide exception spares nothing", "||ads.net^\n@@||example.org^$generichide", "https://ads.net/", page, "other", true);
    row("elemhide exception on the page spares nothing", "||ads.net^\n@@||site.com^$elemhide", "https://ads.net/",
        "https://site.com/", "other", true);
    row("unknown option drops the filter", "||ads.net^$frobnicate", "https://ads.net/", page, "other", false);
    row("unknown option drops only that filter", "||ads.net^$frobnicate\n||ads.net^", "https://ads.net/", page, "other", true);
    row("option names ignore case", "||ads.net^$Third-Party", "https://ads.net/", page, "other", true);

    // What is not a network filter.
    row("comment", "! /ads/", "https://a.com/ads/", page, "other", false);
    row("element hiding", "a.com##.ads", "https://a.com##.ads", page, "other", false);
    row("pattern matching everything", "*", "https://a.com/", page, "other", false);
    row("anything with an option", "*$image", "https://a.com/", page, "image", true);
}

void tst_FilterEngine::decisions()
{
    QFETCH(QString, filters);
    QFETCH(QString, url);
    QFETCH(QString, source);
    QFETCH(QString, type);
    QFETCH(bool, blocked);

    const adblock::Engine engine = engine_from(filters);
    QCOMPARE(engine.check(url.toStdString(), source.toStdString(), type.toStdString()), blocked);
}

void tst_FilterEngine::result_names_the_deciding_filters()
{
    const adblock::Engine engine = engine_from("||ads.net^\n@@||ads.net/ok/\n/other/");

    adblock::MatchResult result = engine.match("https://ads.net/x", "https://a.com/", "other");
    QVERIFY(result.should_block());
    QVERIFY(result.filter);
    QCOMPARE(result.filter->text, std::string_view("||ads.net^"));
    QVERIFY(!result.exception);

    result = engine.match("https://ads.net/ok/x", "https://a.com/", "other");
    QVERIFY(!result.should_block());
    QVERIFY(result.filter);
    QVERIFY(result.exception);
    QCOMPARE(result.exception->text, std::string_view("@@||ads.net/ok/"));

    result = engine.match("https://a.com/", "https://a.com/", "other");
    QVERIFY(!result.should_block());
    QVERIFY(!result.filter);
}

void tst_FilterEngine::several_lists_add_up()
{
    adblock::FilterSet set;
    std::string first = "||one.net^\n";
    set.add_filters(first);
    first.assign(first.size(), 'x'); // the set keeps its own copy
    set.add_filters("[Adblock Plus 2.0]\n||two.net^\n@@||one.net/ok/");
    const adblock::Engine engine(std::move(set));

    QVERIFY(engine.check("https://one.net/", "", "other"));
    QVERIFY(engine.check("https://two.net/", "", "other"));
    QVERIFY(!engine.check("https://one.net/ok/", "", "other"));
    QCOMPARE(engine.counts().network, std::size_t(3));
}

void tst_FilterEngine::engines_and_pages_in_turn()
{
    // What a check keeps from one request to the next on its thread (the
    // page's hosts, the filters they select) must follow both the page
    // and the engine asked.
    const adblock::Engine site = engine_from("$script,domain=site.com");
    const adblock::Engine other = engine_from("$script,domain=other.com");
    const char *url = "https://cdn.net/x.js";
    for (int round = 0; round < 2; ++round) {
        QVERIFY(site.check(url, "https://site.com/", "script"));
        QVERIFY(!other.check(url, "https://site.com/", "script"));
        QVERIFY(!site.check(url, "https://other.com/", "script"));
        QVERIFY(other.check(url, "https://other.com/", "script"));
        QVERIFY(other.check(url, "https://www.other.com/", "script"));
        QVERIFY(!site.check(url, "https://www.other.com/", "script"));
    }
}

void tst_FilterEngine::odd_requests_are_answered()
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

void tst_FilterEngine::long_url_against_regex_is_bounded()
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

void tst_FilterEngine::backtracking_list_is_bounded()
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

void tst_FilterEngine::regex_sees_only_the_start_of_a_long_url()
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

void tst_FilterEngine::crowded_token_loses_no_filter()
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

QTEST_GUILESS_MAIN(tst_FilterEngine)
#include "tst_filterengine.moc"
