// Finding the exceptions for a whole page.
#include "adblock/pageexceptions.h"

#include "adblock/hashing.h"

#include <algorithm>

namespace adblock {

namespace {

// The host a "||host^" filter is limited to, when its pattern is exactly
// that; empty otherwise ("||host" alone also matches "host.other.net").
std::string_view anchored_host(const NetworkFilter &filter)
{
    if (!(filter.options & option::HOST_ANCHOR) || (filter.options & option::REGEX))
        return {};
    std::string_view host = filter.pattern;
    if (!(filter.options & option::LITERAL_THEN_SEPARATOR) || (filter.options & option::END_ANCHOR)
        || host.empty() || host.back() != '^')
        return {};
    host.remove_suffix(1);
    if (host.empty())
        return {};
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '.' || c == '-' || c == '_' || u >= 0x80))
            return {};
    }
    return host;
}

} // namespace

PageExceptions::PageExceptions(std::vector<NetworkFilter> filters) : _filters(std::move(filters))
{
    for (std::uint32_t id = 0; id < _filters.size(); ++id) {
        const std::string_view host = anchored_host(_filters[id]);
        if (host.empty())
            _others.push_back(id);
        else
            _by_host.emplace_back(host_hash(host), id);
    }
    std::sort(_by_host.begin(), _by_host.end());
}

PageExceptions::Found PageExceptions::find(const Request &request, const FilterMatcher &matcher) const
{
    Found found;
    const auto consider = [&](const NetworkFilter &filter) {
        if (!matcher.matches(filter, request, {}))
            return;
        if (filter.options & option::GENERICHIDE)
            found.generic_hide = true;
        if (filter.options & option::SPECIFICHIDE)
            found.specific_hide = true;
        if ((filter.types & type::DOCUMENT) && !found.document)
            found.document = &filter;
    };
    if (_filters.empty())
        return found;
    // "||host^" matches the page when the filter's host is the page's host
    // or one of its parent domains.
    const std::string_view host = request.host();
    std::uint64_t hash = HOST_HASH_SEED;
    for (std::size_t i = host.size(); i > 0; --i) {
        hash = host_hash_step(hash, static_cast<unsigned char>(host[i - 1]));
        if (i != 1 && host[i - 2] != '.')
            continue;
        auto it = std::lower_bound(_by_host.begin(), _by_host.end(), std::make_pair(hash, std::uint32_t{0}));
        for (; it != _by_host.end() && it->first == hash; ++it)
            consider(_filters[it->second]);
    }
    for (const std::uint32_t id : _others)
        consider(_filters[id]);
    return found;
}

} // namespace adblock
