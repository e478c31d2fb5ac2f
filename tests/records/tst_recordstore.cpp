// The in-memory copies of the record files: what they write must be, byte
// for byte, what a whole save of the same records writes, and they must
// never trust themselves over a file someone else has changed. And what the
// window asks of the history and the bookmarks through them.
#include "core/datalocations.h"
#include "core/recordfiles.h"
#include "core/recordlist.h"
#include "core/userfiles.h"
#include "profile/profilecontext.h"
#include "records/historyindex.h"
#include "records/recordrows.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"

#include "recordfiletext.h"
#include "referencerows.h"
#include "tempdatadir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace quorvel;
using namespace recordtest;

using nlohmann::ordered_json;

namespace {

// A large history as a user's file may hold it after years and hand edits:
// records that are no objects, members in any order, numbers written by
// hand, escapes, and some addresses visited many times.
QByteArray large_history_file()
{
    RecordList records;
    for (int i = 0; i < 20000; ++i) {
        ordered_json record = ordered_json::object();
        record["url"] = "https://site" + std::to_string(i % 700) + ".example/page/" + std::to_string(i % 2900);
        // Titles carry a non-ASCII letter, quotes and a tab, so the writer's escaping is exercised
        // on every record.
        record["title"] = "Page " + std::to_string(i) + " \u00e9 \"quoted\"\t";
        record["time"] = "2024-05-01T10:20:30.123456";
        records.push_back(std::move(record));
    }
    // The serialized list ends with a line end and "]". That tail is cut off so hand-written
    // records can be appended, and it is restored on return.
    QByteArray bytes = serialize_records(records, platform_line_end());
    const QByteArray end = QByteArray(platform_line_end()) + ']';
    bytes.chop(end.size());
    // Adds four records a save would not produce in this form: a bare string, an object with
    // members out of order and numbers such as 1e2 and a 30-digit integer, an object without url,
    // and an array. This brings the total to 20004.
    for (const char *odd : {"\"a note someone wrote\"",
                            "{\"time\": \"t\", \"title\": \"hand made\", \"n\": 1e2, \"big\": "
                            "123456789012345678901234567890, \"url\": \"https://odd.example/\"}",
                            "{\"title\": \"no address\"}", "[1, 2.50, null, true]"}) {
        bytes += ',';
        bytes += platform_line_end();
        // Each odd record goes on its own line after a comma, indented by two spaces.
        bytes += "  ";
        bytes += odd;
    }
    return bytes + end;
}

// What today's whole save writes for these records, at a path of its own.
QByteArray whole_save_bytes(ProfileContext &context, const RecordList &records)
{
    // Uses a separate file in the same data directory, so the reference save never touches the
    // store's own file.
    const QString path = context.locations().DATA_DIR + QStringLiteral("/whole-save.json");
    if (!context.record_files().save(path, records))
        return "<not saved>";
    const QByteArray bytes = read_file(path);
    // Removed again so the data directory holds only the files the test is about.
    QFile::remove(path);
    return bytes;
}

// Parses the text and copies each element in order into a RecordList.
RecordList records_from(const char *json_text)
{
    RecordList records;
    for (auto &record : ordered_json::parse(json_text))
        records.push_back(record);
    return records;
}

// Records that a test leaves and then finds unchanged on disk.
const char *const OLD_HISTORY = "[{\"url\": \"https://old.example/\", \"title\": \"Old\", \"time\": \"2020-01-01T00:00:00\"}]";

} // namespace

class TestRecordStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<TempDataDir> _data;

