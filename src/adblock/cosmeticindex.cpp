// Building the element-hiding index and looking pages up in it.
#include "adblock/cosmeticindex.h"

#include <algorithm>
#include <cstring>

namespace adblock {

namespace {

bool is_name_char(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '_'
        || u >= 0x80;
}

// The hash a class (".name") or id ("#name") is filed under. Eight bytes
// at a time: a page asks about hundreds of names at once.
std::uint64_t name_key(char sigil, std::string_view name)
{
    constexpr std::uint64_t MULTIPLIER = 0x9e3779b97f4a7c15ull;
    std::uint64_t hash = (static_cast<unsigned char>(sigil) ^ (name.size() << 8)) * MULTIPLIER;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29;
    }
    if (i < name.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + i, name.size() - i);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29;
    }
    return hash * MULTIPLIER;
}

// The class or id a selector starts with, when every element it matches
// must carry it: not for a selector list ("a, b"), and not when the name
// is written with escapes.
bool selector_key(std::string_view selector, std::uint64_t &key)
{
    if (selector.size() < 2 || (selector[0] != '.' && selector[0] != '#'))
        return false;
    if (selector.find(',') != std::string_view::npos)
        return false;
    std::size_t end = 1;
    while (end < selector.size() && is_name_char(selector[end]))
        ++end;
    if (end == 1 || (end < selector.size() && selector[end] == '\\'))
        return false;
    key = name_key(selector[0], selector.substr(1, end - 1));
    return true;
}

// Sorts entries by hash (the order of equal hashes does not matter: their
// selectors are sorted when a page gets them). The hashes are uniform, so
// a pass that deals them into buckets by their top bits leaves buckets of
// a few entries each to finish: linear where a comparison sort of the tens
// of thousands of a list's rules is not.
void sort_by_hash(std::vector<std::pair<std::uint64_t, std::uint32_t>> &entries)
{
    if (entries.size() < 64) {
        std::sort(entries.begin(), entries.end());
        return;
    }
    unsigned bits = 1;
    while ((std::size_t{1} << bits) < entries.size() / 2 && bits < 20)
        ++bits;
    const unsigned shift = 64 - bits;
    std::vector<std::uint32_t> starts((std::size_t{1} << bits) + 1, 0);
    for (const auto &entry : entries)
        ++starts[(entry.first >> shift) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted(entries.size());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (const auto &entry : entries)
        sorted[next[entry.first >> shift]++] = entry;
    for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
        if (starts[b + 1] - starts[b] > 1)
            std::sort(sorted.begin() + starts[b], sorted.begin() + starts[b + 1]);
    }
    entries.swap(sorted);
}

void sort_unique(std::vector<std::string_view> &selectors)
{
    std::sort(selectors.begin(), selectors.end());
    selectors.erase(std::unique(selectors.begin(), selectors.end()), selectors.end());
}

// Those of sorted selectors that are not in sorted exceptions.
void remove_sorted(std::vector<std::string_view> &selectors, const std::vector<std::string_view> &exceptions)
{
    if (exceptions.empty() || selectors.empty())
        return;
    std::vector<std::string_view> kept;
    kept.reserve(selectors.size());
    std::set_difference(selectors.begin(), selectors.end(), exceptions.begin(), exceptions.end(),
                        std::back_inserter(kept));
    selectors.swap(kept);
}

void collect(const std::vector<std::pair<std::uint64_t, std::uint32_t>> &entries, std::uint64_t hash,
             std::vector<std::uint32_t> &out)
{
    auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(hash, std::uint32_t{0}));
    for (; it != entries.end() && it->first == hash; ++it)
        out.push_back(it->second);
}

} // namespace

