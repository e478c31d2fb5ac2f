// What the toolbar's and the keys' commands do to the window's current
// tab: zoom (with the toolbar's label that shows it), print to PDF,
// developer tools, bookmarking; each reports in the window's status bar.
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMainWindow;

namespace quorvel {

class BrowserTab;
class PrintCommand;
class RecordStore;

class TabCommands final : public QObject
{
    Q_OBJECT
public:
    using CurrentTab = std::function<BrowserTab *()>;

    // A child of `window`, whose status bar it uses; bookmarks go to
    // `bookmarks`, which outlives it.
    TabCommands(QMainWindow *window, CurrentTab current_tab, RecordStore &bookmarks);

    // The toolbar entry that shows the zoom factor; set once, when built.
    void set_zoom_label(QAction *label) { _zoom_label = label; }
    QAction *zoom_label() const { return _zoom_label; }
    void _zoom_in();
    void _zoom_out();
    void _zoom_reset();
    void _update_zoom_label();

    // Results of a tab's prints are reported from now on, also after the
    // tab is gone.
    void watch(BrowserTab *tab);
    void _print_page();
    PrintCommand *printing() const { return _printing; }

    void _toggle_devtools();
    void _bookmark_current_tab();
    void _unbookmark_current_tab();

private:
    void _set_zoom(double factor);
    void _report(const QString &message);

    QMainWindow *const _window;
    const CurrentTab _current_tab;
    RecordStore &_bookmarks;
    PrintCommand *const _printing;
    QAction *_zoom_label = nullptr;
};

} // namespace quorvel
