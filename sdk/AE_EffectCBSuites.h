// Our own declarations of the host's handle suite: relocatable memory blocks,
// which the module uses for its large pixel buffers so that they count
// against the host's memory budget.
#pragma once

#include "AE_Effect.h"

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion1 2
struct PF_HandleSuite1 {
    PF_Handle (*host_new_handle)(A_HandleSize size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    SdkUnusedSlot host_get_handle_size;
    SdkUnusedSlot host_resize_handle;
};
