// Small filter lists put to a whole engine, the way the tests of its
// modules ask it: the decision on one request, the element hiding a page
// gets, and the generic selectors that a page's class and id names bring.
// Each comes as the columns of a Qt Test table and the check of its current
// row, so that every module's table of such cases reads the same.
#pragma once

#include "adblock/engine.h"

#include <QtTest/QtTest>

#include <string>
#include <string_view>
#include <vector>

namespace enginecases {

inline adblock::Engine engine_from(const QString &filters)
{
    adblock::FilterSet set;
    set.add_filters(filters.toStdString());
    return adblock::Engine(std::move(set));
}

inline QStringList to_list(const std::vector<std::string_view> &selectors)
{
    QStringList list;
    for (const std::string_view selector : selectors)
        list << QString::fromUtf8(selector.data(), int(selector.size()));
    return list;
}

inline std::vector<std::string> to_names(const QString &names)
{
    std::vector<std::string> out;
    for (const QString &name : names.split(' ', Qt::SkipEmptyParts))
        out.push_back(name.toStdString());
    return out;
}

// Whether the filters block a request: its URL, its page's ("source") and
// its type.
inline void decision_columns()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("blocked");
}

// A row of that table.
struct DecisionRow
{
    void operator()(const char *name, const QString &filters, const QString &url,
                    const QString &source, const QString &type, bool blocked) const
    {
        QTest::newRow(name) << filters << url << source << type << blocked;
    }
};

inline void check_decision()
{
    QFETCH(QString, filters);
    QFETCH(QString, url);
    QFETCH(QString, source);
    QFETCH(QString, type);
    QFETCH(bool, blocked);

    const adblock::Engine engine = engine_from(filters);
    QCOMPARE(engine.check(url.toStdString(), source.toStdString(), type.toStdString()), blocked);
}

// The hiding a page gets: the selectors of the rules naming its site,
// whether generic rules apply to it, and those of them no class or id
// keys.
inline void hiding_columns()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("selectors");
    QTest::addColumn<bool>("generic");
    QTest::addColumn<QStringList>("generic_selectors");
}

struct HidingRow
{
    void operator()(const char *name, const QString &filters, const char *page,
                    const QStringList &selectors, bool generic,
                    const QStringList &generic_selectors = {}) const
    {
        QTest::newRow(name) << filters << QString(page) << selectors << generic << generic_selectors;
    }
};

// Rules of a site and a generic one, for exceptions to take away.
inline const QString SITE_RULES = QStringLiteral("example.com##.ad\nexample.com##a[href*=\"/promo/\"]\n");
inline const QString PLAIN_SELECTOR = QStringLiteral("a[href^=\"http://ads.\"]");

inline void check_hiding()
{
    QFETCH(QString, filters);
    QFETCH(QString, page);
    QFETCH(QStringList, selectors);
    QFETCH(bool, generic);
    QFETCH(QStringList, generic_selectors);

    const adblock::Engine engine = engine_from(filters);
    const adblock::PageHiding hiding = engine.hiding_for(page.toStdString());
    QCOMPARE(to_list(hiding.selectors), selectors);
    QCOMPARE(hiding.generic, generic);
    QCOMPARE(to_list(hiding.generic_selectors), generic_selectors);
}

// The generic selectors a page gets for the classes and ids it has (names
// apart by spaces).
inline void names_columns()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QStringList>("selectors");
}

struct NamesRow
{
    void operator()(const char *name, const QString &filters, const char *page, const char *classes,
                    const char *ids, const QStringList &selectors) const
    {
        QTest::newRow(name) << filters << QString(page) << QString(classes) << QString(ids) << selectors;
    }
};

inline void check_names()
{
    QFETCH(QString, filters);
    QFETCH(QString, page);
    QFETCH(QString, classes);
    QFETCH(QString, ids);
    QFETCH(QStringList, selectors);

    const adblock::Engine engine = engine_from(filters);
    QCOMPARE(to_list(engine.generic_selectors_for(page.toStdString(), to_names(classes), to_names(ids))), selectors);
}

} // namespace enginecases
