// Building the token index.
#include "adblock/tokenindex.h"

#include "adblock/buildarena.h"
#include "adblock/keytable.h"
#include "adblock/lazyregex.h"
#include "adblock/pattern.h"
#include "adblock/url.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory_resource>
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

// Look-ups in the build's tables, which are larger than the caches, ask
// for their lines this many look-ups ahead, so that the misses of several
// look-ups overlap.
constexpr std::size_t AHEAD = 16;

// A filter filed under a key, in the order filters are placed: kind by
// kind, each in list order (a filter filed under the hosts of its pages
// once for each).
struct Placement
{
    std::uint32_t run;
    std::uint32_t id;
    std::uint16_t key_offset; // see NetworkFilter::key_offset
    std::uint8_t kind;
    bool other; // applies to "other" requests (see TokenIndex::_visit())
};

// What the build learns of a key's filters, keys in order of first sight.
struct Run
{
    std::uint32_t key = 0;
    // The list position of the filter the run was made for, which orders
    // the runs.
    std::uint32_t first_id = 0;
    std::uint16_t applies = 0; // what any of the filters applies to
    bool past_host = false;    // whether a token past the host may be the key
    // A run holds at most MAX_RUN filters: sixteen bits are enough.
    std::uint16_t sizes[TokenIndex::KIND_COUNT] = {};
    std::uint16_t other_sizes[TokenIndex::KIND_COUNT] = {}; // of which apply to "other" requests
};

// Where the next filter of each kind of a run goes, once the runs are laid
// out: one for those that apply to "other" requests, which come first, and
// one for the rest.
struct RunCursors
{
    std::uint32_t other[TokenIndex::KIND_COUNT] = {};
    std::uint32_t rest[TokenIndex::KIND_COUNT] = {};
};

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

} // namespace

// The state of one build, from the filters' tokens to their runs.
struct TokenIndex::Build
{
    using List = std::pmr::vector<std::uint32_t>;

    Build(const FilterArray &filters, std::pmr::memory_resource *memory)
        : filters(filters), tokens(memory), offsets(memory), token_begin(memory), placements(memory),
          runs(memory), keyless{List(memory), List(memory), List(memory)},
          crowded{List(memory), List(memory), List(memory)}
    {
    }

    const FilterArray &filters;
    // Every filter's tokens, kind after kind, kept flat so that placing
    // the filters need not tokenize again. Offsets in the pattern go with
    // each token; a regular expression's tokens have none.
    List tokens;
    List offsets;
    List token_begin; // of each filter, and one past the last
    std::pmr::vector<Placement> placements;
    std::pmr::vector<Run> runs;
    // The filters of each kind with no key, and those a crowded key had no
    // room left for: every request scans them.
    std::array<List, TokenIndex::KIND_COUNT> keyless;
    std::array<List, TokenIndex::KIND_COUNT> crowded;
    bool has_host_keys = false;

    void tokenize(const std::vector<std::uint32_t> &ids)
    {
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
    }

    void add_placement(KeyTable::Entry &key, std::uint32_t id, std::uint16_t key_offset, std::uint8_t kind,
                       bool host_only)
    {
        if (key.run == 0) {
            runs.push_back(Run{});
            runs.back().key = key.key;
            runs.back().first_id = id;
            key.run = static_cast<std::uint32_t>(runs.size());
        }
        Run &run = runs[key.run - 1];
        if (std::uint32_t{run.sizes[0]} + run.sizes[1] + run.sizes[2] == TokenIndex::MAX_RUN) {
            // No list has that many filters under one token; one that does
            // has the rest scanned for every request.
            crowded[kind].push_back(id);
            return;
        }
        const NetworkFilter &filter = filters[id];
        const bool other = applies_to_other(filter);
        ++run.sizes[kind];
        run.other_sizes[kind] += other;
        run.applies |= applies_word(filter.types, filter.options);
        run.past_host |= !host_only;
        placements.push_back({key.run - 1, id, key_offset, kind, other});
    }

