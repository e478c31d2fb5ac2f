// A set of token hashes that may give false positives and never false
// negatives: one bit per hash, at 16 bits per member. It answers "is any
// filter filed under this token?" from a few cache lines, so the tokens of
// a URL that no filter uses (most of them) are dropped before anything
// else is done with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace adblock {

class TokenFilter
{
public:
    // Sized for about expected members; an empty filter contains nothing.
    void reset(std::size_t expected)
    {
        std::size_t bits = 6;
        while ((std::size_t{1} << bits) < expected * 16)
            ++bits;
        _shift = static_cast<std::uint32_t>(32 - bits);
        _words.assign((std::size_t{1} << bits) / 64, 0);
    }

    void add(std::uint32_t key)
    {
        const std::uint32_t bit = key >> _shift;
        _words[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }

    // The filter's bits by value, for loops that write 32-bit values
    // elsewhere: the compiler cannot tell those writes from writes to the
    // filter's own members, and would reload them after each one.
    struct View
    {
        const std::uint64_t *words;
        std::uint32_t shift;

        // 1 or 0, to be added to a count as well as tested.
        std::uint32_t may_contain(std::uint32_t key) const
        {
            // Keys are hashes whose high bits are well mixed already.
            const std::uint32_t bit = key >> shift;
            return static_cast<std::uint32_t>(words[bit >> 6] >> (bit & 63)) & 1u;
        }
    };

    View view() const { return {_words.data(), _shift}; }

    std::uint32_t may_contain(std::uint32_t key) const { return view().may_contain(key); }

    // A filter that contains every key.
    static const TokenFilter &everything()
    {
        static const TokenFilter all = [] {
            TokenFilter filter;
            filter._words[0] = ~std::uint64_t{0};
            return filter;
        }();
        return all;
    }

private:
    // Never empty, so a look-up needs no test for it: a filter not yet
    // sized is one word of zero bits.
    std::vector<std::uint64_t> _words = std::vector<std::uint64_t>(1, 0);
    std::uint32_t _shift = 26;
};

} // namespace adblock
