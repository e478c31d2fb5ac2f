// The registrable domain of a host ("www.example.co.uk" -> "example.co.uk"),
// from the public-suffix list through libpsl. Recent answers are kept in a
// small per-thread cache: a page's requests go to few hosts, and a lookup
// in the list costs more than the rest of a request's parsing.
#pragma once

#include <cstddef>
#include <string_view>

struct psl_ctx_st;

namespace adblock {

class DomainResolver
{
public:
    // The shared resolver; loads the system's list on first use, or the
    // copy built into libpsl when the system has none.
    static const DomainResolver &instance();

    // The registrable domain as a suffix of host (lower-case, without a
    // trailing dot). An IP address, a public suffix itself ("co.uk") and a
    // host too long for a DNS name are their own domain.
    std::string_view registrable_domain(std::string_view host) const;

    DomainResolver(const DomainResolver &) = delete;
    DomainResolver &operator=(const DomainResolver &) = delete;

private:
    DomainResolver();
    ~DomainResolver();
    std::size_t _lookup(std::string_view host) const;

    const psl_ctx_st *_psl = nullptr;
};

} // namespace adblock
