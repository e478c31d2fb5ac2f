// Building the token index.
#include "adblock/tokenindex.h"

#include "adblock/lazyregex.h"
#include "adblock/pattern.h"
#include "adblock/url.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>

namespace adblock {

namespace {

constexpr std::uint64_t COMMON_TOKEN_PENALTY = 1'000'000;
constexpr std::uint64_t ONE_CHAR_PENALTY = 100'000;
constexpr std::uint64_t TWO_CHAR_PENALTY = 1'000;

// Tokens that most URLs contain.
constexpr std::string_view COMMON_TOKENS[] = {
    "http", "https", "www", "com", "js", "net", "org", "html", "htm", "php", "css", "jpg", "jpeg",
    "png", "gif", "svg", "webp", "json", "static", "cdn", "img", "images", "assets", "media",
    "content", "api", "v1", "v2", "min", "index", "co", "uk", "de", "io", "ws", "wss",
};

struct PenaltyEntry
{
    std::uint32_t hash;
    std::uint32_t penalty;
};

std::vector<PenaltyEntry> make_penalties()
{
    std::vector<PenaltyEntry> table;
    const std::string chars = "abcdefghijklmnopqrstuvwxyz0123456789%";
    for (const char a : chars) {
        table.push_back({token_hash(std::string(1, a)), static_cast<std::uint32_t>(ONE_CHAR_PENALTY)});
        for (const char b : chars)
            table.push_back({token_hash(std::string{a, b}), static_cast<std::uint32_t>(TWO_CHAR_PENALTY)});
    }
    for (const std::string_view token : COMMON_TOKENS)
        table.push_back({token_hash(token), static_cast<std::uint32_t>(COMMON_TOKEN_PENALTY)});
    // A common token may also be two letters long: the larger penalty wins.
    std::stable_sort(table.begin(), table.end(), [](const PenaltyEntry &a, const PenaltyEntry &b) {
        return a.hash < b.hash || (a.hash == b.hash && a.penalty > b.penalty);
    });
    table.erase(std::unique(table.begin(), table.end(),
                            [](const PenaltyEntry &a, const PenaltyEntry &b) { return a.hash == b.hash; }),
                table.end());
    return table;
}

// Looked up for every token of every filter at build time: an open
// addressing table, a third full, instead of a search of the sorted list.
class PenaltyTable
{
public:
    PenaltyTable()
    {
        for (const PenaltyEntry &entry : make_penalties()) {
            std::size_t slot = _slot_of(entry.hash);
            while (_slots[slot].hash != 0)
                slot = (slot + 1) & (SIZE - 1);
            _slots[slot] = entry;
        }
    }
    std::uint32_t penalty(std::uint32_t token) const
    {
        for (std::size_t slot = _slot_of(token);; slot = (slot + 1) & (SIZE - 1)) {
            if (_slots[slot].hash == token)
                return _slots[slot].penalty;
            if (_slots[slot].hash == 0)
                return 0;
        }
    }

private:
    static constexpr std::size_t SIZE = 4096; // over twice the 1,400 entries
    static std::size_t _slot_of(std::uint32_t token) { return (token * 0x9e3779b1u) >> 20; }
    PenaltyEntry _slots[SIZE] = {};
};

std::uint64_t penalty_of(std::uint32_t token)
{
    static const PenaltyTable penalties;
    return penalties.penalty(token);
}

std::size_t table_bits_for(std::size_t entries)
{
    // Room for every entry being distinct with a quarter to spare; in a
    // list most tokens recur, so the table ends up far emptier than that.
    std::size_t bits = 4;
    while ((std::size_t{1} << bits) < entries + entries / 4 + 1)
        ++bits;
    return bits;
}

// A table used while building: token -> a number (how many filters have
// the token; later, which run a key's filters go to).
class Histogram
{
public:
    explicit Histogram(std::size_t entries) : _bits(table_bits_for(entries)), _entries(std::size_t{1} << _bits) {}
    void add(std::uint32_t key)
    {
        Entry &entry = _entries[_place_of(key)];
        entry.key = key;
        ++entry.count;
    }
    void set(std::uint32_t key, std::uint32_t value)
    {
        Entry &entry = _entries[_place_of(key)];
        entry.key = key;
        entry.count = value;
    }
    std::uint32_t count(std::uint32_t key) const { return _entries[_place_of(key)].count; }

private:
    // A key and its number side by side: the tables are larger than the
    // caches, and each look-up then costs one miss, not two.
    struct Entry
    {
        std::uint32_t key = 0;
        std::uint32_t count = 0;
    };
    // Where the key's entry is, or the empty one where it would go.
    std::size_t _place_of(std::uint32_t key) const
    {
        const std::size_t mask = _entries.size() - 1;
        for (std::size_t slot = (key * 0x9e3779b1u) >> (32 - _bits);; slot = (slot + 1) & mask) {
            if (_entries[slot].key == key || _entries[slot].key == 0)
                return slot;
        }
    }

