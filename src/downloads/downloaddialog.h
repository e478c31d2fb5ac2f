// The small progress window of one download: the name it is saved under, a
// status line, a bar (busy when the server gives no size) and the amounts
// received and expected.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QWebEngineDownloadRequest;

namespace quorvel {

class DownloadDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit DownloadDialog(QWebEngineDownloadRequest *download, QWidget *parent = nullptr);

    // Owned by the web engine; only read here, and it may go first.
    const QPointer<QWebEngineDownloadRequest> download;
    // The final name, as it is on disk (not the one the server proposed).
    QLabel *_name_label;
    QLabel *_label;
    QProgressBar *_progress;
    QLabel *_size_label;

    void _update();
    void _finished();
};

} // namespace quorvel
