// Keeps the module loaded while its worker threads live, so that a host's unload cannot wait on them
#pragma once

namespace vesk {

// A host that unloads the module without a global set-down would run the
// worker pool's teardown inside the module's unload, under the loader lock
// that every exiting thread needs: the unload would never return. While a
// pin is held the host's unload only lowers the module's count; the pool is
// stopped at the next global set-down (or left to the process's exit), and
// the pin goes with it.
class ModulePin {
public:
    ModulePin();
    ~ModulePin();
    ModulePin(const ModulePin&) = delete;
    ModulePin& operator=(const ModulePin&) = delete;

private:
    [[maybe_unused]] void* module_ = nullptr;  // only the Windows pin holds a module
};

}  // namespace vesk
