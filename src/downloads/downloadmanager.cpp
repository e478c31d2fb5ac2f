#include "downloads/downloadmanager.h"

#include "downloads/downloaddialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

namespace quorvel {

DownloadManager::DownloadManager(QObject *parent) : QObject(parent) {}

DownloadManager::~DownloadManager()
{
    // A manager that goes with the application object is destroyed after
    // the application has shut its windows down; the process is ending and
    // its windows with it. One that goes earlier takes its windows along.
    if (QCoreApplication::instance())
        qDeleteAll(_download_dialogs);
}

void DownloadManager::handle_download(QWebEngineDownloadRequest *download)
{
    if (_is_pending_image(download)) {
        const QFileInfo target(*_pending_save_path);
        download->setDownloadDirectory(target.path());
        download->setDownloadFileName(target.fileName());
        _pending_save_path.reset();
        _pending_save_page.clear();
    }
    download->accept();

    // No parent: a window of its own, which keeps the process alive while
    // it is open.
    auto *dialog = new DownloadDialog(download);
    dialog->show();
    _download_dialogs.append(dialog);
}

// A download reports only the address it ended at, so neither that address
// (the image may be redirected) nor the page (a tab's page starts other
// downloads too) tells the image's own download apart. The name that the
// page is asked to suggest does: the web engine keeps it along the whole
// redirect chain, and no web page can give one of its downloads a full
// path on the user's disk.
void DownloadManager::download_image_to(const QString &path, const QUrl &image_url,
                                        QWebEnginePage *page)
{
    _pending_save_path = path;
    _pending_save_page = page;
    page->download(image_url, path);
}

bool DownloadManager::_is_pending_image(const QWebEngineDownloadRequest *download) const
{
    return _pending_save_path && !_pending_save_path->isEmpty() && _pending_save_page
        && download->page() == _pending_save_page
        && download->suggestedFileName() == *_pending_save_path;
}

} // namespace quorvel
