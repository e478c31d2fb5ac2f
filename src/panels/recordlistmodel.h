// The rows of one side panel as a list model, so that a view asks only for
// the rows on screen. Deleting an address removes its rows in place; the
// panel is refilled only when it is opened.
//
// The history panel's rows are entries of the history's index, listed by
// id, so filling the panel copies no text; the bookmarks panel's rows are
// held as they are.
#pragma once

#include "records/historyindex.h"
#include "records/recordrows.h"

#include <QAbstractListModel>

#include <memory>
#include <vector>

namespace quorvel {

class RecordListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        // The row's address, also under Qt::UserRole as the rows always had it.
        UrlRole = Qt::UserRole,
        TitleRole,
        // record_row_html(): what the row shows.
        HtmlRole,
        // Title and address folded for matching (see fold_for_search).
        SearchTextRole,
    };

    explicit RecordListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void set_rows(QList<RecordRow> rows);
    // One row per living entry of `history`, newest visit first.
    void set_history(std::shared_ptr<const HistoryIndex> history);
    // Removes every row shown under `url`.
    void remove_url(const QString &url);

    RecordRow row(int row) const;
    // SearchTextRole without the QVariant, for filtering many rows.
    QString search_text(int row) const;

    // The rows, ascending, among `candidates` (all rows when null) whose
    // folded title and address hold every word (UTF-8, folded).
    std::vector<int> matching_rows(const std::vector<std::string> &words,
                                   const std::vector<int> *candidates) const;

private:
    QList<RecordRow> _rows;
    mutable QList<QString> _folded;
    std::shared_ptr<const HistoryIndex> _history;
    std::vector<int> _ids; // with _history: the entry of each row
};

} // namespace quorvel
