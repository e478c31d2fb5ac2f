// The reverse index from tokens to filters, which lets a check look at a
// handful of filters instead of tens of thousands.
//
// A filter can only match a URL that contains each token its pattern
// guarantees (pattern_tokens(), regex_tokens()), so it is enough to file it
// under one of them and to look it up only for requests whose URL has that
// token. Which one matters: a filter filed under "com" would be tested for
// nearly every request; TokenIndexBuilder chooses, for each kind of filter
// (important, ordinary blocking, exception), the token the fewest filters
// of that kind share, common and very short tokens counting as crowded.
//
// A filter with no usable token but with pages it is limited to
// ("domain=a.com|b.com") is filed under each of those hosts instead, and
// looked up through the hosts of the request's page; the few filters that
// have neither go to a fallback list of their kind that every request
// scans.
//
// The three kinds share one table: a request's tokens are looked up once,
// and a key's slot gives the run of each kind filed under it. The index
// keeps its filters ordered by key, then kind, so that the runs of a key
// are contiguous (a filter filed under several hosts is copied into
// each). The table is open addressing over 32-bit keys with linear
// probing, half full at most, each slot holding a key and where its runs
// lie; in front of it a TokenFilter of the keys answers for most tokens no
// filter is filed under. Look-ups allocate nothing once the caller's
// buffer of found keys (Scratch) has grown.
#pragma once

#include "adblock/bytescan.h"
#include "adblock/hashing.h"
#include "adblock/networkfilter.h"
#include "adblock/request.h"
#include "adblock/tokenfilter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace adblock {

class TokenIndex
{
public:
    // The order a check consults them in.
    enum Kind : std::size_t { IMPORTANT, BLOCKING, EXCEPTION, KIND_COUNT };

    // A key and its runs: kind k's filters under it are
    // _filters[begin + ends[k - 1], begin + ends[k]) (ends[-1] being 0).
    // Sixteen bytes; a key holds at most MAX_RUN filters in all.
    struct Slot
    {
        std::uint32_t key = 0; // 0: empty
        std::uint32_t begin = 0;
        std::uint16_t ends[KIND_COUNT] = {};
        // What any of the key's filters applies to (applies_word()): a
        // key whose filters are all for other types or the other party
        // is passed over without reading them.
        std::uint16_t applies = 0;

        std::uint32_t run_begin(std::size_t kind) const { return begin + (kind == 0 ? 0 : ends[kind - 1]); }
        std::uint32_t run_end(std::size_t kind) const { return begin + ends[kind]; }
    };
    static constexpr std::uint32_t MAX_RUN = 0xffff;

    // The keys a request's tokens found, each with where the URL has it;
    // then the keys found through the page's hosts.
    struct Found
    {
        const Slot *slot;
        // How many places the request has the key at; none, or more
        // than MAX_PLACES (of which the first are listed), stands for
        // "look everywhere".
        std::uint32_t place_count;
        // One more than listed: the place past the last is written to
        // (and dropped) rather than branched around.
        std::uint32_t places[Request::MAX_PLACES + 1];
    };

    // What find_keys() reuses from one request to the next: the buffer of
    // found keys, which only grows; the table that tells a key repeated in
    // a URL from a new one; the keys of the last page's hosts. A scratch
    // serves one index, and requests built with one Request::Buffers.
    struct Scratch
    {
        struct SeenEntry
        {
            std::uint32_t request = 0;
            std::uint32_t entry = 0;
        };
        struct Seen
        {
            std::uint32_t request = 0; // the stamp of the latest request
            SeenEntry at[256];
        };
        struct PageKeys
        {
            const HostHashes *page = nullptr;
            std::uint64_t generation = 0; // the page's, when its keys were found
            std::vector<const Slot *> host_slots;
        };

        std::vector<Found> found;
        Seen seen;
        PageKeys page_keys;
    };

    // An empty index; TokenIndexBuilder makes full ones.
    TokenIndex() = default;

    // Looks the request's tokens and page hosts up, once for all kinds.
    // The result lives in the scratch until the next call.
    const std::vector<Found> &find_keys(const Request &request, Scratch &scratch, std::size_t &count) const;

    // Offers the request's candidate filters of one kind to
    // accept(filter, places), in turn, until it returns true; returns that
    // filter, or null. found/count: what find_keys() returned.
    template<typename Accept>
    const NetworkFilter *find(Kind kind, const Request &request, const std::vector<Found> &found,
                              std::size_t count, Accept &&accept) const;

    // The keys tokens are looked up under, so that a request can drop most
    // others as it tokenizes: keys() for tokens that start in the URL's
    // host, path_keys() for the others. Most filters of a list are
    // "||host^" filters whose keys only a host's token can be, so the
    // second set is a small fraction of the first, and the many tokens of
    // a URL's path and query are tested against a set that stays in the
    // fastest cache.
    const TokenFilter &keys() const { return _key_filter; }
    const TokenFilter &path_keys() const { return _path_key_filter; }
    std::size_t fallback_count() const { return _fallback[KIND_COUNT] - _fallback[0]; }

private:
    friend class TokenIndexBuilder;

    // Whether a filter applies to a request's type and party, from one
    // word per filter: its types, and its parties above them. A request
    // has one type and one party, so both are in the filter's word when
    // the word holds all of the request's.
    static_assert(type::ALL < 1u << 14 && option::ANY_PARTY == 3u << 4, "types and parties share 16 bits");
    static std::uint16_t applies_word(TypeMask types, OptionMask options)
    {
        return static_cast<std::uint16_t>(types | (options & option::ANY_PARTY) << 10);
    }
    static bool applies_to_other(const NetworkFilter &filter) { return filter.types & type::OTHER; }

