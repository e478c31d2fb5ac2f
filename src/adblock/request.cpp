// Building a request: one pass to lower-case, one to find the hosts, one to
// tokenize.
#include "adblock/request.h"

#include "adblock/domainresolver.h"
#include "adblock/hashing.h"
#include "adblock/url.h"

#include <string>
#include <vector>

namespace adblock {

namespace {

// Per-thread buffers: the engine answers on whichever thread asks, and a
// request's views into them live only for one check on that thread.
struct Buffers
{
    std::string url_lower;
    std::vector<std::uint32_t> tokens;
    std::vector<std::uint32_t> positions;
    // The last page seen: its lower-case host, registrable domain and hashes.
    std::string source_host;
    std::string source_scratch;
    std::size_t source_domain_offset = 0;
    HostHashes source_hashes;
    Buffers()
    {
        url_lower.reserve(4096);
        tokens.reserve(512);
        positions.reserve(512);
        source_host.reserve(256);
        source_scratch.reserve(256);
    }
};

Buffers &buffers()
{
    thread_local Buffers instance;
    return instance;
}

// A URL repeats tokens ("com", "www", a host in a query); each needs
// looking up once. Keeps first occurrences in order, marking the position
// of a repeated one as unknown; returns the count. A bit set of seen
// hashes spares the scan for most tokens; past a few hundred tokens the
// rest are kept as they are (without positions), to bound the work.
std::size_t drop_repeated_tokens(std::uint32_t *tokens, std::uint32_t *positions, std::size_t count)
{
    constexpr std::size_t MAX_CHECKED = 256;
    std::uint64_t seen[16] = {};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t token = tokens[i];
        if (i >= MAX_CHECKED) {
            tokens[kept] = token;
            positions[kept++] = Request::NO_POSITION;
            continue;
        }
        std::uint64_t &word = seen[token >> 28];
        const std::uint64_t bit = std::uint64_t{1} << ((token >> 22) & 63);
        if (word & bit) {
            std::size_t j = 0;
            while (j < kept && tokens[j] != token)
                ++j;
            if (j < kept) {
                positions[j] = Request::NO_POSITION;
                continue;
            }
        }
        word |= bit;
        tokens[kept] = token;
        positions[kept++] = positions[i];
    }
    return kept;
}

} // namespace

Request::Request(std::string_view url, std::string_view source_url, TypeMask type)
    : _url(url), _type(type)
{
    Buffers &buf = buffers();
    lower_ascii_into(url, buf.url_lower, TOKEN_HASH_PADDING);
    _url_lower = std::string_view(buf.url_lower).substr(0, url.size());

    const DomainResolver &resolver = DomainResolver::instance();
    const HostSpan host = find_host(url);
    _host_begin = host.begin;
    _host_end = host.end;

    const HostSpan source = find_host(source_url);
    if (!source.empty()) {
        lower_ascii_into(source_url.substr(source.begin, source.end - source.begin), buf.source_scratch);
        if (buf.source_scratch != buf.source_host) {
            buf.source_host.swap(buf.source_scratch);
            buf.source_domain_offset = buf.source_host.size()
                - resolver.registrable_domain(buf.source_host).size();
            buf.source_hashes.compute(buf.source_host, std::string_view(buf.source_host).substr(buf.source_domain_offset));
        }
        _source_host = buf.source_host;
        _source_domain = _source_host.substr(buf.source_domain_offset);
        _source_hashes = &buf.source_hashes;
    }
    // The same host, or the page's registrable domain itself, needs no
    // look-up in the public-suffix list.
    const std::string_view request_host = this->host();
    if (request_host == _source_host || request_host == _source_domain)
        _domain = has_source() ? _source_domain : request_host;
    else
        _domain = resolver.registrable_domain(request_host);
    _third_party = !has_source() || _domain != _source_domain;

    buf.tokens.clear();
    buf.positions.clear();
    tokenize_into(_url_lower, buf.tokens, buf.positions);
    _token_count = drop_repeated_tokens(buf.tokens.data(), buf.positions.data(), buf.tokens.size());
    _tokens = buf.tokens.data();
    _token_positions = buf.positions.data();
}

const HostHashes &Request::host_hashes() const
{
    if (!_host_hashes_ready) {
        _host_hashes.compute(host(), _domain);
        _host_hashes_ready = true;
    }
    return _host_hashes;
}

} // namespace adblock
