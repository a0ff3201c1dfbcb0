// The host's render commands, classic and SmartFX, turned into checked-out layers and one call to renderFrame
#include "render/render_commands.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/host_error.h"
#include "core/param_index.h"
#include "render/handle_allocator.h"
#include "render/output_extent.h"
#include "core/param_checkout.h"
#include "render/pre_render_data.h"
#include "render/read_settings.h"
#include "render/render_frame.h"

namespace vesk {
namespace {

// Probe ids must differ from the ids in PreRenderData (0 for the input, 2 for the shape), because
// preRender checks out the same layer once to measure it and again for its pixels.
constexpr A_long kInputProbeId = 5;
constexpr A_long kShapeProbeId = 3;

// The caller supplies origin and depth because the two protocols report them differently. A null
// world gives a default view, and the view borrows the world's pixels without owning them.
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

// Takes the settings as read, before renderFrame sanitizes them. A radius-free render takes
// renderFrame's short path, which uses no shape, so the layer is not requested then.
bool wantsShapeLayer(const RenderSettings& unsanitized) {
    return unsanitized.shape == Shape::customLayer && !unsanitized.isRadiusFree();
}

Rect toRect(const PF_LRect& r) { return {r.left, r.top, r.right, r.bottom}; }
PF_LRect toHost(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The layer pixels of one smart render, given back in the order they were
// obtained (input first, then shape) however the command ends.
class LayerPixels {
public:
    LayerPixels(const PF_InData* in_data, const PF_SmartRenderCallbacks* cb) : in_data_(in_data), cb_(cb) {}
    ~LayerPixels() {
        // Only ids whose checkout succeeded are listed here. The check-in result is dropped
        // because a destructor has no way to return it.
        for (int i = 0; i < count_; ++i) cb_->checkin_layer_pixels(in_data_->effect_ref, ids_[i]);
    }
    // A copy would check the same ids in twice.
    LayerPixels(const LayerPixels&) = delete;
    LayerPixels& operator=(const LayerPixels&) = delete;

    PF_Err checkout(A_long id, PF_EffectWorld** world) {
        *world = nullptr;
        const PF_Err err = cb_->checkout_layer_pixels(in_data_->effect_ref, id, world);
        // The array has room for two ids, one input and one shape, so an object must not be asked
        // for a third layer.
        if (err == PF_Err_NONE) ids_[count_++] = id;
        return err;
    }

private:
    const PF_InData* in_data_;
    const PF_SmartRenderCallbacks* cb_;
    A_long ids_[2] = {};
    int count_ = 0;
};

PF_Err checkoutLayer(const PF_InData* in_data, const PF_PreRenderExtra* extra, PF_ParamIndex index, A_long id,
                     const PF_RenderRequest& request, PF_CheckoutResult& result) {
    // Clearing the result first means that a field the host leaves unset reads as zero, which
    // preRender's size tests treat as no size.
    result = PF_CheckoutResult{};
    return extra->cb->checkout_layer(in_data->effect_ref, index, id, &request, in_data->current_time,
                                     in_data->time_step, in_data->time_scale, &result);
}

}  // namespace

// Pairs with the make_unique in preRender. The cast must name exactly the type that was released
// there, since void* carries no type.
void deletePreRenderData(void* data) { delete static_cast<PreRenderData*>(data); }

PF_Err frameSetup(const PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* const* params) {
    if (in_data == nullptr || out_data == nullptr || params == nullptr ||
        params[hostIndex(ParamIndex::Input)] == nullptr)
        throwHostError(PF_Err_BAD_CALLBACK_PARAM);
    const RenderContext context = makeRenderContext(in_data);
    const RenderSettings settings = readSettings(in_data, params);
    const PF_LayerDef& input = params[hostIndex(ParamIndex::Input)]->u.ld;
    // The classic input sits at the origin, so a blur that reaches outward gives a negative left
    // and top.
    const Rect e = outputExtent(Rect{0, 0, input.width, input.height}, settings, context);
    out_data->width = e.width();
    out_data->height = e.height();
    // The origin is the layer's position inside the output buffer: an extent starting at -12 puts
    // the layer at 12. Negating in 64 bits keeps the lowest int32_t from overflowing before it is
    // saturated.
    out_data->origin.h = Rect::saturate(-int64_t{e.left});
    out_data->origin.v = Rect::saturate(-int64_t{e.top});
    return PF_Err_NONE;
}

PF_Err preRender(const PF_InData* in_data, PF_PreRenderExtra* extra) {
    if (in_data == nullptr || extra == nullptr || extra->input == nullptr || extra->output == nullptr ||
        extra->cb == nullptr || extra->cb->checkout_layer == nullptr)
        throwHostError(PF_Err_BAD_CALLBACK_PARAM);
    // The unique_ptr owns the record until the very end, so leaving early through an exception
    // frees it.
    auto data = std::make_unique<PreRenderData>();
    // Pre-render gets no parameter array, so null makes the reader check out each control.
    data->settings = readSettings(in_data, nullptr);
    data->inputWidth = in_data->width;
    data->inputHeight = in_data->height;
    data->inputCheckedOut = true;
    data->shapeCheckedOut = wantsShapeLayer(data->settings);
    const RenderContext context = makeRenderContext(in_data);

    // Starting from the host's request keeps its other fields, such as the field setting; only the
    // channels, the zero-alpha flag and the rectangle are replaced.
    PF_RenderRequest request = extra->input->output_request;
    request.channel_mask = PF_ChannelMask_ARGB;
    request.preserve_rgb_of_zero_alpha = false;
    // The first checkout asks for an empty rectangle: it is there to learn the layer's size and
    // limits, which the real request depends on.
    request.rect = PF_LRect{};
    PF_CheckoutResult probe;
    checkHost(checkoutLayer(in_data, extra, hostIndex(ParamIndex::Input), kInputProbeId, request, probe));
    // The layer's reported size replaces the one from the input record only when both sides are
    // positive.
    if (probe.ref_width > 0 && probe.ref_height > 0) {
        data->inputWidth = probe.ref_width;
        data->inputHeight = probe.ref_height;
    }
    // The bounds cover the scaled layer and also whatever the input can deliver outside it. A
    // probe left of -20 gives -20, while 15 gives 0, so the layer's own area is never cut away.
    const Rect bounds{std::min(probe.max_result_rect.left, 0), std::min(probe.max_result_rect.top, 0),
                      std::max(scaledSize(data->inputWidth, context.downsampleX), probe.max_result_rect.right),
                      std::max(scaledSize(data->inputHeight, context.downsampleY), probe.max_result_rect.bottom)};
    data->inputBounds = bounds;

    const Rect maxResult = outputExtent(bounds, data->settings, context);
    const Rect asked = toRect(extra->input->output_request.rect);
    Rect result = intersect(maxResult, asked);
    // An inverted intersection becomes the all-zero rectangle, so the host is not handed negative
    // sizes.
    if (result.right < result.left || result.bottom < result.top) result = Rect{};

    // Nothing to produce means nothing to read (inputRequest alone would still
    // grow an empty rectangle at the origin into a real request).
    const bool nothingToProduce = result.empty();
    request.rect = nothingToProduce ? PF_LRect{} : toHost(inputRequest(result, bounds, data->settings, context));
    PF_CheckoutResult inputResult;
    // This checkout happens even with an empty rectangle, because smartRender asks for the pixels
    // of this id whenever inputCheckedOut is set.
    checkHost(checkoutLayer(in_data, extra, hostIndex(ParamIndex::Input), data->inputCheckoutId, request, inputResult));

    if (data->shapeCheckedOut) {
        PF_RenderRequest shapeRequest = request;
        // The shape is measured with an empty request first, like the input.
        shapeRequest.rect = PF_LRect{};
        PF_CheckoutResult shapeProbe;
        checkHost(
            checkoutLayer(in_data, extra, hostIndex(ParamIndex::ShapeLayer), kShapeProbeId, shapeRequest, shapeProbe));
        data->shapeWidth = scaledSize(shapeProbe.ref_width, context.downsampleX);
        data->shapeHeight = scaledSize(shapeProbe.ref_height, context.downsampleY);
        // Reduced resolution changes the shape of a pixel. With square pixels, x at half and y at
        // full resolution, this is 1 * 1 / 0.5 = 2.
        data->shapeAspect = hostRatio(shapeProbe.par) * context.downsampleY / context.downsampleX;
        if (data->shapeWidth <= 0 || data->shapeHeight <= 0) {
            // A shape without size is dropped here, so smartRender does not ask for pixels under
            // an id that was not checked out.
            data->shapeCheckedOut = false;
        } else {
            // The whole shape layer is requested, whatever part of the output is being rendered.
            shapeRequest.rect = PF_LRect{0, 0, data->shapeWidth, data->shapeHeight};
            PF_CheckoutResult shapeResult;
            checkHost(checkoutLayer(in_data, extra, hostIndex(ParamIndex::ShapeLayer), data->shapeCheckoutId,
                                    shapeRequest, shapeResult));
        }
    }

    extra->output->result_rect = toHost(result);
    extra->output->max_result_rect = toHost(maxResult);
    // Ownership passes to the host only after the last checkout that can fail. The delete function
    // must go with it, as nothing here frees the record afterwards.
    extra->output->pre_render_data = data.release();
    extra->output->delete_pre_render_data_func = &deletePreRenderData;
    return PF_Err_NONE;
}

PF_Err renderClassic(const PF_InData* in_data, PF_ParamDef* const* params, PF_LayerDef* output) {
    if (in_data == nullptr || params == nullptr || params[hostIndex(ParamIndex::Input)] == nullptr || output == nullptr)
        throwHostError(PF_Err_BAD_CALLBACK_PARAM);
    // The depth comes from the output's flags and is applied to the source and shape as well. This
    // path tells only 8 and 16 bits apart.
    const int32_t depth = (output->world_flags & PF_WorldFlag_DEEP) != 0 ? kDepth16 : kDepth8;
    const RenderSettings settings = readSettings(in_data, params);

    RenderInputs inputs;
    inputs.source = viewOf(&params[hostIndex(ParamIndex::Input)]->u.ld, 0, 0, depth);
    // Declared outside the branch so the shape stays checked out until renderFrame has finished
    // reading the view made from it.
    std::optional<ParamCheckout> shapeCheckout;
    if (wantsShapeLayer(settings)) {
        shapeCheckout.emplace(in_data, hostIndex(ParamIndex::ShapeLayer));
        const PF_LayerDef& shape = shapeCheckout->param().u.ld;
        inputs.shapeLayer = viewOf(&shape, 0, 0, depth);
        inputs.shapeWidth = shape.width;
        inputs.shapeHeight = shape.height;
        inputs.shapeAspect =
            hostRatio(shape.pix_aspect_ratio) * hostRatio(in_data->downsample_y) / hostRatio(in_data->downsample_x);
    }
    // The host gives the layer's position inside the buffer, while a view wants the buffer's
    // position in layer coordinates, hence the minus: 12 becomes -12.
    const PixelView destination = viewOf(output, -in_data->output_origin_x, -in_data->output_origin_y, depth);
    RenderContext context = makeRenderContext(in_data);
    context.inputBounds = Rect{0, 0, inputs.source.width, inputs.source.height};
    // Must stay in scope until renderFrame returns, because the context is attached to it.
    const HandleAllocator allocator(in_data);
    allocator.attach(context);
    // False means the host aborted, which is reported as a cancel rather than an error.
    return renderFrame(inputs, destination, settings, context, nullptr) ? PF_Err_NONE : PF_Interrupt_CANCEL;
}

PF_Err smartRender(const PF_InData* in_data, PF_SmartRenderExtra* extra) {
    if (in_data == nullptr || extra == nullptr || extra->input == nullptr || extra->cb == nullptr ||
        extra->cb->checkout_layer_pixels == nullptr || extra->cb->checkin_layer_pixels == nullptr ||
        extra->cb->checkout_output == nullptr)
        throwHostError(PF_Err_BAD_CALLBACK_PARAM);
    // The record is only borrowed and stays const; the host still frees it through the function
    // set in preRender.
    const auto* data = static_cast<const PreRenderData*>(extra->input->pre_render_data);
    if (data == nullptr) throwHostError(PF_Err_INTERNAL_STRUCT_DAMAGED);

    // Declared before the checkouts so that every way out, including a failed second checkout,
    // gives back what was obtained. On the normal path that happens after renderFrame returns.
    LayerPixels layers(in_data, extra->cb);
    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* shape = nullptr;
    if (data->inputCheckedOut) {
        checkHost(layers.checkout(data->inputCheckoutId, &input));
    }
    if (data->shapeCheckedOut) {
        checkHost(layers.checkout(data->shapeCheckoutId, &shape));
    }
    PF_EffectWorld* output = nullptr;
    // The output is not recorded in layers, since the host's table has a check-in for layer pixels
    // only.
    checkHost(extra->cb->checkout_output(in_data->effect_ref, &output));

    const int32_t depth = extra->input->bitdepth == 32   ? kDepthFloat
                          : extra->input->bitdepth == 16 ? kDepth16
                                                         : kDepth8;
    RenderInputs inputs;
    // Checked-out worlds already carry their position in layer coordinates, so unlike the classic
    // path the origin is not negated.
    if (input != nullptr) inputs.source = viewOf(input, input->origin_x, input->origin_y, depth);
    if (shape != nullptr) inputs.shapeLayer = viewOf(shape, shape->origin_x, shape->origin_y, depth);
    inputs.shapeWidth = data->shapeWidth;
    inputs.shapeHeight = data->shapeHeight;
    inputs.shapeAspect = data->shapeAspect;
    const PixelView destination =
        output != nullptr ? viewOf(output, output->origin_x, output->origin_y, depth) : PixelView{};

    RenderContext context = makeRenderContext(in_data);
    // The size and bounds measured in pre-render replace the input record's, so the render works
    // with the same geometry its input request was computed from.
    context.width = data->inputWidth;
    context.height = data->inputHeight;
    context.inputBounds = data->inputBounds;
    const HandleAllocator allocator(in_data);
    allocator.attach(context);
    return renderFrame(inputs, destination, data->settings, context, nullptr) ? PF_Err_NONE : PF_Interrupt_CANCEL;
}

}  // namespace vesk
