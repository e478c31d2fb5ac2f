// Taking a build's scratch memory from blocks of huge pages.
#include "adblock/buildarena.h"

#include "adblock/hugepages.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace adblock {

BuildArena::BuildArena(std::size_t expected_bytes) : _next_block_bytes(expected_bytes) {}

BuildArena::~BuildArena()
{
    for (const Block &block : _blocks)
        HugePages::release(block.start, block.bytes, HugePages::Fit::Whole);
}

void *BuildArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    auto aligned = [&] {
        const auto at = reinterpret_cast<std::uintptr_t>(_next);
        return reinterpret_cast<char *>((at + alignment - 1) & ~(std::uintptr_t{alignment} - 1));
    };
    if (!_next || aligned() > _end || static_cast<std::size_t>(_end - aligned()) < bytes) {
        if (bytes > SIZE_MAX - alignment)
            throw std::bad_alloc();
        _add_block(bytes + alignment);
    }
    char *const start = aligned();
    _next = start + bytes;
    return start;
}

void BuildArena::_add_block(std::size_t bytes)
{
    // Each block larger than the last, so that a build that outgrows its
    // estimate takes few. A small list's build stays in the heap (see
    // HugePages::SMALLEST_BLOCK) rather than mapping a huge page for a few
    // kilobytes.
    constexpr std::size_t SMALLEST = 4096;
    const std::size_t size = std::max({bytes, _next_block_bytes, SMALLEST});
    _blocks.reserve(_blocks.size() + 1);
    void *const start = HugePages::allocate(size, HugePages::Fit::Whole);
    _blocks.push_back({start, size});
    _next = static_cast<char *>(start);
    _end = _next + size;
    _next_block_bytes = 2 * size;
}

} // namespace adblock
