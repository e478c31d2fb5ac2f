// Whether one network filter, already known to apply to the request's type
// and party, matches it: the pattern or regular expression, then the domain
// lists. Holds references to what the filters point into.
#pragma once

#include "adblock/lazyregex.h"
#include "adblock/networkfilter.h"
#include "adblock/request.h"

#include <memory>
#include <vector>

namespace adblock {

class FilterMatcher
{
public:
    FilterMatcher(const std::vector<std::uint64_t> &domain_hashes,
                  const std::vector<FilterDomains> &domains,
                  const std::vector<std::unique_ptr<LazyRegex>> &regexes)
        : _domain_hashes(domain_hashes), _domains(domains), _regexes(regexes)
    {
    }

    // key_places: where the URL has the token the filter was found under
    // (an empty list when unknown).
    bool matches(const NetworkFilter &filter, const Request &request, Request::TokenPlaces key_places) const;

private:
    bool _domains_match(const FilterDomains &domains, const Request &request) const;

    const std::vector<std::uint64_t> &_domain_hashes;
    const std::vector<FilterDomains> &_domains;
    const std::vector<std::unique_ptr<LazyRegex>> &_regexes;
};

} // namespace adblock
