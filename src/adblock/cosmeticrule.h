// An element-hiding rule after parsing ("example.com,~a.example.com##.ad",
// "##.banner", "example.com#@#.ad"): its selector as a view into the list
// text, whether it hides or cancels hiding, and the hosts and entities it is
// limited to (hashes in the pool its filter set owns, as the "domain="
// option of network filters keeps them).
#pragma once

#include "adblock/domainlist.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace adblock {

struct CosmeticRule
{
    std::string_view selector;
    DomainList domains; // none: the rule is generic
    bool exception = false; // "#@#"

    // Generic: names no host or entity it applies to (it may exclude some).
    bool is_generic() const { return domains.include_count == 0; }
};

using CosmeticRules = std::vector<CosmeticRule>;

// What an element-hiding line is, for the counts of a list.
enum class CosmeticKind : std::uint8_t {
    Generic,          // "##.ad" (with or without "~host" exclusions)
    Specific,         // "example.com##.ad", "google.*##.ad"
    GenericException, // "#@#.ad"
    SpecificException,// "example.com#@#.ad"
};
constexpr std::size_t COSMETIC_KIND_COUNT = 4;

std::string_view cosmetic_kind_name(CosmeticKind kind);

// Why a cosmetic line was skipped: rules this engine does not run.
enum class CosmeticSkip : std::uint8_t {
    None,
    Procedural,      // "#?#", ":has-text()", ":-abp-...", ":xpath()", ...
    StyleInjection,  // "#$#", "#$?#", ":style()", "sel { style }": rules that restyle rather than hide
    Scriptlet,       // "##+js(...)", "#%#"
    HtmlFilter,      // "##^...", "$$", "$@$"
    UnsupportedHost, // a regular expression or other form this engine does not read in the host list
    InvalidSelector, // empty, or able to end or swallow a style rule ("{", "/*", an open string or bracket)
};
constexpr std::size_t COSMETIC_SKIP_COUNT = 7;

std::string_view cosmetic_skip_name(CosmeticSkip reason);

} // namespace adblock
