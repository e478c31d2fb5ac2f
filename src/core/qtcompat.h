// The differences between the Qt versions we build on, in one place.
#pragma once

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

} // namespace quorvel
