// Parsing of element-hiding lines.
#include "adblock/cosmeticparser.h"

#include "adblock/hashing.h"
#include "adblock/listtext.h"
#include "adblock/url.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace adblock {

namespace {

// Pseudo-classes that only a script can evaluate (or that change an
// element rather than hide it); a style sheet holding one would be
// dropped whole by the web engine, and the rule means something else
// without it.
constexpr std::string_view PROCEDURAL_MARKERS[] = {
    ":has-text(", ":-abp-", ":xpath(", ":matches-css", ":upward(", ":remove(", ":min-text-length(",
    ":watch-attr(", ":watch-attrs(", ":matches-path(", ":others(", ":if(", ":if-not(", ":nth-ancestor(",
    ":matches-attr(", ":matches-prop(", ":contains(", ":remove-attr(", ":remove-class(", ":matches-media(",
    ":spath(", ":shadow-dom",
};

// The marker between hosts and selector: where it starts and ends, and
// what kind of rule it opens.
struct Marker
{
    std::size_t begin = std::string_view::npos;
    std::size_t end = 0;
    bool exception = false;
    CosmeticSkip skip = CosmeticSkip::None;
};

Marker find_marker(std::string_view line)
{
    // Host lists hold no "#": the first "#" that opens a marker is the one.
    for (std::size_t at = line.find('#'); at != std::string_view::npos; at = line.find('#', at + 1)) {
        Marker marker;
        std::size_t j = at + 1;
        if (j < line.size() && line[j] == '@') {
            marker.exception = true;
            ++j;
        }
        if (j < line.size() && line[j] == '?') {
            marker.skip = CosmeticSkip::Procedural;
            ++j;
        } else if (j < line.size() && line[j] == '$') {
            marker.skip = CosmeticSkip::StyleInjection;
            ++j;
            if (j < line.size() && line[j] == '?')
                ++j;
        } else if (j < line.size() && line[j] == '%') {
            marker.skip = CosmeticSkip::Scriptlet;
            ++j;
        }
        if (j < line.size() && line[j] == '#') {
            marker.begin = at;
            marker.end = j + 1;
            return marker;
        }
    }
    return {};
}

// Each byte a host-list entry may hold, lower-cased; 0 for the others.
constexpr std::array<unsigned char, 256> make_host_chars()
{
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == '_' || c == ':' || c == '[' || c == ']' || c >= 0x80;
        table[static_cast<std::size_t>(c)] = ok ? static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c) : 0;
    }
    return table;
}
constexpr std::array<unsigned char, 256> HOST_CHARS = make_host_chars();

// The hash of a host-list entry: reversed FNV over its lower-case bytes, as
// a page's host hashes are computed. False when the entry is none of a
// name, its entity form ("google.*") or an address ("/regex/" and the
// like are not read).
bool host_entry_hash(std::string_view entry, std::uint64_t &hash)
{
    std::size_t end = entry.size();
    hash = HOST_HASH_SEED;
    if (end >= 3 && entry[end - 1] == '*' && entry[end - 2] == '.') {
        hash = host_hash_step(host_hash_step(hash, '*'), '.');
        end -= 2;
    }
    for (std::size_t i = end; i > 0; --i) {
        const unsigned char lower = HOST_CHARS[static_cast<unsigned char>(entry[i - 1])];
        if (lower == 0)
            return false;
        hash = host_hash_step(hash, lower);
    }
    return end > 0;
}

// Whether a pseudo-class at one of the selector's colons makes the rule one
// this engine does not run. One search per colon: most selectors have none,
// and this runs for every rule of a list at start-up.
CosmeticSkip pseudo_class_skip(std::string_view selector)
{
    for (std::size_t at = selector.find(':'); at != std::string_view::npos; at = selector.find(':', at + 1)) {
        const std::string_view rest = selector.substr(at);
        if (rest.size() < 2)
            break;
        if (starts_with(rest, ":style("))
            return CosmeticSkip::StyleInjection;
        for (const std::string_view procedural : PROCEDURAL_MARKERS) {
            if (procedural[1] == rest[1] && starts_with(rest, procedural))
                return CosmeticSkip::Procedural;
        }
    }
    return CosmeticSkip::None;
}

