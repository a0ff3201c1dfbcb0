// Our own declarations of the host's effect interface: commands, error codes,
// flag words, pixel worlds, parameter definitions, the input and output
// records handed to the entry point, and the smart-render records. Names,
// values and Windows x64 layouts are the host's (sdk/layout_facts.cpp pins
// them); only what the module or the simulated host uses is declared.
#pragma once

#include "A.h"
#include "SPBasic.h"

// Left incomplete on purpose of use: the module only passes this pointer back to the host.
struct PF_ProgressInfo;
typedef PF_ProgressInfo* PF_ProgPtr;
typedef A_long PF_Err;
typedef A_long PF_ParamValue;
typedef A_long PF_ParamIndex;
// The value 65536 stands for 1.0.
typedef A_long PF_Fixed;  // 16.16 fixed point
typedef A_u_long PF_UFixed;
// One byte wide, which matters for the layout of the records below.
typedef A_char PF_Boolean;
typedef void** PF_Handle;
typedef A_FpShort PF_FpShort;
typedef A_FpLong PF_FpLong;

struct PF_SpecVersion {
    A_short major;
    A_short minor;
};

struct PF_Point {
    A_long h;
    A_long v;
};

// Right and bottom are exclusive, as the render commands use them: 0 to 100 covers 100 pixels.
struct PF_LRect {
    A_long left, top, right, bottom;
};
typedef PF_LRect PF_Rect;
typedef PF_Rect PF_UnionableRect;

// The numerator is signed and the denominator unsigned, so convert both before dividing; hostRatio
// does this and also handles a zero denominator.
struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

// These lengths leave out the terminating zero, so the arrays add one: a 31-character name takes
// 32 bytes.
#define PF_MAX_EFFECT_NAME_LEN 31
#define PF_MAX_EFFECT_PARAM_NAME_LEN 31
#define PF_MAX_PARAM_DESCRIPTION_LEN 31
#define PF_MAX_EFFECT_MSG_LEN 255

// ---- Commands ---------------------------------------------------------------
typedef A_long PF_Cmd;
// The numbers are the host's protocol, so an entry may not be renumbered even if the module
// ignores that command.
enum : PF_Cmd {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_COMPLETELY_GENERAL = 17,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_AUDIO_RENDER = 19,
    PF_Cmd_AUDIO_SETUP = 20,
    PF_Cmd_AUDIO_SETDOWN = 21,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    // Smart rendering takes two commands: the first states rectangles and checks layers out, the
    // second fetches the pixels by the same ids.
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
};

// ---- Error codes --------------------------------------------------------------
enum : PF_Err {
    // Zero is success, so any other value from a callback means the call did not succeed.
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    // Returned by the render commands when renderFrame reports an abort; it shares the error type
    // but is not a failure.
    PF_Interrupt_CANCEL = 517,
};

// ---- Version ------------------------------------------------------------------
enum : A_long {
    PF_Stage_DEVELOP = 0,
    PF_Stage_ALPHA = 1,
    PF_Stage_BETA = 2,
    PF_Stage_RELEASE = 3,
};

// The major version is split: its low three bits sit at bit 19, the next four
// at bit 26, so versions up to 127 fit.
constexpr A_u_long PF_VERSION(A_u_long vers, A_u_long subvers, A_u_long bugvers, A_u_long stage,
                              A_u_long build) {
    // For example, major version 9 splits into 1 at bit 26 and 1 at bit 19. Each field is masked,
    // so a value too large for it wraps instead of spilling into its neighbour: a subversion of 16
    // becomes 0, and the build number ends at 511.
    return (((vers >> 3) & 0xFu) << 26) | ((vers & 0x7u) << 19) | ((subvers & 0xFu) << 15) |
           ((bugvers & 0xFu) << 11) | ((stage & 0x3u) << 9) | (build & 0x1FFu);
}

#define PF_AE_PLUG_IN_VERSION 13
#define PF_AE_PLUG_IN_SUBVERS 28

// ---- Output flags -------------------------------------------------------------
enum : A_long {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_I_DO_DIALOG = 1L << 5,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1L << 8,
    // Lets frame set-up return an output larger than the layer, which a blur reaching past the
    // edges needs.
    PF_OutFlag_I_EXPAND_BUFFER = 1L << 9,
    PF_OutFlag_CUSTOM_UI = 1L << 15,
    // Announces support for 16 bits per channel; float support is a separate flag in the second
    // word.
    PF_OutFlag_DEEP_COLOR_AWARE = 1L << 25,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1L << 26,
};

// These bits belong in out_flags2. Bit positions repeat between the two words, so a constant
// placed in the wrong word means something else.
enum : A_long {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1L << 10,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1L << 12,
    // With this flag the host may run render commands on several threads at once, so they must not
    // rely on unguarded shared state.
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1L << 27,
};

