// Element hiding in the filter engine: what each kind of "##" line
// becomes or why it is skipped, which selectors a page gets for its host
// and for its classes and ids, and how exceptions ("#@#", "$generichide",
// "$elemhide", "$specifichide", "$document") take them away.
#include "adblock/engine.h"

#include <QtTest/QtTest>

namespace {

// The text is read into a FilterSet that is then moved into the Engine. The std::string from
// toStdString() is a temporary, so the engine must not rely on it; views_outlive_the_list_text
// tests this more strictly.
adblock::Engine engine_from(const QString &filters)
{
    adblock::FilterSet set;
    set.add_filters(filters.toStdString());
    return adblock::Engine(std::move(set));
}

// Each view is copied using its size, since a std::string_view need not be followed by a null
// byte.
QStringList to_list(const std::vector<std::string_view> &selectors)
{
    QStringList list;
    for (const std::string_view selector : selectors)
        list << QString::fromUtf8(selector.data(), int(selector.size()));
    return list;
}

// Splits on single spaces and drops empty pieces, so "" gives no names and "a  b" gives two.
std::vector<std::string> to_names(const QString &names)
{
    std::vector<std::string> out;
    for (const QString &name : names.split(' ', Qt::SkipEmptyParts))
        out.push_back(name.toStdString());
    return out;
}

// What the counts say a line became: a kind's name, or "skipped: reason".
QString what_became(const adblock::FilterCounts &counts)
{
    // The first nonzero kind count wins, then the first nonzero skip reason; a test adds one line,
    // so only one of them is expected to be set.
    for (std::size_t k = 0; k < adblock::COSMETIC_KIND_COUNT; ++k) {
        if (counts.cosmetic_kinds[k])
            return QString::fromStdString(std::string(adblock::cosmetic_kind_name(adblock::CosmeticKind(k))));
    }
    for (std::size_t r = 0; r < adblock::COSMETIC_SKIP_COUNT; ++r) {
        if (counts.cosmetic_skipped[r])
            return "skipped: "
                + QString::fromStdString(std::string(adblock::cosmetic_skip_name(adblock::CosmeticSkip(r))));
    }
    // "nothing" equals no expected value, so a line counted in neither array fails the comparison.
    return "nothing";
}

} // namespace

// Covers the whole path from filter text to what the engine hands a page: how each line is read,
// the selectors a page gets by host, the generic selectors it gets by class and id, and the
// page-level exceptions that take hiding away.
class tst_ElementHiding : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void page_hiding_data();
    void page_hiding();
    void selectors_by_name_data();
    void selectors_by_name();
    void views_outlive_the_list_text();
};

