// The history and bookmark files as the user's disk sees them: exact bytes,
// missing and damaged files, and saves that fail or are cut short.
#include "core/datalocations.h"
#include "core/userfiles.h"
#include "core/fileproblems.h"
#include "core/recordlist.h"

#include "tempdatadir.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace quorvel;

using nlohmann::ordered_json;

namespace {

// Returns the whole file, or the marker text "<unreadable>" when it cannot be opened, so a missing
// copy fails a byte comparison with a readable value instead of matching an empty expected content
// such as the zero-length damaged file.
QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Writes exactly these bytes, so damaged or hand-made JSON reaches disk unchanged; QVERIFY and
// QCOMPARE here return only from this helper, so a failed write is recorded but the calling test
// goes on.
void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The expected file content with this platform's line end.
QByteArray with_platform_line_end(QByteArray bytes)
{
    // Every "\n" in an expected literal becomes platform_line_end(), so one literal serves each
    // platform.
    return bytes.replace("\n", platform_line_end());
}

// Parses a JSON array text and copies its elements, in order, into a RecordList; callers pass
// array texts.
RecordList records_from(const char *json_text)
{
    RecordList records;
    for (auto &record : ordered_json::parse(json_text))
        records.push_back(record);
    return records;
}

// Builds count records whose url and title carry the index, each with the same time text; 3000 of
// them come to far more than the 4096-byte file size limit used by the save tests below, which is
// what lets those tests cut a save short.
RecordList big_history(int count)
{
    RecordList records;
    for (int i = 0; i < count; ++i) {
        // Each entry starts as an explicit object, so ordered_json keeps the members in the order
        // url, title, time.
        ordered_json entry = ordered_json::object();
        entry["url"] = "https://example.test/page/" + std::to_string(i);
        entry["title"] = "A page with a fairly long title, number " + std::to_string(i);
        entry["time"] = "2024-01-01T00:00:00";
        records.push_back(entry);
    }
    return records;
}

// Records that this test leaves and then finds unchanged on disk.
const char *const OLD_HISTORY = "[{\"url\": \"https://old.example/\", \"title\": \"Old\", \"time\": \"2020-01-01T00:00:00\"}]";

} // namespace

// Drives the history and bookmark files through load, save and add calls and checks the exact
// bytes and the set-aside copies they leave, plus the problem notices they send.
class TestRecordFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataDir> _data;

