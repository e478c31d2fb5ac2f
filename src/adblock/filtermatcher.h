// Whether one network filter, already known to apply to the request's type
// and party, matches it: the pattern or regular expression, then the domain
// lists. Holds references to what the filters point into, and to the state
// the check's regular expressions match with.
#pragma once

#include "adblock/lazyregex.h"
#include "adblock/networkfilter.h"
#include "adblock/pattern.h"
#include "adblock/request.h"

#include <memory>
#include <vector>

namespace adblock {

class FilterMatcher
{
public:
    FilterMatcher(const std::vector<std::uint64_t> &domain_hashes,
                  const std::vector<FilterDomains> &domains,
                  const std::vector<std::unique_ptr<LazyRegex>> &regexes, LazyRegex::MatchState &regex_state)
        : _domain_hashes(domain_hashes), _domains(domains), _regexes(regexes), _regex_state(regex_state)
    {
    }

    // key_places: where the URL has the token the filter was found under
    // (an empty list when unknown).
    // Inline: it runs for every candidate of every request, and is mostly
    // the choice of which pattern test to call.
    bool matches(const NetworkFilter &filter, const Request &request, Request::TokenPlaces key_places) const;

private:
    bool _domains_match(const FilterDomains &domains, const Request &request) const;

    const std::vector<std::uint64_t> &_domain_hashes;
    const std::vector<FilterDomains> &_domains;
    const std::vector<std::unique_ptr<LazyRegex>> &_regexes;
    LazyRegex::MatchState &_regex_state;
};

inline bool FilterMatcher::matches(const NetworkFilter &filter, const Request &request,
                            Request::TokenPlaces key_places) const
{
    const bool match_case = filter.options & option::MATCH_CASE;
    if (filter.options & option::REGEX) {
        if (!_regexes[filter.regex]->matches(request.url(), _regex_state))
            return false;
    } else {
        const std::string_view url = match_case ? request.url() : request.url_lower();
        if (key_places.count != 0 && filter.key_offset != NetworkFilter::NO_KEY_OFFSET) {
            // The key token is at a fixed offset in the pattern: a match
            // can only start that far before one of the token's places.
            bool found = false;
            for (std::uint32_t i = 0; i < key_places.count && !found; ++i) {
                const std::uint32_t place = key_places.begin[i];
                found = place >= filter.key_offset
                    && pattern_matches_at(filter.pattern, filter.options, url, request.host_begin(),
                                          request.host_end(), place - filter.key_offset);
            }
            if (!found)
                return false;
        } else if (!pattern_matches(filter.pattern, filter.options, url, request.host_begin(),
                                    request.host_end())) {
            return false;
        }
    }
    return filter.domains == 0 || _domains_match(_domains[filter.domains], request);
}

} // namespace adblock
