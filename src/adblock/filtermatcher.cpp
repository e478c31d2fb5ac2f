// One filter against one request.
#include "adblock/filtermatcher.h"

#include "adblock/pattern.h"
#include "adblock/request.h"

namespace adblock {

bool FilterMatcher::matches(const NetworkFilter &filter, const Request &request,
                            Request::TokenPlaces key_places) const
{
    const bool match_case = filter.options & option::MATCH_CASE;
    if (filter.options & option::REGEX) {
        if (!_regexes[filter.regex]->matches(request.url()))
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

bool FilterMatcher::_domains_match(const FilterDomains &domains, const Request &request) const
{
    if (!domains.from.empty() && !domains.from.matches(_domain_hashes, request.source_hashes()))
        return false;
    if (!domains.to.empty() && !domains.to.matches(_domain_hashes, &request.host_hashes()))
        return false;
    if (!domains.denyallow.empty() && domains.denyallow.includes(_domain_hashes, request.host_hashes()))
        return false;
    return true;
}

} // namespace adblock
