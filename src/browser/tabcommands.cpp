/*
 * Carries out the window's tab commands on whichever tab `_current_tab` returns at the moment of
 * each call, so no tab is held between calls. Zoom passes the tab's factor through `zoomed_in` or
 * `zoomed_out`, sets it, then refreshes the toolbar label. Printing goes through the single
 * PrintCommand made in the constructor. Bookmarks are read from and written back to the shared
 * RecordStore, and each success shows briefly in the status bar.
 */
#include "browser/tabcommands.h"

#include "browser/browsertab.h"
#include "browser/addressinput.h"
#include "browser/printcommand.h"
#include "browser/zoom.h"
#include "core/recordlist.h"
#include "records/recordstore.h"

#include <QAction>
#include <QMainWindow>
#include <QStatusBar>

namespace quorvel {

TabCommands::TabCommands(QMainWindow *window, CurrentTab current_tab, RecordStore &bookmarks)
    : QObject(window), _window(window), _current_tab(std::move(current_tab)), _bookmarks(bookmarks),
      _printing(new PrintCommand(window))
{
}

void TabCommands::_zoom_in()
{
    _set_zoom(zoomed_in(_current_tab()->zoomFactor()));
}

void TabCommands::_zoom_out()
{
    _set_zoom(zoomed_out(_current_tab()->zoomFactor()));
}

void TabCommands::_zoom_reset()
{
    _set_zoom(1.0);
}

void TabCommands::_set_zoom(double factor)
{
    _current_tab()->setZoomFactor(factor);
    // After the factor is set, so the label shows the new value and not the old one.
    _update_zoom_label();
}

void TabCommands::_update_zoom_label()
{
    // The label is null until `set_zoom_label` is called, and there may be no current tab; either
    // case leaves the label unchanged.
    if (BrowserTab *tab = _current_tab(); tab && _zoom_label)
        _zoom_label->setText(zoom_label_text(tab->zoomFactor()));
}

void TabCommands::watch(BrowserTab *tab)
{
    // The queue, not the tab: a tab closed mid-print still has its results
    // reported.
    _printing->watch(tab->print_queue());
}

void TabCommands::_print_page()
{
    _printing->print(_current_tab());
}

void TabCommands::_toggle_devtools()
{
    _current_tab()->_toggle_devtools();
}

void TabCommands::_bookmark_current_tab()
{
    BrowserTab *tab = _current_tab();
    const QString url = tab->url().toString();
    const QString title = tab->title();
    // A placeholder address is skipped without any status message.
    if (is_placeholder_address(url))
        return;
    if (_add_bookmark(_bookmarks, url, title))
        _report(QStringLiteral("Bookmarked: ") + title);
}

void TabCommands::_unbookmark_current_tab()
{
    const QString url = _current_tab()->url().toString();
    // The list is rebuilt without every record for this URL, so duplicates all go. If none
    // matched, the unchanged list is still saved, and "Bookmark removed" is shown whenever that
    // save succeeds.
    RecordList kept;
    for (auto &bookmark : _load_bookmarks(_bookmarks)) {
        if (!record_has_url(bookmark, url))
            kept.push_back(std::move(bookmark));
    }
    if (_save_bookmarks(_bookmarks, kept))
        _report(QStringLiteral("Bookmark removed"));
}

void TabCommands::_report(const QString &message)
{
    // The message clears itself after 3000 ms, or sooner if another message replaces it.
    _window->statusBar()->showMessage(message, 3000);
}

} // namespace quorvel
