// Exceptions that concern a whole page rather than one request:
// "@@||site^$generichide" (no generic hiding there), "$elemhide" (no
// hiding at all), "$specifichide" (none of the rules naming the site), and
// "$document" (nothing blocked or hidden on the site's pages). They are
// matched against the page's own address, as a document request from
// itself. Few lists have more than a few hundred: most name one host
// ("@@||site^...", "@@||site/path"), and are found under it; the rest are
// scanned.
#pragma once

#include "adblock/filtermatcher.h"
#include "adblock/hosthashes.h"
#include "adblock/networkfilter.h"
#include "adblock/request.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace adblock {

class PageExceptions
{
public:
    // What the exceptions for a page switch off, and one filter that does
    // each (for explaining a decision).
    struct Found
    {
        bool generic_hide = false;
        bool specific_hide = false;
        const NetworkFilter *document = nullptr; // "$document": the page is not filtered
    };

    PageExceptions() = default;
    // filters: exceptions with page options or the "document" type.
    explicit PageExceptions(std::vector<NetworkFilter> filters);

    // request: the page's address, as a document request from itself.
    Found find(const Request &request, const FilterMatcher &matcher) const;

    // False when no exception can match a page on this (lower-case) host:
    // then the page need not be parsed as a request at all.
    bool might_match(std::string_view host) const;

    std::vector<NetworkFilter> &filters() { return _filters; }
    std::size_t size() const { return _filters.size(); }

private:
    std::vector<NetworkFilter> _filters;
    // Filters "@@||host^..." under the hash of their host, sorted; the rest
    // are checked for every page.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> _by_host;
    std::vector<std::uint32_t> _others;
};

} // namespace adblock
