// The engine as a whole: the order of its answer (important filters,
// blocking ones, exceptions), "badfilter" cancelling filters and page
// exceptions, the filters a result names, engines and pages asked in turn
// (and one built where another was), lists of any bytes, and the memory it
// gives back.
#include "adblock/engine.h"
#include "adblock/hugepages.h"
#include "enginecases.h"

#include <QtTest/QtTest>

#include <optional>
#include <random>
#include <string>
#include <vector>

using adblock::HugePages;
using enginecases::engine_from;

namespace {

constexpr std::size_t MiB = 1024 * 1024;

// A list of distinct host filters, large enough for the engine's arrays to
// be large blocks.
std::string host_filters(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += "||ads" + std::to_string(i) + ".example^\n";
    return list;
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void pageHiding_data();
    void pageHiding();
    void resultNamesTheDecidingFilters();
    void enginesAndPagesInTurn();
    void engineBuiltWhereAnotherWas();
    void arbitraryBytes();
    void engineGivesBackItsBlocks();
};

void TestEngine::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    const enginecases::DecisionRow row;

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
}

void TestEngine::decisions()
{
    enginecases::check_decision();
}

void TestEngine::pageHiding_data()
{
    enginecases::hiding_columns();

    const QString &site = enginecases::SITE_RULES;
    const QString &plain = enginecases::PLAIN_SELECTOR;
    const enginecases::HidingRow row;

    // Page exceptions cancelled, or not, by "badfilter".
    const QString both = site + "##" + plain + "\n";
    row("badfilter cancels a page exception", both + "@@||example.com^$elemhide\n@@||example.com^$elemhide,badfilter",
        "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    row("badfilter alone is no page exception", both + "@@||example.com^$elemhide,badfilter",
        "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    row("badfilter cancels a document exception", both + "@@||example.com^$document\n@@||example.com^$document,badfilter",
        "https://example.com/", {".ad", "a[href*=\"/promo/\"]"}, true, {plain});
    row("badfilter of another page exception", both + "@@||example.com^$elemhide\n@@||a.net^$elemhide,badfilter",
        "https://example.com/", {}, false);
}

void TestEngine::pageHiding()
{
    enginecases::check_hiding();
}

void TestEngine::resultNamesTheDecidingFilters()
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

void TestEngine::enginesAndPagesInTurn()
{
    // What a check keeps from one request to the next (the page's hosts,
    // the filters they select) must follow both the page and the engine
    // asked.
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

void TestEngine::engineBuiltWhereAnotherWas()
{
    // An engine built at the address of one that is gone must answer from
    // its own filters, not from what the other kept for the page (the
    // filters its hosts select, its "$document" exception).
    const char *script = "https://cdn.net/x.js";
    std::optional<adblock::Engine> engine;
    engine.emplace(engine_from("$script,domain=site.com\n||ads.net^\n@@||other.com^$document"));
    QVERIFY(engine->check(script, "https://site.com/", "script"));
    QVERIFY(!engine->check("https://ads.net/x", "https://other.com/", "other"));
    const void *const first_place = &*engine;
    engine.reset();
    engine.emplace(engine_from("$script,domain=other.com\n||ads.net^\n@@||other.com/kept/$document"));
    QCOMPARE(static_cast<const void *>(&*engine), first_place);
    // The same page as the last request to the old engine.
    QVERIFY(engine->check(script, "https://other.com/", "script"));
    QVERIFY(engine->check("https://ads.net/x", "https://other.com/", "other"));
    QVERIFY(!engine->check(script, "https://site.com/", "script"));
}

void TestEngine::arbitraryBytes()
{
    // Random bytes, and real filters cut and spliced at random places: the
    // parser and the engine built from the result must take anything.
    std::mt19937 random(42);
    const std::vector<std::string> seeds = {
        "||ads.net^$third-party,domain=a.com|~b.a.com|c.*",
        "@@||ads.net/ok/*.js|$script,denyallow=x.com,domain=y.com",
        "/^https?:\\/\\/[a-z]{3,}\\.(com|net)\\/.*/$~image,match-case",
        "|http://*^ads^*$to=~z.com,important,badfilter",
        "example.com#@?#div:has(.ad)",
        "$popup,third-party,domain=a.b.c.d.e.f",
        "/(?<=x)ads\\u{1F600}[^]/$redirect=noop.js",
    };
    std::string list;
    for (int round = 0; round < 4000; ++round) {
        std::string line;
        if (round % 3 == 0) {
            line.resize(random() % 80);
            for (char &c : line)
                c = static_cast<char>(random() % 256);
        } else {
            const std::string &a = seeds[random() % seeds.size()];
            const std::string &b = seeds[random() % seeds.size()];
            line = a.substr(0, random() % (a.size() + 1)) + b.substr(random() % (b.size() + 1));
            if (round % 5 == 0 && !line.empty())
                line[random() % line.size()] = static_cast<char>(random() % 256);
        }
        list += line;
        list += '\n';
    }
    adblock::FilterSet set;
    set.add_filters(list);
    const std::size_t lines = set.counts().lines;
    QVERIFY(lines >= 4000);
    const adblock::Engine engine(std::move(set));
    for (int round = 0; round < 2000; ++round) {
        std::string url = round % 2 ? "https://" : "";
        const std::size_t length = random() % 120;
        for (std::size_t i = 0; i < length; ++i)
            url += "ads.net/?*^|:x%\x80"[random() % 16];
        (void)engine.check(url, round % 3 ? "https://a.com/" : url, "other");
    }
    QVERIFY(engine.counts().lines == lines);
}

void TestEngine::engineGivesBackItsBlocks()
{
    const std::size_t before = HugePages::mapped_bytes();
    {
        adblock::FilterSet set;
        set.add_filters(host_filters(40'000));
        const adblock::Engine engine(std::move(set));
        // The list's text, its filters and the index's tables are large
        // blocks; the build's scratch is gone already.
        QVERIFY(HugePages::mapped_bytes() - before > 2 * MiB);
        QVERIFY(engine.check("https://ads39999.example/x.js", "https://news.example.org/", "other"));
        QVERIFY(engine.check("https://cdn.ads0.example/x.js", "https://news.example.org/", "other"));
        QVERIFY(!engine.check("https://ads40000.example/x.js", "https://news.example.org/", "other"));
    }
    QCOMPARE(HugePages::mapped_bytes(), before);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
