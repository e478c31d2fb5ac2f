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
// probing; each key leads to a contiguous run of entries, kept in list
// order. An entry carries its filter's type and party masks beside the id,
// so most candidates are turned down without touching the filter itself.
// In front of the table, a TokenFilter of its keys answers for most of a
// URL's tokens, which no filter is filed under. Lookups allocate nothing.
#pragma once

#include "adblock/hashing.h"
#include "adblock/networkfilter.h"
#include "adblock/request.h"
#include "adblock/tokenfilter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace adblock {

class TokenIndex
{
public:
    // Indexes the filters whose positions in filters are listed in ids;
    // sets their key_offset.
    void build(std::vector<NetworkFilter> &filters, const std::vector<std::uint32_t> &ids,
               const std::vector<std::uint64_t> &domain_hashes,
               const std::vector<FilterDomains> &domains);

    // Offers the request's candidate filters to accept(filter, position),
    // in turn, until it returns true; returns that filter, or null.
    // position is where the URL has, once, the token the filter is filed
    // under, or Request::NO_POSITION.
    template<typename Accept>
    const NetworkFilter *find(const Request &request, const std::vector<NetworkFilter> &filters,
                              Accept &&accept) const;

    bool empty() const { return _filter_count == 0; }
    // Adds the keys URL tokens are looked up under to filter.
    void add_keys_to(TokenFilter &filter) const;
    std::size_t filter_count() const { return _filter_count; }
    std::size_t key_count() const { return _bucket_begin.empty() ? 0 : _bucket_begin.size() - 1; }
    std::size_t fallback_count() const { return _fallback.size(); }
    std::size_t memory_bytes() const;

private:
    struct Entry
    {
        std::uint32_t id;
        TypeMask types;
        std::uint16_t party; // the filter's FIRST_PARTY / THIRD_PARTY bits
    };

    static Entry _entry_of(const std::vector<NetworkFilter> &filters, std::uint32_t id);
    static bool _may_match(const Entry &entry, TypeMask type, std::uint16_t party)
    {
        return (entry.types & type) && (entry.party & party);
    }

    // The run of entries filed under key; empty when there is none.
    void _bucket_of(std::uint32_t key, const Entry *&begin, const Entry *&end) const;
    template<typename Accept>
    const NetworkFilter *_visit(const Entry *begin, const Entry *end, TypeMask type, std::uint16_t party,
                                std::uint32_t position, const std::vector<NetworkFilter> &filters,
                                Accept &accept) const;
    std::size_t _slot_of(std::uint32_t key) const;

    bool _may_have(std::uint32_t key) const { return _key_filter.may_contain(key); }

    TokenFilter _key_filter;
    std::vector<std::uint32_t> _keys;   // per slot; 0 = empty
    std::vector<std::uint32_t> _bucket; // per slot: its run of entries
    std::vector<std::uint32_t> _bucket_begin; // per run, plus the end
    std::vector<Entry> _entries;
    std::vector<Entry> _fallback;
    std::uint32_t _shift = 32;
    std::size_t _filter_count = 0;
    bool _has_host_keys = false;
};

inline std::size_t TokenIndex::_slot_of(std::uint32_t key) const
{
    return static_cast<std::size_t>((key * 0x9e3779b1u) >> _shift);
}

inline void TokenIndex::_bucket_of(std::uint32_t key, const Entry *&begin, const Entry *&end) const
{
    const std::size_t mask = _keys.size() - 1;
    for (std::size_t slot = _slot_of(key);; slot = (slot + 1) & mask) {
        const std::uint32_t found = _keys[slot];
        if (found == key) {
            const std::uint32_t bucket = _bucket[slot];
            begin = _entries.data() + _bucket_begin[bucket];
            end = _entries.data() + _bucket_begin[bucket + 1];
            return;
        }
        if (found == 0) {
            begin = end = nullptr;
            return;
        }
    }
}

template<typename Accept>
const NetworkFilter *TokenIndex::_visit(const Entry *begin, const Entry *end, TypeMask type, std::uint16_t party,
                                        std::uint32_t position, const std::vector<NetworkFilter> &filters,
                                        Accept &accept) const
{
    for (const Entry *entry = begin; entry != end; ++entry) {
        if (_may_match(*entry, type, party) && accept(filters[entry->id], position))
            return &filters[entry->id];
    }
    return nullptr;
}

template<typename Accept>
const NetworkFilter *TokenIndex::find(const Request &request, const std::vector<NetworkFilter> &filters,
                                      Accept &&accept) const
{
    if (_filter_count == 0)
        return nullptr;
    const TypeMask type = request.type();
    const std::uint16_t party = request.third_party() ? option::THIRD_PARTY : option::FIRST_PARTY;
    const Entry *begin = nullptr;
    const Entry *end = nullptr;
    if (!_keys.empty()) {
        const std::uint32_t *tokens = request.tokens();
        const std::uint32_t *positions = request.token_positions();
        for (std::size_t i = 0; i < request.token_count(); ++i) {
            if (!_may_have(tokens[i]))
                continue;
            _bucket_of(tokens[i], begin, end);
            if (begin != end) {
                if (const NetworkFilter *found = _visit(begin, end, type, party, positions[i], filters, accept))
                    return found;
            }
        }
        if (_has_host_keys) {
            if (const HostHashes *page = request.source_hashes()) {
                for (std::size_t i = 0; i < page->suffix_count() + page->entity_count(); ++i) {
                    const std::uint64_t hash = i < page->suffix_count()
                        ? page->suffixes()[i]
                        : page->entities()[i - page->suffix_count()];
                    const std::uint32_t key = host_key(hash);
                    if (!_may_have(key))
                        continue;
                    _bucket_of(key, begin, end);
                    if (begin != end) {
                        if (const NetworkFilter *found
                            = _visit(begin, end, type, party, Request::NO_POSITION, filters, accept))
                            return found;
                    }
                }
            }
        }
    }
    return _visit(_fallback.data(), _fallback.data() + _fallback.size(), type, party, Request::NO_POSITION,
                  filters, accept);
}

} // namespace adblock
