// The rows of one side panel as a list model, so that a view asks only for
// the rows on screen. Deleting an address removes its rows in place; the
// panel is rebuilt only when it is opened.
#pragma once

#include "records/recordrows.h"

#include <QAbstractListModel>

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
    // Removes every row shown under `url`.
    void remove_url(const QString &url);
    const QList<RecordRow> &rows() const { return _rows; }
    // SearchTextRole without the QVariant, for filtering many rows.
    const QString &search_text(int row) const;

private:
    QList<RecordRow> _rows;
    mutable QList<QString> _folded;
};

} // namespace quorvel
