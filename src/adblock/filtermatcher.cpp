// One filter against one request.
#include "adblock/filtermatcher.h"

#include "adblock/pattern.h"
#include "adblock/request.h"

namespace adblock {

// Each non-empty list must agree with the request, and an empty list sets no limit: "from" is
// tested against the page's hashes, "to" against the request host's.
bool FilterMatcher::_domains_match(const FilterDomains &domains, const Request &request) const
{
    if (!domains.from.empty() && !domains.from.matches(_domain_hashes, request.source_hashes()))
        return false;
    if (!domains.to.empty() && !domains.to.matches(_domain_hashes, &request.host_hashes()))
        return false;
    // "denyallow" is the reverse test: a request whose host the list includes fails the filter.
    if (!domains.denyallow.empty() && domains.denyallow.includes(_domain_hashes, request.host_hashes()))
        return false;
    return true;
}

} // namespace adblock