// ---- Pixels and worlds --------------------------------------------------------
struct PF_Pixel {
    A_u_char alpha, red, green, blue;
};
typedef PF_Pixel PF_Pixel8;
// The host's white is 32768 here, not 65535.
struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};
// Float channels may lie outside 0 to 1.
struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
};
typedef PF_PixelFloat PF_Pixel32;
typedef PF_Pixel* PF_PixelPtr;

typedef A_long PF_WorldFlags;
enum : PF_WorldFlags {
    // Set for 16 bits per channel; renderClassic chooses its depth by this bit.
    PF_WorldFlag_DEEP = 1L << 0,
    PF_WorldFlag_WRITEABLE = 1L << 1,
};

enum : A_long {
    PF_LayerDefault_MYSELF = -1,
    PF_LayerDefault_NONE = 0,
};

// A layer parameter's value is the pixel world of that layer (no pixels when
// no layer is chosen); the same record describes the output.
struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    PF_WorldFlags world_flags;
    // Typed as 8-bit pixels at every depth, so pointer arithmetic on it is right only for 8-bit
    // worlds.
    PF_PixelPtr data;
    // The distance between rows in bytes. It can exceed the width times the pixel size, so rows
    // must be stepped by this value and not by the width.
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;  // smart-render checkouts: where the buffer sits in layer coordinates
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;
};
// Layer parameters and smart-render worlds are one type, which is why viewOf serves both
// protocols.
typedef PF_LayerDef PF_EffectWorld;

// ---- Sound (only to give the input and output records their size) ------------
typedef A_short PF_SoundFormat;
typedef A_short PF_SoundSampleSize;
typedef A_short PF_SoundChannels;
struct PF_SoundFormatInfo {
    PF_FpLong rateF;
    PF_SoundChannels num_channels;
    PF_SoundFormat format;
    PF_SoundSampleSize sample_size;
};
// Held by value in the input and output records, so a change in its size would move the fields
// after it.
struct PF_SoundWorld {
    PF_SoundFormatInfo fi;
    A_long num_samples;
    void* dataP;
};

// ---- Parameters ---------------------------------------------------------------
typedef A_long PF_ParamType;
enum : PF_ParamType {
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_CUSTOM = 8,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    // A group of controls under a twirl-down: a start, the members, an end.
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
};

typedef A_long PF_ParamFlags;
enum : PF_ParamFlags {
    PF_ParamFlag_CANNOT_TIME_VARY = 1L << 1,
    PF_ParamFlag_COLLAPSE_TWIRLY = 1L << 5,
    PF_ParamFlag_START_COLLAPSED = 1L << 5,  // the same bit, named for group starts
    // Makes the host send PF_Cmd_USER_CHANGED_PARAM when the user changes the control.
    PF_ParamFlag_SUPERVISE = 1L << 6,
    PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1L << 9,
};

typedef A_long PF_ParamUIFlags;
enum : PF_ParamUIFlags {
    PF_PUI_NONE = 0,
    PF_PUI_CONTROL = 1L << 1,
    PF_PUI_DISABLED = 1L << 5,
};

typedef A_long PF_ChangeFlags;

typedef A_short PF_ValueDisplayFlags;
enum : PF_ValueDisplayFlags {
    PF_ValueDisplayFlag_NONE = 0,
    PF_ValueDisplayFlag_PERCENT = 1,
};

typedef A_u_long PF_FSliderFlags;

struct PF_FloatSliderDef {
    // The value is a double although the limits below are floats.
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    A_short precision;
    PF_ValueDisplayFlags display_flags;
    PF_FSliderFlags fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
};

struct PF_PopupDef {
    // Counts from 1, so a popup with four choices holds 1 to 4.
    PF_ParamValue value;
    A_short num_choices;
    A_short dephault;  // 1-based, like the value
    union {
        const A_char* namesptr;  // choices separated by '|'
    } u;
};

struct PF_CheckBoxDef {
    PF_ParamValue value;
    PF_Boolean dephault;
    A_char reserved;
    A_short reserved1;
    union {
        const A_char* nameptr;
    } u;
};

struct PF_AngleDef {
    // A setting of 45 degrees is stored as 2949120.
    PF_Fixed value;  // degrees, 16.16
    PF_Fixed dephault;
    PF_Fixed valid_min, valid_max;
};

// A point in the layer's pixels, 16.16; its defaults are percentages of the
// layer's size, 16.16 as well.
struct PF_PointDef {
    PF_Fixed x_value;
    PF_Fixed y_value;
    A_char reserved[3];
    PF_Boolean restrict_bounds;
    PF_Fixed x_dephault;
    PF_Fixed y_dephault;
};
// The host's union holds every parameter kind; the layer world is the largest
// and sets its size, the others we use overlay its start.
union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_AngleDef ad;
    PF_PointDef td;
    PF_CheckBoxDef bd;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
};

