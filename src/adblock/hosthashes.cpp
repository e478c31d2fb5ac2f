// Hashes of a host's parent domains and entity forms.
#include "adblock/hosthashes.h"

#include "adblock/hashing.h"

namespace adblock {

void HostHashes::compute(std::string_view host, std::string_view domain)
{
    ++_generation;
    _suffix_count = 0;
    _entity_count = 0;
    if (host.empty())
        return;

    std::uint64_t hash = HOST_HASH_SEED;
    for (std::size_t i = host.size(); i > 0 && _suffix_count < MAX_LABELS; --i) {
        hash = host_hash_step(hash, static_cast<unsigned char>(host[i - 1]));
        if (i == 1 || host[i - 2] == '.')
            _suffixes[_suffix_count++] = hash;
    }

    // The entity of "www.example.co.uk" is what precedes the public suffix
    // "co.uk", the registrable domain's parent, each form ending in ".*".
    // An address is its own domain, so "192.*" names the addresses that
    // start with 192, as other engines read it.
    const std::size_t first_dot = domain.find('.');
    if (domain.size() > host.size() || first_dot == std::string_view::npos)
        return;
    const std::size_t domain_begin = host.size() - domain.size();
    const std::size_t name_end = domain_begin + first_dot; // the dot before the suffix
    hash = host_hash_step(host_hash_step(HOST_HASH_SEED, '*'), '.');
    for (std::size_t i = name_end; i > 0 && _entity_count < MAX_LABELS; --i) {
        hash = host_hash_step(hash, static_cast<unsigned char>(host[i - 1]));
        if (i == 1 || host[i - 2] == '.')
            _entities[_entity_count++] = hash;
    }
}

} // namespace adblock
