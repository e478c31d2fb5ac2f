#include "browser/browser.h"

#include "core/datalocations.h"
#include "settings/settingsdialog.h"
#include "settings/settingsfile.h"
#include "browser/addressinput.h"
#include "browser/backgroundrule.h"
#include "browser/browsertab.h"
#include "browser/tabsettings.h"
#include "browser/pdfexport.h"
#include "browser/sitelists.h"
#include "browser/zoom.h"
#include "search/homepage.h"
#include "search/pagescripts.h"
#include "search/scriptpolicy.h"
#include "search/searchengines.h"
#include "records/recordfileevents.h"
#include "records/recordfiles.h"
#include "records/recordpanel.h"
#include "records/recordrows.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineProfile>

namespace quorvel {

Browser::Browser(const QString &search_engine, const QString &experience, bool disable_ai,
                 bool block_promos, const QString &custom_url, QWebEngineProfile *profile,
                 bool enable_history, DownloadManager *downloads)
    : _downloads(downloads)
{
    setWindowTitle(QStringLiteral("Quorvel"));
    resize(1200, 800);
    this->experience = experience;
    this->block_promos = block_promos;
    this->profile = profile;
    this->enable_history = enable_history;

    // Start-up only builds a window for a record it could resolve; should
    // one slip through, the window still works with Google Search.
    const std::optional<ResolvedEngine> engine = resolve_engine(search_engine, custom_url);
    const ResolvedEngine resolved =
        engine.value_or(*resolve_engine(GOOGLE_SEARCH, QString()));
    search_url = resolved.search_url;
    home_url = resolved.home_url;

    // The scripts follow the engine the window really uses.
    const ScriptFields scripts =
        derive_script_fields(engine ? search_engine : GOOGLE_SEARCH, custom_url, disable_ai);
    logo_js = scripts.logo_js;
    search_results_logo_js = scripts.search_results_logo_js;
    disable_ai_js = scripts.disable_ai_js;

    if (experience == QLatin1String("quorvel")) {
        QFile logo(data_locations().LOGO_PATH);
        const QByteArray logo_bytes = logo.open(QIODevice::ReadOnly) ? logo.readAll() : QByteArray();
        // A custom engine has no name of its own: its address's host says
        // more to the user than the internal marker would.
        QString engine_name = search_engine;
        if (resolved.custom) {
            const QString host = QUrl(custom_url).host();
            engine_name = host.isEmpty() ? custom_url : host;
        }
        home_html = build_home_html(search_url, QString::fromLatin1(logo_bytes.toBase64()),
                                    engine_name);
    }

    tabs = new QTabWidget;
    tabs->setDocumentMode(true);
    tabs->setTabsClosable(true);
    connect(tabs, &QTabWidget::tabCloseRequested, this, &Browser::close_tab);
    connect(tabs, &QTabWidget::currentChanged, this, &Browser::on_tab_changed);

    _build_side_panels();

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(tabs);
    splitter->addWidget(_history_panel);
    splitter->addWidget(_bookmarks_panel);
    splitter->setHandleWidth(0);
    splitter->setChildrenCollapsible(false);

    _build_toolbar();
    _build_find_bar();

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_find_bar);
    layout->addWidget(splitter);
    setCentralWidget(central);
    setStatusBar(new QStatusBar);

    _closed_tabs.clear();
    _make_shortcuts();
    add_tab();
}

Browser::~Browser() = default;

TabSettings Browser::_tab_settings() const
{
    return {experience, {logo_js, search_results_logo_js, disable_ai_js}, block_promos};
}

