// Stand-in declarations of the host's drawing suites used to paint inside a
// custom control area.
#pragma once

#include "AE_Types.h"

typedef int32_t DRAWBOT_Err;  // nonzero is failure
struct _DRAWBOT_Draw;
struct _DRAWBOT_Supplier;
struct _DRAWBOT_Surface;
struct _DRAWBOT_Object;
typedef _DRAWBOT_Draw* DRAWBOT_DrawRef;
typedef _DRAWBOT_Supplier* DRAWBOT_SupplierRef;
typedef _DRAWBOT_Surface* DRAWBOT_SurfaceRef;
typedef _DRAWBOT_Object* DRAWBOT_ObjectRef;
typedef DRAWBOT_ObjectRef DRAWBOT_ImageRef;

enum DRAWBOT_PixelLayout : A_long {
    kDRAWBOT_PixelLayout_24RGB = 0,
    kDRAWBOT_PixelLayout_24BGR = 1,
    kDRAWBOT_PixelLayout_32RGB = 2,
    kDRAWBOT_PixelLayout_32BGR = 3,
    kDRAWBOT_PixelLayout_32ARGB_Straight = 4,
    kDRAWBOT_PixelLayout_32ARGB_Premul = 5,
    kDRAWBOT_PixelLayout_32BGRA_Straight = 6,
    kDRAWBOT_PixelLayout_32BGRA_Premul = 7,
};

struct DRAWBOT_PointF32 {
    float x;
    float y;
};

struct DRAWBOT_MatrixF32 {
    float mat[3][3];
};

struct DRAWBOT_DrawbotSuite1 {
    DRAWBOT_Err (*GetSupplier)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SupplierRef* out_supplierP);
    DRAWBOT_Err (*GetSurface)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SurfaceRef* out_surfaceP);
};

struct DRAWBOT_SupplierSuite1 {
    DRAWBOT_Err (*NewImageFromBuffer)(DRAWBOT_SupplierRef in_supplier_ref, int in_width,
                                      int in_height, int in_row_bytes, DRAWBOT_PixelLayout in_pl,
                                      const void* in_dataP, DRAWBOT_ImageRef* out_imageP);
    DRAWBOT_Err (*ReleaseObject)(DRAWBOT_ObjectRef in_obj_ref);
};

struct DRAWBOT_SurfaceSuite2 {
    DRAWBOT_Err (*PushStateStack)(DRAWBOT_SurfaceRef in_surface_ref);
    DRAWBOT_Err (*PopStateStack)(DRAWBOT_SurfaceRef in_surface_ref);
    DRAWBOT_Err (*Transform)(DRAWBOT_SurfaceRef in_surface_ref, const DRAWBOT_MatrixF32* in_matrixP);
    DRAWBOT_Err (*DrawImage)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_ImageRef in_imageP,
                             const DRAWBOT_PointF32* in_originP, float in_alpha);
};

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1
#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1
#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_SurfaceSuite_Version2 2
