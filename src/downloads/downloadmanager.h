// Downloads of the named web profile: every request is accepted at once and
// gets a progress window of its own; the one started by "Save Image As"
// lands at the path the user chose. One manager lives beside the named
// profile for the whole process and is shared by every window and tab.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QWebEngineDownloadRequest;
class QWebEnginePage;

namespace quorvel {

class DownloadDialog;

class DownloadManager final : public QObject
{
    Q_OBJECT
public:
    explicit DownloadManager(QObject *parent = nullptr);
    ~DownloadManager() override;

    // Connected to the named profile's downloadRequested at start-up.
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

    std::optional<QString> _pending_save_path;
    // The page asked to fetch the image.
    QPointer<QWebEnginePage> _pending_save_page;
    // Kept (and so kept receiving their downloads' signals) until the
    // process ends; closing a window only hides it.
    QList<DownloadDialog *> _download_dialogs;
};

} // namespace quorvel