void Browser::_build_toolbar()
{
    auto *toolbar = new QToolBar(QStringLiteral("Navigation"));
    toolbar->setMovable(false);
    auto add = [this, toolbar](const QString &text, const QString &tip, auto slot) {
        auto *action = new QAction(text, this);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        toolbar->addAction(action);
        return action;
    };
    add(QString::fromUtf8("\u2190"), QStringLiteral("Back (Alt+Left)"),
        [this] { current_view()->back(); });
    add(QString::fromUtf8("\u2192"), QStringLiteral("Forward (Alt+Right)"),
        [this] { current_view()->forward(); });
    add(QString::fromUtf8("\u27F3"), QStringLiteral("Reload (Ctrl+R / F5)"),
        [this] { current_view()->reload(); });
    add(QString::fromUtf8("\u2302"), QStringLiteral("Home"), [this] { go_home(); });

    url_bar = new QLineEdit;
    url_bar->setPlaceholderText(QString::fromUtf8("Enter URL\u2026"));
    connect(url_bar, &QLineEdit::returnPressed, this, &Browser::navigate_to_url);
    toolbar->addWidget(url_bar);

    add(QStringLiteral("+"), QStringLiteral("New Tab (Ctrl+T)"), [this] { add_tab(); });
    add(QString::fromUtf8("\U0001F512\uFE0E"), QStringLiteral("New Private Tab (Ctrl+Shift+N)"),
        [this] { _add_private_tab(); });
    add(QString::fromUtf8("\u2212"), QStringLiteral("Zoom Out (Ctrl+-)"), [this] { _zoom_out(); });
    zoom_label = add(QStringLiteral("100%"), QStringLiteral("Reset Zoom (Ctrl+0)"),
                     [this] { _zoom_reset(); });
    add(QString::fromUtf8("+\u200A"), QStringLiteral("Zoom In (Ctrl+=)"), [this] { _zoom_in(); });
    if (enable_history)
        add(QString::fromUtf8("\u29D6"), QStringLiteral("Search History (Ctrl+H)"),
            [this] { _toggle_history_panel(); });
    add(QString::fromUtf8("\u2606"), QStringLiteral("Bookmarks (Ctrl+B)"),
        [this] { _toggle_bookmarks_panel(); });
    add(QString::fromUtf8("\u2699"), QStringLiteral("Settings"), [this] { _open_settings(); });
    addToolBar(Qt::TopToolBarArea, toolbar);
}

void Browser::_make_shortcuts()
{
    auto bind = [this](const char *keys, auto slot) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    bind("Ctrl+T", [this] { add_tab(); });
    bind("Ctrl+W", [this] { _close_current_tab(); });
    bind("Ctrl+L", [this] { url_bar->setFocus(); });
    bind("Ctrl+R", [this] { current_view()->reload(); });
    bind("F5", [this] { current_view()->reload(); });
    bind("F11", [this] { _toggle_fullscreen(); });
    bind("Ctrl+Shift+T", [this] { _reopen_closed_tab(); });
    bind("Alt+Left", [this] { current_view()->back(); });
    bind("Alt+Right", [this] { current_view()->forward(); });
    bind("Ctrl+Tab", [this] {
        tabs->setCurrentIndex((tabs->currentIndex() + 1) % tabs->count());
    });
    bind("Ctrl+Shift+Tab", [this] {
        const int count = tabs->count();
        tabs->setCurrentIndex(((tabs->currentIndex() - 1) % count + count) % count);
    });
    bind("Ctrl+Shift+N", [this] { _add_private_tab(); });
    bind("F12", [this] { _toggle_devtools(); });
    bind("Ctrl+=", [this] { _zoom_in(); });
    bind("Ctrl++", [this] { _zoom_in(); });
    bind("Ctrl+-", [this] { _zoom_out(); });
    bind("Ctrl+0", [this] { _zoom_reset(); });
    if (enable_history)
        bind("Ctrl+H", [this] { _toggle_history_panel(); });
    bind("Ctrl+B", [this] { _toggle_bookmarks_panel(); });
    bind("Ctrl+F", [this] { _open_find(); });
    bind("Escape", [this] { _close_find(); });
    bind("Ctrl+P", [this] { _print_page(); });
}

// ---- Tabs ------------------------------------------------------------------

void Browser::_connect_tab(BrowserTab *tab)
{
    connect(tab, &QWebEngineView::titleChanged, this,
            [this, tab](const QString &title) { update_tab_title(tab, title); });
    connect(tab, &QWebEngineView::urlChanged, this,
            [this, tab](const QUrl &url) { update_url_bar(tab, url); });
    connect(tab, &QWebEngineView::loadProgress, this, &Browser::_on_load_progress);
    connect(tab, &QWebEngineView::iconChanged, this,
            [this, tab](const QIcon &icon) { _update_tab_icon(tab, icon); });
}

BrowserTab *Browser::add_tab(const QUrl &url, bool skip_home)
{
    auto *tab = new BrowserTab(_tab_settings(), profile, _downloads, this);
    if (!url.isEmpty())
        tab->setUrl(url);
    else if (!skip_home)
        _load_home(tab);
    _connect_tab(tab);
    if (enable_history)
        connect(tab, &QWebEngineView::urlChanged, this,
                [this, tab](const QUrl &url) { _record_history(tab, url); });
    const int index = tabs->addTab(tab, QStringLiteral("New Tab"));
    tabs->setCurrentIndex(index);
    return tab;
}

