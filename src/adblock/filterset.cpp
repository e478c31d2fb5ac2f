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
    if (list_text.substr(0, 3) == "\xEF\xBB\xBF")
        list_text.remove_prefix(3);
    if (list_text.empty())
        return;

    // Zero padding after the text lets token hashes read whole words at
    // the end of the last pattern.
    auto owned = std::make_unique<char[]>(list_text.size() + TOKEN_HASH_PADDING);
    std::memcpy(owned.get(), list_text.data(), list_text.size());
    std::memset(owned.get() + list_text.size(), 0, TOKEN_HASH_PADDING);
    const std::string_view text(owned.get(), list_text.size());
    _texts.push_back(std::move(owned));

    // EasyList holds a network filter per 38 bytes; reserving a little more
    // spares a copy while growing (the engine trims what is left over).
    _filters.reserve(_filters.size() + text.size() / 32);
    FilterParser parser(_tables);
    NetworkFilter filter;
    std::size_t start = 0;
    while (start < text.size()) {
        const char *begin = text.data() + start;
        const std::size_t left = text.size() - start;
        const auto *lf = static_cast<const char *>(std::memchr(begin, '\n', left));
        std::size_t end = lf ? static_cast<std::size_t>(lf - text.data()) : text.size();
        if (const auto *cr = static_cast<const char *>(std::memchr(begin, '\r', end - start)))
            end = static_cast<std::size_t>(cr - text.data());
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
        case LineKind::Cosmetic:
            ++_counts.cosmetic;
            break;
        case LineKind::Network:
            ++_counts.network;
            _filters.push_back(filter);
            break;
        case LineKind::Dropped:
            ++_counts.dropped[static_cast<std::size_t>(result.error)];
            break;
        }
    }
}

} // namespace adblock
