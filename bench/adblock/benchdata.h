// The data the filter-engine benchmarks share: the EasyList snapshot's
// text and the requests of the sample, read once per program.
#pragma once

#include "adblock/engine.h"

#include <string>
#include <vector>

namespace benchdata {

struct SampleRequest
{
    std::string url;
    std::string source_url;
};

const std::string &easylist_text();
const std::vector<SampleRequest> &sample_requests();
// The distinct page addresses of the sample, in order of first appearance.
const std::vector<std::string> &sample_pages();

adblock::Engine build_engine(const std::string &list_text);

} // namespace benchdata
