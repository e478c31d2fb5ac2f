// Memory for what an index build needs only while it runs: its token
// lists, its counting table, its runs and placements. They are taken one
// after the other from blocks of whole huge pages (see hugepages.h; small
// blocks come from the heap) and all given back when the arena goes, so
// that a large list's few megabytes of scratch cost a fault per 2 MiB
// rather than per 4 KiB, and leave nothing behind in the heap.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace adblock {

class BuildArena final : public std::pmr::memory_resource
{
public:
    // expected_bytes: what the build is thought to need; more is taken in
    // further blocks. Pages never written to hold no memory.
    explicit BuildArena(std::size_t expected_bytes);
    ~BuildArena() override;
    BuildArena(const BuildArena &) = delete;
    BuildArena &operator=(const BuildArena &) = delete;

private:
    void *do_allocate(std::size_t bytes, std::size_t alignment) override;
    // Blocks are given back together, when the arena goes.
    void do_deallocate(void *, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override { return this == &other; }

    void _add_block(std::size_t bytes);

    struct Block
    {
        void *start;
        std::size_t bytes;
    };
    std::vector<Block> _blocks;
    std::size_t _next_block_bytes;
    char *_next = nullptr;
    char *_end = nullptr;
};

} // namespace adblock
