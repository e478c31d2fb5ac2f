#include "core/localfiles.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

namespace {

// True only when `url` lies under the page's own folder. The trailing slash added before the
// prefix test keeps /a/bc/x.js from matching a page in /a/b. A page that is not a local file has
// no folder and admits nothing.
bool is_within_folder_of(const QUrl &url, const QUrl &page)
{
    if (!page.isLocalFile())
        return false;
    const QString folder = QDir::cleanPath(QFileInfo(page.toLocalFile()).absolutePath());
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

bool is_local_file_request_allowed(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type,
                                   const QUrl &first_party)
{
    using Info = QWebEngineUrlRequestInfo;
    // 1.
    if (!url.isLocalFile())
        return true;
    switch (type) {
    // 2.
    case Info::ResourceTypeMainFrame:
    // 3.
    case Info::ResourceTypeImage:
    case Info::ResourceTypeStylesheet:
    case Info::ResourceTypeFontResource:
    case Info::ResourceTypeMedia:
    case Info::ResourceTypeFavicon:
        return true;
    // 4.
    case Info::ResourceTypeScript:
        return is_within_folder_of(url, first_party);
    // 5.
    default:
        return false;
    }
}

bool is_local_file_navigation_allowed(const QUrl &url, const QUrl &current,
                                      bool shares_windows_with_local_page)
{
    if (!shares_windows_with_local_page || !url.isLocalFile())
        return true;
    // Fragments are dropped before comparing, so page.html#two counts as page.html, the page
    // already shown.
    return url.adjusted(QUrl::RemoveFragment) == current.adjusted(QUrl::RemoveFragment);
}

} // namespace quorvel
