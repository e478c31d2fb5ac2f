// "Save Image As": propose a file name from the image's address, ask the
// user where to save it, and have the page download it to that place.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWebEnginePage;
class QWidget;

namespace quorvel {

class DownloadManager;

// Same arguments as QFileDialog::getSaveFileName; returns the chosen path,
// empty when the user cancelled.
using SaveFileDialog = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &file_name, const QString &filter)>;

// The text after the last "/" of the decoded path ("" when the path ends
// with "/"), or "image" when the path has no "/".
QString default_image_name(const QUrl &image_url);

// An empty ask opens the platform's save dialog. The chosen path is handed
// to `downloads` when it handles the page's profile; otherwise the image
// goes where the page's profile puts downloads.
void save_image_as(DownloadManager *downloads, QWebEnginePage *page, QWidget *dialog_parent,
                   const QUrl &image_url, const SaveFileDialog &ask = {});

} // namespace quorvel
