// Text placed so that a given number of bytes after it are the last ones
// that may be read: an inaccessible page follows them (where the system
// has pages), so that code reading or writing one byte too far crashes the
// test rather than passing unseen.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <string>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

class GuardedBuffer
{
public:
    explicit GuardedBuffer(const std::string &text, std::size_t tail = 0)
    {
#if defined(__unix__)
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t pages = (text.size() + tail + page - 1) / page + 1;
        _mapped = pages * page;
        void *memory = mmap(nullptr, _mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            qFatal("mmap failed");
        _memory = static_cast<char *>(memory);
        mprotect(_memory + _mapped - page, page, PROT_NONE);
        _data = _memory + _mapped - page - tail - text.size();
#else
        _copy.resize(text.size() + tail + 1);
        _data = _copy.data();
#endif
        std::memcpy(_data, text.data(), text.size());
    }
    ~GuardedBuffer()
    {
#if defined(__unix__)
        munmap(_memory, _mapped);
#endif
    }
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    char *data() const { return _data; }

private:
    char *_data = nullptr;
#if defined(__unix__)
    char *_memory = nullptr;
    std::size_t _mapped = 0;
#else
    std::string _copy;
#endif
};
