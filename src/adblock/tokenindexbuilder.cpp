// Building the token index: tokens, keys, runs, then the index's arrays.
#include "adblock/tokenindexbuilder.h"

#include "adblock/bytescan.h"
#include "adblock/hashing.h"
#include "adblock/lazyregex.h"
#include "adblock/pattern.h"
#include "adblock/tokenpenalty.h"
#include "adblock/url.h"

#include <algorithm>

namespace adblock {

namespace {

// Look-ups in the build's tables, which are larger than the caches, ask
// for their lines this many look-ups ahead, so that the misses of several
// look-ups overlap.
constexpr std::size_t AHEAD = 16;

// What the bytes of a pattern before its key token tell of the key.
struct KeyPlace
{
    // Where the key starts, when that is at a fixed place from the start
    // of a match: only in the first segment (before any "*").
    std::uint16_t offset = NetworkFilter::NO_KEY_OFFSET;
    // A "||" filter whose key token follows nothing but host characters
    // in its pattern ("||ads.example.com^" under "example") can only
    // match where that token starts inside the request's host: a match
    // starts at one of the host's labels and crosses no separator before
    // the token, and what follows the host is a separator, or dots and
    // then one.
    bool in_host = false;
};

// One short loop over the bytes before the key (a few: keys are mostly
// early in their patterns) answers both, where a library search of the
// whole pattern for "*" cost more than the loop for every filter.
KeyPlace key_place(const NetworkFilter &filter, std::uint32_t offset)
{
    KeyPlace place;
    if (filter.options & option::REGEX)
        return place;
    const std::size_t before = std::min<std::size_t>(offset, filter.pattern.size());
    bool star = false;
    bool separator = false;
    for (std::size_t i = 0; i < before; ++i) {
        const auto c = static_cast<unsigned char>(filter.pattern[i]);
        star |= c == '*';
        separator |= is_separator_char(c);
    }
    if (!star && offset < NetworkFilter::NO_KEY_OFFSET)
        place.offset = static_cast<std::uint16_t>(offset);
    place.in_host = (filter.options & option::HOST_ANCHOR) && offset < filter.pattern.size() && !separator;
    return place;
}

// Makes each filters[i] what filters[sources[i]] was, for the places i of
// sources, and drops the others; sources is left in any state.
//
// Where the array has room, the filters are moved where they lie, so that
// the index keeps the list's array as its own instead of a copy of a few
// megabytes, every page of which would have to be faulted in. In the
// index's order most filters stay or move towards the end: a pass from
// the last place to the first reads each of them before its place is
// written over. The few that move the other way (filters joining the run
// of a key first used earlier in the list) are set aside first.
void arrange_filters(FilterArray &filters, std::pmr::vector<std::uint32_t> &sources)
{
    constexpr std::uint32_t SET_ASIDE = 1u << 31;
    const std::size_t count = sources.size();
    const std::size_t size = std::max(count, filters.size());
    std::size_t set_aside = 0;
    for (std::size_t i = 0; i < count; ++i)
        set_aside += sources[i] > i;
    if (size > filters.capacity() || filters.capacity() - count > count / 8 || size >= SET_ASIDE
        || set_aside > count / 4) {
        FilterArray arranged;
        arranged.reserve(count);
        for (const std::uint32_t source : sources)
            arranged.push_back(filters[source]);
        filters = std::move(arranged);
        return;
    }
    std::vector<NetworkFilter> aside;
    aside.reserve(set_aside);
    for (std::size_t i = 0; i < count; ++i) {
        if (sources[i] > i) {
            aside.push_back(filters[sources[i]]);
            sources[i] = SET_ASIDE | static_cast<std::uint32_t>(aside.size() - 1);
        }
    }
    filters.resize(size);
    for (std::size_t i = count; i-- > 0;) {
        const std::uint32_t source = sources[i];
        if (source & SET_ASIDE)
            filters[i] = aside[source & ~SET_ASIDE];
        else if (source != i)
            filters[i] = filters[source];
    }
    filters.resize(count);
}

} // namespace

TokenIndex::Candidate TokenIndexBuilder::_candidate_of(const NetworkFilter &filter)
{
    TokenIndex::Candidate candidate;
    candidate.applies = TokenIndex::applies_word(filter.types, filter.options);
    candidate.key_offset = filter.key_offset;
    // Only the literal bytes before any "*" or "^", and only where the URL
    // they are compared with is its lower-case copy.
    if (filter.key_offset == NetworkFilter::NO_KEY_OFFSET
        || (filter.options & (option::REGEX | option::MATCH_CASE)))
        return candidate;
    std::size_t length = 0;
    while (length < 8 && length < filter.pattern.size() && filter.pattern[length] != '*'
           && filter.pattern[length] != '^')
        ++length;
    // Such patterns are padded: a whole word can be read.
    std::uint64_t word;
    std::memcpy(&word, filter.pattern.data(), 8);
    candidate.head = word & detail::FIRST_BYTES_MASKS[length];
    candidate.head_length = static_cast<std::uint8_t>(length);
    return candidate;
}

TokenIndexBuilder::TokenIndexBuilder(FilterArray filters, const std::vector<std::uint64_t> &domain_hashes,
                                     const std::vector<FilterDomains> &domains)
    : _filters(std::move(filters)), _domain_hashes(domain_hashes), _domains(domains),
      // What the build needs only while it runs, about 130 bytes a filter
      // for EasyList: more is set aside, since what is not written to
      // holds no memory.
      _arena(std::max<std::size_t>(_filters.size(), 1) * 160), _tokens(&_arena), _offsets(&_arena),
      _token_begin(&_arena), _placements(&_arena), _runs(&_arena), _cursors(&_arena),
      _keyless{List(&_arena), List(&_arena), List(&_arena)}, _crowded{List(&_arena), List(&_arena), List(&_arena)}
{
}

TokenIndex TokenIndexBuilder::build(const std::array<std::vector<std::uint32_t>, KIND_COUNT> &ids)
{
    TokenIndex index;

    std::size_t filter_total = 0;
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind)
        filter_total += ids[kind].size();
    _tokens.reserve(filter_total * 3);
    _offsets.reserve(filter_total * 3);
    _token_begin.reserve(filter_total + 1);
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind)
        _tokenize(ids[kind]);
    _token_begin.push_back(static_cast<std::uint32_t>(_tokens.size()));

    KeyTable table(_tokens.size(), &_arena);
    _placements.reserve(filter_total);
    _runs.reserve(filter_total);
    std::size_t first = 0;
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
        index._filter_counts[kind] = ids[kind].size();
        _run_ends[kind] = _runs.size();
        if (ids[kind].empty())
            continue;
        if (first > 0)
            table.clear_counts();
        _place(ids[kind], first, static_cast<std::uint8_t>(kind), table);
        first += ids[kind].size();
        _run_ends[kind] = _runs.size();
    }
    index._has_host_keys = _has_host_keys;

    _lay_out_runs(index);
    _arrange_filters(index);
    index._candidates.reserve(index._filters.size());
    for (const NetworkFilter &filter : index._filters)
        index._candidates.push_back(_candidate_of(filter));
    return index;
}

