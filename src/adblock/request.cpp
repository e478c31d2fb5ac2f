// Building a request: one pass to lower-case, one to find the hosts, one to
// tokenize.
#include "adblock/request.h"

#include "adblock/domainresolver.h"
#include "adblock/url.h"

#include <string>
#include <vector>

namespace adblock {

namespace {

// Per-thread buffers: the engine answers on whichever thread asks, and a
// request's views into them live only for one check on that thread. Two
// slots each because the page's host is lower-cased beside the URL.
struct Buffers
{
    std::string url_lower;
    std::string source_lower;
    std::vector<std::uint32_t> tokens;
    Buffers()
    {
        url_lower.reserve(4096);
        source_lower.reserve(1024);
        tokens.reserve(512);
    }
};

Buffers &buffers()
{
    thread_local Buffers instance;
    return instance;
}

} // namespace

Request::Request(std::string_view url, std::string_view source_url, TypeMask type)
    : _url(url), _type(type)
{
    Buffers &buf = buffers();
    lower_ascii_into(url, buf.url_lower);
    _url_lower = buf.url_lower;

    const DomainResolver &resolver = DomainResolver::instance();
    const HostSpan host = find_host(url);
    _host_begin = host.begin;
    _host_end = host.end;
    _domain = resolver.registrable_domain(this->host());

    const HostSpan source = find_host(source_url);
    if (!source.empty()) {
        lower_ascii_into(source_url.substr(source.begin, source.end - source.begin), buf.source_lower);
        _source_host = buf.source_lower;
        _source_domain = resolver.registrable_domain(_source_host);
        _source_hashes.compute(_source_host, _source_domain);
    }
    _third_party = !has_source() || _domain != _source_domain;

    buf.tokens.clear();
    tokenize_into(_url_lower, buf.tokens);
    _tokens = buf.tokens.data();
    _token_count = buf.tokens.size();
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
