// Building the engine's indexes and the order in which a check consults them.
#include "adblock/engine.h"

#include "adblock/domainresolver.h"
#include "adblock/filtermatcher.h"
#include "adblock/hashing.h"
#include "adblock/request.h"
#include "adblock/tokenindexbuilder.h"
#include "adblock/url.h"

#include <algorithm>
#include <array>
#include <string>

namespace adblock {

namespace {

// Xor, then multiply by the host hash prime, taking a whole 64-bit value per step rather than a
// byte.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value)
{
    return (hash ^ value) * HOST_HASH_PRIME;
}

// The two counts go in before the hashes, so a name included and the same name excluded hash
// differently; each part of the pool is sorted, so the order the names were written in does not
// change the result.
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
    // The badfilter bit is masked out so that a badfilter line and the filter it names hash alike;
    // the pattern's length goes in before its bytes.
    hash = mix(hash, filter.options & ~option::BADFILTER);
    hash = mix(hash, filter.types);
    hash = mix(hash, filter.pattern.size());
    for (const char c : filter.pattern)
        hash = mix(hash, static_cast<unsigned char>(c));
    // A domains index of 0 adds no lists to the hash; any other adds all three, empty ones by
    // their zero counts.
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
    // Indexed like filters; set for each filter that a badfilter line cancels.
    std::vector<bool> cancelled(filters.size(), false);
    _cancel_badfilters(cancelled);

    std::array<std::vector<std::uint32_t>, TokenIndex::KIND_COUNT> ids;
    ids[TokenIndex::BLOCKING].reserve(filters.size());
    for (std::uint32_t id = 0; id < filters.size(); ++id) {
        NetworkFilter &filter = filters[id];
        // Badfilter lines and the filters they cancel go into no index and no count; ids keep
        // their place in filters, so gaps are left rather than filters renumbered.
        if (cancelled[id] || (filter.options & option::BADFILTER))
            continue;
        if (filter.options & option::REGEX) {
            filter.regex = static_cast<std::uint32_t>(_regexes.size());
            _regexes.push_back(std::make_unique<LazyRegex>(filter.pattern, filter.options & option::MATCH_CASE));
        }
        // Exceptions are tested first, so an important exception lands among the exceptions, not
        // the important list.
        if (filter.is_exception())
            ids[TokenIndex::EXCEPTION].push_back(id);
        else if (filter.is_important())
            ids[TokenIndex::IMPORTANT].push_back(id);
        else
            ids[TokenIndex::BLOCKING].push_back(id);
    }

    const FilterTables &tables = _set._tables;
    // The builder takes the filters by move; the assignment after it leaves _set._filters a known
    // empty array rather than a moved-from one.
    _index = TokenIndexBuilder(std::move(filters), tables.domain_hashes, tables.domains).build(ids);
    filters = FilterArray();

    _stats.important = ids[TokenIndex::IMPORTANT].size();
    _stats.blocking = ids[TokenIndex::BLOCKING].size();
    _stats.exceptions = ids[TokenIndex::EXCEPTION].size();
    // Page exceptions take regex slots after those of the network filters, in the same numbering.
    for (NetworkFilter &filter : _set._page_exceptions) {
        if (filter.options & option::REGEX) {
            filter.regex = static_cast<std::uint32_t>(_regexes.size());
            _regexes.push_back(std::make_unique<LazyRegex>(filter.pattern, filter.options & option::MATCH_CASE));
        }
    }
    // Every request about to be blocked asks whether its page is spared:
    // the few "$document" exceptions get an index of their own.
    std::vector<NetworkFilter> document_filters;
    // Copied out here, so this must run before _page_exceptions takes the vector by move below.
    for (const NetworkFilter &filter : _set._page_exceptions) {
        if (filter.types & type::DOCUMENT)
            document_filters.push_back(filter);
    }
    _document_exceptions = PageExceptions(std::move(document_filters));
    _page_exceptions = PageExceptions(std::move(_set._page_exceptions));
    _hiding = CosmeticIndex(std::move(_set._cosmetic_rules), tables.domain_hashes);

