// Reading whole lists into a filter set.
#include "adblock/filterset.h"

#include "adblock/hashing.h"

#include <cstring>

namespace adblock {

std::size_t FilterCounts::dropped_total() const
{
    std::size_t total = 0;
    for (const std::size_t n : dropped)
        total += n;
    return total;
}

void FilterSet::add_filters(std::string_view list_text)
{
    if (list_text.empty())
        return;
    TextBuffer buffer = text_buffer(list_text.size());
    std::memcpy(buffer.get(), list_text.data(), list_text.size());
    add_filters(std::move(buffer), list_text.size());
}

FilterSet::TextBuffer FilterSet::text_buffer(std::size_t capacity)
{
    // Left uninitialised: the list is read straight into it.
    const std::size_t bytes = capacity + TOKEN_HASH_PADDING;
    return TextBuffer(static_cast<char *>(HugePages::allocate(bytes, HugePages::Fit::Exact)),
                      TextBufferRelease{bytes});
}

void FilterSet::add_filters(TextBuffer buffer, std::size_t size)
{
    // Zero padding after the text lets token hashes read whole words at
    // the end of the last pattern.
    std::memset(buffer.get() + size, 0, TOKEN_HASH_PADDING);
    std::string_view text(buffer.get(), size);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.empty())
        return;
    _texts.push_back(std::move(buffer));
    _add_owned_text(text);
}

void FilterSet::_add_owned_text(std::string_view text)
{
    // EasyList holds a network filter per 38 bytes; reserving a little more
    // spares a copy while growing, and little enough that the engine keeps
    // the array as its index's own rather than a trimmed copy.
    _filters.reserve(_filters.size() + text.size() / 35);
    // And an element-hiding rule per 85 bytes.
    _cosmetic_rules.reserve(_cosmetic_rules.size() + text.size() / 80);
    // Lists mostly end their lines with LF alone: one search for CR through
    // the whole text spares a search through every line.
    const bool has_cr = std::memchr(text.data(), '\r', text.size()) != nullptr;
    FilterParser parser(_tables);
    CosmeticParser cosmetic_parser(_tables.domain_hashes);
    NetworkFilter filter;
    CosmeticRule rule;
    std::size_t start = 0;
    while (start < text.size()) {
        const char *begin = text.data() + start;
        const std::size_t left = text.size() - start;
        const auto *lf = static_cast<const char *>(std::memchr(begin, '\n', left));
        std::size_t end = lf ? static_cast<std::size_t>(lf - text.data()) : text.size();
        if (has_cr) {
            if (const auto *cr = static_cast<const char *>(std::memchr(begin, '\r', end - start)))
                end = static_cast<std::size_t>(cr - text.data());
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;

        ++_counts.lines;
        const LineResult result = parser.parse(line, filter);
        switch (result.kind) {
        case LineKind::Blank:
        case LineKind::Comment:
            ++_counts.comments;
            break;
        case LineKind::Cosmetic: {
            ++_counts.cosmetic;
            const CosmeticResult cosmetic = cosmetic_parser.parse(line, rule);
            if (cosmetic.skip != CosmeticSkip::None) {
                ++_counts.cosmetic_skipped[static_cast<std::size_t>(cosmetic.skip)];
            } else {
                ++_counts.cosmetic_kinds[static_cast<std::size_t>(cosmetic.kind)];
                _cosmetic_rules.push_back(rule);
            }
            break;
        }
        case LineKind::Network:
            if (filter.types == 0) {
                ++_counts.page_exceptions;
                _page_exceptions.push_back(filter);
                break;
            }
            ++_counts.network;
            _filters.push_back(filter);
            if (filter.is_exception()
                && ((filter.types & type::DOCUMENT) || (filter.options & (option::GENERICHIDE | option::SPECIFICHIDE))))
                _page_exceptions.push_back(filter);
            break;
        case LineKind::Dropped:
            ++_counts.dropped[static_cast<std::size_t>(result.error)];
            break;
        }
    }
}

} // namespace adblock