    // What a run's filters are first sorted out by, apart from the filters
    // so that passing over the many that do not apply reads a few cache
    // lines: the applies_word(), and for a filter whose key is at a fixed
    // place in its pattern the first bytes of the pattern, which must be
    // in the URL that far before one of the key's places.
    struct Candidate
    {
        std::uint64_t head = 0; // the pattern's first head_length bytes (none: any place will do)
        std::uint32_t applies = 0;
        std::uint16_t key_offset = NetworkFilter::NO_KEY_OFFSET;
        std::uint8_t head_length = 0;
    };
    static bool _head_at(const Candidate &candidate, const char *url_lower, Request::TokenPlaces places);

    std::size_t _slot_of(std::uint32_t key) const { return (key * 0x9e3779b1u) >> _slot_shift; }
    const Slot *_find(std::uint32_t key) const;
    template<typename Accept>
    const NetworkFilter *_visit(std::uint32_t begin, std::uint32_t end, std::uint32_t wanted, std::uint32_t other,
                                const char *url_lower, Request::TokenPlaces places, Accept &accept) const;

    FilterArray _filters; // runs by key and kind, then the fallback runs
    std::vector<Candidate, LargeArrayAllocator<Candidate>> _candidates; // one for each of _filters
    std::vector<Slot, LargeArrayAllocator<Slot>> _slots; // a power of two of them
    std::uint32_t _slot_shift = 32;
    TokenFilter _key_filter;
    TokenFilter _path_key_filter;
    // Kind k's fallback filters are _filters[_fallback[k], _fallback[k + 1]).
    std::uint32_t _fallback[KIND_COUNT + 1] = {};
    std::size_t _filter_counts[KIND_COUNT] = {};
    std::size_t _key_count = 0;
    bool _has_host_keys = false;
};

inline const TokenIndex::Slot *TokenIndex::_find(std::uint32_t key) const
{
    const std::size_t mask = _slots.size() - 1;
    for (std::size_t slot = _slot_of(key);; slot = (slot + 1) & mask) {
        const Slot &found = _slots[slot];
        if (found.key == key)
            return &found;
        if (found.key == 0)
            return nullptr;
    }
}

inline bool TokenIndex::_head_at(const Candidate &candidate, const char *url_lower, Request::TokenPlaces places)
{
    if (candidate.head_length == 0 || places.count == 0)
        return true;
    const std::uint64_t mask = detail::FIRST_BYTES_MASKS[candidate.head_length];
    for (std::uint32_t i = 0; i < places.count; ++i) {
        if (places.begin[i] < candidate.key_offset)
            continue;
        // The URL is padded (TOKEN_HASH_PADDING), so a whole word can be
        // read at any place in it.
        std::uint64_t word;
        std::memcpy(&word, url_lower + places.begin[i] - candidate.key_offset, 8);
        if ((word & mask) == candidate.head)
            return true;
    }
    return false;
}

// Once per run of candidates; as a call it costs as much as a short run.
// other: type::OTHER for a request of that type, else 0.
template<typename Accept>
QUORVEL_ALWAYS_INLINE inline const NetworkFilter *TokenIndex::_visit(std::uint32_t begin, std::uint32_t end, std::uint32_t wanted,
                                        std::uint32_t other, const char *url_lower,
                                        Request::TokenPlaces places, Accept &accept) const
{
    const Candidate *candidates = _candidates.data();
    for (std::uint32_t i = begin; i != end; ++i) {
        const Candidate &candidate = candidates[i];
        if ((candidate.applies & wanted) != wanted) {
            // A run lists its filters for "other" requests first, the type
            // the browser asks with: past them such a request has none
            // left, and the filters for other types it would pass over are
            // most of those it would look at.
            if ((candidate.applies & other) != other)
                break;
            continue;
        }
        if (_head_at(candidate, url_lower, places) && accept(_filters[i], places))
            return &_filters[i];
    }
    return nullptr;
}

template<typename Accept>
const NetworkFilter *TokenIndex::find(Kind kind, const Request &request, const std::vector<Found> &found,
                                      std::size_t count, Accept &&accept) const
{
    if (_filter_counts[kind] == 0)
        return nullptr;
    const std::uint32_t wanted
        = applies_word(request.type(), request.third_party() ? option::THIRD_PARTY : option::FIRST_PARTY);
    const std::uint32_t other = request.type() & type::OTHER;
    const char *url_lower = request.url_lower().data();
    for (std::size_t i = 0; i < count; ++i) {
        const Found &entry = found[i];
        if ((entry.slot->applies & wanted) != wanted)
            continue;
        const std::uint32_t begin = entry.slot->run_begin(kind);
        const std::uint32_t end = entry.slot->run_end(kind);
        if (begin == end)
            continue;
        const std::uint32_t places = entry.place_count <= Request::MAX_PLACES ? entry.place_count : 0;
        if (const NetworkFilter *filter
            = _visit(begin, end, wanted, other, url_lower, Request::TokenPlaces{entry.places, places}, accept))
            return filter;
    }
    return _visit(_fallback[kind], _fallback[kind + 1], wanted, other, url_lower, Request::TokenPlaces{}, accept);
}

} // namespace adblock
