/*
 * Owns the history and bookmark panels and connects them to their stores. A row click becomes
 * open_requested, a row's ✕ removes the address from its store and then from the panel, and Delete
 * All asks for confirmation and then saves an empty list. The toggles refresh a panel from its
 * store just before showing it and hide the other panel. History rows come from a HistoryIndex
 * that the store has at hand or reads in the background. Bookmark rows are rebuilt from the
 * store's records on each refresh.
 */
#include "panels/recordsidebar.h"

#include "core/recordlist.h"
#include "panels/recordpanel.h"
#include "records/recordrows.h"
#include "records/recordstore.h"

#include <QMessageBox>
#include <QSplitter>

namespace quorvel {

RecordSideBar::RecordSideBar(RecordStore &history, RecordStore &bookmarks, QSplitter *splitter)
    : QObject(splitter), _history(history), _bookmarks(bookmarks)
{
    // The panels are created without a parent; addWidget below reparents them into the splitter.
    _history_panel = new RecordPanel(QStringLiteral("  Search History"),
                                     QStringLiteral("Search history\u2026"));
    connect(_history_panel, &RecordPanel::delete_all_requested, this,
            &RecordSideBar::_confirm_delete_all_history);
    connect(_history_panel, &RecordPanel::row_clicked, this, &RecordSideBar::_open_row);
    connect(_history_panel, &RecordPanel::delete_requested, this,
            &RecordSideBar::_delete_history_entry);

    _bookmarks_panel = new RecordPanel(QStringLiteral("  Bookmarks"),
                                       QStringLiteral("Search bookmarks\u2026"));
    connect(_bookmarks_panel, &RecordPanel::delete_all_requested, this,
            &RecordSideBar::_confirm_delete_all_bookmarks);
    // A bookmark row opens the same way a history row does.
    connect(_bookmarks_panel, &RecordPanel::row_clicked, this, &RecordSideBar::_open_row);
    connect(_bookmarks_panel, &RecordPanel::delete_requested, this,
            &RecordSideBar::_delete_bookmark);

    splitter->addWidget(_history_panel);
    splitter->addWidget(_bookmarks_panel);
}

void RecordSideBar::_toggle_history_panel()
{
    // isHidden reflects only the panel's own hidden flag, unlike isVisible, so the toggle works
    // even while the window is not shown.
    const bool visible = !_history_panel->isHidden();
    // Opening refreshes the panel first and hides the other one. Closing just hides this panel and
    // leaves the other as it is.
    if (!visible) {
        _refresh_history_panel();
        _bookmarks_panel->hide();
    }
    _history_panel->setVisible(!visible);
}

void RecordSideBar::_toggle_bookmarks_panel()
{
    const bool visible = !_bookmarks_panel->isHidden();
    if (!visible) {
        _refresh_bookmarks_panel();
        _history_panel->hide();
    }
    _bookmarks_panel->setVisible(!visible);
}

void RecordSideBar::_refresh_history_panel()
{
    if (std::shared_ptr<const HistoryIndex> index = _history.index_at_hand()) {
        _history_panel->set_history(std::move(index));
        return;
    }
    // The file is new to the store (another program changed it, a save
    // failed, the start-up read is not done yet): a long history takes a
    // noticeable time to read and index, so that happens on the writer
    // thread. The panel opens at once with the rows it showed last and
    // takes the file's rows when they arrive.
    _history.read_in_background(this, [this](std::shared_ptr<const HistoryIndex> index) {
        _history_panel->set_history(std::move(index));
    });
}

void RecordSideBar::_refresh_bookmarks_panel()
{
    _bookmarks_panel->set_rows(bookmark_rows(_bookmarks.records()));
}

void RecordSideBar::_open_row(const QString &url)
{
    // Rows without an address report an empty one, and it opens nothing.
    if (url.isEmpty())
        return;
    emit open_requested(url);
}

void RecordSideBar::_delete_history_entry(const QString &url)
{
    // If the store does not report a removal, the whole panel is rebuilt from the store instead of
    // dropping the one row.
    if (_history.remove_url(url))
        _history_panel->remove_rows_of(url);
    else
        _refresh_history_panel();
}

void RecordSideBar::_delete_bookmark(const QString &url)
{
    if (_bookmarks.remove_url(url))
        _bookmarks_panel->remove_rows_of(url);
    else
        _refresh_bookmarks_panel();
}

void RecordSideBar::_confirm_delete_all_history()
{
    const auto answer = QMessageBox::question(
        _history_panel->window(), QStringLiteral("Delete All History"),
        QStringLiteral("Are you sure you want to delete your entire search history?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default button, so Enter, or any answer other than Yes, keeps every record.
    if (answer != QMessageBox::Yes)
        return;
    // The history is emptied through an empty save, then the panel is refreshed so it shows the
    // store's now-empty content.
    _save_history(_history, {});
    _refresh_history_panel();
}

void RecordSideBar::_confirm_delete_all_bookmarks()
{
    const auto answer = QMessageBox::question(
        _bookmarks_panel->window(), QStringLiteral("Delete All Bookmarks"),
        QStringLiteral("Are you sure you want to delete all your bookmarks?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The bookmarks are emptied the same way, and the rows are then rebuilt from the store's
    // records.
    _save_bookmarks(_bookmarks, {});
    _refresh_bookmarks_panel();
}

} // namespace quorvel
