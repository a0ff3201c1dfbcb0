// Chooses a Lens frame's path (pass-through, nothing in reach, or the dense gather by the method the cost model picks) and drives it
#include "render/lens_frame.h"

#include "cpu/lens/depth_of_field.h"
#include "cpu/lens/lens_fields.h"
#include "cpu/passes.h"
#include "exec/executor.h"
#include "kernel/aperture_mask.h"
#include "render/output_extent.h"

namespace vesk {

bool renderLensFrame(const RenderInputs& inputs, const PixelView& destination, const LensSettings& settings,
                     const RenderContext& context, LensReport* report, std::optional<LensMethod> method) {
    if (destination.pixels == nullptr || destination.width < 1 || destination.height < 1) return true;
    const SanitizedSettings s = sanitizeSettings(settings.base);
    const LensApertureSettings aperture = sanitizeLensAperture(settings.aperture);
    if (report != nullptr) *report = LensReport{};
    if (context.aborted()) return false;

    if (s.isRadiusFree()) {
        return sharedExecutor()->rows(
            destination.height, [&](int j) { radiusFreeRow(destination, inputs.source, s, j); }, context);
    }

    const bool depthOfField = settings.depth.enabled && inputs.depth.pixels != nullptr;
    if (depthOfField || settings.view != LensView::final) {
        DepthOfFieldRequest request;
        request.inputs = &inputs;
        request.destination = destination;
        request.settings = s;
        request.aperture = aperture;
        request.weighting = settings.weighting;
        request.depth = settings.depth;
        request.view = settings.view;
        request.context = context;
        request.bounds = inputBoundsOf(context);
        request.level = selectedGatherLevel();
        DepthOfFieldReport dof;
        const bool done = renderDepthOfField(request, &dof);
        if (report != nullptr) {
            report->depthLayers = dof.layerCount;
            report->depthStretched = dof.depthStretched;
        }
        return done;
    }

    const ApertureMask mask = buildApertureMask(apertureRequest(s, aperture, context), inputs);
    const Rect dest{destination.originX, destination.originY,
                    Rect::saturate(int64_t(destination.originX) + destination.width),
                    Rect::saturate(int64_t(destination.originY) + destination.height)};
    const Rect region = intersect(dest.grown(mask.centreX, mask.centreY), inputBoundsOf(context));
    if (report != nullptr) {
        report->maskWidth = mask.width;
        report->maskHeight = mask.height;
        report->sourceRegion = region;
    }
    if (region.empty()) {
        return sharedExecutor()->rows(
            destination.height, [&](int j) { clearRow(destination, j); }, context);
    }

    LensGatherFrame frame;
    frame.source = {inputs.source, region, s.repeatEdges};
    frame.output = destination;
    frame.mixSource = inputs.source;
    frame.mask = &mask;
    frame.settings = s;
    frame.layout = lensFieldLayout(s, settings.weighting);
    frame.level = selectedGatherLevel();
    const LensPlan plan = planLensGather(mask, destination.width, destination.height, frame.layout.fieldCount);
    const LensMethod chosen = method.value_or(plan.method);
    uint64_t peak = 0;
    const bool done = lensGather(frame, chosen, context, &peak);
    if (report != nullptr) {
        report->method = chosen;
        report->fieldCount = frame.layout.fieldCount;
        if (chosen == LensMethod::fft) {
            report->transformWidth = plan.transformWidth;
            report->transformHeight = plan.transformHeight;
        }
        report->peakBytes = peak + mask.weights.size() * sizeof(float);
    }
    return done;
}

}  // namespace vesk
