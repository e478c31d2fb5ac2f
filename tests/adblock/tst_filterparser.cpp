// Reading one line of a filter list: what each kind of line becomes and
// why a network filter is dropped, the short way for the commonest shape
// of line, and what the options a filter is kept or dropped for do to a
// request.
#include "adblock/filterparser.h"
#include "enginecases.h"

#include <QtTest/QtTest>

#include <string>

// Registering both enums with Qt's meta-type system lets them be columns of the QTest data tables
// that lines_data fills.
Q_DECLARE_METATYPE(adblock::LineKind)
Q_DECLARE_METATYPE(adblock::FilterError)

class TestFilterParser : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot builds a table, and QTest runs the slot of the same name once per row.
    void lines_data();
    void lines();
    void hostFiltersReadAsInFull_data();
    void hostFiltersReadAsInFull();
    void decisions_data();
    void decisions();
};

void TestFilterParser::lines_data()
{
    using adblock::FilterError;
    using adblock::LineKind;
    QTest::addColumn<QString>("line");
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<FilterError>("error");

    // Each row is named by the line itself, so a failure reports the line that caused it. The
    // error defaults to None, so a row without a third argument expects the line to be classed
    // with no error.
    const auto row = [](const char *line, LineKind kind, FilterError error = FilterError::None) {
        QTest::newRow(line) << QString::fromUtf8(line) << kind << error;
    };
    row("", LineKind::Blank);
    // A line of only spaces and tabs counts as blank, like an empty one.
    row("   \t", LineKind::Blank);
    row("! comment", LineKind::Comment);
    // A bracketed list header is classed as a comment, like a line starting with "!".
    row("[Adblock Plus 2.0]", LineKind::Comment);
    // A "#" followed by a space is a comment, while the separators below ("##", "#@#", "#?#",
    // "#$#", "#%#") make a line cosmetic.
    row("# hosts-file comment", LineKind::Comment);
    row("example.com##.ad", LineKind::Cosmetic);
    row("##.ad", LineKind::Cosmetic);
    row("example.com#@#.ad", LineKind::Cosmetic);
    row("example.com#?#div:has(> .ad)", LineKind::Cosmetic);
    row("example.com#@?#div:has(> .ad)", LineKind::Cosmetic);
    row("example.com#$#abort-on-property-read x", LineKind::Cosmetic);
    row("example.com#@$#body { color: red }", LineKind::Cosmetic);
    row("example.com#$?#div:has(.ad) { display: none }", LineKind::Cosmetic);
    row("example.com#%#//scriptlet('abort')", LineKind::Cosmetic);
    row("example.com##+js(nobab)", LineKind::Cosmetic);
    // The "$$" and "$@$" separators also make a line cosmetic, so these "$" signs are not read as
    // the start of an option list.
    row("example.com$$script[tag-content=\"ad\"]", LineKind::Cosmetic);
    row("example.com$@$script", LineKind::Cosmetic);
    // A "#" inside a URL pattern does not make the line cosmetic.
    row("||example.com/#ad", LineKind::Network);
    row("||ads.net^", LineKind::Network);
    row("@@||ads.net^$script", LineKind::Network);
    // Whitespace around the filter does not stop it from being read as a network filter.
    row("  ||ads.net^  ", LineKind::Network);
    // Option names are read without regard to case.
    row("||ads.net^$SCRIPT,Third-Party", LineKind::Network);
    // An empty entry between commas and "_" entries are accepted alongside real options.
    row("||ads.net^$_,script,__", LineKind::Network);
    row("||ads.net^$script,,image", LineKind::Network);
    row("/ab[/", LineKind::Network); // a bad expression only fails when first reached
    // A "$" inside the slashes of an expression belongs to it. Only the "$" after the closing
    // slash starts the options.
    row("/^https?:\\/\\/x\\.(js|j$)/$script", LineKind::Network);
    row("/foo$/", LineKind::Network);
    // A pattern that matches everything is kept once it has an option to narrow it, unlike the
    // bare "*" further down.
    row("*$image", LineKind::Network);
    row("|https://$image,third-party", LineKind::Network);
    // An unknown option drops the whole line, and negating it does not change that.
    row("||ads.net^$frobnicate", LineKind::Dropped, FilterError::UnknownOption);
    row("||ads.net^$~frobnicate", LineKind::Dropped, FilterError::UnknownOption);
    row("||ads.net^$", LineKind::Network); // an empty option list
    // An option with an empty name counts as unknown.
    row("||ads.net^$=x", LineKind::Dropped, FilterError::UnknownOption);
    // These options change a request rather than block it, so the filter is dropped as a blocking
    // rule. The same holds on exceptions, as the "@@" rows show.
    row("||ads.net^$csp=script-src 'none'", LineKind::Dropped, FilterError::ModifierOnly);
    row("||ads.net^$removeparam=utm_source", LineKind::Dropped, FilterError::ModifierOnly);
    row("||ads.net^$redirect-rule=noop.js", LineKind::Dropped, FilterError::ModifierOnly);
    row("||ads.net^$header=via:1.1 google", LineKind::Dropped, FilterError::ModifierOnly);
    row("@@||ads.net^$redirect=noop.js", LineKind::Dropped, FilterError::ModifierOnly);
    row("@@||ads.net^$csp", LineKind::Dropped, FilterError::ModifierOnly);
    // Page-level hiding exceptions are kept as network filters, but only with "@@" and without
    // negation or a value.
    row("@@||example.com^$generichide", LineKind::Network);
    row("@@||example.com^$elemhide", LineKind::Network);
    row("@@||example.com^$shide", LineKind::Network);
    // On a blocking filter, generichide only concerns element hiding, so the line is dropped.
    row("||example.com^$generichide", LineKind::Dropped, FilterError::CosmeticOnly);
    row("@@||example.com^$~elemhide", LineKind::Dropped, FilterError::InvalidNegation);
    row("@@||example.com^$ghide=1", LineKind::Dropped, FilterError::BadOptionValue);
    row("@@||example.com^$content", LineKind::Dropped, FilterError::CosmeticOnly);
    // These options are recognised but not supported, and each drops its filter.
    row("@@||example.com^$genericblock", LineKind::Dropped, FilterError::UnsupportedOption);
    row("||ads.net^$method=post", LineKind::Dropped, FilterError::UnsupportedOption);
    row("||ads.net^$domain=/ex.*ple/", LineKind::Dropped, FilterError::UnsupportedOption);
    row("||ads.net^$rewrite=https://other/", LineKind::Dropped, FilterError::UnsupportedOption);
    // A value is required for redirect and domain and forbidden for flags such as script and
    // third-party. A domain list with only a separator or only "~" counts as having no value.
    row("||ads.net^$redirect", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$domain=", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$domain=|", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$domain=~", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$script=1", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$third-party=1", LineKind::Dropped, FilterError::BadOptionValue);
    // These options cannot take "~". For denyallow, a negated entry in its value counts the same
    // way.
    row("||ads.net^$~important", LineKind::Dropped, FilterError::InvalidNegation);
    row("||ads.net^$~all", LineKind::Dropped, FilterError::InvalidNegation);
    row("||ads.net^$~domain=a.com", LineKind::Dropped, FilterError::InvalidNegation);
    row("||ads.net^$denyallow=~b.com,domain=a.com", LineKind::Dropped, FilterError::InvalidNegation);
    // denyallow needs a domain option beside it.
    row("/ads/$denyallow=b.com", LineKind::Dropped, FilterError::DenyallowWithoutDomain);
    // Once its anchors and "@@" are stripped, each of these is empty or "*" and would match every
    // request.
    row("*", LineKind::Dropped, FilterError::MatchesEverything);
    row("|", LineKind::Dropped, FilterError::MatchesEverything);
    row("||", LineKind::Dropped, FilterError::MatchesEverything);
    row("@@", LineKind::Dropped, FilterError::MatchesEverything);
    row("$", LineKind::Dropped, FilterError::MatchesEverything);
}

void TestFilterParser::lines()
{
    QFETCH(QString, line);
    QFETCH(adblock::LineKind, kind);
    QFETCH(adblock::FilterError, error);

    adblock::FilterTables tables;
    // A fresh FilterTables and parser for each row mean no earlier row's line can affect this one.
    adblock::FilterParser parser(tables);
    adblock::NetworkFilter filter;
    const std::string text = line.toStdString();
    const adblock::LineResult result = parser.parse(text, filter);
    QCOMPARE(int(result.kind), int(kind));
    // Errors are compared through filter_error_name, so a failure shows names rather than numbers.
    QCOMPARE(adblock::filter_error_name(result.error), adblock::filter_error_name(error));
}

void TestFilterParser::hostFiltersReadAsInFull_data()
{
    // For each line, the short reading and the full reading must agree.
    QTest::addColumn<QString>("line");
    // The shape most lines have, read without the full parse, and lines
    // that only look like it.
    for (const char *line : {"||ads.net^", "||a^", "||ads_1.cdn-2.example.net^", "||100%.example^",
                             "||Ads.net^", "||ads*.net^", "||ads.net^^", "||ads.net|^", "||ads.net/^",
                             "|||ads.net^", "||ads.net^|", "||ads.net", "||^", "||ads#.net^", "||ad\xc3\xa9.net^"})
        QTest::newRow(line) << QString::fromUtf8(line);
}

// An empty option list ("$") changes nothing but makes the parser read
// the line in full.
void TestFilterParser::hostFiltersReadAsInFull()
{
    QFETCH(QString, line);
    const std::string text = line.toStdString();
    // Appending "$" adds an empty option list, which leaves a network filter unchanged (see the
    // "||ads.net^$" row).
    const std::string with_options = text + "$";
    adblock::FilterTables tables;
    adblock::FilterParser parser(tables);
    adblock::NetworkFilter plain;
    adblock::NetworkFilter full;
    // The same parser reads both forms one after the other.
    const adblock::LineResult plain_result = parser.parse(text, plain);
    const adblock::LineResult full_result = parser.parse(with_options, full);
    // The kind and error must agree even when the line is dropped or is not a network filter at
    // all.
    QCOMPARE(int(plain_result.kind), int(full_result.kind));
    QCOMPARE(int(plain_result.error), int(full_result.error));
    // Only network filters fill the fields compared below.
    if (full_result.kind != adblock::LineKind::Network)
        return;
    QCOMPARE(plain.pattern, full.pattern);
    QCOMPARE(plain.options, full.options);
    QCOMPARE(plain.types, full.types);
    QCOMPARE(plain.domains, full.domains);
    // The short reading's text must be exactly the line it was given.
    QCOMPARE(plain.text, std::string_view(text));
}

void TestFilterParser::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    // Each row call takes a name, the filter list, the request URL, the page, the request type,
    // and whether it is blocked.
    const enginecases::DecisionRow row;

    // Per the parser's rules, denyallow without a domain drops the filter, so nothing is blocked.
    row("denyallow without domain", "/ads/$denyallow=a.com", "https://b.com/ads/", page, "other", false);

    // Options that never block, options that block, unknown options.
    row("csp never blocks", "||ads.net^$csp=script-src 'none'", "https://ads.net/", page, "other", false);
    // A redirect, or a rewrite to an abp-resource, still blocks the request, while redirect-rule
    // and removeparam never do.
    row("redirect blocks", "||ads.net^$redirect=noop.js", "https://ads.net/", page, "other", true);
    row("rewrite to a resource blocks", "||ads.net^$rewrite=abp-resource:blank-mp4", "https://ads.net/", page, "other", true);
    row("redirect-rule never blocks", "||ads.net^$redirect-rule=noop.js", "https://ads.net/", page, "other", false);
    row("removeparam never blocks", "||ads.net^$removeparam=utm", "https://ads.net/?utm=1", page, "other", false);
    // The exception with redirect is dropped as modifier-only, so the plain blocking filter still
    // applies.
    row("redirect exception spares nothing", "||ads.net^\n@@||ads.net^$redirect=noop.js", "https://ads.net/", page, "other", true);
    row("unknown option drops the filter", "||ads.net^$frobnicate", "https://ads.net/", page, "other", false);
    // The dropped line does not take the next, valid filter with it.
    row("unknown option drops only that filter", "||ads.net^$frobnicate\n||ads.net^", "https://ads.net/", page, "other", true);
    row("option names ignore case", "||ads.net^$Third-Party", "https://ads.net/", page, "other", true);

    // What is not a network filter.
    row("comment", "! /ads/", "https://a.com/ads/", page, "other", false);
    // The URL contains the cosmetic rule's text, yet a cosmetic line never matches requests.
    row("element hiding", "a.com##.ads", "https://a.com##.ads", page, "other", false);
    // "*" alone is dropped, while "*$image" is kept and blocks image requests.
    row("pattern matching everything", "*", "https://a.com/", page, "other", false);
    row("anything with an option", "*$image", "https://a.com/", page, "image", true);
}

void TestFilterParser::decisions()
{
    // The shared check in enginecases runs the current row's filters and request.
    enginecases::check_decision();
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestFilterParser)
#include "tst_filterparser.moc"
