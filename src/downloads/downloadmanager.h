// Downloads of the web profiles (the named one and each private tab's):
// every request is accepted at once, into the one download folder under a
// safe name of its own, and gets a progress window; the one started by
// "Save Image As" lands at the path the user chose. One manager lives
// beside the named profile for the whole process and is shared by every
// window and tab.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace quorvel {

class DownloadDialog;

class DownloadManager final : public QObject
{
    Q_OBJECT
public:
    // Every download but "Save Image As" lands directly in `download_folder`,
    // whatever the server or the profile proposes.
    explicit DownloadManager(const QString &download_folder, QObject *parent = nullptr);
    ~DownloadManager() override;

    // From now on the profile's downloads come here (the named profile at
    // start-up, each private tab's when it is made).
    void handle_downloads_of(QWebEngineProfile *profile);
    bool handles(const QWebEngineProfile *profile) const;

    void handle_download(QWebEngineDownloadRequest *download);

    // Has `page` download `image_url` to `path` rather than to the default
    // folder. No other download takes that path, also not one that the same
    // page starts while the image is on its way.
    void download_image_to(const QString &path, const QUrl &image_url, QWebEnginePage *page);

    // The path chosen by the last "Save Image As" whose download has not
    // arrived yet.
    const std::optional<QString> &pending_save_path() const { return _pending_save_path; }
    // Every download's window, oldest first.
    const QList<DownloadDialog *> &download_dialogs() const { return _download_dialogs; }

private:
    bool _is_pending_image(const QWebEngineDownloadRequest *download) const;
    // A free name in the download folder for the server's proposal.
    QString _name_for(const QWebEngineDownloadRequest *download) const;

    const QString _download_folder;
    QList<QPointer<QWebEngineProfile>> _profiles;
    // Paths given to downloads still arriving: their files do not exist
    // yet, and two at once must not get the same one.
    QSet<QString> _arriving;

    std::optional<QString> _pending_save_path;
    // The page asked to fetch the image.
    QPointer<QWebEnginePage> _pending_save_page;
    // Kept (and so kept receiving their downloads' signals) until the
    // process ends; closing a window only hides it.
    QList<DownloadDialog *> _download_dialogs;
};

} // namespace quorvel
