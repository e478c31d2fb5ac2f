// The committed filter cases (tests/data/adblock/filter-cases.jsonl), each
// a request with the filters that must decide it, checked as established
// engines check this data: every filter of a case, alone, blocks the
// case's request with the case's type; an exception filter ("@@...") beside
// the same filter without "@@" keeps that request from being blocked.
#include "adblock/engine.h"
#include "testpaths.h"

#include <QtTest/QtTest>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

class TestFilterCases : public QObject
{
    Q_OBJECT

private slots:
    void eachCase_data();
    void eachCase();
};

void TestFilterCases::eachCase_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("type");

    std::ifstream in(QUORVEL_TEST_DATA_DIR "/adblock/filter-cases.jsonl");
    QVERIFY(in);
    std::string line;
    int number = 0;
    int added = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty())
            continue;
        const nlohmann::json entry = nlohmann::json::parse(line);
        const QString url = QString::fromStdString(entry.at("url").get<std::string>());
        // A bare scheme is no request at all.
        if (url == "http://" || url == "https://")
            continue;
        QStringList filters;
        for (const auto &filter : entry.at("filters"))
            filters << QString::fromStdString(filter.get<std::string>());
        QTest::addRow("line %d", number)
            << filters << url << QString::fromStdString(entry.at("sourceUrl").get<std::string>())
            << QString::fromStdString(entry.at("type").get<std::string>());
        ++added;
    }
    QVERIFY(added > 5000);
}

void TestFilterCases::eachCase()
{
    QFETCH(QStringList, filters);
    QFETCH(QString, url);
    QFETCH(QString, source);
    QFETCH(QString, type);

    for (const QString &filter : filters) {
        const bool exception = filter.startsWith("@@");
        adblock::FilterSet set;
        set.add_filters(filter.toStdString());
        if (exception)
            set.add_filters(filter.mid(2).toStdString());
        QCOMPARE(set.counts().network, std::size_t(exception ? 2 : 1));
        const adblock::Engine engine(std::move(set));
        const bool blocked = engine.check(url.toStdString(), source.toStdString(), type.toStdString());
        QVERIFY2(blocked != exception, qPrintable(filter));
    }
}

QTEST_GUILESS_MAIN(TestFilterCases)
#include "tst_filtercases.moc"