void Browser::_add_private_tab()
{
    // A profile without a storage name is off the record; one per tab, so
    // no two private tabs share cookies. The window owns it, so it outlives
    // the tab's page.
    _open_private_tab(new QWebEngineProfile(this), QUrl(home_url));
}

BrowserTab *Browser::_open_private_tab(QWebEngineProfile *private_profile, const QUrl &url)
{
    auto *tab = new BrowserTab(_tab_settings(), private_profile, _downloads, this);
    tab->_is_private = true;
    if (!url.isEmpty())
        tab->setUrl(url);
    _connect_tab(tab);
    const int index = tabs->addTab(tab, QString::fromUtf8("\U0001F512 Private Tab"));
    tabs->setCurrentIndex(index);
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
    if (tabs->count() <= 1) {
        close();
        return;
    }
    auto *tab = qobject_cast<BrowserTab *>(tabs->widget(index));
    if (!tab)
        return;
    const QUrl url = tab->url();
    if (url.isValid() && !is_placeholder_address(url.toString()))
        _closed_tabs.append(url);
    tabs->removeTab(index);
    tab->deleteLater();
}

void Browser::_close_current_tab()
{
    close_tab(tabs->currentIndex());
}

void Browser::_reopen_closed_tab()
{
    if (_closed_tabs.isEmpty())
        return;
    add_tab(_closed_tabs.takeLast());
}

BrowserTab *Browser::current_view() const
{
    return qobject_cast<BrowserTab *>(tabs->currentWidget());
}

void Browser::navigate_to_url()
{
    const QString address = address_for_input(url_bar->text(), search_url);
    if (address.isEmpty())
        return;
    current_view()->setUrl(QUrl(address));
}

void Browser::go_home()
{
    _load_home(current_view());
}

void Browser::_load_home(BrowserTab *view)
{
    if (experience == QLatin1String("quorvel"))
        view->setHtml(home_html, QUrl(QStringLiteral("about:home")));
    else
        view->setUrl(QUrl(home_url));
}

void Browser::on_tab_changed(int index)
{
    if (auto *tab = qobject_cast<BrowserTab *>(tabs->widget(index))) {
        url_bar->setText(tab->url().toString());
        setWindowTitle(QStringLiteral("Quorvel"));
        _update_zoom_label();
        tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    }
    _background_pass(index);
}

void Browser::update_tab_title(BrowserTab *view, const QString &title)
{
    const int index = tabs->indexOf(view);
    if (index < 0)
        return;
    tabs->setTabText(index, tab_text_for_title(title, view->_is_private));
    if (view == current_view())
        setWindowTitle(QStringLiteral("Quorvel"));
}

void Browser::_update_tab_icon(BrowserTab *view, const QIcon &icon)
{
    const int index = tabs->indexOf(view);
    if (index < 0 || view->_is_private || icon.isNull())
        return;
    tabs->setTabIcon(index, icon);
}

void Browser::update_url_bar(BrowserTab *view, const QUrl &qurl)
{
    if (view == current_view())
        url_bar->setText(qurl.toString());
}

void Browser::_on_load_progress(int progress)
{
    if (progress < 100)
        statusBar()->showMessage(QString::fromUtf8("Loading\u2026 %1%").arg(progress));
    else
        statusBar()->clearMessage();
}

// ---- Page tools --------------------------------------------------------------

void Browser::_build_find_bar()
{
    _find_bar = new QWidget;
    _find_bar->hide();
    // No selector: the colours reach the bar's children too.
    _find_bar->setStyleSheet(QStringLiteral("background: #2d2d2d; border-bottom: 1px solid #555;"));
    auto *layout = new QHBoxLayout(_find_bar);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(6);

    _find_input = new QLineEdit;
    _find_input->setPlaceholderText(QString::fromUtf8("Find in page\u2026"));
    _find_input->setFixedWidth(250);
    _find_input->setStyleSheet(QStringLiteral("padding: 3px 8px;"));
    connect(_find_input, &QLineEdit::textChanged, this, &Browser::_find_text);
    connect(_find_input, &QLineEdit::returnPressed, this, &Browser::_find_next);
    layout->addWidget(_find_input);

    auto add_button = [this, layout](const char *glyph, const QString &tip, void (Browser::*slot)()) {
        auto *button = new QPushButton(QString::fromUtf8(glyph));
        button->setFixedSize(28, 28);
        if (!tip.isEmpty())
            button->setToolTip(tip);
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button);
        return button;
    };
    add_button("\u25B2", QStringLiteral("Previous (Shift+Enter)"), &Browser::_find_prev);
    add_button("\u25BC", QStringLiteral("Next (Enter)"), &Browser::_find_next);
    add_button("\u2715", QString(), &Browser::_close_find)
        ->setStyleSheet(QStringLiteral("border: none; color: #999;"));
    layout->addStretch();
}

