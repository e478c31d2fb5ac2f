// The allocator of the engine's large arrays, which live as long as it
// does: blocks of HugePages::SMALLEST_BLOCK and more are mapped to their
// size with their whole 2 MiB pieces on huge pages (see hugepages.h).
#pragma once

#include "adblock/hugepages.h"

#include <cstddef>
#include <new>

namespace adblock {

template<typename T>
class LargeArrayAllocator
{
public:
    using value_type = T;

    LargeArrayAllocator() noexcept = default;
    template<typename U>
    LargeArrayAllocator(const LargeArrayAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(HugePages::allocate(n * sizeof(T), HugePages::Fit::Exact));
    }
    void deallocate(T *block, std::size_t n) noexcept
    {
        HugePages::release(block, n * sizeof(T), HugePages::Fit::Exact);
    }

    template<typename U>
    bool operator==(const LargeArrayAllocator<U> &) const noexcept
    {
        return true;
    }
    template<typename U>
    bool operator!=(const LargeArrayAllocator<U> &) const noexcept
    {
        return false;
    }
};

} // namespace adblock
