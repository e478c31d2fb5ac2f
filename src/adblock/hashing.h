// The two hashes the engine keys its tables with: 32 bits for URL tokens
// (a collision only costs a needless pattern check) and 64 bits for host
// names in domain options (a collision there would change a decision, so
// it has to be practically impossible).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// For the few small functions of the per-request path that the compiler
// would otherwise call rather than inline.
#if defined(__GNUC__)
#define QUORVEL_ALWAYS_INLINE __attribute__((always_inline))
#else
#define QUORVEL_ALWAYS_INLINE
#endif

namespace adblock {

// Only a token's first bytes and its length are hashed: URLs carry long
// opaque tokens (ids, base64 blobs) whose every byte would otherwise be
// hashed on each check. Tokens that share both only share a bucket.
constexpr std::size_t TOKEN_HASHED_PREFIX = 24;

// A token longer than this is also known by the hash of its first this many
// bytes (the hash an 8-byte token of those bytes has): a filter whose only
// rare text is open on the right ("=bT1zdXY1JnI9" ending the pattern, which
// a URL's longer token may continue) can be filed under its start instead
// of under a token that most URLs have.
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

// The hash of a token of at most TOKEN_PREFIX_LENGTH bytes, given as a
// word holding its bytes and zeros after them. Token bytes are never 0, so
// the masked word alone tells such tokens apart, and one odd multiplier
// keeps them apart in all 64 bits.
inline std::uint32_t short_token_hash(std::uint64_t word)
{
    return static_cast<std::uint32_t>((word * 0x9e3779b97f4a7c15ull) >> 32) | 1u;
}

// The hash of a longer token at text (word being its first 8 bytes): its
// first TOKEN_HASHED_PREFIX bytes and its length. Without branches on the
// length, which the tokenizer could not predict: the third word is read
// (from 8 bytes on when there is none) and masked out; reads up to 7 bytes
// past the token's end.
inline std::uint32_t long_token_hash(const char *text, std::uint64_t word, std::size_t length)
{
    const std::size_t up_to_16 = length < 16 ? length : 16;
    const std::size_t up_to_24 = length < TOKEN_HASHED_PREFIX ? length : TOKEN_HASHED_PREFIX;
    std::uint64_t second;
    std::memcpy(&second, text + 8, 8);
    std::uint64_t third;
    std::memcpy(&third, text + (length > 16 ? 16 : 8), 8);
    second &= FIRST_BYTES_MASKS[up_to_16 - 8];
    third &= FIRST_BYTES_MASKS[up_to_24 - up_to_16];
    std::uint64_t hash = word * 0x9e3779b97f4a7c15ull ^ second * 0xc2b2ae3d27d4eb4full
        ^ third * 0x165667b19e3779f9ull ^ length * 0xff51afd7ed558ccdull;
    hash ^= hash >> 29;
    hash *= 0x94d049bb133111ebull;
    return static_cast<std::uint32_t>(hash >> 32) | 1u;
}
} // namespace detail

// The hash of the token at text[0, length) (lower-case); reads up to 7
// bytes past its end, which the caller guarantees exist. Never 0, which
// marks an empty slot in the token tables; its high bits are the best
// mixed, and TokenFilter uses them as they are. A token longer than
// TOKEN_PREFIX_LENGTH has the same hash as its first
// TOKEN_PREFIX_LENGTH bytes only by chance.
inline std::uint32_t token_hash_at(const char *text, std::size_t length)
{
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    if (length <= TOKEN_PREFIX_LENGTH)
        return detail::short_token_hash(detail::first_bytes(word, length));
    return detail::long_token_hash(text, word, length);
}

// The hash of a token anywhere (a filter's), lower-cased on the way.
inline std::uint32_t token_hash(std::string_view token)
{
    char buffer[TOKEN_HASHED_PREFIX + TOKEN_HASH_PADDING] = {};
    const std::size_t hashed = token.size() < TOKEN_HASHED_PREFIX ? token.size() : TOKEN_HASHED_PREFIX;
    for (std::size_t i = 0; i < hashed; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        buffer[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return token_hash_at(buffer, token.size());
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
