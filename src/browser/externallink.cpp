#include "browser/externallink.h"

#include <QUrl>
#include <QWebEngineUrlScheme>

namespace quorvel {

namespace {

// What the engine shows itself: the web, local files, its own pages and the
// documents pages make in memory; "chrome-extension" carries its PDF viewer,
// "devtools" the developer tools, "qrc" the program's resources.
constexpr const char *ENGINE_SCHEMES[] = {
    "http",       "https",      "file",        "about",  "data",
    "blob",       "filesystem", "javascript",  "view-source", "ftp",
    "ws",         "wss",        "chrome",      "chrome-error", "chrome-extension",
    "devtools",   "qrc",
};

} // namespace

bool is_external_link(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // An address without a scheme is the engine's to resolve or refuse.
    if (scheme.isEmpty())
        return false;
    for (const char *own : ENGINE_SCHEMES)
        if (scheme == QLatin1String(own))
            return false;
    // A scheme the program registered with the engine is served in the tab.
    return QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

} // namespace quorvel
