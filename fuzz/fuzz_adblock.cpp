// Fuzzes the filter engine: a filter list of any text is parsed, an engine
// is built from it, and requests made of the same input are checked against
// it. Nothing may crash, hang or read out of bounds, and a check must give
// the same answer when asked twice.
#include "adblock/engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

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
    return 0;
}
