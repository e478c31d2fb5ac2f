/*
 * Serves a list of RecordRow to views and holds a lazily folded search text per row in _folded.
 * set_rows clears _folded, and remove_url trims it along with _rows.
 */
#include "records/recordlistmodel.h"

#include "records/recordsearch.h"

namespace quorvel {

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const RecordRow &row = _rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // A row without a title shows its address instead.
        return row.title.isEmpty() ? row.url : row.title;
    case UrlRole:
        return row.url;
    case TitleRole:
        return row.title;
    case HtmlRole:
        return record_row_html(row);
    case SearchTextRole:
        return search_text(index.row());
    default:
        return {};
    }
}

const QString &RecordListModel::search_text(int row) const
{
    // Folded on first use: opening the panel costs nothing per row.
    if (_folded.size() != _rows.size())
        _folded.resize(_rows.size());
    // After set_rows, _folded has been resized to the row count; a null QString marks a row not
    // yet folded.
    QString &text = _folded[row];
    if (text.isNull())
        text = fold_for_search(_rows[row].title + QLatin1Char(' ') + _rows[row].url);
    return text;
}

void RecordListModel::set_rows(QList<RecordRow> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    _folded.clear();
    endResetModel();
}

void RecordListModel::remove_url(const QString &url)
{
    // From the end, so the rows still to be looked at keep their places.
    for (int last = int(_rows.size()) - 1; last >= 0; --last) {
        if (_rows[last].url != url)
            continue;
        int first = last;
        // The removal extends back over the run of equal addresses, so one beginRemoveRows covers
        // it. For example, if rows 3 to 5 match, last is 5, first is 3, and three rows go.
        while (first > 0 && _rows[first - 1].url == url)
            --first;
        beginRemoveRows({}, first, last);
        _rows.remove(first, last - first + 1);
        // _folded may be shorter than _rows, since it is only sized on the first search, so only
        // what it holds is trimmed.
        if (_folded.size() > first)
            _folded.remove(first, std::min(last + 1, int(_folded.size())) - first);
        endRemoveRows();
        // The loop's --last then continues at the row just before the removed run.
        last = first;
    }
}

} // namespace quorvel
