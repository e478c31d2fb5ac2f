// The two hashes the engine keys its tables with: 32 bits for URL tokens
// (a collision only costs a needless pattern check) and 64 bits for host
// names in domain options (a collision there would change a decision, so
// it has to be practically impossible).
#pragma once

#include "adblock/bytescan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace adblock {

// A token is known by its first TOKEN_PREFIX_LENGTH bytes: the hash of a
// longer one is the hash of that prefix. URLs carry long opaque tokens
// (ids, base64 blobs) that would otherwise be hashed whole on each check,
// and a filter whose only rare text is open on the right
// ("=bT1zdXY1JnI9" ending the pattern, which a URL's longer token may
// continue) can be filed under its start. Tokens that share a prefix only
// share a bucket: the patterns are checked in full.
constexpr std::size_t TOKEN_PREFIX_LENGTH = 8;

// Bytes that must be readable after the end of text whose tokens are
// hashed in place: hashing reads whole 8-byte words, and finding the
// tokens whole 16-byte blocks.
constexpr std::size_t TOKEN_HASH_PADDING = 16;

namespace detail {
// The first n bytes in memory of a word, the others zero (0 <= n <= 8).
constexpr std::uint64_t first_bytes_mask(std::size_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return n == 0 ? 0 : ~std::uint64_t{0} << (64 - 8 * n);
#else
    return n == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * n);
#endif
}

inline constexpr std::uint64_t FIRST_BYTES_MASKS[9] = {
    first_bytes_mask(0), first_bytes_mask(1), first_bytes_mask(2), first_bytes_mask(3), first_bytes_mask(4),
    first_bytes_mask(5), first_bytes_mask(6), first_bytes_mask(7), first_bytes_mask(8),
};

inline std::uint64_t first_bytes(std::uint64_t word, std::size_t n)
{
    return word & FIRST_BYTES_MASKS[n];
}

// The hash of a token whose hashed bytes (at most TOKEN_PREFIX_LENGTH) are
// the first bytes of word, zeros after them. Token bytes are never 0, so
// the masked word alone tells such prefixes apart, and one odd multiplier
// keeps them apart in all 64 bits.
inline std::uint32_t prefix_hash(std::uint64_t word)
{
    return static_cast<std::uint32_t>((word * 0x9e3779b97f4a7c15ull) >> 32) | 1u;
}
} // namespace detail

// The hash of the token at text[0, length) (lower-case); reads 8 bytes
// from text, which the caller guarantees exist. Never 0, which marks an
// empty slot in the token tables; its high bits are the best mixed, and
// TokenFilter uses them as they are.
inline std::uint32_t token_hash_at(const char *text, std::size_t length)
{
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    return detail::prefix_hash(detail::first_bytes(word, length < TOKEN_PREFIX_LENGTH ? length : TOKEN_PREFIX_LENGTH));
}

// The hash of a token anywhere (a filter's), lower-cased on the way.
inline std::uint32_t token_hash(std::string_view token)
{
    char buffer[TOKEN_PREFIX_LENGTH] = {};
    const std::size_t hashed = token.size() < TOKEN_PREFIX_LENGTH ? token.size() : TOKEN_PREFIX_LENGTH;
    for (std::size_t i = 0; i < hashed; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        buffer[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return token_hash_at(buffer, hashed);
}

constexpr std::uint64_t HOST_HASH_SEED = 14695981039346656037ull;
constexpr std::uint64_t HOST_HASH_PRIME = 1099511628211ull;

inline std::uint64_t host_hash_step(std::uint64_t hash, unsigned char c)
{
    return (hash ^ c) * HOST_HASH_PRIME;
}

// Host names are hashed from their last byte to their first, so that the
// hashes of all of a host's parent domains ("com", "example.com",
// "www.example.com") fall out of one pass over it, from the right.
inline std::uint64_t host_hash(std::string_view host)
{
    std::uint64_t hash = HOST_HASH_SEED;
    for (std::size_t i = host.size(); i > 0; --i)
        hash = host_hash_step(hash, static_cast<unsigned char>(host[i - 1]));
    return hash;
}

// Host hashes also key token-less filters in the token tables; folded to
// 32 bits and salted so they rarely meet a URL token's hash, never 0.
inline std::uint32_t host_key(std::uint64_t hash)
{
    return (static_cast<std::uint32_t>(hash ^ (hash >> 32)) ^ 0x9e3779b9u) | 1u;
}

} // namespace adblock
