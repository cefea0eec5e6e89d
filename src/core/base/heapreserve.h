#ifndef VELMORA_HEAPRESERVE_H
#define VELMORA_HEAPRESERVE_H

#include <cstddef>

/// Takes heap memory from the system ahead of the allocations that will need it, so that they
/// run without a page fault per fresh page: the heap grows by at least that many bytes at once,
/// its pages written now, and from then on freed memory stays with the process (blocks of up to
/// 32 MiB come from the heap, not from mappings of their own). Asking again for no more than
/// before does nothing.
void reserveHeap(size_t bytes);

#endif
