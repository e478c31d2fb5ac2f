// Fuzzes the filter engine: a filter list of any text is parsed, an engine
// is built from it, and requests made of the same input are checked against
// it, and element hiding is asked for pages made of it. Nothing may crash,
// hang or read out of bounds, a check must give the same answer when asked
// twice, and selector lists must be sorted without duplicates.
#include "adblock/engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::array<const char *, 10> REQUEST_TYPES = {
    "document", "subdocument", "script", "stylesheet", "image",
    "xmlhttprequest", "font", "media", "websocket", "other"};

// Addresses that exercise hosts, subdomains, ports, paths and queries.
const std::array<const char *, 6> FIXED_URLS = {
    "https://ads.example.com/banner/ad.js?size=300x250",
    "http://example.com/",
    "https://sub.tracker.example.co.uk:8443/pixel.gif#frag",
    "https://EXAMPLE.com/Path/To/Resource.PNG",
    "wss://socket.example.net/live",
    "https://xn--bcher-kva.example/%E2%82%AC?q=a&b=c"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string url = input.ConsumeRandomLengthString(512);
    const std::string source_url = input.ConsumeRandomLengthString(256);
    const char *type = input.PickValueInArray(REQUEST_TYPES);
    const std::string list = input.ConsumeRemainingBytesAsString();

    adblock::FilterSet filters;
    filters.add_filters(list);
    const adblock::Engine engine(std::move(filters));

    const auto check = [&engine](const std::string &request, const std::string &source,
                                 const char *request_type) {
        const bool first = engine.check(request, source, request_type);
        if (engine.check(request, source, request_type) != first)
            std::abort();
    };
    check(url, source_url, type);
    for (const char *fixed : FIXED_URLS) {
        check(fixed, source_url, type);
        check(fixed, "https://example.com/", "script");
    }

    const auto strictly_sorted = [](const std::vector<std::string_view> &selectors) {
        return std::adjacent_find(selectors.begin(), selectors.end(),
                                  [](std::string_view a, std::string_view b) { return !(a < b); })
            == selectors.end();
    };
    for (const std::string &page : {source_url, url, std::string(FIXED_URLS[1])}) {
        const adblock::PageHiding hiding = engine.hiding_for(page);
        if (!strictly_sorted(hiding.selectors) || !strictly_sorted(hiding.generic_selectors)
            || (!hiding.generic && !hiding.generic_selectors.empty()))
            std::abort();
        // Names taken from the input: whatever a page's classes and ids are.
        const std::vector<std::string> names = {url.substr(0, 16), source_url.substr(0, 16), "ad", "banner"};
        const std::vector<std::string_view> generic = engine.generic_selectors_for(page, names, names);
        if (!strictly_sorted(generic) || (!hiding.generic && !generic.empty()))
            std::abort();
    }
    return 0;
}
