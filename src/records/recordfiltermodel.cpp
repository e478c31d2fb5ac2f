/*
 * Hides source rows that lack any of the search words, asking the source for each row's folded
 * search text.
 */
#include "records/recordfiltermodel.h"

#include "records/recordlistmodel.h"
#include "records/recordsearch.h"

namespace quorvel {

void RecordFilterModel::set_search_text(const QString &typed)
{
    QStringList words = search_words(typed);
    // Unchanged words skip invalidateFilter, which would run filterAcceptsRow over every row
    // again.
    if (words == _words)
        return;
    _words = std::move(words);
    invalidateFilter();
}

bool RecordFilterModel::filterAcceptsRow(int source_row, const QModelIndex &source_parent) const
{
    if (_words.isEmpty())
        return true;
    // While words are set, only top-level rows can match.
    if (source_parent.isValid())
        return false;
    // The panel's own model answers without a QVariant per row.
    if (const auto *rows = qobject_cast<const RecordListModel *>(sourceModel()))
        return matches_words(rows->search_text(source_row), _words);
    const QModelIndex row = sourceModel()->index(source_row, 0, source_parent);
    return matches_words(row.data(RecordListModel::SearchTextRole).toString(), _words);
}

} // namespace quorvel
