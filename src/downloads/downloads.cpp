#include "downloads/downloads.h"

#include "downloads/downloaddialog.h"

#include <QFileInfo>
#include <QWebEngineDownloadRequest>

#include <charconv>

std::optional<QString> _pending_save_path;
QUrl _pending_save_url;
QPointer<QWebEnginePage> _pending_save_page;
QList<DownloadDialog *> _download_dialogs;

void handle_download(QWebEngineDownloadRequest *download)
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
    // it is open. Closing it only hides it; the list keeps it.
    auto *dialog = new DownloadDialog(download);
    dialog->show();
    _download_dialogs.append(dialog);
}

namespace {

// Fixed-point text of a double, rounded as printf's "%.Nf" rounds the binary
// value (an exact 1.25 gives 1.2), whatever the C locale's decimal point.
// QString::number rounds such ties away from zero, hence std::to_chars.
QString fixed(double value, int digits)
{
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return QString::fromLatin1(text, int(result.ptr - text));
}

} // namespace

QString _fmt(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // The unit is chosen before rounding: just below a limit shows 1024.0.
    if (bytes < 1048576)
        return fixed(double(bytes) / 1024.0, 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return fixed(double(bytes) / 1048576.0, 1) + QStringLiteral(" MB");
    return fixed(double(bytes) / 1073741824.0, 2) + QStringLiteral(" GB");
}
