// Public entry of the filter engine. A FilterSet is filled with the text of
// one or more filter lists; an Engine is built from it once and then
// answers, for each request, whether the lists block it. The engine knows
// no Qt: the browser's request interceptor is a thin bridge to check().
//
//     adblock::FilterSet set;
//     set.add_filters(list_text);
//     const adblock::Engine engine(std::move(set));
//     engine.check(url, page_url, "other");
//
// An engine's filters do not change after it is built. What a check can
// hand on to the next (buffers that have grown, what it found for the last
// page) the engine keeps as its own scratch, so one thread at a time asks
// an engine, as the browser's request interceptor does on the GUI thread.
#pragma once

#include "adblock/cosmeticindex.h"
#include "adblock/domainresolver.h"
#include "adblock/filterset.h"
#include "adblock/lazyregex.h"
#include "adblock/networkfilter.h"
#include "adblock/pageexceptions.h"
#include "adblock/pagehiding.h"
#include "adblock/request.h"
#include "adblock/tokenfilter.h"
#include "adblock/tokenindex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace adblock {

// The outcome of a check and the filters that decided it (views into the
// engine, valid while it lives).
struct MatchResult
{
    const NetworkFilter *filter = nullptr;    // the blocking filter that matched
    const NetworkFilter *exception = nullptr; // the exception that spared the request

    bool should_block() const { return filter && !exception; }
};

struct EngineStats
{
    std::size_t important = 0;  // indexed important blocking filters
    std::size_t blocking = 0;   // indexed ordinary blocking filters
    std::size_t exceptions = 0; // indexed exception filters
    std::size_t badfilters = 0;
    std::size_t cancelled_by_badfilter = 0;
    std::size_t regexes = 0;
    std::size_t fallback = 0;   // filters every request scans
    std::size_t page_exceptions = 0; // "$generichide", "$elemhide", "$document", ... exceptions
    std::size_t hiding_rules = 0;    // element-hiding rules and exceptions
    std::size_t keyed_generic = 0;   // generic hiding rules filed under a class or id
    std::size_t unkeyed_generic = 0; // generic hiding rules every page gets
};

class Engine
{
public:
    explicit Engine(FilterSet set);
    Engine(Engine &&) noexcept = default;
    Engine &operator=(Engine &&) noexcept = default;
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // url: the request's URL; source_url: the URL of the page that made it
    // (may be empty or not a web URL); type: a request type name such as
    // "other", "script", "image" (unknown names count as "other").
    // A "document" (the page a tab navigates to) is blocked only by
    // filters that name that type. A page that a "$document" exception
    // covers has none of its requests blocked, but by important filters.
    bool check(std::string_view url, std::string_view source_url, std::string_view type) const
    {
        return match(url, source_url, type).should_block();
    }

    MatchResult match(std::string_view url, std::string_view source_url, std::string_view type) const;

    // Element hiding for a page (a document's own URL, main frame or sub
    // frame).
    PageHiding hiding_for(std::string_view page_url) const;

    // The generic selectors keyed by one of the given classes or ids
    // (names without the leading "." or "#"), minus the exceptions that
    // apply to page_url; empty when generic rules do not apply to the
    // page. Sorted by byte value, no duplicates.
    std::vector<std::string_view> generic_selectors_for(std::string_view page_url,
                                                        const std::vector<std::string> &classes,
                                                        const std::vector<std::string> &ids) const;

    const FilterCounts &counts() const { return _set.counts(); }
    const EngineStats &stats() const { return _stats; }

private:
    // What checks hand on to the next; they allocate nothing once its
    // buffers have grown.
    struct Scratch
    {
        Request::Buffers request;
        TokenIndex::Scratch keys;
        LazyRegex::MatchState regex;
        // The last page asked about for a "$document" exception, and the
        // answer.
        bool page_known = false;
        std::string page_url;
        const NetworkFilter *page_exception = nullptr;
    };

    void _cancel_badfilters(std::vector<bool> &cancelled);
    FilterMatcher _matcher() const;
    PageExceptions::Found _page_exceptions_for(std::string_view page_url) const;
    // The "$document" exception covering the page, if any; the answer for
    // the last page is kept.
    const NetworkFilter *_document_exception(std::string_view page_url, std::string_view page_host) const;
    bool _page_hashes(std::string_view page_url, HostHashes &hashes) const;

    FilterSet _set;
    std::vector<std::unique_ptr<LazyRegex>> _regexes;
    TokenIndex _index;
    PageExceptions _page_exceptions;     // every exception for whole pages
    PageExceptions _document_exceptions; // those with the "document" type
    CosmeticIndex _hiding;
    EngineStats _stats;
    DomainResolver _resolver;
    mutable Scratch _scratch;
};

} // namespace adblock
