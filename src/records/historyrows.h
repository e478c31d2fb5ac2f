// The history panel's rows of a record list that grows: each visit appended
// since the last look costs one step (HistoryIndex), so asking again on a
// long history does not walk every record. Any other change to the list (a
// deleted address, the file read afresh) starts over.
#pragma once

#include "records/historyindex.h"
#include "records/recordrows.h"

namespace quorvel {

class HistoryRows final
{
public:
    // history_rows(history), answered from what was seen before where
    // `reloads` (RecordStore::reloads()) has not moved: `history` must be
    // the same list as before, at most longer.
    QList<RecordRow> rows(const RecordList &history, quint64 reloads);

private:
    HistoryIndex _index;
};

} // namespace quorvel
