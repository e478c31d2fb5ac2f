// The filters of whole lists: how a list's text is cut into lines, what
// the set counts of it, and that it keeps its own copy of each list, which
// outlives the text it was given.
#include "adblock/engine.h"
#include "adblock/filterset.h"
#include "enginecases.h"

#include <QtTest/QtTest>

#include <algorithm>
#include <optional>
#include <string>

using enginecases::to_list;

class TestFilterSet : public QObject
{
    Q_OBJECT

private slots:
    void wholeListCounts();
    void lineEnds_data();
    void lineEnds();
    void severalListsAddUp();
    void viewsOutliveTheListText();
};

void TestFilterSet::wholeListCounts()
{
    adblock::FilterSet set;
    set.add_filters("[Adblock Plus 2.0]\n"
                    "! Title: test\n"
                    "\n"
                    "||ads.net^\n"
                    "@@||ads.net/ok/\n"
                    "example.com##.ad\n"
                    "||ads.net^$frobnicate\n"
                    "||ads.net^$csp=default-src 'self'\n"
                    "||ads.net^$frobnicate,other\n"
                    "/track/$third-party");
    const adblock::FilterCounts &counts = set.counts();
    // The list has ten lines and no final newline; the last line still counts. The totals add up:
    // 3 comments (the header, the title and the blank line) + 1 cosmetic + 3 network + 3 dropped =
    // 10.
    QCOMPARE(counts.lines, std::size_t(10));
    QCOMPARE(counts.comments, std::size_t(3));
    QCOMPARE(counts.cosmetic, std::size_t(1));
    QCOMPARE(counts.network, std::size_t(3));
    QCOMPARE(counts.dropped_total(), std::size_t(3));
    // The two "$frobnicate" lines are dropped as unknown options, and the csp line as
    // modifier-only.
    QCOMPARE(counts.dropped_for(adblock::FilterError::UnknownOption), std::size_t(2));
    QCOMPARE(counts.dropped_for(adblock::FilterError::ModifierOnly), std::size_t(1));

    const adblock::Engine engine(std::move(set));
    // Of the three network filters, "||ads.net^" and "/track/" block and "@@||ads.net/ok/" is the
    // exception.
    QCOMPARE(engine.stats().blocking, std::size_t(2));
    QCOMPARE(engine.stats().exceptions, std::size_t(1));
}

void TestFilterSet::lineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    // LF, CR LF, a lone CR, a missing final end and a leading byte-order mark must each give the
    // same two filters.
    QTest::newRow("LF") << QByteArray("||one.net^\n||two.net^\n");
    QTest::newRow("CR LF") << QByteArray("||one.net^\r\n||two.net^\r\n");
    QTest::newRow("CR") << QByteArray("||one.net^\r||two.net^\r");
    QTest::newRow("no final end") << QByteArray("||one.net^\n||two.net^");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF||one.net^\n||two.net^\n");
}

void TestFilterSet::lineEnds()
{
    QFETCH(QByteArray, text);
    adblock::FilterSet set;
    set.add_filters(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(set.counts().network, std::size_t(2));
    // No dropped lines means the byte-order mark and the CR bytes did not end up inside a filter.
    QCOMPARE(set.counts().dropped_total(), std::size_t(0));
    const adblock::Engine engine(std::move(set));
    QVERIFY(engine.check("https://one.net/", "", "other"));
    QVERIFY(engine.check("https://two.net/", "", "other"));
    QVERIFY(!engine.check("https://three.net/", "", "other"));
}

void TestFilterSet::severalListsAddUp()
{
    adblock::FilterSet set;
    std::string first = "||one.net^\n";
    set.add_filters(first);
    // The first list's text is overwritten after it is added, so the checks below pass only if the
    // set kept its own copy.
    first.assign(first.size(), 'x'); // the set keeps its own copy
    set.add_filters("[Adblock Plus 2.0]\n||two.net^\n@@||one.net/ok/");
    const adblock::Engine engine(std::move(set));

    QVERIFY(engine.check("https://one.net/", "", "other"));
    QVERIFY(engine.check("https://two.net/", "", "other"));
    // An exception from the second list applies to a filter from the first.
    QVERIFY(!engine.check("https://one.net/ok/", "", "other"));
    // The network count sums both lists: two blocking filters and one exception.
    QCOMPARE(engine.counts().network, std::size_t(3));
}

void TestFilterSet::viewsOutliveTheListText()
{
    // The browser keeps the selectors while the engine lives; the text the
    // list was read from is gone by then.
    std::optional<adblock::Engine> engine;
    {
        std::string text = "example.com##.ad-from-text\n##.generic-from-text\n##a[href^=\"http://x.\"]\n";
        adblock::FilterSet set;
        set.add_filters(text);
        // Overwriting the text before the engine is built means the selectors below must come from
        // the set's own copy.
        std::fill(text.begin(), text.end(), 'x');
        engine.emplace(std::move(set));
    }
    // Moving the engine out and resetting the optional shows the selectors also survive a move of
    // the engine.
    adblock::Engine moved = std::move(*engine);
    engine.reset();
    const adblock::PageHiding hiding = moved.hiding_for("https://example.com/");
    QCOMPARE(to_list(hiding.selectors), QStringList{".ad-from-text"});
    QCOMPARE(to_list(hiding.generic_selectors), QStringList{"a[href^=\"http://x.\"]"});
    // The generic rule is found only by the class name given, here "generic-from-text".
    QCOMPARE(to_list(moved.generic_selectors_for("https://example.com/", {"generic-from-text"}, {})),
             QStringList{".generic-from-text"});
}

QTEST_GUILESS_MAIN(TestFilterSet)
#include "tst_filterset.moc"
