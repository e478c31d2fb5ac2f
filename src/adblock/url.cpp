// Character classes, host location and tokenizer for URLs.
#include "adblock/url.h"

#include "adblock/hashing.h"

#include <cstring>
#include <string>

namespace adblock {

bool has_upper_ascii(std::string_view text)
{
    bool upper = false;
    for (const char c : text)
        upper |= static_cast<unsigned char>(c - 'A') < 26;
    return upper;
}

void lower_ascii_into(std::string_view text, std::string &out, std::size_t padding)
{
    const std::size_t n = text.size();
    out.resize(n + padding);
    char *dst = out.data();
    const char *src = text.data();
    std::size_t i = 0;
    // Eight bytes at a time: the high bit of each byte of upper says
    // whether that byte is an ASCII capital; shifted down it is the 0x20
    // that lower-cases it.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, src + i, 8);
        const std::uint64_t seven_bits = word & 0x7f7f7f7f7f7f7f7full;
        const std::uint64_t above_z = seven_bits + 0x2525252525252525ull; // > 'Z'
        const std::uint64_t from_a = seven_bits + 0x3f3f3f3f3f3f3f3full;  // >= 'A'
        const std::uint64_t upper = ~word & (from_a ^ above_z) & 0x8080808080808080ull;
        word ^= upper >> 2;
        std::memcpy(dst + i, &word, 8);
    }
    for (; i < n; ++i)
        dst[i] = to_lower_ascii(src[i]);
    std::memset(dst + n, 0, padding);
}

HostSpan find_host(std::string_view url)
{
    // scheme ":" "//" authority; the scheme is letters, digits, "+-.".
    std::size_t i = 0;
    if (url.size() >= 8 && std::memcmp(url.data(), "https://", 8) == 0)
        i = 5;
    else if (url.size() >= 7 && std::memcmp(url.data(), "http://", 7) == 0)
        i = 4;
    while (i < url.size()) {
        const char c = url[i];
        const bool scheme_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!scheme_char)
            break;
        ++i;
    }
    if (i == 0 || url.size() - i < 3 || std::memcmp(url.data() + i, "://", 3) != 0)
        return {};
    const std::size_t authority = i + 3;
    std::size_t authority_end = authority;
    std::size_t at = std::string_view::npos; // user information ends at the last '@'
    while (authority_end < url.size()) {
        const auto c = static_cast<unsigned char>(url[authority_end]);
        if (detail::CHAR_CLASS[c] & detail::AUTHORITY_END)
            break;
        if (c == '@')
            at = authority_end;
        ++authority_end;
    }
    const std::size_t begin = at == std::string_view::npos ? authority : at + 1;
    std::size_t end = begin;
    if (begin < authority_end && url[begin] == '[') {
        while (end < authority_end && url[end] != ']')
            ++end;
        if (end < authority_end)
            ++end; // keep the closing bracket
    } else {
        while (end < authority_end && url[end] != ':')
            ++end;
        // "example.com." names the same host as "example.com".
        while (end > begin && url[end - 1] == '.')
            --end;
    }
    return {begin, end};
}

namespace {

constexpr std::uint64_t BYTES_01 = 0x0101010101010101ull;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

// The high bit of each byte of the result is set when that byte of word
// (lower-case text) is a token character: 'a'-'z', '0'-'9' or '%'.
inline std::uint64_t token_bytes(std::uint64_t word)
{
    const std::uint64_t x = word & ~HIGH_BITS;
    const std::uint64_t letter = (x + (0x80 - 'a') * BYTES_01) ^ (x + (0x7f - 'z') * BYTES_01);
    const std::uint64_t digit = (x + (0x80 - '0') * BYTES_01) ^ (x + (0x7f - '9') * BYTES_01);
    const std::uint64_t percent = ~((x ^ ('%' * BYTES_01)) + 0x7f * BYTES_01);
    return (letter | digit | percent) & ~word & HIGH_BITS;
}

// Bit i set when text[i] is a token character, for up to 64 bytes; reads
// whole 8-byte words, so up to 7 bytes past length must be readable.
inline std::uint64_t token_bitmap(const char *text, std::size_t length)
{
    std::uint64_t bits = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (std::size_t i = 0; i < length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        // Gathers the eight high bits into one byte, first byte lowest.
        const std::uint64_t byte_mask = ((token_bytes(word) >> 7) * 0x0102040810204080ull) >> 56;
        bits |= byte_mask << i;
    }
    if (length < 64)
        bits &= (std::uint64_t{1} << length) - 1;
#else
    for (std::size_t i = 0; i < length; ++i) {
        if (is_token_char(static_cast<unsigned char>(text[i])))
            bits |= std::uint64_t{1} << i;
    }
#endif
    return bits;
}

} // namespace

void tokenize_into(std::string_view text, std::vector<std::uint32_t> &tokens,
                   std::vector<std::uint32_t> &positions)
{
    // Runs of token characters are found 64 bytes at a time from a bitmap
    // of the token characters, by counting trailing zero bits.
    const char *base = text.data();
    const std::size_t n = text.size();
    bool in_token = false;
    std::size_t start = 0;
    for (std::size_t block = 0; block < n; block += 64) {
        const std::size_t length = n - block < 64 ? n - block : 64;
        const std::uint64_t valid = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
        const std::uint64_t token = token_bitmap(base + block, length);
        std::uint64_t ahead = valid; // the bits not yet passed in this block
        for (;;) {
            if (!in_token) {
                const std::uint64_t starts = token & ahead;
                if (!starts)
                    break;
                const unsigned i = static_cast<unsigned>(__builtin_ctzll(starts));
                start = block + i;
                in_token = true;
                ahead = valid & (~std::uint64_t{0} << i);
            }
            const std::uint64_t ends = ~token & ahead;
            if (!ends)
                break; // the token goes on in the next block
            const unsigned j = static_cast<unsigned>(__builtin_ctzll(ends));
            tokens.push_back(token_hash_at(base + start, block + j - start));
            positions.push_back(static_cast<std::uint32_t>(start));
            in_token = false;
            ahead = valid & (~std::uint64_t{0} << j);
        }
    }
    if (in_token) {
        tokens.push_back(token_hash_at(base + start, n - start));
        positions.push_back(static_cast<std::uint32_t>(start));
    }
}

bool is_ip_address(std::string_view host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
        return true;
    bool digit_seen = false;
    for (const char c : host) {
        if (c >= '0' && c <= '9')
            digit_seen = true;
        else if (c != '.')
            return false;
    }
    return digit_seen;
}

} // namespace adblock
