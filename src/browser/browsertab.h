// One tab: a web view on its own page, carrying the window's page-script
// settings, with the program's additions to the page's context menu, its
// own developer-tools window and its own line of print-to-PDF requests.
// With the ad blocker on, an ordinary tab's page hides what the filter
// list hides, except on the sites the user allowed from its menu. A
// restored tab may wait with its address until it is first shown; a tab
// whose renderer died shows a page saying so instead of going blank. Its
// page's dialogs show inside it. A refused certificate shows a warning
// page in the tab.
#pragma once

#include "browser/tabsettings.h"

#include <QPointer>
#include <QStringList>
#include <QWebEngineView>

#include <functional>

class QMenu;
class QWebEngineProfile;

namespace quorvel {

class AdBlockInterceptor;
class DownloadManager;
class PdfPrintQueue;
class ProfileContext;
class TabDialogs;

class BrowserTab final : public QWebEngineView
{
    Q_OBJECT
public:
    // Makes the tab that shows a page's request for a new window; the
    // engine wants it at once, so this is a call, not a signal.
    using NewWindowHandler = std::function<BrowserTab *(BrowserTab *opener)>;

    // `profile` null means the default profile. From `context` (which
    // outlives the tab; none: a bare tab) come the bookmarks its menu
    // looks up, the downloads "Save Image As" hands the chosen path to
    // (none: the image goes to the profile's download folder) and, for an
    // ordinary tab, the ad blocker and its sites allowed ads.
    explicit BrowserTab(const TabSettings &settings, QWebEngineProfile *profile = nullptr,
                        ProfileContext *context = nullptr, QWidget *parent = nullptr);
    ~BrowserTab() override;

    bool _is_private = false;

    // Ends the page's questions and deletes the tab once no call of its page
    // waits for an answer (at once, mostly).
    void dispose();
    // The page's alerts, confirms and prompts; none on the default profile.
    TabDialogs *dialogs() const { return _dialogs; }

    // Holds the address and title until load_deferred, which the window
    // calls when the tab is shown.
    void defer_load(const QUrl &url, const QString &title);
    void load_deferred();
    // The address and title the tab stands for: the deferred ones while it
    // waits, else the page's.
    QUrl address() const;
    QString shown_title() const;

    // Without one, a page's new window is refused.
    void set_new_window_handler(NewWindowHandler handler) { _new_window = std::move(handler); }

    // The developer-tools window, or null: no parent, owned by this tab.
    QWebEngineView *devtools() const { return _devtools; }
    void _toggle_devtools();

    // Queues a print of the page into `path`; the queue's finished answers
    // it, also after this tab is gone.
    void print_to_pdf(const QString &path);
    bool has_pending_prints() const;
    PdfPrintQueue *print_queue() const { return _prints; }

    void _inject(bool ok);
    void _block_ai_url(const QUrl &qurl);
    void _save_image_as(const QUrl &image_url);
    // The standard menu for the latest request with the program's entries
    // added; the caller owns it. contextMenuEvent shows it.
    QMenu *_build_context_menu();
    // The menu's "Allow Ads on This Site" / "Block Ads on This Site".
    void _set_ads_allowed(bool allowed);

signals:
    // The context menu's "Bookmark" and "Unbookmark".
    void bookmark_requested();
    void unbookmark_requested();
    // "Back to safety" on a certificate warning with no page to go back to.
    void home_requested();

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType window_type) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void _on_render_process_terminated(QWebEnginePage::RenderProcessTerminationStatus status);

    const TabSettings _settings;
    ProfileContext *const _context;
    DownloadManager *const _downloads;
    // The profile's ad blocker; none for a private tab or with the blocker
    // off.
    AdBlockInterceptor *_blocker = nullptr;
    NewWindowHandler _new_window;
    QWebEngineView *_devtools = nullptr;
    PdfPrintQueue *_prints = nullptr;
    TabDialogs *_dialogs = nullptr;
    QUrl _deferred_url;
    QString _deferred_title;
};

} // namespace quorvel
