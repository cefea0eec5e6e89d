#include "heapreserve.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace
{
size_t s_reserved = 0;
/// Blocks up to this size come from the heap, whose pages stay; larger ones are mapped alone.
constexpr int LARGEST_HEAP_BLOCK = 32 << 20;
/// The reserve is taken in blocks of this size.
constexpr size_t BLOCK = 8 << 20;
} // namespace

void reserveHeap(size_t bytes)
{
    if (bytes <= s_reserved)
        return;
#ifdef __GLIBC__
    // Freed memory is never given back, and large blocks come from the heap too.
    mallopt(M_TRIM_THRESHOLD, -1);
    mallopt(M_MMAP_THRESHOLD, LARGEST_HEAP_BLOCK);
#endif
    // In blocks the heap gives out itself; freed together they join its top again.
    std::vector<char*> blocks;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t left = bytes; left > 0;)
    {
        const size_t size = std::min(left, BLOCK);
        char* block = static_cast<char*>(std::malloc(size));
        if (block == nullptr)
            break;
        // A write to each page makes the system map it now instead of at its first use. Volatile:
        // the compiler must not drop the writes to a block that is freed unread.
        volatile char* pages = block;
        for (size_t at = 0; at < size; at += page)
            pages[at] = 1;
        blocks.push_back(block);
        left -= size;
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    s_reserved = bytes;
}
