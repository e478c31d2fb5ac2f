// Sizing and growing the token index's build-time table.
#include "adblock/keytable.h"

namespace adblock {

namespace {

// The smallest exponent, at least 4, whose power of two reaches entries: 52,000 tokens give 16
// bits, 65,536 slots.
std::uint32_t bits_for(std::size_t entries)
{
    std::uint32_t bits = 4;
    while ((std::size_t{1} << bits) < entries)
        ++bits;
    return bits;
}

} // namespace

KeyTable::KeyTable(std::size_t tokens, std::pmr::memory_resource *memory) : _entries(memory)
{
    const std::uint32_t bits = bits_for(tokens);
    _entries.resize(std::size_t{1} << bits);
    // _home keeps the product's top bits bits, so 16 bits means a shift of 16 and homes 0 to
    // 65,535.
    _shift = 32 - bits;
}

void KeyTable::clear_counts()
{
    for (Entry &entry : _entries)
        entry.count = 0;
}

void KeyTable::_grow()
{
    std::pmr::vector<Entry> old(_entries.size() * 2, _entries.get_allocator());
    old.swap(_entries);
    // Doubling the size needs one more home bit; every key is placed again, since its home
    // changes.
    --_shift;
    for (const Entry &entry : old) {
        if (entry.key != 0)
            _entries[_place_of(entry.key)] = entry;
    }
}

} // namespace adblock
