// Building the token index.
#include "adblock/tokenindex.h"

#include "adblock/lazyregex.h"
#include "adblock/pattern.h"

#include <algorithm>
#include <array>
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

std::uint64_t penalty_of(std::uint32_t token)
{
    static const std::vector<PenaltyEntry> penalties = make_penalties();
    const auto it = std::lower_bound(penalties.begin(), penalties.end(), token,
                                     [](const PenaltyEntry &e, std::uint32_t t) { return e.hash < t; });
    return it != penalties.end() && it->hash == token ? it->penalty : 0;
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
    explicit Histogram(std::size_t entries)
        : _bits(table_bits_for(entries)), _keys(std::size_t{1} << _bits, 0), _counts(_keys.size(), 0)
    {
    }
    void add(std::uint32_t key)
    {
        const std::size_t mask = _keys.size() - 1;
        for (std::size_t slot = (key * 0x9e3779b1u) >> (32 - _bits);; slot = (slot + 1) & mask) {
            if (_keys[slot] == key) {
                ++_counts[slot];
                return;
            }
            if (_keys[slot] == 0) {
                _keys[slot] = key;
                _counts[slot] = 1;
                return;
            }
        }
    }
    void set(std::uint32_t key, std::uint32_t value)
    {
        const std::size_t mask = _keys.size() - 1;
        for (std::size_t slot = (key * 0x9e3779b1u) >> (32 - _bits);; slot = (slot + 1) & mask) {
            if (_keys[slot] == key || _keys[slot] == 0) {
                _keys[slot] = key;
                _counts[slot] = value;
                return;
            }
        }
    }
    std::uint32_t count(std::uint32_t key) const
    {
        const std::size_t mask = _keys.size() - 1;
        for (std::size_t slot = (key * 0x9e3779b1u) >> (32 - _bits);; slot = (slot + 1) & mask) {
            if (_keys[slot] == key)
                return _counts[slot];
            if (_keys[slot] == 0)
                return 0;
        }
    }

private:
    std::size_t _bits;
    std::vector<std::uint32_t> _keys;
    std::vector<std::uint32_t> _counts;
};

} // namespace

void TokenIndex::build(const std::vector<NetworkFilter> &filters, const std::vector<std::uint32_t> &ids,
                       const std::vector<std::uint64_t> &domain_hashes,
                       const std::vector<FilterDomains> &domains)
{
    *this = TokenIndex();
    _filter_count = ids.size();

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

    // Pass 1: histogram.
    Histogram histogram(tokens.size());
    for (const std::uint32_t token : tokens)
        histogram.add(token);

    // Pass 2: each filter's key (or keys, for host-keyed filters), with
    // the key token's offset in the pattern when it is a fixed one.
    struct Placement
    {
        std::uint32_t key;
        std::uint32_t id;
        std::uint16_t key_offset;
    };
    std::vector<Placement> placements;
    std::vector<std::uint32_t> fallback;
    placements.reserve(ids.size());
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
        if (best != 0) {
            // Only a token in the first segment (before any "*") is at a
            // fixed place from the start of a match.
            std::uint16_t key_offset = NetworkFilter::NO_KEY_OFFSET;
            if (!(filter.options & option::REGEX) && best_offset < NetworkFilter::NO_KEY_OFFSET
                && filter.pattern.find('*') >= best_offset)
                key_offset = static_cast<std::uint16_t>(best_offset);
            placements.push_back({best, id, key_offset});
            continue;
        }
        const DomainList *from = filter.domains ? &domains[filter.domains].from : nullptr;
        if (from && from->include_count > 0) {
            for (std::uint32_t d = 0; d < from->include_count; ++d)
                placements.push_back({host_key(domain_hashes[from->begin + d]), id, NetworkFilter::NO_KEY_OFFSET});
            _has_host_keys = true;
            continue;
        }
        fallback.push_back(id);
    }

    // Runs in order of the keys' first sight, each run in list order.
    std::vector<std::uint32_t> run_of(placements.size());
    std::vector<std::uint32_t> run_sizes;
    {
        Histogram run_numbers(placements.size());
        std::vector<std::uint32_t> keys_by_run;
        for (std::size_t p = 0; p < placements.size(); ++p) {
            const std::uint32_t key = placements[p].key;
            std::uint32_t run = run_numbers.count(key);
            if (run == 0) {
                run_sizes.push_back(0);
                keys_by_run.push_back(key);
                run = static_cast<std::uint32_t>(run_sizes.size());
                run_numbers.set(key, run);
            }
            run_of[p] = run - 1;
            ++run_sizes[run - 1];
        }
        _key_count = run_sizes.size();

        // A table at most three quarters full: the key filter in front
        // spares it most look-ups that would miss.
        _slots.assign(std::max<std::size_t>(_key_count + _key_count / 3, 16), Slot{});
        std::uint32_t offset = 0;
        for (std::size_t r = 0; r < run_sizes.size(); ++r) {
            std::size_t slot = _slot_of(keys_by_run[r]);
            while (_slots[slot].key != 0) {
                if (++slot == _slots.size())
                    slot = 0;
            }
            _slots[slot] = {keys_by_run[r], offset, offset + run_sizes[r]};
            run_sizes[r] = offset; // now the run's write cursor
            offset += _slots[slot].end - _slots[slot].begin;
        }
        _key_filter.reset(_key_count);
        for (const std::uint32_t key : keys_by_run)
            _key_filter.add(key);
    }

    _filters.resize(placements.size() + fallback.size());
    for (std::size_t p = 0; p < placements.size(); ++p) {
        NetworkFilter &copy = _filters[run_sizes[run_of[p]]++];
        copy = filters[placements[p].id];
        copy.key_offset = placements[p].key_offset;
    }
    _fallback_begin = static_cast<std::uint32_t>(placements.size());
    _fallback_end = static_cast<std::uint32_t>(_filters.size());
    for (std::size_t f = 0; f < fallback.size(); ++f) {
        _filters[_fallback_begin + f] = filters[fallback[f]];
        _filters[_fallback_begin + f].key_offset = NetworkFilter::NO_KEY_OFFSET;
    }
}

void TokenIndex::add_keys_to(TokenFilter &filter) const
{
    for (const Slot &slot : _slots) {
        if (slot.key != 0)
            filter.add(slot.key);
    }
}

std::size_t TokenIndex::memory_bytes() const
{
    return _filters.capacity() * sizeof(NetworkFilter) + _slots.capacity() * sizeof(Slot)
        + _key_filter.memory_bytes();
}

} // namespace adblock
