// The reverse index from tokens to filters, which lets a check look at a
// handful of filters instead of tens of thousands.
//
// A filter can only match a URL that contains each token its pattern
// guarantees (pattern_tokens(), regex_tokens()), so it is enough to file it
// under one of them and to look it up only for requests whose URL has that
// token. Which one matters: a filter filed under "com" would be tested for
// nearly every request. Each kind of filter (important, ordinary blocking,
// exception) is placed in two passes over the filters of that kind:
//
//  1. Histogram: count how many filters have each token.
//  2. Placement: file each filter under its token with the lowest cost,
//     the cost being the histogram count plus a penalty for tokens that
//     almost every URL has ("http", "https", "www", "com", "js", ...) and
//     for one- and two-letter tokens, which URLs are full of.
//
// A filter with no usable token but with pages it is limited to
// ("domain=a.com|b.com") is filed under each of those hosts instead, and
// looked up through the hosts of the request's page; the few filters that
// have neither go to a fallback list of their kind that every request
// scans.
//
// The three kinds share one table: a request's tokens are looked up once,
// and a key's slot gives the run of each kind filed under it. The index
// keeps its own copy of its filters ordered by key, then kind, so that the
// runs of a key are contiguous (a filter filed under several hosts is
// copied into each). The table is open addressing over 32-bit keys with
// linear probing, half full at most, each slot holding a key and the number
// of its runs; in front of it a TokenFilter of the keys answers for most
// tokens no filter is filed under. Look-ups allocate nothing once the
// per-thread buffer of found keys has grown.
#pragma once

#include "adblock/hashing.h"
#include "adblock/networkfilter.h"
#include "adblock/request.h"
#include "adblock/tokenfilter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace adblock {

class TokenIndex
{
public:
    // The order a check consults them in.
    enum Kind : std::size_t { IMPORTANT, BLOCKING, EXCEPTION, KIND_COUNT };

    // Kind k's filters under a key are _filters[bounds[k], bounds[k + 1]).
    struct Runs
    {
        std::uint32_t bounds[KIND_COUNT + 1] = {};
    };

    // The keys a request's tokens found, each with where the URL has it;
    // then the keys found through the page's hosts.
    struct Found
    {
        const Runs *runs;
        std::uint32_t place_count; // 0: too many to list, or none known
        std::uint32_t places[Request::MAX_PLACES];
    };

    // Indexes copies of the filters whose positions in filters are listed
    // in ids[kind], setting the copies' key_offset.
    void build(const std::vector<NetworkFilter> &filters,
               const std::array<std::vector<std::uint32_t>, KIND_COUNT> &ids,
               const std::vector<std::uint64_t> &domain_hashes,
               const std::vector<FilterDomains> &domains);

    // Looks the request's tokens and page hosts up, once for all kinds.
    // The result lives in a per-thread buffer until the next call.
    const std::vector<Found> &find_keys(const Request &request, std::size_t &count) const;

    // Offers the request's candidate filters of one kind to
    // accept(filter, places), in turn, until it returns true; returns that
    // filter, or null. found/count: what find_keys() returned.
    template<typename Accept>
    const NetworkFilter *find(Kind kind, const Request &request, const std::vector<Found> &found,
                              std::size_t count, Accept &&accept) const;

    // The keys tokens are looked up under, so that a request can drop most
    // others as it tokenizes.
    const TokenFilter &keys() const { return _key_filter; }
    std::size_t filter_count(Kind kind) const { return _filter_counts[kind]; }
    std::size_t key_count() const { return _key_count; }
    std::size_t fallback_count() const { return _fallback[KIND_COUNT] - _fallback[0]; }
    std::size_t memory_bytes() const;

private:
    struct Slot
    {
        std::uint32_t key = 0; // 0: empty
        std::uint32_t run = 0; // index into _runs
    };

    static bool _may_match(const NetworkFilter &filter, TypeMask type, OptionMask party)
    {
        return (filter.types & type) && (filter.options & party);
    }
    std::size_t _slot_of(std::uint32_t key) const
    {
        return static_cast<std::size_t>((std::uint64_t{key * 0x9e3779b1u} * _slots.size()) >> 32);
    }
    const Runs *_find(std::uint32_t key) const;
    template<typename Accept>
    const NetworkFilter *_visit(std::uint32_t begin, std::uint32_t end, TypeMask type, OptionMask party,
                                Request::TokenPlaces places, Accept &accept) const;

    std::vector<NetworkFilter> _filters; // runs by key and kind, then the fallback runs
    std::vector<Runs> _runs;
    std::vector<Slot> _slots;
    TokenFilter _key_filter;
    // Kind k's fallback filters are _filters[_fallback[k], _fallback[k + 1]).
    std::uint32_t _fallback[KIND_COUNT + 1] = {};
    std::size_t _filter_counts[KIND_COUNT] = {};
    std::size_t _key_count = 0;
    bool _has_host_keys = false;
};

inline const TokenIndex::Runs *TokenIndex::_find(std::uint32_t key) const
{
    const std::size_t size = _slots.size();
    for (std::size_t slot = _slot_of(key);;) {
        const Slot &found = _slots[slot];
        if (found.key == key)
            return &_runs[found.run];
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
const NetworkFilter *TokenIndex::find(Kind kind, const Request &request, const std::vector<Found> &found,
                                      std::size_t count, Accept &&accept) const
{
    if (_filter_counts[kind] == 0)
        return nullptr;
    const TypeMask type = request.type();
    const OptionMask party = request.third_party() ? option::THIRD_PARTY : option::FIRST_PARTY;
    for (std::size_t i = 0; i < count; ++i) {
        const Found &entry = found[i];
        const std::uint32_t begin = entry.runs->bounds[kind];
        const std::uint32_t end = entry.runs->bounds[kind + 1];
        if (begin == end)
            continue;
        if (const NetworkFilter *filter
            = _visit(begin, end, type, party, Request::TokenPlaces{entry.places, entry.place_count}, accept))
            return filter;
    }
    return _visit(_fallback[kind], _fallback[kind + 1], type, party, Request::TokenPlaces{}, accept);
}

} // namespace adblock
