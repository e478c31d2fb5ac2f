#include "browser/browser.h"

#include "browser/addressinput.h"
#include "browser/backgroundtabs.h"
#include "browser/browsertab.h"
#include "browser/findbar.h"
#include "browser/launchaddress.h"
#include "browser/linkstatus.h"
#include "browser/opensettings.h"
#include "browser/printcommand.h"
#include "browser/tabcommands.h"
#include "browser/tabsettings.h"
#include "browser/tabwidget.h"
#include "browser/urlsuggestionpopup.h"
#include "browser/visitrecorder.h"
#include "browser/windowsearch.h"
#include "core/localfileguard.h"
#include "downloads/downloadmanager.h"
#include "panels/recordsidebar.h"
#include "profile/profilecontext.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineProfile>

namespace quorvel {

Browser::Browser(ProfileContext &context, const QString &search_engine, const QString &experience,
                 bool disable_ai, bool block_promos, const QString &custom_url,
                 QWebEngineProfile *profile, bool enable_history, bool open_home_tab)
    : _context(context), _hand_off([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setWindowTitle(QStringLiteral("Quorvel"));
    resize(1200, 800);
    this->experience = experience;
    this->block_promos = block_promos;
    this->profile = profile;
    this->enable_history = enable_history;
    // A long history is read away from the window while it starts.
    if (enable_history)
        _context.history().preload();
    _search = window_search(search_engine, custom_url, disable_ai, experience, _context.logo());

    _tabs = new TabWidget([this](BrowserTab *opener) { return _add_tab_for_opener(opener); });
    _background_tabs = std::make_unique<BackgroundTabs>(_tabs);
    connect(_tabs, &TabWidget::close_requested, this, &Browser::close_tab);
    connect(_tabs, &TabWidget::current_changed, this, &Browser::on_tab_changed);
    connect(_tabs, &TabWidget::tab_moved, this, &Browser::session_changed);
    connect(_tabs, &TabWidget::url_changed, this, &Browser::update_url_bar);
    connect(_tabs, &TabWidget::tab_updated, this, &Browser::session_changed);
    connect(_tabs, &TabWidget::load_progress, this, &Browser::_on_load_progress);
    connect(_tabs, &TabWidget::external_link_requested, this, &Browser::_ask_external_link);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(_tabs);
    _side_bar = new RecordSideBar(_context.history(), _context.bookmarks(), splitter);
    connect(_side_bar, &RecordSideBar::open_requested, this, &Browser::_open_address);
    // Heard once the operation that met the trouble has finished, so its
    // own message ("Bookmarked: …") does not replace this one, and long
    // enough to read where the old file went.
    connect(&_context.file_problems(), &FileProblems::problem, this, [this](const QString &message) {
        QTimer::singleShot(0, this, [this, message] { statusBar()->showMessage(message, 10000); });
    });
    splitter->setHandleWidth(0);
    splitter->setChildrenCollapsible(false);
    _visits = new VisitRecorder(_context.history(), this);
    if (enable_history)
        _visits->follow(_tabs);
    _commands = new TabCommands(this, [this] { return current_view(); }, _context.bookmarks());
    connect(_tabs, &TabWidget::tab_added, _commands, &TabCommands::watch);
    // The menu's commands act on the current tab, which the menu's is.
    connect(_tabs, &TabWidget::bookmark_requested, _commands, &TabCommands::_bookmark_current_tab);
    connect(_tabs, &TabWidget::unbookmark_requested, _commands, &TabCommands::_unbookmark_current_tab);

    _find_bar = new FindBar([this] { return static_cast<QWebEngineView *>(current_view()); });

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_find_bar);
    layout->addWidget(splitter);
    setCentralWidget(central);
    setStatusBar(new QStatusBar);
    auto *link_status = new LinkStatus(statusBar());
    connect(_tabs, &TabWidget::link_hovered, link_status, &LinkStatus::show_link);
    connect(_tabs, &TabWidget::current_changed, link_status, &LinkStatus::clear);
    connect(_tabs, &TabWidget::print_requested, _commands,
            [this](BrowserTab *tab) { _commands->printing()->print(tab); });

    _build_commands();
    if (open_home_tab)
        add_tab();
}

Browser::~Browser() = default;

TabSettings Browser::_tab_settings() const
{
    return {experience, _search.scripts, block_promos};
}

// Every command the window offers, with its toolbar entry (none: keys
// only) and its keys, in toolbar order.
void Browser::_build_commands()
{
    struct Command
    {
        const char *text;
        const char *tip;
        QStringList keys;
        std::function<void()> run;
        QAction **keep = nullptr; // where the toolbar entry is wanted later
        bool offered = true;
    };
    // The current tab, for a command that moves it (back, forward,
    // reload): text left in the URL bar gives way to where the tab goes.
    const auto tab = [this] {
        _url_bar->setModified(false);
        return current_view();
    };
    QAction *new_tab = nullptr;
    QAction *zoom_label = nullptr;
    const QList<Command> commands = {
        {"\u2190", "Back (Alt+Left)", {"Alt+Left"}, [tab] { tab()->back(); }},
        {"\u2192", "Forward (Alt+Right)", {"Alt+Right"}, [tab] { tab()->forward(); }},
        {"\u27F3", "Reload (Ctrl+R / F5)", {"Ctrl+R", "F5"}, [tab] { tab()->reload(); }},
        {"\u2302", "Home", {}, [this] { go_home(); }},
        {"+", "New Tab (Ctrl+T)", {"Ctrl+T"}, [this] { add_tab(); }, &new_tab},
        {"\U0001F512\uFE0E", "New Private Tab (Ctrl+Shift+N)", {"Ctrl+Shift+N"},
         [this] { _add_private_tab(); }},
        {"\u2212", "Zoom Out (Ctrl+-)", {"Ctrl+-"}, [this] { _commands->_zoom_out(); }},
        {"100%", "Reset Zoom (Ctrl+0)", {"Ctrl+0"}, [this] { _commands->_zoom_reset(); }, &zoom_label},
        {"+\u200A", "Zoom In (Ctrl+=)", {"Ctrl+=", "Ctrl++"}, [this] { _commands->_zoom_in(); }},
        {"\u29D6", "Search History (Ctrl+H)", {"Ctrl+H"},
         [this] { _side_bar->_toggle_history_panel(); }, nullptr, enable_history},
        {"\u2606", "Bookmarks (Ctrl+B)", {"Ctrl+B"}, [this] { _side_bar->_toggle_bookmarks_panel(); }},
        {"\u2699", "Settings", {}, [this] { _open_settings(this, _context); }},
        {nullptr, nullptr, {"Ctrl+W"}, [this] { _close_current_tab(); }},
        // The whole address is selected, so that what is typed replaces it.
        {nullptr, nullptr, {"Ctrl+L"}, [this] {
             _url_bar->setFocus(Qt::ShortcutFocusReason);
             _url_bar->selectAll();
         }},
        {nullptr, nullptr, {"F11"}, [this] { _toggle_fullscreen(); }},
        {nullptr, nullptr, {"Ctrl+Shift+T"}, [this] { _reopen_closed_tab(); }},
        {nullptr, nullptr, {"Ctrl+Tab"}, [this] { _step_tab(1); }},
        {nullptr, nullptr, {"Ctrl+Shift+Tab"}, [this] { _step_tab(-1); }},
        {nullptr, nullptr, {"F12"}, [this] { _commands->_toggle_devtools(); }},
        {nullptr, nullptr, {"Ctrl+F"}, [this] { _find_bar->_open_find(); }},
        {nullptr, nullptr, {"Escape"}, [this] { _find_bar->_close_find(); }},
        {nullptr, nullptr, {"Ctrl+P"}, [this] { _commands->_print_page(); }},
    };

    auto *toolbar = new QToolBar(QStringLiteral("Navigation"));
    toolbar->setMovable(false);
    for (const Command &command : commands) {
        if (!command.offered)
            continue;
        for (const QString &keys : command.keys)
            connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this, command.run);
        if (!command.text)
            continue;
        auto *action = new QAction(QString::fromUtf8(command.text), this);
        action->setToolTip(QString::fromUtf8(command.tip));
        connect(action, &QAction::triggered, this, command.run);
        toolbar->addAction(action);
        if (command.keep)
            *command.keep = action;
    }

