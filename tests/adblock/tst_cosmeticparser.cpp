// Reading element-hiding lines: what each kind of "##" line becomes, or
// why it is skipped.
#include "adblock/filterset.h"

#include <QtTest/QtTest>

#include <string>

namespace {

// What the counts say a line became: a kind's name, or "skipped: reason".
QString what_became(const adblock::FilterCounts &counts)
{
    // The first nonzero kind count wins, then the first nonzero skip reason; a test adds one line,
    // so only one of these is expected to be set.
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

class TestCosmeticParser : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void TestCosmeticParser::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("becomes");

    // The line doubles as the row's name, so a failure is reported by the line's own text.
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
    // procedural, not read as plain selectors.
    row("example.com#?#div:has-text(Ad)", "skipped: procedural");
    row("example.com#@?#div:has(.x)", "skipped: procedural");
    row("example.com##div:has-text(Ad)", "skipped: procedural");
    row("##div:-abp-has(.ad)", "skipped: procedural");
    row("example.com##:xpath(//div)", "skipped: procedural");
    row("example.com##.ad:upward(2)", "skipped: procedural");
    row("example.com#$#abort-on-property-read x", "skipped: style injection");
    row("example.com#$?#div:has(.ad) { display: none }", "skipped: style injection");
    row("example.com##.ad:style(color: red)", "skipped: style injection");
    // A braced declaration after the selector counts as style injection rather than as an invalid
    // selector.
    row("example.com##.nav {top:0 !important}", "skipped: style injection");
    row("example.com##+js(nobab)", "skipped: scriptlet");
    row("example.com#@#+js(nobab)", "skipped: scriptlet");
    row("example.com#%#//scriptlet('abort')", "skipped: scriptlet");
    row("example.com##^script:has-text(ad)", "skipped: HTML filter");
    row("example.com$$script[tag-content=\"ad\"]", "skipped: HTML filter");
    // A regex host or a wildcard inside a host name is skipped, while a trailing .* entity above
    // is kept.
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

void TestCosmeticParser::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, becomes);

    adblock::FilterSet set;
    set.add_filters(line.toStdString());
    // Every line must be counted once as cosmetic and never as network, whether kept or skipped.
    QCOMPARE(set.counts().cosmetic, std::size_t(1));
    QCOMPARE(set.counts().network, std::size_t(0));
    QCOMPARE(what_became(set.counts()), becomes);
    // A kept line must give exactly one rule and a skipped line none.
    QCOMPARE(set.cosmetic_rules().size(), std::size_t(becomes.startsWith("skipped") ? 0 : 1));
}

QTEST_GUILESS_MAIN(TestCosmeticParser)
#include "tst_cosmeticparser.moc"
