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
// An engine is only read after it is built; checks from several threads
// are safe.
#pragma once

#include "adblock/filterset.h"
#include "adblock/lazyregex.h"
#include "adblock/networkfilter.h"
#include "adblock/tokenfilter.h"
#include "adblock/tokenindex.h"

#include <cstddef>
#include <memory>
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
    bool check(std::string_view url, std::string_view source_url, std::string_view type) const
    {
        return match(url, source_url, type).should_block();
    }

    MatchResult match(std::string_view url, std::string_view source_url, std::string_view type) const;

    const FilterCounts &counts() const { return _set.counts(); }
    const EngineStats &stats() const { return _stats; }

private:
    void _cancel_badfilters(std::vector<bool> &cancelled);

    FilterSet _set;
    std::vector<std::unique_ptr<LazyRegex>> _regexes;
    TokenIndex _index;
    EngineStats _stats;
};

} // namespace adblock
