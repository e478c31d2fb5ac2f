// The history's index of addresses and what reads it (the panel's rows and
// their search) kept up to date change by change: after any run of visits,
// deletions and outside edits they must say what a fresh look at the file
// says, and the file must hold what a whole save would write.
#include "core/datalocations.h"
#include "core/recordfiles.h"
#include "core/recordlist.h"
#include "core/userfiles.h"
#include "panels/recordfiltermodel.h"
#include "panels/recordlistmodel.h"
#include "profile/profilecontext.h"
#include "records/historyindex.h"
#include "records/recordrows.h"
#include "records/recordsearch.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"

#include "recordfiletext.h"
#include "referencerows.h"
#include "tempdatadir.h"

#include <QFile>
#include <QTest>

using namespace quorvel;
using namespace recordtest;

namespace {

QList<RecordRow> index_rows(const HistoryIndex &index)
{
    QList<RecordRow> rows;
    for (const int id : index.newest_first())
        rows.append({index.entry(id).url(), index.entry(id).title()});
    return rows;
}

// The rows whose folded title and address hold every typed word, worked
// out row by row.
QStringList matching_urls(const QList<RecordRow> &rows, const QString &typed)
{
    const QStringList words = search_words(typed);
    QStringList urls;
    for (const RecordRow &row : rows) {
        if (matches_words(fold_for_search(row.title + QLatin1Char(' ') + row.url), words))
            urls.append(row.url);
    }
    return urls;
}

// The file as it is once what the profile queued for it is written.
RecordList file_records(ProfileContext &context, const QString &path)
{
    context.record_writer().wait_for(path);
    return context.record_files().load(path);
}

QStringList shown_urls(const QAbstractItemModel &model)
{
    QStringList urls;
    for (int row = 0; row < model.rowCount(); ++row)
        urls.append(model.index(row, 0).data(RecordListModel::UrlRole).toString());
    return urls;
}

} // namespace

class TestHistoryIndex : public QObject
{
    Q_OBJECT
    std::unique_ptr<TempDataDir> _data;

private slots:
    void init() { _data = std::make_unique<TempDataDir>(); }
    void cleanup()
    {
        _data->context().record_writer().wait_all();
        _data.reset();
    }

