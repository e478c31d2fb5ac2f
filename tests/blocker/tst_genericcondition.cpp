// Which generic selectors wait for the page's names, and which names let
// them in: a selector held back wrongly would leave an ad shown, one let in
// needlessly costs every page.
#include "blocker/genericcondition.h"

#include <QTest>

using namespace quorvel;

// Table-driven check of generic_condition: each row gives a selector, whether it should get no
// condition (Kind::None) and so be added at once, a set of page names, and whether
// generic_condition_met should report the condition met by those names.
class TestGenericCondition : public QObject
{
    Q_OBJECT
private slots:
    // Every row whose added_at_once is true has empty names and expects met to be false, so a
    // Kind::None condition is never reported met against an empty page.
    void waitsForWhatItTests_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("added_at_once");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QStringList>("hrefs");
        QTest::addColumn<bool>("met");
        // The empty list fills each name column that a row does not use.
        const QStringList none;
        QTest::newRow("attribute present") << "[data-ad-slot]" << false << none << none
                                           << QStringList{"class", "data-ad-slot"} << none << true;
        QTest::newRow("attribute absent") << "[data-ad-slot]" << false << QStringList{"ad"}
                                          << none << QStringList{"class", "id"} << none << false;
        // The names below are lowercased before the check, so this row passes only if the
        // selector's capitalised attribute name is compared without case; the "1" value is not
        // looked at, since only attribute names are given.
        QTest::newRow("attribute name in capitals") << "[DATA-Ad-Slot=\"1\"]" << false << none
                                                    << none << QStringList{"data-ad-slot"} << none << true;
        QTest::newRow("attribute after a combinator") << ".box > [data-ad]" << false << none << none
                                                      << QStringList{"data-ad"} << none << true;
        QTest::newRow("attribute with a pseudo-class") << "[data-ad]:not([hidden])" << false << none
                                                       << none << QStringList{"data-ad"} << none << true;
        QTest::newRow("class prefix met") << "[class^=\"adDisplay-module\"]" << false
                                          << QStringList{"x", "adDisplay-module__box"} << none
                                          << QStringList{"class"} << none << true;
        // A prefix must start a class name: "my-adDisplay-module" has the text only in its middle,
        // so the condition stays unmet.
        QTest::newRow("class prefix not met") << "[class^=\"adDisplay-module\"]" << false
                                              << QStringList{"my-adDisplay-module"} << none
                                              << QStringList{"class"} << none << false;
        QTest::newRow("class part") << "[class*='ad-slot']" << false << QStringList{"top-ad-slot-1"}
                                    << none << QStringList{"class"} << none << true;
        QTest::newRow("class end, unquoted") << "[class$=Ad]" << false << QStringList{"bannerAd"}
                                             << none << QStringList{"class"} << none << true;
        // ~= wants the whole class word: "sponsored" is not "sponsor".
        QTest::newRow("class word") << "[class~=\"sponsor\"]" << false << QStringList{"sponsored"}
                                    << none << QStringList{"class"} << none << false;
        // The trailing i flag makes "ad-" match the class "AD-top".
        QTest::newRow("class ignoring case") << "[class^=\"ad-\" i]" << false << QStringList{"AD-top"}
                                             << none << QStringList{"class"} << none << true;
        // No single class name can hold a blank, so a value like "ad box" is expected to be met as
        // soon as the page has a class attribute, whatever its class names are.
        QTest::newRow("class text with a blank: the attribute only")
            << "[class*=\"ad box\"]" << false << QStringList{"anything"} << none
            << QStringList{"class"} << none << true;
        QTest::newRow("id prefix met") << "[id^=\"div-gpt-ad\"]" << false << none
                                       << QStringList{"div-gpt-ad-123"} << QStringList{"id"} << none << true;
        // An id prefix is tried against ids only; the class "div-gpt-ad-1" does not count, and the
        // id "main" lacks the prefix.
        QTest::newRow("id prefix, only a class has it")
            << "[id^=\"div-gpt-ad\"]" << false << QStringList{"div-gpt-ad-1"} << QStringList{"main"}
            << QStringList{"id", "class"} << none << false;
        QTest::newRow("element type first") << "div[data-ad]" << false << none << none
                                            << QStringList{"data-ad"} << none << true;
        QTest::newRow("link address prefix") << "a[href^=\"https://ads.example/\"]" << false << none
                                             << none << QStringList{"href"}
                                             << QStringList{"/local", "https://ads.example/x"} << true;
        // The link prefix must start the address: here it appears only inside the query, so the
        // row is unmet.
        QTest::newRow("link address prefix, other links")
            << "a[href^=\"https://ads.example/\"]" << false << none << none << QStringList{"href"}
            << QStringList{"https://example.com/?u=https://ads.example/"} << false;
        QTest::newRow("link address part, any element")
            << "[href*=\"/adclick\"]" << false << none << none << QStringList{"href"}
            << QStringList{"https://x.example/adclick?1"} << true;
        // Rows from here on expect Kind::None: a bare element type, an element-type subject, a
        // selector list, a leading pseudo-class and an unbalanced bracket.
        QTest::newRow("element type only") << "ad-slot" << true << none << none << none << none << false;
        QTest::newRow("subject is an element type") << "[data-ad] > img" << true << none << none
                                                    << none << none << false;
        QTest::newRow("selector list") << "[data-a], [data-b]" << true << none << none << none
                                       << none << false;
        QTest::newRow("pseudo-class first") << ":not(.x)[data-a]" << true << none << none << none
                                            << none << false;
        QTest::newRow("unbalanced") << "[data-a" << true << none << none << none << none << false;
    }
    void waitsForWhatItTests()
    {
        QFETCH(QString, selector);
        QFETCH(bool, added_at_once);
        QFETCH(QStringList, classes);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, attributes);
        QFETCH(QStringList, hrefs);
        QFETCH(bool, met);
        const GenericCondition condition = generic_condition(selector);
        // Kind::None is the only kind that counts as "added at once"; any other kind means the
        // selector waits for the page's names.
        QCOMPARE(condition.kind == GenericCondition::Kind::None, added_at_once);
        PageNames names;
        names.classes = classes;
        names.ids = ids;
        // Attribute names go in lowercased, as in the capitals row; the other lists are copied as
        // given.
        for (const QString &attribute : attributes)
            names.attributes.insert(attribute.toLower());
        names.hrefs = hrefs;
        // The condition is still checked for Kind::None rows, whose names are empty and which
        // expect it unmet.
        QCOMPARE(generic_condition_met(condition, names), met);
    }
};

// Builds the test executable's main, which runs every private slot, and each _data slot's rows.
QTEST_MAIN(TestGenericCondition)
#include "tst_genericcondition.moc"
