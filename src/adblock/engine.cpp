// Building the engine's indexes and the order in which a check consults them.
#include "adblock/engine.h"

#include "adblock/filtermatcher.h"
#include "adblock/hashing.h"
#include "adblock/request.h"
#include "adblock/tokenindexbuilder.h"

#include <algorithm>
#include <array>

namespace adblock {

namespace {

std::uint64_t mix(std::uint64_t hash, std::uint64_t value)
{
    return (hash ^ value) * HOST_HASH_PRIME;
}

std::uint64_t hash_list(std::uint64_t hash, const std::vector<std::uint64_t> &pool, const DomainList &list)
{
    hash = mix(hash, list.include_count);
    hash = mix(hash, list.exclude_count);
    for (std::uint32_t i = 0; i < std::uint32_t{list.include_count} + list.exclude_count; ++i)
        hash = mix(hash, pool[list.begin + i]);
    return hash;
}

// What makes two filters the same for "badfilter": kind, anchors and
// options, types, pattern and domain lists, in any order of writing.
std::uint64_t identity(const NetworkFilter &filter, const FilterTables &tables)
{
    std::uint64_t hash = HOST_HASH_SEED;
    hash = mix(hash, filter.options & ~option::BADFILTER);
    hash = mix(hash, filter.types);
    hash = mix(hash, filter.pattern.size());
    for (const char c : filter.pattern)
        hash = mix(hash, static_cast<unsigned char>(c));
    if (filter.domains != 0) {
        const FilterDomains &domains = tables.domains[filter.domains];
        hash = hash_list(hash, tables.domain_hashes, domains.from);
        hash = hash_list(hash, tables.domain_hashes, domains.to);
        hash = hash_list(hash, tables.domain_hashes, domains.denyallow);
    }
    return hash;
}

} // namespace

Engine::Engine(FilterSet set) : _set(std::move(set))
{
    FilterArray &filters = _set._filters;
    std::vector<bool> cancelled(filters.size(), false);
    _cancel_badfilters(cancelled);

    std::array<std::vector<std::uint32_t>, TokenIndex::KIND_COUNT> ids;
    ids[TokenIndex::BLOCKING].reserve(filters.size());
    for (std::uint32_t id = 0; id < filters.size(); ++id) {
        NetworkFilter &filter = filters[id];
        if (cancelled[id] || (filter.options & option::BADFILTER))
            continue;
        if (filter.options & option::REGEX) {
            filter.regex = static_cast<std::uint32_t>(_regexes.size());
            _regexes.push_back(std::make_unique<LazyRegex>(filter.pattern, filter.options & option::MATCH_CASE));
        }
        if (filter.is_exception())
            ids[TokenIndex::EXCEPTION].push_back(id);
        else if (filter.is_important())
            ids[TokenIndex::IMPORTANT].push_back(id);
        else
            ids[TokenIndex::BLOCKING].push_back(id);
    }

    const FilterTables &tables = _set._tables;
    _index = TokenIndexBuilder(std::move(filters), tables.domain_hashes, tables.domains).build(ids);
    filters = FilterArray();

    _stats.important = ids[TokenIndex::IMPORTANT].size();
    _stats.blocking = ids[TokenIndex::BLOCKING].size();
    _stats.exceptions = ids[TokenIndex::EXCEPTION].size();
    _stats.regexes = _regexes.size();
    _stats.fallback = _index.fallback_count();
}

void Engine::_cancel_badfilters(std::vector<bool> &cancelled)
{
    const FilterArray &filters = _set._filters;
    std::vector<std::uint64_t> bad;
    for (const NetworkFilter &filter : filters) {
        if (filter.options & option::BADFILTER)
            bad.push_back(identity(filter, _set._tables));
    }
    _stats.badfilters = bad.size();
    if (bad.empty())
        return;
    std::sort(bad.begin(), bad.end());
    for (std::size_t id = 0; id < filters.size(); ++id) {
        if (filters[id].options & option::BADFILTER)
            continue;
        if (std::binary_search(bad.begin(), bad.end(), identity(filters[id], _set._tables))) {
            cancelled[id] = true;
            ++_stats.cancelled_by_badfilter;
        }
    }
}

MatchResult Engine::match(std::string_view url, std::string_view source_url, std::string_view type) const
{
    // The match order:
    // 1. Build the request once: its lower-case copy, the hosts and
    //    registrable domains of it and of its page, its party, its tokens.
    // 2. Important blocking filters: one that matches blocks the request,
    //    whatever the exceptions say.
    // 3. Ordinary blocking filters: when none matches, the request goes
    //    through.
    // 4. Exception filters: one that matches spares the request; without
    //    one, the filter of step 3 blocks it.
    const Request request(url, source_url, request_type_from_name(type), &_index.keys(), &_index.path_keys());
    const FilterMatcher matcher(_set._tables.domain_hashes, _set._tables.domains, _regexes);
    const auto matches = [&](const NetworkFilter &filter, Request::TokenPlaces key_places) {
        return matcher.matches(filter, request, key_places);
    };

    std::size_t count = 0;
    const std::vector<TokenIndex::Found> &found = _index.find_keys(request, count);

    MatchResult result;
    if ((result.filter = _index.find(TokenIndex::IMPORTANT, request, found, count, matches)))
        return result;
    if (!(result.filter = _index.find(TokenIndex::BLOCKING, request, found, count, matches)))
        return result;
    result.exception = _index.find(TokenIndex::EXCEPTION, request, found, count, matches);
    return result;
}

} // namespace adblock