    _url_bar = new QLineEdit;
    _url_bar->setPlaceholderText(QString::fromUtf8("Enter URL\u2026"));
    connect(_url_bar, &QLineEdit::returnPressed, this, &Browser::navigate_to_url);
    // With history switched off the history file is not read at all.
    new UrlSuggestionPopup(_url_bar, _context.history(), _context.bookmarks(), [this] {
        const BrowserTab *tab = current_view();
        return enable_history && tab && !tab->_is_private;
    });
    toolbar->insertWidget(new_tab, _url_bar); // between Home and New Tab
    _commands->set_zoom_label(zoom_label);
    addToolBar(Qt::TopToolBarArea, toolbar);
}

void Browser::_step_tab(int step)
{
    const int count = _tabs->count();
    _tabs->set_current(((_tabs->current_index() + step) % count + count) % count);
}

// ---- Tabs ------------------------------------------------------------------

BrowserTab *Browser::add_tab(const QUrl &url, bool skip_home)
{
    auto *tab = new BrowserTab(_tab_settings(), profile, &_context, this);
    connect(tab, &BrowserTab::home_requested, this, [this, tab] { _load_home(tab); });
    // Adopted before the first load: the view reports the address it is
    // pointed at while it is pointed there, and that is a visit too.
    _tabs->adopt(tab);
    if (!url.isEmpty())
        tab->setUrl(url);
    else if (!skip_home)
        _load_home(tab);
    _tabs->add(tab, QStringLiteral("New Tab"));
    emit session_changed();
    return tab;
}

