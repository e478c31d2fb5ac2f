#include "downloads/downloadmanager.h"

#include "downloads/downloaddialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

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
    const bool for_pending_image =
        download->url().adjusted(QUrl::RemoveFragment)
            == _pending_save_url.adjusted(QUrl::RemoveFragment)
        || (_pending_save_page && download->page() == _pending_save_page);
    if (_pending_save_path && !_pending_save_path->isEmpty() && for_pending_image) {
        const QFileInfo target(*_pending_save_path);
        download->setDownloadDirectory(target.path());
        download->setDownloadFileName(target.fileName());
        _pending_save_path.reset();
        _pending_save_url.clear();
        _pending_save_page.clear();
    }
    download->accept();

    // No parent: a window of its own, which keeps the process alive while
    // it is open.
    auto *dialog = new DownloadDialog(download);
    dialog->show();
    _download_dialogs.append(dialog);
}

void DownloadManager::expect_image_download(const QString &path, const QUrl &image_url,
                                            QWebEnginePage *page)
{
    _pending_save_path = path;
    _pending_save_url = image_url;
    _pending_save_page = page;
}

} // namespace quorvel
