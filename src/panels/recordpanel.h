// One side panel of the main window (history or bookmarks): a header with the
// panel's title and "Delete All", a search box, and a list with one row per
// record. The panel only shows rows and reports clicks; the window decides
// what they do.
#pragma once

#include "records/historyindex.h"
#include "records/recordrows.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QTimer;

namespace quorvel {

class RecordFilterModel;
class RecordListModel;

class RecordPanel final : public QWidget
{
    Q_OBJECT
public:
    // `title` is the header text as shown, leading blanks included;
    // `search_placeholder` the search box's hint.
    RecordPanel(const QString &title, const QString &search_placeholder, QWidget *parent = nullptr);

    QListView *list() const { return _list; }
    QLineEdit *search_box() const { return _search; }
    QPushButton *delete_all_button() const { return _delete_all; }
    // Every row, matching the search or not.
    RecordListModel *rows() const { return _rows; }
    // The rows on show.
    RecordFilterModel *shown_rows() const { return _shown; }

    // Replaces every row.
    void set_rows(QList<RecordRow> rows);
    // Replaces every row with one per address of the history, newest first.
    void set_history(std::shared_ptr<const HistoryIndex> history);
    // Takes away the rows of one address, leaving the others where they are.
    void remove_rows_of(const QString &url);

signals:
    // A row's "✕" button, with the row's address.
    void delete_requested(const QString &url);
    void delete_all_requested();
    // A click on a row (not on its button), with the row's address.
    void row_clicked(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _apply_search();

    QLabel *_header = nullptr;
    QPushButton *_delete_all = nullptr;
    QLineEdit *_search = nullptr;
    QTimer *_search_delay = nullptr;
    QListView *_list = nullptr;
    RecordListModel *_rows = nullptr;
    RecordFilterModel *_shown = nullptr;
};

} // namespace quorvel
