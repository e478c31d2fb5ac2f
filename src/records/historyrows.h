// The history panel's rows kept up to date with the history as it grows:
// each visit appended since the last look costs one step, so reopening the
// panel on a long history does not walk every record again. Any other
// change to the list (a deleted address, the file read afresh) starts over.
#pragma once

#include "records/recordrows.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel {

class HistoryRows final
{
public:
    // history_rows(history), answered from what was seen before where
    // `reloads` (RecordStore::reloads()) has not moved: `history` must be
    // the same list as before, at most longer.
    QList<RecordRow> rows(const RecordList &history, quint64 reloads);

private:
    struct Row
    {
        RecordRow row;
        bool newest = true; // false once a later visit has the same address
    };

    std::vector<Row> _rows; // oldest first
    // Keys view the records' own address bytes: a record's string stays
    // where it is while the list only grows, and any other change moves
    // `reloads`, which drops every key before a new list is looked at.
    std::unordered_map<std::string_view, std::size_t> _newest_by_url;
    std::size_t _seen = 0;
    quint64 _reloads = ~quint64(0);
    std::size_t _shown = 0; // rows with newest set
};

} // namespace quorvel
