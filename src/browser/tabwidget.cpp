#include "browser/tabwidget.h"

#include "browser/addressinput.h"

#include <QIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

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
    connect(_tabs, &QTabWidget::tabCloseRequested, this, &TabWidget::close_requested);
    connect(_tabs, &QTabWidget::currentChanged, this, &TabWidget::current_changed);
    connect(_tabs->tabBar(), &QTabBar::tabMoved, this, &TabWidget::tab_moved);
}

int TabWidget::count() const
{
    return _tabs->count();
}

BrowserTab *TabWidget::tab_at(int index) const
{
    return qobject_cast<BrowserTab *>(_tabs->widget(index));
}

int TabWidget::index_of(const BrowserTab *tab) const
{
    return _tabs->indexOf(const_cast<BrowserTab *>(tab));
}

QList<BrowserTab *> TabWidget::all() const
{
    QList<BrowserTab *> tabs;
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
        update_tab_title(tab, title);
        if (tab == current_tab())
            emit title_changed(title);
        emit tab_updated();
    });
    connect(tab, &QWebEngineView::urlChanged, this, [this, tab](const QUrl &url) {
        if (tab == current_tab())
            emit url_changed(url);
        emit tab_updated();
        emit address_changed(tab, url);
    });
    connect(tab, &QWebEngineView::loadProgress, this, &TabWidget::load_progress);
    connect(tab, &QWebEngineView::iconChanged, this, [this, tab](const QIcon &icon) {
        _update_tab_icon(tab, icon);
        if (tab == current_tab())
            emit icon_changed(icon);
    });
    connect(tab, &BrowserTab::bookmark_requested, this, &TabWidget::bookmark_requested);
    connect(tab, &BrowserTab::unbookmark_requested, this, &TabWidget::unbookmark_requested);
    tab->set_new_window_handler(_new_window);
    emit tab_added(tab);
}

int TabWidget::add(BrowserTab *tab, const QString &text)
{
    const int index = _tabs->addTab(tab, text);
    _tabs->setCurrentIndex(index);
    return index;
}

void TabWidget::close(int index)
{
    BrowserTab *tab = tab_at(index);
    if (!tab)
        return;
    _tabs->removeTab(index);
    tab->dispose();
}

void TabWidget::update_tab_title(BrowserTab *view, const QString &title)
{
    const int index = index_of(view);
    if (index < 0)
        return;
    _tabs->setTabText(index, tab_text_for_title(title, view->_is_private));
}

void TabWidget::_update_tab_icon(BrowserTab *view, const QIcon &icon)
{
    const int index = index_of(view);
    if (index < 0 || view->_is_private || icon.isNull())
        return;
    _tabs->setTabIcon(index, icon);
}

} // namespace quorvel
