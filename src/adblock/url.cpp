// Character classes, host location and tokenizer for URLs.
#include "adblock/url.h"

#include "adblock/hashing.h"
#include "adblock/tokenfilter.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace adblock {

bool has_upper_ascii(std::string_view text)
{
    bool upper = false;
    for (const char c : text)
        upper |= static_cast<unsigned char>(c - 'A') < 26;
    return upper;
}

void lower_ascii(const char *src, std::size_t n, char *dst)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i upper_a = _mm_set1_epi8('A');
    const __m128i letters = _mm_set1_epi8(25);
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const auto lower_block = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + at));
        // Capitals are the bytes b with b - 'A' <= 25, unsigned.
        const __m128i capital = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, upper_a), letters),
                                               _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + at),
                         _mm_or_si128(bytes, _mm_and_si128(capital, case_bit)));
    };
    for (; i + 16 <= n; i += 16)
        lower_block(i);
    if (i < n && n >= 16) {
        // The last sixteen bytes, overlapping the ones done: lower-casing
        // twice changes nothing.
        lower_block(n - 16);
        return;
    }
#endif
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
}

void lower_ascii_into(std::string_view text, std::string &out, std::size_t padding)
{
    out.resize(text.size() + padding);
    lower_ascii(text.data(), text.size(), out.data());
    std::memset(out.data() + text.size(), 0, padding);
}

HostSpan find_host(std::string_view url)
{
    // scheme ":" "//" authority; the scheme is letters, digits, "+-.".
    std::size_t authority;
    if (url.size() >= 8 && std::memcmp(url.data(), "https://", 8) == 0) {
        authority = 8;
    } else if (url.size() >= 7 && std::memcmp(url.data(), "http://", 7) == 0) {
        authority = 7;
    } else {
        std::size_t i = 0;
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
        authority = i + 3;
    }
    // One pass over the authority: user information ends at the last '@',
    // and the port starts at the first ':' after it.
    std::size_t end = authority;
    std::size_t at = std::string_view::npos;
    std::size_t colon = std::string_view::npos;
    while (end < url.size()) {
#if defined(__SSE2__)
        // Skips sixteen bytes at a time up to the next byte that ends or
        // splits the authority.
        if (url.size() - end >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(url.data() + end));
            const __m128i ending = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('?'))),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
            const __m128i marks
                = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('@')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')));
            const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ending, marks)));
            if (!found) {
                end += 16;
                continue;
            }
            end += static_cast<std::size_t>(__builtin_ctz(found));
        }
#endif
        const auto c = static_cast<unsigned char>(url[end]);
        const unsigned char cls = detail::CHAR_CLASS[c];
        if (cls & (detail::AUTHORITY_END | detail::AUTHORITY_MARK)) {
            if (cls & detail::AUTHORITY_END)
                break;
            if (c == '@') {
                at = end;
                colon = std::string_view::npos;
            } else if (colon == std::string_view::npos) {
                colon = end;
            }
        }
        ++end;
    }
    const std::size_t begin = at == std::string_view::npos ? authority : at + 1;
    if (begin < end && url[begin] == '[') {
        // An IPv6 address, brackets kept; its colons are no port.
        const std::size_t bracket = url.substr(begin, end - begin).find(']');
        if (bracket != std::string_view::npos)
            end = begin + bracket + 1;
        return {begin, end};
    }
    if (colon != std::string_view::npos)
        end = colon;
    // "example.com." names the same host as "example.com".
    while (end > begin && url[end - 1] == '.')
        --end;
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
#if defined(__SSE2__)
    // Sixteen bytes at a time; reads whole 16-byte blocks, which the caller
    // pads for (the bits past length are cleared below).
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_set1_epi8('a');
    const __m128i letters = _mm_set1_epi8(25);
    const __m128i digit_0 = _mm_set1_epi8('0');
    const __m128i digits = _mm_set1_epi8(9);
    const __m128i percent = _mm_set1_epi8('%');
    for (std::size_t i = 0; i < length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        const __m128i letter = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, a), letters), zero);
        const __m128i digit = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, digit_0), digits), zero);
        const __m128i token = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(bytes, percent));
        bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(token))) << i;
    }
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (std::size_t i = 0; i < length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        // Gathers the eight high bits into one byte, first byte lowest.
        const std::uint64_t byte_mask = ((token_bytes(word) >> 7) * 0x0102040810204080ull) >> 56;
        bits |= byte_mask << i;
    }
