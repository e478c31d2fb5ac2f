#include "downloads/downloadmanager.h"

#include "downloads/downloaddialog.h"
#include "downloads/downloadname.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace quorvel {

DownloadManager::DownloadManager(const QString &download_folder, QObject *parent)
    : QObject(parent), _download_folder(download_folder)
{
}

DownloadManager::~DownloadManager()
{
    // A manager that goes with the application object is destroyed after
    // the application has shut its windows down; the process is ending and
    // its windows with it. One that goes earlier takes its windows along.
    if (QCoreApplication::instance())
        qDeleteAll(_download_dialogs);
}

void DownloadManager::handle_downloads_of(QWebEngineProfile *profile)
{
    if (handles(profile))
        return;
    _profiles.removeAll(nullptr); // private tabs' profiles go with their window
    _profiles.append(profile);
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            &DownloadManager::handle_download);
}

bool DownloadManager::handles(const QWebEngineProfile *profile) const
{
    for (const QPointer<QWebEngineProfile> &handled : _profiles) {
        if (handled == profile)
            return true;
    }
    return false;
}

void DownloadManager::handle_download(QWebEngineDownloadRequest *download)
{
    if (_is_pending_image(download)) {
        // The user's own choice of place, not the page's.
        const QFileInfo target(*_pending_save_path);
        download->setDownloadDirectory(target.path());
        download->setDownloadFileName(target.fileName());
        _pending_save_path.reset();
        _pending_save_page.clear();
    } else {
        // What the engine proposes is the server's name joined to the
        // folder as it stands: "../" climbs out of it.
        download->setDownloadDirectory(_download_folder);
        download->setDownloadFileName(_name_for(download));
        const QString path = QDir(_download_folder).filePath(download->downloadFileName());
        _arriving.insert(path);
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                [this, path] { _arriving.remove(path); });
        connect(download, &QObject::destroyed, this, [this, path] { _arriving.remove(path); });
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

QString DownloadManager::_name_for(const QWebEngineDownloadRequest *download) const
{
    const QDir folder(_download_folder);
    return free_download_name(safe_download_name(download->suggestedFileName()),
                              [this, &folder](const QString &candidate) {
                                  const QString path = folder.filePath(candidate);
                                  const QFileInfo file(path);
                                  // A dangling link is a name in use too.
                                  return file.exists() || file.isSymLink()
                                      || _arriving.contains(path);
                              });
}

bool DownloadManager::_is_pending_image(const QWebEngineDownloadRequest *download) const
{
    return _pending_save_path && !_pending_save_path->isEmpty() && _pending_save_page
        && download->page() == _pending_save_page
        && download->suggestedFileName() == *_pending_save_path;
}

} // namespace quorvel
