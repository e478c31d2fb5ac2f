// Building the element-hiding index and looking pages up in it.
#include "adblock/cosmeticindex.h"

#include <algorithm>

namespace adblock {

namespace {

bool is_name_char(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '_'
        || u >= 0x80;
}

// The hash a class (".name") or id ("#name") is filed under.
std::uint64_t name_key(char sigil, std::string_view name)
{
    std::uint64_t hash = 14695981039346656037ull;
    hash = (hash ^ static_cast<unsigned char>(sigil)) * 1099511628211ull;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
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
    std::sort(_by_host.begin(), _by_host.end());
    std::sort(_keyed.begin(), _keyed.end());
    sort_unique(_unkeyed);
    _by_host.shrink_to_fit();
    _keyed.shrink_to_fit();
    _unkeyed.shrink_to_fit();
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

std::vector<std::string_view> CosmeticIndex::specific(const std::vector<std::uint64_t> &pool,
                                                      const HostHashes &page) const
{
    std::vector<std::string_view> hides;
    std::vector<std::string_view> exceptions;
    _page_rules(pool, page, &hides, exceptions);
    sort_unique(hides);
    remove_sorted(hides, exceptions);
    remove_sorted(hides, _exceptions);
    return hides;
}

std::vector<std::string_view> CosmeticIndex::unkeyed(const std::vector<std::uint64_t> &pool,
                                                     const HostHashes &page) const
{
    std::vector<std::string_view> exceptions;
    _page_rules(pool, page, nullptr, exceptions);
    std::vector<std::string_view> selectors = _unkeyed;
    bool added = false;
    for (const std::uint32_t id : _unkeyed_limited) {
        if (_rules[id].domains.matches(pool, &page)) {
            selectors.push_back(_rules[id].selector);
            added = true;
        }
    }
    if (added)
        sort_unique(selectors);
    remove_sorted(selectors, exceptions);
    return selectors;
}

std::vector<std::string_view> CosmeticIndex::keyed(const std::vector<std::uint64_t> &pool, const HostHashes &page,
                                                   const std::vector<std::string> &classes,
                                                   const std::vector<std::string> &ids) const
{
    std::vector<std::uint32_t> candidates;
    for (const std::string &name : classes)
        collect(_keyed, name_key('.', name), candidates);
    for (const std::string &name : ids)
        collect(_keyed, name_key('#', name), candidates);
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
