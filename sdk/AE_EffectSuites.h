// Our own declarations of the host's PF suites that the module acquires
// through the basic suite: the options button, parameter UI updates, the
// application's colours and render-engine flag, and custom-UI drawing.
#pragma once

#include "AE_Effect.h"
#include "AE_EffectUI.h"
#include "DrawbotSuite.h"
#include "SPBasic.h"

// Describes four suites as tables of function pointers, each with the name and version number that
// identify it to the basic suite. A caller acquires a table by that pair and calls through its
// typed members, while the SdkUnusedSlot members keep those at their proper positions. The digit
// in a macro's name is not the version itself: kPFAppSuiteVersion6 has the value 1.
#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion3 3
struct PF_ParamUtilsSuite3 {
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index,
                               const PF_ParamDef* defP);
    SdkUnusedSlot PF_GetCurrentState;
    SdkUnusedSlot PF_AreStatesIdentical;
    SdkUnusedSlot PF_IsIdenticalCheckout;
    SdkUnusedSlot PF_FindKeyframeTime;
    SdkUnusedSlot PF_GetKeyframeCount;
    SdkUnusedSlot PF_CheckoutKeyframe;
    SdkUnusedSlot PF_CheckinKeyframe;
    SdkUnusedSlot PF_KeyIndexToTime;
};

#define kPFAppSuite "PF AE App Suite"
#define kPFAppSuiteVersion6 1
typedef A_short PF_App_ColorType;
enum : PF_App_ColorType {
    PF_App_Color_NONE = -1,
    PF_App_Color_FRAME = 0,
    PF_App_Color_FILL = 1,
    PF_App_Color_TEXT = 2,
    PF_App_Color_PANEL_BACKGROUND = 1000,
};
// Channels are 16 bits wide, so 8-bit drawing code has to narrow them, for example 0x8000 >> 8 =
// 128.
struct PF_App_Color {
    A_u_short red;
    A_u_short green;
    A_u_short blue;
};
struct PFAppSuite6 {
    SdkUnusedSlot PF_AppGetBgColor;
    PF_Err (*PF_AppGetColor)(PF_App_ColorType color_type, PF_App_Color* app_colorP);
    SdkUnusedSlot PF_AppGetLanguage;
    SdkUnusedSlot PF_GetPersonalInfo;
    SdkUnusedSlot PF_GetFontStyleSheet;
    SdkUnusedSlot PF_SetCursor;
    // The answer arrives through the pointer; the returned PF_Err tells only whether the call
    // itself worked.
    PF_Err (*PF_IsRenderEngine)(PF_Boolean* render_enginePB);
    SdkUnusedSlot PF_AppColorPickerDialog;
    SdkUnusedSlot PF_GetMouse;
    SdkUnusedSlot PF_InvalidateRect;
    SdkUnusedSlot PF_ConvertLocalToGlobal;
    SdkUnusedSlot PF_GetColorAtGlobalPoint;
    SdkUnusedSlot PF_CreateNewAppProgressDialog;
    SdkUnusedSlot PF_AppProgressDialogUpdate;
    SdkUnusedSlot PF_DisposeAppProgressDialog;
};

#define kPFEffectUISuite "PF Effect UI Suite"
#define kPFEffectUISuiteVersion1 1
struct PF_EffectUISuite1 {
    PF_Err (*PF_SetOptionsButtonName)(PF_ProgPtr effect_ref, const A_char* nameZ);
};

#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion2 2
struct PF_EffectCustomUISuite2 {
    // Takes the contextH of a PF_EventExtra and writes the reference that GetSupplier and
    // GetSurface in DrawbotSuite.h start from.
    PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH, DRAWBOT_DrawRef* referenceP0);
    SdkUnusedSlot PF_GetContextAsyncManager;
};
