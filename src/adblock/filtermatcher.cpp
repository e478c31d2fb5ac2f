// One filter against one request.
#include "adblock/filtermatcher.h"

#include "adblock/pattern.h"
#include "adblock/request.h"

namespace adblock {

bool FilterMatcher::matches(const NetworkFilter &filter, const Request &request,
                            std::uint32_t key_position) const
{
    if (!(filter.types & request.type()))
        return false;
    if (!(filter.options & (request.third_party() ? option::THIRD_PARTY : option::FIRST_PARTY)))
        return false;

    const bool match_case = filter.options & option::MATCH_CASE;
    if (filter.options & option::REGEX) {
        if (!_regexes[filter.regex]->matches(request.url()))
            return false;
    } else {
        const std::string_view url = match_case ? request.url() : request.url_lower();
        if (key_position != Request::NO_POSITION && filter.key_offset != NetworkFilter::NO_KEY_OFFSET) {
            if (key_position < filter.key_offset
                || !pattern_matches_at(filter.pattern, filter.options, url, request.host_begin(),
                                       request.host_end(), key_position - filter.key_offset))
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
