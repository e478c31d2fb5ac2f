/*
 * Serves one panel's rows in one of two modes. In the history mode, a shared HistoryIndex is
 * paired with _ids, the entry of each row. In the plain mode, rows are held in _rows, with a cache
 * _folded of their search texts filled on demand. rowCount, row and data read whichever mode is
 * active. set_rows and set_history switch the mode inside a reset. remove_url deletes rows with
 * remove signals, and matching_rows gives RecordFilterModel its ascending row lists.
 */
#include "panels/recordlistmodel.h"

#include "records/recordsearch.h"

namespace quorvel {

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return _history ? int(_ids.size()) : int(_rows.size());
}

RecordRow RecordListModel::row(int row) const
{
    if (_history) {
        // `row` is not bounds-checked here; callers must keep it below rowCount().
        const HistoryIndex::Entry &entry = _history->entry(_ids[std::size_t(row)]);
        return {entry.url(), entry.title()};
    }
    return _rows[row];
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RecordRow shown = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A row without a title shows its address.
        return shown.title.isEmpty() ? shown.url : shown.title;
    case UrlRole:
        return shown.url;
    case TitleRole:
        return shown.title;
    case HtmlRole:
        return record_row_html(shown);
    case SearchTextRole:
        return search_text(index.row());
    default:
        return {};
    }
}

QString RecordListModel::search_text(int row) const
{
    if (_history) {
        const RecordRow shown = this->row(row);
        // History texts are folded again on every call; only plain rows are cached.
        return fold_for_search(shown.title + QLatin1Char(' ') + shown.url);
    }
    // Folded on first use: opening the panel costs nothing per row.
    if (_folded.size() != _rows.size())
        _folded.resize(_rows.size());
    QString &text = _folded[row];
    if (text.isNull())
        text = fold_for_search(_rows[row].title + QLatin1Char(' ') + _rows[row].url);
    return text;
}

std::vector<int> RecordListModel::matching_rows(const std::vector<std::string> &words,
                                                const std::vector<int> *candidates) const
{
    std::vector<int> found;
    if (_history) {
        if (candidates) {
            for (const int row : *candidates) {
                // Only the candidates are tested, one entry at a time by its id.
                if (_history->matches(_ids[std::size_t(row)], words))
                    found.push_back(row);
            }
            return found;
        }
        // One pass over the index's texts, then the rows in their order.
        const std::vector<char> hits = _history->matching(words);
        for (std::size_t row = 0; row < _ids.size(); ++row) {
            // `hits` is indexed by entry id. Walking the rows in order keeps `found` ascending.
            if (hits[std::size_t(_ids[row])])
                found.push_back(int(row));
        }
        return found;
    }
    QStringList folded_words;
    // The words come already folded, so they are only converted, once, for every row.
    for (const std::string &word : words)
        folded_words.append(QString::fromStdString(word));
    const auto test = [&](int row) {
        if (matches_words(search_text(row), folded_words))
            found.push_back(row);
    };
    if (candidates) {
        for (const int row : *candidates)
            test(row);
    } else {
        for (int row = 0; row < int(_rows.size()); ++row)
            test(row);
    }
    return found;
}

void RecordListModel::set_rows(QList<RecordRow> rows)
{
    beginResetModel();
    _history.reset();
    _ids.clear();
    _rows = std::move(rows);
    _folded.clear();
    endResetModel();
}

void RecordListModel::set_history(std::shared_ptr<const HistoryIndex> history)
{
    beginResetModel();
    _rows.clear();
    _folded.clear();
    // Read before the move below empties `history`.
    _ids = history->newest_first();
    _history = std::move(history);
    endResetModel();
}

void RecordListModel::remove_url(const QString &url)
{
    if (_history) {
        // An address has one row here, found by its entry.
        const int id = _history->find(url);
        const auto found = std::find(_ids.begin(), _ids.end(), id);
        // A negative id or an id without a row leaves the model and its views untouched.
        if (id < 0 || found == _ids.end())
            return;
        const int row = int(found - _ids.begin());
        beginRemoveRows({}, row, row);
        _ids.erase(found);
        endRemoveRows();
        return;
    }
    // From the end, so the rows still to be looked at keep their places.
    for (int last = int(_rows.size()) - 1; last >= 0; --last) {
        if (_rows[last].url != url)
            continue;
        int first = last;
        while (first > 0 && _rows[first - 1].url == url)
            --first;
        beginRemoveRows({}, first, last);
        _rows.remove(first, last - first + 1);
        // _folded can be shorter than _rows, or empty, so only the part that overlaps the removed
        // rows is cut.
        if (_folded.size() > first)
            _folded.remove(first, std::min(last + 1, int(_folded.size())) - first);
        endRemoveRows();
        last = first;
    }
}

} // namespace quorvel
