// The filter list's name for the kind of resource a request fetches, as the
// web engine reports it. Chromium's resource types are folded the way
// Chromium's own extension API and the common blockers fold them (workers
// are scripts, favicons images, plugin requests objects, CSP reports
// pings), so a list rule written against those blockers means the same here.
#pragma once

#include <QWebEngineUrlRequestInfo>

#include <string_view>

namespace quorvel {

std::string_view request_type_name(QWebEngineUrlRequestInfo::ResourceType type);

} // namespace quorvel
