// The rows of a panel that match the words in its search box. A list of its
// own rather than a sort-filter proxy: a new search replaces the list in one
// reset instead of one signal per run of hidden rows, and a search that
// only grows (another letter typed) looks again at the rows it showed.
#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <string>
#include <vector>

namespace quorvel {

class RecordListModel;

class RecordFilterModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit RecordFilterModel(RecordListModel *rows, QObject *parent = nullptr);

    // What the user typed; blank text shows every row.
    void set_search_text(const QString &typed);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Without the base class's checks through two virtual calls: the view
    // asks for every row's index each time it lays the list out.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The row of the panel's model shown at `row`.
    int source_row(int row) const;

private:
    int _count() const { return _all ? _source_count : int(_shown.size()); }
    void _before_rows_removed(int first, int last);
    void _after_rows_removed(int first, int last);

    RecordListModel *_rows = nullptr;
    std::vector<std::string> _words;
    bool _all = true; // no words: every row, without a list
    std::vector<int> _shown; // rows of _rows, ascending
    // _rows->rowCount(), kept here: the view asks for it row by row.
    int _source_count = 0;
    int _removing_first = 0;
    int _removing_last = -1;
};

} // namespace quorvel
