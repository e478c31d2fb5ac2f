// A network filter after parsing: where its text lies in the owned list,
// its pattern (lower-cased unless the filter is case-sensitive), one bit
// mask for its anchors and options, a mask of the request types it applies
// to, and references to its domain lists and compiled regular expression.
// Small and flat, so tens of thousands fit in one array.
#pragma once

#include "adblock/domainlist.h"
#include "adblock/largearrayallocator.h"
#include "adblock/requesttype.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace adblock {

using OptionMask = std::uint32_t;

namespace option {
constexpr OptionMask EXCEPTION = 1u << 0;    // "@@"
constexpr OptionMask IMPORTANT = 1u << 1;    // beats exceptions
constexpr OptionMask MATCH_CASE = 1u << 2;
constexpr OptionMask BADFILTER = 1u << 3;    // cancels its twin
constexpr OptionMask FIRST_PARTY = 1u << 4;  // applies to first-party requests
constexpr OptionMask THIRD_PARTY = 1u << 5;  // applies to third-party requests
constexpr OptionMask REGEX = 1u << 6;        // "/.../"
constexpr OptionMask HOST_ANCHOR = 1u << 7;  // "||"
constexpr OptionMask START_ANCHOR = 1u << 8; // "|" in front
constexpr OptionMask END_ANCHOR = 1u << 9;   // "|" at the end
constexpr OptionMask LITERAL = 1u << 10;     // no "*" or "^" in the pattern
constexpr OptionMask LITERAL_THEN_SEPARATOR = 1u << 12; // text then one "^", as "||host^"
constexpr OptionMask REDIRECT = 1u << 11;    // blocks, and would answer with a stand-in
// Exceptions for a whole page's element hiding ("elemhide" is both).
constexpr OptionMask GENERICHIDE = 1u << 13; // "generichide", "ghide"
constexpr OptionMask SPECIFICHIDE = 1u << 14; // "specifichide", "shide"

constexpr OptionMask ANY_PARTY = FIRST_PARTY | THIRD_PARTY;
} // namespace option

// The domain options of a filter; most filters have none and share the
// empty entry 0 of the table.
struct FilterDomains
{
    DomainList from; // "domain=", "from=": the page's host
    DomainList to;   // "to=": the request's host
    DomainList denyallow; // "denyallow=": request hosts the filter spares
};

struct NetworkFilter
{
    static constexpr std::uint16_t NO_KEY_OFFSET = 0xffff;

    std::string_view text;    // the filter as written in the list
    std::string_view pattern; // anchors and options removed; regex source for REGEX
    OptionMask options = 0;
    TypeMask types = type::DEFAULT;
    // Where the token the index files the filter under starts in its
    // pattern, when that is before any "*": a URL holding that token once
    // can then only match at one place. NO_KEY_OFFSET otherwise.
    std::uint16_t key_offset = NO_KEY_OFFSET;
    std::uint32_t domains = 0; // index into the FilterDomains table
    std::uint32_t regex = 0;   // slot of the lazily compiled regex (REGEX only)

    bool is_exception() const { return options & option::EXCEPTION; }
    bool is_important() const { return options & option::IMPORTANT; }
};

// The array a list's filters are parsed into and the index keeps: a few
// megabytes, written once at start-up.
using FilterArray = std::vector<NetworkFilter, LargeArrayAllocator<NetworkFilter>>;

} // namespace adblock
