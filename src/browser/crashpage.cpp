/*
 * Turns a renderer's termination status into a reason sentence and builds the page that replaces
 * the dead one. That page shows the reason and the address, and its Reload button loads the
 * address again.
 */
#include "browser/crashpage.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

QString crash_reason_text(QWebEnginePage::RenderProcessTerminationStatus status)
{
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        // A normal end gives a null string, the signal that there is nothing to show.
        return {};
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("Its process ended unexpectedly.");
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("Its process crashed.");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("Its process was killed (perhaps it ran out of memory).");
    }
    // Reached by any status value with no case above.
    return QStringLiteral("Its process ended.");
}

QString crashed_page_html(const QString &address, const QString &reason)
{
    // The address comes from the page and goes into a script: written as a
    // JSON string with "<" escaped, it cannot end the script element.
    QString literal = QString::fromUtf8(
        QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact));
    literal = literal.mid(1, literal.size() - 2).replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    // Reload uses location.replace, so the crash page takes the place of its own history entry and
    // is not left behind it.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<title>Page stopped working</title></head>"
               "<body style=\"font-family:sans-serif;margin:15vh auto;max-width:34em\">"
               "<h1>This page stopped working</h1><p id=\"reason\">%1</p>"
               "<p id=\"address\" style=\"color:#666;word-break:break-all\">%2</p>"
               "<button id=\"reload\" autofocus>Reload</button>"
               "<script>document.getElementById('reload').onclick = function () {"
               " location.replace(%3); };</script></body></html>")
        .arg(reason.toHtmlEscaped(), address.toHtmlEscaped(), literal);
}

} // namespace quorvel
