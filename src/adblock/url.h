// URL handling for matching: the character classes of the filter syntax,
// lower-casing, the host's place in a URL, and the tokenizer that turns a
// lower-cased URL into the token hashes the index is keyed by. Nothing here
// allocates, but for lower_ascii_into() growing its output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace adblock {

class TokenFilter;

namespace detail {
constexpr unsigned char TOKEN_CHAR = 1;     // letters, digits, '%'
constexpr unsigned char SEPARATOR_CHAR = 2; // what '^' matches
constexpr unsigned char UPPER_CHAR = 4;
constexpr unsigned char AUTHORITY_END = 8; // "/?#\\" end a URL's authority
constexpr unsigned char AUTHORITY_MARK = 16; // '@' and ':' split it

constexpr std::array<unsigned char, 256> make_char_classes()
{
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        unsigned char cls = 0;
        if (lower || upper || digit || c == '%')
            cls |= TOKEN_CHAR;
        if (!(lower || upper || digit || c == '_' || c == '-' || c == '.' || c == '%'))
            cls |= SEPARATOR_CHAR;
        if (upper)
            cls |= UPPER_CHAR;
        if (c == '/' || c == '?' || c == '#' || c == '\\')
            cls |= AUTHORITY_END;
        if (c == '@' || c == ':')
            cls |= AUTHORITY_MARK;
        table[static_cast<std::size_t>(c)] = cls;
    }
    return table;
}

inline constexpr std::array<unsigned char, 256> CHAR_CLASS = make_char_classes();
} // namespace detail

// Tokens are runs of ASCII letters, digits and '%'; both filters and URLs
// are cut at every other byte.
inline bool is_token_char(unsigned char c)
{
    return detail::CHAR_CLASS[c] & detail::TOKEN_CHAR;
}

// '^' matches anything but a letter, a digit or one of "_-.%" (bytes
// beyond ASCII included), or the end of the URL.
inline bool is_separator_char(unsigned char c)
{
    return detail::CHAR_CLASS[c] & detail::SEPARATOR_CHAR;
}

inline char to_lower_ascii(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (detail::CHAR_CLASS[u] & detail::UPPER_CHAR) ? static_cast<char>(u + 32) : c;
}

// Writes the ASCII lower-case form of n bytes at src to dst (which may be
// src itself, but must not overlap it otherwise).
void lower_ascii(const char *src, std::size_t n, char *dst);

// Writes the ASCII lower-case form of text into out, followed by padding
// zero bytes (so out.size() is text.size() + padding).
void lower_ascii_into(std::string_view text, std::string &out, std::size_t padding = 0);

// Where the host lies in a URL, as offsets, so the same positions serve the
// URL as given and its lower-case copy. Empty when the URL has no
// authority ("about:blank", "data:...", "http://", text that is no URL).
struct HostSpan
{
    std::size_t begin = 0;
    std::size_t end = 0;
    bool empty() const { return begin == end; }
};

HostSpan find_host(std::string_view url);

// Writes the hash of every token of text (already lower-case, shorter than
// 4 GiB as positions are 32 bits) to tokens and where it starts to
// positions; returns how many. Both arrays must hold
// max_tokens(text.size()) entries (entries past the count may be written
// too), and TOKEN_HASH_PADDING bytes must be readable after text's end.
// With wanted, only the tokens it may contain are kept; with wanted_after
// as well, that set is for the tokens starting at split or later.
std::size_t tokenize_into(std::string_view text, std::uint32_t *tokens, std::uint32_t *positions,
                          const TokenFilter *wanted = nullptr, std::size_t split = 0,
                          const TokenFilter *wanted_after = nullptr);

// Tokens are at least one byte apart.
constexpr std::size_t max_tokens(std::size_t text_size)
{
    return text_size / 2 + 1;
}

// Whether a host is an IPv4 address or a bracketed IPv6 address: such hosts
// are their own registrable domain.
bool is_ip_address(std::string_view host);

} // namespace adblock
