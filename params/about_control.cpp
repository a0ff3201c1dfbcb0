// The "About" control's custom area: the banner drawn with the host's drawing suites; a click opens the dialog
#include "params/about_control.h"

#include <algorithm>

#include "AE_EffectSuites.h"
#include "DrawbotSuite.h"
#include "about/about_dialog.h"
#include "about/banner.h"
#include "core/host_error.h"
#include "core/suite_guard.h"
#include "core/param_index.h"

namespace vesk {
namespace {

// The control's custom area, as the parameter set declares it.
constexpr int32_t kAreaWidth = 240;
constexpr int32_t kAreaHeight = 60;

// Any failed drawing call means the host's drawing state is not what we
// expect: the event fails as damaged.
void checkDraw(int32_t err) {
    if (err != 0) throwHostError(PF_Err_INTERNAL_STRUCT_DAMAGED);
}

// The host image made from the banner, released on every way out.
class HostImage {
public:
    HostImage(const DRAWBOT_SupplierSuite1& suite, DRAWBOT_SupplierRef supplier, const BannerPixels& pixels)
        : suite_(suite) {
        checkDraw(suite_.NewImageFromBuffer(supplier, kBannerWidth, kBannerHeight, kBannerRowBytes,
                                            kDRAWBOT_PixelLayout_32BGRA_Straight, pixels.data(), &image_));
    }
    ~HostImage() {
        // Every object the supplier makes is released through the generic object type.
        if (image_ != nullptr) suite_.ReleaseObject(reinterpret_cast<DRAWBOT_ObjectRef>(image_));
    }
    HostImage(const HostImage&) = delete;
    HostImage& operator=(const HostImage&) = delete;
    DRAWBOT_ImageRef get() const { return image_; }

private:
    const DRAWBOT_SupplierSuite1& suite_;
    DRAWBOT_ImageRef image_ = nullptr;
};

// One level of the surface's state stack, popped on every way out once pushed.
class SurfaceState {
public:
    SurfaceState(const DRAWBOT_SurfaceSuite2& suite, DRAWBOT_SurfaceRef surface) : suite_(suite), surface_(surface) {
        checkDraw(suite_.PushStateStack(surface_));
    }
    ~SurfaceState() { suite_.PopStateStack(surface_); }  // nothing to do about a failed pop
    SurfaceState(const SurfaceState&) = delete;
    SurfaceState& operator=(const SurfaceState&) = delete;

private:
    const DRAWBOT_SurfaceSuite2& suite_;
    DRAWBOT_SurfaceRef surface_;
};

PF_Err click(const PF_InData* in_data, PF_EventExtra& event) {
    // A host without a user interface gets the About text in its message
    // field; a click in the panel has nowhere to show it, so it is dropped.
    PF_OutData scratch{};
    const PF_Err err = showAboutDialog(in_data, &scratch);
    event.evt_out_flags |= PF_EO_HANDLED_EVENT;
    return err;
}

PF_Err draw(const PF_InData* in_data, PF_EventExtra& event) {
    const PF_UnionableRect& frame = event.effect_win.current_frame;
    // Differences in 64 bits: a host frame spanning the whole 32-bit range must
    // not overflow.
    const float w = float(std::min<int64_t>(int64_t(frame.right) - frame.left, kAreaWidth));
    const float h = float(std::min<int64_t>(int64_t(frame.bottom) - frame.top, kAreaHeight));
    if (w <= 0.0f || h <= 0.0f) return PF_Err_NONE;

    SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
    SuiteGuard<PF_EffectCustomUISuite2> customUi(basic, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion2);
    DRAWBOT_DrawRef drawing = nullptr;
    checkDraw(customUi->PF_GetDrawingReference(event.contextH, &drawing));
    if (drawing == nullptr) return PF_Err_NONE;

    SuiteGuard<DRAWBOT_DrawbotSuite1> drawSuite(basic, kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1);
    SuiteGuard<DRAWBOT_SupplierSuite1> supplierSuite(basic, kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1);
    SuiteGuard<DRAWBOT_SurfaceSuite2> surfaceSuite(basic, kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2);
    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
    checkDraw(drawSuite->GetSupplier(drawing, &supplier));
    checkDraw(drawSuite->GetSurface(drawing, &surface));

    const HostImage image(supplierSuite.get(), supplier, getBannerPixels());
    const SurfaceState state(surfaceSuite.get(), surface);

    // Scale the whole banner into the frame; no translation in the matrix, so
    // the origin is given in the scaled space.
    const float s = std::min(h / float(kBannerHeight), w / float(kBannerWidth));
    const DRAWBOT_MatrixF32 scale{{{s, 0.0f, 0.0f}, {0.0f, s, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    checkDraw(surfaceSuite->Transform(surface, &scale));
    const DRAWBOT_PointF32 origin{float(frame.left) / s,
                                  (float(frame.top) + (h - float(kBannerHeight) * s) / 2.0f) / s};
    checkDraw(surfaceSuite->DrawImage(surface, image.get(), &origin, 1.0f));

    event.evt_out_flags |= PF_EO_HANDLED_EVENT | PF_EO_NEVER_UPDATE;
    return PF_Err_NONE;
}

}  // namespace

PF_Err handleControlEvent(const PF_InData* in_data, PF_EventExtra* event) {
    if (event == nullptr || event->effect_win.index != hostIndex(ParamIndex::About) ||
        event->effect_win.area != PF_EA_CONTROL)
        return PF_Err_NONE;
    switch (event->e_type) {
        case PF_Event_DO_CLICK:
            return click(in_data, *event);
        case PF_Event_DRAW:
            return draw(in_data, *event);
        default:
            return PF_Err_NONE;
    }
}

}  // namespace vesk
