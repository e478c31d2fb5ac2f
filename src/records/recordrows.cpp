/*
 * Turns bookmark records into panel rows and turns a row into its label's rich text.
 */
#include "records/recordrows.h"

namespace quorvel {

QList<RecordRow> bookmark_rows(const RecordList &bookmarks)
{
    QList<RecordRow> rows;
    for (const auto &bookmark : bookmarks) {
        // Entries that are not objects are skipped, so there can be fewer rows than records.
        if (bookmark.is_object())
            rows.append({record_url(bookmark), record_title(bookmark)});
    }
    return rows;
}

QString record_row_html(const RecordRow &row)
{
    // For example, an empty title with the address "a<b" shows "a&lt;b" in both places.
    const QString display = row.title.isEmpty() ? row.url : row.title;
    return QStringLiteral("<b>") + display.toHtmlEscaped()
        + QStringLiteral("</b><br><span style='color:gray;font-size:11px;'>")
        + row.url.toHtmlEscaped() + QStringLiteral("</span>");
}

} // namespace quorvel