    // Each step: "visit URL TITLE", "delete URL" ("delete" alone: the rows
    // without address), or "edit" (another program rewrites the file).
    void storeIndexAgreesWithTheFile_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("an address deleted, then visited again")
            << QStringList{"visit https://a.example/ A", "visit https://b.example/ B",
                           "visit https://a.example/ A2", "delete https://a.example/",
                           "visit https://a.example/ Again"};
        QTest::newRow("deleted twice around a visit")
            << QStringList{"visit https://a.example/ A", "delete https://a.example/",
                           "visit https://a.example/ A2", "visit https://c.example/ C",
                           "delete https://a.example/", "visit https://a.example/ A3"};
        QTest::newRow("an outside edit between two visits")
            << QStringList{"visit https://a.example/ A", "edit", "visit https://z.example/ Z"};
        QTest::newRow("an outside edit after a deletion")
            << QStringList{"visit https://a.example/ A", "visit https://x.example/ X",
                           "delete https://x.example/", "edit", "visit https://a.example/ A2"};
        QTest::newRow("the rows without address")
            << QStringList{"edit", "visit https://a.example/ A", "delete",
                           "visit https://b.example/ B"};
        QTest::newRow("a title changed back and forth")
            << QStringList{"visit https://a.example/ One", "visit https://a.example/ Two",
                           "visit https://b.example/ Bee", "visit https://a.example/ One"};
    }
    void storeIndexAgreesWithTheFile()
    {
        QFETCH(QStringList, steps);
        ProfileContext &context = _data->context();
        const QString path = context.locations().HISTORY_PATH;
        RecordStore &store = context.history();
        // The index exists from the start, so every step goes through it.
        store.index();
        for (const QString &step : steps) {
            const QStringList parts = step.split(QLatin1Char(' '));
            if (parts[0] == "visit") {
                QVERIFY(queue_history_entry(store, parts[1], parts[2]));
            } else if (parts[0] == "delete") {
                QVERIFY(store.remove_url(parts.value(1)));
            } else {
                QVERIFY(store.wait_written());
                // A newer file from elsewhere, with a record the panel
                // shows under no address.
                QByteArray edited = history_json({{"https://x.example/", "X edited"},
                                                  {"https://y.example/", "Y"}});
                edited.insert(1, "\n  {\"title\": \"no address\"},");
                QVERIFY(write_file_atomically(path, edited));
            }
            const std::shared_ptr<const HistoryIndex> index = store.index();
            QCOMPARE(index_rows(*index), history_rows(file_records(context, path)));
            for (const QString &typed : {QStringLiteral("a"), QStringLiteral("example x"), QString()}) {
                const std::vector<char> hits = index->matching(search_words_utf8(typed));
                QStringList found;
                for (const int id : index->newest_first()) {
                    if (hits[std::size_t(id)])
                        found.append(index->entry(id).url());
                }
                QCOMPARE(found, matching_urls(index_rows(*index), typed));
            }
        }
        QVERIFY(store.wait_written());
        const RecordList records = store.records();
        QCOMPARE(records, file_records(context, path));
        QCOMPARE(index_rows(*store.index()), history_rows(records));
    }

    // The read made while the window starts is taken only while the file is
    // still the one it read.
    void startupReadIsTakenOnlyWhileTheFileIsUnchanged_data()
    {
        QTest::addColumn<QString>("after_read");
        QTest::newRow("unchanged") << "";
        QTest::newRow("replaced") << "replaced";
        QTest::newRow("written in place") << "in place";
        QTest::newRow("deleted") << "deleted";
    }
    void startupReadIsTakenOnlyWhileTheFileIsUnchanged()
    {
        QFETCH(QString, after_read);
        ProfileContext &context = _data->context();
        const QString path = context.locations().HISTORY_PATH;
        write_file(path, history_json({{"https://read.example/", "Read"}}));
        RecordStore &store = context.history();
        store.preload();
        context.record_writer().wait_all();
        const QByteArray later = history_json({{"https://later.example/1", "Later"},
                                               {"https://later.example/2", "Later too"}});
        if (after_read == "replaced")
            QVERIFY(write_file_atomically(path, later));
        else if (after_read == "in place")
            write_file(path, later);
        else if (after_read == "deleted")
            QVERIFY(QFile::remove(path));

        const RecordList on_disk = file_records(context, path);
        QCOMPARE(index_rows(*store.index()), history_rows(on_disk));
        QVERIFY(queue_history_entry(store, "https://visit.example/", "Visit"));
        QVERIFY(store.wait_written());
        QCOMPARE(store.records(), file_records(context, path));
        QCOMPARE(urls_of(store.records()).mid(0, int(on_disk.size())), urls_of(on_disk));
    }

    // Typing on (the search only narrows), starting over with other words,
    // and deleting rows while a search shows: the rows on show are always
    // those a search of every row finds, in the panel's order.
    void panelSearchFollowsTypingAndDeleting()
    {
        RecordList history;
        const QStringList titles = {"Café Central", "cafeteria menu", "CAFE RACER bikes",
                                    "Garden café", "Linux news", "café", "Crème brûlée",
                                    "Caf\u00e9\nmenu on two lines"};
        for (int i = 0; i < 40; ++i) {
            nlohmann::ordered_json record = nlohmann::ordered_json::object();
            record["url"] = "https://site" + std::to_string(i % 17) + ".example/";
            record["title"] = titles[i % titles.size()].toStdString();
            history.push_back(record);
        }
        auto index = std::make_shared<HistoryIndex>(history);
        RecordListModel rows;
        rows.set_history(index);
        RecordFilterModel shown(&rows);
        const QList<RecordRow> all = history_rows(history);
        QCOMPARE(shown_urls(shown), matching_urls(all, QString()));

        QList<RecordRow> left = all;
        for (const QString &typed : {"c", "ca", "caf", "cafe", "cafe r", "creme", "menu", "menu lines", "", "SITE1 cafe"}) {
            shown.set_search_text(typed);
            QCOMPARE(shown_urls(shown), matching_urls(left, typed));
        }
        // Deleting with a search on: the row goes, the others stay in order.
        const QString gone = shown_urls(shown).value(1);
        QVERIFY(!gone.isEmpty());
        index->remove_url(gone.toStdString());
        rows.remove_url(gone);
        left.removeIf([&gone](const RecordRow &row) { return row.url == gone; });
        QCOMPARE(shown_urls(shown), matching_urls(left, "SITE1 cafe"));
        shown.set_search_text("");
        QCOMPARE(shown_urls(shown), matching_urls(left, ""));
    }
};

QTEST_GUILESS_MAIN(TestHistoryIndex)
#include "tst_historyindex.moc"
