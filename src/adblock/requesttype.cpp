// Names of request types, as callers and filter lists spell them.
#include "adblock/requesttype.h"

namespace adblock {

namespace {

struct TypeName
{
    std::string_view name;
    TypeMask mask;
};

// Spellings a filter option may use.
constexpr TypeName OPTION_NAMES[] = {
    {"script", type::SCRIPT},
    {"image", type::IMAGE},
    {"stylesheet", type::STYLESHEET},
    {"css", type::STYLESHEET},
    {"object", type::OBJECT},
    {"object-subrequest", type::OBJECT},
    {"subdocument", type::SUBDOCUMENT},
    {"frame", type::SUBDOCUMENT},
    {"xmlhttprequest", type::XMLHTTPREQUEST},
    {"xhr", type::XMLHTTPREQUEST},
    {"websocket", type::WEBSOCKET},
    {"webrtc", type::WEBRTC},
    {"ping", type::PING},
    {"beacon", type::PING},
    {"media", type::MEDIA},
    {"font", type::FONT},
    {"document", type::DOCUMENT},
    {"doc", type::DOCUMENT},
    {"popup", type::POPUP},
    {"other", type::OTHER},
};

// Further spellings a caller may use for a request (browser extension and
// Chromium resource-type names). "fetch" is not among them: lists and the
// engines they are tested with treat a fetch() request as "other", not as
// "xmlhttprequest".
constexpr TypeName REQUEST_NAMES[] = {
    {"main_frame", type::DOCUMENT},
    {"mainframe", type::DOCUMENT},
    {"sub_frame", type::SUBDOCUMENT},
    {"subframe", type::SUBDOCUMENT},
    {"iframe", type::SUBDOCUMENT},
    {"imageset", type::IMAGE},
    {"img", type::IMAGE},
    {"object_subrequest", type::OBJECT},
    {"plugin", type::OBJECT},
    {"stylesheets", type::STYLESHEET},
    {"font_resource", type::FONT},
    {"csp_report", type::OTHER},
};

} // namespace

TypeMask type_option_from_name(std::string_view name)
{
    for (const TypeName &entry : OPTION_NAMES) {
        if (entry.name == name)
            return entry.mask;
    }
    return 0;
}

TypeMask request_type_from_name(std::string_view name)
{
    if (name == "other")
        return type::OTHER;
    if (const TypeMask mask = type_option_from_name(name))
        return mask;
    for (const TypeName &entry : REQUEST_NAMES) {
        if (entry.name == name)
            return entry.mask;
    }
    return type::OTHER;
}

} // namespace adblock
