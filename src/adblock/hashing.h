// The two hashes the engine keys its tables with: 32 bits for URL tokens
// (a collision only costs a needless pattern check) and 64 bits for host
// names in domain options (a collision there would change a decision, so
// it has to be practically impossible). Both are FNV-1a, which is computed
// byte by byte, so a token is hashed while it is being scanned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace adblock {

constexpr std::uint32_t TOKEN_HASH_SEED = 2166136261u;
constexpr std::uint32_t TOKEN_HASH_PRIME = 16777619u;

inline std::uint32_t token_hash_step(std::uint32_t hash, unsigned char c)
{
    return (hash ^ c) * TOKEN_HASH_PRIME;
}

// 0 marks an empty slot in the token tables, so no token hashes to it.
inline std::uint32_t token_hash_finish(std::uint32_t hash)
{
    return hash == 0 ? 1 : hash;
}

inline std::uint32_t token_hash(std::string_view token)
{
    std::uint32_t hash = TOKEN_HASH_SEED;
    for (const char c : token)
        hash = token_hash_step(hash, static_cast<unsigned char>(c));
    return token_hash_finish(hash);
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
// 32 bits and salted so they rarely meet a URL token's hash.
inline std::uint32_t host_key(std::uint64_t hash)
{
    return token_hash_finish(static_cast<std::uint32_t>(hash ^ (hash >> 32)) ^ 0x9e3779b9u);
}

} // namespace adblock