struct PF_ParamDef {
    // The id and the change flags share storage, so writing one overwrites the other.
    union {
        A_long id;
        PF_ChangeFlags change_flags;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
};
typedef PF_ParamDef* PF_ParamDefPtr;
typedef PF_ParamDef** PF_ParamDefH;
typedef PF_ParamDef** PF_ParamList;

// ---- Custom UI registration (the record itself lives with the events) ---------
struct _PF_CustomUIInfo;
typedef _PF_CustomUIInfo PF_CustomUIInfo;

// ---- Callbacks handed to the effect in the input record ------------------------
struct PF_InteractCallbacks {
    // Fills a record owned by the caller, which must later go back through checkin_param.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    // A nonzero result asks the effect to stop.
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    SdkUnusedSlot progress;
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
    SdkUnusedSlot checkout_layer_audio;
    SdkUnusedSlot checkin_layer_audio;
    SdkUnusedSlot get_audio_data;
    // The reserved tail keeps the table at 22 pointers, 176 bytes on a 64-bit build, so that the
    // fields following it in PF_InData stay in place.
    void* reserved_str[3];
    void* reserved[10];
};

// ---- Input and output records ---------------------------------------------------
typedef A_long PF_Quality;
typedef A_long PF_Field;
typedef A_long PF_InFlags;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;

struct SPBasicSuite;
struct _PF_UtilCallbacks;

struct PF_InData {
    // Embedded by value rather than by pointer, so its size sets the offset of every later field.
    PF_InteractCallbacks inter;
    _PF_UtilCallbacks* utils;
    // Identifies this effect instance and is the first argument of the callbacks.
    PF_ProgPtr effect_ref;
    PF_Quality quality;
    PF_SpecVersion version;
    A_long serial_num;
    A_long appl_id;
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    // Times count in units of 1/time_scale seconds: 50 at a scale of 25 is two seconds.
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    PF_Field field;
    PF_Fixed shutter_angle;
    A_long width;  // the input layer at full resolution
    A_long height;
    PF_Rect extent_hint;
    // Where the layer's corner lies inside the classic output buffer; renderClassic negates it to
    // place the buffer.
    A_long output_origin_x;
    A_long output_origin_y;
    // A ratio of 1/2 means half resolution on that axis. The two axes can differ.
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    PF_InFlags in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    A_long start_sampL;
    A_long dur_sampL;
    A_long total_sampL;
    PF_SoundWorld src_snd;
    SPBasicSuite* pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
};

struct PF_OutData {
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;  // frame set-up: the output buffer's size and origin
    A_long height;
    // Frame set-up writes the layer's position inside the enlarged buffer here, so it is positive
    // when the output grows to the left or top.
    PF_Point origin;
    PF_OutFlags out_flags;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    PF_SoundWorld dest_snd;
    PF_OutFlags2 out_flags2;
};

// ---- Command-specific extra records ---------------------------------------------
struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index;
};

// ---- Smart rendering: pre-render, then render by checkout id ----------------------
typedef A_long PF_ChannelMask;
enum : PF_ChannelMask {
    PF_ChannelMask_ALPHA = 0x1,
    PF_ChannelMask_RED = 0x2,
    PF_ChannelMask_GREEN = 0x4,
    PF_ChannelMask_BLUE = 0x8,
    // All four channel bits together: 1 + 2 + 4 + 8 = 15.
    PF_ChannelMask_ARGB = 0xF,
};
typedef A_long PF_GPU_Framework;

struct PF_RenderRequest {
    // An empty rectangle is a valid request; preRender uses one to learn a layer's size before
    // asking for pixels.
    PF_LRect rect;
    PF_Field field;
    PF_ChannelMask channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
    // Fills the one-byte flag up to four bytes so the next field is aligned.
    char unused[3];
    A_long reserved[4];
};

struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    short bitdepth;  // bits per channel: 8, 16 or 32
    const void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
};

typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);
typedef short PF_RenderOutputFlags;

struct PF_PreRenderOutput {
    // What this render will deliver; preRender keeps it inside max_result_rect by intersecting the
    // two.
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    PF_Boolean reserved;
    PF_RenderOutputFlags flags;
    // Once set, this belongs to the host, which passes it to the smart render and releases it with
    // the function below.
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
};

struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    PF_Boolean solid;
    PF_Boolean reservedB[3];
    // The reference size is at full resolution, so preRender scales it before comparing it with
    // the rectangles above.
    A_long ref_width;
    A_long ref_height;
    A_long reserved[6];
};

struct PF_PreRenderCallbacks {
    // The effect picks the id, and it must be unique within one pre-render because the pixels are
    // later fetched by id alone.
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                             const PF_RenderRequest* req, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_CheckoutResult* checkout_result);
    SdkUnusedSlot GuidMixInPtr;
};

struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    short bitdepth;
    // The same pointer that pre-render stored in its output record.
    void* pre_render_data;
    const void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
};

struct PF_SmartRenderCallbacks {
    // Takes an id from the matching pre-render and hands back a pointer to a world the host owns.
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL,
                                    PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

// Unlike pre-render there is no output record: the result is written into the world obtained from
// checkout_output.
struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
};
