/*
 * Wraps a QTabWidget of BrowserTabs and turns each tab's signals into this widget's own. Title,
 * address, icon and hovered link are passed on only when they come from the current tab, while
 * `tab_updated` and `address_changed` fire for any tab. `adopt` wires up a tab's signals; `add`
 * only inserts the tab and selects it. Each tab's text is kept twice: the plain text as tab data,
 * and the shown text with the sound mark in front. This lets the mark be redrawn without losing
 * the title. Print requests from tabs out of view wait in `_waiting_prints` until the tab becomes
 * current.
 */
#include "browser/tabwidget.h"

#include "browser/addressinput.h"
#include "browser/soundmark.h"
#include "browser/tabpage.h"
#include "browser/tabrowmenu.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace quorvel {

TabWidget::TabWidget(BrowserTab::NewWindowHandler new_window, QWidget *parent)
    : QWidget(parent), _tabs(new QTabWidget), _new_window(std::move(new_window))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_tabs);
    _tabs->setDocumentMode(true);
    _tabs->setTabsClosable(true);
    // A close request is only passed on; `close(int)` is what removes and disposes of the tab.
    connect(_tabs, &QTabWidget::tabCloseRequested, this, &TabWidget::close_requested);
    connect(_tabs, &QTabWidget::currentChanged, this, &TabWidget::_on_current_changed);
    connect(_tabs->tabBar(), &QTabBar::tabMoved, this, &TabWidget::tab_moved);
    // With a custom policy, a right-click on the row emits its position, which `_show_tab_menu`
    // turns into a tab.
    _tabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_tabs->tabBar(), &QWidget::customContextMenuRequested, this, &TabWidget::_show_tab_menu);
}

int TabWidget::count() const
{
    return _tabs->count();
}

BrowserTab *TabWidget::tab_at(int index) const
{
    // Null for an index out of range, or for a widget that is not a BrowserTab.
    return qobject_cast<BrowserTab *>(_tabs->widget(index));
}

int TabWidget::index_of(const BrowserTab *tab) const
{
    // The cast is needed because `indexOf` takes a non-const pointer; the result is -1 when the
    // tab is not in this widget.
    return _tabs->indexOf(const_cast<BrowserTab *>(tab));
}

QList<BrowserTab *> TabWidget::all() const
{
    QList<BrowserTab *> tabs;
    // Widgets that are not BrowserTabs are skipped, so a list position need not equal a tab index.
    for (int index = 0; index < _tabs->count(); ++index) {
        if (BrowserTab *tab = tab_at(index))
            tabs.append(tab);
    }
    return tabs;
}

int TabWidget::current_index() const
{
    return _tabs->currentIndex();
}

BrowserTab *TabWidget::current_tab() const
{
    return qobject_cast<BrowserTab *>(_tabs->currentWidget());
}

void TabWidget::set_current(int index)
{
    _tabs->setCurrentIndex(index);
}

void TabWidget::set_current(BrowserTab *tab)
{
    _tabs->setCurrentWidget(tab);
}

QString TabWidget::tab_text(int index) const
{
    return _tabs->tabText(index);
}

QTabBar *TabWidget::tab_bar() const
{
    return _tabs->tabBar();
}

void TabWidget::adopt(BrowserTab *tab)
{
    // Each handler is bound to the tab that speaks. The order within a
    // signal is kept: the current tab's address reaches the URL bar before
    // the session hears of it and before it is recorded as a visit (the
    // tab's own AI-page check, connected when it was made, came first).
    connect(tab, &QWebEngineView::titleChanged, this, [this, tab](const QString &title) {
        // Runs for every tab, so tabs out of view keep their row text current.
        update_tab_title(tab, title);
        if (tab == current_tab())
            emit title_changed(title);
        emit tab_updated();
    });
    connect(tab, &QWebEngineView::urlChanged, this, [this, tab](const QUrl &url) {
        if (tab == current_tab())
            emit url_changed(url);
        emit tab_updated();
        // Carries the tab itself, so listeners hear of addresses in background tabs too.
        emit address_changed(tab, url);
    });
    connect(tab, &QWebEngineView::loadProgress, this, &TabWidget::load_progress);
    connect(tab, &QWebEngineView::iconChanged, this, [this, tab](const QIcon &icon) {
        _update_tab_icon(tab, icon);
        if (tab == current_tab())
            emit icon_changed(icon);
    });
    QWebEnginePage *page = tab->page();
    connect(page, &QWebEnginePage::linkHovered, this, [this, tab](const QString &url) {
        if (tab == current_tab())
            emit link_hovered(url);
    });
    // Both signals redraw the mark from the stored plain text.
    connect(page, &QWebEnginePage::recentlyAudibleChanged, this, [this, tab] { _update_sound_mark(tab); });
    connect(page, &QWebEnginePage::audioMutedChanged, this, [this, tab] { _update_sound_mark(tab); });
    // Queued: the print asks where to save in a dialog of its own, which
    // must not run inside the engine's report.
    connect(page, &QWebEnginePage::printRequested, this,
            [this, asking = QPointer<BrowserTab>(tab)] {
                // The call is queued, so the tab may already be deleted by the time this runs.
                if (asking)
                    _on_print_requested(asking);
            },
            Qt::QueuedConnection);
    if (auto *tab_page = qobject_cast<TabPage *>(page))
        connect(tab_page, &TabPage::external_link_requested, this,
                [this, tab](const QUrl &url) { emit external_link_requested(tab, url); });
    connect(tab, &BrowserTab::bookmark_requested, this, &TabWidget::bookmark_requested);
    connect(tab, &BrowserTab::unbookmark_requested, this, &TabWidget::unbookmark_requested);
    // Every tab gets the same handler this widget was built with.
    tab->set_new_window_handler(_new_window);
    emit tab_added(tab);
}

