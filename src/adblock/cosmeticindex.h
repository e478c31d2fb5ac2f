// The element-hiding rules of a list, indexed for the two questions a page
// asks: which rules name its host or entity (looked up by the hashes of the
// host's parent domains and entity forms, as "domain=" options are), and
// which generic rules concern the classes and ids it has. Generic rules
// whose selector starts with a class or id (".ad-banner", "#ad_top",
// ".adbox > div") are filed under that name, so a page only receives those
// for the names it uses; the others go to every page that generic rules
// apply to. Exceptions ("#@#") without hosts are taken out once, when the
// index is built; those limited to hosts are taken out per page.
#pragma once

#include "adblock/cosmeticrule.h"
#include "adblock/hosthashes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace adblock {

class CosmeticIndex
{
public:
    CosmeticIndex() = default;
    // pool: the host hashes the rules' lists point into; the index keeps
    // the rules and asks for the pool again on each look-up (it belongs to
    // the filter set, which may move).
    CosmeticIndex(CosmeticRules rules, const std::vector<std::uint64_t> &pool);

    // When specific is given: the selectors of rules naming a host or
    // entity of the page. When unkeyed is given: the generic selectors
    // that no class or id keys. Both minus the exceptions for the page;
    // sorted by byte value, no duplicates.
    void page_selectors(const std::vector<std::uint64_t> &pool, const HostHashes &page,
                        std::vector<std::string_view> *specific, std::vector<std::string_view> *unkeyed) const;

    // The generic selectors keyed by one of the classes or ids, minus the
    // exceptions for the page; sorted, no duplicates.
    std::vector<std::string_view> keyed(const std::vector<std::uint64_t> &pool, const HostHashes &page,
                                        const std::vector<std::string> &classes,
                                        const std::vector<std::string> &ids) const;

    std::size_t rule_count() const { return _rules.size(); }
    std::size_t keyed_count() const { return _keyed.size(); }
    std::size_t unkeyed_count() const { return _unkeyed.size() + _unkeyed_limited.size(); }

private:
    using Entry = std::pair<std::uint64_t, std::uint32_t>; // hash, rule

    // The selectors of exceptions limited to hosts that apply to the page
    // (sorted), and the page's own hiding rules when hides is given.
    bool _may_be_key(std::uint64_t key) const;
    void _page_rules(const std::vector<std::uint64_t> &pool, const HostHashes &page,
                     std::vector<std::string_view> *hides, std::vector<std::string_view> &exceptions) const;

    CosmeticRules _rules;
    std::vector<Entry> _by_host;               // rules naming hosts, under each name
    std::vector<Entry> _keyed;                 // generic hiding rules under their class or id
    // One bit per possible key (a few hash bits): most of the hundreds of
    // names a page asks about are no rule's key, and a bit says so without
    // a search.
    std::vector<std::uint64_t> _keyed_bits;
    std::vector<std::string_view> _unkeyed;    // generic, no exclusions, no exception for them
    std::vector<std::uint32_t> _unkeyed_limited;    // generic with "~host" exclusions
    std::vector<std::uint32_t> _exceptions_limited; // "~host#@#...": everywhere but some hosts
    std::vector<std::string_view> _exceptions;      // "#@#...": everywhere
};

} // namespace adblock
