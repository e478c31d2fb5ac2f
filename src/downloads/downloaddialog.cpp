#include "downloads/downloaddialog.h"

#include "downloads/bytecount.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

namespace quorvel {

DownloadDialog::DownloadDialog(QWebEngineDownloadRequest *download, QWidget *parent)
    : QDialog(parent), download(download)
{
    setWindowTitle(QStringLiteral("Downloading"));
    // Room for the name's line above the three others.
    setFixedSize(350, 120);

    auto *layout = new QVBoxLayout(this);
    // Built after the handler settled folder and name. Cut in the middle, so
    // a long name still shows its extension.
    _name_label = new QLabel(this);
    const QString name = download->downloadFileName();
    _name_label->setText(_name_label->fontMetrics().elidedText(name, Qt::ElideMiddle, 320));
    _name_label->setToolTip(name);
    _label = new QLabel(QStringLiteral("Downloading..."), this);
    _progress = new QProgressBar(this);
    _progress->setRange(0, 100);
    _progress->setValue(0);
    _size_label = new QLabel(QStringLiteral("0 B / 0 B"), this);
    _size_label->setStyleSheet(QStringLiteral("color: gray; font-size: 11px;"));
    layout->addWidget(_name_label);
    layout->addWidget(_label);
    layout->addWidget(_progress);
    layout->addWidget(_size_label);

    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &DownloadDialog::_update);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            &DownloadDialog::_finished);
}

void DownloadDialog::_update()
{
    if (!download)
        return;
    const qint64 received = download->receivedBytes();
    const qint64 total = download->totalBytes();
    if (total > 0) {
        // Whole numbers keep the percentage exact: 1 of 3 is 33, never 33.99.
        _progress->setValue(int(received * 100 / total));
        _size_label->setText(format_byte_count(received) + QStringLiteral(" / ") + format_byte_count(total));
    } else {
        // No size given: a busy bar, for good, and the amount so far.
        _progress->setRange(0, 0);
        _size_label->setText(format_byte_count(received));
    }
}

void DownloadDialog::_finished()
{
    if (!download || !download->isFinished())
        return;
    _progress->setValue(100);
    _label->setText(QStringLiteral("Finished downloading"));
    _size_label->setText(QStringLiteral("Find the downloaded file in your Downloads folder."));
    setWindowTitle(QStringLiteral("Download Complete"));
}

} // namespace quorvel
