// Parsing of filter-list lines into network filters.
#include "adblock/filterparser.h"

#include "adblock/bytescan.h"
#include "adblock/hashing.h"
#include "adblock/listtext.h"
#include "adblock/url.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace adblock {

namespace {

// Element hiding ("##", "#@#"), procedural and CSS-injection rules ("#?#",
// "#$#", "#@$?#", ...), scriptlets ("#%#") and HTML filters ("$$", "$@$").
// When the line is none of these, last_dollar is where its last "$" is (or
// npos): the search has passed every "$" already, so the options need no
// search of their own.
bool is_cosmetic(std::string_view line, std::size_t &last_dollar)
{
    const char *data = line.data();
    const std::size_t n = line.size();
    for (const char *p = static_cast<const char *>(std::memchr(data, '#', n)); p;
         p = static_cast<const char *>(std::memchr(p + 1, '#', n - static_cast<std::size_t>(p + 1 - data)))) {
        std::size_t j = static_cast<std::size_t>(p - data) + 1;
        if (j < n && line[j] == '@')
            ++j;
        if (j < n && (line[j] == '?' || line[j] == '$' || line[j] == '%')) {
            const bool dollar = line[j] == '$';
            ++j;
            if (dollar && j < n && line[j] == '?')
                ++j;
        }
        if (j < n && line[j] == '#')
            return true;
        if (j >= n)
            break;
    }
    last_dollar = std::string_view::npos;
    for (const char *p = static_cast<const char *>(std::memchr(data, '$', n)); p;
         p = static_cast<const char *>(std::memchr(p + 1, '$', n - static_cast<std::size_t>(p + 1 - data)))) {
        const std::size_t j = static_cast<std::size_t>(p - data) + 1;
        last_dollar = j - 1;
        if (j < n && (line[j] == '$' || (line[j] == '@' && j + 1 < n && line[j + 1] == '$')))
            return true;
        if (j >= n)
            break;
    }
    return false;
}

// What parsing needs to know of a pattern's bytes: how many "*" and "^" it
// holds (none, one, or more) and whether it has capitals. Eight bytes at a
// time: this runs over every pattern of a list at start-up.
struct PatternChars
{
    std::size_t wildcards = 0; // 0, 1, or 2 for "two or more"
    bool upper = false;
};

PatternChars pattern_chars(std::string_view pattern)
{
    PatternChars result;
    std::uint64_t capitals = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(pattern.data());
    for (std::size_t i = 0; i < pattern.size(); i += 8) {
        std::uint64_t word = 0;
        if (pattern.size() - i >= 8) {
            std::memcpy(&word, bytes + i, 8);
        } else if (pattern.size() >= 8) {
            // The last eight bytes, with those counted already shifted out
            // (zeros count as nothing).
            std::memcpy(&word, bytes + pattern.size() - 8, 8);
            const unsigned counted = static_cast<unsigned>(8 - (pattern.size() - i)) * 8;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            word <<= counted;
#else
            word >>= counted;
#endif
        } else {
            // A short pattern, byte by byte (their order in the word does
            // not matter here).
            for (std::size_t k = pattern.size(); k > i; --k)
                word = word << 8 | bytes[k - 1];
        }
        const std::uint64_t wild = bytescan::equal_bytes(word, '*') | bytescan::equal_bytes(word, '^');
        result.wildcards += (wild != 0) + ((wild & (wild - 1)) != 0);
        capitals |= bytescan::capital_bytes(word);
    }
    result.wildcards = std::min<std::size_t>(result.wildcards, 2);
    result.upper = capitals != 0;
    return result;
}

// "||", a host name in lower case, "^" and nothing else: the shape of most
// lines of a list ("||ads.example.com^"). What the whole parse makes of
// such a line is known without its searches: a literal host-anchored
// pattern, followed by a separator, for every type and party.
bool is_plain_host_filter(std::string_view line)
{
    if (line.size() < 4 || line[0] != '|' || line[1] != '|' || line.back() != '^')
        return false;
    for (std::size_t i = 2; i + 1 < line.size(); ++i) {
        // Letters, digits and "_-.%": none of them has a meaning in a
        // pattern.
        if (detail::CHAR_CLASS[static_cast<unsigned char>(line[i])] & (detail::SEPARATOR_CHAR | detail::UPPER_CHAR))
            return false;
    }
    return true;
}

bool is_regex_literal(std::string_view s)
{
    return s.size() >= 3 && s.front() == '/' && s.back() == '/';
}

// Reversed FNV over the lower-case bytes, as host_hash() of the lower-case
// text would give.
std::uint64_t host_hash_lower(std::string_view host)
{
    std::uint64_t hash = HOST_HASH_SEED;
    for (std::size_t i = host.size(); i > 0; --i)
        hash = host_hash_step(hash, static_cast<unsigned char>(to_lower_ascii(host[i - 1])));
    return hash;
}

template<std::size_t N>
bool is_one_of(std::string_view name, const std::string_view (&names)[N])
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Options that rewrite a request, its headers or its response rather than
// block it; such a filter never decides whether a request is blocked.
constexpr std::string_view MODIFIER_OPTIONS[] = {
    "csp", "redirect-rule", "removeparam", "queryprune", "header", "permissions",
    "removeheader", "replace", "urltransform", "uritransform", "urlskip", "cookie",
    "jsonprune", "hls", "inline-script", "inline-font", "stealth", "referrerpolicy",
    "xmlprune",
};

// Options of element hiding that this engine does not run ("content" is
// for HTML filters).
constexpr std::string_view COSMETIC_OPTIONS[] = {
    "content",
};

// Exception options that switch off element hiding on a page.
struct PageOption
{
    std::string_view name;
    OptionMask bits;
};
constexpr PageOption PAGE_OPTIONS[] = {
    {"generichide", option::GENERICHIDE},
    {"ghide", option::GENERICHIDE},
    {"specifichide", option::SPECIFICHIDE},
    {"shide", option::SPECIFICHIDE},
    {"elemhide", option::GENERICHIDE | option::SPECIFICHIDE},
    {"ehide", option::GENERICHIDE | option::SPECIFICHIDE},
};

// Options we know of but do not honour: each needs something a request
// check here does not have (the method, the address, the pop-under
// window, a site key) or changes how a whole page is filtered.
constexpr std::string_view UNSUPPORTED_OPTIONS[] = {
    "genericblock", "strict1p", "strict3p", "strict-first-party", "strict-third-party",
    "method", "ipaddress", "app", "sitekey", "popunder", "cname", "network", "webbundle",
};

} // namespace

