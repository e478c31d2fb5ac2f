// What the two side panels show, worked out from the record lists without any
// widget: one row per bookmark in file order (the history's rows come from
// its index, HistoryIndex), and the rich text of a row.
#pragma once

#include "core/recordlist.h"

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

// Every bookmark in file order, duplicates included.
QList<RecordRow> bookmark_rows(const RecordList &bookmarks);

// The label text of a row: the title (or the address when the title is
// empty) in bold above the address in small gray; both shown literally.
QString record_row_html(const RecordRow &row);

} // namespace quorvel
