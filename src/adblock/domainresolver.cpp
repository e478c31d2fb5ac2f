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

struct CacheEntry
{
    std::uint64_t hash = 0;
    std::uint16_t length = 0;
    std::uint16_t offset = 0;
    bool used = false;
};

constexpr std::size_t CACHE_SIZE = 1024; // a power of two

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
    thread_local std::array<CacheEntry, CACHE_SIZE> cache;
    const std::uint64_t hash = host_hash(host);
    CacheEntry &entry = cache[(hash ^ (hash >> 29)) & (CACHE_SIZE - 1)];
    if (!entry.used || entry.hash != hash || entry.length != host.size()) {
        entry.hash = hash;
        entry.length = static_cast<std::uint16_t>(host.size());
        entry.offset = static_cast<std::uint16_t>(_lookup(host));
        entry.used = true;
    }
    return host.substr(entry.offset);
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