    _stats.regexes = _regexes.size();
    _stats.fallback = _index.fallback_count();
    _stats.page_exceptions = _page_exceptions.size();
    _stats.hiding_rules = _hiding.rule_count();
    _stats.keyed_generic = _hiding.keyed_count();
    _stats.unkeyed_generic = _hiding.unkeyed_count();
}

// Gathers the identity of every badfilter line, from network filters and from page exceptions with
// no types, then marks or erases each filter sharing one.
void Engine::_cancel_badfilters(std::vector<bool> &cancelled)
{
    const FilterArray &filters = _set._filters;
    std::vector<NetworkFilter> &page_filters = _set._page_exceptions;
    std::vector<std::uint64_t> bad;
    for (const NetworkFilter &filter : filters) {
        if (filter.options & option::BADFILTER)
            bad.push_back(identity(filter, _set._tables));
    }
    // "@@||site^$elemhide,badfilter" is a page exception's twin.
    for (const NetworkFilter &filter : page_filters) {
        if ((filter.options & option::BADFILTER) && filter.types == 0)
            bad.push_back(identity(filter, _set._tables));
    }
    // Counts badfilter lines, duplicates included, not the filters they cancel.
    _stats.badfilters = bad.size();
    if (bad.empty())
        return;
    std::sort(bad.begin(), bad.end());
    // Also true for a badfilter line itself, so the erase below drops those lines from the page
    // exceptions; in filters they are skipped here and by the constructor.
    const auto is_cancelled = [&](const NetworkFilter &filter) {
        return (filter.options & option::BADFILTER)
            || std::binary_search(bad.begin(), bad.end(), identity(filter, _set._tables));
    };
    for (std::size_t id = 0; id < filters.size(); ++id) {
        if (filters[id].options & option::BADFILTER)
            continue;
        if (is_cancelled(filters[id])) {
            cancelled[id] = true;
            ++_stats.cancelled_by_badfilter;
        }
    }
    page_filters.erase(std::remove_if(page_filters.begin(), page_filters.end(), is_cancelled), page_filters.end());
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
    const Request request(url, source_url, request_type_from_name(type), _scratch.request, _resolver,
                          &_index.keys(), &_index.path_keys());
    const FilterMatcher matcher = _matcher();
    const auto matches = [&](const NetworkFilter &filter, Request::TokenPlaces key_places) {
        return matcher.matches(filter, request, key_places);
    };

    std::size_t count = 0;
    // The request's keys are looked up once, and the found list is shared by all three searches
    // below; count is filled alongside it.
    const std::vector<TokenIndex::Found> &found = _index.find_keys(request, _scratch.keys, count);

    MatchResult result;
    // A hit here returns with exception null: no exception is consulted for an important filter.
    if ((result.filter = _index.find(TokenIndex::IMPORTANT, request, found, count, matches)))
        return result;
    // No blocking filter: both filter and exception stay null and the request goes through.
    if (!(result.filter = _index.find(TokenIndex::BLOCKING, request, found, count, matches)))
        return result;
    result.exception = _index.find(TokenIndex::EXCEPTION, request, found, count, matches);
    // Asked only of requests about to be blocked: most are not, and the
    // answer is kept for the page.
    if (!result.exception && request.has_source())
        result.exception = _document_exception(source_url, request.source_host());
    return result;
}

FilterMatcher Engine::_matcher() const
{
    return FilterMatcher(_set._tables.domain_hashes, _set._tables.domains, _regexes, _scratch.regex);
}

PageExceptions::Found Engine::_page_exceptions_for(std::string_view page_url) const
{
    // With no page exceptions at all no request is built and the Found is empty; otherwise the
    // page is checked as a document request that is its own source.
    if (_page_exceptions.size() == 0)
        return {};
    const Request request(page_url, page_url, type::DOCUMENT, _scratch.request, _resolver);
    return _page_exceptions.find(request, _matcher());
}

const NetworkFilter *Engine::_document_exception(std::string_view page_url, std::string_view page_host) const
{
    // A cheap test on the host first; only when it passes is the one-page cache consulted.
    if (!_document_exceptions.might_match(page_host))
        return nullptr;
    // Only the last page asked about is remembered, a null answer included: requests from two
    // pages that interleave pay a full search each time the page changes.
    if (_scratch.page_known && _scratch.page_url == page_url)
        return _scratch.page_exception;
    const Request request(page_url, page_url, type::DOCUMENT, _scratch.request, _resolver);
    const NetworkFilter *exception = _document_exceptions.find(request, _matcher()).document;
    _scratch.page_known = true;
    _scratch.page_url.assign(page_url.data(), page_url.size());
    _scratch.page_exception = exception;
    return exception;
}

bool Engine::_page_hashes(std::string_view page_url, HostHashes &hashes) const
{
    const HostSpan span = find_host(page_url);
    std::string host;
    if (!span.empty())
        lower_ascii_into(page_url.substr(span.begin, span.end - span.begin), host);
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    const std::string_view domain = host.empty() ? std::string_view() : _resolver.registrable_domain(host);
    hashes.compute(host, domain);
    return !host.empty();
}

PageHiding Engine::hiding_for(std::string_view page_url) const
{
    PageHiding hiding;
    const PageExceptions::Found exceptions = _page_exceptions_for(page_url);
    // A "$document" exception turns off all hiding: the hiding is returned untouched, with no
    // selectors.
    if (exceptions.document)
        return hiding;
    HostHashes hashes;
    _page_hashes(page_url, hashes);
    const std::vector<std::uint64_t> &pool = _set._tables.domain_hashes;
    // generic_hide drops generic selectors and specific_hide drops host-specific ones; a null list
    // tells page_selectors not to collect that part.
    hiding.generic = !exceptions.generic_hide;
    _hiding.page_selectors(pool, hashes, exceptions.specific_hide ? nullptr : &hiding.selectors,
                           hiding.generic ? &hiding.generic_selectors : nullptr);
    return hiding;
}

std::vector<std::string_view> Engine::generic_selectors_for(std::string_view page_url,
                                                            const std::vector<std::string> &classes,
                                                            const std::vector<std::string> &ids) const
{
    // No classes or ids means no keyed generic rule can apply, so nothing is looked up.
    if (classes.empty() && ids.empty())
        return {};
    const PageExceptions::Found exceptions = _page_exceptions_for(page_url);
    // Only generic selectors are returned here, so specific_hide does not matter.
    if (exceptions.document || exceptions.generic_hide)
        return {};
    HostHashes hashes;
    _page_hashes(page_url, hashes);
    return _hiding.keyed(_set._tables.domain_hashes, hashes, classes, ids);
}

} // namespace adblock
