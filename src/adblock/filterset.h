// The filters of one or more lists, parsed and ready for an engine to be
// built from. The set keeps one copy of each list's text; parsed filters
// are views into it. It also counts what it read, and every filter it
// dropped by reason, so a list's coverage can be checked.
#pragma once

#include "adblock/filterparser.h"
#include "adblock/networkfilter.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace adblock {

struct FilterCounts
{
    std::size_t lines = 0;
    std::size_t comments = 0; // blank lines included
    std::size_t cosmetic = 0;
    std::size_t network = 0;  // usable network filters
    std::array<std::size_t, FILTER_ERROR_COUNT> dropped{};

    std::size_t dropped_total() const;
    std::size_t dropped_for(FilterError error) const { return dropped[static_cast<std::size_t>(error)]; }
};

class FilterSet
{
public:
    FilterSet() = default;
    FilterSet(FilterSet &&) noexcept = default;
    FilterSet &operator=(FilterSet &&) noexcept = default;
    FilterSet(const FilterSet &) = delete;
    FilterSet &operator=(const FilterSet &) = delete;

    // Adds every filter of a list's whole text; may be called once per list.
    // Lines end at LF, CR LF or CR; a leading byte-order mark is ignored.
    void add_filters(std::string_view list_text);

    const FilterCounts &counts() const { return _counts; }
    const std::vector<NetworkFilter> &filters() const { return _filters; }
    const FilterTables &tables() const { return _tables; }

private:
    friend class Engine;

    std::vector<std::unique_ptr<char[]>> _texts;
    std::vector<NetworkFilter> _filters;
    FilterTables _tables;
    FilterCounts _counts;
};

} // namespace adblock
