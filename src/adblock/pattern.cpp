// Plain-pattern matching and token extraction.
#include "adblock/pattern.h"

#include "adblock/bytescan.h"
#include "adblock/hashing.h"
#include "adblock/url.h"

#include <cstring>

namespace adblock {

namespace {

constexpr std::size_t NO_MATCH = std::string_view::npos;

// Matches a segment (text and "^", no "*") at url[pos]; returns where the
// match ends, or NO_MATCH. "^" at the end of the URL matches nothing.
std::size_t match_segment_at(std::string_view segment, std::string_view url, std::size_t pos)
{
    std::size_t j = pos;
    for (const char c : segment) {
        if (c == '^') {
            if (j == url.size())
                continue;
            if (!is_separator_char(static_cast<unsigned char>(url[j])))
                return NO_MATCH;
            ++j;
        } else {
            if (j == url.size() || url[j] != c)
                return NO_MATCH;
            ++j;
        }
    }
    return j;
}

// The leftmost place at or after from where the segment matches; sets
// match_end. Taking the leftmost match of each segment in turn is enough:
// a later match leaves the following segments less room, never more.
std::size_t find_segment(std::string_view segment, std::string_view url, std::size_t from,
                         std::size_t &match_end)
{
    if (segment.find('^') == std::string_view::npos) {
        const std::size_t pos = url.find(segment, from);
        if (pos != NO_MATCH)
            match_end = pos + segment.size();
        return pos;
    }
    if (segment.front() != '^') {
        // Scan for the first literal, then verify the whole segment.
        for (std::size_t pos = url.find(segment.front(), from); pos != NO_MATCH;
             pos = url.find(segment.front(), pos + 1)) {
            const std::size_t end = match_segment_at(segment, url, pos);
            if (end != NO_MATCH) {
                match_end = end;
                return pos;
            }
        }
        return NO_MATCH;
    }
    for (std::size_t pos = from; pos <= url.size(); ++pos) {
        const std::size_t end = match_segment_at(segment, url, pos);
        if (end != NO_MATCH) {
            match_end = end;
            return pos;
        }
    }
    return NO_MATCH;
}

// Whether the segment matches somewhere at or after from and ends exactly
// at the end of the URL. Only trailing "^" can match nothing, so the
// candidates are the few starts that leave room for the segment.
bool segment_ends_url(std::string_view segment, std::string_view url, std::size_t from)
{
    const std::size_t first = url.size() >= segment.size() ? url.size() - segment.size() : 0;
    for (std::size_t pos = std::max(from, first); pos <= url.size(); ++pos) {
        if (match_segment_at(segment, url, pos) == url.size())
            return true;
    }
    return false;
}

// Whether the segments after the "*" at star match from pos on, each at
// its leftmost place (the last one at the very end when end-anchored).
bool rest_matches(std::string_view pattern, std::size_t star, std::string_view url, std::size_t pos,
                  bool end_anchor)
{
    while (star != NO_MATCH) {
        const std::size_t next = pattern.find('*', star + 1);
        const std::string_view segment
            = pattern.substr(star + 1, next == NO_MATCH ? NO_MATCH : next - star - 1);
        star = next;
        if (segment.empty())
            continue;
        if (star == NO_MATCH && end_anchor)
            return segment_ends_url(segment, url, pos);
        std::size_t end = 0;
        if (find_segment(segment, url, pos, end) == NO_MATCH)
            return false;
        pos = end;
    }
    return !end_anchor || pos == url.size();
}

bool is_host_label_start(std::string_view url, std::size_t pos, std::size_t host_begin)
{
    return pos == host_begin || url[pos - 1] == '.';
}

bool literal_matches(std::string_view pattern, OptionMask options, std::string_view url,
                     std::size_t host_begin, std::size_t host_end)
{
    const bool end_anchor = options & option::END_ANCHOR;
    if (options & option::START_ANCHOR) {
        return end_anchor ? url == pattern : url.substr(0, pattern.size()) == pattern;
    }
    if (options & option::HOST_ANCHOR) {
        for (std::size_t pos = host_begin; pos < host_end; ++pos) {
            if (!is_host_label_start(url, pos, host_begin))
                continue;
            if (url.compare(pos, pattern.size(), pattern) == 0
                && (!end_anchor || pos + pattern.size() == url.size()))
                return true;
        }
        return false;
    }
    if (end_anchor) {
        return url.size() >= pattern.size()
            && url.compare(url.size() - pattern.size(), pattern.size(), pattern) == 0;
    }
    return url.find(pattern) != NO_MATCH;
}

// Adds the token at [start, end) of the pattern if any URL the pattern
// matches has it, or a token it starts (see pattern_tokens()).
inline void add_pattern_token(std::string_view pattern, OptionMask options, std::size_t start, std::size_t end,
                              bool left_bounded, bool right_bounded, std::pmr::vector<std::uint32_t> &tokens,
                              std::pmr::vector<std::uint32_t> *offsets)
{
    // A token open on the right still starts a URL token that is at least
    // as long: a long enough one gives its prefix.
    if (!left_bounded || !(right_bounded || end - start >= TOKEN_PREFIX_LENGTH))
        return;
    const std::size_t length = right_bounded ? end - start : TOKEN_PREFIX_LENGTH;
    // Patterns are lower-case and padded unless case-sensitive.
    tokens.push_back((options & option::MATCH_CASE) ? token_hash(pattern.substr(start, length))
                                                    : token_hash_at(pattern.data() + start, length));
    if (offsets)
        offsets->push_back(static_cast<std::uint32_t>(start));
}

// pattern_tokens() for a lower-case pattern shorter than 64 bytes, padded
// as parsed patterns are: one bitmap of its token bytes and one of its
// "*" bytes, from at most four 16-byte blocks.
void short_pattern_tokens(std::string_view pattern, OptionMask options, std::pmr::vector<std::uint32_t> &tokens,
                          std::pmr::vector<std::uint32_t> *offsets)
{
    const std::size_t n = pattern.size();
    if (n == 0)
        return;
    const char *text = pattern.data();
    // The last block may reach into the padding; bits past the pattern are
    // cleared below.
    const std::size_t last = (n - 1) & ~std::size_t{15};
    std::uint64_t token = 0;
    std::uint64_t star = 0;
    for (std::size_t block = 0; block <= last; block += 16) {
        token |= std::uint64_t{bytescan::token_bits16(text + block)} << block;
        star |= std::uint64_t{bytescan::any_of_bits16<'*'>(text + block)} << block;
    }
    const std::uint64_t in_pattern = (std::uint64_t{1} << n) - 1;
    token &= in_pattern;
    star &= in_pattern;
    // What bounds a token: the byte before its start, or before the pattern
    // a start or host anchor; the byte at its end, or past the pattern an
    // end anchor. Bit i of open_before: the token starting at i is open on
    // the left; of open_at: one ending at i is open on the right.
    const std::uint64_t open_before
        = star << 1 | ((options & (option::START_ANCHOR | option::HOST_ANCHOR)) ? 0 : 1);
    const std::uint64_t open_at = star | ((options & option::END_ANCHOR) ? 0 : std::uint64_t{1} << n);
    // Bit n is clear, so every token ends inside the bitmap.
    for (std::uint64_t starts = token & ~(token << 1) & ~open_before; starts; starts &= starts - 1) {
        const std::size_t start = trailing_zeros(starts);
        const std::size_t end = start + trailing_zeros(~(token >> start));
        add_pattern_token(pattern, options, start, end, true, !(open_at >> end & 1), tokens, offsets);
    }
}

} // namespace

bool pattern_matches(std::string_view pattern, OptionMask options, std::string_view url,
                     std::size_t host_begin, std::size_t host_end)
{
    if ((options & option::HOST_ANCHOR) && host_begin == host_end)
        return false;
    if (options & option::LITERAL)
        return literal_matches(pattern, options, url, host_begin, host_end);

    const bool end_anchor = options & option::END_ANCHOR;
    std::size_t star = pattern.find('*');
    std::string_view segment = pattern.substr(0, star);
    const bool single = star == NO_MATCH;
    std::size_t pos = 0; // where the match so far ends

    if (options & (option::START_ANCHOR | option::HOST_ANCHOR)) {
        bool found = false;
        const bool at_start = options & option::START_ANCHOR;
        const std::size_t last = at_start ? 0 : host_end - 1;
        for (std::size_t start = at_start ? 0 : host_begin; start <= last; ++start) {
            if (!at_start && !is_host_label_start(url, start, host_begin))
                continue;
            const std::size_t end = match_segment_at(segment, url, start);
            if (end == NO_MATCH || (single && end_anchor && end != url.size()))
                continue;
            pos = end;
            found = true;
            break;
        }
        if (!found)
            return false;
        if (single)
            return true;
    } else if (single && end_anchor) {
        return segment_ends_url(segment, url, 0);
    } else if (!segment.empty()) {
        if (find_segment(segment, url, 0, pos) == NO_MATCH)
            return false;
        if (single)
            return true;
    }

    return rest_matches(pattern, star, url, pos, end_anchor);
}

bool pattern_matches_at(std::string_view pattern, OptionMask options, std::string_view url,
                        std::size_t host_begin, std::size_t host_end, std::size_t start)
{
    if (start > url.size())
        return false;
    if ((options & option::START_ANCHOR) && start != 0)
        return false;
    if ((options & option::HOST_ANCHOR)
        && (start < host_begin || start >= host_end || !is_host_label_start(url, start, host_begin)))
        return false;
    if (options & (option::LITERAL | option::LITERAL_THEN_SEPARATOR)) {
        // The common shapes ("||host^", "/path/"): one comparison, and at
        // most one separator to test.
        const bool separator = options & option::LITERAL_THEN_SEPARATOR;
        const std::size_t text = pattern.size() - separator;
        if (url.size() - start < text)
            return false;
        if (!(options & option::MATCH_CASE) && text <= 16) {
            // Both sides are padded: two words each, no call.
            std::uint64_t url_words[2];
            std::uint64_t pattern_words[2];
            std::memcpy(url_words, url.data() + start, 16);
            std::memcpy(pattern_words, pattern.data(), 16);
            const std::uint64_t first = (url_words[0] ^ pattern_words[0]) & detail::FIRST_BYTES_MASKS[text < 8 ? text : 8];
            const std::uint64_t second
                = text > 8 ? (url_words[1] ^ pattern_words[1]) & detail::FIRST_BYTES_MASKS[text - 8] : 0;
            if (first | second)
                return false;
        } else if (std::memcmp(url.data() + start, pattern.data(), text) != 0) {
            return false;
        }
        std::size_t end = start + text;
        if (separator && end < url.size()) {
            if (!is_separator_char(static_cast<unsigned char>(url[end])))
                return false;
            ++end;
        }
        return !(options & option::END_ANCHOR) || end == url.size();
    }
    const std::size_t star = pattern.find('*');
    const std::size_t end = match_segment_at(pattern.substr(0, star), url, start);
    if (end == NO_MATCH)
        return false;
    const bool end_anchor = options & option::END_ANCHOR;
    if (star == NO_MATCH)
        return !end_anchor || end == url.size();
    return rest_matches(pattern, star, url, end, end_anchor);
}

void pattern_tokens(std::string_view pattern, OptionMask options, std::pmr::vector<std::uint32_t> &tokens,
                    std::pmr::vector<std::uint32_t> *offsets)
{
    // Most patterns are short and lower-case: their token and "*" bytes are
    // found sixteen at a time.
    if (pattern.size() < 64 && !(options & option::MATCH_CASE)) {
        short_pattern_tokens(pattern, options, tokens, offsets);
        return;
    }
    const std::size_t n = pattern.size();
    std::size_t i = 0;
    while (i < n) {
        if (!is_token_char(static_cast<unsigned char>(pattern[i]))) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < n && is_token_char(static_cast<unsigned char>(pattern[i])))
            ++i;
        const bool left_bounded = start > 0
            ? pattern[start - 1] != '*'
            : (options & (option::START_ANCHOR | option::HOST_ANCHOR)) != 0;
        const bool right_bounded = i < n ? pattern[i] != '*' : (options & option::END_ANCHOR) != 0;
        add_pattern_token(pattern, options, start, i, left_bounded, right_bounded, tokens, offsets);
    }
}

} // namespace adblock
