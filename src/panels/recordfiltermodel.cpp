/*
 * Keeps the rows of a RecordListModel that match the search words, either as the flag _all (every
 * row, no list) or as the ascending source rows in _shown. Source resets and removals are mirrored
 * with matching signals; any other structural change rebuilds the list in one reset. Each removal
 * arrives as a pair of calls: _before_rows_removed stores in _removing_first/_removing_last the
 * slice of _shown being removed, and _after_rows_removed erases that slice and renumbers the rest.
 */
#include "panels/recordfiltermodel.h"

#include "panels/recordlistmodel.h"
#include "records/recordsearch.h"

#include <algorithm>

namespace quorvel {

namespace {

// True when every row that holds all of `now` also holds all of `before`:
// each earlier word lies inside a word typed now.
bool narrows(const std::vector<std::string> &before, const std::vector<std::string> &now)
{
    // For example, before {"ab"} and now {"abc", "x"} narrows, because "ab" lies inside "abc".
    // Before {"ab"} and now {"a"} does not.
    return std::all_of(before.begin(), before.end(), [&now](const std::string &old) {
        return std::any_of(now.begin(), now.end(), [&old](const std::string &word) {
            return word.find(old) != std::string::npos;
        });
    });
}

} // namespace

RecordFilterModel::RecordFilterModel(RecordListModel *rows, QObject *parent)
    : QAbstractListModel(parent), _rows(rows), _source_count(rows->rowCount())
{
    // Views must drop their indexes before the source changes, so the reset begins here and the
    // filtered list is rebuilt only after the source reset ends.
    connect(_rows, &QAbstractItemModel::modelAboutToBeReset, this,
            &RecordFilterModel::beginResetModel);
    connect(_rows, &QAbstractItemModel::modelReset, this, [this] {
        _source_count = _rows->rowCount();
        if (!_all)
            _shown = _rows->matching_rows(_words, nullptr);
        endResetModel();
    });
    connect(_rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { _before_rows_removed(first, last); });
    connect(_rows, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { _after_rows_removed(first, last); });
    // The panel's model only ever removes rows or starts over; anything else
    // is followed by starting over too.
    const auto start_over = [this] {
        beginResetModel();
        _source_count = _rows->rowCount();
        if (!_all)
            _shown = _rows->matching_rows(_words, nullptr);
        endResetModel();
    };
    connect(_rows, &QAbstractItemModel::rowsInserted, this, start_over);
    connect(_rows, &QAbstractItemModel::rowsMoved, this, start_over);
    connect(_rows, &QAbstractItemModel::layoutChanged, this, start_over);
    connect(_rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &) {
                // A changed source row may sit at any filtered row, so every shown row is
                // reported. With no rows, index(0) would be invalid.
                if (rowCount() > 0)
                    emit dataChanged(index(0), index(rowCount() - 1));
            });
}

void RecordFilterModel::set_search_text(const QString &typed)
{
    std::vector<std::string> words = search_words_utf8(typed);
    if (words == _words)
        return;
    // Computed before _words is replaced, since it compares the old words with the new. When
    // narrower, only the rows shown now are tested again.
    const bool narrower = !_all && narrows(_words, words);
    _words = std::move(words);
    beginResetModel();
    _all = _words.empty();
    if (_all)
        _shown.clear();
    else
        _shown = _rows->matching_rows(_words, narrower ? &_shown : nullptr);
    endResetModel();
}

int RecordFilterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _count();
}

QModelIndex RecordFilterModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= _count())
        return {};
    return createIndex(row, 0);
}

int RecordFilterModel::source_row(int row) const
{
    // Not bounds-checked: `row` must be below rowCount().
    return _all ? row : _shown[std::size_t(row)];
}

QVariant RecordFilterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    return _rows->data(_rows->index(source_row(index.row())), role);
}

void RecordFilterModel::_before_rows_removed(int first, int last)
{
    if (_all) {
        beginRemoveRows({}, first, last);
        return;
    }
    // _shown is ascending, so the two searches find the shown entries whose source rows lie in
    // [first, last]. With _shown {2, 5, 9} and 4..6 removed, the slice is 1..1. With 3..4 removed,
    // it is 1..0, and no signal is sent.
    const auto from = std::lower_bound(_shown.begin(), _shown.end(), first);
    const auto to = std::upper_bound(from, _shown.end(), last);
    _removing_first = int(from - _shown.begin());
    _removing_last = int(to - _shown.begin()) - 1;
    if (_removing_first <= _removing_last)
        beginRemoveRows({}, _removing_first, _removing_last);
}

void RecordFilterModel::_after_rows_removed(int first, int last)
{
    // Kept up to date even while filtering, so a later blank search shows the right count.
    _source_count -= last - first + 1;
    if (_all) {
        endRemoveRows();
        return;
    }
    const int removed = last - first + 1;
    const bool shown = _removing_first <= _removing_last;
    if (shown)
        _shown.erase(_shown.begin() + _removing_first, _shown.begin() + _removing_last + 1);
    // Every entry from _removing_first onward is above `last`, whether or not a slice was erased.
    // Each one moves down by the number removed: {2, 5, 9} with 4..6 removed becomes {2, 6}.
    for (auto it = _shown.begin() + _removing_first; it != _shown.end(); ++it)
        *it -= removed;
    // Ended only if it was begun.
    if (shown)
        endRemoveRows();
}

} // namespace quorvel