    std::size_t _bits;
    std::vector<Entry> _entries;
};

constexpr std::uint32_t NO_RUN = ~std::uint32_t{0};

struct Placement
{
    std::uint32_t key;
    std::uint32_t id;
    std::uint16_t key_offset;
    std::uint8_t kind;
    // Whether a URL's token can only be this filter's key when it starts
    // in the URL's host (see TokenIndex::path_keys()).
    bool host_only;
};

// A "||" filter whose key token follows nothing but host characters in
// its pattern ("||ads.example.com^" under "example") can only match where
// that token starts inside the request's host: a match starts at one of
// the host's labels and crosses no separator before the token, and what
// follows the host is a separator, or dots and then one.
bool key_in_host(const NetworkFilter &filter, std::uint32_t offset)
{
    if (!(filter.options & option::HOST_ANCHOR) || (filter.options & option::REGEX)
        || offset >= filter.pattern.size())
        return false;
    for (std::size_t i = 0; i < offset; ++i) {
        if (is_separator_char(static_cast<unsigned char>(filter.pattern[i])))
            return false;
    }
    return true;
}

// Chooses each filter's keys (pass 2 above) for the filters of one kind.
void place_filters(const std::vector<NetworkFilter> &filters, const std::vector<std::uint32_t> &ids,
                   std::uint8_t kind, const std::vector<std::uint64_t> &domain_hashes,
                   const std::vector<FilterDomains> &domains, std::vector<Placement> &placements,
                   std::vector<std::uint32_t> &fallback, bool &has_host_keys)
{
    // Every filter's tokens, kept flat so the second pass need not
    // tokenize again. Offsets in the pattern go with each token; a regular
    // expression's tokens have none.
    std::vector<std::uint32_t> tokens;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> token_begin;
    tokens.reserve(ids.size() * 3);
    offsets.reserve(ids.size() * 3);
    token_begin.reserve(ids.size() + 1);
    for (const std::uint32_t id : ids) {
        token_begin.push_back(static_cast<std::uint32_t>(tokens.size()));
        const NetworkFilter &filter = filters[id];
        if (filter.options & option::REGEX) {
            regex_tokens(filter.pattern, tokens);
            offsets.resize(tokens.size(), NetworkFilter::NO_KEY_OFFSET);
        } else {
            pattern_tokens(filter.pattern, filter.options, tokens, &offsets);
        }
    }
    token_begin.push_back(static_cast<std::uint32_t>(tokens.size()));

    Histogram histogram(tokens.size());
    for (const std::uint32_t token : tokens)
        histogram.add(token);

    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t id = ids[i];
        const NetworkFilter &filter = filters[id];
        std::uint32_t best = 0;
        std::uint32_t best_offset = NetworkFilter::NO_KEY_OFFSET;
        std::uint64_t best_cost = ~std::uint64_t{0};
        for (std::uint32_t t = token_begin[i]; t < token_begin[i + 1]; ++t) {
            const std::uint64_t cost = histogram.count(tokens[t]) + penalty_of(tokens[t]);
            if (cost < best_cost) {
                best_cost = cost;
                best = tokens[t];
                best_offset = offsets[t];
            }
        }
        const DomainList *from = filter.domains ? &domains[filter.domains].from : nullptr;
        const bool has_pages = from && from->include_count > 0;
        // A filter limited to some pages is better filed under their hosts
        // than under a token nearly every URL has ("com", "www", one
        // letter): it is then looked at for those pages' requests only.
        if (best != 0 && !(has_pages && best_cost >= ONE_CHAR_PENALTY)) {
            // Only a token in the first segment (before any "*") is at a
            // fixed place from the start of a match.
            std::uint16_t key_offset = NetworkFilter::NO_KEY_OFFSET;
            if (!(filter.options & option::REGEX) && best_offset < NetworkFilter::NO_KEY_OFFSET
                && filter.pattern.find('*') >= best_offset)
                key_offset = static_cast<std::uint16_t>(best_offset);
            placements.push_back({best, id, key_offset, kind, key_in_host(filter, best_offset)});
            continue;
        }
        if (has_pages) {
            for (std::uint32_t d = 0; d < from->include_count; ++d)
                placements.push_back(
                    {host_key(domain_hashes[from->begin + d]), id, NetworkFilter::NO_KEY_OFFSET, kind, true});
            has_host_keys = true;
            continue;
        }
        fallback.push_back(id);
    }
}

} // namespace