private slots:
    // Each test starts with a fresh data folder where no record file exists yet; isValid stops the
    // test early when the folder could not be made.
    void init()
    {
        _data = std::make_unique<TempDataDir>();
        QVERIFY(_data->isValid());
    }
    // Releases the data folder before the next init makes another, so no file carries over between
    // tests or data rows.
    void cleanup() { _data.reset(); }

    // A missing file loads as an empty list, and loading must not create it, which the two exists
    // checks confirm.
    void missingFilesReadAsEmptyAndStayMissing()
    {
        QVERIFY(_load_history().empty());
        QVERIFY(_load_bookmarks().empty());
        QVERIFY(!QFileInfo::exists(data_locations().HISTORY_PATH));
        QVERIFY(!QFileInfo::exists(data_locations().BOOKMARKS_PATH));
    }

    // Each row pairs compact input JSON with the exact saved bytes: two-space indent per level,
    // one member or element per line, empty containers as [] or {} on one line, and no newline
    // after the closing bracket.
    void savedBytes_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("empty list") << QByteArray("[]") << QByteArray("[]");

        // Two records of three members each make twelve lines: the outer brackets, an opening and
        // a closing brace per record, and one line per member; members keep the given order, not
        // alphabetical order.
        QTest::newRow("two history records: twelve lines")
            << QByteArray("[{\"url\": \"https://a.example/\", \"title\": \"A\", \"time\": \"2024-01-02T03:04:05.000006\"},"
                          "{\"url\": \"https://b.example/\", \"title\": \"\", \"time\": \"2024-01-02T03:04:05\"}]")
            << QByteArray("[\n"
                          "  {\n"
                          "    \"url\": \"https://a.example/\",\n"
                          "    \"title\": \"A\",\n"
                          "    \"time\": \"2024-01-02T03:04:05.000006\"\n"
                          "  },\n"
                          "  {\n"
                          "    \"url\": \"https://b.example/\",\n"
                          "    \"title\": \"\",\n"
                          "    \"time\": \"2024-01-02T03:04:05\"\n"
                          "  }\n"
                          "]");

        // Only what JSON requires is escaped, in lower-case hex; "/", DEL,
        // the Unicode line separators and everything beyond ASCII stay raw.
        QTest::newRow("escapes and raw characters")
            << QByteArray("[{\"url\": \"https://x.example/a/b\", \"title\": \"q\\\"b\\\\s\\t\\u001f\\u001b\\u0001\\b\\f\\n\\r/\\u007f\\u2028\\u2029\\u00e9\\u4e2d\\ud83d\\ude00\"}]")
            << QByteArray("[\n"
                          "  {\n"
                          "    \"url\": \"https://x.example/a/b\",\n"
                          "    \"title\": \"q\\\"b\\\\s\\t\\u001f\\u001b\\u0001\\b\\f\\n\\r/\x7f"
                          "\xe2\x80\xa8\xe2\x80\xa9\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"\n"
                          "  }\n"
                          "]");

        // Nested arrays and objects indent one more level each, a quote inside a key is escaped as
        // in a string, the key order z, o, a, t, big is kept, and a number above the signed 64-bit
        // range keeps its own digits.
        QTest::newRow("hand-made values, nested and empty, key escapes")
            << QByteArray("[{\"z\\\"k\": [1, -2.5, {\"n\": null}], \"o\": {}, \"a\": [], \"t\": true, \"big\": 12345678901234567890}, 7, \"s\", null]")
            << QByteArray("[\n"
                          "  {\n"
                          "    \"z\\\"k\": [\n"
                          "      1,\n"
                          "      -2.5,\n"
                          "      {\n"
                          "        \"n\": null\n"
                          "      }\n"
                          "    ],\n"
                          "    \"o\": {},\n"
                          "    \"a\": [],\n"
                          "    \"t\": true,\n"
                          "    \"big\": 12345678901234567890\n"
                          "  },\n"
                          "  7,\n"
                          "  \"s\",\n"
                          "  null\n"
                          "]");
    }
    // One list goes through both the history and the bookmark path, so both writers are held to
    // the same layout, and the history is read back to check the bytes parse to equal records.
    void savedBytes()
    {
        QFETCH(QByteArray, records);
        QFETCH(QByteArray, expected);
        const RecordList list = records_from(records.constData());
        _save_history(list);
        _save_bookmarks(list);
        QCOMPARE(read_bytes(data_locations().HISTORY_PATH), with_platform_line_end(expected));
        QCOMPARE(read_bytes(data_locations().BOOKMARKS_PATH), with_platform_line_end(expected));
        // And what was written reads back as the same records.
        QCOMPARE(_load_history(), list);
    }

    // A compact fixture is loaded and saved unchanged; the result must equal the resaved fixture
    // after line-end conversion, showing that loading keeps record order and the saved layout does
    // not depend on the input's layout.
    void compactFileIsRewrittenInOurLayoutKeepingOrder()
    {
        const QString fixture = QStringLiteral(QUORVEL_TEST_DATA_DIR "/records/");
        QVERIFY(QFile::copy(fixture + "compact_history.json", data_locations().HISTORY_PATH));
        const RecordList loaded = _load_history();
        // A wrong count here means the fixture did not parse, which fails more plainly than the
        // byte comparison below would.
        QCOMPARE(loaded.size(), std::size_t(6));
        _save_history(loaded);
        QCOMPARE(read_bytes(data_locations().HISTORY_PATH),
                 with_platform_line_end(read_bytes(fixture + "compact_history_resaved.json")));
    }

    // Two visits to the same address must both be appended, not merged, after the one old record,
    // which must come back unchanged.
    void historyEntriesAreAppendedWithTheirTime()
    {
        write_bytes(data_locations().HISTORY_PATH, OLD_HISTORY);
        _add_history_entry(QStringLiteral("https://a.example/"), QStringLiteral("Ä \"1\""));
        _add_history_entry(QStringLiteral("https://a.example/"), QString());

        const RecordList entries = _load_history();
        QCOMPARE(entries.size(), std::size_t(3));
        QCOMPARE(entries[0], ordered_json::parse(OLD_HISTORY)[0]);
        // Local date and time to the second, an optional six-digit fraction and no zone suffix;
        // the fraction is optional because a whole-second time is written without one, as the
        // timeStamps rows show.
        const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?$"));
        for (std::size_t i = 1; i < 3; ++i) {
            std::vector<std::string> keys;
            for (const auto &member : entries[i].items())
                keys.push_back(member.key());
            // Parenthesised because the commas in the braced list would otherwise split the
            // QCOMPARE macro arguments.
            QCOMPARE(keys, (std::vector<std::string>{"url", "title", "time"}));
            QCOMPARE(record_url(entries[i]), QStringLiteral("https://a.example/"));
            const QString time = QString::fromStdString(entries[i]["time"].get<std::string>());
            QVERIFY2(stamp.match(time).hasMatch(), qPrintable(time));
        }
        // A non-ASCII letter and embedded quotes come back as given, and an empty title is stored
        // as an empty string, since the key check above required title on both records.
        QCOMPARE(record_title(entries[1]), QStringLiteral("Ä \"1\""));
        QCOMPARE(record_title(entries[2]), QString());
    }

    // Each row sets TZ to a POSIX zone and gives the local text expected: zero microseconds drop
    // the fraction, any other count prints six digits with leading zeros, so 1 becomes .000001 and
    // 500000 becomes .500000.
    void timeStamps_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expected");
        QTest::newRow("epoch, no fraction") << QByteArray("UTC0") << qint64(0) << 0
                                            << "1970-01-01T00:00:00";
        QTest::newRow("one microsecond") << QByteArray("UTC0") << qint64(0) << 1
                                         << "1970-01-01T00:00:00.000001";
        QTest::newRow("full fraction") << QByteArray("UTC0") << qint64(1700000000) << 123456
                                       << "2023-11-14T22:13:20.123456";
        // POSIX: "XYZ-2" is two hours east of UTC; local time, no offset shown.
        QTest::newRow("local zone east") << QByteArray("XYZ-2") << qint64(1700000000) << 500000
                                         << "2023-11-15T00:13:20.500000";
        // POSIX offsets count west as positive, so XYZ+5 is five hours behind UTC and second zero
        // reads as 19:00 on the previous day.
        QTest::newRow("local zone west, day before") << QByteArray("XYZ+5") << qint64(0) << 0
                                                     << "1969-12-31T19:00:00";
    }
    // TZ is process-wide, so the test notes whether it was set at all and then restores either the
    // old value or no variable; tzset after each change makes the C library reread it.
    void timeStamps()
    {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, seconds);
        QFETCH(int, micros);
        QFETCH(QString, expected);
        const QByteArray old_tz = qgetenv("TZ");
        const bool had_tz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", tz);
        tzset();
        // The comparison waits until TZ is restored, because a failing QCOMPARE returns at once
        // and would leave the zone changed for later tests.
        const QString text = format_record_time(seconds, micros);
        if (had_tz)
            qputenv("TZ", old_tz);
        else
            qunsetenv("TZ");
        tzset();
        QCOMPARE(text, expected);
    }

    // A bookmark for an address already present must change neither the bytes nor the modification
    // time; matching is exact, so a trailing slash or other letter case adds a new bookmark.
    void bookmarkForPresentAddressLeavesFileUntouched()
    {
        _add_bookmark(QStringLiteral("https://a.example/x"), QStringLiteral("X"));
        const QByteArray before = read_bytes(data_locations().BOOKMARKS_PATH);
        // Push the modification time into the past so any rewrite shows.
        const QDateTime old_time = QDateTime::currentDateTime().addDays(-3);
        {
            // The file is opened only to set its time; the scope closes it before lastModified is
            // read.
            QFile file(data_locations().BOOKMARKS_PATH);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old_time, QFileDevice::FileModificationTime));
        }
        // The time is read back rather than taken from old_time, since the file system may store
        // it less precisely.
        const QDateTime stamped = QFileInfo(data_locations().BOOKMARKS_PATH).lastModified();

        _add_bookmark(QStringLiteral("https://a.example/x"), QStringLiteral("Other title"));
        QCOMPARE(read_bytes(data_locations().BOOKMARKS_PATH), before);
        QCOMPARE(QFileInfo(data_locations().BOOKMARKS_PATH).lastModified(), stamped);

        // A trailing "/" or another case is another address.
        _add_bookmark(QStringLiteral("https://a.example/x/"), QStringLiteral("X2"));
        _add_bookmark(QStringLiteral("https://a.example/X"), QString());
        const RecordList bookmarks = _load_bookmarks();
        // Three bookmarks: the first keeps its title X, as "Other title" was ignored, and the two
        // new ones follow in call order, the empty title kept as "".
        QCOMPARE(bookmarks.size(), std::size_t(3));
        const RecordList expected = records_from("[{\"url\": \"https://a.example/x\", \"title\": \"X\"},"
                                                 "{\"url\": \"https://a.example/x/\", \"title\": \"X2\"},"
                                                 "{\"url\": \"https://a.example/X\", \"title\": \"\"}]");
        QCOMPARE(bookmarks, expected);
    }

    // Numbers in hand-added members and records are written back with the
    // digits they were read with, not as a double would print them.
    void handMadeNumbersAreWrittenBackAsRead_data()
    {
        // Rows cover integers past both 64-bit limits and at them exactly, exponent forms,
        // trailing zeros, negative zero and more digits than a double keeps; through a double,
        // "1.50" would come back as 1.5.
        QTest::addColumn<QByteArray>("number");
        QTest::newRow("integer beyond 64 bits") << QByteArray("123456789012345678901234567890");
        QTest::newRow("negative beyond 64 bits") << QByteArray("-123456789012345678901234567890");
        QTest::newRow("exponent") << QByteArray("1e2");
        QTest::newRow("capital exponent with sign") << QByteArray("1E+2");
        QTest::newRow("negative exponent") << QByteArray("25e-1");
        QTest::newRow("trailing zero") << QByteArray("1.50");
        QTest::newRow("more digits than a double holds") << QByteArray("0.10000000000000000555");
        QTest::newRow("tiny") << QByteArray("4.9e-324");
        QTest::newRow("plain fraction") << QByteArray("0.1");
        QTest::newRow("whole number with a point") << QByteArray("100.0");
        QTest::newRow("negative zero") << QByteArray("-0.0");
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615");
        QTest::newRow("smallest signed") << QByteArray("-9223372036854775808");
    }
    void handMadeNumbersAreWrittenBackAsRead()
    {
        QFETCH(QByteArray, number);
        // The same number sits at the top level, as a record member and inside a nested array and
        // object, so every place a value can sit is loaded and written back.
        write_bytes(data_locations().BOOKMARKS_PATH,
                    "[" + number + ", {\"url\": \"https://a.example/\", \"n\": " + number
                        + ", \"in\": [" + number + ", {\"m\": " + number + "}]}]");
        // Two adds, so the hand-made values must survive being written back more than once.
        QVERIFY(_add_bookmark(QStringLiteral("https://b.example/"), QStringLiteral("B")));
        QVERIFY(_add_bookmark(QStringLiteral("https://c.example/"), QStringLiteral("C")));

        const QByteArray expected = "[\n"
                                    "  " + number + ",\n"
                                    "  {\n"
                                    "    \"url\": \"https://a.example/\",\n"
                                    "    \"n\": " + number + ",\n"
                                    "    \"in\": [\n"
                                    "      " + number + ",\n"
                                    "      {\n"
                                    "        \"m\": " + number + "\n"
                                    "      }\n"
                                    "    ]\n"
                                    "  },\n"
                                    "  {\n"
                                    "    \"url\": \"https://b.example/\",\n"
                                    "    \"title\": \"B\"\n"
                                    "  },\n"
                                    "  {\n"
                                    "    \"url\": \"https://c.example/\",\n"
                                    "    \"title\": \"C\"\n"
                                    "  }\n"
                                    "]";
        QCOMPARE(read_bytes(data_locations().BOOKMARKS_PATH), with_platform_line_end(expected));
        const RecordList bookmarks = _load_bookmarks();
        // Four entries: the bare number, the hand-made record and the two bookmarks; the record at
        // index 1 is still found by its url beside the unknown members.
        QCOMPARE(bookmarks.size(), std::size_t(4));
        QVERIFY(record_has_url(bookmarks[1], QStringLiteral("https://a.example/")));
    }

    // Text that is not JSON, a cut-off array, an object where an array belongs, bytes that are not
    // UTF-8 and a zero-length file all count as damaged, not as an empty list.
    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{not json");
        QTest::newRow("cut off") << QByteArray("[{\"url\": \"https://a.example/\", \"ti");
        QTest::newRow("object at top") << QByteArray("{\"url\": \"https://a.example/\"}");
        QTest::newRow("invalid utf-8") << QByteArray("[{\"url\": \"https://a.example/\xff\xfe\"}]");
        QTest::newRow("empty file") << QByteArray();
    }
    // The first add to each damaged file must move its bytes unchanged to name.bad, start a fresh
    // list holding only the new record, and send one notice per file.
    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        for (const QString &path : {data_locations().HISTORY_PATH, data_locations().BOOKMARKS_PATH})
            write_bytes(path, content);
        // The spy exists before the adds, so it sees both notices in the order the files were
        // touched: history, then bookmarks.
        QSignalSpy told(RecordFileEvents::instance(), &RecordFileEvents::problem);

        _add_history_entry(QStringLiteral("https://new.example/"), QStringLiteral("New"));
        _add_bookmark(QStringLiteral("https://new.example/"), QStringLiteral("New"));

        for (const QString &path : {data_locations().HISTORY_PATH, data_locations().BOOKMARKS_PATH}) {
            QCOMPARE(read_bytes(path + ".bad"), content);
            const RecordList records = load_record_file(path);
            QCOMPARE(records.size(), std::size_t(1));
            QCOMPARE(record_url(records[0]), QStringLiteral("https://new.example/"));
        }
        // Told once per file, naming where the old content went.
        QCOMPARE(told.size(), 2);
        QVERIFY(told[0][0].toString().contains("history.json.bad"));
        QVERIFY(told[1][0].toString().contains("bookmarks.json.bad"));
    }

    // Each damaged file is kept under a name of its own: the first copy may
    // be the only one of the user's records left.
    void laterDamagedFilesKeepEarlierCopies_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("history") << QStringLiteral("history.json");
        QTest::newRow("bookmarks") << QStringLiteral("bookmarks.json");
    }
    // Each add after new damage sets the bytes aside under the next free name, .bad, then .bad.1,
    // then .bad.2, so no earlier copy is overwritten, and the file ends with one record.
    void laterDamagedFilesKeepEarlierCopies()
    {
        QFETCH(QString, file);
        const QString path = data_locations().DATA_DIR + QLatin1Char('/') + file;
        // Picks which add call repairs this file; the path is built from the folder and the row's
        // file name so it can be compared with HISTORY_PATH.
        const bool history = path == data_locations().HISTORY_PATH;
        QSignalSpy told(RecordFileEvents::instance(), &RecordFileEvents::problem);

        const QList<QByteArray> damaged = {"{first", "[{\"url\": \"https://second.example/\"", "third"};
        for (const QByteArray &content : damaged) {
            write_bytes(path, content);
            if (history)
                _add_history_entry(QStringLiteral("https://new.example/"), QStringLiteral("New"));
            else
                _add_bookmark(QStringLiteral("https://new.example/"), QStringLiteral("New"));
        }

        const QStringList aside = {path + ".bad", path + ".bad.1", path + ".bad.2"};
        for (int i = 0; i < aside.size(); ++i)
            QCOMPARE(read_bytes(aside[i]), damaged[i]);
        // Three damaged files make exactly three copies.
        QVERIFY(!QFile::exists(path + ".bad.3"));
        QCOMPARE(load_record_file(path).size(), std::size_t(1));
        // Each notice names the copy it made, not the first one.
        QCOMPARE(told.size(), 3);
        for (int i = 0; i < aside.size(); ++i) {
            const QString notice = told[i][0].toString();
            // The path is converted to native separators as the notice shows it, and the trailing
            // space keeps .bad from matching inside .bad.1.
            QVERIFY2(notice.contains(QDir::toNativeSeparators(aside[i]) + QLatin1Char(' ')),
                     qPrintable(notice));
        }
    }

    // With every set-aside name taken, the damaged file stays in place: two adds and a save of an
    // empty list all leave its bytes, and the whole run sends only one notice.
    void unreadableFileThatCannotBeMovedIsNeverOverwritten()
    {
        const QByteArray damaged("[{\"url\": \"https://keep.example/\"");
        write_bytes(data_locations().HISTORY_PATH, damaged);
        // Every name a copy could take is in the way: a folder with content
        // at the first, earlier copies at the others.
        QVERIFY(QDir().mkpath(data_locations().HISTORY_PATH + ".bad/inside"));
        // Removing .bad.42 below succeeds only if this loop wrote it, so the test needs
        // MAX_SET_ASIDE_COPIES above 42.
        for (int copy = 1; copy < MAX_SET_ASIDE_COPIES; ++copy)
            write_bytes(data_locations().HISTORY_PATH + ".bad." + QString::number(copy), "older");
        QSignalSpy told(RecordFileEvents::instance(), &RecordFileEvents::problem);

        _add_history_entry(QStringLiteral("https://a.example/"), QStringLiteral("A"));
        _add_history_entry(QStringLiteral("https://b.example/"), QStringLiteral("B"));
        // Saving an empty list must not replace the damaged file either; that would lose the only
        // copy of its records.
        _save_history({});
        QCOMPARE(read_bytes(data_locations().HISTORY_PATH), damaged);
        QCOMPARE(told.size(), 1);
        // The folder at .bad is neither removed nor replaced to make room.
        QVERIFY(QFileInfo(data_locations().HISTORY_PATH + ".bad/inside").isDir());

        // Once a name is free, the damaged file is kept there and work goes on.
        const QString freed = data_locations().HISTORY_PATH + ".bad.42";
        // With one name free, the next add sets the damaged file aside there, while .bad.41 keeps
        // its own older content.
        QVERIFY(QFile::remove(freed));
        _add_history_entry(QStringLiteral("https://c.example/"), QStringLiteral("C"));
        QCOMPARE(read_bytes(freed), damaged);
        QCOMPARE(read_bytes(data_locations().HISTORY_PATH + ".bad.41"), QByteArray("older"));
        // One record: the adds made while the file could not be moved were not kept, only the one
        // after the move.
        QCOMPARE(_load_history().size(), std::size_t(1));
        QCOMPARE(told.size(), 2);
        QVERIFY(told[1][0].toString().contains(QDir::toNativeSeparators(freed)));
    }

    // A symbolic link at .bad that points nowhere counts as taken: the damaged bytes go to .bad.1,
    // the link stays a link, and nothing is created at its target.
    void danglingLinkHoldsItsName()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("needs symbolic links");
