// Matching a host against a filter's domain list.
#include "adblock/domainlist.h"

#include "adblock/hosthashes.h"

#include <algorithm>

namespace adblock {

namespace {

// Each of the count hashes is looked for by binary search, so the range must be sorted; an empty
// range answers false at once, whatever the count.
bool any_in(const std::uint64_t *begin, const std::uint64_t *end,
            const std::uint64_t *hashes, std::size_t count)
{
    if (begin == end)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::binary_search(begin, end, hashes[i]))
            return true;
    }
    return false;
}

bool any_in(const std::uint64_t *begin, const std::uint64_t *end, const HostHashes &host)
{
    return any_in(begin, end, host.suffixes(), host.suffix_count())
        || any_in(begin, end, host.entities(), host.entity_count());
}

} // namespace

bool DomainList::matches(const std::vector<std::uint64_t> &pool, const HostHashes *host) const
{
    if (!host)
        return include_count == 0;
    // Includes and excludes sit back to back in the pool, so where the includes end the excludes
    // begin.
    const std::uint64_t *includes_begin = pool.data() + begin;
    const std::uint64_t *excludes_begin = includes_begin + include_count;
    // Exclusions are tested first and win: for "example.com,~a.example.com", host a.example.com is
    // rejected though its parent is included.
    if (any_in(excludes_begin, excludes_begin + exclude_count, *host))
        return false;
    return include_count == 0 || any_in(includes_begin, excludes_begin, *host);
}

bool DomainList::includes(const std::vector<std::uint64_t> &pool, const HostHashes &host) const
{
    const std::uint64_t *includes_begin = pool.data() + begin;
    return any_in(includes_begin, includes_begin + include_count, host);
}

} // namespace adblock
