// Stand-in declarations of the host's PF suites the effect acquires through
// the basic suite.
#pragma once

#include "AE_Effect.h"
#include "AE_EffectUI.h"
#include "DrawbotSuite.h"

#define kPFEffectUISuite "PF Effect UI Suite"
#define kPFEffectUISuiteVersion1 1
struct PF_EffectUISuite1 {
    PF_Err (*PF_SetOptionsButtonName)(PF_ProgPtr effect_ref, const A_char* nameZ);
};

#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion3 3
struct PF_ParamUtilsSuite3 {
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index,
                               const PF_ParamDef* defP);
};

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion2 2
struct PF_HandleSuite2 {
    PF_Handle (*host_new_handle)(A_HandleSize size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
};

#define kPFAppSuite "PF AE App Suite"
#define kPFAppSuiteVersion1 1
enum PF_App_ColorType : A_long {
    PF_App_Color_NONE = -1,
    PF_App_Color_FRAME = 0,
    PF_App_Color_FILL = 1,
    PF_App_Color_TEXT = 2,
    PF_App_Color_PANEL_BACKGROUND = 1000,
};
struct PF_App_Color {
    A_u_short red;
    A_u_short green;
    A_u_short blue;
};
struct PFAppSuite1 {
    PF_Err (*PF_AppGetColor)(PF_App_ColorType color_type, PF_App_Color* app_colorP);
    PF_Err (*PF_IsRenderEngine)(PF_Boolean* render_enginePB);
};

#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion2 2
struct PF_EffectCustomUISuite2 {
    PF_Err (*PF_GetDrawingReference)(PF_ContextH effect_contextH, DRAWBOT_DrawRef* referenceP0);
};
