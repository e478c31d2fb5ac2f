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
    // At most half full, so a lookup that misses stops after a probe or two.
    std::size_t bits = 4;
    while ((std::size_t{1} << bits) < entries * 2)
        ++bits;
    return bits;
}

// A counting table used while building: token -> number of filters.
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

void TokenIndex::build(std::vector<NetworkFilter> &filters, const std::vector<std::uint32_t> &ids,
                       const std::vector<std::uint64_t> &domain_hashes,
                       const std::vector<FilterDomains> &domains)
{
    *this = TokenIndex();
    _filter_count = ids.size();

    // Every filter's tokens, kept flat so the second pass need not
    // tokenize again.
    // Offsets in the pattern go with each token; a regular expression's
    // tokens have none.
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

    // Pass 2: each filter's key (or keys, for host-keyed filters).
    struct Placement
    {
        std::uint32_t key;
        std::uint32_t id;
    };
    std::vector<Placement> placements;
    placements.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t id = ids[i];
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
        NetworkFilter &filter = filters[id];
        filter.key_offset = NetworkFilter::NO_KEY_OFFSET;
        if (best != 0) {
            placements.push_back({best, id});
            // Only a token in the first segment (before any "*") is at a
            // fixed place from the start of a match.
            if (!(filter.options & option::REGEX) && best_offset < NetworkFilter::NO_KEY_OFFSET
                && filter.pattern.find('*') >= best_offset)
                filter.key_offset = static_cast<std::uint16_t>(best_offset);
            continue;
        }
        const DomainList *from = filter.domains ? &domains[filter.domains].from : nullptr;
        if (from && from->include_count > 0) {
            for (std::uint32_t d = 0; d < from->include_count; ++d)
                placements.push_back({host_key(domain_hashes[from->begin + d]), id});
            _has_host_keys = true;
            continue;
        }
        _fallback.push_back(_entry_of(filters, id));
    }

    if (placements.empty())
        return;

    // The lookup table: key -> run number, runs numbered by first sight.
    const std::size_t bits = table_bits_for(placements.size());
    _shift = static_cast<std::uint32_t>(32 - bits);
    _keys.assign(std::size_t{1} << bits, 0);
    _bucket.assign(_keys.size(), 0);
    std::vector<std::uint32_t> run_of(placements.size());
    std::vector<std::uint32_t> run_sizes;
    const std::size_t mask = _keys.size() - 1;
    for (std::size_t p = 0; p < placements.size(); ++p) {
        const std::uint32_t key = placements[p].key;
        std::size_t slot = _slot_of(key);
        while (_keys[slot] != 0 && _keys[slot] != key)
            slot = (slot + 1) & mask;
        if (_keys[slot] == 0) {
            _keys[slot] = key;
            _bucket[slot] = static_cast<std::uint32_t>(run_sizes.size());
            run_sizes.push_back(0);
        }
        run_of[p] = _bucket[slot];
        ++run_sizes[_bucket[slot]];
    }

    _key_filter.reset(run_sizes.size());
    for (const std::uint32_t key : _keys) {
        if (key != 0)
            _key_filter.add(key);
    }

    _bucket_begin.resize(run_sizes.size() + 1);
    std::uint32_t offset = 0;
    for (std::size_t r = 0; r < run_sizes.size(); ++r) {
        _bucket_begin[r] = offset;
        offset += run_sizes[r];
    }
    _bucket_begin.back() = offset;

    _entries.resize(placements.size());
    std::vector<std::uint32_t> cursor(_bucket_begin.begin(), _bucket_begin.end() - 1);
    for (std::size_t p = 0; p < placements.size(); ++p)
        _entries[cursor[run_of[p]]++] = _entry_of(filters, placements[p].id);
}

TokenIndex::Entry TokenIndex::_entry_of(const std::vector<NetworkFilter> &filters, std::uint32_t id)
{
    const NetworkFilter &filter = filters[id];
    return {id, filter.types, static_cast<std::uint16_t>(filter.options & option::ANY_PARTY)};
}

void TokenIndex::add_keys_to(TokenFilter &filter) const
{
    for (const std::uint32_t key : _keys) {
        if (key != 0)
            filter.add(key);
    }
}

std::size_t TokenIndex::memory_bytes() const
{
    return (_keys.capacity() + _bucket.capacity() + _bucket_begin.capacity()) * sizeof(std::uint32_t)
        + (_entries.capacity() + _fallback.capacity()) * sizeof(Entry)
        + _key_filter.memory_bytes();
}

} // namespace adblock
