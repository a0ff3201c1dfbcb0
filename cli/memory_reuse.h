// The process allocator told to keep freed frame buffers for the next band and frame
#pragma once

namespace vesk::cli {

// Every band of a render allocates the same large buffers again (the host's
// output world, the effect's source copy and planes), and by default the C
// library hands such blocks back to the system when they are freed, so each
// band pays again for fresh zeroed pages: about a sixth of an 8-bit frame's
// time. Asks the allocator to keep up to a few hundred megabytes of freed
// memory for reuse. Call once, before any rendering; does nothing where the
// allocator has no such settings.
void keepFreedMemoryForReuse();

}  // namespace vesk::cli
