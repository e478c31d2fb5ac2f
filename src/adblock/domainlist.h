// A filter's list of hosts from a domain option ("domain=", "from=", "to=",
// "denyallow="): hashes of the names it includes and of those it excludes
// ("~"), each part sorted, stored in a pool the engine owns. A host matches
// the list when none of its parent domains or entity forms is excluded and,
// if the list includes any, one of them is included.
#pragma once

#include <cstdint>
#include <vector>

namespace adblock {

class HostHashes;

struct DomainList
{
    std::uint32_t begin = 0;
    std::uint16_t include_count = 0;
    std::uint16_t exclude_count = 0;

    bool empty() const { return include_count == 0 && exclude_count == 0; }

    // host is null when there is no host to test (a request without a
    // page): only a list that includes nothing lets it through.
    bool matches(const std::vector<std::uint64_t> &pool, const HostHashes *host) const;

    // Whether the host or one of its parents is among the included names
    // (what "denyallow=" asks).
    bool includes(const std::vector<std::uint64_t> &pool, const HostHashes &host) const;
};

} // namespace adblock
