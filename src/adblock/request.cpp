// Building a request: one pass to lower-case, one to find the hosts, one to
// tokenize.
#include "adblock/request.h"

#include "adblock/domainresolver.h"
#include "adblock/hashing.h"
#include "adblock/url.h"

#include <cstring>
#include <string>
#include <vector>

namespace adblock {

Request::Buffers::Buffers()
{
    url_lower.reserve(4096);
    grow(1024);
    source_url.reserve(1024);
    source_host.reserve(256);
    source_scratch.reserve(256);
}

void Request::Buffers::grow(std::size_t size)
{
    if (tokens.size() >= size)
        return;
    tokens.resize(size);
    positions.resize(size);
}

Request::Request(std::string_view url, std::string_view source_url, TypeMask type, Buffers &buf,
                 const DomainResolver &resolver, const TokenFilter *wanted, const TokenFilter *wanted_past_host)
    : _resolver(&resolver), _url(url), _type(type)
{
    // The buffer only grows: resizing it to each URL would fill the bytes
    // it gains every time.
    if (buf.url_lower.size() < url.size() + TOKEN_HASH_PADDING)
        buf.url_lower.resize(url.size() + TOKEN_HASH_PADDING);
    char *lower = buf.url_lower.data();
    lower_ascii(url.data(), url.size(), lower);
    std::memset(lower + url.size(), 0, TOKEN_HASH_PADDING);
    _url_lower = std::string_view(lower, url.size());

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
                    - _resolver->registrable_domain(buf.source_host).size();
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
    // A registrable domain is the host or one of its parent domains. So
    // the page's host, or its registrable domain itself, has that domain;
    // a host outside it cannot have it; only the page domain's subdomains
    // need a look-up in the public-suffix list, which may make one of them
    // a registrable domain of its own ("a.blogspot.com").
    const std::string_view request_host = this->host();
    if (!has_source()) {
        _third_party = true;
    } else if (request_host == _source_host || request_host == _source_domain) {
        _domain = _source_domain;
        _domain_ready = true;
        _third_party = false;
    } else if (request_host.size() > _source_domain.size()
               && request_host[request_host.size() - _source_domain.size() - 1] == '.'
               && request_host.substr(request_host.size() - _source_domain.size()) == _source_domain) {
        _domain = _resolver->registrable_domain(request_host);
        _domain_ready = true;
        _third_party = _domain != _source_domain;
    } else {
        _third_party = true;
    }

    buf.grow(max_tokens(_url_lower.size()));
    _token_count = tokenize_into(_url_lower, buf.tokens.data(), buf.positions.data(), wanted, _host_end,
                                 wanted_past_host);
    _tokens = buf.tokens.data();
    _positions = buf.positions.data();
}

std::string_view Request::domain() const
{
    if (!_domain_ready) {
        _domain = _resolver->registrable_domain(host());
        _domain_ready = true;
    }
    return _domain;
}

const HostHashes &Request::host_hashes() const
{
    if (!_host_hashes_ready) {
        _host_hashes.compute(host(), domain());
        _host_hashes_ready = true;
    }
    return _host_hashes;
}

} // namespace adblock
