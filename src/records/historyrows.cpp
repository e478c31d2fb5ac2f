/*
 * Brings the index up to the history, then turns its living entries into url and title rows,
 * newest visit first.
 */
#include "records/historyrows.h"

namespace quorvel {

QList<RecordRow> HistoryRows::rows(const RecordList &history, quint64 reloads)
{
    _index.follow(history, reloads);
    const std::vector<int> ids = _index.newest_first();
    QList<RecordRow> shown;
    shown.reserve(qsizetype(ids.size()));
    for (const int id : ids)
        shown.append({_index.entry(id).url(), _index.entry(id).title()});
    return shown;
}

} // namespace quorvel
