// The hashes under which a host can appear in a filter's domain options:
// the host and each of its parent domains ("a.b.example.co.uk",
// "b.example.co.uk", "example.co.uk", "co.uk", "uk"), and the entity forms
// that stand for the registrable domain under any public suffix
// ("a.b.example.*", "b.example.*", "example.*"). Filled in one pass per
// host from the right; holds no pointers, allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace adblock {

class HostHashes
{
public:
    // Hosts deeper than this many labels are not DNS names; only their
    // nearest parents are hashed.
    static constexpr std::size_t MAX_LABELS = 64;

    // domain: the registrable domain of host, a suffix of it.
    void compute(std::string_view host, std::string_view domain);

    const std::uint64_t *suffixes() const { return _suffixes; }
    std::size_t suffix_count() const { return _suffix_count; }
    const std::uint64_t *entities() const { return _entities; }
    std::size_t entity_count() const { return _entity_count; }
    // How many times this object has been computed: what is derived from
    // its hashes can be kept for as long as the object and this count stay
    // the same.
    std::uint64_t generation() const { return _generation; }

private:
    // Left uninitialised on purpose: a request fills only what it uses.
    std::uint64_t _suffixes[MAX_LABELS];
    std::uint64_t _entities[MAX_LABELS];
    std::size_t _suffix_count = 0;
    std::size_t _entity_count = 0;
    std::uint64_t _generation = 0;
};

} // namespace adblock
