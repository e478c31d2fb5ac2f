// One side panel of the main window (history or bookmarks): a header with the
// panel's title and "Delete All", and a list with one row per record. The
// panel only shows rows and reports clicks; the window decides what they do.
#pragma once

#include "records/recordrows.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace quorvel {

class RecordPanel final : public QWidget
{
    Q_OBJECT
public:
    // `title` is the header text as shown, leading blanks included.
    explicit RecordPanel(const QString &title, QWidget *parent = nullptr);

    QListWidget *list() const { return _list; }
    QPushButton *delete_all_button() const { return _delete_all; }

    // Replaces every row.
    void set_rows(const QList<RecordRow> &rows);

signals:
    // A row's "✕" button, with the row's address.
    void delete_requested(const QString &url);
    void delete_all_requested();

private:
    void _append_row(const RecordRow &row);

    QLabel *_header = nullptr;
    QPushButton *_delete_all = nullptr;
    QListWidget *_list = nullptr;
};

} // namespace quorvel