void TokenIndexBuilder::_tokenize(const std::vector<std::uint32_t> &ids)
{
    for (const std::uint32_t id : ids) {
        _token_begin.push_back(static_cast<std::uint32_t>(_tokens.size()));
        const NetworkFilter &filter = _filters[id];
        if (filter.options & option::REGEX) {
            regex_tokens(filter.pattern, _tokens);
            _offsets.resize(_tokens.size(), NetworkFilter::NO_KEY_OFFSET);
        } else {
            pattern_tokens(filter.pattern, filter.options, _tokens, &_offsets);
        }
    }
}

// Chooses the keys of the filters of one kind (pass 2 of the header),
// whose tokens start at _token_begin[first].
void TokenIndexBuilder::_place(const std::vector<std::uint32_t> &ids, std::size_t first, std::uint8_t kind,
                               KeyTable &table)
{
    const std::uint32_t kind_end = _token_begin[first + ids.size()];
    for (std::uint32_t t = _token_begin[first]; t < kind_end; ++t) {
        if (t + AHEAD < kind_end)
            table.prefetch(_tokens[t + AHEAD]);
        ++table.insert(_tokens[t]).count;
    }

    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t id = ids[i];
        const NetworkFilter &filter = _filters[id];
        KeyTable::Entry *best = nullptr;
        std::uint32_t best_offset = NetworkFilter::NO_KEY_OFFSET;
        std::uint64_t best_cost = ~std::uint64_t{0};
        for (std::uint32_t t = _token_begin[first + i]; t < _token_begin[first + i + 1]; ++t) {
            if (t + AHEAD < kind_end)
                table.prefetch(_tokens[t + AHEAD]);
            KeyTable::Entry &entry = table.find(_tokens[t]);
            const std::uint64_t cost = entry.count + token_penalty(_tokens[t]);
            if (cost < best_cost) {
                best_cost = cost;
                best = &entry;
                best_offset = _offsets[t];
            }
        }
        const DomainList *from = filter.domains ? &_domains[filter.domains].from : nullptr;
        const bool has_pages = from && from->include_count > 0;
        // A filter limited to some pages is better filed under their hosts
        // than under a token nearly every URL has ("com", "www", one
        // letter): it is then looked at for those pages' requests only.
        if (best && !(has_pages && best_cost >= ONE_CHAR_PENALTY)) {
            const KeyPlace place = key_place(filter, best_offset);
            _add_placement(*best, id, place.offset, kind, place.in_host);
            continue;
        }
        if (has_pages) {
            for (std::uint32_t d = 0; d < from->include_count; ++d)
                _add_placement(table.insert(host_key(_domain_hashes[from->begin + d])), id,
                               NetworkFilter::NO_KEY_OFFSET, kind, true);
            _has_host_keys = true;
            continue;
        }
        _keyless[kind].push_back(id);
    }
}

