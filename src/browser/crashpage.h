// What a tab shows when its page's renderer process died: a short page that
// says the page stopped working and why, with a Reload button that loads the
// address again. A plain function, so its text can be checked without a
// renderer to kill.
#pragma once

#include <QString>
#include <QWebEnginePage>

namespace quorvel {

// Null for a normal end (nothing went wrong, nothing to show).
QString crash_reason_text(QWebEnginePage::RenderProcessTerminationStatus status);

QString crashed_page_html(const QString &address, const QString &reason);

} // namespace quorvel
