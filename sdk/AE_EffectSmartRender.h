// Stand-in declarations of the host's SmartFX protocol: pre-render, where the
// effect states what it will produce and which layer pixels it needs, and smart
// render, where it checks those pixels and its output out by checkout id.
#pragma once

#include "AE_Effect.h"

// Lays out the records that pass between host and effect in the two SmartFX passes.
// PF_PreRenderExtra leads to the request, the answer to fill in and the layer checkout callback;
// PF_SmartRenderExtra leads to a request of the same form and to callbacks that hand out pixel
// worlds. Two values tie the passes together: the checkout id, given first to checkout_layer and
// then to checkout_layer_pixels, and the pre_render_data pointer. Member order and widths are a
// binary contract and must not change.
enum : A_long {
    PF_ChannelMask_ALPHA = 1,
    PF_ChannelMask_RED = 2,
    PF_ChannelMask_GREEN = 4,
    PF_ChannelMask_BLUE = 8,
    // The four channel bits together: 1 + 2 + 4 + 8 = 15.
    PF_ChannelMask_ARGB = 15,
};

struct PF_RenderRequest {
    PF_LRect rect;
    A_long field;
    A_long channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
};

struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    A_long solid;
    A_long ref_width;
    A_long ref_height;
};

struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
};

typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    A_long flags;
    // Untyped, so it is released through the function pointer below, which takes the same void*.
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
};

struct PF_PreRenderCallbacks {
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                             const PF_RenderRequest* req, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_CheckoutResult* checkout_result);
};

struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
    void* pre_render_data;
};

struct PF_SmartRenderCallbacks {
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL,
                                    PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
};
