/*
 * Helpers for tests on record files. Raw file reads and writes are checked with QTest macros, and
 * a history file is built from (url, title) pairs through the store's own serializer. A visit can
 * also be queued on a RecordStore and waited for until it is written.
 */
#include "recordfiletext.h"

#include "records/recordstore.h"

#include <QFile>
#include <QTest>

namespace recordtest {

using nlohmann::ordered_json;

void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure, QVERIFY2 and QCOMPARE return from this helper only: the test is marked failed,
    // but the caller carries on.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray history_json(const QList<QPair<QString, QString>> &visits)
{
    quorvel::RecordList records;
    for (const auto &[url, title] : visits) {
        ordered_json entry = ordered_json::object();
        entry["url"] = url.toStdString();
        entry["title"] = title.toStdString();
        // Every entry gets the same fixed time, so only file order tells the entries apart.
        entry["time"] = "2024-05-01T10:00:00";
        records.push_back(entry);
    }
    return quorvel::serialize_records(records, "\n");
}

QStringList urls_of(const quorvel::RecordList &records)
{
    QStringList urls;
    for (const auto &record : records)
        urls << quorvel::record_url(record);
    return urls;
}

bool add_history_entry(quorvel::RecordStore &history, const QString &url, const QString &title)
{
    return quorvel::queue_history_entry(history, url, title) && history.wait_written();
}

} // namespace recordtest
