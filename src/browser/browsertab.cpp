#include "browser/browsertab.h"

#include "blocker/adblockinterceptor.h"
#include "blocker/elementhiding.h"
#include "browser/crashpage.h"
#include "browser/pagecertificates.h"
#include "browser/pagecontextmenu.h"
#include "browser/pagelogins.h"
#include "browser/pdfprintqueue.h"
#include "browser/tabdialogs.h"
#include "browser/tabpage.h"
#include "downloads/imagesaving.h"
#include "profile/profilecontext.h"
#include "search/scriptpolicy.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace quorvel {

BrowserTab::BrowserTab(const TabSettings &settings, QWebEngineProfile *profile,
                       ProfileContext *context, QWidget *parent)
    : QWebEngineView(parent), _settings(settings), _context(context),
      _downloads(context ? context->downloads() : nullptr)
{
    if (profile) {
        auto *tab_page = new TabPage(profile, this);
        setPage(tab_page);
        _dialogs = new TabDialogs(this, tab_page);
        tab_page->set_dialogs(_dialogs);
        auto *certificates = new PageCertificates(tab_page, [this] { emit home_requested(); });
        tab_page->set_navigation_hook([certificates](const QUrl &url, bool is_main_frame) {
            return certificates->take_navigation(url, is_main_frame);
        });
        if (context && !profile->isOffTheRecord())
            _blocker = context->ad_blocker();
        if (_blocker && _blocker->hiding_rules()) {
            // The same list the menu's switch changes.
            auto *hiding = new ElementHiding(tab_page, *_blocker->hiding_rules(), &context->ad_allowlist());
            tab_page->set_console_hook(
                [hiding](const QString &message) { return hiding->take_console_message(message); });
        }
    }
    _prints = new PdfPrintQueue(page());
    new PageLogins(this, page());
    // A PDF shows in the tab, in the engine's own viewer, rather than
    // going to the downloads.
    page()->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    page()->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    // Otherwise the engine drops a page's own move to another program
    // without a word; so it reaches the page's check, which asks the user.
    page()->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    // These come before every connection the window makes, so the AI-page
    // rules see an address change before the URL bar and the history do.
    connect(this, &QWebEngineView::loadFinished, this, &BrowserTab::_inject);
    if (!_settings.scripts.disable_ai_js.isEmpty())
        connect(this, &QWebEngineView::urlChanged, this, &BrowserTab::_block_ai_url);
    connect(page(), &QWebEnginePage::renderProcessTerminated, this,
            &BrowserTab::_on_render_process_terminated);
}

BrowserTab::~BrowserTab()
{
    delete _devtools;
    // A page that is printing outlives its tab until its queue is done.
    _prints->release_page();
}

void BrowserTab::dispose()
{
    if (!_dialogs) {
        deleteLater();
        return;
    }
    _dialogs->end();
    // Deleting the page under its own waiting call would pull the ground
    // from under the engine; deleteLater waits for the call's return.
    if (_dialogs->waiting())
        connect(_dialogs, &TabDialogs::released, this, &QObject::deleteLater);
    else
        deleteLater();
}

void BrowserTab::defer_load(const QUrl &url, const QString &title)
{
    _deferred_url = url;
    _deferred_title = title;
}

void BrowserTab::load_deferred()
{
    if (_deferred_url.isEmpty())
        return;
    const QUrl url = std::exchange(_deferred_url, QUrl());
    _deferred_title.clear();
    setUrl(url);
}

QUrl BrowserTab::address() const
{
    return _deferred_url.isEmpty() ? url() : _deferred_url;
}

QString BrowserTab::shown_title() const
{
    return _deferred_url.isEmpty() ? title() : _deferred_title;
}

void BrowserTab::_on_render_process_terminated(
    QWebEnginePage::RenderProcessTerminationStatus status)
{
    // A page discarded by the background rule ends its renderer on purpose
    // and comes back by itself when shown.
    if (page()->lifecycleState() == QWebEnginePage::LifecycleState::Discarded)
        return;
    const QString reason = crash_reason_text(status);
    if (reason.isNull())
        return;
    QUrl address = url();
    if (address.isEmpty())
        address = page()->requestedUrl();
    // Not from inside the engine's own report of the dead process: the new
    // page needs a new renderer, started once the report is done.
    QTimer::singleShot(0, this, [this, address, reason] {
        setHtml(crashed_page_html(address.toString(), reason), address);
    });
}

