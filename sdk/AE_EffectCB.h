// Our own declarations of the host's utility callback table (the input
// record's `utils`). The host fills all of it; the module calls only
// get_platform_data, so every other slot is declared by name alone.
#pragma once

#include "AE_Effect.h"

typedef A_long PF_PlatDataID;
enum : PF_PlatDataID {
    PF_PlatData_MAIN_WND = 0,  // Windows: the host's main window (HWND)
};

// Maths and string helpers the host offers so that effects need no C library.
struct PF_ANSICallbacks {
    SdkUnusedSlot atan, atan2, ceil, cos, exp, fabs, floor, fmod, hypot, log, log10, pow, sin, sqrt,
        tan, sprintf, strcpy, asin, acos;
    A_long ansi_procs[1];
};

struct PF_ColorCallbacks {
    SdkUnusedSlot RGBtoHLS, HLStoRGB, RGBtoYIQ, YIQtoRGB, Luminance, Hue, Lightness, Saturation;
};

struct _PF_UtilCallbacks {
    SdkUnusedSlot begin_sampling, subpixel_sample, area_sample;
    void* get_batch_func_is_deprecated;
    SdkUnusedSlot end_sampling, composite_rect, blend, convolve, copy, fill, gaussian_kernel, iterate,
        premultiply, premultiply_color, new_world, dispose_world, iterate_origin, iterate_lut,
        transfer_rect, transform_world, host_new_handle, host_lock_handle, host_unlock_handle,
        host_dispose_handle, get_callback_addr, app;
    PF_ANSICallbacks ansi;
    PF_ColorCallbacks colorCB;
    PF_Err (*get_platform_data)(PF_ProgPtr effect_ref, PF_PlatDataID which, void* data);
    SdkUnusedSlot host_get_handle_size, iterate_origin_non_clip_src, iterate_generic, host_resize_handle,
        subpixel_sample16, area_sample16, fill16, premultiply_color16, iterate16, iterate_origin16,
        iterate_origin_non_clip_src16, get_pixel_data8, get_pixel_data16;
    A_long reserved[1];
};
typedef _PF_UtilCallbacks PF_UtilCallbacks;
