// Registrable domains through libpsl, with a per-thread cache.
#include "adblock/domainresolver.h"

#include "adblock/hashing.h"
#include "adblock/url.h"

#include <libpsl.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace adblock {

namespace {

constexpr const char *SYSTEM_DAFSA = "/usr/share/publicsuffix/public_suffix_list.dafsa";
constexpr std::size_t MAX_HOST_LENGTH = 253;

// A cache entry packs the host's hash (its upper 47 bits), a used flag,
// its length and the offset of its registrable domain (8 bits each: hosts
// are at most MAX_HOST_LENGTH bytes); 0 is an empty entry.
using CacheEntry = std::uint64_t;

constexpr std::size_t CACHE_SETS = 4096; // a power of two; two entries each

CacheEntry pack(std::uint64_t hash, std::size_t length, std::size_t offset)
{
    return (hash & ~std::uint64_t{0xffff}) | (std::uint64_t{length} << 8) | offset | 1u << 16;
}

bool same_host(CacheEntry entry, std::uint64_t hash, std::size_t length)
{
    return entry != 0 && ((entry ^ hash) >> 17) == 0 && ((entry >> 8) & 0xff) == length;
}

} // namespace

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

const DomainResolver &DomainResolver::instance()
{
    static const DomainResolver resolver;
    return resolver;
}

std::string_view DomainResolver::registrable_domain(std::string_view host) const
{
    if (host.empty() || host.size() > MAX_HOST_LENGTH || is_ip_address(host))
        return host;
    // Two-way set-associative, the older entry of a set giving way.
    thread_local std::array<CacheEntry, CACHE_SETS * 2> cache{};
    const std::uint64_t hash = host_hash(host);
    CacheEntry *set = &cache[((hash ^ (hash >> 31)) & (CACHE_SETS - 1)) * 2];
    if (same_host(set[0], hash, host.size()))
        return host.substr(set[0] & 0xff);
    if (same_host(set[1], hash, host.size())) {
        std::swap(set[0], set[1]);
        return host.substr(set[0] & 0xff);
    }
    set[1] = set[0];
    set[0] = pack(hash, host.size(), _lookup(host));
    return host.substr(set[0] & 0xff);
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