std::string_view filter_error_name(FilterError error)
{
    switch (error) {
    case FilterError::None: return "none";
    case FilterError::UnknownOption: return "unknown option";
    case FilterError::UnsupportedOption: return "unsupported option";
    case FilterError::ModifierOnly: return "modifies instead of blocking";
    case FilterError::CosmeticOnly: return "element hiding only";
    case FilterError::BadOptionValue: return "bad option value";
    case FilterError::InvalidNegation: return "invalid negation";
    case FilterError::DenyallowWithoutDomain: return "denyallow without domain";
    case FilterError::MatchesEverything: return "matches everything";
    }
    return "?";
}

LineResult FilterParser::parse(std::string_view raw_line, NetworkFilter &out)
{
    if (is_plain_host_filter(raw_line)) {
        out = NetworkFilter{};
        out.text = raw_line;
        out.pattern = raw_line.substr(2);
        out.options = option::HOST_ANCHOR | option::LITERAL_THEN_SEPARATOR | option::ANY_PARTY;
        return {LineKind::Network, FilterError::None};
    }
    const std::string_view line = trim(raw_line);
    if (line.empty())
        return {LineKind::Blank, FilterError::None};
    if (line.front() == '!' || (line.front() == '[' && line.back() == ']')
        || line == "#" || starts_with(line, "# "))
        return {LineKind::Comment, FilterError::None};
    std::size_t last_dollar = std::string_view::npos;
    if (is_cosmetic(line, last_dollar))
        return {LineKind::Cosmetic, FilterError::None};

    out = NetworkFilter{};
    out.text = line;
    std::string_view rest = line;
    if (starts_with(rest, "@@")) {
        out.options |= option::EXCEPTION;
        rest.remove_prefix(2);
    }

    _from_included.clear();
    _from_excluded.clear();
    _to_included.clear();
    _to_excluded.clear();
    _denyallow.clear();
    _types_included = 0;
    _types_excluded = 0;
    _party = 0;
    _has_options = false;

    // Options follow the last "$", unless the whole rest is a regular
    // expression, which may hold "$" of its own.
    if (!is_regex_literal(rest) && last_dollar != std::string_view::npos) {
        // "@@" holds no "$": the last one lies in rest.
        const std::size_t dollar = last_dollar - (line.size() - rest.size());
        const std::string_view options = rest.substr(dollar + 1);
        rest = rest.substr(0, dollar);
        if (const FilterError error = _parse_options(options, out); error != FilterError::None)
            return {LineKind::Dropped, error};
    }

    if (!_denyallow.empty() && _from_included.empty() && _from_excluded.empty())
        return {LineKind::Dropped, FilterError::DenyallowWithoutDomain};

    if (is_regex_literal(rest)) {
        out.options |= option::REGEX;
        out.pattern = rest.substr(1, rest.size() - 2);
    } else {
        if (starts_with(rest, "||")) {
            out.options |= option::HOST_ANCHOR;
            rest.remove_prefix(2);
        } else if (starts_with(rest, "|")) {
            out.options |= option::START_ANCHOR;
            rest.remove_prefix(1);
        }
        if (!rest.empty() && rest.back() == '|') {
            out.options |= option::END_ANCHOR;
            rest.remove_suffix(1);
        }
        // A wildcard next to an anchor cancels it.
        if (!rest.empty() && rest.front() == '*')
            out.options &= ~(option::HOST_ANCHOR | option::START_ANCHOR);
        if (!rest.empty() && rest.back() == '*')
            out.options &= ~option::END_ANCHOR;
        while (!rest.empty() && rest.front() == '*')
            rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == '*')
            rest.remove_suffix(1);
        const PatternChars chars = pattern_chars(rest);
        const bool upper = chars.upper;
        if (chars.wildcards == 0)
            out.options |= option::LITERAL;
        else if (chars.wildcards == 1 && rest.back() == '^')
            out.options |= option::LITERAL_THEN_SEPARATOR;
        if (rest.empty() && !_has_options)
            return {LineKind::Dropped, FilterError::MatchesEverything};
        if (!(out.options & option::MATCH_CASE) && upper) {
            // Padded like the list text, for the token hashes.
            auto lowered = std::make_unique<char[]>(rest.size() + TOKEN_HASH_PADDING);
            for (std::size_t i = 0; i < rest.size(); ++i)
                lowered[i] = to_lower_ascii(rest[i]);
            std::memset(lowered.get() + rest.size(), 0, TOKEN_HASH_PADDING);
            rest = std::string_view(lowered.get(), rest.size());
            _tables.lowered_patterns.push_back(std::move(lowered));
        }
        out.pattern = rest;
    }

    out.types = _types_included ? (_types_included & ~_types_excluded)
                                : (type::DEFAULT & ~_types_excluded);
    // "@@||site^$generichide" concerns the page, not its requests.
    if ((out.options & (option::GENERICHIDE | option::SPECIFICHIDE)) && !_types_included)
        out.types = 0;
    out.options |= _party ? _party : option::ANY_PARTY;
    if (out.is_exception())
        out.options &= ~(option::IMPORTANT | option::REDIRECT);

    if (!_from_included.empty() || !_from_excluded.empty() || !_to_included.empty()
        || !_to_excluded.empty() || !_denyallow.empty()) {
        FilterDomains domains;
        domains.from = _store_hosts(_from_included, _from_excluded);
        domains.to = _store_hosts(_to_included, _to_excluded);
        _unused.clear();
        domains.denyallow = _store_hosts(_denyallow, _unused);
        out.domains = static_cast<std::uint32_t>(_tables.domains.size());
        _tables.domains.push_back(domains);
    }
    return {LineKind::Network, FilterError::None};
}

