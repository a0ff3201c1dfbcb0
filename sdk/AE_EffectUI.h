// Our own declarations of the host's custom-UI records: the registration of a
// custom control area and the event record of command 15.
#pragma once

#include "AE_Effect.h"

struct _PF_Context;
typedef _PF_Context* PF_ContextH;

typedef A_long PF_CustomEventFlags;
enum : PF_CustomEventFlags {
    PF_CustomEFlag_NONE = 0,
    PF_CustomEFlag_COMP = 1L << 0,
    PF_CustomEFlag_LAYER = 1L << 1,
    PF_CustomEFlag_EFFECT = 1L << 2,
    PF_CustomEFlag_PREVIEW = 1L << 3,
};

typedef A_long PF_UIAlignment;

struct _PF_CustomUIInfo {
    A_long reserved;
    PF_CustomEventFlags events;
    A_long comp_ui_width;
    A_long comp_ui_height;
    PF_UIAlignment comp_ui_alignment;
    A_long layer_ui_width;
    A_long layer_ui_height;
    PF_UIAlignment layer_ui_alignment;
    A_long preview_ui_width;
    A_long preview_ui_height;
    PF_UIAlignment preview_ui_alignment;
};

typedef A_long PF_EventType;
enum : PF_EventType {
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE = 1,
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
    PF_Event_DEACTIVATE = 5,
    PF_Event_CLOSE_CONTEXT = 6,
    PF_Event_IDLE = 7,
};

typedef A_long PF_EffectArea;
enum : PF_EffectArea {
    PF_EA_NONE = 0,
    PF_EA_PARAM_TITLE = 1,
    PF_EA_CONTROL = 2,
};

typedef A_long PF_EventOutFlags;
enum : PF_EventOutFlags {
    PF_EO_NONE = 0,
    PF_EO_HANDLED_EVENT = 1L << 0,
    PF_EO_ALWAYS_UPDATE = 1L << 1,
    PF_EO_NEVER_UPDATE = 1L << 2,
};
typedef A_long PF_EventInFlags;

// The per-event-type details (click position, draw area...). The module
// reads none of them; it is declared for its size and alignment only.
union PF_EventUnion {
    A_intptr_t reserved[8];
};

// Coordinate conversions for the composition and layer windows, which the
// module never draws in.
struct PF_EventCallbacks {
    void* refcon;
    SdkUnusedSlot layer_to_comp, comp_to_layer, get_comp2layer_xform, get_layer2comp_xform,
        source_to_frame, frame_to_source, info_draw_color, info_draw_text;
};

struct PF_EffectWindowInfo {
    PF_ParamIndex index;
    PF_EffectArea area;
    PF_UnionableRect current_frame;
    PF_UnionableRect param_title_frame;
    A_long horiz_offset;
};

struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    PF_EventCallbacks cbs;
    PF_EventInFlags evt_in_flags;
    PF_EventOutFlags evt_out_flags;
};
