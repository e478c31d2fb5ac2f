// The in-memory copies of the record files: what they write must be, byte
// for byte, what a whole save of the same records writes, and they must
// never trust themselves over a file someone else has changed.
#include "core/datalocations.h"
#include "core/userfiles.h"
#include "records/historyindex.h"
#include "core/recordlist.h"
#include "records/recordrows.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"

#include "recordfiletext.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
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
        record["title"] = "Page " + std::to_string(i) + " \u00e9 \"quoted\"\t";
        record["time"] = "2024-05-01T10:20:30.123456";
        records.push_back(std::move(record));
    }
    QByteArray bytes = serialize_records(records, platform_line_end());
    const QByteArray end = QByteArray(platform_line_end()) + ']';
    bytes.chop(end.size());
    for (const char *odd : {"\"a note someone wrote\"",
                            "{\"time\": \"t\", \"title\": \"hand made\", \"n\": 1e2, \"big\": "
                            "123456789012345678901234567890, \"url\": \"https://odd.example/\"}",
                            "{\"title\": \"no address\"}", "[1, 2.50, null, true]"}) {
        bytes += ',';
        bytes += platform_line_end();
        bytes += "  ";
        bytes += odd;
    }
    return bytes + end;
}

// What today's whole save writes for these records, at a path of its own.
QByteArray whole_save_bytes(const RecordList &records)
{
    const QString path = data_locations().DATA_DIR + QStringLiteral("/whole-save.json");
    if (!save_record_file(path, records))
        return "<not saved>";
    const QByteArray bytes = read_file(path);
    QFile::remove(path);
    return bytes;
}

} // namespace

class TestRecordStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<TempDataDir> _data;

private slots:
    void init() { _data = std::make_unique<TempDataDir>(); }
    void cleanup()
    {
        RecordWriter::instance().wait_all();
        _data.reset();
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
    void backgroundChangesWriteWhatAWholeSaveWrites()
    {
        QFETCH(QString, change);
        const bool bookmarks = change.contains("bookmark");
        const QString path = bookmarks ? data_locations().BOOKMARKS_PATH : data_locations().HISTORY_PATH;
        const QByteArray original = large_history_file();
        write_file(path, original);
        RecordStore &store = RecordStore::at(path);
        const RecordList before = store.records();
        QCOMPARE(before.size(), std::size_t(20004));

        RecordList expected;
        if (change == "visit") {
            QVERIFY(queue_history_entry("https://new.example/a\"b", "Caf\u00e9 \u2013 new"));
            expected = before;
            expected.push_back(store.records().back());
            QCOMPARE(record_url(expected.back()), QStringLiteral("https://new.example/a\"b"));
        } else if (change == "delete" || change == "delete none") {
            const QString url = change == "delete" ? QStringLiteral("https://site7.example/page/7") : QString();
            QVERIFY(store.remove_url(url));
            expected = records_without_row(before, url);
            QVERIFY(expected.size() < before.size());
        } else if (change == "bookmark") {
            QVERIFY(_add_bookmark("https://new.example/", "New"));
            expected = before;
            expected.push_back(ordered_json::parse("{\"url\": \"https://new.example/\", \"title\": \"New\"}"));
        } else {
            QVERIFY(store.remove_url("https://odd.example/"));
            expected = records_without_row(before, "https://odd.example/");
        }
        QVERIFY(store.wait_written());
        QCOMPARE(store.records(), expected);
        const QByteArray written = read_file(path);
        QCOMPARE(written, whole_save_bytes(expected));
        // A visit only adds its own record to the end of the file as a whole
        // save writes it.
        if (change == "visit")
            QVERIFY(written.startsWith(whole_save_bytes(before).chopped(int(qstrlen(platform_line_end())) + 1)));
    }

    void outsideChangeBetweenVisitsIsNotOverwritten_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("edited in place") << "in place";
        QTest::newRow("replaced by another file") << "replaced";
        QTest::newRow("deleted") << "deleted";
    }
    void outsideChangeBetweenVisitsIsNotOverwritten()
    {
        QFETCH(QString, how);
        const QString path = data_locations().HISTORY_PATH;
        QVERIFY(_add_history_entry("https://first.example/", "First"));
        QCOMPARE(urls_of(_load_history()), QStringList{"https://first.example/"});

        const QByteArray edited =
            history_json({{"https://edited.example/1", "One"}, {"https://edited.example/2", "Two"}});
        if (how == "in place") {
            write_file(path, edited);
        } else if (how == "replaced") {
            QVERIFY(write_file_atomically(path, edited));
        } else {
            QVERIFY(QFile::remove(path));
        }
        QVERIFY(queue_history_entry("https://second.example/", "Second"));
        QVERIFY(RecordStore::history().wait_written());

        const QStringList expected = how == "deleted"
            ? QStringList{"https://second.example/"}
            : QStringList{"https://edited.example/1", "https://edited.example/2", "https://second.example/"};
        QCOMPARE(urls_of(load_record_file(path)), expected);
        QCOMPARE(urls_of(_load_history()), expected);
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
        const QString path = data_locations().HISTORY_PATH;
        RecordStore &store = RecordStore::history();
        QVERIFY(_add_history_entry("https://first.example/", "First"));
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
        QVERIFY(!store.index_at_hand());

        QObject receiver;
        std::shared_ptr<const HistoryIndex> arrived;
        store.read_in_background(&receiver, [&arrived](std::shared_ptr<const HistoryIndex> index) {
            arrived = std::move(index);
        });
        QVERIFY(!arrived); // never from inside the call
        if (visit)
            QVERIFY(queue_history_entry("https://second.example/", "Second"));
        QTRY_VERIFY(arrived);

        QStringList expected;
        if (how != "deleted")
            expected << "https://edited.example/1" << "https://edited.example/2";
        if (visit)
            expected << "https://second.example/";
        QStringList newest_first;
        for (const int id : arrived->newest_first())
            newest_first.prepend(arrived->entry(id).url());
        QCOMPARE(newest_first, expected);
        QCOMPARE(store.index_at_hand(), arrived);
        QVERIFY(store.wait_written());
        QCOMPARE(urls_of(load_record_file(path)), expected);
        // The snapshot handed out before is left as it was.
        QCOMPARE(before->entry_count(), 1);
    }

    // The panel's rows kept up to date visit by visit are the rows worked
    // out afresh from the whole list, at every step.
    void historyRowsFollowTheList()
    {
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
        QCOMPARE(rows_after(1), history_rows(history));
        for (const char *text : {"{\"url\": \"https://a.example/\", \"title\": \"A again\"}",
                                 "{\"url\": \"https://c.example/\", \"title\": \"C\"}",
                                 "{\"url\": 5, \"title\": \"odd address\"}"}) {
            history.push_back(ordered_json::parse(text));
            QCOMPARE(rows_after(1), history_rows(history));
        }
        history.erase(history.begin());
        QCOMPARE(rows_after(2), history_rows(history));
    }

    // A reset deletes the files right after stopping saves: a visit still
    // waiting to be written must not bring the history back.
    void stoppedSavesDropQueuedVisits()
    {
        const QString path = data_locations().HISTORY_PATH;
        write_file(path, large_history_file());
        for (int i = 0; i < 20; ++i)
            QVERIFY(queue_history_entry(QStringLiteral("https://late.example/%1").arg(i), "Late"));
        stop_saving_record_files();
        QVERIFY(QFile::remove(path));
        RecordWriter::instance().wait_all();
        QVERIFY(!QFile::exists(path));
        QVERIFY(!_add_history_entry("https://later.example/", "Later"));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
