// Turns one element-hiding line ("hosts##selector", "hosts#@#selector")
// into a CosmeticRule, or says why this engine does not run it: procedural
// and style-changing rules, scriptlets and HTML filters are skipped with a
// reason, as network filters are dropped with one. Selectors are kept as
// written; one the web engine cannot parse (":has()" on an older engine)
// is the page's to isolate, not ours to guess at. Safe on any bytes.
#pragma once

#include "adblock/cosmeticrule.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace adblock {

struct CosmeticResult
{
    CosmeticKind kind = CosmeticKind::Generic;
    CosmeticSkip skip = CosmeticSkip::None;
};

class CosmeticParser
{
public:
    // pool: where host-list hashes go (shared with network filters).
    explicit CosmeticParser(std::vector<std::uint64_t> &pool) : _pool(pool) {}

    // line: a line the filter parser found to be cosmetic. Fills out
    // unless the result has a skip reason; out's selector points into line.
    CosmeticResult parse(std::string_view line, CosmeticRule &out);

private:
    CosmeticSkip _parse_hosts(std::string_view hosts);

    std::vector<std::uint64_t> &_pool;
    // Scratch lists, kept between lines.
    std::vector<std::uint64_t> _included, _excluded;
};

} // namespace adblock