void TokenIndex::build(const std::vector<NetworkFilter> &filters,
                       const std::array<std::vector<std::uint32_t>, KIND_COUNT> &ids,
                       const std::vector<std::uint64_t> &domain_hashes,
                       const std::vector<FilterDomains> &domains)
{
    static std::atomic<std::uint64_t> builds{0};
    *this = TokenIndex();
    _id = ++builds;
    std::vector<Placement> placements;
    std::array<std::vector<std::uint32_t>, KIND_COUNT> fallback;
    std::size_t filter_total = 0;
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind)
        filter_total += ids[kind].size();
    placements.reserve(filter_total);
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
        _filter_counts[kind] = ids[kind].size();
        place_filters(filters, ids[kind], static_cast<std::uint8_t>(kind), domain_hashes, domains, placements,
                      fallback[kind], _has_host_keys);
    }

    // Keys in order of first sight; under each key a run per kind, with
    // the filters that apply to "other" requests first (see _visit()), each
    // part in list order.
    std::vector<std::uint32_t> run_of(placements.size());
    std::vector<std::array<std::uint32_t, KIND_COUNT>> run_sizes;
    std::vector<std::array<std::uint32_t, KIND_COUNT>> run_other_sizes;
    // What any of a run's filters applies to; whether a token past the
    // host may be its key, and how many such runs there are.
    std::vector<std::uint16_t> run_applies;
    std::vector<std::uint8_t> run_past_host;
    std::size_t runs_past_host = 0;
    {
        Histogram run_numbers(placements.size());
        std::vector<std::uint32_t> keys_by_run;
        for (std::size_t p = 0; p < placements.size(); ++p) {
            const std::uint32_t key = placements[p].key;
            std::uint32_t run = run_numbers.count(key);
            if (run == 0) {
                run_sizes.push_back({});
                run_other_sizes.push_back({});
                run_applies.push_back(0);
                run_past_host.push_back(0);
                keys_by_run.push_back(key);
                run = static_cast<std::uint32_t>(run_sizes.size());
                run_numbers.set(key, run);
            }
            std::array<std::uint32_t, KIND_COUNT> &sizes = run_sizes[run - 1];
            if (sizes[0] + sizes[1] + sizes[2] == MAX_RUN) {
                // No list has that many filters under one token; one that
                // does has the rest scanned for every request.
                run_of[p] = NO_RUN;
                fallback[placements[p].kind].push_back(placements[p].id);
                continue;
            }
            run_of[p] = run - 1;
            ++sizes[placements[p].kind];
            const NetworkFilter &filter = filters[placements[p].id];
            run_other_sizes[run - 1][placements[p].kind] += applies_to_other(filter);
            run_applies[run - 1] |= applies_word(filter.types, filter.options);
            if (!placements[p].host_only && !run_past_host[run - 1]) {
                run_past_host[run - 1] = 1;
                ++runs_past_host;
            }
        }
        _key_count = run_sizes.size();

        // Half full at most: a look-up that misses (the token filter lets
        // a few through, and a page's hosts go past it) ends at an empty
        // slot after a short probe.
        std::size_t slot_bits = 4;
        while ((std::size_t{1} << slot_bits) < 2 * _key_count)
            ++slot_bits;
        _slots.assign(std::size_t{1} << slot_bits, Slot{});
        _slot_shift = static_cast<std::uint32_t>(32 - slot_bits);
        _key_filter.reset(_key_count);
        // Sized as for twice its keys: still small, and it is asked for
        // most of a URL's tokens, each false yes costing a look-up in the
        // large slot table.
        _path_key_filter.reset(2 * runs_past_host);
        std::uint32_t offset = 0;
        for (std::size_t r = 0; r < run_sizes.size(); ++r) {
            std::size_t at = _slot_of(keys_by_run[r]);
            while (_slots[at].key != 0)
                at = (at + 1) & (_slots.size() - 1);
            Slot &slot = _slots[at];
            slot.key = keys_by_run[r];
            slot.begin = offset;
            slot.applies = run_applies[r];
            _key_filter.add(slot.key);
            if (run_past_host[r])
                _path_key_filter.add(slot.key);
            for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
                const std::uint32_t run_begin = offset;
                offset += run_sizes[r][kind];
                slot.ends[kind] = static_cast<std::uint16_t>(offset - slot.begin);
                // Now the write cursors of the run's two parts.
                run_sizes[r][kind] = run_begin + run_other_sizes[r][kind];
                run_other_sizes[r][kind] = run_begin;
            }
        }
    }

    std::size_t fallback_total = 0;
    for (const std::vector<std::uint32_t> &ids_of_kind : fallback)
        fallback_total += ids_of_kind.size();
    std::size_t placed = 0;
    for (const std::uint32_t run : run_of)
        placed += run != NO_RUN;
    _filters.resize(placed + fallback_total);
    for (std::size_t p = 0; p < placements.size(); ++p) {
        if (run_of[p] == NO_RUN)
            continue;
        const NetworkFilter &filter = filters[placements[p].id];
        auto &cursors = applies_to_other(filter) ? run_other_sizes : run_sizes;
        NetworkFilter &copy = _filters[cursors[run_of[p]][placements[p].kind]++];
        copy = filter;
        copy.key_offset = placements[p].key_offset;
    }
    std::uint32_t at = static_cast<std::uint32_t>(placed);
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
        _fallback[kind] = at;
        std::stable_partition(fallback[kind].begin(), fallback[kind].end(),
                              [&](std::uint32_t id) { return applies_to_other(filters[id]); });
        for (const std::uint32_t id : fallback[kind]) {
            _filters[at] = filters[id];
            _filters[at++].key_offset = NetworkFilter::NO_KEY_OFFSET;
        }
    }
    _fallback[KIND_COUNT] = at;

    _candidates.resize(_filters.size());
    for (std::size_t i = 0; i < _filters.size(); ++i)
        _candidates[i] = candidate_of(_filters[i]);
}