    // Chooses the keys of the filters of one kind (pass 2 of the header),
    // whose tokens start at token_begin[first].
    void place(const std::vector<std::uint32_t> &ids, std::size_t first, std::uint8_t kind, KeyTable &table,
               const std::vector<std::uint64_t> &domain_hashes, const std::vector<FilterDomains> &domains)
    {
        const std::uint32_t kind_end = token_begin[first + ids.size()];
        for (std::uint32_t t = token_begin[first]; t < kind_end; ++t) {
            if (t + AHEAD < kind_end)
                table.prefetch(tokens[t + AHEAD]);
            ++table.insert(tokens[t]).count;
        }

        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::uint32_t id = ids[i];
            const NetworkFilter &filter = filters[id];
            KeyTable::Entry *best = nullptr;
            std::uint32_t best_offset = NetworkFilter::NO_KEY_OFFSET;
            std::uint64_t best_cost = ~std::uint64_t{0};
            for (std::uint32_t t = token_begin[first + i]; t < token_begin[first + i + 1]; ++t) {
                if (t + AHEAD < kind_end)
                    table.prefetch(tokens[t + AHEAD]);
                KeyTable::Entry &entry = table.find(tokens[t]);
                const std::uint64_t cost = entry.count + penalty_of(tokens[t]);
                if (cost < best_cost) {
                    best_cost = cost;
                    best = &entry;
                    best_offset = offsets[t];
                }
            }
            const DomainList *from = filter.domains ? &domains[filter.domains].from : nullptr;
            const bool has_pages = from && from->include_count > 0;
            // A filter limited to some pages is better filed under their
            // hosts than under a token nearly every URL has ("com", "www",
            // one letter): it is then looked at for those pages' requests
            // only.
            if (best && !(has_pages && best_cost >= ONE_CHAR_PENALTY)) {
                const KeyPlace place = key_place(filter, best_offset);
                add_placement(*best, id, place.offset, kind, place.in_host);
                continue;
            }
            if (has_pages) {
                for (std::uint32_t d = 0; d < from->include_count; ++d)
                    add_placement(table.insert(host_key(domain_hashes[from->begin + d])), id,
                                  NetworkFilter::NO_KEY_OFFSET, kind, true);
                has_host_keys = true;
                continue;
            }
            keyless[kind].push_back(id);
        }
    }
};

