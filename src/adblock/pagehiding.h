// What element hiding asks of a page: the selectors of the rules that name
// the page's host or entity, and whether the list's generic rules (those
// naming no site) apply to it at all. The views point into the engine's
// copy of the list text and live as long as the engine.
#pragma once

#include <string_view>
#include <vector>

namespace adblock {

struct PageHiding
{
    // Whether generic rules apply to the page: not under a "generichide",
    // "elemhide" or "document" exception for it.
    bool generic = false;
    // Rules naming a host or entity the page matches, minus the exceptions
    // that apply; sorted by byte value, no duplicates. Empty under an
    // "elemhide", "specifichide" or "document" exception.
    std::vector<std::string_view> selectors;
    // Generic rules that no single class or id keys (such as
    // `a[href^="http://ads."]`), minus the exceptions for the page; sorted,
    // no duplicates; empty when !generic.
    std::vector<std::string_view> generic_selectors;
};

} // namespace adblock
