// Matching of plain patterns (everything but regular expressions) against
// a URL, and the tokens a pattern guarantees the URL to contain. A pattern
// is literal text with "*" (any run of characters) and "^" (one separator
// character, or the end of the URL), anchored by the filter's options at
// the start ("|"), at the start of the host or of one of its labels ("||")
// and at the end ("|").
#pragma once

#include "adblock/networkfilter.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace adblock {

// url: the URL as given for match-case filters, lower-cased otherwise;
// [host_begin, host_end) is where its host lies.
bool pattern_matches(std::string_view pattern, OptionMask options, std::string_view url,
                     std::size_t host_begin, std::size_t host_end);

// Appends the hash of each token that any URL matching the pattern has as
// a whole token: a run of token characters whose neighbours in the pattern
// are known not to be token characters (a literal separator, "^", or an
// anchor at the pattern's edge). Text next to "*" or an open edge may be
// part of a longer token in the URL, so it yields none, but for text bounded
// on the left and at least TOKEN_PREFIX_LENGTH long: the URL token it starts
// has the same prefix, whose hash it yields.
// offsets, when given, receives where each token starts in the pattern.
// Unless the filter is case-sensitive, the pattern must be lower-case with
// TOKEN_HASH_PADDING readable bytes after it (as parsed patterns are).
void pattern_tokens(std::string_view pattern, OptionMask options, std::pmr::vector<std::uint32_t> &tokens,
                    std::pmr::vector<std::uint32_t> *offsets = nullptr);

// Whether the pattern matches with its first segment (the text before any
// "*") starting at url[start]; the anchors are tested against that place.
// Unless the filter is case-sensitive, both the pattern and url must have
// TOKEN_HASH_PADDING readable bytes after them (as parsed patterns and a
// request's lower-case URL have).
bool pattern_matches_at(std::string_view pattern, OptionMask options, std::string_view url,
                        std::size_t host_begin, std::size_t host_end, std::size_t start);

} // namespace adblock