#else
    for (std::size_t i = 0; i < length; ++i) {
        if (is_token_char(static_cast<unsigned char>(text[i])))
            bits |= std::uint64_t{1} << i;
    }
#endif
    if (length < 64)
        bits &= (std::uint64_t{1} << length) - 1;
    return bits;
}

} // namespace

std::size_t tokenize_into(std::string_view text, std::uint32_t *tokens, std::uint32_t *positions,
                          const TokenFilter *wanted, std::size_t split, const TokenFilter *wanted_after)
{
    std::size_t count = 0;
    const char *base = text.data();
    const std::size_t n = text.size();
    const TokenFilter::View keep_before = (wanted ? *wanted : TokenFilter::everything()).view();
    const TokenFilter::View keep_after = (wanted_after ? *wanted_after : wanted ? *wanted : TokenFilter::everything()).view();
    // Written in any case and kept by counting it: whether a token is
    // wanted is a coin toss no branch predictor can learn.
    const auto emit = [&](std::uint32_t hash, std::size_t start) QUORVEL_ALWAYS_INLINE {
        tokens[count] = hash;
        positions[count] = static_cast<std::uint32_t>(start);
        count += (start < split ? keep_before : keep_after).may_contain(hash);
    };
    // Called from three places in the loop below; as a call it would cost
    // more than its own work.
    const auto add = [&](std::size_t start, std::size_t end) QUORVEL_ALWAYS_INLINE {
        const std::size_t length = end - start;
        if (length <= TOKEN_PREFIX_LENGTH) {
            emit(token_hash_at(base + start, length), start);
        } else {
            emit(token_hash_at(base + start, length), start);
            emit(token_hash_at(base + start, TOKEN_PREFIX_LENGTH), start);
        }
    };
    // 64 bytes at a time, from a bitmap of the token characters. Its edges
    // (where a byte differs from the one before) are the starts and ends of
    // tokens in turn: a start at a token byte after none, an end at the
    // first other byte (or the end of the text). A token that runs past a
    // block's end is carried into the next one.
    std::uint64_t carry = 0; // whether the last byte of the previous block is a token byte
    std::size_t pending = 0; // where the carried token starts
    for (std::size_t block = 0; block < n; block += 64) {
        const std::size_t length = n - block < 64 ? n - block : 64;
        const std::uint64_t token = token_bitmap(base + block, length);
        // In a short (last) block, bit length marks a token ending the text.
        std::uint64_t edges = token ^ ((token << 1) | carry);
        if (carry) {
            if (!edges)
                continue; // the whole block is inside the carried token
            add(pending, block + static_cast<unsigned>(__builtin_ctzll(edges)));
            edges &= edges - 1;
        }
        while (edges) {
            const std::size_t start = block + static_cast<unsigned>(__builtin_ctzll(edges));
            edges &= edges - 1;
            if (!edges) {
                pending = start;
                break;
            }
            add(start, block + static_cast<unsigned>(__builtin_ctzll(edges)));
            edges &= edges - 1;
        }
        carry = length == 64 ? token >> 63 : 0;
    }
    if (carry)
        add(pending, n);
    return count;
}

bool is_ip_address(std::string_view host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
        return true;
    // Nearly every host ends in a letter: no need to look further.
    if (!(host.back() >= '0' && host.back() <= '9') && host.back() != '.')
        return false;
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
