// Our own declarations of the host's drawing suites, used to paint the banner
// inside the effect's custom control area.
#pragma once

#include "A.h"
#include "SPBasic.h"

// Paints a pixel buffer into a host window through three suites. A draw reference yields a
// supplier, which makes objects, and a surface, which receives the drawing. The supplier turns the
// buffer into an image, the surface draws it at an origin under the current transform, and the
// image then goes back through ReleaseObject. All references are opaque pointers that only the
// host can look into.
struct _DRAWBOT_DrawRef;
struct _DRAWBOT_SupplierRef;
struct _DRAWBOT_SurfaceRef;
struct _DRAWBOT_ImageRef;
struct _DRAWBOT_ObjectRef;
typedef _DRAWBOT_DrawRef* DRAWBOT_DrawRef;
typedef _DRAWBOT_SupplierRef* DRAWBOT_SupplierRef;
typedef _DRAWBOT_SurfaceRef* DRAWBOT_SurfaceRef;
typedef _DRAWBOT_ImageRef* DRAWBOT_ImageRef;
// Anything the supplier made; images are released through this type.
typedef _DRAWBOT_ObjectRef* DRAWBOT_ObjectRef;

typedef int DRAWBOT_PixelLayout;
// Values after the first are implicit and run from 1 to 7, so an entry inserted or moved would
// silently renumber the ones behind it.
enum : DRAWBOT_PixelLayout {
    kDRAWBOT_PixelLayout_24RGB = 0,
    kDRAWBOT_PixelLayout_24BGR,
    kDRAWBOT_PixelLayout_32RGB,
    kDRAWBOT_PixelLayout_32BGR,
    kDRAWBOT_PixelLayout_32ARGB_Straight,
    kDRAWBOT_PixelLayout_32ARGB_Premul,
    kDRAWBOT_PixelLayout_32BGRA_Straight,
    kDRAWBOT_PixelLayout_32BGRA_Premul,
};

struct DRAWBOT_PointF32 {
    float x;
    float y;
};

struct DRAWBOT_MatrixF32 {
    float mat[3][3];
};

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1
struct DRAWBOT_DrawbotSuite1 {
    SPErr (*GetSupplier)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SupplierRef* out_supplierP);
    SPErr (*GetSurface)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SurfaceRef* out_surfaceP);
};

#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1
struct DRAWBOT_SupplierSuite1 {
    SdkUnusedSlot NewPen, NewBrush, SupportsText, GetDefaultFontSize, NewDefaultFont;
    // The row size is passed apart from the width, so rows may have padding: 10 pixels in a 32-bit
    // layout need 40 bytes, but rows can start 64 apart. The layout must describe the buffer's
    // real byte order.
    SPErr (*NewImageFromBuffer)(DRAWBOT_SupplierRef in_supplier_ref, int in_width, int in_height,
                                int in_row_bytes, DRAWBOT_PixelLayout in_pl, const void* in_dataP,
                                DRAWBOT_ImageRef* out_imageP);
    SdkUnusedSlot NewPath, SupportsPixelLayoutBGRA, PrefersPixelLayoutBGRA, SupportsPixelLayoutARGB,
        PrefersPixelLayoutARGB, RetainObject;
    // DRAWBOT_ImageRef and DRAWBOT_ObjectRef point to unrelated types, so releasing an image takes
    // an explicit cast.
    SPErr (*ReleaseObject)(DRAWBOT_ObjectRef in_obj_ref);
};

#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_SurfaceSuite_Version2 2
struct DRAWBOT_SurfaceSuite2 {
    // Saves the surface state, which Transform alters; each push needs its matching PopStateStack,
    // also on error paths, or the change leaks into later drawing.
    SPErr (*PushStateStack)(DRAWBOT_SurfaceRef in_surface_ref);
    SPErr (*PopStateStack)(DRAWBOT_SurfaceRef in_surface_ref);
    SdkUnusedSlot PaintRect, FillPath, StrokePath, Clip, GetClipBounds, IsWithinClipBounds;
    SPErr (*Transform)(DRAWBOT_SurfaceRef in_surface_ref, const DRAWBOT_MatrixF32* in_matrixP);
    SdkUnusedSlot DrawString;
    SPErr (*DrawImage)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_ImageRef in_imageP,
                       const DRAWBOT_PointF32* in_originP, float in_alpha);
    SdkUnusedSlot SetInterpolationPolicy, GetInterpolationPolicy, SetAntiAliasPolicy, GetAntiAliasPolicy,
        Flush, GetTransformToScreenScale;
};
