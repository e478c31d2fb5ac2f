// One tab: a web view on its own page, carrying the window's page-script
// settings, with the program's additions to the page's context menu.
#pragma once

#include "browser/tabsettings.h"

#include <QPointer>
#include <QStringList>
#include <QWebEngineView>

class QMenu;
class QWebEngineProfile;

namespace quorvel {

class DownloadManager;

class BrowserTab final : public QWebEngineView
{
    Q_OBJECT
public:
    // `profile` null means the default profile; `downloads` is where "Save
    // Image As" hands the chosen path (none: the image goes to the
    // profile's download folder).
    explicit BrowserTab(const TabSettings &settings, QWebEngineProfile *profile = nullptr,
                        DownloadManager *downloads = nullptr, QWidget *parent = nullptr);
    ~BrowserTab() override;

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

private:
    const TabSettings _settings;
    DownloadManager *const _downloads;
};

} // namespace quorvel
