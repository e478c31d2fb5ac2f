// Request types as one bit each, so a filter's type options become a mask
// and a request's type is tested against it with a single AND. The names
// callers pass (webRequest and Chromium spellings as well as the filter
// syntax's) are mapped here, in one place.
#pragma once

#include <cstdint>
#include <string_view>

namespace adblock {

using TypeMask = std::uint16_t;

namespace type {
constexpr TypeMask OTHER = 1u << 0;
constexpr TypeMask SCRIPT = 1u << 1;
constexpr TypeMask IMAGE = 1u << 2;
constexpr TypeMask STYLESHEET = 1u << 3;
constexpr TypeMask OBJECT = 1u << 4;
constexpr TypeMask SUBDOCUMENT = 1u << 5;
constexpr TypeMask XMLHTTPREQUEST = 1u << 6;
constexpr TypeMask WEBSOCKET = 1u << 7;
constexpr TypeMask WEBRTC = 1u << 8;
constexpr TypeMask PING = 1u << 9;
constexpr TypeMask MEDIA = 1u << 10;
constexpr TypeMask FONT = 1u << 11;
constexpr TypeMask DOCUMENT = 1u << 12;
constexpr TypeMask POPUP = 1u << 13;

constexpr TypeMask ALL = (1u << 14) - 1;
// A filter without type options applies to every request but pop-ups and
// documents: a pop-up is a window the page opens, and a document the page
// the user asked for; only filters that name them block them (or spare
// them, for exceptions), as the reference engines read lists.
constexpr TypeMask DEFAULT = ALL & ~POPUP & ~DOCUMENT;
} // namespace type

// The type a caller names for a request; names we do not know are "other".
TypeMask request_type_from_name(std::string_view name);

// The type a filter option names ("script", "css", "xhr", ...), or 0 when
// the name is not a type option.
TypeMask type_option_from_name(std::string_view name);

} // namespace adblock
