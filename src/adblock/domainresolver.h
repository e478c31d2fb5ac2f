// The registrable domain of a host ("www.example.co.uk" -> "example.co.uk"),
// from the public-suffix list through libpsl. Recent answers are kept in a
// small cache of the resolver's own: a page's requests go to few hosts, and
// a lookup in the list costs more than the rest of a request's parsing.
// Each engine has its resolver; like the engine, it answers one thread at a
// time.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

struct psl_ctx_st;

namespace adblock {

class DomainResolver
{
public:
    // Loads the system's list, or takes the copy built into libpsl when
    // the system has none (a few tens of microseconds).
    DomainResolver();
    ~DomainResolver();
    DomainResolver(DomainResolver &&other) noexcept;
    DomainResolver &operator=(DomainResolver &&other) noexcept;
    DomainResolver(const DomainResolver &) = delete;
    DomainResolver &operator=(const DomainResolver &) = delete;

    // The registrable domain as a suffix of host (lower-case, without a
    // trailing dot). An IP address, a public suffix itself ("co.uk") and a
    // host too long for a DNS name are their own domain.
    std::string_view registrable_domain(std::string_view host) const;

private:
    struct Cache;
    std::size_t _lookup(std::string_view host) const;

    const psl_ctx_st *_psl = nullptr;
    // Made on the first look-up: a resolver whose engine is never asked
    // carries none of it.
    mutable std::unique_ptr<Cache> _cache;
};

} // namespace adblock
