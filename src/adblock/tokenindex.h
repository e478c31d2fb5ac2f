// The reverse index from tokens to filters, which lets a check look at a
// handful of filters instead of tens of thousands.
//
// A filter can only match a URL that contains each token its pattern
// guarantees (pattern_tokens(), regex_tokens()), so it is enough to file it
// under one of them and to look it up only for requests whose URL has that
// token. Which one matters: a filter filed under "com" would be tested for
// nearly every request. The index is built in two passes:
//
//  1. Histogram: count, over all filters to be indexed, how many filters
//     have each token.
//  2. Placement: file each filter under its token with the lowest cost,
//     the cost being the histogram count plus a penalty for tokens that
//     almost every URL has ("http", "https", "www", "com", "js", ...) and
//     for one- and two-letter tokens, which URLs are full of.
//
// A filter with no usable token but with pages it is limited to
// ("domain=a.com|b.com") is filed under each of those hosts instead, and
// looked up through the hosts of the request's page; the few filters that
// have neither go to a fallback list that every request scans.
//
// The table is open addressing over 32-bit token hashes with linear
// probing; each key leads to a contiguous run of filter ids, kept in list
// order. Lookups allocate nothing.
#pragma once

#include "adblock/hashing.h"
#include "adblock/networkfilter.h"
#include "adblock/request.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace adblock {

class TokenIndex
{
public:
    // Indexes the filters whose positions in filters are listed in ids.
    void build(const std::vector<NetworkFilter> &filters, const std::vector<std::uint32_t> &ids,
               const std::vector<std::uint64_t> &domain_hashes,
               const std::vector<FilterDomains> &domains);

    // Offers the request's candidate filters to accept, in turn, until it
    // returns true; returns that filter, or null.
    template<typename Accept>
    const NetworkFilter *find(const Request &request, const std::vector<NetworkFilter> &filters,
                              Accept &&accept) const;

    bool empty() const { return _filter_count == 0; }
    std::size_t filter_count() const { return _filter_count; }
    std::size_t key_count() const { return _bucket_begin.empty() ? 0 : _bucket_begin.size() - 1; }
    std::size_t fallback_count() const { return _fallback.size(); }
    std::size_t memory_bytes() const;

private:
    template<typename Accept>
    const NetworkFilter *_visit_bucket(std::uint32_t key, const std::vector<NetworkFilter> &filters,
                                       Accept &accept) const;
    std::size_t _slot_of(std::uint32_t key) const;

    std::vector<std::uint32_t> _keys;   // per slot; 0 = empty
    std::vector<std::uint32_t> _bucket; // per slot: its run of filter ids
    std::vector<std::uint32_t> _bucket_begin; // per run, plus the end
    std::vector<std::uint32_t> _ids;
    std::vector<std::uint32_t> _fallback;
    std::uint32_t _shift = 32;
    std::size_t _filter_count = 0;
    bool _has_host_keys = false;
};

inline std::size_t TokenIndex::_slot_of(std::uint32_t key) const
{
    return static_cast<std::size_t>((key * 0x9e3779b1u) >> _shift);
}

template<typename Accept>
const NetworkFilter *TokenIndex::_visit_bucket(std::uint32_t key, const std::vector<NetworkFilter> &filters,
                                               Accept &accept) const
{
    const std::size_t mask = _keys.size() - 1;
    for (std::size_t slot = _slot_of(key);; slot = (slot + 1) & mask) {
        const std::uint32_t found = _keys[slot];
        if (found == 0)
            return nullptr;
        if (found != key)
            continue;
        const std::uint32_t bucket = _bucket[slot];
        for (std::uint32_t i = _bucket_begin[bucket]; i < _bucket_begin[bucket + 1]; ++i) {
            const NetworkFilter &filter = filters[_ids[i]];
            if (accept(filter))
                return &filter;
        }
        return nullptr;
    }
}

template<typename Accept>
const NetworkFilter *TokenIndex::find(const Request &request, const std::vector<NetworkFilter> &filters,
                                      Accept &&accept) const
{
    if (_filter_count == 0)
        return nullptr;
    if (!_keys.empty()) {
        const std::uint32_t *tokens = request.tokens();
        for (std::size_t i = 0; i < request.token_count(); ++i) {
            if (const NetworkFilter *found = _visit_bucket(tokens[i], filters, accept))
                return found;
        }
        if (_has_host_keys) {
            if (const HostHashes *page = request.source_hashes()) {
                for (std::size_t i = 0; i < page->suffix_count(); ++i) {
                    if (const NetworkFilter *found = _visit_bucket(host_key(page->suffixes()[i]), filters, accept))
                        return found;
                }
                for (std::size_t i = 0; i < page->entity_count(); ++i) {
                    if (const NetworkFilter *found = _visit_bucket(host_key(page->entities()[i]), filters, accept))
                        return found;
                }
            }
        }
    }
    for (const std::uint32_t id : _fallback) {
        if (accept(filters[id]))
            return &filters[id];
    }
    return nullptr;
}

} // namespace adblock
