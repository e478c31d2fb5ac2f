// The main window: a row of tabs around the web view, one toolbar with the
// URL bar, the find bar, the history and bookmark panels and a status bar.
// Everything that shapes it is fixed when it is built.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QIcon;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QWebEngineProfile;

namespace quorvel {

class BrowserTab;
class DownloadManager;
class RecordPanel;
struct TabSettings;

class Browser final : public QMainWindow
{
    Q_OBJECT
public:
    // `custom_url` null means none.
    Browser(const QString &search_engine, const QString &experience, bool disable_ai = false,
            bool block_promos = false, const QString &custom_url = QString(),
            QWebEngineProfile *profile = nullptr, bool enable_history = false,
            DownloadManager *downloads = nullptr);
    ~Browser() override;

    BrowserTab *add_tab(const QUrl &url = QUrl(), bool skip_home = false);
    void _add_private_tab();
    // The tab that shows a page's request for a new window.
    BrowserTab *_add_tab_for_opener(BrowserTab *opener);
    void close_tab(int index);
    void _close_current_tab();
    void _reopen_closed_tab();
    BrowserTab *current_view() const;
    void navigate_to_url();
    void go_home();
    void _load_home(BrowserTab *view);
    void on_tab_changed(int index);
    void update_tab_title(BrowserTab *view, const QString &title);
    void _update_tab_icon(BrowserTab *view, const QIcon &icon);
    void update_url_bar(BrowserTab *view, const QUrl &qurl);

    // Page tools.
    void _open_find();
    void _close_find();
    void _find_text(const QString &text);
    void _find_next();
    void _find_prev();
    void _zoom_in();
    void _zoom_out();
    void _zoom_reset();
    void _update_zoom_label();
    void _print_page();
    // save_path: the path chosen for the request this result answers.
    void _handle_print_pdf(const QByteArray &pdf_data, const QString &save_path);
    void _toggle_devtools();
    void _toggle_fullscreen();
    bool _has_pending_prints() const;
    // Runs events until every PDF asked for has been written (or the time is up).
    void _finish_pending_prints(int timeout_ms = 60000);

    // Background tabs.
    bool _is_static_site(BrowserTab *tab) const;
    bool _is_media_site(BrowserTab *tab) const;
    bool _is_tab_active(BrowserTab *tab) const;
    void _pause_and_freeze(BrowserTab *tab);

    // History and bookmarks.
    void _toggle_history_panel();
    void _toggle_bookmarks_panel();
    void _refresh_history_panel();
    void _refresh_bookmarks_panel();
    void _on_history_item_clicked(QListWidgetItem *item);
    void _on_bookmark_clicked(QListWidgetItem *item);
    void _delete_history_entry(const QString &url);
    void _delete_bookmark(const QString &url);
    void _confirm_delete_all_history();
    void _confirm_delete_all_bookmarks();
    void _record_history(BrowserTab *tab, const QUrl &qurl);
    void _bookmark_current_tab();
    void _unbookmark_current_tab();

    // Settings.
    void _open_settings();

    QString experience;
    bool block_promos = false;
    QWebEngineProfile *profile = nullptr;
    bool enable_history = false;
    QString search_url;
    QString home_url;
    QString logo_js;
    QString search_results_logo_js;
    QString disable_ai_js;
    QString home_html;
    QTabWidget *tabs = nullptr;
    RecordPanel *_history_panel = nullptr;
    QListWidget *_history_list = nullptr;
    RecordPanel *_bookmarks_panel = nullptr;
    QListWidget *_bookmarks_list = nullptr;
    QLineEdit *url_bar = nullptr;
    QAction *zoom_label = nullptr;
    QWidget *_find_bar = nullptr;
    QLineEdit *_find_input = nullptr;
    QList<QUrl> _closed_tabs;
    QString _pdf_save_path;
    // The save-file dialog of _print_page (parent, caption, folder, filter);
    // QFileDialog's own unless a test answers it.
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)>
        _save_file_dialog = &Browser::_ask_save_file_name;

    static QString _ask_save_file_name(QWidget *parent, const QString &caption,
                                       const QString &dir, const QString &filter);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build_side_panels();
    void _build_toolbar();
    void _build_find_bar();
    void _make_shortcuts();
    void _connect_tab(BrowserTab *tab);
    BrowserTab *_open_private_tab(QWebEngineProfile *private_profile, const QUrl &url);
    void _on_load_progress(int progress);
    void _background_pass(int current_index);
    void _apply_background_rule(BrowserTab *tab);
    void _print_next_pdf(BrowserTab *tab);
    TabSettings _tab_settings() const;

    DownloadManager *const _downloads;

    // Expires with the members, before the tabs are destroyed: late
    // print results check it.
    std::shared_ptr<int> _alive_token = std::make_shared<int>(0);

};

} // namespace quorvel
