#include "browser/browsertab.h"

#include "browser/browser.h"
#include "engines/scriptpolicy.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

BrowserTab::BrowserTab(const QString &experience, const QString &logo_js,
                       const QString &disable_ai_js, const QString &search_results_logo_js,
                       bool block_promos, QWebEngineProfile *profile, QWidget *parent)
    : QWebEngineView(parent)
{
    if (profile)
        setPage(new QWebEnginePage(profile, this));
    this->experience = experience;
    this->logo_js = logo_js;
    this->disable_ai_js = disable_ai_js;
    this->search_results_logo_js = search_results_logo_js;
    this->block_promos = block_promos;
    // These come before every connection the window makes, so the AI-page
    // rules see an address change before the URL bar and the history do.
    connect(this, &QWebEngineView::loadFinished, this, &BrowserTab::_inject);
    if (!disable_ai_js.isEmpty())
        connect(this, &QWebEngineView::urlChanged, this, &BrowserTab::_block_ai_url);
}

BrowserTab::~BrowserTab()
{
    delete _devtools;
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
    const ScriptFields fields{logo_js, search_results_logo_js, disable_ai_js};
    // Main world, no result wanted: the page runs them in this order.
    for (const QString &script :
         scripts_to_inject(ok, experience, url().toString(), fields, block_promos))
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

void BrowserTab::contextMenuEvent(QContextMenuEvent *event)
{
    // TODO(records): the program's own entries.
    QWebEngineView::contextMenuEvent(event);
}

void BrowserTab::_bookmark_tab()
{
    // TODO(records)
}

void BrowserTab::_unbookmark_tab()
{
    // TODO(records)
}

void BrowserTab::_open_inspect()
{
    // TODO(records)
}

void BrowserTab::_save_image_as(const QUrl &image_url)
{
    // TODO(netdl)
    Q_UNUSED(image_url);
}