void Browser::_add_private_tab()
{
    _open_private_tab(_new_private_profile(), QUrl(_search.home_url));
}

QWebEngineProfile *Browser::_new_private_profile()
{
    // A profile without a storage name is off the record; one per tab, so
    // no two private tabs share cookies. The window owns it, so it outlives
    // the tab's page.
    auto *private_profile = new QWebEngineProfile(this);
    guard_local_files(private_profile);
    if (DownloadManager *downloads = _context.downloads())
        downloads->handle_downloads_of(private_profile);
    return private_profile;
}

BrowserTab *Browser::_open_private_tab(QWebEngineProfile *private_profile, const QUrl &url)
{
    auto *tab = new BrowserTab(_tab_settings(), private_profile, &_context, this);
    tab->_is_private = true;
    connect(tab, &BrowserTab::home_requested, tab,
            [tab, home = QUrl(_search.home_url)] { tab->setUrl(home); });
    if (!url.isEmpty())
        tab->setUrl(url);
    _tabs->adopt(tab);
    _tabs->add(tab, QString::fromUtf8("\U0001F512 Private Tab"));
    return tab;
}

BrowserTab *Browser::_add_tab_for_opener(BrowserTab *opener)
{
    // The web engine only hands a page's new window to a page of the same
    // profile: a private page's window opens as a private tab beside it, so
    // it loads at all and nothing of it reaches the named profile.
    if (opener && opener->_is_private)
        return _open_private_tab(opener->page()->profile(), QUrl());
    return add_tab(QUrl(), /*skip_home=*/true);
}

void Browser::close_tab(int index)
{
    if (_tabs->count() <= 1) {
        close();
        return;
    }
    BrowserTab *tab = _tabs->tab_at(index);
    if (!tab)
        return;
    const QUrl url = tab->address();
    if (url.isValid() && !is_placeholder_address(url.toString()))
        _closed_tabs.push(url, tab->_is_private ? tab->page()->profile() : nullptr);
    _tabs->close(index);
    emit session_changed();
}

void Browser::_close_current_tab()
{
    close_tab(_tabs->current_index());
}

