// Scanning text many bytes at a time: the byte tests that the URL
// tokenizer, the host search, the filter parser and the pattern tokenizer
// run over every byte they read, sixteen bytes to an instruction with SSE2
// and eight to a word without it, each next to the byte-by-byte form it
// must agree with (bytewise::), which is also what a build without SSE2
// uses for the 16-byte scans. The compiler's built-ins are named here and
// nowhere else, with plain stand-ins for compilers that lack them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// For the few small functions of the per-request path that the compiler
// would otherwise call rather than inline.
#if defined(__GNUC__)
#define QUORVEL_ALWAYS_INLINE __attribute__((always_inline))
#else
#define QUORVEL_ALWAYS_INLINE
#endif

namespace adblock {

// The number of zero bits below the lowest set bit; bits must not be 0.
QUORVEL_ALWAYS_INLINE inline unsigned trailing_zeros(std::uint64_t bits)
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    unsigned zeros = 0;
    for (; !(bits & 1); bits >>= 1)
        ++zeros;
    return zeros;
#endif
}

// Asks for the cache line at address to be loaded for a read soon.
QUORVEL_ALWAYS_INLINE inline void prefetch(const void *address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

namespace bytescan {

// The byte-by-byte forms of the scans below: what each of them must give.
namespace bytewise {

// 'a'-'z', '0'-'9' and '%': the token bytes of lower-case text.
inline bool is_lower_token_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%';
}

inline bool is_capital(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

inline unsigned token_bits16(const char *bytes)
{
    unsigned bits = 0;
    for (unsigned i = 0; i < 16; ++i)
        bits |= unsigned{is_lower_token_byte(static_cast<unsigned char>(bytes[i]))} << i;
    return bits;
}

template<char... Wanted>
unsigned any_of_bits16(const char *bytes)
{
    unsigned bits = 0;
    for (unsigned i = 0; i < 16; ++i)
        bits |= unsigned{((bytes[i] == Wanted) || ...)} << i;
    return bits;
}

inline void lower16(const char *src, char *dst)
{
    for (unsigned i = 0; i < 16; ++i) {
        const auto c = static_cast<unsigned char>(src[i]);
        dst[i] = static_cast<char>(is_capital(c) ? c + 32 : c);
    }
}

// The word functions below number a word's bytes by value, lowest first
// (byte k is word >> 8k), which makes them the same in either byte order.
template<typename Test>
std::uint64_t high_bit_where(std::uint64_t word, Test test)
{
    std::uint64_t bits = 0;
    for (unsigned k = 0; k < 8; ++k) {
        if (test(static_cast<unsigned char>(word >> (8 * k))))
            bits |= std::uint64_t{0x80} << (8 * k);
    }
    return bits;
}

inline std::uint64_t equal_bytes(std::uint64_t word, char c)
{
    return high_bit_where(word, [c](unsigned char b) { return b == static_cast<unsigned char>(c); });
}

inline std::uint64_t capital_bytes(std::uint64_t word)
{
    return high_bit_where(word, is_capital);
}

inline std::uint64_t lower_word(std::uint64_t word)
{
    return word | capital_bytes(word) >> 2;
}

} // namespace bytewise

// Sixteen bytes at a time: bit i of the result (or byte i of dst) is about
// byte i at bytes (src). All sixteen must be readable.
#if defined(__SSE2__)

namespace detail {
inline __m128i load16(const char *bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}
} // namespace detail

// Which bytes are token bytes of lower-case text (see
// bytewise::is_lower_token_byte()).
QUORVEL_ALWAYS_INLINE inline unsigned token_bits16(const char *bytes)
{
    const __m128i block = detail::load16(bytes);
    // Ranges by one signed comparison each: biased so that the range starts
    // at -128, a byte is in it when it is less than -128 + its size.
    const __m128i letter = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + 26)),
                                          _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(0x80 - 'a'))));
    const __m128i digit = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + 10)),
                                         _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(0x80 - '0'))));
    const __m128i percent = _mm_cmpeq_epi8(block, _mm_set1_epi8('%'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), percent)));
}

// Which bytes are any of Wanted.
template<char... Wanted>
QUORVEL_ALWAYS_INLINE inline unsigned any_of_bits16(const char *bytes)
{
    const __m128i block = detail::load16(bytes);
    __m128i found = _mm_setzero_si128();
    ((found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(Wanted)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(found));
}

// dst = src with ASCII capitals lower-cased; dst may be src.
QUORVEL_ALWAYS_INLINE inline void lower16(const char *src, char *dst)
{
    const __m128i block = detail::load16(src);
    // Capitals are the bytes b with b - 'A' <= 25, unsigned.
    const __m128i capital = _mm_cmpeq_epi8(
        _mm_subs_epu8(_mm_sub_epi8(block, _mm_set1_epi8('A')), _mm_set1_epi8(25)), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                     _mm_or_si128(block, _mm_and_si128(capital, _mm_set1_epi8(0x20))));
}

#else

using bytewise::any_of_bits16;
using bytewise::lower16;
using bytewise::token_bits16;

#endif

// Eight bytes at a time, in a word: the high bit of byte k of the result is
// set when byte k of word passes the test (bytes numbered as in bytewise::).
// Every byte is exact: no carry or borrow runs from one byte into the next.
namespace detail {
constexpr std::uint64_t EACH_BYTE = 0x0101010101010101ull;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;
} // namespace detail

// Which bytes equal c.
inline std::uint64_t equal_bytes(std::uint64_t word, char c)
{
    const std::uint64_t x = word ^ (detail::EACH_BYTE * static_cast<unsigned char>(c));
    return ~(((x & ~detail::HIGH_BITS) + ~detail::HIGH_BITS) | x | ~detail::HIGH_BITS);
}

// Which bytes are ASCII capitals.
inline std::uint64_t capital_bytes(std::uint64_t word)
{
    const std::uint64_t low = word & ~detail::HIGH_BITS;
    const std::uint64_t from_a = low + detail::EACH_BYTE * (0x80 - 'A');
    const std::uint64_t past_z = low + detail::EACH_BYTE * (0x80 - 'Z' - 1);
    return from_a & ~past_z & ~word & detail::HIGH_BITS;
}

// The word with its ASCII capitals lower-cased: a capital's high bit,
// shifted down, is the 0x20 that lower-cases it.
inline std::uint64_t lower_word(std::uint64_t word)
{
    return word | capital_bytes(word) >> 2;
}

} // namespace bytescan

} // namespace adblock
