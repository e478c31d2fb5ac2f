// A request as the matchers see it, built once per check: the URL as given
// (for match-case filters and regular expressions) and lower-cased (for
// everything else), the host and registrable domain of the URL and of its
// page, whether it is third-party, its type, and its token hashes. The
// lower-case copy and the tokens live in buffers that the caller keeps from
// one request to the next and that keep their capacity, so building a
// request allocates nothing once they have grown. What is derived from the
// page's host is kept in them for the next request, which nearly always
// comes from the same page.
#pragma once

#include "adblock/hosthashes.h"
#include "adblock/requesttype.h"
#include "adblock/tokenfilter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace adblock {

class DomainResolver;

class Request
{
public:
    // What requests built one after another share. A request's views into
    // them hold until the next request is built with them. The page's
    // domain was found by one resolver: the buffers go with that resolver.
    struct Buffers
    {
        Buffers();

        std::string url_lower;
        // Every wanted token as found, and where it starts.
        std::vector<std::uint32_t> tokens;
        std::vector<std::uint32_t> positions;
        // The last page seen: its URL, lower-case host, registrable domain
        // and hashes.
        std::string source_url;
        bool source_has_host = false;
        std::string source_host;
        std::string source_scratch;
        std::size_t source_domain_offset = 0;
        HostHashes source_hashes;

        // The buffers only grow: resizing down and up again would fill them.
        void grow(std::size_t size);
    };

    // A page URL without a host (empty, "about:blank", "data:", not a URL)
    // means the request has no page: it is first-party to nothing, so it
    // counts as third-party and matches no "domain=" that includes hosts.
    //
    // wanted, when given, holds the tokens worth keeping: the others are
    // dropped at once, since no filter is filed under them. With
    // wanted_past_host as well, that set is for the tokens that start
    // after the host.
    Request(std::string_view url, std::string_view source_url, TypeMask type, Buffers &buffers,
            const DomainResolver &resolver, const TokenFilter *wanted = nullptr,
            const TokenFilter *wanted_past_host = nullptr);

    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    std::string_view url() const { return _url; }
    std::string_view url_lower() const { return _url_lower; }
    std::size_t host_begin() const { return _host_begin; }
    std::size_t host_end() const { return _host_end; }
    std::string_view host() const { return _url_lower.substr(_host_begin, _host_end - _host_begin); }
    // Found on first use: whether the request is third-party can mostly
    // be told without it.
    std::string_view domain() const;
    std::string_view source_host() const { return _source_host; }
    bool has_source() const { return !_source_host.empty(); }
    bool third_party() const { return _third_party; }
    TypeMask type() const { return _type; }

    // Where a token occurs in the URL: each place it starts, or no list at
    // all (count 0) when it occurs too often for one to be worth keeping.
    struct TokenPlaces
    {
        const std::uint32_t *begin = nullptr;
        std::uint32_t count = 0;
    };
    static constexpr std::uint32_t MAX_PLACES = 8;

    // The URL's (wanted) token hashes in order, repeats included, and
    // where each starts.
    const std::uint32_t *tokens() const { return _tokens; }
    const std::uint32_t *token_positions() const { return _positions; }
    std::size_t token_count() const { return _token_count; }

    // Hashes of the page's host for "domain=", null without a page.
    const HostHashes *source_hashes() const { return _source_hashes; }
    // Hashes of the request's own host for "to=" and "denyallow=",
    // computed on first use since few filters ask.
    const HostHashes &host_hashes() const;

private:
    const DomainResolver *_resolver;
    std::string_view _url;
    std::string_view _url_lower;
    std::size_t _host_begin = 0;
    std::size_t _host_end = 0;
    mutable std::string_view _domain;
    mutable bool _domain_ready = false;
    std::string_view _source_host;
    std::string_view _source_domain;
    bool _third_party = true;
    TypeMask _type = type::OTHER;
    const std::uint32_t *_tokens = nullptr;
    const std::uint32_t *_positions = nullptr;
    std::size_t _token_count = 0;
    const HostHashes *_source_hashes = nullptr;
    mutable HostHashes _host_hashes;
    mutable bool _host_hashes_ready = false;
};

} // namespace adblock
