#include "records/recordrows.h"

#include <QSet>

namespace quorvel {

QList<RecordRow> history_rows(const RecordList &entries)
{
    QList<RecordRow> rows;
    QSet<QString> seen;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->is_object())
            continue;
        const QString url = record_url(*it);
        if (seen.contains(url))
            continue;
        seen.insert(url);
        rows.append({url, record_title(*it)});
    }
    return rows;
}

QList<RecordRow> bookmark_rows(const RecordList &bookmarks)
{
    QList<RecordRow> rows;
    for (const auto &bookmark : bookmarks) {
        if (bookmark.is_object())
            rows.append({record_url(bookmark), record_title(bookmark)});
    }
    return rows;
}

QString record_row_html(const RecordRow &row)
{
    const QString display = row.title.isEmpty() ? row.url : row.title;
    return QStringLiteral("<b>") + display.toHtmlEscaped()
        + QStringLiteral("</b><br><span style='color:gray;font-size:11px;'>")
        + row.url.toHtmlEscaped() + QStringLiteral("</span>");
}

RecordList records_without_row(const RecordList &records, const QString &url)
{
    RecordList kept;
    kept.reserve(records.size());
    for (const auto &record : records) {
        // The panel shows a record without a usable "url" under the empty
        // address, so deleting that row must remove it too.
        if (!record.is_object() || record_url(record) != url)
            kept.push_back(record);
    }
    return kept;
}

} // namespace quorvel
