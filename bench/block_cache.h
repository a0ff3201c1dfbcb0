// A host allocator stand-in for benchmarks that keeps freed blocks for the next request of the same size, as a host's memory manager does
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <new>

#include "core/render_context.h"

namespace vesk {

// Keeps freed blocks and hands them out again for a request of the same
// size; frees them all when it goes.
class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache() {
        for (auto& [bytes, block] : free_) ::operator delete(block);
    }
    void* take(std::size_t bytes) {
        std::lock_guard<std::mutex> guard(lock_);
        void* block = nullptr;
        if (auto at = free_.find(bytes); at != free_.end()) {
            block = at->second;
            free_.erase(at);
        } else {
            block = ::operator new(bytes);
        }
        sizes_[block] = bytes;
        return block;
    }
    void give(void* block) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto at = sizes_.find(block);
        free_.emplace(at->second, block);
        sizes_.erase(at);
    }

private:
    std::mutex lock_;
    std::multimap<std::size_t, void*> free_;
    std::map<void*, std::size_t> sizes_;
};

// Lets `context` allocate through `cache`.
inline void allocateThrough(BlockCache& cache, RenderContext& context) {
    context.allocate = [](std::size_t bytes, void* self) {
        return HostBlock{static_cast<BlockCache*>(self)->take(bytes), nullptr};
    };
    context.release = [](HostBlock block, void* self) { static_cast<BlockCache*>(self)->give(block.data); };
    context.allocatorContext = &cache;
}

}  // namespace vesk
