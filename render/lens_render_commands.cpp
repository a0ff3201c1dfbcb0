// The Lens effect's render commands, classic and SmartFX, turned into checked-out layers and one call to renderLensFrame
#include "render/lens_render_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/host_error.h"
#include "core/param_checkout.h"
#include "params/lens_param_index.h"
#include "render/handle_allocator.h"
#include "render/lens_command_settings.h"
#include "render/lens_frame.h"
#include "render/output_extent.h"
#include "render/read_settings.h"

namespace vesk {
namespace {

// Pre-render's requests by id: the three layers' pixels, and the probes
// that ask only for their sizes.
constexpr A_long kInputCheckoutId = 0;
constexpr A_long kDepthCheckoutId = 1;
constexpr A_long kShapeCheckoutId = 2;
constexpr A_long kShapeProbeId = 3;
constexpr A_long kInputProbeId = 5;
constexpr A_long kDepthProbeId = 6;

// What pre-render learnt, handed to the host and back to the matching smart
// render; the host frees it through deleteLensPreRenderData.
struct LensPreRenderData {
    LensSettings settings;
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    Rect inputBounds{};
    bool inputCheckedOut = false;
    bool depthCheckedOut = false;
    int32_t depthWidth = 0;  // the depth layer at the frame's resolution
    int32_t depthHeight = 0;
    bool shapeCheckedOut = false;
    int32_t shapeWidth = 0;
    int32_t shapeHeight = 0;
    double shapeAspect = 1.0;
};

PixelView viewOf(const PF_EffectWorld* world, int32_t originX, int32_t originY, int32_t depth) {
    PixelView view;
    if (world == nullptr) return view;
    view.pixels = world->data;
    view.width = world->width;
    view.height = world->height;
    view.rowBytes = int64_t(world->rowbytes);
    view.originX = originX;
    view.originY = originY;
    view.depth = depth;
    return view;
}

bool wantsShapeLayer(const LensSettings& unsanitized) {
    return unsanitized.aperture.shape == LensShape::customLayer && !unsanitized.base.isRadiusFree();
}

bool hasPixels(const PF_LayerDef& layer) { return layer.data != nullptr && layer.width > 0 && layer.height > 0; }

Rect toRect(const PF_LRect& r) { return {r.left, r.top, r.right, r.bottom}; }
PF_LRect toHost(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The layer pixels of one smart render, given back in the order they were
// obtained however the command ends.
class LayerPixels {
public:
    LayerPixels(const PF_InData* in_data, const PF_SmartRenderCallbacks* cb) : in_data_(in_data), cb_(cb) {}
    ~LayerPixels() {
        for (int i = 0; i < count_; ++i) cb_->checkin_layer_pixels(in_data_->effect_ref, ids_[i]);
    }
    LayerPixels(const LayerPixels&) = delete;
    LayerPixels& operator=(const LayerPixels&) = delete;

    PF_EffectWorld* checkout(A_long id) {
        PF_EffectWorld* world = nullptr;
        checkHost(cb_->checkout_layer_pixels(in_data_->effect_ref, id, &world));
        ids_[count_++] = id;
        return world;
    }

private:
    const PF_InData* in_data_;
    const PF_SmartRenderCallbacks* cb_;
    A_long ids_[3] = {};
    int count_ = 0;
};

void checkoutLayer(const PF_InData* in_data, const PF_PreRenderExtra* extra, LensParamIndex index, A_long id,
                   const PF_RenderRequest& request, PF_CheckoutResult& result) {
    result = PF_CheckoutResult{};
    checkHost(extra->cb->checkout_layer(in_data->effect_ref, hostIndex(index), id, &request, in_data->current_time,
                                        in_data->time_step, in_data->time_scale, &result));
}

int32_t renderDepthOf(short bitdepth) {
    return bitdepth == 32 ? kDepthFloat : bitdepth == 16 ? kDepth16 : kDepth8;
}

}  // namespace

void deleteLensPreRenderData(void* data) { delete static_cast<LensPreRenderData*>(data); }

PF_Err lensFrameSetup(const PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* const* params) {
    if (in_data == nullptr || out_data == nullptr || params == nullptr ||
        params[hostIndex(LensParamIndex::Input)] == nullptr)
        throwHostError(PF_Err_BAD_CALLBACK_PARAM);
    const RenderContext context = makeRenderContext(in_data);
    // The extent depends on the reach alone, which the depth controls never change.
    const LensSettings settings = readLensSettings(in_data, params, false);
    const PF_LayerDef& input = params[hostIndex(LensParamIndex::Input)]->u.ld;
    const Rect e = outputExtent(Rect{0, 0, input.width, input.height}, settings.base, context);
    out_data->width = e.width();
    out_data->height = e.height();
    out_data->origin.h = Rect::saturate(-int64_t{e.left});
    out_data->origin.v = Rect::saturate(-int64_t{e.top});
    return PF_Err_NONE;
}

PF_Err lensPreRender(const PF_InData* in_data, PF_PreRenderExtra* extra) {
    if (in_data == nullptr || extra == nullptr || extra->input == nullptr || extra->output == nullptr ||
        extra->cb == nullptr || extra->cb->checkout_layer == nullptr)
        throwHostError(PF_Err_BAD_CALLBACK_PARAM);
    auto data = std::make_unique<LensPreRenderData>();
    const RenderContext context = makeRenderContext(in_data);
    data->inputWidth = in_data->width;
    data->inputHeight = in_data->height;

    PF_RenderRequest request = extra->input->output_request;
    request.channel_mask = PF_ChannelMask_ARGB;
    request.preserve_rgb_of_zero_alpha = false;
    request.rect = PF_LRect{};
    PF_CheckoutResult probe;
    checkoutLayer(in_data, extra, LensParamIndex::Input, kInputProbeId, request, probe);
    if (probe.ref_width > 0 && probe.ref_height > 0) {
        data->inputWidth = probe.ref_width;
        data->inputHeight = probe.ref_height;
    }
    const int32_t layerWidth = scaledSize(data->inputWidth, context.downsampleX);
    const int32_t layerHeight = scaledSize(data->inputHeight, context.downsampleY);
    const Rect bounds{std::min(probe.max_result_rect.left, 0), std::min(probe.max_result_rect.top, 0),
                      std::max(layerWidth, probe.max_result_rect.right),
                      std::max(layerHeight, probe.max_result_rect.bottom)};
    data->inputBounds = bounds;

    // Depth of field is on exactly when a depth layer is chosen.
    PF_CheckoutResult depthProbe;
    checkoutLayer(in_data, extra, LensParamIndex::DepthLayer, kDepthProbeId, request, depthProbe);
    const int32_t depthWidth = scaledSize(depthProbe.ref_width, context.downsampleX);
    const int32_t depthHeight = scaledSize(depthProbe.ref_height, context.downsampleY);
    const bool depthLayer = depthWidth > 0 && depthHeight > 0;
    data->settings = readLensSettings(in_data, nullptr, depthLayer);

    const Rect maxResult = outputExtent(bounds, data->settings.base, context);
    Rect result = intersect(maxResult, toRect(extra->input->output_request.rect));
    if (result.right < result.left || result.bottom < result.top) result = Rect{};

    // Nothing to produce means nothing to read (inputRequest alone would still
    // grow an empty rectangle at the origin into a real request).
    const bool nothingToProduce = result.empty();
    Rect reach = nothingToProduce ? Rect{} : inputRequest(result, bounds, data->settings.base, context);
    // Depth of field reads three reaches: a layer's blur reads its filled
    // pixels one reach away, and a fill reads up to two reaches further.
    const bool layered = depthLayer && data->settings.view == LensView::final;
    if (layered && !nothingToProduce)
        for (int grow = 0; grow < 2; ++grow) reach = inputRequest(reach, bounds, data->settings.base, context);
    request.rect = toHost(reach);
    PF_CheckoutResult inputResult;
    checkoutLayer(in_data, extra, LensParamIndex::Input, kInputCheckoutId, request, inputResult);
    data->inputCheckedOut = true;

    if (depthLayer) {
        // A depth layer of the source's size is read over the source's
        // region; one of another size is stretched over the layer, so it is
        // read whole.
        PF_RenderRequest depthRequest = request;
        const bool sameSize = depthWidth == layerWidth && depthHeight == layerHeight;
        if (!sameSize && !nothingToProduce) depthRequest.rect = PF_LRect{0, 0, depthWidth, depthHeight};
        const LensDepthSettings& d = data->settings.depth;
        if (sameSize && !nothingToProduce && d.focusAtPoint) {
            // The focus point's 5 by 5 depths, wherever the point lies (the
            // nearest edge when it is off the layer).
            const int32_t x = std::clamp(int32_t(std::floor(d.focusX * context.downsampleX)), 0, depthWidth - 1);
            const int32_t y = std::clamp(int32_t(std::floor(d.focusY * context.downsampleY)), 0, depthHeight - 1);
            const Rect point = intersect(Rect{x - 2, y - 2, x + 3, y + 3}, Rect{0, 0, depthWidth, depthHeight});
            const Rect need = reach.empty() ? point
                                            : Rect{std::min(reach.left, point.left), std::min(reach.top, point.top),
                                                   std::max(reach.right, point.right),
                                                   std::max(reach.bottom, point.bottom)};
            depthRequest.rect = toHost(need);
        }
        PF_CheckoutResult depthResult;
        checkoutLayer(in_data, extra, LensParamIndex::DepthLayer, kDepthCheckoutId, depthRequest, depthResult);
        data->depthCheckedOut = true;
        data->depthWidth = depthWidth;
        data->depthHeight = depthHeight;
    }

    if (wantsShapeLayer(data->settings)) {
        PF_RenderRequest shapeRequest = request;
        shapeRequest.rect = PF_LRect{};
        PF_CheckoutResult shapeProbe;
        checkoutLayer(in_data, extra, LensParamIndex::ShapeLayer, kShapeProbeId, shapeRequest, shapeProbe);
        data->shapeWidth = scaledSize(shapeProbe.ref_width, context.downsampleX);
        data->shapeHeight = scaledSize(shapeProbe.ref_height, context.downsampleY);
        data->shapeAspect = hostRatio(shapeProbe.par) * context.downsampleY / context.downsampleX;
        if (data->shapeWidth > 0 && data->shapeHeight > 0) {
            shapeRequest.rect = PF_LRect{0, 0, data->shapeWidth, data->shapeHeight};
            PF_CheckoutResult shapeResult;
            checkoutLayer(in_data, extra, LensParamIndex::ShapeLayer, kShapeCheckoutId, shapeRequest, shapeResult);
            data->shapeCheckedOut = true;
        }
    }

    extra->output->result_rect = toHost(result);
    extra->output->max_result_rect = toHost(maxResult);
    extra->output->pre_render_data = data.release();
    extra->output->delete_pre_render_data_func = &deleteLensPreRenderData;
    return PF_Err_NONE;
}

PF_Err lensRenderClassic(const PF_InData* in_data, PF_ParamDef* const* params, PF_LayerDef* output) {
    if (in_data == nullptr || params == nullptr || params[hostIndex(LensParamIndex::Input)] == nullptr ||
        output == nullptr)
        throwHostError(PF_Err_BAD_CALLBACK_PARAM);
    const int32_t depth = (output->world_flags & PF_WorldFlag_DEEP) != 0 ? kDepth16 : kDepth8;
    RenderInputs inputs;
    inputs.source = viewOf(&params[hostIndex(LensParamIndex::Input)]->u.ld, 0, 0, depth);

    // The classic protocol hands other layers over only by checkout.
    ParamCheckout depthCheckout(in_data, hostIndex(LensParamIndex::DepthLayer));
    const PF_LayerDef& depthLayer = depthCheckout.param().u.ld;
    const LensSettings settings = readLensSettings(in_data, params, hasPixels(depthLayer));
    if (hasPixels(depthLayer)) {
        inputs.depth = viewOf(&depthLayer, 0, 0, depth);
        inputs.depthWidth = depthLayer.width;
        inputs.depthHeight = depthLayer.height;
    }
    std::optional<ParamCheckout> shapeCheckout;
    if (wantsShapeLayer(settings)) {
        shapeCheckout.emplace(in_data, hostIndex(LensParamIndex::ShapeLayer));
        const PF_LayerDef& shape = shapeCheckout->param().u.ld;
        inputs.shapeLayer = viewOf(&shape, 0, 0, depth);
        inputs.shapeWidth = shape.width;
        inputs.shapeHeight = shape.height;
        inputs.shapeAspect =
            hostRatio(shape.pix_aspect_ratio) * hostRatio(in_data->downsample_y) / hostRatio(in_data->downsample_x);
    }
    const PixelView destination = viewOf(output, -in_data->output_origin_x, -in_data->output_origin_y, depth);
    RenderContext context = makeRenderContext(in_data);
    context.inputBounds = Rect{0, 0, inputs.source.width, inputs.source.height};
    const HandleAllocator allocator(in_data);
    allocator.attach(context);
    return renderLensFrame(inputs, destination, settings, context, nullptr) ? PF_Err_NONE : PF_Interrupt_CANCEL;
}

PF_Err lensSmartRender(const PF_InData* in_data, PF_SmartRenderExtra* extra) {
    if (in_data == nullptr || extra == nullptr || extra->input == nullptr || extra->cb == nullptr ||
        extra->cb->checkout_layer_pixels == nullptr || extra->cb->checkin_layer_pixels == nullptr ||
        extra->cb->checkout_output == nullptr)
        throwHostError(PF_Err_BAD_CALLBACK_PARAM);
    const auto* data = static_cast<const LensPreRenderData*>(extra->input->pre_render_data);
    if (data == nullptr) throwHostError(PF_Err_INTERNAL_STRUCT_DAMAGED);

    LayerPixels layers(in_data, extra->cb);
    PF_EffectWorld* input = data->inputCheckedOut ? layers.checkout(kInputCheckoutId) : nullptr;
    PF_EffectWorld* depthWorld = data->depthCheckedOut ? layers.checkout(kDepthCheckoutId) : nullptr;
    PF_EffectWorld* shape = data->shapeCheckedOut ? layers.checkout(kShapeCheckoutId) : nullptr;
    PF_EffectWorld* output = nullptr;
    checkHost(extra->cb->checkout_output(in_data->effect_ref, &output));

    const int32_t depth = renderDepthOf(extra->input->bitdepth);
    RenderInputs inputs;
    if (input != nullptr) inputs.source = viewOf(input, input->origin_x, input->origin_y, depth);
    if (depthWorld != nullptr) {
        inputs.depth = viewOf(depthWorld, depthWorld->origin_x, depthWorld->origin_y, depth);
        inputs.depthWidth = data->depthWidth;
        inputs.depthHeight = data->depthHeight;
    }
    if (shape != nullptr) inputs.shapeLayer = viewOf(shape, shape->origin_x, shape->origin_y, depth);
    inputs.shapeWidth = data->shapeWidth;
    inputs.shapeHeight = data->shapeHeight;
    inputs.shapeAspect = data->shapeAspect;
    const PixelView destination =
        output != nullptr ? viewOf(output, output->origin_x, output->origin_y, depth) : PixelView{};

    RenderContext context = makeRenderContext(in_data);
    context.width = data->inputWidth;
    context.height = data->inputHeight;
    context.inputBounds = data->inputBounds;
    const HandleAllocator allocator(in_data);
    allocator.attach(context);
    return renderLensFrame(inputs, destination, data->settings, context, nullptr) ? PF_Err_NONE
                                                                                   : PF_Interrupt_CANCEL;
}

}  // namespace vesk
