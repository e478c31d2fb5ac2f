// Registrable domains through libpsl, with a cache of recent answers.
#include "adblock/domainresolver.h"

#include "adblock/url.h"

#include <libpsl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace adblock {

namespace {

constexpr const char *SYSTEM_DAFSA = "/usr/share/publicsuffix/public_suffix_list.dafsa";
constexpr std::size_t MAX_HOST_LENGTH = 253;

// A cache entry packs the host's hash (its upper 47 bits), a used flag,
// its length and the offset of its registrable domain (8 bits each: hosts
// are at most MAX_HOST_LENGTH bytes); 0 is an empty entry.
using CacheEntry = std::uint64_t;

// Eight entries to a set, one cache line, most recent first: a page's
// hosts rarely crowd one set, where with two ways a few colliding hosts
// would keep evicting each other and each pay a full look-up.
constexpr std::size_t CACHE_WAYS = 8;
constexpr std::size_t CACHE_SETS = 2048; // a power of two

struct alignas(64) CacheSet
{
    CacheEntry ways[CACHE_WAYS] = {};
};

CacheEntry pack(std::uint64_t hash, std::size_t length, std::size_t offset)
{
    return (hash & ~std::uint64_t{0xffff}) | (std::uint64_t{length} << 8) | offset | 1u << 16;
}

bool same_host(CacheEntry entry, std::uint64_t hash, std::size_t length)
{
    return entry != 0 && ((entry ^ hash) >> 17) == 0 && ((entry >> 8) & 0xff) == length;
}

// The cache's key: eight bytes a step, where the byte-at-a-time hash of
// domain options would spend a dependent multiplication on every byte.
std::uint64_t cache_hash(std::string_view host)
{
    std::uint64_t hash = 0x243f6a8885a308d3ull ^ host.size();
    std::size_t i = 0;
    for (; i + 8 <= host.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, host.data() + i, 8);
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        hash ^= hash >> 29;
    }
    if (i < host.size()) {
        // The last eight bytes, overlapping some already taken, when there
        // are eight: a fixed-size read instead of a call.
        std::uint64_t word = 0;
        if (host.size() >= 8)
            std::memcpy(&word, host.data() + host.size() - 8, 8);
        else
            std::memcpy(&word, host.data() + i, host.size() - i);
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
    }
    hash ^= hash >> 32;
    hash *= 0xd6e8feb86659fd93ull;
    hash ^= hash >> 32;
    return hash;
}

} // namespace

struct DomainResolver::Cache
{
    std::array<CacheSet, CACHE_SETS> sets;
};

DomainResolver::DomainResolver()
{
    _psl = psl_latest(nullptr);
    if (!_psl)
        _psl = psl_load_file(SYSTEM_DAFSA);
    if (!_psl)
        _psl = psl_builtin();
}

DomainResolver::~DomainResolver()
{
    // psl_free ignores the built-in table.
    psl_free(const_cast<psl_ctx_t *>(_psl));
}

DomainResolver::DomainResolver(DomainResolver &&other) noexcept
    : _psl(std::exchange(other._psl, nullptr)), _cache(std::move(other._cache))
{
}

DomainResolver &DomainResolver::operator=(DomainResolver &&other) noexcept
{
    if (this != &other) {
        psl_free(const_cast<psl_ctx_t *>(_psl));
        _psl = std::exchange(other._psl, nullptr);
        _cache = std::move(other._cache);
    }
    return *this;
}

std::string_view DomainResolver::registrable_domain(std::string_view host) const
{
    if (host.empty() || host.size() > MAX_HOST_LENGTH || is_ip_address(host))
        return host;
    const std::uint64_t hash = cache_hash(host);
    if (!_cache)
        _cache = std::make_unique<Cache>();
    CacheEntry *set = _cache->sets[(hash ^ (hash >> 31)) & (CACHE_SETS - 1)].ways;
    std::size_t way = 0;
    while (way < CACHE_WAYS && !same_host(set[way], hash, host.size()))
        ++way;
    CacheEntry entry;
    if (way < CACHE_WAYS) {
        entry = set[way];
    } else {
        // The least recent entry gives way.
        way = CACHE_WAYS - 1;
        entry = pack(hash, host.size(), _lookup(host));
    }
    for (; way > 0; --way)
        set[way] = set[way - 1];
    set[0] = entry;
    return host.substr(entry & 0xff);
}

std::size_t DomainResolver::_lookup(std::string_view host) const
{
    if (!_psl)
        return 0;
    char buffer[MAX_HOST_LENGTH + 1];
    std::memcpy(buffer, host.data(), host.size());
    buffer[host.size()] = '\0';
    // An embedded NUL would end the name early; such a host is its own.
    if (std::strlen(buffer) != host.size())
        return 0;
    const char *domain = psl_registrable_domain(_psl, buffer);
    if (!domain)
        return 0;
    return static_cast<std::size_t>(domain - buffer);
}

} // namespace adblock
