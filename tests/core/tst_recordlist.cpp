// The form of the JSON list files that needs no file: the time stamps
// written into history records.
#include "core/recordlist.h"

#include <QTest>

#include <time.h>

using namespace quorvel;

class TestRecordList : public QObject
{
    Q_OBJECT
private slots:
    void timeStamps_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expected");
        // Zero microseconds drop the fraction entirely rather than printing ".000000".
        QTest::newRow("epoch, no fraction") << QByteArray("UTC0") << qint64(0) << 0
                                            << "1970-01-01T00:00:00";
        // Any nonzero microsecond count is printed as six digits, with leading zeros.
        QTest::newRow("one microsecond") << QByteArray("UTC0") << qint64(0) << 1
                                         << "1970-01-01T00:00:00.000001";
        // 1700000000 seconds after the epoch is 2023-11-14T22:13:20 in UTC, so the east row two
        // hours ahead reads 00:13:20 the next day.
        QTest::newRow("full fraction") << QByteArray("UTC0") << qint64(1700000000) << 123456
                                       << "2023-11-14T22:13:20.123456";
        // POSIX: "XYZ-2" is two hours east of UTC; local time, no offset shown.
        QTest::newRow("local zone east") << QByteArray("XYZ-2") << qint64(1700000000) << 500000
                                         << "2023-11-15T00:13:20.500000";
        // POSIX offsets count west as positive, so "XYZ+5" is five hours behind UTC and the
        // epoch's midnight becomes 19:00 the day before.
        QTest::newRow("local zone west, day before") << QByteArray("XYZ+5") << qint64(0) << 0
                                                     << "1969-12-31T19:00:00";
    }
    void timeStamps()
    {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, seconds);
        QFETCH(int, micros);
        QFETCH(QString, expected);
        // Both the old value and whether TZ was set at all are kept, so an unset TZ is unset again
        // afterwards rather than left empty.
        const QByteArray old_tz = qgetenv("TZ");
        const bool had_tz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", tz);
        // `tzset` makes the C library read TZ again; without it the formatting could still use the
        // earlier zone.
        tzset();
        const QString text = format_record_time(seconds, micros);
        // TZ is restored before QCOMPARE because a failing compare returns from the function early
        // and would otherwise leave the test zone in place.
        if (had_tz)
            qputenv("TZ", old_tz);
        else
            qunsetenv("TZ");
        tzset();
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(TestRecordList)
#include "tst_recordlist.moc"
