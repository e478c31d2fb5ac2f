// The filters of one or more lists, parsed and ready for an engine to be
// built from. The set keeps one copy of each list's text; parsed filters
// are views into it. It also counts what it read, and every filter it
// dropped by reason, so a list's coverage can be checked.
#pragma once

#include "adblock/cosmeticparser.h"
#include "adblock/cosmeticrule.h"
#include "adblock/filterparser.h"
#include "adblock/hugepages.h"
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
    std::size_t cosmetic = 0; // element-hiding lines, skipped ones included
    std::size_t network = 0;  // usable network filters
    std::size_t page_exceptions = 0; // "@@...$generichide" and kin, with no request types
    std::array<std::size_t, FILTER_ERROR_COUNT> dropped{};
    std::array<std::size_t, COSMETIC_KIND_COUNT> cosmetic_kinds{};
    std::array<std::size_t, COSMETIC_SKIP_COUNT> cosmetic_skipped{};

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
    // The set keeps a copy of the text.
    void add_filters(std::string_view list_text);

    // Gives a text buffer's block back; it knows the block's size.
    struct TextBufferRelease
    {
        std::size_t bytes = 0;
        void operator()(char *block) const { HugePages::release(block, bytes, HugePages::Fit::Exact); }
    };
    using TextBuffer = std::unique_ptr<char[], TextBufferRelease>;

    // A buffer that a list of up to capacity bytes can be read into and
    // then handed over whole, sparing a copy of a large list (and the
    // memory it touches) at start-up. It has room for the padding that
    // patterns need after the text.
    static TextBuffer text_buffer(std::size_t capacity);

    // The same as add_filters(list_text) for the first size bytes of a
    // buffer from text_buffer(capacity), size <= capacity; the set keeps
    // the buffer itself.
    void add_filters(TextBuffer buffer, std::size_t size);

    const FilterCounts &counts() const { return _counts; }
    const FilterArray &filters() const { return _filters; }
    const FilterTables &tables() const { return _tables; }
    const CosmeticRules &cosmetic_rules() const { return _cosmetic_rules; }
    // Exceptions for whole pages: hiding options, and "$document" ones
    // (which are network filters as well).
    const std::vector<NetworkFilter> &page_exceptions() const { return _page_exceptions; }

private:
    friend class Engine;

    void _add_owned_text(std::string_view text);

    std::vector<TextBuffer> _texts;
    FilterArray _filters;
    FilterTables _tables;
    CosmeticRules _cosmetic_rules;
    std::vector<NetworkFilter> _page_exceptions;
    FilterCounts _counts;
};

} // namespace adblock
