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
        const std::uint32_t bit = _bit_of(key);
        _words[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }

    bool may_contain(std::uint32_t key) const
    {
        if (_words.empty())
            return false;
        const std::uint32_t bit = _bit_of(key);
        return (_words[bit >> 6] >> (bit & 63)) & 1;
    }

    std::size_t memory_bytes() const { return _words.capacity() * sizeof(std::uint64_t); }

private:
    std::uint32_t _bit_of(std::uint32_t key) const { return (key * 0x85ebca6bu) >> _shift; }

    std::vector<std::uint64_t> _words;
    std::uint32_t _shift = 32;
};

} // namespace adblock
