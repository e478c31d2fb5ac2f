// The rows the panels must show and the records a deletion must leave,
// worked out the plain way from a whole record list: what the history
// index and the stores are checked against.
#pragma once

#include "core/recordlist.h"
#include "records/recordrows.h"

#include <QList>
#include <QString>

namespace quorvel {

// Newest entry first by file order (the stored time is not consulted); each
// address once, at its newest entry and with that entry's title. A missing
// "url" or "title" counts as empty; records that are no objects are skipped.
QList<RecordRow> history_rows(const RecordList &entries);

// The records whose address, as a panel row shows it, differs from `url`:
// what is left after the user deletes that row. Records that are no objects
// are kept.
RecordList records_without_row(const RecordList &records, const QString &url);

} // namespace quorvel
