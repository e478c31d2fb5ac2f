// Turns one line of a filter list into a NetworkFilter, or says why it is
// not one: blank lines, comments and the "[Adblock Plus ...]" header are
// skipped, element-hiding and scriptlet rules are counted and skipped, and
// a network filter that we cannot honour exactly is dropped with a reason
// (an unknown option, an option that changes a request instead of blocking
// it, a malformed value, ...). Dropping is safer than guessing: a filter
// read wrongly blocks what the list's authors never meant to block.
// Safe on any bytes: nothing is assumed about the line's content.
#pragma once

#include "adblock/networkfilter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace adblock {

enum class FilterError : std::uint8_t {
    None,
    UnknownOption,          // an option this engine does not know
    UnsupportedOption,      // known, but not honoured here ("genericblock", "method=", regex domains, ...)
    ModifierOnly,           // changes requests instead of blocking ("csp=", "removeparam=", "redirect-rule=", ...)
    CosmeticOnly,           // only concerns element hiding ("content", or "generichide" without "@@")
    BadOptionValue,         // a value missing, empty or where none belongs
    InvalidNegation,        // "~" on an option that cannot be negated
    DenyallowWithoutDomain, // "denyallow=" needs "domain=" beside it
    MatchesEverything,      // an empty pattern without any option ("*", "|", "@@")
};
constexpr std::size_t FILTER_ERROR_COUNT = 9;

std::string_view filter_error_name(FilterError error);

enum class LineKind : std::uint8_t {
    Blank,    // empty or white space only
    Comment,  // "!" comments, "[Adblock Plus 2.0]" headers, "# " comments
    Cosmetic, // "##", "#@#", "#?#", "#$#", "#%#", "$$" and their kin
    Network,  // a usable network filter (or, with no types, an exception for a page's hiding)
    Dropped,  // a network filter we cannot honour; see the error
};

struct LineResult
{
    LineKind kind = LineKind::Blank;
    FilterError error = FilterError::None;
};

// What parsed filters point into besides the list text; owned by the
// filter set and handed on to the engine with it.
struct FilterTables
{
    std::vector<std::uint64_t> domain_hashes;
    std::vector<FilterDomains> domains{FilterDomains{}}; // entry 0: no domain options
    // Lower-case copies of the few patterns written with capitals.
    std::vector<std::unique_ptr<char[]>> lowered_patterns;
};

class FilterParser
{
public:
    explicit FilterParser(FilterTables &tables) : _tables(tables) {}

    // Fills out when the line is a network filter (kind Network); out's
    // views point into line, or into the tables.
    LineResult parse(std::string_view line, NetworkFilter &out);

private:
    FilterError _parse_options(std::string_view options, NetworkFilter &filter);
    FilterError _parse_option(std::string_view option, NetworkFilter &filter);
    FilterError _parse_hosts(std::string_view value, bool allow_negation,
                             std::vector<std::uint64_t> &included,
                             std::vector<std::uint64_t> &excluded);
    DomainList _store_hosts(std::vector<std::uint64_t> &included, std::vector<std::uint64_t> &excluded);

    FilterTables &_tables;
    // Scratch lists, kept between lines so parsing allocates rarely.
    std::vector<std::uint64_t> _from_included, _from_excluded;
    std::vector<std::uint64_t> _to_included, _to_excluded;
    std::vector<std::uint64_t> _denyallow, _unused;
    TypeMask _types_included = 0;
    TypeMask _types_excluded = 0;
    OptionMask _party = 0;
    bool _has_options = false;
};

} // namespace adblock
