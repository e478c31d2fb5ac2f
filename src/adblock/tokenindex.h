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
// The index keeps its own copy of its filters, ordered by key, so that a
// key's filters are one contiguous run (a filter filed under several hosts
// is copied into each run). The table is open addressing over 32-bit keys
// with linear probing, each slot holding its key and the bounds of its run:
// a look-up touches the slot, then the filters themselves, and nothing in
// between. In front of the table, a TokenFilter of its keys answers for
// most of a URL's tokens, which no filter is filed under. Lookups allocate
// nothing.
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
    // Indexes copies of the filters whose positions in filters are listed
    // in ids, setting the copies' key_offset.
    void build(const std::vector<NetworkFilter> &filters, const std::vector<std::uint32_t> &ids,
               const std::vector<std::uint64_t> &domain_hashes,
               const std::vector<FilterDomains> &domains);

    // Offers the request's candidate filters to accept(filter, places), in
    // turn, until it returns true; returns that filter, or null. places
    // are where the URL has the token the filter is filed under (none when
    // unknown, or when it was found through the page's host).
    template<typename Accept>
    const NetworkFilter *find(const Request &request, Accept &&accept) const;

    bool empty() const { return _filter_count == 0; }
    // Adds the keys URL tokens are looked up under to filter.
    void add_keys_to(TokenFilter &filter) const;
    std::size_t filter_count() const { return _filter_count; }
    std::size_t key_count() const { return _key_count; }
    std::size_t fallback_count() const { return _fallback_end - _fallback_begin; }
    std::size_t memory_bytes() const;

private:
    struct Slot
    {
        std::uint32_t key = 0; // 0: empty
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };

    static bool _may_match(const NetworkFilter &filter, TypeMask type, OptionMask party)
    {
        return (filter.types & type) && (filter.options & party);
    }
    std::size_t _slot_of(std::uint32_t key) const
    {
        return static_cast<std::size_t>((std::uint64_t{key * 0x9e3779b1u} * _slots.size()) >> 32);
    }
    const Slot *_find_slot(std::uint32_t key) const;
    template<typename Accept>
    const NetworkFilter *_visit(std::uint32_t begin, std::uint32_t end, TypeMask type, OptionMask party,
                                Request::TokenPlaces places, Accept &accept) const;

    std::vector<NetworkFilter> _filters; // runs by key, then the fallback run
    std::vector<Slot> _slots;
    TokenFilter _key_filter;
    std::uint32_t _fallback_begin = 0;
    std::uint32_t _fallback_end = 0;
    std::size_t _key_count = 0;
    std::size_t _filter_count = 0;
    bool _has_host_keys = false;
};

inline const TokenIndex::Slot *TokenIndex::_find_slot(std::uint32_t key) const
{
    const std::size_t size = _slots.size();
    for (std::size_t slot = _slot_of(key);;) {
        const Slot &found = _slots[slot];
        if (found.key == key)
            return &found;
        if (found.key == 0)
            return nullptr;
        if (++slot == size)
            slot = 0;
    }
}

template<typename Accept>
const NetworkFilter *TokenIndex::_visit(std::uint32_t begin, std::uint32_t end, TypeMask type, OptionMask party,
                                        Request::TokenPlaces places, Accept &accept) const
{
    for (std::uint32_t i = begin; i != end; ++i) {
        const NetworkFilter &filter = _filters[i];
        if (_may_match(filter, type, party) && accept(filter, places))
            return &filter;
    }
    return nullptr;
}

template<typename Accept>
const NetworkFilter *TokenIndex::find(const Request &request, Accept &&accept) const
{
    if (_filter_count == 0)
        return nullptr;
    const TypeMask type = request.type();
    const OptionMask party = request.third_party() ? option::THIRD_PARTY : option::FIRST_PARTY;
    if (!_slots.empty()) {
        const std::uint32_t *tokens = request.tokens();
        for (std::size_t i = 0; i < request.token_count(); ++i) {
            if (!_key_filter.may_contain(tokens[i]))
                continue;
            if (const Slot *slot = _find_slot(tokens[i])) {
                if (const NetworkFilter *found
                    = _visit(slot->begin, slot->end, type, party, request.token_places(i), accept))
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
                    if (!_key_filter.may_contain(key))
                        continue;
                    if (const Slot *slot = _find_slot(key)) {
                        if (const NetworkFilter *found
                            = _visit(slot->begin, slot->end, type, party, Request::TokenPlaces{}, accept))
                            return found;
                    }
                }
            }
        }
    }
    return _visit(_fallback_begin, _fallback_end, type, party, Request::TokenPlaces{}, accept);
}

} // namespace adblock
