// The main window: a row of tabs around the web view, one toolbar with the
// URL bar, the find bar, the history and bookmark side bar and a status
// bar. Everything that shapes it is fixed when it is built. It tells when
// what a session keeps (its ordinary tabs, the current one, the closed
// tabs) may have changed.
#pragma once

#include "browser/closedtabs.h"
#include "browser/externallinkbar.h"
#include "browser/windowsearch.h"

#include <QList>
#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <memory>

class QLineEdit;
class QWebEngineProfile;

namespace quorvel {

class BackgroundTabs;
class BrowserTab;
class FindBar;
class ProfileContext;
class RecordSideBar;
class TabCommands;
class TabWidget;
class VisitRecorder;
struct TabSettings;

class Browser final : public QMainWindow
{
    Q_OBJECT
public:
    // The window of `context`'s profile (which outlives it); `profile` is
    // its named web profile (null: the default one). `custom_url` null
    // means none. Without `open_home_tab` the window starts with no tab;
    // the caller adds them.
    Browser(ProfileContext &context, const QString &search_engine, const QString &experience,
            bool disable_ai = false, bool block_promos = false,
            const QString &custom_url = QString(), QWebEngineProfile *profile = nullptr,
            bool enable_history = false, bool open_home_tab = true);
    ~Browser() override;

    TabWidget *tabs() const { return _tabs; }
    QLineEdit *url_bar() const { return _url_bar; }
    FindBar *find_bar() const { return _find_bar; }
    RecordSideBar *side_bar() const { return _side_bar; }
    VisitRecorder *visit_recorder() const { return _visits; }
    // Addresses of closed tabs, the latest last.
    QList<QUrl> closed_tabs() const { return _closed_tabs.addresses(); }
    // The same without the addresses of private tabs.
    QList<QUrl> closed_ordinary_tabs() const { return _closed_tabs.ordinary_addresses(); }
    // Replaces the stack (with addresses of ordinary tabs).
    void set_closed_tabs(const QList<QUrl> &closed);
    const QString &home_html() const { return _search.home_html; }
    TabCommands *tab_commands() const { return _commands; }
    // Runs events until every PDF asked for has been written (or the time
    // is up): the end of a run waits for them.
    void finish_printing(int timeout_ms);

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
    // Where a link to another program goes once the user said Open: the
    // desktop's program for its scheme, unless replaced.
    void set_external_hand_off(ExternalLinkBar::HandOff hand_off) { _hand_off = std::move(hand_off); }
    void navigate_to_url();
    void go_home();

    void _toggle_fullscreen();

    // A notice about the whole run (not one action): kept in the status bar
    // beside the passing messages, which a page load would clear at once,
    // for NOTICE_SHOWN_MS.
    static constexpr int NOTICE_SHOWN_MS = 30000;
    void show_notice(const QString &text);

signals:
    void session_changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build_commands();
    void _step_tab(int step);
    // An off-the-record profile for one private tab, owned by the window,
    // with the named profile's download handling and the local-file rule.
    QWebEngineProfile *_new_private_profile();
    BrowserTab *_open_private_tab(QWebEngineProfile *private_profile, const QUrl &url);
    // The tab that shows a page's request for a new window.
    BrowserTab *_add_tab_for_opener(BrowserTab *opener);
    void _load_home(BrowserTab *view);
    void on_tab_changed(int index);
    // The current tab's new address.
    void update_url_bar(const QUrl &qurl);
    void _on_load_progress(int progress);
    void _open_address(const QString &url);
    TabSettings _tab_settings() const;
    // Asks in the tab's bar (one per tab, until answered) before `url`
    // leaves the browser.
    void _ask_external_link(BrowserTab *tab, const QUrl &url);

    QString experience;
    bool block_promos = false;
    QWebEngineProfile *profile = nullptr;
    bool enable_history = false;
    ProfileContext &_context;
    WindowSearch _search;

    TabWidget *_tabs = nullptr;
    QLineEdit *_url_bar = nullptr;
    FindBar *_find_bar = nullptr;
    RecordSideBar *_side_bar = nullptr;
    VisitRecorder *_visits = nullptr;
    std::unique_ptr<BackgroundTabs> _background_tabs;
    ClosedTabs _closed_tabs;
    TabCommands *_commands = nullptr;
    ExternalLinkBar::HandOff _hand_off;
};

} // namespace quorvel