void Browser::_reopen_closed_tab()
{
    const ClosedTab closed = _closed_tabs.take_last();
    if (closed.address.isEmpty())
        return;
    // A private tab's address stays off the record: back on its own
    // profile, never on the named one (whose storage, cache and session
    // file would keep it).
    if (closed.was_private)
        _open_private_tab(closed.private_profile ? closed.private_profile.data()
                                                 : _new_private_profile(),
                          closed.address);
    else
        add_tab(closed.address);
}

void Browser::set_closed_tabs(const QList<QUrl> &closed)
{
    _closed_tabs.replace(closed);
    emit session_changed();
}

void Browser::open_addresses(const QStringList &targets)
{
    BrowserTab *last = nullptr;
    for (const QString &target : targets) {
        const QString address =
            address_for_launch_target(target, _search.search_url, QDir::homePath());
        if (!address.isEmpty())
            last = add_tab(QUrl(address));
    }
    if (!last && (targets.isEmpty() || _tabs->count() == 0))
        add_tab();
    // Back to the size it had before it was minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void Browser::show_bar(QWidget *bar)
{
    if (auto *layout = qobject_cast<QVBoxLayout *>(centralWidget()->layout()))
        layout->insertWidget(0, bar);
}

void Browser::_ask_external_link(BrowserTab *tab, const QUrl &url)
{
    // One question at a time: the page's further links wait for the
    // answer, and are dropped (the user can click again).
    for (auto *bar : centralWidget()->findChildren<ExternalLinkBar *>())
        if (bar->tab() == tab && !bar->answered())
            return;
    show_bar(new ExternalLinkBar(tab, url, _hand_off));
}

BrowserTab *Browser::current_view() const
{
    return _tabs->current_tab();
}

void Browser::navigate_to_url()
{
    const QString address =
        address_for_input(_url_bar->text(), _search.search_url, QDir::homePath());
    if (address.isEmpty())
        return;
    // Sent: from now on the bar shows where the tab goes.
    _url_bar->setModified(false);
    current_view()->setUrl(QUrl(address));
}

void Browser::go_home()
{
    _url_bar->setModified(false);
    _load_home(current_view());
}

void Browser::_load_home(BrowserTab *view)
{
    if (experience == QLatin1String("quorvel"))
        view->setHtml(_search.home_html, QUrl(QStringLiteral("about:home")));
    else
        view->setUrl(QUrl(_search.home_url));
}

void Browser::on_tab_changed(int index)
{
    if (BrowserTab *tab = _tabs->tab_at(index)) {
        _url_bar->setText(tab->url().toString());
        _commands->_update_zoom_label();
        tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
        tab->load_deferred();
    }
    _background_tabs->_background_pass(index);
    emit session_changed();
}

void Browser::update_url_bar(const QUrl &qurl)
{
    // Text the user is typing stays: a page still loading (a slow home
    // page, its error page) reports its address when it gets an answer,
    // which must not put the address under the user's fingers.
    if (_url_bar->hasFocus() && _url_bar->isModified())
        return;
    _url_bar->setText(qurl.toString());
}

void Browser::_on_load_progress(int progress)
{
    if (progress < 100)
        statusBar()->showMessage(QString::fromUtf8("Loading\u2026 %1%").arg(progress));
    else
        statusBar()->clearMessage();
}

void Browser::_open_address(const QString &url)
{
    _url_bar->setText(url);
    navigate_to_url();
}

void Browser::_toggle_fullscreen()
{
    if (isFullScreen())
        showMaximized();
    else
        showFullScreen();
}

void Browser::finish_printing(int timeout_ms)
{
    _commands->printing()->finish(timeout_ms);
}

void Browser::show_notice(const QString &text)
{
    auto *notice = new QLabel(text);
    statusBar()->addWidget(notice, 1);
    QTimer::singleShot(NOTICE_SHOWN_MS, notice, &QObject::deleteLater);
}

void Browser::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (_background_tabs && event->type() == QEvent::WindowStateChange)
        _background_tabs->_window_state_changed(windowState() & Qt::WindowMinimized);
}

} // namespace quorvel