CosmeticIndex::CosmeticIndex(CosmeticRules rules, const std::vector<std::uint64_t> &pool)
    : _rules(std::move(rules))
{
    std::size_t host_entries = 0;
    std::size_t generic = 0;
    for (const CosmeticRule &rule : _rules) {
        host_entries += rule.domains.include_count;
        generic += rule.is_generic() && !rule.exception;
    }
    _by_host.reserve(host_entries);
    _keyed.reserve(generic);
    for (std::uint32_t id = 0; id < _rules.size(); ++id) {
        const CosmeticRule &rule = _rules[id];
        if (rule.exception && rule.domains.empty())
            _exceptions.push_back(rule.selector);
    }
    sort_unique(_exceptions);
    const auto excepted_everywhere = [&](std::string_view selector) {
        return std::binary_search(_exceptions.begin(), _exceptions.end(), selector);
    };

    for (std::uint32_t id = 0; id < _rules.size(); ++id) {
        const CosmeticRule &rule = _rules[id];
        if (!rule.is_generic()) {
            const std::uint64_t *includes = pool.data() + rule.domains.begin;
            for (std::uint16_t i = 0; i < rule.domains.include_count; ++i)
                _by_host.emplace_back(includes[i], id);
            continue;
        }
        if (rule.exception) {
            if (!rule.domains.empty())
                _exceptions_limited.push_back(id);
            continue;
        }
        if (excepted_everywhere(rule.selector))
            continue;
        std::uint64_t key = 0;
        if (selector_key(rule.selector, key))
            _keyed.emplace_back(key, id);
        else if (rule.domains.empty())
            _unkeyed.push_back(rule.selector);
        else
            _unkeyed_limited.push_back(id);
    }
    sort_by_hash(_by_host);
    sort_by_hash(_keyed);
    // Eight bits per key or more: one name in ten to twenty that is no key
    // gets through to the search.
    std::size_t bits = 4096;
    while (bits < _keyed.size() * 8)
        bits *= 2;
    _keyed_bits.assign(bits / 64, 0);
    for (const Entry &entry : _keyed) {
        const std::uint64_t bit = (entry.first >> 7) & (bits - 1);
        _keyed_bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    sort_unique(_unkeyed);
    _unkeyed.shrink_to_fit();
}

bool CosmeticIndex::_may_be_key(std::uint64_t key) const
{
    if (_keyed_bits.empty())
        return false;
    const std::uint64_t bit = (key >> 7) & (_keyed_bits.size() * 64 - 1);
    return (_keyed_bits[bit / 64] >> (bit % 64)) & 1;
}

void CosmeticIndex::_page_rules(const std::vector<std::uint64_t> &pool, const HostHashes &page,
                                std::vector<std::string_view> *hides,
                                std::vector<std::string_view> &exceptions) const
{
    std::vector<std::uint32_t> candidates;
    for (std::size_t i = 0; i < page.suffix_count(); ++i)
        collect(_by_host, page.suffixes()[i], candidates);
    for (std::size_t i = 0; i < page.entity_count(); ++i)
        collect(_by_host, page.entities()[i], candidates);
    // A rule naming both a host and its parent is found twice; its
    // selector is kept once by the sorting below.
    for (const std::uint32_t id : candidates) {
        const CosmeticRule &rule = _rules[id];
        if (!rule.domains.matches(pool, &page))
            continue;
        if (rule.exception)
            exceptions.push_back(rule.selector);
        else if (hides)
            hides->push_back(rule.selector);
    }
    for (const std::uint32_t id : _exceptions_limited) {
        if (_rules[id].domains.matches(pool, &page))
            exceptions.push_back(_rules[id].selector);
    }
    sort_unique(exceptions);
}

void CosmeticIndex::page_selectors(const std::vector<std::uint64_t> &pool, const HostHashes &page,
                                   std::vector<std::string_view> *specific,
                                   std::vector<std::string_view> *unkeyed) const
{
    std::vector<std::string_view> exceptions;
    _page_rules(pool, page, specific, exceptions);
    if (specific) {
        sort_unique(*specific);
        remove_sorted(*specific, exceptions);
        remove_sorted(*specific, _exceptions);
    }
    if (unkeyed) {
        *unkeyed = _unkeyed;
        bool added = false;
        for (const std::uint32_t id : _unkeyed_limited) {
            if (_rules[id].domains.matches(pool, &page)) {
                unkeyed->push_back(_rules[id].selector);
                added = true;
            }
        }
        if (added)
            sort_unique(*unkeyed);
        remove_sorted(*unkeyed, exceptions);
    }
}

std::vector<std::string_view> CosmeticIndex::keyed(const std::vector<std::uint64_t> &pool, const HostHashes &page,
                                                   const std::vector<std::string> &classes,
                                                   const std::vector<std::string> &ids) const
{
    std::vector<std::uint32_t> candidates;
    for (const std::string &name : classes) {
        if (const std::uint64_t key = name_key('.', name); _may_be_key(key))
            collect(_keyed, key, candidates);
    }
    for (const std::string &name : ids) {
        if (const std::uint64_t key = name_key('#', name); _may_be_key(key))
            collect(_keyed, key, candidates);
    }
    std::vector<std::string_view> selectors;
    if (candidates.empty())
        return selectors;
    for (const std::uint32_t id : candidates) {
        const CosmeticRule &rule = _rules[id];
        if (rule.domains.empty() || rule.domains.matches(pool, &page))
            selectors.push_back(rule.selector);
    }
    std::vector<std::string_view> exceptions;
    _page_rules(pool, page, nullptr, exceptions);
    sort_unique(selectors);
    remove_sorted(selectors, exceptions);
    return selectors;
}

} // namespace adblock
