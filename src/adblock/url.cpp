// Character classes, host location and tokenizer for URLs.
#include "adblock/url.h"

#include "adblock/hashing.h"

#include <string>

namespace adblock {

bool has_upper_ascii(std::string_view text)
{
    for (const char c : text) {
        if (detail::CHAR_CLASS[static_cast<unsigned char>(c)] & detail::UPPER_CHAR)
            return true;
    }
    return false;
}

void lower_ascii_into(std::string_view text, std::string &out)
{
    out.resize(text.size());
    char *dst = out.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        dst[i] = to_lower_ascii(text[i]);
}

HostSpan find_host(std::string_view url)
{
    // scheme ":" "//" authority; the scheme is letters, digits, "+-.".
    std::size_t i = 0;
    while (i < url.size()) {
        const char c = url[i];
        const bool scheme_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!scheme_char)
            break;
        ++i;
    }
    if (i == 0 || url.substr(i, 3) != "://")
        return {};
    const std::size_t authority = i + 3;
    std::size_t authority_end = authority;
    while (authority_end < url.size()) {
        const char c = url[authority_end];
        if (c == '/' || c == '?' || c == '#' || c == '\\')
            break;
        ++authority_end;
    }
    std::size_t begin = authority;
    for (std::size_t j = authority_end; j > authority; --j) {
        if (url[j - 1] == '@') {
            begin = j;
            break;
        }
    }
    std::size_t end = begin;
    if (begin < authority_end && url[begin] == '[') {
        while (end < authority_end && url[end] != ']')
            ++end;
        if (end < authority_end)
            ++end; // keep the closing bracket
    } else {
        while (end < authority_end && url[end] != ':')
            ++end;
        // "example.com." names the same host as "example.com".
        while (end > begin && url[end - 1] == '.')
            --end;
    }
    return {begin, end};
}

void tokenize_into(std::string_view text, std::vector<std::uint32_t> &tokens)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        while (p < end && !is_token_char(*p))
            ++p;
        if (p == end)
            break;
        std::uint32_t hash = TOKEN_HASH_SEED;
        while (p < end && is_token_char(*p))
            hash = token_hash_step(hash, *p++);
        tokens.push_back(token_hash_finish(hash));
    }
}

bool is_ip_address(std::string_view host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
        return true;
    bool digit_seen = false;
    for (const char c : host) {
        if (c >= '0' && c <= '9')
            digit_seen = true;
        else if (c != '.')
            return false;
    }
    return digit_seen;
}

} // namespace adblock
