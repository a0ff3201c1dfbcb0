// Allocator settings of the command-line renderer: freed frame buffers stay with the process
#include "cli/memory_reuse.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's version

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesk::cli {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Blocks up to 32 MB (the most glibc accepts here) come from the heap
    // rather than their own mappings, and the heap gives memory back only
    // when more than 256 MB at its top are free.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace vesk::cli
