// The differences between the Qt versions we build on, in one place.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtWebEngineCore/qtwebenginecoreversion.h>

#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#endif

namespace quorvel {

// The version of the web engine in use, as it appears in its user agent
// ("QtWebEngine/<version>").
inline QString running_web_engine_version()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    return QString::fromLatin1(qWebEngineVersion());
#else
    return QStringLiteral(QTWEBENGINECORE_VERSION_STR);
#endif
}

// Qt WebEngine Widgets hands a page's leave-page question (beforeunload) to
// QWebEnginePage::javaScriptConfirm, with this text of its own in place of
// a message; nothing else tells it apart from the page's confirm().
inline QString leave_page_question_text()
{
    return QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

} // namespace quorvel
