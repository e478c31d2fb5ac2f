// The window's row of tabs and their pages. It owns the tabs: it adds,
// closes, moves and finds them, and wires each tab once, when it is
// adopted. Each tab's text and icon are kept here; of the tabs' own
// signals it passes on the current tab's title, address and icon, so the
// window never listens to a page itself. Load progress is the exception:
// the status bar shows every tab's, the background ones' too. A tab's text
// carries a mark while its page plays sound or is muted; the tab's own
// menu on the row mutes it. A page's own request to print is passed on
// when its tab is in front, a background tab's once it is shown.
#pragma once

#include "browser/browsertab.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QIcon;
class QTabBar;
class QTabWidget;
class QUrl;

namespace quorvel {

class TabWidget final : public QWidget
{
    Q_OBJECT
public:
    // Every adopted tab answers its page's request for a new window with
    // `new_window`.
    explicit TabWidget(BrowserTab::NewWindowHandler new_window, QWidget *parent = nullptr);

    int count() const;
    // Null when there is no tab at `index`.
    BrowserTab *tab_at(int index) const;
    // -1 when `tab` is not in the row.
    int index_of(const BrowserTab *tab) const;
    QList<BrowserTab *> all() const;
    int current_index() const;
    BrowserTab *current_tab() const;
    void set_current(int index);
    void set_current(BrowserTab *tab);
    QString tab_text(int index) const;
    // The real bar, for what only it has: its close buttons.
    QTabBar *tab_bar() const;

    // The one place a tab's signals are connected. Done before the tab's
    // first load: the address it reports while it is pointed there is a
    // visit too.
    void adopt(BrowserTab *tab);
    // Appends an adopted tab with `text` and makes it current; its index.
    int add(BrowserTab *tab, const QString &text);
    // Takes the tab at `index` out of the row and disposes of it.
    void close(int index);

    // A tab's text: its title, shortened, marked when private.
    void update_tab_title(BrowserTab *view, const QString &title);
    void _update_tab_icon(BrowserTab *view, const QIcon &icon);
    // The tab's text again, with the mark for what its page plays now.
    void _update_sound_mark(BrowserTab *view);

signals:
    void current_changed(int index);
    void close_requested(int index);
    void tab_moved();
    // A tab was adopted, its own connections made: what follows it comes
    // after them.
    void tab_added(BrowserTab *tab);
    // What the current tab reports.
    void title_changed(const QString &title);
    void url_changed(const QUrl &url);
    void icon_changed(const QIcon &icon);
    // The address of the link under the pointer in the current tab; empty
    // when the pointer left it.
    void link_hovered(const QString &url);
    // A page asked to be printed (window.print()); its tab is in front.
    void print_requested(BrowserTab *tab);
    // Any tab's.
    void load_progress(int progress);
    // Any tab's title or address changed (after the current tab's own
    // signal above), as a session keeps them.
    void tab_updated();
    // Any tab's new address, after all of the above: a visit.
    void address_changed(BrowserTab *tab, const QUrl &url);
    // A page of `tab` (any tab's) holds back a link to another program.
    void external_link_requested(BrowserTab *tab, const QUrl &url);
    // The page menu's commands, which act on the current tab (the menu's).
    void bookmark_requested();
    void unbookmark_requested();

private:
    // The text without the sound mark, kept with the tab on the row.
    void _set_text(int index, const QString &text);
    void _on_print_requested(BrowserTab *tab);
    void _on_current_changed(int index);
    void _show_tab_menu(const QPoint &pos);

    QTabWidget *const _tabs;
    // Background tabs whose pages asked to print, until they are shown.
    QList<QPointer<BrowserTab>> _waiting_prints;
    const BrowserTab::NewWindowHandler _new_window;
};

} // namespace quorvel
