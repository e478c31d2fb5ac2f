// Small helpers on a filter list's text, shared by the parsers of network
// and element-hiding lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace adblock {

// The most hosts one list of a rule (a "domain=" option, the hosts before
// "##") may name: a rule stores its list's length in 16 bits.
inline constexpr std::uint16_t MAX_LIST_ENTRIES = 0xffff;

// Without the blanks a list's line may carry at either end.
inline std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

inline bool starts_with(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

} // namespace adblock
