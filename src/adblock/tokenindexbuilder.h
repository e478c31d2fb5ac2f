// Building a TokenIndex (see tokenindex.h for what it holds), once per
// start of the engine. Each kind of filter is placed in two passes over
// the filters of that kind:
//
//  1. Histogram: count how many filters have each token.
//  2. Placement: file each filter under its token with the lowest cost,
//     the cost being the histogram count plus the token's penalty
//     (tokenpenalty.h).
//
// A filter with no usable token but with pages it is limited to is filed
// under each of their hosts; one with neither goes to its kind's fallback
// run. Then the runs are laid out, key by key, in the list order of the
// filters they were first made for, and the list's filters rearranged
// into that order to become the index's. All scratch memory comes from
// one BuildArena.
#pragma once

#include "adblock/buildarena.h"
#include "adblock/keytable.h"
#include "adblock/networkfilter.h"
#include "adblock/tokenindex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace adblock {

class TokenIndexBuilder
{
public:
    static constexpr std::size_t KIND_COUNT = TokenIndex::KIND_COUNT;

    // filters: the list's filters, which the index takes for its own;
    // domain_hashes and domains: the tables their domain options index,
    // which must outlive the builder.
    TokenIndexBuilder(FilterArray filters, const std::vector<std::uint64_t> &domain_hashes,
                      const std::vector<FilterDomains> &domains);
    TokenIndexBuilder(const TokenIndexBuilder &) = delete;
    TokenIndexBuilder &operator=(const TokenIndexBuilder &) = delete;

    // An index of the filters whose positions in the list are in
    // ids[kind], in its order and with their key_offset set. Once per
    // builder.
    TokenIndex build(const std::array<std::vector<std::uint32_t>, KIND_COUNT> &ids);

private:
    using List = std::pmr::vector<std::uint32_t>;

    // A filter filed under a key, in the order filters are placed: kind by
    // kind, each in list order (a filter filed under the hosts of its pages
    // once for each).
    struct Placement
    {
        std::uint32_t run;
        std::uint32_t id;
        std::uint8_t kind;
        bool other; // applies to "other" requests (see TokenIndex::_visit())
    };

    // What the build learns of a key's filters, keys in order of first sight.
    struct Run
    {
        std::uint32_t key = 0;
        // The list position of the filter the run was made for, which
        // orders the runs.
        std::uint32_t first_id = 0;
        std::uint16_t applies = 0; // what any of the filters applies to
        bool past_host = false;    // whether a token past the host may be the key
        // A run holds at most MAX_RUN filters: sixteen bits are enough.
        std::uint16_t sizes[KIND_COUNT] = {};
        std::uint16_t other_sizes[KIND_COUNT] = {}; // of which apply to "other" requests
    };

    // Where the next filter of each kind of a run goes, once the runs are
    // laid out: one for those that apply to "other" requests, which come
    // first, and one for the rest.
    struct RunCursors
    {
        std::uint32_t other[KIND_COUNT] = {};
        std::uint32_t rest[KIND_COUNT] = {};
    };

    void _tokenize(const std::vector<std::uint32_t> &ids);
    void _place(const std::vector<std::uint32_t> &ids, std::size_t first, std::uint8_t kind, KeyTable &table);
    void _add_placement(KeyTable::Entry &key, std::uint32_t id, std::uint16_t key_offset, std::uint8_t kind,
                        bool host_only);
    void _lay_out_runs(TokenIndex &index);
    void _arrange_filters(TokenIndex &index);
    // What a check first sorts the filter out by (see TokenIndex::Candidate).
    static TokenIndex::Candidate _candidate_of(const NetworkFilter &filter);

    FilterArray _filters;
    const std::vector<std::uint64_t> &_domain_hashes;
    const std::vector<FilterDomains> &_domains;
    BuildArena _arena;
    // Every filter's tokens, kind after kind, kept flat so that placing
    // the filters need not tokenize again. Offsets in the pattern go with
    // each token; a regular expression's tokens have none.
    List _tokens;
    List _offsets;
    List _token_begin; // of each filter, and one past the last
    std::pmr::vector<Placement> _placements;
    std::pmr::vector<Run> _runs;
    // Where the runs made while placing each kind end.
    std::size_t _run_ends[KIND_COUNT] = {};
    std::pmr::vector<RunCursors> _cursors;
    // The filters of each kind with no key, and those a crowded key had no
    // room left for: every request scans them.
    std::array<List, KIND_COUNT> _keyless;
    std::array<List, KIND_COUNT> _crowded;
    bool _has_host_keys = false;
};

} // namespace adblock
