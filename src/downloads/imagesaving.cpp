/*
 * Runs "Save Image As". default_image_name turns the image address into a proposed file name.
 * save_image_as asks for a path, through the given dialog function or the platform's save dialog.
 * It then either hands that path to the download manager, or lets the page download the image to
 * where its profile puts downloads.
 */
#include "downloads/imagesaving.h"

#include "downloads/downloadmanager.h"

#include <QFileDialog>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace quorvel {

QString default_image_name(const QUrl &image_url)
{
    // Decoded, so that "/a/b%20c.png" proposes "b c.png" rather than the escaped text.
    const QString path = image_url.path(QUrl::FullyDecoded);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("image");
    return path.mid(slash + 1);
}

void save_image_as(DownloadManager *downloads, QWebEnginePage *page, QWidget *dialog_parent,
                   const QUrl &image_url, const SaveFileDialog &ask)
{
    const QString caption = QStringLiteral("Save Image As");
    const QString filter =
        QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp);;All Files (*)");
    const QString name = default_image_name(image_url);
    const QString path = ask ? ask(dialog_parent, caption, name, filter)
                             : QFileDialog::getSaveFileName(dialog_parent, caption, name, filter);
    // An empty path means the dialog was cancelled, and nothing is downloaded.
    if (path.isEmpty())
        return;
    // A path left pending for a profile whose downloads go elsewhere would
    // wait for ever.
    if (downloads && downloads->handles(page->profile()))
        downloads->download_image_to(path, image_url, page);
    else
        page->download(image_url);
}

} // namespace quorvel