int TabWidget::add(BrowserTab *tab, const QString &text)
{
    const int index = _tabs->addTab(tab, text);
    // Replaces the text given to `addTab`, storing it as tab data and adding the sound mark.
    _set_text(index, text);
    _tabs->setCurrentIndex(index);
    return index;
}

void TabWidget::close(int index)
{
    BrowserTab *tab = tab_at(index);
    if (!tab)
        return;
    // Taken off the row, then dropped from the waiting prints so that a later current change
    // cannot fire for it, before it is disposed of.
    _tabs->removeTab(index);
    _waiting_prints.removeAll(tab);
    tab->dispose();
}

void TabWidget::update_tab_title(BrowserTab *view, const QString &title)
{
    const int index = index_of(view);
    if (index < 0)
        return;
    // A title that arrives after the tab has left the row is ignored.
    _set_text(index, tab_text_for_title(title, view->_is_private));
}

void TabWidget::_set_text(int index, const QString &text)
{
    // For example, a title of "News" on an audible page stores "News" as data and shows the
    // speaker mark followed by " News".
    _tabs->tabBar()->setTabData(index, text);
    const BrowserTab *tab = tab_at(index);
    const QWebEnginePage *page = tab ? tab->page() : nullptr;
    _tabs->setTabText(index, page ? tab_text_with_sound(text, page->recentlyAudible(), page->isAudioMuted())
                                  : text);
}

void TabWidget::_update_sound_mark(BrowserTab *view)
{
    const int index = index_of(view);
    // Rebuilt from the tab data, not from the shown text, so marks never pile up.
    if (index >= 0)
        _set_text(index, _tabs->tabBar()->tabData(index).toString());
}

void TabWidget::_on_print_requested(BrowserTab *tab)
{
    // A tab that is no longer on this row is ignored.
    if (index_of(tab) < 0)
        return;
    if (tab == current_tab()) {
        emit print_requested(tab);
        return;
    }
    // A page out of sight does not get to open a dialog over the one in
    // front; it asks again, once, when the user looks at it.
    if (!_waiting_prints.contains(tab))
        _waiting_prints.append(tab);
}

void TabWidget::_on_current_changed(int index)
{
    emit current_changed(index);
    BrowserTab *tab = tab_at(index);
    _waiting_prints.removeAll(nullptr);
    // A count above zero means the tab had a print waiting; removing it means the user is asked
    // once.
    if (tab && _waiting_prints.removeAll(tab) > 0) {
        const QPointer<BrowserTab> waiting = tab;
        // After the window has taken the change in.
        QTimer::singleShot(0, this, [this, waiting] {
            if (waiting && waiting == current_tab())
                emit print_requested(waiting);
        });
    }
}

void TabWidget::_show_tab_menu(const QPoint &pos)
{
    // `tabAt` gives -1 off any tab, and `tab_at(-1)` is null, so no menu is shown.
    BrowserTab *tab = tab_at(_tabs->tabBar()->tabAt(pos));
    if (!tab)
        return;
    // Parented to this widget but guarded, so a menu destroyed during `exec` is not deleted twice;
    // deleting a null pointer does nothing.
    const QPointer<QMenu> menu = build_tab_row_menu(tab, this);
    menu->exec(_tabs->tabBar()->mapToGlobal(pos));
    delete menu.data();
}

void TabWidget::_update_tab_icon(BrowserTab *view, const QIcon &icon)
{
    const int index = index_of(view);
    // Private tabs and null icons keep the row's current icon; `icon_changed` is still emitted for
    // the current tab.
    if (index < 0 || view->_is_private || icon.isNull())
        return;
    _tabs->setTabIcon(index, icon);
}

} // namespace quorvel