// Whether the selector could end the style rule it is put in or swallow
// what follows it: a brace, a control character, a comment opened, or a
// string, bracket or parenthesis left open (or a trailing escape). Such a
// selector would cost the page the other rules beside it.
constexpr std::array<bool, 256> make_style_special()
{
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (const char c : std::string_view("\x7f\\\"'{}/[]()"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}
// The bytes the check below looks at; the rest of a selector is skipped.
constexpr std::array<bool, 256> STYLE_SPECIAL = make_style_special();

bool breaks_style_sheet(std::string_view selector)
{
    char quote = 0;
    int brackets = 0;
    int parens = 0;
    for (std::size_t i = 0; i < selector.size(); ++i) {
        if (!STYLE_SPECIAL[static_cast<unsigned char>(selector[i])])
            continue;
        const char c = selector[i];
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return true;
        if (c == '\\') {
            if (++i == selector.size())
                return true;
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '{':
        case '}':
            return true;
        case '/':
            if (i + 1 < selector.size() && selector[i + 1] == '*')
                return true;
            break;
        case '[':
            ++brackets;
            break;
        case ']':
            if (--brackets < 0)
                return true;
            break;
        case '(':
            ++parens;
            break;
        case ')':
            if (--parens < 0)
                return true;
            break;
        default:
            break;
        }
    }
    return quote != 0 || brackets != 0 || parens != 0;
}

} // namespace

std::string_view cosmetic_kind_name(CosmeticKind kind)
{
    switch (kind) {
    case CosmeticKind::Generic: return "generic";
    case CosmeticKind::Specific: return "specific";
    case CosmeticKind::GenericException: return "generic exception";
    case CosmeticKind::SpecificException: return "specific exception";
    }
    return "?";
}

std::string_view cosmetic_skip_name(CosmeticSkip reason)
{
    switch (reason) {
    case CosmeticSkip::None: return "none";
    case CosmeticSkip::Procedural: return "procedural";
    case CosmeticSkip::StyleInjection: return "style injection";
    case CosmeticSkip::Scriptlet: return "scriptlet";
    case CosmeticSkip::HtmlFilter: return "HTML filter";
    case CosmeticSkip::UnsupportedHost: return "unsupported host";
    case CosmeticSkip::InvalidSelector: return "invalid selector";
    }
    return "?";
}

CosmeticResult CosmeticParser::parse(std::string_view raw_line, CosmeticRule &out)
{
    const std::string_view line = trim(raw_line);
    CosmeticResult result;
    const Marker marker = find_marker(line);
    if (marker.begin == std::string_view::npos) {
        // "$$" and "$@$": filters of a page's HTML before it is parsed.
        result.skip = CosmeticSkip::HtmlFilter;
        return result;
    }
    const std::string_view hosts = line.substr(0, marker.begin);
    const std::string_view selector = trim(line.substr(marker.end));
    if (marker.skip != CosmeticSkip::None) {
        result.skip = marker.skip;
        return result;
    }
    if (selector.empty()) {
        result.skip = CosmeticSkip::InvalidSelector;
        return result;
    }
    if (starts_with(selector, "+js(")) {
        result.skip = CosmeticSkip::Scriptlet;
        return result;
    }
    if (starts_with(selector, "^")) {
        result.skip = CosmeticSkip::HtmlFilter;
        return result;
    }
    // "selector { style }": a rule that restyles what it selects.
    if (selector.back() == '}' && selector.find('{') != std::string_view::npos) {
        result.skip = CosmeticSkip::StyleInjection;
        return result;
    }
    if (breaks_style_sheet(selector)) {
        result.skip = CosmeticSkip::InvalidSelector;
        return result;
    }
    if (const CosmeticSkip skip = pseudo_class_skip(selector); skip != CosmeticSkip::None) {
        result.skip = skip;
        return result;
    }
    if (const CosmeticSkip skip = _parse_hosts(hosts); skip != CosmeticSkip::None) {
        result.skip = skip;
        return result;
    }

    out = CosmeticRule{};
    out.selector = selector;
    out.exception = marker.exception;
    if (!_included.empty() || !_excluded.empty()) {
        std::sort(_included.begin(), _included.end());
        std::sort(_excluded.begin(), _excluded.end());
        out.domains.begin = static_cast<std::uint32_t>(_pool.size());
        out.domains.include_count = static_cast<std::uint16_t>(_included.size());
        out.domains.exclude_count = static_cast<std::uint16_t>(_excluded.size());
        _pool.insert(_pool.end(), _included.begin(), _included.end());
        _pool.insert(_pool.end(), _excluded.begin(), _excluded.end());
    }
    if (out.exception)
        result.kind = out.is_generic() ? CosmeticKind::GenericException : CosmeticKind::SpecificException;
    else
        result.kind = out.is_generic() ? CosmeticKind::Generic : CosmeticKind::Specific;
    return result;
}

CosmeticSkip CosmeticParser::_parse_hosts(std::string_view hosts)
{
    _included.clear();
    _excluded.clear();
    while (!hosts.empty()) {
        const std::size_t comma = hosts.find(',');
        std::string_view entry = hosts.substr(0, comma);
        hosts = comma == std::string_view::npos ? std::string_view() : hosts.substr(comma + 1);
        if (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t' || entry.back() == ' '
                               || entry.back() == '\t'))
            entry = trim(entry);
        if (entry.empty() || entry == "*")
            continue;
        const bool negated = entry.front() == '~';
        if (negated)
            entry.remove_prefix(1);
        std::uint64_t hash = 0;
        if (!host_entry_hash(entry, hash))
            return CosmeticSkip::UnsupportedHost;
        std::vector<std::uint64_t> &list = negated ? _excluded : _included;
        if (list.size() >= MAX_LIST_ENTRIES)
            return CosmeticSkip::UnsupportedHost;
        list.push_back(hash);
    }
    return CosmeticSkip::None;
}

} // namespace adblock