// The line doubles as the row's name, so a failure is reported by the line's own text.
void tst_ElementHiding::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("becomes");

    const auto row = [](const char *line, const char *becomes) {
        QTest::newRow(line) << QString::fromUtf8(line) << QString(becomes);
    };
    row("##.ad", "generic");
    row("###ad_top", "generic");
    row("~example.com##.ad", "generic");
    row("example.com##.ad", "specific");
    row("google.*##.ad", "specific");
    row("example.com,~shop.example.com##.ad", "specific");
    // Capitals and spaces around the comma are accepted in the host list.
    row("EXAMPLE.com , other.net##.ad", "specific");
    row("example.com##div:has(> .ad)", "specific");
    row("#@#.ad", "generic exception");
    row("example.com#@#.ad", "specific exception");
    // #?#, #@?# and procedural pseudo-classes after ## are all expected to be skipped as
    // procedural.
    row("example.com#?#div:has-text(Ad)", "skipped: procedural");
    row("example.com#@?#div:has(.x)", "skipped: procedural");
    row("example.com##div:has-text(Ad)", "skipped: procedural");
    row("##div:-abp-has(.ad)", "skipped: procedural");
    row("example.com##:xpath(//div)", "skipped: procedural");
    row("example.com##.ad:upward(2)", "skipped: procedural");
    row("example.com#$#abort-on-property-read x", "skipped: style injection");
    row("example.com#$?#div:has(.ad) { display: none }", "skipped: style injection");
    row("example.com##.ad:style(color: red)", "skipped: style injection");
    // A braced declaration after the selector counts as style injection, not as an invalid
    // selector.
    row("example.com##.nav {top:0 !important}", "skipped: style injection");
    row("example.com##+js(nobab)", "skipped: scriptlet");
    row("example.com#@#+js(nobab)", "skipped: scriptlet");
    row("example.com#%#//scriptlet('abort')", "skipped: scriptlet");
    row("example.com##^script:has-text(ad)", "skipped: HTML filter");
    row("example.com$$script[tag-content=\"ad\"]", "skipped: HTML filter");
    // A regex host or a wildcard inside a host name is skipped, while a trailing .* entity is
    // kept.
    row("/ex.*ple/##.ad", "skipped: unsupported host");
    row("exa*mple.com##.ad", "skipped: unsupported host");
    // An empty selector after ## is invalid.
    row("example.com##", "skipped: invalid selector");
    row("example.com##.a{", "skipped: invalid selector");
    row("example.com##.a}, body", "skipped: invalid selector");
    // What would end the style rule or swallow the ones after it.
    row("example.com##a[title=\"x]", "skipped: invalid selector");
    row("example.com##a[title=x", "skipped: invalid selector");
    row("example.com##div:not(.x", "skipped: invalid selector");
    row("example.com##div:not(.x))", "skipped: invalid selector");
    row("example.com##.a /* b", "skipped: invalid selector");
    row("example.com##.a\\", "skipped: invalid selector");
    // A brace inside quotes, a comment opener inside quotes and an escaped brace are expected to
    // be harmless, so these lines are kept.
    row("example.com##a[title=\"}\"]", "specific");
    row("example.com##a[href*='/*']", "specific");
    row("example.com##.a\\{b", "specific");
}

void tst_ElementHiding::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, becomes);

    adblock::FilterSet set;
    set.add_filters(line.toStdString());
    // Each line must be counted once as cosmetic and never as network, whether kept or skipped.
    QCOMPARE(set.counts().cosmetic, std::size_t(1));
    QCOMPARE(set.counts().network, std::size_t(0));
    QCOMPARE(what_became(set.counts()), becomes);
    // A kept line must give exactly one rule and a skipped line none.
    QCOMPARE(set.cosmetic_rules().size(), std::size_t(becomes.startsWith("skipped") ? 0 : 1));
}

