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
    // The last page seen: its URL, lower-case host, registrable domain and
    // hashes.
    std::string source_url;
    bool source_has_host = false;
    std::string source_host;
    std::string source_scratch;
    std::size_t source_domain_offset = 0;
    HostHashes source_hashes;
    Buffers()
    {
        url_lower.reserve(4096);
        tokens.resize(1024);
        positions.resize(1024);
        source_url.reserve(1024);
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
// of a repeated one as unknown; returns the count. Seen tokens go into a
// small per-thread hash table whose entries are stamped with a generation,
// so it never needs clearing. Past MAX_CHECKED tokens the rest are kept as
// they are, without positions: a token seen both before and after that
// point is then looked up twice, once without a position, which still
// finds any match.
struct SeenTable
{
    static constexpr std::size_t SIZE = 8192; // a power of two, over twice MAX_CHECKED
    struct Slot
    {
        std::uint32_t token = 0;
        std::uint16_t index = 0;
        std::uint16_t generation = 0;
    };
    Slot slots[SIZE];
    std::uint16_t generation = 0;
};

std::size_t drop_repeated_tokens(std::uint32_t *tokens, std::uint32_t *positions, std::size_t count)
{
    constexpr std::size_t MAX_CHECKED = 4096;
    thread_local SeenTable seen;
    if (++seen.generation == 0) {
        for (SeenTable::Slot &slot : seen.slots)
            slot = SeenTable::Slot{};
        seen.generation = 1;
    }
    const std::uint16_t generation = seen.generation;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t token = tokens[i];
        std::uint32_t position = positions[i];
        if (i < MAX_CHECKED) {
            std::size_t slot = (token * 0x9e3779b1u) >> 19;
            while (seen.slots[slot].generation == generation && seen.slots[slot].token != token)
                slot = (slot + 1) & (SeenTable::SIZE - 1);
            SeenTable::Slot &entry = seen.slots[slot];
            if (entry.generation == generation) {
                positions[entry.index] = Request::NO_POSITION;
                continue;
            }
            entry = {token, static_cast<std::uint16_t>(kept), generation};
        } else {
            position = Request::NO_POSITION;
        }
        tokens[kept] = token;
        positions[kept++] = position;
    }
    return kept;
}

} // namespace

Request::Request(std::string_view url, std::string_view source_url, TypeMask type,
                 const TokenFilter *wanted)
    : _url(url), _type(type)
{
    Buffers &buf = buffers();
    lower_ascii_into(url, buf.url_lower, TOKEN_HASH_PADDING);
    _url_lower = std::string_view(buf.url_lower).substr(0, url.size());

    const DomainResolver &resolver = DomainResolver::instance();
    const HostSpan host = find_host(url);
    _host_begin = host.begin;
    _host_end = host.end;

    if (source_url != buf.source_url) {
        buf.source_url.assign(source_url.data(), source_url.size());
        const HostSpan source = find_host(source_url);
        buf.source_has_host = !source.empty();
        if (buf.source_has_host) {
            lower_ascii_into(source_url.substr(source.begin, source.end - source.begin), buf.source_scratch);
            if (buf.source_scratch != buf.source_host) {
                buf.source_host.swap(buf.source_scratch);
                buf.source_domain_offset = buf.source_host.size()
                    - resolver.registrable_domain(buf.source_host).size();
                buf.source_hashes.compute(buf.source_host,
                                          std::string_view(buf.source_host).substr(buf.source_domain_offset));
            }
        }
    }
    if (buf.source_has_host) {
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

    // The buffers only grow: resizing down and up again would fill them.
    const std::size_t room = max_tokens(_url_lower.size());
    if (buf.tokens.size() < room) {
        buf.tokens.resize(room);
        buf.positions.resize(room);
    }
    const std::size_t count = tokenize_into(_url_lower, buf.tokens.data(), buf.positions.data(), wanted);
    _token_count = drop_repeated_tokens(buf.tokens.data(), buf.positions.data(), count);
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