void TokenIndex::build(const FilterArray &filters,
                       const std::array<std::vector<std::uint32_t>, KIND_COUNT> &ids,
                       const std::vector<std::uint64_t> &domain_hashes,
                       const std::vector<FilterDomains> &domains)
{
    static std::atomic<std::uint64_t> builds{0};
    *this = TokenIndex();
    _id = ++builds;

    // What the build needs only while it runs, about 130 bytes a filter
    // for EasyList: more is set aside, since what is not written to holds
    // no memory.
    BuildArena arena(std::max<std::size_t>(filters.size(), 1) * 160);
    Build index(filters, &arena);
    std::size_t filter_total = 0;
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind)
        filter_total += ids[kind].size();
    index.tokens.reserve(filter_total * 3);
    index.offsets.reserve(filter_total * 3);
    index.token_begin.reserve(filter_total + 1);
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind)
        index.tokenize(ids[kind]);
    index.token_begin.push_back(static_cast<std::uint32_t>(index.tokens.size()));

    KeyTable table(index.tokens.size(), &arena);
    index.placements.reserve(filter_total);
    index.runs.reserve(filter_total);
    std::size_t first = 0;
    // Where the runs made while placing each kind end.
    std::size_t run_ends[KIND_COUNT] = {};
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
        _filter_counts[kind] = ids[kind].size();
        run_ends[kind] = index.runs.size();
        if (ids[kind].empty())
            continue;
        if (first > 0)
            table.clear_counts();
        index.place(ids[kind], first, static_cast<std::uint8_t>(kind), table, domain_hashes, domains);
        first += ids[kind].size();
        run_ends[kind] = index.runs.size();
    }
    _has_host_keys = index.has_host_keys;

    // Under each key a run per kind, with the filters that apply to
    // "other" requests first (see _visit()), each part in list order.
    std::pmr::vector<Run> &runs = index.runs;
    _key_count = runs.size();
    std::size_t runs_past_host = 0;
    for (const Run &run : runs)
        runs_past_host += run.past_host;
    // Half full at most: a look-up that misses (the token filter lets a few
    // through, and a page's hosts go past it) ends at an empty slot after a
    // short probe.
    std::size_t slot_bits = 4;
    while ((std::size_t{1} << slot_bits) < 2 * _key_count)
        ++slot_bits;
    _slots.assign(std::size_t{1} << slot_bits, Slot{});
    _slot_shift = static_cast<std::uint32_t>(32 - slot_bits);
    _key_filter.reset(_key_count);
    // Sized as for twice its keys: still small, and it is asked for most
    // of a URL's tokens, each false yes costing a look-up in the large
    // slot table.
    _path_key_filter.reset(2 * runs_past_host);
    // The runs in the list order of the filters they were made for, so
    // that the index reads the list's filters nearly in order as it copies
    // them. The runs made for each kind are in that order already: they
    // are merged.
    std::size_t next[KIND_COUNT];
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind)
        next[kind] = kind == 0 ? 0 : run_ends[kind - 1];
    std::pmr::vector<RunCursors> cursors(runs.size(), &arena);
    std::uint32_t offset = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::size_t from = KIND_COUNT;
        for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
            if (next[kind] < run_ends[kind] && (from == KIND_COUNT || runs[next[kind]].first_id < runs[next[from]].first_id))
                from = kind;
        }
        RunCursors &cursor = cursors[next[from]];
        const Run &run = runs[next[from]++];
        if (next[from] + AHEAD < run_ends[from])
            prefetch(&_slots[_slot_of(runs[next[from] + AHEAD].key)]);
        std::size_t at = _slot_of(run.key);
        while (_slots[at].key != 0)
            at = (at + 1) & (_slots.size() - 1);
        Slot &slot = _slots[at];
        slot.key = run.key;
        slot.begin = offset;
        slot.applies = run.applies;
        _key_filter.add(slot.key);
        if (run.past_host)
            _path_key_filter.add(slot.key);
        std::uint16_t end = 0;
        for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
            cursor.other[kind] = offset + end;
            cursor.rest[kind] = offset + end + run.other_sizes[kind];
            end = static_cast<std::uint16_t>(end + run.sizes[kind]);
            slot.ends[kind] = end;
        }
        offset += end;
    }

    // The filters in the index's order: the placed ones by run, then each
    // kind's fallback filters.
    const std::pmr::vector<Placement> &placements = index.placements;
    std::size_t fallback_total = 0;
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind)
        fallback_total += index.keyless[kind].size() + index.crowded[kind].size();
    _filters.reserve(placements.size() + fallback_total);
    _filters.resize(placements.size());
    for (const Placement &placement : placements) {
        RunCursors &cursor = cursors[placement.run];
        std::uint32_t &at = placement.other ? cursor.other[placement.kind] : cursor.rest[placement.kind];
        NetworkFilter &filter = _filters[at++];
        filter = filters[placement.id];
        filter.key_offset = placement.key_offset;
    }
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
        _fallback[kind] = static_cast<std::uint32_t>(_filters.size());
        Build::List &fallback = index.keyless[kind];
        fallback.insert(fallback.end(), index.crowded[kind].begin(), index.crowded[kind].end());
        std::stable_partition(fallback.begin(), fallback.end(),
                              [&](std::uint32_t id) { return applies_to_other(filters[id]); });
        for (const std::uint32_t id : fallback) {
            _filters.push_back(filters[id]);
            _filters.back().key_offset = NetworkFilter::NO_KEY_OFFSET;
        }
    }
    _fallback[KIND_COUNT] = static_cast<std::uint32_t>(_filters.size());

    _candidates.reserve(_filters.size());
    for (const NetworkFilter &filter : _filters)
        _candidates.push_back(candidate_of(filter));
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
        prefetch(&slots[_slot_of(tokens[i])]);
    for (std::size_t i = 0; i < request.token_count(); ++i) {
        const Slot *slot = _find(tokens[i]);
        if (!slot)
            continue;
        prefetch(&_candidates[slot->begin]);
        prefetch(&_filters[slot->begin]);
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
