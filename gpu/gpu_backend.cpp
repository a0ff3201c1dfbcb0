// The replaceable factory behind makeGpuBackend, so tests can put a stand-in in place of Direct3D
#include "gpu/gpu_backend.h"

#include <mutex>
#include <utility>

#include "gpu/gpu_renderer.h"

namespace vesk {
namespace {

struct FactoryHolder {
    std::mutex mutex;
    GpuBackendFactory factory;
};

FactoryHolder& factoryHolder() {
    static FactoryHolder holder;
    return holder;
}

}  // namespace

std::unique_ptr<GpuBackend> makeGpuBackend() {
    GpuBackendFactory factory;
    {
        FactoryHolder& holder = factoryHolder();
        std::lock_guard<std::mutex> guard(holder.mutex);
        factory = holder.factory;
    }
    // The factory is called outside the holder's mutex: a test's factory may
    // block, and replacing it meanwhile must not wait for that.
    if (factory) return factory();
    return std::make_unique<GpuRenderer>();
}

void setGpuRendererFactoryForTesting(GpuBackendFactory factory) {
    FactoryHolder& holder = factoryHolder();
    std::lock_guard<std::mutex> guard(holder.mutex);
    holder.factory = std::move(factory);
}

}  // namespace vesk
