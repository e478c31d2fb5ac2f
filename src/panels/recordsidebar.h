// The history and bookmark panels beside a window's tabs: at most one shows
// at a time, each filled from its file's records when opened (the history's
// as soon as they are read, when another program changed the file). A click on a
// row asks for its address to be opened; deleting a row takes it from the
// file and the open panel, deleting all rows empties the file (only after
// the user confirms).
#pragma once

#include <QObject>

class QSplitter;

namespace quorvel {

class RecordPanel;
class RecordStore;

class RecordSideBar final : public QObject
{
    Q_OBJECT
public:
    // The two panels, hidden, are appended to `splitter`, history first;
    // the splitter owns them and this. The stores outlive it.
    RecordSideBar(RecordStore &history, RecordStore &bookmarks, QSplitter *splitter);

    RecordPanel *history_panel() const { return _history_panel; }
    RecordPanel *bookmarks_panel() const { return _bookmarks_panel; }

    void _toggle_history_panel();
    void _toggle_bookmarks_panel();
    void _refresh_history_panel();
    void _refresh_bookmarks_panel();

signals:
    void open_requested(const QString &url);

private:
    void _open_row(const QString &url);
    void _delete_history_entry(const QString &url);
    void _delete_bookmark(const QString &url);
    void _confirm_delete_all_history();
    void _confirm_delete_all_bookmarks();

    RecordStore &_history;
    RecordStore &_bookmarks;
    RecordPanel *_history_panel = nullptr;
    RecordPanel *_bookmarks_panel = nullptr;
};

} // namespace quorvel