TokenIndex::Candidate TokenIndex::candidate_of(const NetworkFilter &filter)
{
    Candidate candidate;
    candidate.applies = applies_word(filter.types, filter.options);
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

const std::vector<TokenIndex::Found> &TokenIndex::find_keys(const Request &request, std::size_t &count) const
{
    // A URL repeats tokens ("com", "www", a host in its query); each key is
    // offered once, with the places it occurs. The entry of a key seen
    // before in this request is remembered in a small per-thread table
    // indexed by its slot and stamped with the request's number, so that
    // telling a repeat from a new key takes no scan and no branch (which
    // one it is cannot be predicted). A key whose table place another has
    // taken starts an entry of its own, which still covers all of its
    // places between the entries.
    struct SeenEntry
    {
        std::uint32_t request = 0;
        std::uint32_t entry = 0;
    };
    struct Seen
    {
        std::uint32_t request = 0;
        SeenEntry at[256];
    };
    thread_local std::vector<Found> found;
    thread_local Seen seen;
    count = 0;
    if (_key_count == 0)
        return found;
    const std::size_t most = request.token_count() + 2 * HostHashes::MAX_LABELS;
    if (found.size() < most)
        found.resize(most);
    if (++seen.request == 0) {
        // The stamps wrapped: the old ones could pass for this request's.
        seen = Seen();
        seen.request = 1;
    }
    const std::uint32_t stamp = seen.request;
    Found *out = found.data();
    const Slot *slots = _slots.data();
    const std::uint32_t *tokens = request.tokens();
    const std::uint32_t *positions = request.token_positions();
    // The slot table, the candidates and the filters are megabytes, read
    // at random: their lines are asked for ahead, so that the misses of
    // one key overlap those of the others rather than wait on them (and
    // on the branches between).
    for (std::size_t i = 0; i < request.token_count(); ++i)
        __builtin_prefetch(&slots[_slot_of(tokens[i])]);
    for (std::size_t i = 0; i < request.token_count(); ++i) {
        const Slot *slot = _find(tokens[i]);
        if (!slot)
            continue;
        __builtin_prefetch(&_candidates[slot->begin]);
        __builtin_prefetch(&_filters[slot->begin]);
        SeenEntry &mark = seen.at[static_cast<std::size_t>(slot - slots) & 255];
        // Any entry a mark names is inside the buffer, which only grows.
        const bool repeat = (mark.request == stamp) & (out[mark.entry].slot == slot);
        // A select, not a branch: which of the two it is cannot be predicted.
        const std::size_t keep = 0 - static_cast<std::size_t>(repeat);
        const std::size_t entry = (mark.entry & keep) | (count & ~keep);
        count += !repeat;
        mark.request = stamp;
        mark.entry = static_cast<std::uint32_t>(entry);
        Found &hit = out[entry];
        const std::uint32_t places = repeat ? hit.place_count : 0;
        hit.slot = slot;
        hit.places[places < Request::MAX_PLACES ? places : Request::MAX_PLACES] = positions[i];
        hit.place_count = places + 1;
    }
    if (_has_host_keys) {
        if (const HostHashes *page = request.source_hashes()) {
            // The page's keys are the same for all of its requests: they
            // are looked up again only when the page or the index changes.
            struct PageKeys
            {
                std::uint64_t index = 0;
                std::uint64_t page = 0;
                std::vector<const Slot *> slots;
            };
            thread_local PageKeys page_keys;
            if (page_keys.index != _id || page_keys.page != page->id()) {
                page_keys.index = _id;
                page_keys.page = page->id();
                page_keys.slots.clear();
                const auto add_host = [&](std::uint64_t hash) {
                    const std::uint32_t key = host_key(hash);
                    if (!_key_filter.may_contain(key))
                        return;
                    if (const Slot *slot = _find(key))
                        page_keys.slots.push_back(slot);
                };
                for (std::size_t i = 0; i < page->suffix_count(); ++i)
                    add_host(page->suffixes()[i]);
                for (std::size_t i = 0; i < page->entity_count(); ++i)
                    add_host(page->entities()[i]);
            }
            for (const Slot *slot : page_keys.slots) {
                out[count].slot = slot;
                out[count++].place_count = 0;
            }
        }
    }
    return found;
}

} // namespace adblock
