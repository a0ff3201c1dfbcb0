// The registration's result, kept below the commands that read it.
#include "core/plugin_id.h"

#include <atomic>

namespace vesk {
namespace {

std::atomic<AEGP_PluginID> registeredId{0};

}  // namespace

AEGP_PluginID pluginId() { return registeredId.load(std::memory_order_acquire); }
void rememberPluginId(AEGP_PluginID id) { registeredId.store(id, std::memory_order_release); }

}  // namespace vesk
