// The session file's form: what is read back as written, what is refused,
// and which sessions are worth restoring.
#include "core/sessionrecord.h"

#include <QTest>

using namespace quorvel;

// Each case is a data-driven pair: the `_data` slot fills a table of rows, and the slot of the
// same name runs once per row, taking the columns with QFETCH.
class TestSessionRecord : public QObject
{
    Q_OBJECT

private slots:
    void fileForm_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        // This row is produced by session_to_json itself, so anything the writer emits must be
        // accepted by session_from_json.
        QTest::newRow("written form")
            << session_to_json({{{"https://a.test/", "A"}, {"about:home", "Quorvel"}},
                                1, {"https://c.test/"}, true})
            << true;
        // An empty tab list still allows current 0. With one tab, current 1 is refused (row
        // below), so current must be below the tab count except when there are no tabs.
        QTest::newRow("no tabs, current 0") << QByteArray(R"({"tabs":[],"current":0,"closed":[],"settled":false})")
                                            << true;
        // The text is cut off inside the array, so it is not valid JSON and must read as no
        // record.
        QTest::newRow("not JSON") << QByteArray("{\"tabs\": [") << false;
        // Valid JSON whose top level is an array, not an object, is refused.
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("current past the end")
            << QByteArray(R"({"tabs":[{"url":"a","title":""}],"current":1,"closed":[],"settled":true})")
            << false;
        QTest::newRow("negative current")
            << QByteArray(R"({"tabs":[],"current":-1,"closed":[],"settled":true})") << false;
        QTest::newRow("url not text")
            << QByteArray(R"({"tabs":[{"url":3,"title":""}],"current":0,"closed":[],"settled":true})")
            << false;
        QTest::newRow("closed entry not text")
            << QByteArray(R"({"tabs":[],"current":0,"closed":[null],"settled":true})") << false;
        // Every key is required: leaving out "settled" alone makes the whole file unreadable.
        QTest::newRow("settled missing") << QByteArray(R"({"tabs":[],"current":0,"closed":[]})")
                                         << false;
    }
    void fileForm()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        // An empty optional means the text was refused. The row's expectation is compared through
        // its bool conversion.
        const std::optional<SessionRecord> record = session_from_json(text);
        QCOMPARE(bool(record), readable);
        // For accepted text, writing the record out and reading it back must give an equal record,
        // so no field is lost or changed on a round trip.
        if (record)
            QCOMPARE(session_from_json(session_to_json(*record)), record);
    }

    void worthRestoring_data()
    {
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<bool>("worth");
        // An empty address counts as no real tab, just like "about:home".
        QTest::newRow("only the start page") << QStringList{"about:home", ""} << QStringList()
                                             << false;
        QTest::newRow("a real tab") << QStringList{"about:home", "https://a.test/"}
                                    << QStringList() << true;
        // A session with no open tabs is still worth restoring when something was closed.
        QTest::newRow("only closed tabs") << QStringList() << QStringList{"https://a.test/"}
                                          << true;
    }
    void worthRestoring()
    {
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, closed);
        QFETCH(bool, worth);
        // The record starts default-constructed; each tab gets an empty title, so only the
        // addresses decide the result.
        SessionRecord record;
        for (const QString &address : tabs)
            record.tabs.append({address, QString()});
        record.closed = closed;
        QCOMPARE(is_worth_restoring(record), worth);
    }
};

QTEST_GUILESS_MAIN(TestSessionRecord)
#include "tst_sessionrecord.moc"
