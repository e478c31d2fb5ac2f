// Finding the exceptions for a whole page.
#include "adblock/pageexceptions.h"

#include "adblock/hashing.h"

#include <algorithm>

namespace adblock {

namespace {

// The host a "||host^", "||host/path" or "||host:port" filter is limited
// to (the pattern's start up to where a host ends); empty when the pattern
// does not name one ("||host" alone also matches "host.other.net", and
// "||ads.*/x" names no host).
std::string_view anchored_host(const NetworkFilter &filter)
{
    if (!(filter.options & option::HOST_ANCHOR) || (filter.options & (option::REGEX | option::MATCH_CASE)))
        return {};
    const std::string_view pattern = filter.pattern;
    std::size_t end = 0;
    while (end < pattern.size()) {
        const auto u = static_cast<unsigned char>(pattern[end]);
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '_' || u >= 0x80))
            break;
        ++end;
    }
    if (end == 0 || end == pattern.size() || pattern[end - 1] == '.')
        return {};
    const char after = pattern[end];
    if (after != '^' && after != '/' && after != ':')
        return {};
    return pattern.substr(0, end);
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

bool PageExceptions::might_match(std::string_view host) const
{
    if (!_others.empty())
        return true;
    if (_by_host.empty())
        return false;
    std::uint64_t hash = HOST_HASH_SEED;
    for (std::size_t i = host.size(); i > 0; --i) {
        hash = host_hash_step(hash, static_cast<unsigned char>(host[i - 1]));
        if (i != 1 && host[i - 2] != '.')
            continue;
        const auto it = std::lower_bound(_by_host.begin(), _by_host.end(), std::make_pair(hash, std::uint32_t{0}));
        if (it != _by_host.end() && it->first == hash)
            return true;
    }
    return false;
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
    // "||host^" matches only a page whose host is that host or one of its
    // subdomains.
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
