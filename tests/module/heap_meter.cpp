// The global operator new and delete of the module test programs, counting bytes so a scenario can bound a frame's memory
#include "tests/module/heap_meter.h"

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vesk::testing {
namespace {

// Replaces the program's global allocation operators with versions that count requested bytes.
// Every form of new goes through take, which stores the size ahead of the block and raises both
// counters; every form of delete goes through give, which reads that size back and lowers the
// outstanding count. The counters are atomic because any thread may allocate, and HeapMeter is a
// stateless view of them.
std::atomic<int64_t> outstandingBytes{0};
std::atomic<int64_t> peakBytes{0};

// Each block carries its size in front of it, aligned as operator new must
// align what it returns.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* take(std::size_t size) noexcept {
    // Without this check a huge size plus the header would wrap round to a small request, and
    // malloc could succeed with too little room.
    if (size > SIZE_MAX - kHeader) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    // fetch_add returns the value before the addition, so size is added again: with 100 bytes
    // outstanding, a request for 40 gives 140.
    const int64_t now = outstandingBytes.fetch_add(int64_t(size)) + int64_t(size);
    int64_t peak = peakBytes.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has recorded one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}

void give(void* p) noexcept {
    if (p == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    // The size must be read before free, as the header belongs to the same block.
    outstandingBytes.fetch_sub(int64_t(*reinterpret_cast<std::size_t*>(block)));
    std::free(block);
}

void* takeOrThrow(std::size_t size) {
    for (;;) {
        if (void* p = take(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        // The handler may release memory, so the allocation is tried again until it succeeds, no
        // handler is left, or the handler throws.
        handler();
    }
}

}  // namespace

int64_t HeapMeter::outstanding() const { return outstandingBytes.load(); }
int64_t HeapMeter::peak() const { return peakBytes.load(); }
void HeapMeter::resetPeak() { peakBytes.store(outstandingBytes.load()); }

HeapMeter& heapMeter() {
    static HeapMeter meter;
    return meter;
}

}  // namespace vesk::testing

void* operator new(std::size_t size) { return vesk::testing::takeOrThrow(size); }
void* operator new[](std::size_t size) { return vesk::testing::takeOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return vesk::testing::take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return vesk::testing::take(size); }
void operator delete(void* p) noexcept { vesk::testing::give(p); }
void operator delete[](void* p) noexcept { vesk::testing::give(p); }
void operator delete(void* p, std::size_t) noexcept { vesk::testing::give(p); }
void operator delete[](void* p, std::size_t) noexcept { vesk::testing::give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { vesk::testing::give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { vesk::testing::give(p); }
