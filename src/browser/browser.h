// The main window: a row of tabs around the web view, one toolbar with the
// URL bar, the find bar, the history and bookmark side bar and a status
// bar. Everything that shapes it is fixed when it is built. It tells when
// what a session keeps (its ordinary tabs, the current one, the closed
// tabs) may have changed.
#pragma once

#include "browser/printcommand.h"
#include "browser/windowsearch.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QIcon;
class QLineEdit;
class QTabWidget;
class QWebEngineProfile;

namespace quorvel {

class BackgroundTabs;
class BrowserTab;
class DownloadManager;
class FindBar;
class RecordSideBar;
class VisitRecorder;
struct TabSettings;

class Browser final : public QMainWindow
{
    Q_OBJECT
public:
    using SaveFileDialog = PrintCommand::SaveFileDialog;

    // `custom_url` null means none. Without `open_home_tab` the window
    // starts with no tab; the caller adds them.
    Browser(const QString &search_engine, const QString &experience, bool disable_ai = false,
            bool block_promos = false, const QString &custom_url = QString(),
            QWebEngineProfile *profile = nullptr, bool enable_history = false,
            DownloadManager *downloads = nullptr, bool open_home_tab = true);
    ~Browser() override;

    QTabWidget *tabs() const { return _tabs; }
    QLineEdit *url_bar() const { return _url_bar; }
    QAction *zoom_label() const { return _zoom_label; }
    FindBar *find_bar() const { return _find_bar; }
    RecordSideBar *side_bar() const { return _side_bar; }
    VisitRecorder *visit_recorder() const { return _visits; }
    // Addresses of closed tabs, the latest last.
    const QList<QUrl> &closed_tabs() const { return _closed_tabs; }
    // The same without the addresses of private tabs.
    QList<QUrl> closed_ordinary_tabs() const;
    // Replaces the stack (with addresses of ordinary tabs).
    void set_closed_tabs(const QList<QUrl> &closed);
    const QString &home_html() const { return _search.home_html; }
    // The path chosen for the latest print; null before any.
    const QString &pdf_save_path() const;
    // The save-file dialog of _print_page: QFileDialog's own unless
    // replaced (a test answers it).
    void set_save_file_dialog(SaveFileDialog dialog);

    BrowserTab *add_tab(const QUrl &url = QUrl(), bool skip_home = false);
    void _add_private_tab();
    void close_tab(int index);
    void _close_current_tab();
    void _reopen_closed_tab();
    BrowserTab *current_view() const;
    // Addresses handed over from outside, each in a new tab, the last one
    // current; none opens a new tab. The window comes to the front.
    void open_addresses(const QStringList &targets);
    // A bar above the page (the window takes it).
    void show_bar(QWidget *bar);
    void navigate_to_url();
    void go_home();

    // Commands on the current tab, as the toolbar and the keys give them.
    void _zoom_in();
    void _zoom_out();
    void _zoom_reset();
    void _print_page();
    void _toggle_devtools();
    void _toggle_fullscreen();
    void _bookmark_current_tab();
    void _unbookmark_current_tab();

    // A notice about the whole run (not one action): kept in the status bar
    // beside the passing messages, which a page load would clear at once,
    // for NOTICE_SHOWN_MS.
    static constexpr int NOTICE_SHOWN_MS = 30000;
    void show_notice(const QString &text);

    bool _has_pending_prints() const;
    // Runs events until every PDF asked for has been written (or the time is up).
    void _finish_pending_prints(int timeout_ms = 60000);

signals:
    void session_changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build_toolbar();
    void _make_shortcuts();
    void _connect_tab(BrowserTab *tab);
    BrowserTab *_open_private_tab(QWebEngineProfile *private_profile, const QUrl &url);
    // The tab that shows a page's request for a new window.
    BrowserTab *_add_tab_for_opener(BrowserTab *opener);
    void _load_home(BrowserTab *view);
    void on_tab_changed(int index);
    void update_tab_title(BrowserTab *view, const QString &title);
    void _update_tab_icon(BrowserTab *view, const QIcon &icon);
    void update_url_bar(BrowserTab *view, const QUrl &qurl);
    void _on_load_progress(int progress);
    void _update_zoom_label();
    void _open_address(const QString &url);
    TabSettings _tab_settings() const;

    QString experience;
    bool block_promos = false;
    QWebEngineProfile *profile = nullptr;
    bool enable_history = false;
    WindowSearch _search;
    DownloadManager *const _downloads;

    QTabWidget *_tabs = nullptr;
    QLineEdit *_url_bar = nullptr;
    QAction *_zoom_label = nullptr;
    FindBar *_find_bar = nullptr;
    RecordSideBar *_side_bar = nullptr;
    VisitRecorder *_visits = nullptr;
    std::unique_ptr<BackgroundTabs> _background_tabs;
    QList<QUrl> _closed_tabs;
    PrintCommand *_printing = nullptr;
    // Beside each entry of _closed_tabs: whether its tab was private.
    QList<bool> _closed_private;
};

} // namespace quorvel
