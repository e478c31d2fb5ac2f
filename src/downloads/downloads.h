// Downloads of the named web profile: every request is accepted at once and
// gets a progress window of its own; the one started by "Save Image As"
// lands at the path the user chose. Also the byte amounts those windows show.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class DownloadDialog;
class QWebEngineDownloadRequest;
class QWebEnginePage;

// Application-wide, shared by every window and tab. The path chosen by the
// last "Save Image As" whose download has not arrived yet.
extern std::optional<QString> _pending_save_path;
// The image that path was chosen for, and the page asked to fetch it: only
// that image's download takes the path, so no other download lands in the
// user's chosen place. The page stands in for the address when the image
// is redirected, since a download reports the address it ended at.
extern QUrl _pending_save_url;
extern QPointer<QWebEnginePage> _pending_save_page;
// Every download's window, kept (and so kept receiving its download's
// signals) until the process ends.
extern QList<DownloadDialog *> _download_dialogs;

// Connected to the named profile's downloadRequested at start-up.
void handle_download(QWebEngineDownloadRequest *download);

// A byte count as shown to the user: "512 B", "1.5 KB", "1.0 MB", "1.50 GB".
QString _fmt(qint64 bytes);
