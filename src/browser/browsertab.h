// One tab: a web view on its own page, carrying the window's page-script
// settings, with the program's additions to the page's context menu.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWebEngineView>

class QMenu;
class QWebEngineProfile;

class BrowserTab final : public QWebEngineView
{
    Q_OBJECT
public:
    // A null script text means the tab has no such script.
    BrowserTab(const QString &experience, const QString &logo_js, const QString &disable_ai_js,
               const QString &search_results_logo_js, bool block_promos = false,
               QWebEngineProfile *profile = nullptr, QWidget *parent = nullptr);
    ~BrowserTab() override;

    QString experience;
    QString logo_js;
    QString disable_ai_js;
    QString search_results_logo_js;
    bool block_promos = false;
    bool _is_private = false;
    // The developer-tools window: no parent, owned by this tab.
    QWebEngineView *_devtools = nullptr;
    // Paths of this tab's print-to-PDF requests, oldest first; the first is
    // with the web engine.
    QStringList _pdf_requests;

    void _inject(bool ok);
    void _block_ai_url(const QUrl &qurl);
    void _bookmark_tab();
    void _unbookmark_tab();
    void _open_inspect();
    void _save_image_as(const QUrl &image_url);
    // The standard menu for the latest request with the program's entries
    // added; the caller owns it. contextMenuEvent shows it.
    QMenu *_build_context_menu();

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType window_type) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
