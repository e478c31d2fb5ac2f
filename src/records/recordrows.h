// What the two side panels show, worked out from the record lists without any
// widget: one row per history address (newest visit first, with its newest
// title) and one row per bookmark in file order, and the rich text of a row.
#pragma once

#include "records/recordfiles.h"

#include <QList>
#include <QString>

namespace quorvel {

struct RecordRow
{
    QString url;
    QString title;

    bool operator==(const RecordRow &other) const
    {
        return url == other.url && title == other.title;
    }
};

// Newest entry first by file order (the stored time is not consulted); each
// address once, at its newest entry and with that entry's title. A missing
// "url" or "title" counts as empty; records that are no objects are skipped.
QList<RecordRow> history_rows(const RecordList &entries);

// Every bookmark in file order, duplicates included.
QList<RecordRow> bookmark_rows(const RecordList &bookmarks);

// The label text of a row: the title (or the address when the title is
// empty) in bold above the address in small gray; both shown literally.
QString record_row_html(const RecordRow &row);

// The records whose address, as a panel row shows it, differs from `url`:
// what is left after the user deletes that row. Records that are no objects
// are kept.
RecordList records_without_row(const RecordList &records, const QString &url);

} // namespace quorvel
