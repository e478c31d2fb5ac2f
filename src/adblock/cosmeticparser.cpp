// Parsing of element-hiding lines.
#include "adblock/cosmeticparser.h"

#include "adblock/hashing.h"
#include "adblock/url.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace adblock {

namespace {

constexpr std::uint16_t MAX_LIST_ENTRIES = 0xffff;

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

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

// Reversed FNV over the lower-case bytes, as the host hashes of a page are
// computed.
std::uint64_t host_hash_lower(std::string_view host)
{
    std::uint64_t hash = HOST_HASH_SEED;
    for (std::size_t i = host.size(); i > 0; --i)
        hash = host_hash_step(hash, static_cast<unsigned char>(to_lower_ascii(host[i - 1])));
    return hash;
}

bool valid_host_entry(std::string_view entry)
{
    // Names, their entity form ("google.*") and addresses; "/regex/" and
    // anything else with characters no host has are not read.
    const std::size_t star = entry.find('*');
    if (star != std::string_view::npos && !(star == entry.size() - 1 && star >= 2 && entry[star - 1] == '.'))
        return false;
    for (const char c : entry.substr(0, star)) {
        const auto u = static_cast<unsigned char>(c);
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '.'
            || c == '-' || c == '_' || c == ':' || c == '[' || c == ']' || u >= 0x80;
        if (!ok)
            return false;
    }
    return true;
}

bool has_control_or_brace(std::string_view selector)
{
    for (const char c : selector) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '{' || c == '}' || u < 0x20 || u == 0x7f)
            return true;
    }
    return false;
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
    if (selector.empty() || has_control_or_brace(selector)) {
        result.skip = CosmeticSkip::InvalidSelector;
        return result;
    }
    if (selector.find(":style(") != std::string_view::npos) {
        result.skip = CosmeticSkip::StyleInjection;
        return result;
    }
    if (selector.find(":-abp-") != std::string_view::npos) {
        result.skip = CosmeticSkip::Procedural;
        return result;
    }
    for (const std::string_view procedural : PROCEDURAL_MARKERS) {
        if (selector.find(procedural) != std::string_view::npos) {
            result.skip = CosmeticSkip::Procedural;
            return result;
        }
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
    std::size_t start = 0;
    for (std::size_t i = 0; i <= hosts.size(); ++i) {
        if (i < hosts.size() && hosts[i] != ',')
            continue;
        std::string_view entry = trim(hosts.substr(start, i - start));
        start = i + 1;
        if (entry.empty() || entry == "*")
            continue;
        const bool negated = entry.front() == '~';
        if (negated)
            entry.remove_prefix(1);
        if (entry.empty() || !valid_host_entry(entry))
            return CosmeticSkip::UnsupportedHost;
        std::vector<std::uint64_t> &list = negated ? _excluded : _included;
        if (list.size() >= MAX_LIST_ENTRIES)
            return CosmeticSkip::UnsupportedHost;
        list.push_back(host_hash_lower(entry));
    }
    return CosmeticSkip::None;
}

} // namespace adblock
