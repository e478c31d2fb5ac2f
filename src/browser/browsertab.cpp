#include "browser/browsertab.h"

#include "browser/browser.h"
#include "downloads/imagesaving.h"
#include "search/scriptpolicy.h"
#include "browser/pagecontextmenu.h"
#include "records/recordfiles.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace quorvel {

BrowserTab::BrowserTab(const TabSettings &settings, QWebEngineProfile *profile,
                       DownloadManager *downloads, QWidget *parent)
    : QWebEngineView(parent), _settings(settings), _downloads(downloads)
{
    if (profile)
        setPage(new QWebEnginePage(profile, this));
    // These come before every connection the window makes, so the AI-page
    // rules see an address change before the URL bar and the history do.
    connect(this, &QWebEngineView::loadFinished, this, &BrowserTab::_inject);
    if (!_settings.scripts.disable_ai_js.isEmpty())
        connect(this, &QWebEngineView::urlChanged, this, &BrowserTab::_block_ai_url);
}

BrowserTab::~BrowserTab()
{
    delete _devtools;
    // The web engine crashes when a page is destroyed while it prints. Such
    // a page outlives its tab: the print's answer deletes it.
    if (!_pdf_requests.isEmpty())
        page()->setParent(nullptr);
}

QWebEngineView *BrowserTab::createWindow(QWebEnginePage::WebWindowType window_type)
{
    for (QObject *ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto *browser = qobject_cast<Browser *>(ancestor))
            return browser->_add_tab_for_opener(this);
    }
    return QWebEngineView::createWindow(window_type);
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
    const QWebEngineContextMenuRequest *request = lastContextMenuRequest();

    PageMenuRequest wanted;
    if (request) {
        wanted.media_url = request->mediaUrl();
        wanted.media_is_image =
            request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage;
    }
    wanted.page_url = url().toString();
    wanted.bookmarks = _load_bookmarks();
    wanted.has_devtools = _devtools != nullptr;

    const PageMenuEntries entries = add_page_menu_entries(menu, wanted);
    if (entries.save_image) {
        const QUrl image_url = wanted.media_url;
        connect(entries.save_image, &QAction::triggered, this,
                [this, image_url] { _save_image_as(image_url); });
    }
    if (entries.bookmark)
        connect(entries.bookmark, &QAction::triggered, this, &BrowserTab::_bookmark_tab);
    if (entries.unbookmark)
        connect(entries.unbookmark, &QAction::triggered, this, &BrowserTab::_unbookmark_tab);
    if (entries.inspect)
        connect(entries.inspect, &QAction::triggered, this, &BrowserTab::_open_inspect);
    return menu;
}

void BrowserTab::contextMenuEvent(QContextMenuEvent *event)
{
    const QPointer<QMenu> menu = _build_context_menu();
    menu->exec(event->globalPos());
    // The chosen command has run inside exec; the menu is built anew next time.
    delete menu.data();
}

void BrowserTab::_bookmark_tab()
{
    if (auto *browser = qobject_cast<Browser *>(window()))
        browser->_bookmark_current_tab();
}

void BrowserTab::_unbookmark_tab()
{
    if (auto *browser = qobject_cast<Browser *>(window()))
        browser->_unbookmark_current_tab();
}

void BrowserTab::_open_inspect()
{
    if (auto *browser = qobject_cast<Browser *>(window()))
        browser->_toggle_devtools();
}

void BrowserTab::_save_image_as(const QUrl &image_url)
{
    save_image_as(_downloads, page(), this, image_url);
}

} // namespace quorvel
