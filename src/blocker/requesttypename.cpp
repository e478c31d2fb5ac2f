/*
 * Maps each Qt WebEngine resource type to the filter list's request type name with one switch,
 * several engine types sharing a name.
 */
#include "blocker/requesttypename.h"

namespace quorvel {

std::string_view request_type_name(QWebEngineUrlRequestInfo::ResourceType type)
{
    using Info = QWebEngineUrlRequestInfo;
    switch (type) {
    // A frame's navigation preload counts as that frame's document.
    case Info::ResourceTypeMainFrame:
    case Info::ResourceTypeNavigationPreloadMainFrame:
        return "document";
    case Info::ResourceTypeSubFrame:
    case Info::ResourceTypeNavigationPreloadSubFrame:
        return "subdocument";
    case Info::ResourceTypeStylesheet:
        return "stylesheet";
    case Info::ResourceTypeScript:
    case Info::ResourceTypeWorker:
    case Info::ResourceTypeSharedWorker:
    case Info::ResourceTypeServiceWorker:
        return "script";
    case Info::ResourceTypeImage:
    case Info::ResourceTypeFavicon:
        return "image";
    case Info::ResourceTypeFontResource:
        return "font";
    case Info::ResourceTypeObject:
    case Info::ResourceTypePluginResource:
        return "object";
    case Info::ResourceTypeXhr:
        return "xmlhttprequest";
    case Info::ResourceTypePing:
    case Info::ResourceTypeCspReport:
        return "ping";
    case Info::ResourceTypeMedia:
        return "media";
    case Info::ResourceTypeWebSocket:
        return "websocket";
    // Every type not named above is reported as "other".
    default:
        return "other";
    }
}

} // namespace quorvel
