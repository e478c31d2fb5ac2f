// Large arrays in memory the kernel can back with 2 MiB pages.
//
// The engine is built once at start-up into several megabytes of memory the
// process has never touched, and each 4 KiB page of it costs a page fault
// the first time it is written. In a virtual machine such a fault costs
// about 10 µs, so a build spent most of its time in the kernel. A 2 MiB
// page costs one fault for 512 small ones. Where transparent huge pages are
// off the advice is ignored and the memory is ordinary.
//
// An array that lives as long as the engine is mapped to its size: only its
// whole 2 MiB pieces are asked to be huge, its tail stays in small pages,
// so it holds no more memory than it would otherwise. Memory that lives
// only during a build may be rounded up to whole huge pages instead.
#pragma once

#include <cstddef>

// The address sanitizer watches the heap only: under it, large blocks stay
// in the heap so that their bounds are still checked.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_LARGE_BLOCKS_IN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_LARGE_BLOCKS_IN_HEAP 1
#endif
#endif
#ifndef QUORVEL_LARGE_BLOCKS_IN_HEAP
#define QUORVEL_LARGE_BLOCKS_IN_HEAP 0
#endif

namespace adblock {

class HugePages
{
public:
    static constexpr std::size_t PAGE_SIZE = std::size_t{2} << 20;
    // Smaller blocks come from the ordinary heap, where they share pages.
    static constexpr std::size_t SMALLEST_BLOCK = std::size_t{256} << 10;
    // Whether larger ones are mapped apart from the heap (else they are
    // taken from it, aligned the same).
    static constexpr bool MAPS_BLOCKS = !QUORVEL_LARGE_BLOCKS_IN_HEAP;

    enum class Fit {
        Exact, // mapped to the size, in small pages past the last whole huge one
        Whole, // rounded up to whole huge pages
    };

    // A block of at least bytes bytes, aligned for any type, and to a huge
    // page when it is SMALLEST_BLOCK or more; throws std::bad_alloc when
    // none is left. Give it back with release() and the same bytes and fit.
    static void *allocate(std::size_t bytes, Fit fit);
    static void release(void *block, std::size_t bytes, Fit fit) noexcept;

    // What the blocks of SMALLEST_BLOCK and more now hold (their sizes
    // rounded up as they are mapped): they lie outside the heap, so
    // reports of the heap in use do not see them.
    static std::size_t mapped_bytes();
};

} // namespace adblock