FilterError FilterParser::_parse_options(std::string_view options, NetworkFilter &filter)
{
    // Commas separate options; "\," is a comma inside a value.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= options.size(); ++i) {
        if (i < options.size() && (options[i] != ',' || (i > 0 && options[i - 1] == '\\')))
            continue;
        const std::string_view option = options.substr(start, i - start);
        start = i + 1;
        if (option.empty())
            continue;
        _has_options = true;
        if (const FilterError error = _parse_option(option, filter); error != FilterError::None)
            return error;
    }
    return FilterError::None;
}

FilterError FilterParser::_parse_option(std::string_view option, NetworkFilter &filter)
{
    const bool negated = option.front() == '~';
    if (negated)
        option.remove_prefix(1);
    const std::size_t eq = option.find('=');
    const bool has_value = eq != std::string_view::npos;
    const std::string_view value = has_value ? option.substr(eq + 1) : std::string_view();

    char name_buffer[32];
    const std::string_view raw_name = option.substr(0, eq);
    if (raw_name.empty() || raw_name.size() > sizeof name_buffer)
        return FilterError::UnknownOption;
    for (std::size_t i = 0; i < raw_name.size(); ++i)
        name_buffer[i] = to_lower_ascii(raw_name[i]);
    const std::string_view name(name_buffer, raw_name.size());

    const bool exception = filter.is_exception();
    const auto flag = [&](OptionMask bit) {
        if (negated)
            return FilterError::InvalidNegation;
        if (has_value)
            return FilterError::BadOptionValue;
        filter.options |= bit;
        return FilterError::None;
    };

    if (const TypeMask mask = type_option_from_name(name)) {
        if (has_value)
            return FilterError::BadOptionValue;
        (negated ? _types_excluded : _types_included) |= mask;
        return FilterError::None;
    }
    if (name == "all") {
        if (negated)
            return FilterError::InvalidNegation;
        if (has_value)
            return FilterError::BadOptionValue;
        _types_included |= type::ALL;
        return FilterError::None;
    }
    if (name == "third-party" || name == "3p") {
        if (has_value)
            return FilterError::BadOptionValue;
        _party |= negated ? option::FIRST_PARTY : option::THIRD_PARTY;
        return FilterError::None;
    }
    if (name == "first-party" || name == "1p") {
        if (has_value)
            return FilterError::BadOptionValue;
        _party |= negated ? option::THIRD_PARTY : option::FIRST_PARTY;
        return FilterError::None;
    }
    if (name == "match-case")
        return flag(option::MATCH_CASE);
    if (name == "important")
        return flag(option::IMPORTANT);
    if (name == "badfilter")
        return flag(option::BADFILTER);
    if (name == "domain" || name == "from" || name == "to" || name == "denyallow") {
        if (negated)
            return FilterError::InvalidNegation;
        if (value.empty())
            return FilterError::BadOptionValue;
        if (name == "to")
            return _parse_hosts(value, true, _to_included, _to_excluded);
        if (name == "denyallow")
            return _parse_hosts(value, false, _denyallow, _unused);
        return _parse_hosts(value, true, _from_included, _from_excluded);
    }
    if (name == "redirect" || name == "rewrite" || name == "empty" || name == "mp4") {
        // An exception to a redirect only withdraws the stand-in; the
        // request stays blocked, so it is no exception to blocking.
        if (exception)
            return FilterError::ModifierOnly;
        if (negated)
            return FilterError::InvalidNegation;
        const bool needs_value = name == "redirect" || name == "rewrite";
        if (needs_value != has_value || (needs_value && value.empty()))
            return FilterError::BadOptionValue;
        // Adblock Plus spells its redirects "rewrite=abp-resource:..."; any
        // other rewrite changes the address instead of blocking.
        if (name == "rewrite" && !starts_with(value, "abp-resource:"))
            return FilterError::UnsupportedOption;
        filter.options |= option::REDIRECT;
        return FilterError::None;
    }
    for (const PageOption &page_option : PAGE_OPTIONS) {
        if (page_option.name != name)
            continue;
        // A blocking filter cannot switch hiding off.
        if (!exception)
            return FilterError::CosmeticOnly;
        return flag(page_option.bits);
    }
    if (is_one_of(name, MODIFIER_OPTIONS))
        return FilterError::ModifierOnly;
    if (is_one_of(name, COSMETIC_OPTIONS))
        return FilterError::CosmeticOnly;
    if (is_one_of(name, UNSUPPORTED_OPTIONS))
        return FilterError::UnsupportedOption;
    // "_", "__", ...: a no-op that lists use to make long filters readable.
    if (!negated && !has_value && name.find_first_not_of('_') == std::string_view::npos)
        return FilterError::None;
    return FilterError::UnknownOption;
}

