// What filing a filter under a token costs beyond the filters filed there
// already: tokens that almost every URL has ("http", "www", "com", "js",
// ...) and one- and two-letter tokens, which URLs are full of, would have
// their filters tested for nearly every request.
#pragma once

#include <cstdint>

namespace adblock {

constexpr std::uint64_t COMMON_TOKEN_PENALTY = 1'000'000;
constexpr std::uint64_t ONE_CHAR_PENALTY = 100'000;
constexpr std::uint64_t TWO_CHAR_PENALTY = 1'000;

// The penalty of the token with this token_hash(); 0 for most.
std::uint64_t token_penalty(std::uint32_t token);

} // namespace adblock
