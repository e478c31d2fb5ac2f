// Mapping large blocks on 2 MiB boundaries with the advice to back them
// with huge pages.
#include "adblock/hugepages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace adblock {

namespace {

// What mapped_bytes() reports. The mappings it counts are the process's
// own, in its one address space, beside its one heap whose figures it
// completes: the count is process-wide as they are, and the allocators
// that map through here hold no state to keep it in.
std::atomic<std::size_t> mapped{0};

std::size_t round_up(std::size_t bytes, std::size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

std::size_t small_page_size()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t mapping_size(std::size_t bytes, HugePages::Fit fit)
{
    return round_up(bytes, fit == HugePages::Fit::Whole ? HugePages::PAGE_SIZE : small_page_size());
}

// Maps length bytes starting on a huge page boundary: a huge page can only
// back an aligned 2 MiB piece. The mapping is made one huge page longer and
// its ends cut off.
[[maybe_unused]] void *map_aligned(std::size_t length)
{
    if (length > SIZE_MAX - HugePages::PAGE_SIZE)
        return nullptr;
    const std::size_t padded = length + HugePages::PAGE_SIZE;
    void *const mapping = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = round_up(start, HugePages::PAGE_SIZE);
    if (aligned > start)
        munmap(mapping, aligned - start);
    const std::uintptr_t end = start + padded;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    return reinterpret_cast<void *>(aligned);
}

} // namespace

void *HugePages::allocate(std::size_t bytes, Fit fit)
{
    if (bytes < SMALLEST_BLOCK)
        return ::operator new(bytes);
    const std::size_t length = mapping_size(bytes, fit);
    if (length < bytes)
        throw std::bad_alloc();
#if QUORVEL_LARGE_BLOCKS_IN_HEAP
    void *const block = ::operator new(bytes, std::align_val_t{PAGE_SIZE});
#else
    void *const block = map_aligned(length);
    if (!block)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    const std::size_t whole = length / PAGE_SIZE * PAGE_SIZE;
    if (whole > 0)
        madvise(block, whole, MADV_HUGEPAGE);
#endif
#endif
    mapped += length;
    return block;
}

void HugePages::release(void *block, std::size_t bytes, Fit fit) noexcept
{
    if (!block)
        return;
    if (bytes < SMALLEST_BLOCK) {
        ::operator delete(block);
        return;
    }
    const std::size_t length = mapping_size(bytes, fit);
#if QUORVEL_LARGE_BLOCKS_IN_HEAP
    ::operator delete(block, std::align_val_t{PAGE_SIZE});
#else
    munmap(block, length);
#endif
    mapped -= length;
}

std::size_t HugePages::mapped_bytes()
{
    return mapped.load(std::memory_order_relaxed);
}

} // namespace adblock
