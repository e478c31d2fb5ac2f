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
    // Every wanted token as found, then grouped: the distinct tokens, and
    // for each its run of places.
    std::vector<std::uint32_t> raw_tokens;
    std::vector<std::uint32_t> raw_positions;
    std::vector<std::uint32_t> group_of;
    std::vector<std::uint32_t> tokens;
    std::vector<std::uint32_t> place_begin;
    std::vector<std::uint32_t> place_count;
    std::vector<std::uint32_t> places;
    // The last page seen: its URL, lower-case host, registrable domain and
    // hashes.
    std::string source_url;
    bool source_has_host = false;
    std::string source_host;
    std::string source_scratch;
    std::size_t source_domain_offset = 0;
    HostHashes source_hashes;
    // The buffers only grow: resizing down and up again would fill them.
    void grow(std::size_t size)
    {
        if (raw_tokens.size() >= size)
            return;
        for (std::vector<std::uint32_t> *buffer : {&raw_tokens, &raw_positions, &group_of, &tokens,
                                                    &place_begin, &place_count, &places})
            buffer->resize(size);
    }

    Buffers()
    {
        url_lower.reserve(4096);
        grow(1024);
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

// A URL repeats tokens ("com", "www", a host in a query); each is looked
// up once, with the places it occurs. Groups the raw tokens by hash, in
// order of first occurrence, and lists each group's places (none, meaning
// "look everywhere", past MAX_PLACES). Seen tokens go into a small
// per-thread hash table whose entries are stamped with a generation, so it
// never needs clearing. Past MAX_CHECKED tokens each further token is a
// group of its own: a match at one of its places is then still found
// under that group, since every place of a token is in some group's list.
struct SeenTable
{
    static constexpr std::size_t SIZE = 8192; // a power of two, over twice MAX_CHECKED
    struct Slot
    {
        std::uint32_t token = 0;
        std::uint16_t group = 0;
        std::uint16_t generation = 0;
    };
    Slot slots[SIZE];
    std::uint16_t generation = 0;
};

std::size_t group_tokens(Buffers &buf, std::size_t count)
{
    constexpr std::size_t MAX_CHECKED = 4096;
    thread_local SeenTable seen;
    if (++seen.generation == 0) {
        for (SeenTable::Slot &slot : seen.slots)
            slot = SeenTable::Slot{};
        seen.generation = 1;
    }
    const std::uint16_t generation = seen.generation;
    std::uint32_t *tokens = buf.tokens.data();
    std::uint32_t *sizes = buf.place_count.data();
    std::uint32_t *group_of = buf.group_of.data();
    std::size_t groups = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t token = buf.raw_tokens[i];
        std::size_t group = groups;
        if (i < MAX_CHECKED) {
            std::size_t slot = (token * 0x9e3779b1u) >> 19;
            while (seen.slots[slot].generation == generation && seen.slots[slot].token != token)
                slot = (slot + 1) & (SeenTable::SIZE - 1);
            SeenTable::Slot &entry = seen.slots[slot];
            if (entry.generation == generation)
                group = entry.group;
            else
                entry = {token, static_cast<std::uint16_t>(groups), generation};
        }
        if (group == groups) {
            tokens[groups] = token;
            sizes[groups++] = 0;
        }
        group_of[i] = static_cast<std::uint32_t>(group);
        ++sizes[group];
    }
    std::uint32_t *begin = buf.place_begin.data();
    std::uint32_t offset = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        begin[g] = offset;
        offset += sizes[g];
        sizes[g] = 0; // now the fill cursor
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t group = group_of[i];
        buf.places[begin[group] + sizes[group]++] = buf.raw_positions[i];
    }
    for (std::size_t g = 0; g < groups; ++g) {
        if (sizes[g] > Request::MAX_PLACES)
            sizes[g] = 0;
    }
    return groups;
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

    buf.grow(max_tokens(_url_lower.size()));
    const std::size_t count = tokenize_into(_url_lower, buf.raw_tokens.data(), buf.raw_positions.data(), wanted);
    _token_count = group_tokens(buf, count);
    _tokens = buf.tokens.data();
    _place_begin = buf.place_begin.data();
    _place_count = buf.place_count.data();
    _places = buf.places.data();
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