private slots:
    // A fresh data directory per test, which also provides the ProfileContext the tests use.
    void init() { _data = std::make_unique<TempDataDir>(); }
    void cleanup()
    {
        // Waits for background writes to finish before the directory is removed, so no write lands
        // in a directory that is going away.
        _data->context().record_writer().wait_all();
        _data.reset();
    }

    // Reading a missing file gives no records and does not create the file.
    void missingFilesReadAsEmptyAndStayMissing()
    {
        ProfileContext &context = _data->context();
        QVERIFY(context.history().records().empty());
        QVERIFY(_load_bookmarks(context.bookmarks()).empty());
        QVERIFY(!QFileInfo::exists(context.locations().HISTORY_PATH));
        QVERIFY(!QFileInfo::exists(context.locations().BOOKMARKS_PATH));
    }

    void historyEntriesAreAppendedWithTheirTime()
    {
        RecordStore &history = _data->context().history();
        // The existing record comes first, so new entries must be appended after it and leave it
        // unchanged.
        write_file(history.path(), OLD_HISTORY);
        add_history_entry(history, QStringLiteral("https://a.example/"), QStringLiteral("Ä \"1\""));
        add_history_entry(history, QStringLiteral("https://a.example/"), QString());

        const RecordList entries = history.records();
        QCOMPARE(entries.size(), std::size_t(3));
        QCOMPARE(entries[0], ordered_json::parse(OLD_HISTORY)[0]);
        // Seconds may be followed by exactly six fractional digits, or by none.
        const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?$"));
        // Each new entry has its members in the order url, title, time, with the same address both
        // times.
        for (std::size_t i = 1; i < 3; ++i) {
            std::vector<std::string> keys;
            for (const auto &member : entries[i].items())
                keys.push_back(member.key());
            QCOMPARE(keys, (std::vector<std::string>{"url", "title", "time"}));
            QCOMPARE(record_url(entries[i]), QStringLiteral("https://a.example/"));
            const QString time = QString::fromStdString(entries[i]["time"].get<std::string>());
            QVERIFY2(stamp.match(time).hasMatch(), qPrintable(time));
        }
        QCOMPARE(record_title(entries[1]), QStringLiteral("Ä \"1\""));
        // An empty title is kept as an empty string, not dropped.
        QCOMPARE(record_title(entries[2]), QString());
    }

    void bookmarkForPresentAddressLeavesFileUntouched()
    {
        RecordStore &bookmarks = _data->context().bookmarks();
        const QString path = bookmarks.path();
        _add_bookmark(bookmarks, QStringLiteral("https://a.example/x"), QStringLiteral("X"));
        const QByteArray before = read_file(path);
        // Push the modification time into the past so any rewrite shows.
        const QDateTime old_time = QDateTime::currentDateTime().addDays(-3);
        {
            // The time is set through an open file; the inner scope closes the file before the
            // time is read back.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old_time, QFileDevice::FileModificationTime));
        }
        // Read back rather than compared with old_time, since the file system may store times with
        // less precision.
        const QDateTime stamped = QFileInfo(path).lastModified();

        // The same address with a new title changes nothing, not even the stored title, and the
        // file is not rewritten.
        _add_bookmark(bookmarks, QStringLiteral("https://a.example/x"), QStringLiteral("Other title"));
        QCOMPARE(read_file(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), stamped);

        // A trailing "/" or another case is another address.
        _add_bookmark(bookmarks, QStringLiteral("https://a.example/x/"), QStringLiteral("X2"));
        _add_bookmark(bookmarks, QStringLiteral("https://a.example/X"), QString());
        // Three records: the trailing-slash and upper-case addresses each count as new, and the
        // null title is stored as an empty string.
        const RecordList found = _load_bookmarks(bookmarks);
        QCOMPARE(found.size(), std::size_t(3));
        const RecordList expected = records_from("[{\"url\": \"https://a.example/x\", \"title\": \"X\"},"
                                                 "{\"url\": \"https://a.example/x/\", \"title\": \"X2\"},"
                                                 "{\"url\": \"https://a.example/X\", \"title\": \"\"}]");
        QCOMPARE(found, expected);
    }

    void backgroundChangesWriteWhatAWholeSaveWrites_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("visit") << "visit";
        QTest::newRow("delete an address visited many times") << "delete";
        QTest::newRow("delete the rows without address") << "delete none";
        QTest::newRow("bookmark added") << "bookmark";
        QTest::newRow("bookmark removed") << "unbookmark";
    }
    // Each change is made through the store on the 20004-record file. The file must then equal,
    // byte for byte, what a whole save of the expected records writes.
    void backgroundChangesWriteWhatAWholeSaveWrites()
    {
        QFETCH(QString, change);
        // Rows whose names contain "bookmark", including "unbookmark", run against the bookmarks
        // store; the rest run against history.
        const bool bookmarks = change.contains("bookmark");
        ProfileContext &context = _data->context();
        RecordStore &store = bookmarks ? context.bookmarks() : context.history();
        const QString path = store.path();
        const QByteArray original = large_history_file();
        write_file(path, original);
        // Loading parses all 20004 records, the odd ones included.
        const RecordList before = store.records();
        QCOMPARE(before.size(), std::size_t(20004));

        RecordList expected;
        if (change == "visit") {
            // The address holds a quote and the title holds non-ASCII characters, to exercise
            // escaping on the appended record.
            QVERIFY(queue_history_entry(store, "https://new.example/a\"b", "Caf\u00e9 \u2013 new"));
            expected = before;
            // The expected record is taken from the store, because its time is set there.
            expected.push_back(store.records().back());
            QCOMPARE(record_url(expected.back()), QStringLiteral("https://new.example/a\"b"));
        } else if (change == "delete" || change == "delete none") {
            // An empty address stands for the records that have no address.
            const QString url = change == "delete" ? QStringLiteral("https://site7.example/page/7") : QString();
            QVERIFY(store.remove_url(url));
            expected = records_without_row(before, url);
            QVERIFY(expected.size() < before.size());
        } else if (change == "bookmark") {
            QVERIFY(_add_bookmark(store, "https://new.example/", "New"));
            expected = before;
            expected.push_back(ordered_json::parse("{\"url\": \"https://new.example/\", \"title\": \"New\"}"));
        } else {
            // odd.example is the hand-made record with members out of order and hand-written
            // numbers. Removing it must still leave the rest exactly as a whole save writes them.
            QVERIFY(store.remove_url("https://odd.example/"));
            expected = records_without_row(before, "https://odd.example/");
        }
        // Waits for the background write before the file is read; false means the write failed.
        QVERIFY(store.wait_written());
        QCOMPARE(store.records(), expected);
        const QByteArray written = read_file(path);
        // Byte equality with a fresh save of the expected records, odd records included.
        QCOMPARE(written, whole_save_bytes(context, expected));
        // A visit only adds its own record to the end of the file as a whole
        // save writes it.
        if (change == "visit")
            QVERIFY(written.startsWith(whole_save_bytes(context, before).chopped(int(qstrlen(platform_line_end())) + 1)));
    }

    void outsideChangeBetweenVisitsIsNotOverwritten_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("edited in place") << "in place";
        QTest::newRow("replaced by another file") << "replaced";
        QTest::newRow("deleted") << "deleted";
    }
    // The file is changed outside the store in three ways. The next visit must then be added to
    // what the file holds by that time.
    void outsideChangeBetweenVisitsIsNotOverwritten()
    {
        QFETCH(QString, how);
        RecordStore &history = _data->context().history();
        const QString path = history.path();
        QVERIFY(add_history_entry(history, "https://first.example/", "First"));
        QCOMPARE(urls_of(history.records()), QStringList{"https://first.example/"});

        const QByteArray edited =
            history_json({{"https://edited.example/1", "One"}, {"https://edited.example/2", "Two"}});
        if (how == "in place") {
            write_file(path, edited);
        } else if (how == "replaced") {
            // Replaces the whole file at once rather than editing it in place.
            QVERIFY(write_file_atomically(path, edited));
        } else {
            QVERIFY(QFile::remove(path));
        }
        QVERIFY(queue_history_entry(history, "https://second.example/", "Second"));
        QVERIFY(history.wait_written());

        // A deleted file counts as empty, so only the second visit remains. Otherwise both edited
        // records stay and the visit follows them.
        const QStringList expected = how == "deleted"
            ? QStringList{"https://second.example/"}
            : QStringList{"https://edited.example/1", "https://edited.example/2", "https://second.example/"};
        // The file as loaded afresh and the store's own copy must agree.
        QCOMPARE(urls_of(_data->context().record_files().load(path)), expected);
        QCOMPARE(urls_of(history.records()), expected);
    }

    // A file another program changed is read and indexed on the writer
    // thread: until then the index is not at hand, and a visit made while
    // the read is under way is part of what arrives.
    void outsideChangeIsReadInTheBackground_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("visit");
        for (const bool visit : {false, true}) {
            const char *with = visit ? ", visit meanwhile" : "";
            QTest::addRow("edited in place%s", with) << "in place" << visit;
            QTest::addRow("replaced by another file%s", with) << "replaced" << visit;
            QTest::addRow("deleted%s", with) << "deleted" << visit;
        }
    }
    void outsideChangeIsReadInTheBackground()
    {
        QFETCH(QString, how);
        QFETCH(bool, visit);
        RecordStore &store = _data->context().history();
        const QString path = store.path();
        QVERIFY(add_history_entry(store, "https://first.example/", "First"));
        // A shared snapshot of the index after one visit. While the file is unchanged, the store
        // hands out this same pointer as the index at hand.
        const std::shared_ptr<const HistoryIndex> before = store.index();
        QCOMPARE(store.index_at_hand(), before);

        const QByteArray edited =
            history_json({{"https://edited.example/1", "One"}, {"https://edited.example/2", "Two"}});
        if (how == "in place")
            write_file(path, edited);
        else if (how == "replaced")
            QVERIFY(write_file_atomically(path, edited));
        else
            QVERIFY(QFile::remove(path));
        // Right after the outside change, the store no longer offers an index, before any read has
        // started.
        QVERIFY(!store.index_at_hand());

        QObject receiver;
        std::shared_ptr<const HistoryIndex> arrived;
        // The receiver gives the callback a context object on the test thread. The result arrives
        // later through the event loop, which QTRY_VERIFY spins.
        store.read_in_background(&receiver, [&arrived](std::shared_ptr<const HistoryIndex> index) {
            arrived = std::move(index);
        });
        QVERIFY(!arrived); // never from inside the call
        if (visit)
            QVERIFY(queue_history_entry(store, "https://second.example/", "Second"));
        QTRY_VERIFY(arrived);

        QStringList expected;
        if (how != "deleted")
            expected << "https://edited.example/1" << "https://edited.example/2";
        if (visit)
            expected << "https://second.example/";
        QStringList newest_first;
        // newest_first lists ids from newest to oldest; prepending each address turns that back
        // into file order.
        for (const int id : arrived->newest_first())
            newest_first.prepend(arrived->entry(id).url());
        QCOMPARE(newest_first, expected);
        // The index that arrived becomes the one at hand.
        QCOMPARE(store.index_at_hand(), arrived);
        QVERIFY(store.wait_written());
        // Any visit made during the read was also written to the file after the edited records.
        QCOMPARE(urls_of(_data->context().record_files().load(path)), expected);
        // The snapshot handed out before is left as it was.
        QCOMPARE(before->entry_count(), 1);
    }

    // The panel's rows kept up to date visit by visit are the rows worked
    // out afresh from the whole list, at every step.
    void historyRowsFollowTheList()
    {
        // Starts with a bare string, a record without url and one without title, alongside one
        // full record.
        RecordList history;
        for (const char *text : {"{\"url\": \"https://a.example/\", \"title\": \"A\"}", "\"a note\"",
                                 "{\"title\": \"no address\"}", "{\"url\": \"https://b.example/\"}"})
            history.push_back(ordered_json::parse(text));
        HistoryIndex index;
        // The panel's rows, as the index gives them after following the list.
        const auto rows_after = [&](quint64 reloads) {
            index.follow(history, reloads);
            QList<RecordRow> rows;
            for (const int id : index.newest_first())
                rows.append({index.entry(id).url(), index.entry(id).title()});
            return rows;
        };
        // history_rows works the rows out from the whole list; the index, kept up to date step by
        // step, must match it each time.
        QCOMPARE(rows_after(1), history_rows(history));
        for (const char *text : {"{\"url\": \"https://a.example/\", \"title\": \"A again\"}",
                                 "{\"url\": \"https://c.example/\", \"title\": \"C\"}",
                                 "{\"url\": 5, \"title\": \"odd address\"}"}) {
            history.push_back(ordered_json::parse(text));
            QCOMPARE(rows_after(1), history_rows(history));
        }
        // Dropping the first record is not an append, so follow is given 2.
        history.erase(history.begin());
        QCOMPARE(rows_after(2), history_rows(history));
    }

    // A reset deletes the files right after stopping saves: a visit still
    // waiting to be written must not bring the history back.
    void stoppedSavesDropQueuedVisits()
    {
        ProfileContext &context = _data->context();
        RecordStore &history = context.history();
        const QString path = history.path();
        write_file(path, large_history_file());
        // Twenty visits are queued behind the large file, so some are still waiting when saving
        // stops.
        for (int i = 0; i < 20; ++i)
            QVERIFY(queue_history_entry(history, QStringLiteral("https://late.example/%1").arg(i), "Late"));
        // Saving stops for both record files, and any visits still queued must be dropped.
        context.record_files().stop_saving({context.locations().HISTORY_PATH,
                                            context.locations().BOOKMARKS_PATH});
        // Removes the history file, as a reset does.
        QVERIFY(QFile::remove(path));
        // Lets the writer drain; nothing it still held may recreate the file.
        context.record_writer().wait_all();
        QVERIFY(!QFile::exists(path));
        // A visit after saving has stopped is refused with false and writes nothing.
        QVERIFY(!add_history_entry(history, "https://later.example/", "Later"));
        QVERIFY(!QFile::exists(path));
    }
};

// No window is needed, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