// generic is the expected PageHiding::generic flag; the rows expect it false once a page exception
// such as $generichide, $elemhide or $document applies. generic_selectors are the generic
// selectors that no class or id keys.
void tst_ElementHiding::page_hiding_data()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("selectors");
    QTest::addColumn<bool>("generic");
    QTest::addColumn<QStringList>("generic_selectors");

    // Ends in a newline so that more lines can be appended to it.
    const QString site = "example.com##.ad\nexample.com##a[href*=\"/promo/\"]\n";
    // Has no class or id to be keyed by, so it is expected in generic_selectors and never from a
    // name lookup.
    const QString plain = "a[href^=\"http://ads.\"]";
    // generic_selectors defaults to empty, so rows that expect no generic selectors can leave it
    // out.
    const auto row = [](const char *name, const QString &filters, const char *page, const QStringList &selectors,
                        bool generic, const QStringList &generic_selectors = {}) {
        QTest::newRow(name) << filters << QString(page) << selectors << generic << generic_selectors;
    };

    // Hosts and entities.
    row("host", site, "https://example.com/x", {".ad", "a[href*=\"/promo/\"]"}, true);
    // The port and the www label must not stop a host rule from reaching the page's subdomain.
    row("subdomain of the host", site, "http://www.example.com:8080/", {".ad", "a[href*=\"/promo/\"]"}, true);
    // Expected the same as in lower case, so the page's host is compared without regard to case.
    row("capitals in the page's host", site, "https://WWW.Example.COM/", {".ad", "a[href*=\"/promo/\"]"}, true);
    row("another host", site, "https://example.org/", {}, true);
    // notexample.com ends in example.com as text but not at a label boundary.
    row("host only as a label", site, "https://notexample.com/", {}, true);
    row("host in the path only", site, "https://a.net/example.com", {}, true);
    row("entity, one suffix", "google.*##.ad", "https://www.google.com/", {".ad"}, true);
    // co.uk, two labels, must count as the public suffix after google.
    row("entity, two-label suffix", "google.*##.ad", "https://google.co.uk/", {".ad"}, true);
    // Here google is a label under evil.com, not followed by a public suffix, so nothing is
    // expected.
    row("entity is not a subdomain", "google.*##.ad", "https://google.evil.com/", {}, true);
    row("excluded subdomain", "example.com,~shop.example.com##.ad", "https://shop.example.com/", {}, true);
    row("excluded subdomain, sibling", "example.com,~shop.example.com##.ad", "https://www.example.com/", {".ad"},
        true);
    // An excluded entity covers example.com too and wins over the include of that host.
    row("excluded entity", "example.com,~example.*##.ad", "https://example.com/", {}, true);
    // Ordered by byte value ('#' 0x23 < '.' 0x2E < 'a' 0x61), with the duplicate .b given once.
    row("sorted by byte value, once each", "example.com##a\nwww.example.com##.b\nexample.com###c\nexample.com##.b",
        "https://www.example.com/", {"#c", ".b", "a"}, true);
    row("selector with :has() kept", "example.com##div:has(> .ad)\nexample.com##.ad", "https://example.com/",
        {".ad", "div:has(> .ad)"}, true);
    // With no host no host rule applies, yet the generic rule still reaches the page.
    row("page without a host", site + "##" + plain, "about:blank", {}, true, {plain});
    row("empty page address", site + "##" + plain, "", {}, true, {plain});

    // Generic rules: only those no class or id keys come with the page.
    row("generic, keyed and not", "##.ad\n###top\n##.box > div\n##" + plain + "\n##div.ad\n##.a, .b",
        "https://a.net/", {}, true, {".a, .b", plain, "div.ad"});
    // A ~ on a generic rule keeps it off that host and its subdomains.
    row("generic with an exclusion", "~example.com##" + plain, "https://www.example.com/", {}, true, {});
    row("generic with an exclusion, elsewhere", "~example.com##" + plain, "https://a.net/", {}, true, {plain});

    // Exceptions by selector.
    row("host exception", site + "example.com#@#.ad", "https://example.com/", {"a[href*=\"/promo/\"]"}, true);
    // An exception for example.com also takes .ad away on its subdomains.
    row("host exception, subdomain", site + "example.com#@#.ad", "https://www.example.com/",
        {"a[href*=\"/promo/\"]"}, true);
    row("exception for another host", site + "example.org#@#.ad", "https://example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, true);
    row("exception everywhere", site + "#@#.ad", "https://example.com/", {"a[href*=\"/promo/\"]"}, true);
    row("exception of a generic rule on a host", "##" + plain + "\nexample.com#@#" + plain,
        "https://example.com/", {}, true, {});
    row("exception of a generic rule, elsewhere", "##" + plain + "\nexample.com#@#" + plain, "https://a.net/", {},
        true, {plain});
    // An exception everywhere but a.net: b.net loses the generic selector and a.net keeps it.
    row("exception everywhere but one host", "##" + plain + "\n~a.net#@#" + plain, "https://b.net/", {}, true, {});
    row("exception everywhere but one host, there", "##" + plain + "\n~a.net#@#" + plain, "https://a.net/", {},
        true, {plain});
    // The trailing space is expected not to stop the exception from taking .ad away.
    row("exception must match the selector exactly", site + "example.com#@#.ad ", "https://example.com/",
        {"a[href*=\"/promo/\"]"}, true);
    // .ads is not .ad; a shared prefix does not count.
    row("exception of another selector", site + "example.com#@#.ads", "https://example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, true);

    // Exceptions for whole pages.
    const QString both = site + "##" + plain + "\n";
    // The host selectors stay while generic hiding goes off, and the generic list is empty.
    row("generichide", both + "@@||example.com^$generichide", "https://www.example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, false);
    // ghide is expected to act exactly as generichide.
    row("ghide", both + "@@||example.com^$ghide", "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, false);
    row("generichide elsewhere", both + "@@||example.com^$generichide", "https://example.org/", {}, true, {plain});
    // An exception with no pattern, limited only by domain=, still works as a page exception on
    // that domain.
    row("generichide limited by domain", both + "@@$generichide,domain=example.com", "https://example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, false);
    // elemhide takes away both host and generic hiding.
    row("elemhide", both + "@@||example.com^$elemhide", "https://example.com/", {}, false);
    // specifichide takes away only the host selectors; generic hiding stays on.
    row("specifichide", both + "@@||example.com^$specifichide", "https://example.com/", {}, true, {plain});
    row("document", both + "@@||example.com^$document", "https://example.com/", {}, false);
    // $document listed with another type still counts for the page.
    row("document with another type", both + "@@||example.com^$document,subdocument", "https://example.com/", {},
        false);
    // The exception's path must match the page address: /free/ on a /paid/ page leaves everything
    // in place.
    row("document for one path", both + "@@||example.com/free/$document", "https://example.com/paid/",
        {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    row("page exception by pattern", both + "@@/forum/*$elemhide", "https://example.com/forum/1", {}, false);
    // A regex exception is matched against the page address as a page exception.
    row("page exception by regex", both + "@@/example\\.com\\/f[o]rum/$elemhide", "https://example.com/forum/1",
        {}, false);
    // Without @@, $generichide changes nothing about hiding.
    row("blocking filter with generichide is no exception", both + "||example.com^$generichide",
        "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    // An @@ filter with no page-level option does not count as a page exception for hiding.
    row("typeless exception is not for pages", both + "@@||example.com^", "https://example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    // A $badfilter repeating a page exception cancels it, bringing back all hiding.
    row("badfilter cancels a page exception", both + "@@||example.com^$elemhide\n@@||example.com^$elemhide,badfilter",
        "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    // A $badfilter with nothing to cancel does not become a page exception of its own.
    row("badfilter alone is no page exception", both + "@@||example.com^$elemhide,badfilter",
        "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    row("badfilter cancels a document exception", both + "@@||example.com^$document\n@@||example.com^$document,badfilter",
        "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    // The badfilter names a.net, not example.com, so example.com's elemhide still applies.
    row("badfilter of another page exception", both + "@@||example.com^$elemhide\n@@||a.net^$elemhide,badfilter",
        "https://example.com/", {}, false);
}

void tst_ElementHiding::page_hiding()
{
    QFETCH(QString, filters);
    QFETCH(QString, page);
    QFETCH(QStringList, selectors);
    QFETCH(bool, generic);
    QFETCH(QStringList, generic_selectors);

    const adblock::Engine engine = engine_from(filters);
    // The selectors come back as views, so the engine must stay alive until the comparisons below.
    const adblock::PageHiding hiding = engine.hiding_for(page.toStdString());
    QCOMPARE(to_list(hiding.selectors), selectors);
    QCOMPARE(hiding.generic, generic);
    QCOMPARE(to_list(hiding.generic_selectors), generic_selectors);
}

void tst_ElementHiding::selectors_by_name_data()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QStringList>("selectors");

    // Only .ad, .ad > div, #ad_top, .adbox and .ad-wide are expected from any lookup in the rows
    // below.
    const QString rules = "##.ad\n##.ad > div\n###ad_top\n##.adbox\n##div.ad\n##.ad, .b\n##.ad-wide\n##.ad\\:x\n";
    const auto row = [](const char *name, const QString &filters, const char *page, const char *classes,
                        const char *ids, const QStringList &selectors) {
        QTest::newRow(name) << filters << QString(page) << QString(classes) << QString(ids) << selectors;
    };
    row("class", rules, "https://a.net/", "ad", "", {".ad", ".ad > div"});
    row("id", rules, "https://a.net/", "", "ad_top", {"#ad_top"});
    // Classes and ids are looked up apart: the class ad_top and the id ad find nothing.
    row("a class is not an id", rules, "https://a.net/", "ad_top", "ad", {});
    // zzz has no rule; the result is sorted, so the # selector comes first.
    row("classes and ids together", rules, "https://a.net/", "adbox ad-wide zzz", "ad_top",
        {"#ad_top", ".ad-wide", ".adbox"});
    row("name prefixes do not count", rules, "https://a.net/", "adb ad-", "", {});
    row("names are matched by case", rules, "https://a.net/", "AD", "", {});
    row("nothing asked", rules, "https://a.net/", "", "", {});
    // Asking for the same name twice still gives each selector once.
    row("same name twice", rules, "https://a.net/", "ad ad", "", {".ad", ".ad > div"});
    row("host exception", rules + "a.net#@#.ad", "https://www.a.net/", "ad", "", {".ad > div"});
    row("host exception elsewhere", rules + "a.net#@#.ad", "https://b.net/", "ad", "", {".ad", ".ad > div"});
    row("exception everywhere", rules + "#@#.ad > div", "https://b.net/", "ad", "", {".ad"});
    row("excluded host", "~a.net##.ad\n", "https://a.net/", "ad", "", {});
    row("excluded host, elsewhere", "~a.net##.ad\n", "https://b.net/", "ad", "", {".ad"});
    // A rule for a host is expected not to come from a name lookup, even on that host.
    row("rule for a host is not generic", "a.net##.ad\n", "https://a.net/", "ad", "", {});
    // These three page exceptions also empty the name lookup, for classes and ids alike.
    row("generichide", rules + "@@||a.net^$generichide", "https://a.net/", "ad", "ad_top", {});
    row("elemhide", rules + "@@||a.net^$elemhide", "https://a.net/", "ad", "ad_top", {});
    row("document", rules + "@@||a.net^$document", "https://a.net/", "ad", "ad_top", {});
    // specifichide leaves lookup by name untouched, since the keyed rules are generic.
    row("specifichide leaves generic rules", rules + "@@||a.net^$specifichide", "https://a.net/", "ad", "",
        {".ad", ".ad > div"});
}

void tst_ElementHiding::selectors_by_name()
{
    QFETCH(QString, filters);
    QFETCH(QString, page);
    QFETCH(QString, classes);
    QFETCH(QString, ids);
    QFETCH(QStringList, selectors);

    const adblock::Engine engine = engine_from(filters);
    // Classes and ids arrive as space-separated strings and are split into names before the
    // lookup.
    QCOMPARE(to_list(engine.generic_selectors_for(page.toStdString(), to_names(classes), to_names(ids))), selectors);
}

void tst_ElementHiding::views_outlive_the_list_text()
{
    // The browser keeps the selectors while the engine lives; the text the
    // list was read from is gone by then.
    std::optional<adblock::Engine> engine;
    {
        // One host rule, one generic rule keyed by a class, and one generic rule with no class or
        // id to key it.
        std::string text = "example.com##.ad-from-text\n##.generic-from-text\n##a[href^=\"http://x.\"]\n";
        adblock::FilterSet set;
        set.add_filters(text);
        // Overwriting the text before the engine is built means a selector still pointing into it
        // would read x's instead.
        std::fill(text.begin(), text.end(), 'x');
        engine.emplace(std::move(set));
    }
    // Moving the engine and then destroying the old object means the views read below must not
    // point into that object.
    adblock::Engine moved = std::move(*engine);
    engine.reset();
    const adblock::PageHiding hiding = moved.hiding_for("https://example.com/");
    // The expected text is the original, so the selectors were not taken from the overwritten
    // string.
    QCOMPARE(to_list(hiding.selectors), QStringList{".ad-from-text"});
    QCOMPARE(to_list(hiding.generic_selectors), QStringList{"a[href^=\"http://x.\"]"});
    // generic-from-text asked as a class name must return the keyed generic rule.
    QCOMPARE(to_list(moved.generic_selectors_for("https://example.com/", {"generic-from-text"}, {})),
             QStringList{".generic-from-text"});
}

// The moc include below supplies the Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_ElementHiding)
#include "tst_elementhiding.moc"
