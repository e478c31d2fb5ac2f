// Character classes, host location and tokenizer for URLs.
#include "adblock/url.h"

#include "adblock/bytescan.h"
#include "adblock/hashing.h"
#include "adblock/tokenfilter.h"

#include <cstring>
#include <string>

namespace adblock {

void lower_ascii(const char *src, std::size_t n, char *dst)
{
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        bytescan::lower16(src + i, dst + i);
    if (i < n && n >= 16) {
        // The last sixteen bytes, overlapping the ones done: lower-casing
        // twice changes nothing.
        bytescan::lower16(src + n - 16, dst + n - 16);
        return;
    }
    // Text shorter than a block: a word at a time, then byte by byte.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, src + i, 8);
        word = bytescan::lower_word(word);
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
        // Skips sixteen bytes at a time up to the next byte that ends or
        // splits the authority.
        if (url.size() - end >= 16) {
            const unsigned found = bytescan::any_of_bits16<'/', '?', '#', '\\', '@', ':'>(url.data() + end);
            if (!found) {
                end += 16;
                continue;
            }
            end += trailing_zeros(found);
        }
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

// Bit i set when text[i] is a token character, for 1 to 64 bytes; reads
// whole 16-byte blocks, none starting past the one that holds the last
// byte, so up to 15 bytes past length must be readable.
inline std::uint64_t token_bitmap(const char *text, std::size_t length)
{
    // Always four loads, those past the text repeating the last block that
    // holds some of it (their bits are cleared below): a loop ending after
    // a varying number of blocks would cost a mispredicted branch on most
    // URLs' last block.
    const std::size_t last = (length - 1) & ~std::size_t{15};
    const auto block_bits = [&](std::size_t at) QUORVEL_ALWAYS_INLINE {
        return std::uint64_t{bytescan::token_bits16(text + at)};
    };
    const std::uint64_t bits = block_bits(0) | block_bits(last < 16 ? last : 16) << 16
        | block_bits(last < 32 ? last : 32) << 32 | block_bits(last) << 48;
    return bits & (~std::uint64_t{0} >> (64 - length));
}

} // namespace

std::size_t tokenize_into(std::string_view text, std::uint32_t *tokens, std::uint32_t *positions,
                          const TokenFilter *wanted, std::size_t split, const TokenFilter *wanted_after)
{
    const char *base = text.data();
    const TokenFilter::View keep_before = (wanted ? *wanted : TokenFilter::everything()).view();
    const TokenFilter::View keep_after
        = (wanted_after ? *wanted_after : wanted ? *wanted : TokenFilter::everything()).view();
    const auto n = static_cast<std::uint32_t>(text.size());
    // The tokens that end at middle or before are tested against the first
    // set, the others against the second; a token open at split belongs to
    // the first. The ends of a block are divided between the two by a mask,
    // not chosen from per token: that branch would be mispredicted where
    // the host ends.
    auto middle = static_cast<std::uint32_t>(split < n ? split : n);
    if (middle > 0) {
        while (middle < n && is_token_char(static_cast<unsigned char>(base[middle]))
               && is_token_char(static_cast<unsigned char>(base[middle - 1])))
            ++middle;
    }
    // Written in any case and kept by counting it: whether a token is
    // wanted is a coin toss no branch predictor can learn.
    std::size_t count = 0;
    const auto add = [&](std::uint32_t start, std::uint32_t end, TokenFilter::View keep) QUORVEL_ALWAYS_INLINE {
        const std::uint32_t length = end - start;
        std::uint64_t word;
        std::memcpy(&word, base + start, 8);
        const std::uint32_t hash
            = detail::prefix_hash(detail::first_bytes(word, length < TOKEN_PREFIX_LENGTH ? length : TOKEN_PREFIX_LENGTH));
        tokens[count] = hash;
        positions[count] = start;
        count += keep.may_contain(hash);
    };
    // 64 bytes at a time, from a bitmap of the token characters: a token
    // starts at a token byte after none (or the start of the text) and ends
    // at the first other byte (or the end of the text). Ends are taken in
    // order, each pairing with the start before it: the next of the start
    // bits, or the start of the token open at the end of the block before.
    // Offsets are 32 bits as positions are (URLs are far shorter), which
    // spares widening each bit index.
    std::uint64_t carry = 0; // whether the last byte of the previous block is a token byte
    std::uint32_t start = 0; // where the token the next end closes starts
    std::uint64_t starts = 0;
    const auto take = [&](std::uint64_t ends, std::uint32_t block, TokenFilter::View keep) QUORVEL_ALWAYS_INLINE {
        while (ends) {
            const std::uint32_t end = block + trailing_zeros(ends);
            ends &= ends - 1;
            add(start, end, keep);
            start = block + trailing_zeros(starts);
            starts &= starts - 1;
        }
    };
    const auto next_block = [&](std::uint32_t block) QUORVEL_ALWAYS_INLINE {
        const std::uint32_t length = n - block < 64 ? n - block : 64;
        const std::uint64_t token = token_bitmap(base + block, length);
        const std::uint64_t before = (token << 1) | carry;
        // One start more is taken than the block has when no token runs
        // past its end, and then bit 63 is no start: the extra bit keeps
        // that last count of trailing zeros defined.
        starts = (token & ~before) | std::uint64_t{1} << 63;
        // Selected, not branched on: whether a token runs across the block
        // boundary is no more predictable than any other byte.
        const std::uint32_t first = block + trailing_zeros(starts);
        const std::uint32_t open = 0u - static_cast<std::uint32_t>(carry);
        start = (start & open) | (first & ~open);
        starts &= starts - 1 + carry;
        carry = token >> 63; // 0 in a short block: its bits past the text are clear
        // In a short (last) block, bit length marks a token ending the text.
        return before & ~token;
    };
    std::uint32_t block = 0;
    // The blocks up to middle's, usually the first alone.
    for (; block < n && block <= middle; block += 64) {
        const std::uint64_t ends = next_block(block);
        // The bits of the ends at middle or before.
        const std::uint32_t below = middle + 1 - block;
        const std::uint64_t first_set = below >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << below) - 1;
        take(ends & first_set, block, keep_before);
        take(ends & ~first_set, block, keep_after);
    }
    for (; block < n; block += 64)
        take(next_block(block), block, keep_after);
    if (carry)
        add(start, n, start < middle ? keep_before : keep_after);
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