#else
        write_bytes(data_locations().HISTORY_PATH, "{broken");
        const QString link = data_locations().HISTORY_PATH + ".bad";
        QVERIFY(QFile::link(data_locations().DATA_DIR + "/nowhere", link));
        _add_history_entry(QStringLiteral("https://a.example/"), QStringLiteral("A"));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(!QFile::exists(data_locations().DATA_DIR + "/nowhere"));
        QCOMPARE(read_bytes(link + ".1"), QByteArray("{broken"));
#endif
    }

    // A forked child saves a large history under a 4096-byte file size limit and is killed
    // partway; the parent then finds the old file with its old bytes, still loading as one record.
    void crashWhileSavingLeavesOldFile()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("needs fork and a file size limit");
#else
        write_bytes(data_locations().HISTORY_PATH, OLD_HISTORY);
        const RecordList big = big_history(3000);
        // The limit and the kill touch only the child; the parent keeps its own limit and does the
        // checks.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The kernel kills this process with SIGXFSZ as soon as the new
            // file grows past 4 KiB: a crash in the middle of the save.
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            _save_history(big);
            // _exit skips exit handlers and Qt teardown in the child; reaching it means the limit
            // never struck, which the status check reports.
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Only a death by SIGXFSZ proves the save was cut short; a normal exit means the limit was
        // not applied and the checks below would prove nothing.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ,
                 "the save was not cut short");
        QCOMPARE(read_bytes(data_locations().HISTORY_PATH), QByteArray(OLD_HISTORY));
        QCOMPARE(_load_history().size(), std::size_t(1));
#endif
    }

    // The same limit in this process, with SIGXFSZ ignored so the oversized write returns an error
    // instead of killing; the save must keep the old bytes, send one notice and leave only
    // history.json in the folder.
    void failedSaveKeepsOldFileAndIsReported()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("needs a file size limit");
#else
        write_bytes(data_locations().HISTORY_PATH, OLD_HISTORY);
        QSignalSpy told(RecordFileEvents::instance(), &RecordFileEvents::problem);
        rlimit old_limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        const auto old_handler = signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG
        rlimit limit = old_limit;
        limit.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        _save_history(big_history(3000));
        // The limit and handler are restored before any check can return early, so later tests can
        // write large files.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        signal(SIGXFSZ, old_handler);

        QCOMPARE(read_bytes(data_locations().HISTORY_PATH), QByteArray(OLD_HISTORY));
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0][0].toString().contains("history.json"));
        // No temporary file is left behind.
        QCOMPARE(QDir(data_locations().DATA_DIR).entryList(QDir::Files), QStringList{"history.json"});
#endif
    }
};

// Runs the slots without a GUI application; init and cleanup wrap each test and each data row.
QTEST_GUILESS_MAIN(TestRecordFiles)
#include "tst_recordfiles.moc"
