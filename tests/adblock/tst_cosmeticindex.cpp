// Element hiding for a page: the selectors of the rules that name its host
// or entity, the generic rules every page gets, those keyed by the classes
// and ids it has, and exceptions by selector ("#@#").
#include "enginecases.h"

#include <QtTest/QtTest>

// Two data-driven cases over one engine: hiding for a whole page address, and generic selectors
// found by the class and id names a page reports. Each test slot only calls a shared check from
// enginecases, so every row its _data slot adds runs through that one call.
class TestCosmeticIndex : public QObject
{
    Q_OBJECT

private slots:
    void pageHiding_data();
    void pageHiding();
    void selectorsByName_data();
    void selectorsByName();
};

// QtTest needs the columns declared before any row is added, so hiding_columns() comes first. Each
// row gives a case name, filter text, a page address, the selectors expected for the page's host
// in order, a flag that every row here sets true, and, where given, the generic selectors
// expected.
void TestCosmeticIndex::pageHiding_data()
{
    enginecases::hiding_columns();

    // The rows below expect site to yield ".ad" and "a[href*=\"/promo/\"]" on example.com. Rows
    // that list plain expect it only in the last list, the generic selectors.
    const QString &site = enginecases::SITE_RULES;
    const QString &plain = enginecases::PLAIN_SELECTOR;
    const enginecases::HidingRow row;

    // Hosts and entities.
    row("host", site, "https://example.com/x", {".ad", "a[href*=\"/promo/\"]"}, true);
    // The port and the www label must not stop a host rule from reaching the page's subdomain.
    row("subdomain of the host", site, "http://www.example.com:8080/", {".ad", "a[href*=\"/promo/\"]"}, true);
    // Expected the same as in lower case, so the page's host is compared without regard to case.
    row("capitals in the page's host", site, "https://WWW.Example.COM/", {".ad", "a[href*=\"/promo/\"]"}, true);
    row("another host", site, "https://example.org/", {}, true);
    // notexample.com ends in example.com as text but not at a label boundary, so nothing is
    // expected.
    row("host only as a label", site, "https://notexample.com/", {}, true);
    // Only the host counts; example.com in the path gives nothing.
    row("host in the path only", site, "https://a.net/example.com", {}, true);
    row("entity, one suffix", "google.*##.ad", "https://www.google.com/", {".ad"}, true);
    // An entity such as google.* stands for the name followed by a public suffix, and co.uk, two
    // labels, must count as that suffix.
    row("entity, two-label suffix", "google.*##.ad", "https://google.co.uk/", {".ad"}, true);
    // Here google is a subdomain label of evil.com rather than a name followed by a public suffix,
    // so nothing is expected.
    row("entity is not a subdomain", "google.*##.ad", "https://google.evil.com/", {}, true);
    // The ~ exclusion wins over the broader include for that subdomain only; the sibling row below
    // still gets .ad.
    row("excluded subdomain", "example.com,~shop.example.com##.ad", "https://shop.example.com/", {}, true);
    row("excluded subdomain, sibling", "example.com,~shop.example.com##.ad", "https://www.example.com/", {".ad"},
        true);
    // An excluded entity covers example.com as well and wins over the include of that same host.
    row("excluded entity", "example.com,~example.*##.ad", "https://example.com/", {}, true);
    row("sorted by byte value, once each", "example.com##a\nwww.example.com##.b\nexample.com###c\nexample.com##.b",
        "https://www.example.com/", {"#c", ".b", "a"}, true);
    // A :has() selector is kept and sorts after .ad, since 'd' comes after '.'.
    row("selector with :has() kept", "example.com##div:has(> .ad)\nexample.com##.ad", "https://example.com/",
        {".ad", "div:has(> .ad)"}, true);
    // With no host, no host rule applies, yet the generic rule still reaches the page.
    row("page without a host", site + "##" + plain, "about:blank", {}, true, {plain});
    row("empty page address", site + "##" + plain, "", {}, true, {plain});

    // Generic rules: only those no class or id keys come with the page.
    row("generic, keyed and not", "##.ad\n###top\n##.box > div\n##" + plain + "\n##div.ad\n##.a, .b",
        "https://a.net/", {}, true, {".a, .b", plain, "div.ad"});
    row("generic with an exclusion", "~example.com##" + plain, "https://www.example.com/", {}, true, {});
    row("generic with an exclusion, elsewhere", "~example.com##" + plain, "https://a.net/", {}, true, {plain});

    // Exceptions by selector.
    row("host exception", site + "example.com#@#.ad", "https://example.com/", {"a[href*=\"/promo/\"]"}, true);
    // An exception for example.com takes .ad away on its subdomains too and leaves the other host
    // selector.
    row("host exception, subdomain", site + "example.com#@#.ad", "https://www.example.com/",
        {"a[href*=\"/promo/\"]"}, true);
    row("exception for another host", site + "example.org#@#.ad", "https://example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, true);
    // #@# with no host takes the selector away on every page.
    row("exception everywhere", site + "#@#.ad", "https://example.com/", {"a[href*=\"/promo/\"]"}, true);
    row("exception of a generic rule on a host", "##" + plain + "\nexample.com#@#" + plain,
        "https://example.com/", {}, true, {});
    row("exception of a generic rule, elsewhere", "##" + plain + "\nexample.com#@#" + plain, "https://a.net/", {},
        true, {plain});
    // An exception everywhere but a.net: b.net loses the generic selector, while the row below
    // expects a.net to keep it.
    row("exception everywhere but one host", "##" + plain + "\n~a.net#@#" + plain, "https://b.net/", {}, true, {});
    row("exception everywhere but one host, there", "##" + plain + "\n~a.net#@#" + plain, "https://a.net/", {},
        true, {plain});
    // Written with a trailing space, the exception is still expected to take .ad away, so the
    // space is not part of the selector compared.
    row("exception must match the selector exactly", site + "example.com#@#.ad ", "https://example.com/",
        {"a[href*=\"/promo/\"]"}, true);
    // .ads is a different selector from .ad, so nothing is taken away; a shared prefix does not
    // count.
    row("exception of another selector", site + "example.com#@#.ads", "https://example.com/",
        {".ad", "a[href*=\"/promo/\"]"}, true);
}

void TestCosmeticIndex::pageHiding()
{
    enginecases::check_hiding();
}

// The rules mix single names with names that only start with ad (.adbox, .ad-wide) and with
// selectors built from more than one part, so that lookup by exact name is tested.
void TestCosmeticIndex::selectorsByName_data()
{
    enginecases::names_columns();

    // No row below expects "div.ad", ".ad, .b" or ".ad\\:x" from a name lookup.
    const QString rules = "##.ad\n##.ad > div\n###ad_top\n##.adbox\n##div.ad\n##.ad, .b\n##.ad-wide\n##.ad\\:x\n";
    // Each row gives a case name, filter text, a page address, class names and id names separated
    // by spaces, and the selectors expected.
    const enginecases::NamesRow row;
    // ".ad > div" is expected with .ad under the class name ad.
    row("class", rules, "https://a.net/", "ad", "", {".ad", ".ad > div"});
    row("id", rules, "https://a.net/", "", "ad_top", {"#ad_top"});
    // Classes and ids are looked up apart: the class ad_top and the id ad find nothing.
    row("a class is not an id", rules, "https://a.net/", "ad_top", "ad", {});
    // zzz has no rule; the result is sorted, so the # selector comes before the . ones.
    row("classes and ids together", rules, "https://a.net/", "adbox ad-wide zzz", "ad_top",
        {"#ad_top", ".ad-wide", ".adbox"});
    // adb and ad- are only prefixes of names that have rules, and match nothing.
    row("name prefixes do not count", rules, "https://a.net/", "adb ad-", "", {});
    row("names are matched by case", rules, "https://a.net/", "AD", "", {});
    row("nothing asked", rules, "https://a.net/", "", "", {});
    // Asking for the same name twice still gives each selector once.
    row("same name twice", rules, "https://a.net/", "ad ad", "", {".ad", ".ad > div"});
    row("host exception", rules + "a.net#@#.ad", "https://www.a.net/", "ad", "", {".ad > div"});
    row("host exception elsewhere", rules + "a.net#@#.ad", "https://b.net/", "ad", "", {".ad", ".ad > div"});
    row("exception everywhere", rules + "#@#.ad > div", "https://b.net/", "ad", "", {".ad"});
    // The exclusion keeps the keyed generic rule off a.net.
    row("excluded host", "~a.net##.ad\n", "https://a.net/", "ad", "", {});
    row("excluded host, elsewhere", "~a.net##.ad\n", "https://b.net/", "ad", "", {".ad"});
    // A rule for a host is expected not to come from a lookup by name, even on that host.
    row("rule for a host is not generic", "a.net##.ad\n", "https://a.net/", "ad", "", {});
}

void TestCosmeticIndex::selectorsByName()
{
    enginecases::check_names();
}

// The moc include below supplies the Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCosmeticIndex)
#include "tst_cosmeticindex.moc"
