// The table the token index is built with: for each token of the filters,
// how many filters of the kind being placed have it, and for each token
// chosen as a key, the run its filters go to. One table serves every kind
// and both questions, so that choosing a filter's key and finding that
// key's run cost one look-up, not a look-up in each of two tables of a few
// megabytes (the build's cost is mostly such cache misses).
//
// Open addressing over 32-bit keys (never 0) with linear probing, at most
// half full. Lists repeat most tokens (EasyList's 121,000 tokens have
// 52,000 distinct values), so it is first sized for half of them being
// distinct and grows if more are.
#pragma once

#include "adblock/bytescan.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace adblock {

class KeyTable
{
public:
    struct Entry
    {
        std::uint32_t key = 0; // 0: empty
        std::uint32_t count = 0;
        std::uint32_t run = 0; // 1 + the run of the key's filters; 0: none yet
    };

    // Sized for tokens tokens; its entries come from memory.
    KeyTable(std::size_t tokens, std::pmr::memory_resource *memory);

    // The key's entry, added if new. Adding may grow the table, which
    // moves every entry: references from before are then stale.
    Entry &insert(std::uint32_t key)
    {
        std::size_t at = _place_of(key);
        if (_entries[at].key == 0) {
            if (2 * ++_used > _entries.size()) {
                _grow();
                at = _place_of(key);
            }
            _entries[at].key = key;
        }
        return _entries[at];
    }

    // The entry of a key added before.
    Entry &find(std::uint32_t key) { return _entries[_place_of(key)]; }

    // Asks for the line a look-up of the key starts at: the table is larger
    // than the caches, and misses asked for ahead overlap.
    void prefetch(std::uint32_t key) const { adblock::prefetch(&_entries[_home(key)]); }

    // Sets every count back to 0, for counting the tokens of another kind.
    void clear_counts();

private:
    std::size_t _home(std::uint32_t key) const { return (key * 0x9e3779b1u) >> _shift; }
    // Where the key's entry is, or the empty one where it would go.
    std::size_t _place_of(std::uint32_t key) const
    {
        const std::size_t mask = _entries.size() - 1;
        for (std::size_t at = _home(key);; at = (at + 1) & mask) {
            if (_entries[at].key == key || _entries[at].key == 0)
                return at;
        }
    }
    void _grow();

    std::pmr::vector<Entry> _entries;
    std::uint32_t _shift = 0;
    std::size_t _used = 0;
};

} // namespace adblock