void TokenIndexBuilder::_add_placement(KeyTable::Entry &key, std::uint32_t id, std::uint16_t key_offset,
                                       std::uint8_t kind, bool host_only)
{
    if (key.run == 0) {
        _runs.push_back(Run{});
        _runs.back().key = key.key;
        _runs.back().first_id = id;
        key.run = static_cast<std::uint32_t>(_runs.size());
    }
    Run &run = _runs[key.run - 1];
    if (std::uint32_t{run.sizes[0]} + run.sizes[1] + run.sizes[2] == TokenIndex::MAX_RUN) {
        // No list has that many filters under one token; one that does has
        // the rest scanned for every request.
        _crowded[kind].push_back(id);
        return;
    }
    NetworkFilter &filter = _filters[id];
    // A filter has one key, or the hosts of its pages, all without an
    // offset: it can carry it from here to each of its places.
    filter.key_offset = key_offset;
    const bool other = TokenIndex::applies_to_other(filter);
    ++run.sizes[kind];
    run.other_sizes[kind] += other;
    run.applies |= TokenIndex::applies_word(filter.types, filter.options);
    run.past_host |= !host_only;
    _placements.push_back({key.run - 1, id, kind, other});
}

// Gives each run its key's slot and its place in the index's filters:
// under each key a run per kind, with the filters that apply to "other"
// requests first (see TokenIndex::_visit()), each part in list order.
void TokenIndexBuilder::_lay_out_runs(TokenIndex &index)
{
    index._key_count = _runs.size();
    std::size_t runs_past_host = 0;
    for (const Run &run : _runs)
        runs_past_host += run.past_host;
    // Half full at most: a look-up that misses (the token filter lets a few
    // through, and a page's hosts go past it) ends at an empty slot after a
    // short probe.
    std::size_t slot_bits = 4;
    while ((std::size_t{1} << slot_bits) < 2 * index._key_count)
        ++slot_bits;
    auto &slots = index._slots;
    slots.assign(std::size_t{1} << slot_bits, TokenIndex::Slot{});
    index._slot_shift = static_cast<std::uint32_t>(32 - slot_bits);
    index._key_filter.reset(index._key_count);
    // Sized as for twice its keys: still small, and it is asked for most
    // of a URL's tokens, each false yes costing a look-up in the large
    // slot table.
    index._path_key_filter.reset(2 * runs_past_host);
    // The runs in the list order of the filters they were made for, so
    // that most filters move only a little from their place in the list
    // (see arrange_filters()). The runs made for each kind are in that
    // order already: they are merged.
    std::size_t next[KIND_COUNT];
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind)
        next[kind] = kind == 0 ? 0 : _run_ends[kind - 1];
    _cursors.resize(_runs.size());
    std::uint32_t offset = 0;
    for (std::size_t r = 0; r < _runs.size(); ++r) {
        std::size_t from = KIND_COUNT;
        for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
            if (next[kind] < _run_ends[kind]
                && (from == KIND_COUNT || _runs[next[kind]].first_id < _runs[next[from]].first_id))
                from = kind;
        }
        RunCursors &cursor = _cursors[next[from]];
        const Run &run = _runs[next[from]++];
        if (next[from] + AHEAD < _run_ends[from])
            prefetch(&slots[index._slot_of(_runs[next[from] + AHEAD].key)]);
        std::size_t at = index._slot_of(run.key);
        while (slots[at].key != 0)
            at = (at + 1) & (slots.size() - 1);
        TokenIndex::Slot &slot = slots[at];
        slot.key = run.key;
        slot.begin = offset;
        slot.applies = run.applies;
        index._key_filter.add(slot.key);
        if (run.past_host)
            index._path_key_filter.add(slot.key);
        std::uint16_t end = 0;
        for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
            cursor.other[kind] = offset + end;
            cursor.rest[kind] = offset + end + run.other_sizes[kind];
            end = static_cast<std::uint16_t>(end + run.sizes[kind]);
            slot.ends[kind] = end;
        }
        offset += end;
    }
}

// Which filter goes where: the placed ones by run, then each kind's
// fallback filters; then the list's array, so arranged, becomes the
// index's.
void TokenIndexBuilder::_arrange_filters(TokenIndex &index)
{
    List sources(_placements.size(), &_arena);
    for (const Placement &placement : _placements) {
        RunCursors &cursor = _cursors[placement.run];
        std::uint32_t &at = placement.other ? cursor.other[placement.kind] : cursor.rest[placement.kind];
        sources[at++] = placement.id;
    }
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
        index._fallback[kind] = static_cast<std::uint32_t>(sources.size());
        List &fallback = _keyless[kind];
        fallback.insert(fallback.end(), _crowded[kind].begin(), _crowded[kind].end());
        std::stable_partition(fallback.begin(), fallback.end(),
                              [&](std::uint32_t id) { return TokenIndex::applies_to_other(_filters[id]); });
        for (const std::uint32_t id : fallback)
            _filters[id].key_offset = NetworkFilter::NO_KEY_OFFSET;
        sources.insert(sources.end(), fallback.begin(), fallback.end());
    }
    index._fallback[KIND_COUNT] = static_cast<std::uint32_t>(sources.size());
    arrange_filters(_filters, sources);
    index._filters = std::move(_filters);
}

} // namespace adblock