void Browser::_open_find()
{
    _find_bar->show();
    _find_input->setFocus();
    _find_input->selectAll();
}

void Browser::_close_find()
{
    _find_bar->hide();
    // Also when the bar was hidden already: the empty search is what clears
    // the tab's highlighting.
    current_view()->findText(QString());
}

void Browser::_find_text(const QString &text)
{
    current_view()->findText(text);
}

void Browser::_find_next()
{
    current_view()->findText(_find_input->text());
}

void Browser::_find_prev()
{
    current_view()->findText(_find_input->text(), QWebEnginePage::FindBackward);
}

void Browser::_zoom_in()
{
    BrowserTab *tab = current_view();
    tab->setZoomFactor(zoomed_in(tab->zoomFactor()));
    _update_zoom_label();
}

void Browser::_zoom_out()
{
    BrowserTab *tab = current_view();
    tab->setZoomFactor(zoomed_out(tab->zoomFactor()));
    _update_zoom_label();
}

void Browser::_zoom_reset()
{
    current_view()->setZoomFactor(1.0);
    _update_zoom_label();
}

void Browser::_update_zoom_label()
{
    if (BrowserTab *tab = current_view())
        zoom_label->setText(zoom_label_text(tab->zoomFactor()));
}

QString Browser::_ask_save_file_name(QWidget *parent, const QString &caption,
                                     const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

void Browser::_print_page()
{
    const QString path = _save_file_dialog(this, QStringLiteral("Save as PDF"), QString(),
                                           QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty())
        return;
    _pdf_save_path = path;
    statusBar()->showMessage(QStringLiteral("Generating PDF..."));
    // Each result goes to the file chosen for its own request, never to the
    // latest path. The engine answers only one request per page at a time
    // (a second one is dropped unanswered), so a tab's requests wait in
    // line.
    BrowserTab *tab = current_view();
    tab->_pdf_requests.append(path);
    if (tab->_pdf_requests.size() == 1)
        _print_next_pdf(tab);
}

void Browser::_print_next_pdf(BrowserTab *tab)
{
    const QString path = tab->_pdf_requests.constFirst();
    QPointer<BrowserTab> owner(tab);
    QWebEnginePage *page = tab->page();
    // The token expires with the window's members, before the tabs go, so a
    // late answer never reaches a half-destroyed window.
    std::weak_ptr<int> alive = _alive_token;
    page->printToPdf([this, alive, owner, page, path](const QByteArray &pdf_data) {
        if (!owner) {
            // The tab was closed while printing and left its page to us
            // (see ~BrowserTab); its queued requests went with it.
            page->deleteLater();
        } else {
            owner->_pdf_requests.removeFirst();
        }
        if (alive.expired()) {
            // No window to report to; the file is still what was asked for.
            save_pdf(path, pdf_data);
            return;
        }
        _handle_print_pdf(pdf_data, path);
        if (owner && !owner->_pdf_requests.isEmpty())
            _print_next_pdf(owner);
    });
}

bool Browser::_has_pending_prints() const
{
    for (int i = 0; i < tabs->count(); ++i) {
        const auto *tab = qobject_cast<BrowserTab *>(tabs->widget(i));
        if (tab && !tab->_pdf_requests.isEmpty())
            return true;
    }
    return false;
}

void Browser::_finish_pending_prints(int timeout_ms)
{
    // The web engine crashes when a page is destroyed while it prints, and
    // the user's document would be lost: a window closed mid-print lets its
    // PDFs land before it goes.
    QElapsedTimer waited;
    waited.start();
    while (_has_pending_prints() && waited.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

void Browser::_handle_print_pdf(const QByteArray &pdf_data, const QString &save_path)
{
    if (save_pdf(save_path, pdf_data))
        statusBar()->showMessage(QStringLiteral("PDF saved successfully."), 3000);
    else
        statusBar()->showMessage(QStringLiteral("Failed to generate PDF."), 3000);
}

void Browser::_toggle_devtools()
{
    BrowserTab *tab = current_view();
    if (tab->_devtools) {
        // Also when the user closed it with its own button, which only hid
        // it: releasing it ends the inspection.
        QWebEngineView *devtools = tab->_devtools;
        tab->_devtools = nullptr;
        devtools->close();
        delete devtools;
        return;
    }
    // No parent: a window of its own that the tab owns and deletes. Its page
    // is on the default profile.
    auto *devtools = new QWebEngineView;
    devtools->setWindowTitle(QString::fromUtf8("DevTools \u2014 Quorvel"));
    devtools->resize(900, 600);
    tab->page()->setDevToolsPage(devtools->page());
    devtools->show();
    tab->_devtools = devtools;
}

void Browser::_toggle_fullscreen()
{
    if (isFullScreen())
        showMaximized();
    else
        showFullScreen();
}

// ---- Background tabs -----------------------------------------------------------

bool Browser::_is_static_site(BrowserTab *tab) const
{
    return is_static_host(tab->url().host());
}

bool Browser::_is_media_site(BrowserTab *tab) const
{
    return is_media_host(tab->url().host());
}

bool Browser::_is_tab_active(BrowserTab *tab) const
{
    return tab->page()->isLoading() || tab->page()->recentlyAudible();
}

void Browser::_pause_and_freeze(BrowserTab *tab)
{
    // Not awaited: the freeze is requested right after the script is handed
    // over, and the page runs it first.
    tab->page()->runJavaScript(PAUSE_MEDIA_JS());
    tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
}

void Browser::_apply_background_rule(BrowserTab *tab)
{
    BackgroundTabState state;
    state.media_site = _is_media_site(tab);
    state.active = _is_tab_active(tab);
    state.static_site = _is_static_site(tab);
    switch (background_action(state)) {
    case BackgroundAction::PauseAndFreeze:
        _pause_and_freeze(tab);
        break;
    case BackgroundAction::Leave:
        break;
    case BackgroundAction::Discard:
        // The engine refuses this for a visible page; that is accepted.
        tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        break;
    case BackgroundAction::Freeze:
        tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
        break;
    }
}

void Browser::_background_pass(int current_index)
{
    QWidget *current = tabs->widget(current_index);
    for (int i = 0; i < tabs->count(); ++i) {
        auto *tab = qobject_cast<BrowserTab *>(tabs->widget(i));
        if (!tab || tab == current)
            continue;
        _apply_background_rule(tab);
    }
}

void Browser::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (!tabs || event->type() != QEvent::WindowStateChange)
        return;
    const bool minimised = windowState() & Qt::WindowMinimized;
    for (int i = 0; i < tabs->count(); ++i) {
        auto *tab = qobject_cast<BrowserTab *>(tabs->widget(i));
        if (!tab)
            continue;
        if (minimised)
            _apply_background_rule(tab);
        else
            tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    }
}

// ---- History and bookmarks -------------------------------------------------------

void Browser::_build_side_panels()
{
    _history_panel = new RecordPanel(QStringLiteral("  Search History"));
    _history_list = _history_panel->list();
    connect(_history_panel, &RecordPanel::delete_all_requested, this,
            &Browser::_confirm_delete_all_history);
    connect(_history_list, &QListWidget::itemClicked, this, &Browser::_on_history_item_clicked);
    connect(_history_panel, &RecordPanel::delete_requested, this,
            &Browser::_delete_history_entry);

    _bookmarks_panel = new RecordPanel(QStringLiteral("  Bookmarks"));
    _bookmarks_list = _bookmarks_panel->list();
    connect(_bookmarks_panel, &RecordPanel::delete_all_requested, this,
            &Browser::_confirm_delete_all_bookmarks);
    connect(_bookmarks_list, &QListWidget::itemClicked, this, &Browser::_on_bookmark_clicked);
    connect(_bookmarks_panel, &RecordPanel::delete_requested, this, &Browser::_delete_bookmark);

    // A record file that could not be read or written: the user hears of it
    // once, long enough to read where the old file went. Shown after the
    // operation that met it has finished, so its own message ("Bookmarked:
    // …") does not replace the notice.
    connect(RecordFileEvents::instance(), &RecordFileEvents::problem, this,
            [this](const QString &message) {
                QTimer::singleShot(0, this,
                                   [this, message] { statusBar()->showMessage(message, 10000); });
            });
}

void Browser::_toggle_history_panel()
{
    const bool visible = !_history_panel->isHidden();
    if (!visible) {
        _refresh_history_panel();
        _bookmarks_panel->hide();
    }
    _history_panel->setVisible(!visible);
}

void Browser::_toggle_bookmarks_panel()
{
    const bool visible = !_bookmarks_panel->isHidden();
    if (!visible) {
        _refresh_bookmarks_panel();
        _history_panel->hide();
    }
    _bookmarks_panel->setVisible(!visible);
}

void Browser::_refresh_history_panel()
{
    _history_panel->set_rows(history_rows(_load_history()));
}

void Browser::_refresh_bookmarks_panel()
{
    _bookmarks_panel->set_rows(bookmark_rows(_load_bookmarks()));
}

void Browser::_on_history_item_clicked(QListWidgetItem *item)
{
    const QString url = item->data(Qt::UserRole).toString();
    if (url.isEmpty())
        return;
    url_bar->setText(url);
    navigate_to_url();
}

void Browser::_on_bookmark_clicked(QListWidgetItem *item)
{
    _on_history_item_clicked(item);
}

void Browser::_delete_history_entry(const QString &url)
{
    _save_history(records_without_row(_load_history(), url));
    _refresh_history_panel();
}

void Browser::_delete_bookmark(const QString &url)
{
    _save_bookmarks(records_without_row(_load_bookmarks(), url));
    _refresh_bookmarks_panel();
}

void Browser::_confirm_delete_all_history()
{
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Delete All History"),
        QStringLiteral("Are you sure you want to delete your entire search history?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    _save_history({});
    _refresh_history_panel();
}

void Browser::_confirm_delete_all_bookmarks()
{
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Delete All Bookmarks"),
        QStringLiteral("Are you sure you want to delete all your bookmarks?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    _save_bookmarks({});
    _refresh_bookmarks_panel();
}

void Browser::_record_history(BrowserTab *tab, const QUrl &qurl)
{
    if (tab->_is_private)
        return;
    const QString url = qurl.toString();
    if (is_placeholder_address(url))
        return;

    // The tab may be closed and destroyed before the visit is written; the
    // visit then keeps the last title the tab had. Its connection and timer
    // live on a small object of their own, gone once the visit is written
    // (or with the window, which drops visits still pending).
    auto *visit = new QObject(this);
    auto last_title = std::make_shared<QString>(tab->title());
    connect(tab, &QWebEngineView::titleChanged, visit,
            [last_title](const QString &title) { *last_title = title; });
    const QPointer<BrowserTab> alive(tab);
    QTimer::singleShot(500, visit, [visit, alive, last_title, url] {
        _add_history_entry(url, alive ? alive->title() : *last_title);
        visit->deleteLater();
    });
}

void Browser::_bookmark_current_tab()
{
    BrowserTab *tab = current_view();
    const QString url = tab->url().toString();
    const QString title = tab->title();
    if (is_placeholder_address(url))
        return;
    if (_add_bookmark(url, title))
        statusBar()->showMessage(QStringLiteral("Bookmarked: ") + title, 3000);
}

void Browser::_unbookmark_current_tab()
{
    const QString url = current_view()->url().toString();
    RecordList kept;
    for (auto &bookmark : _load_bookmarks()) {
        if (!record_has_url(bookmark, url))
            kept.push_back(std::move(bookmark));
    }
    if (_save_bookmarks(kept))
        statusBar()->showMessage(QStringLiteral("Bookmark removed"), 3000);
}

// ---- Settings ------------------------------------------------------------------

void Browser::_open_settings()
{
    // The form shows what the file holds now, not what this window started with.
    const SettingsRead stored = load_settings();
    if (!stored.set_aside_path.isEmpty())
        statusBar()->showMessage(
            QStringLiteral("The settings file could not be read. It was kept as %1.")
                .arg(QDir::toNativeSeparators(stored.set_aside_path)),
            10000);
    const Settings current =
        stored.record && !stored.record->empty() ? *stored.record : Settings::object();

    SettingsDialog dialog(current, this, /*first_run=*/false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!save_settings(dialog.get_settings())) {
        QMessageBox::warning(this, QStringLiteral("Settings Not Saved"),
                             QStringLiteral("The settings could not be written to %1.")
                                 .arg(QDir::toNativeSeparators(data_locations().SETTINGS_PATH)));
        return;
    }
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Restart Required"));
    box.setText(QStringLiteral("Settings saved. Restart Quorvel for changes to take effect."));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace quorvel
