#include "browser/browser.h"

#include "app/datalocations.h"
#include "browser/addressinput.h"
#include "browser/browsertab.h"
#include "engines/homepage.h"
#include "engines/scriptpolicy.h"
#include "engines/searchengines.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineProfile>

Browser::Browser(const QString &search_engine, const QString &experience, bool disable_ai,
                 bool block_promos, const QString &custom_url, QWebEngineProfile *profile,
                 bool enable_history)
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
        QFile logo(LOGO_PATH);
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
    auto *tab = new BrowserTab(experience, logo_js, disable_ai_js, search_results_logo_js,
                               block_promos, profile, this);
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
    auto *tab = new BrowserTab(experience, logo_js, disable_ai_js, search_results_logo_js,
                               block_promos, private_profile, this);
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
    // TODO(pagetools): the find bar's widgets.
    _find_bar = new QWidget;
    _find_bar->hide();
    _find_input = new QLineEdit(_find_bar);
}

void Browser::_open_find()
{
    // TODO(pagetools)
}

void Browser::_close_find()
{
    // TODO(pagetools)
}

void Browser::_find_text(const QString &text)
{
    // TODO(pagetools)
    Q_UNUSED(text);
}

void Browser::_find_next()
{
    // TODO(pagetools)
}

void Browser::_find_prev()
{
    // TODO(pagetools)
}

void Browser::_zoom_in()
{
    // TODO(pagetools)
}

void Browser::_zoom_out()
{
    // TODO(pagetools)
}

void Browser::_zoom_reset()
{
    // TODO(pagetools)
}

void Browser::_update_zoom_label()
{
    // TODO(pagetools)
}

void Browser::_print_page()
{
    // TODO(pagetools)
}

void Browser::_handle_print_pdf(const QByteArray &pdf_data)
{
    // TODO(pagetools)
    Q_UNUSED(pdf_data);
}

void Browser::_toggle_devtools()
{
    // TODO(pagetools)
}

void Browser::_toggle_fullscreen()
{
    // TODO(pagetools)
}

// ---- Background tabs -----------------------------------------------------------

bool Browser::_is_static_site(BrowserTab *tab) const
{
    // TODO(pagetools)
    Q_UNUSED(tab);
    return false;
}

bool Browser::_is_media_site(BrowserTab *tab) const
{
    // TODO(pagetools)
    Q_UNUSED(tab);
    return false;
}

bool Browser::_is_tab_active(BrowserTab *tab) const
{
    // TODO(pagetools)
    Q_UNUSED(tab);
    return true;
}

void Browser::_pause_and_freeze(BrowserTab *tab)
{
    // TODO(pagetools)
    Q_UNUSED(tab);
}

void Browser::_background_pass(int current_index)
{
    // TODO(pagetools)
    Q_UNUSED(current_index);
}

void Browser::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // TODO(pagetools): window-state changes.
}

// ---- History and bookmarks -------------------------------------------------------

void Browser::_build_side_panels()
{
    // TODO(records): the two panels' widgets.
    _history_panel = new QWidget;
    _history_panel->hide();
    _history_list = new QListWidget(_history_panel);
    _bookmarks_panel = new QWidget;
    _bookmarks_panel->hide();
    _bookmarks_list = new QListWidget(_bookmarks_panel);
}

void Browser::_toggle_history_panel()
{
    // TODO(records)
}

void Browser::_toggle_bookmarks_panel()
{
    // TODO(records)
}

void Browser::_refresh_history_panel()
{
    // TODO(records)
}

void Browser::_refresh_bookmarks_panel()
{
    // TODO(records)
}

void Browser::_on_history_item_clicked(QListWidgetItem *item)
{
    // TODO(records)
    Q_UNUSED(item);
}

void Browser::_on_bookmark_clicked(QListWidgetItem *item)
{
    // TODO(records)
    Q_UNUSED(item);
}

void Browser::_delete_history_entry(const QString &url)
{
    // TODO(records)
    Q_UNUSED(url);
}

void Browser::_delete_bookmark(const QString &url)
{
    // TODO(records)
    Q_UNUSED(url);
}

void Browser::_confirm_delete_all_history()
{
    // TODO(records)
}

void Browser::_confirm_delete_all_bookmarks()
{
    // TODO(records)
}

void Browser::_record_history(BrowserTab *tab, const QUrl &qurl)
{
    // TODO(records)
    Q_UNUSED(tab);
    Q_UNUSED(qurl);
}

void Browser::_bookmark_current_tab()
{
    // TODO(records)
}

void Browser::_unbookmark_current_tab()
{
    // TODO(records)
}

// ---- Settings ------------------------------------------------------------------

void Browser::_open_settings()
{
    // TODO(records): the editing form.
}