FilterError FilterParser::_parse_hosts(std::string_view value, bool allow_negation,
                                       std::vector<std::uint64_t> &included,
                                       std::vector<std::uint64_t> &excluded)
{
    bool any = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] != '|')
            continue;
        std::string_view entry = value.substr(start, i - start);
        start = i + 1;
        if (entry.empty())
            continue;
        const bool negated = entry.front() == '~';
        if (negated) {
            if (!allow_negation)
                return FilterError::InvalidNegation;
            entry.remove_prefix(1);
        }
        if (entry.empty())
            return FilterError::BadOptionValue;
        if (entry.front() == '/')
            return FilterError::UnsupportedOption; // regular expressions for hosts
        std::vector<std::uint64_t> &list = negated ? excluded : included;
        if (list.size() >= MAX_LIST_ENTRIES)
            return FilterError::BadOptionValue;
        list.push_back(host_hash_lower(entry));
        any = true;
    }
    return any ? FilterError::None : FilterError::BadOptionValue;
}

DomainList FilterParser::_store_hosts(std::vector<std::uint64_t> &included,
                                      std::vector<std::uint64_t> &excluded)
{
    DomainList list;
    if (included.empty() && excluded.empty())
        return list;
    std::sort(included.begin(), included.end());
    std::sort(excluded.begin(), excluded.end());
    std::vector<std::uint64_t> &pool = _tables.domain_hashes;
    list.begin = static_cast<std::uint32_t>(pool.size());
    list.include_count = static_cast<std::uint16_t>(included.size());
    list.exclude_count = static_cast<std::uint16_t>(excluded.size());
    pool.insert(pool.end(), included.begin(), included.end());
    pool.insert(pool.end(), excluded.begin(), excluded.end());
    return list;
}

} // namespace adblock