QWebEngineView *BrowserTab::createWindow(QWebEnginePage::WebWindowType window_type)
{
    if (_new_window)
        return _new_window(this);
    return QWebEngineView::createWindow(window_type);
}

void BrowserTab::_toggle_devtools()
{
    if (_devtools) {
        // Also when the user closed it with its own button, which only hid
        // it: releasing it ends the inspection.
        QWebEngineView *devtools = _devtools;
        _devtools = nullptr;
        devtools->close();
        delete devtools;
        return;
    }
    // No parent: a window of its own that this tab deletes. Its page is on
    // the default profile.
    auto *devtools = new QWebEngineView;
    devtools->setWindowTitle(QString::fromUtf8("DevTools \u2014 Quorvel"));
    devtools->resize(900, 600);
    page()->setDevToolsPage(devtools->page());
    devtools->show();
    _devtools = devtools;
}

void BrowserTab::print_to_pdf(const QString &path)
{
    _prints->print(path);
}

bool BrowserTab::has_pending_prints() const
{
    return _prints->pending();
}

void BrowserTab::_inject(bool ok)
{
    // Main world, no result wanted: the page runs them in this order.
    for (const QString &script : scripts_to_inject(ok, _settings.experience, url().toString(),
                                                   _settings.scripts, _settings.block_promos))
        page()->runJavaScript(script);
}

void BrowserTab::_block_ai_url(const QUrl &qurl)
{
    const QString target = ai_redirect_for(qurl.toString());
    if (target.isNull())
        return;
    // Loading from inside the engine's own urlChanged makes it take up the
    // AI page again, and again; so the load waits until this change has
    // reached every receiver. The engine's last report is then the
    // rewritten address, which is what the URL bar ends up showing.
    const QUrl rewritten(target);
    QTimer::singleShot(0, this, [this, rewritten] { setUrl(rewritten); });
}

QMenu *BrowserTab::_build_context_menu()
{
    QMenu *menu = createStandardContextMenu();
    // With developer tools attached the engine offers its own "Inspect";
    // the menu's developer-tools entry is the program's, shown only while
    // the tools are closed.
    menu->removeAction(pageAction(QWebEnginePage::InspectElement));
    const QWebEngineContextMenuRequest *request = lastContextMenuRequest();

    PageMenuRequest wanted;
    if (request) {
        wanted.media_url = request->mediaUrl();
        wanted.media_is_image =
            request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage;
    }
    wanted.page_url = url().toString();
    if (_context)
        wanted.bookmarks = _load_bookmarks(_context->bookmarks());
    wanted.has_devtools = _devtools != nullptr;
    if (_blocker) {
        wanted.adblock_host = url().host();
        wanted.ads_allowed = _context->ad_allowlist().contains(wanted.adblock_host);
    }

    const PageMenuEntries entries = add_page_menu_entries(menu, wanted);
    if (entries.save_image) {
        const QUrl image_url = wanted.media_url;
        connect(entries.save_image, &QAction::triggered, this,
                [this, image_url] { _save_image_as(image_url); });
    }
    if (entries.bookmark)
        connect(entries.bookmark, &QAction::triggered, this, &BrowserTab::bookmark_requested);
    if (entries.unbookmark)
        connect(entries.unbookmark, &QAction::triggered, this, &BrowserTab::unbookmark_requested);
    if (entries.allow_ads)
        connect(entries.allow_ads, &QAction::triggered, this, [this] { _set_ads_allowed(true); });
    if (entries.block_ads)
        connect(entries.block_ads, &QAction::triggered, this, [this] { _set_ads_allowed(false); });
    if (entries.inspect)
        connect(entries.inspect, &QAction::triggered, this, &BrowserTab::_toggle_devtools);
    return menu;
}

void BrowserTab::_set_ads_allowed(bool allowed)
{
    if (!_blocker)
        return;
    // The choice holds from the page's next load on; reloading now shows
    // the page as the user asked for it. A choice that could not be saved
    // changes nothing, and the profile's file problems have told the user.
    if (_context->ad_allowlist().set_allowed(url().host(), allowed))
        reload();
}

void BrowserTab::contextMenuEvent(QContextMenuEvent *event)
{
    const QPointer<QMenu> menu = _build_context_menu();
    menu->exec(event->globalPos());
    // The chosen command has run inside exec; the menu is built anew next time.
    delete menu.data();
}

void BrowserTab::_save_image_as(const QUrl &image_url)
{
    save_image_as(_downloads, page(), this, image_url);
}

} // namespace quorvel
