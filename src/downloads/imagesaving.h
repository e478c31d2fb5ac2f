// "Save Image As": propose a file name from the image's address, ask the
// user where to save it, and have the page download it to that place.
#pragma once

#include "core/savefiledialog.h"

#include <QString>
#include <QUrl>

class QWebEnginePage;
class QWidget;

namespace quorvel {

class DownloadManager;

// The text after the last "/" of the decoded path ("" when the path ends
// with "/"), or "image" when the path has no "/".
QString default_image_name(const QUrl &image_url);

// An empty ask opens the platform's save dialog. The chosen path is handed
// to `downloads` when it handles the page's profile; otherwise the image
// goes where the page's profile puts downloads.
void save_image_as(DownloadManager *downloads, QWebEnginePage *page, QWidget *dialog_parent,
                   const QUrl &image_url, const SaveFileDialog &ask = {});

} // namespace quorvel
