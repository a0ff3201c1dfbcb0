// Set once from the module's entry at process exit, read by the destructors
// of the process-wide objects that run right after it.
#include "core/process_exit.h"

#include <atomic>

namespace vesk {
namespace {

std::atomic<bool> exiting{false};

}  // namespace

bool processIsExiting() noexcept { return exiting.load(std::memory_order_acquire); }
void noteProcessExiting() noexcept { exiting.store(true, std::memory_order_release); }

}  // namespace vesk
