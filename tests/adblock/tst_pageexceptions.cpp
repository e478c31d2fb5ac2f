// Exceptions for whole pages, matched against the page's own address (by
// its host, a path, a pattern or a regular expression): "$document" spares
// the requests of the pages it covers, and takes their element hiding away
// as "$elemhide" does; "$generichide" and "$specifichide" take away a part
// of it. None of them spares a request of its own.
#include "enginecases.h"

#include <QtTest/QtTest>

class TestPageExceptions : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void pageHiding_data();
    void pageHiding();
    void selectorsByName_data();
    void selectorsByName();
};

void TestPageExceptions::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    const enginecases::DecisionRow row;

    // A "$document" exception spares the requests of the pages it covers.
    row("document exception spares the page's requests", "||ads.net^\n@@||site.com^$document",
        "https://ads.net/x.js", "https://www.site.com/a", "script", false);
    // The same exception leaves the requests of another site's pages blocked.
    row("document exception for another site", "||ads.net^\n@@||site.com^$document",
        "https://ads.net/x.js", "https://other.com/", "script", true);
    // An important filter still blocks on a page covered by the exception.
    row("document exception, important filter still blocks", "||ads.net^$important\n@@||site.com^$document",
        "https://ads.net/x.js", "https://site.com/", "script", true);
    // A path exception covers a subdomain's page under that path.
    row("document exception for a path, subdomain", "||ads.net^\n@@||site.com/free/$document",
        "https://ads.net/x.js", "https://www.site.com/free/a", "script", false);
    row("document exception by a pattern", "||ads.net^\n@@/free/*$document",
        "https://ads.net/x.js", "https://www.site.com/free/a", "script", false);
    // A path exception does not cover the same site's pages outside that path.
    row("document exception limited to a page path", "||ads.net^\n@@||site.com/free/$document",
        "https://ads.net/x.js", "https://site.com/paid/", "script", true);

    // Those for element hiding spare no request.
    row("generichide exception spares nothing", "||ads.net^\n@@||example.org^$generichide", "https://ads.net/", page, "other", true);
    // Neither generichide nor elemhide spares a request, even on the page they cover.
    row("elemhide exception on the page spares nothing", "||ads.net^\n@@||site.com^$elemhide", "https://ads.net/",
        "https://site.com/", "other", true);
}

void TestPageExceptions::decisions()
{
    enginecases::check_decision();
}

void TestPageExceptions::pageHiding_data()
{
    enginecases::hiding_columns();

    // The site's rules and the plain selector are shared from enginecases.
    const QString &site = enginecases::SITE_RULES;
    const QString &plain = enginecases::PLAIN_SELECTOR;
    const enginecases::HidingRow row;

    // The site's rules and a generic one, for the exceptions to take away.
    const QString both = site + "##" + plain + "\n";
    // Each row gives a name, the rules, the page, the page's own selectors, a flag and,
    // optionally, the generic selectors. With generichide, the site's two selectors stay and the
    // plain one does not appear.
    row("generichide", both + "@@||example.com^$generichide", "https://www.example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, false);
    // ghide is expected to behave exactly like generichide in the row above.
    row("ghide", both + "@@||example.com^$ghide", "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, false);
    // On a page the exception does not cover, the plain selector is offered.
    row("generichide elsewhere", both + "@@||example.com^$generichide", "https://example.org/", {}, true, {plain});
    // An exception with no pattern, limited only by domain, works like the host-anchored one.
    row("generichide limited by domain", both + "@@$generichide,domain=example.com", "https://example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, false);
    row("elemhide", both + "@@||example.com^$elemhide", "https://example.com/", {}, false);
    // specifichide is the reverse of generichide: the site's selectors go and the plain selector
    // stays.
    row("specifichide", both + "@@||example.com^$specifichide", "https://example.com/", {}, true, {plain});
    row("document", both + "@@||example.com^$document", "https://example.com/", {}, false);
    // Adding another type does not stop document from taking hiding away.
    row("document with another type", both + "@@||example.com^$document,subdocument", "https://example.com/", {},
        false);
    // The document exception for /free/ leaves the /paid/ page as if there were no exception.
    row("document for one path", both + "@@||example.com/free/$document", "https://example.com/paid/",
        {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    row("page exception by pattern", both + "@@/forum/*$elemhide", "https://example.com/forum/1", {}, false);
    row("page exception by regex", both + "@@/example\\.com\\/f[o]rum/$elemhide", "https://example.com/forum/1",
        {}, false);
    // Without "@@", this line is dropped when parsed, so it takes nothing away.
    row("blocking filter with generichide is no exception", both + "||example.com^$generichide",
        "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    // An exception with no page option spares requests but leaves hiding alone.
    row("typeless exception is not for pages", both + "@@||example.com^", "https://example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
}

void TestPageExceptions::pageHiding()
{
    enginecases::check_hiding();
}

void TestPageExceptions::selectorsByName_data()
{
    enginecases::names_columns();

    // Generic rules keyed by class and id names, including a compound selector, a longer name
    // sharing the prefix and an escaped colon.
    const QString rules = "##.ad\n##.ad > div\n###ad_top\n##.adbox\n##div.ad\n##.ad, .b\n##.ad-wide\n##.ad\\:x\n";
    const enginecases::NamesRow row;
    // generichide, elemhide and document each leave no selectors for the class "ad" and id
    // "ad_top".
    row("generichide", rules + "@@||a.net^$generichide", "https://a.net/", "ad", "ad_top", {});
    row("elemhide", rules + "@@||a.net^$elemhide", "https://a.net/", "ad", "ad_top", {});
    row("document", rules + "@@||a.net^$document", "https://a.net/", "ad", "ad_top", {});
    // With specifichide, generic rules are still offered: for the class "ad", only ".ad" and ".ad
    // > div" are expected.
    row("specifichide leaves generic rules", rules + "@@||a.net^$specifichide", "https://a.net/", "ad", "",
        {".ad", ".ad > div"});
}

void TestPageExceptions::selectorsByName()
{
    // The checking is shared in enginecases and uses the current row's rules, page and names.
    enginecases::check_names();
}

QTEST_GUILESS_MAIN(TestPageExceptions)
#include "tst_pageexceptions.moc"
