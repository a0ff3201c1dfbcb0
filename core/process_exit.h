// Tells destructors whether the whole process is ending, so they leave the OS to reclaim what may be gone
#pragma once

namespace vesk {

// Whether the process is ending, as opposed to the module being unloaded while
// the process goes on. By then Windows has ended every other thread (some may
// have died holding a lock) and may already have shut down the libraries
// behind the module's Direct3D objects, so what the module still holds is left
// to the operating system rather than destroyed.
bool processIsExiting() noexcept;
void noteProcessExiting() noexcept;

}  // namespace vesk
