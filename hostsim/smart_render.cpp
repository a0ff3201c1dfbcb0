// The smart render protocol's steps and callbacks, strict about which layer is checked out when and at what depth
#include "hostsim/smart_render.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "hostsim/host.h"
#include "hostsim/unused_slots.h"

namespace vesk::hostsim {
namespace {

// Plays the host's side of a smart render: it sends the effect the pre-render and smart render
// commands and answers the callbacks made from inside them. One CallContext carries a frame
// through both steps. checkoutLayer files each request under its checkout id, checkoutLayerPixels
// later looks that id up and crops the layer to the requested rect, and checkoutOutput sizes its
// world from the rect pre-render reported. The pixel and output callbacks therefore depend on
// pre-render having run on the same context. The callbacks work on that context under the host's
// state lock.
std::string layerKind(A_long id) { return "layer:" + std::to_string(id); }

// The part of `from` covered by `rect`, copied into a world whose origin is
// the covered part's top-left in layer coordinates.
std::unique_ptr<World> cropLayer(const World* from, int32_t fromX, int32_t fromY, PF_LRect rect, Depth depth) {
    const int32_t code = worldDepthCode(depth);
    if (from != nullptr) {
        rect.left = std::max(rect.left, fromX);
        rect.top = std::max(rect.top, fromY);
        rect.right = std::min(rect.right, fromX + from->width());
        rect.bottom = std::min(rect.bottom, fromY + from->height());
    }
    if (from == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return std::make_unique<World>(0, 0, code, 0, 0, 0);
    // Uneven padding, so that a wrong row pitch shows up in tests; every
    // pixel is copied in below.
    auto out = std::make_unique<World>(rect.right - rect.left, rect.bottom - rect.top, code, 12, rect.left, rect.top, 0,
                                       World::Pixels::unset);
    out->world().pix_aspect_ratio = from->world().pix_aspect_ratio;
    const int32_t bpp = out->bytesPerPixel();
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        if (from->depth() == code) {
            std::memcpy(out->row(y - rect.top), from->row(y - fromY) + int64_t(rect.left - fromX) * bpp,
                        std::size_t(out->width()) * std::size_t(bpp));
        } else {
            // The host hands layers over at the render's depth.
            for (int32_t x = rect.left; x < rect.right; ++x)
                out->set(x - rect.left, y - rect.top, from->get(x - fromX, y - fromY));
        }
    }
    return out;
}

// ---- pre-render's callback
PF_Err checkoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest* req, A_long time,
                     A_long step, A_u_long scale, PF_CheckoutResult* result) {
    CallContext& call = callOf(ref);
    Host& host = *call.host;
    if (PF_Err err = host.faults().onCall("checkout_layer")) return err;
    if (req == nullptr || result == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    const LayerRequest r{index, id, *req, time, step, scale};

    std::lock_guard<std::mutex> g(host.stateLock());
    call.log.push_back(r);
    if (call.requests.count(r.checkoutId) != 0) return PF_Err_BAD_CALLBACK_PARAM;  // ids are distinct
    call.requests[r.checkoutId] = r;
    std::memset(result, 0, sizeof *result);
    const Host::Layers layers = host.layersOf(call);
    const Answers& answers = host.answers();
    if (r.index == hostIndex(ParamIndex::Input) && layers.input != nullptr) {
        const PF_InData in = host.inDataFor(call);
        result->max_result_rect = {layers.inputOriginX, layers.inputOriginY,
                                   layers.inputOriginX + layers.input->width(),
                                   layers.inputOriginY + layers.input->height()};
        result->ref_width = answers.inputRefWidth >= 0 ? answers.inputRefWidth : in.width;
        result->ref_height = answers.inputRefHeight >= 0 ? answers.inputRefHeight : in.height;
        result->par = {1, 1};
    } else if (r.index == host.layout().shapeLayer && layers.shape != nullptr) {
        result->max_result_rect = {0, 0, layers.shape->width(), layers.shape->height()};
        result->ref_width =
            answers.shapeRefWidth >= 0 ? answers.shapeRefWidth : answers.fullWidth(layers.shape->width());
        result->ref_height =
            answers.shapeRefHeight >= 0 ? answers.shapeRefHeight : answers.fullHeight(layers.shape->height());
        result->par = layers.shape->world().pix_aspect_ratio;
    } else if (r.index == host.layout().depthLayer && layers.depth != nullptr) {
        // The depth layer lies over the layer from its top-left corner.
        result->max_result_rect = {0, 0, layers.depth->width(), layers.depth->height()};
        result->ref_width = answers.fullWidth(layers.depth->width());
        result->ref_height = answers.fullHeight(layers.depth->height());
        result->par = layers.depth->world().pix_aspect_ratio;
    }
    result->result_rect = result->max_result_rect;
    return PF_Err_NONE;
}

// ---- smart render's callbacks
PF_Err checkoutLayerPixels(PF_ProgPtr ref, A_long id, PF_EffectWorld** world) {
    CallContext& call = callOf(ref);
    Host& host = *call.host;
    if (PF_Err err = host.faults().onCall("checkout_layer_pixels")) return err;
    if (world == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *world = nullptr;
    std::lock_guard<std::mutex> g(host.stateLock());
    auto it = call.requests.find(id);
    if (it == call.requests.end() || call.pixels.count(id) != 0) return PF_Err_BAD_CALLBACK_PARAM;
    const LayerRequest& r = it->second;
    const Host::Layers layers = host.layersOf(call);
    std::unique_ptr<World> pixels =
        r.index == hostIndex(ParamIndex::Input)
            ? cropLayer(layers.input, layers.inputOriginX, layers.inputOriginY, r.request.rect, call.outputDepth)
        : r.index == host.layout().depthLayer ? cropLayer(layers.depth, 0, 0, r.request.rect, call.outputDepth)
                                              : cropLayer(layers.shape, 0, 0, r.request.rect, call.outputDepth);
    *world = pixels->get();
    call.pixels[id] = std::move(pixels);
    call.pixelCheckouts.push_back(id);
    host.ledger().take(layerKind(id));
    return PF_Err_NONE;
}

PF_Err checkinLayerPixels(PF_ProgPtr ref, A_long id) {
    CallContext& call = callOf(ref);
    Host& host = *call.host;
    // An injected error does not stop the checkin: the pixels are still dropped and the ledger
    // settled, and the error is returned at the end.
    const PF_Err err = host.faults().onCall("checkin_layer_pixels");
    std::lock_guard<std::mutex> g(host.stateLock());
    call.pixelCheckins.push_back(id);
    if (call.pixels.erase(id) == 0) {
        // Given under a label that no checkout takes, so a stray checkin stays visible in the
        // ledger.
        host.ledger().give(layerKind(id) + " (never checked out)");
        return err != PF_Err_NONE ? err : PF_Err_BAD_CALLBACK_PARAM;
    }
    host.ledger().give(layerKind(id));
    return err;
}

PF_Err checkoutOutput(PF_ProgPtr ref, PF_EffectWorld** world) {
    CallContext& call = callOf(ref);
    Host& host = *call.host;
    if (PF_Err err = host.faults().onCall("checkout_output")) return err;
    if (world == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    std::lock_guard<std::mutex> g(host.stateLock());
    // Made on the first checkout; later calls get the same world. A result rect of {10, 20, 110,
    // 70} gives 100 by 50 with its origin at 10, 20.
    if (!call.output) {
        const PF_LRect& r = call.outputRect;
        call.output = lentOutput(r.right - r.left, r.bottom - r.top, call.outputDepth, 20, r.left, r.top);
    }
    call.outputCheckedOut = true;
    *world = call.output->get();
    return PF_Err_NONE;
}

PF_PreRenderCallbacks makePreRenderCallbacks() {
    PF_PreRenderCallbacks callbacks{};
    trapUnusedSlots(callbacks);
    callbacks.checkout_layer = checkoutLayer;
    return callbacks;
}
// Both tables hold only function pointers, so frames on several threads can share them; per-frame
// state is reached through the effect reference.
PF_PreRenderCallbacks preRenderCallbacks = makePreRenderCallbacks();
PF_SmartRenderCallbacks smartRenderCallbacks{checkoutLayerPixels, checkinLayerPixels, checkoutOutput};

}  // namespace

// Runs on a context of its own and leaves any pre-render data in `extra` for the caller to deal
// with. The request log is handed out even when the effect returns an error.
PF_Err SmartRender::preRender(PF_PreRenderExtra& extra, std::vector<LayerRequest>* requests) {
    CallContext call;
    call.host = &host_;
    extra.cb = &preRenderCallbacks;
    const PF_Err err = host_.invoke(PF_Cmd_SMART_PRE_RENDER, call, &host_.outData(), &extra, nullptr, false);
    if (requests != nullptr) *requests = call.log;
    return err;
}

FrameRun SmartRender::render(Depth depth, std::optional<PF_LRect> request, const FrameState* frame,
                             const SmartRenderGate& gate) {
    FrameRun run;
    CallContext call;
    call.host = &host_;
    call.attach(frame);
    call.outputDepth = depth;
    // Each frame works on its own copy of the out-data, so concurrent frames do not write into one
    // struct.
    PF_OutData out = host_.snapshotOutData();

    PF_PreRenderInput preInput{};
    preInput.output_request.rect = request.value_or(PF_LRect{-100000, -100000, 100000, 100000});
    preInput.output_request.channel_mask = PF_ChannelMask_ARGB;
    preInput.bitdepth = A_short(bitsPerChannel(depth));
    PF_PreRenderOutput preOutput{};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &preRenderCallbacks};
    run.setupErr = host_.invoke(PF_Cmd_SMART_PRE_RENDER, call, &out, &preExtra, nullptr, false);
    run.requests = call.log;
    if (run.setupErr != PF_Err_NONE) {
        run.err = run.setupErr;
        run.message = messageOf(out);
        return run;
    }
    if (preOutput.pre_render_data != nullptr) host_.ledger().take("prerender-data");
    run.resultRect = preOutput.result_rect;
    run.maxResultRect = preOutput.max_result_rect;
    // Must be set before smart render is invoked, since checkoutOutput takes the size and origin
    // of its world from it.
    call.outputRect = preOutput.result_rect;

    PF_SmartRenderInput smartInput{};
    smartInput.output_request = preInput.output_request;
    smartInput.output_request.rect = preOutput.result_rect;
    smartInput.bitdepth = preInput.bitdepth;
    smartInput.pre_render_data = preOutput.pre_render_data;
    PF_SmartRenderExtra smartExtra{&smartInput, &smartRenderCallbacks};
    // An empty gate lets every frame through. A gate that returns false drops the frame after
    // pre-render, and the smart render command is never sent.
    run.dropped = gate && !gate(preOutput);
    if (!run.dropped) run.err = host_.invoke(PF_Cmd_SMART_RENDER, call, &out, &smartExtra, nullptr, false);

    // Runs for dropped and failed frames as well, so the data pre-render handed over is deleted
    // whatever happened in between.
    if (preOutput.pre_render_data != nullptr) {
        if (preOutput.delete_pre_render_data_func == nullptr)
            throw std::runtime_error("pre-render data without a deletion function");
        preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
        host_.ledger().give("prerender-data");
    }
    // Frames may finish on several threads at once; the host's record is shared.
    host_.keepMessage(out, true);
    run.message = messageOf(out);
    // Ownership passes to the result, so the output outlives the context; it is null if the effect
    // never checked the output out.
    run.output = std::move(call.output);
    run.pixelCheckouts = call.pixelCheckouts;
    run.pixelCheckins = call.pixelCheckins;
    run.outputCheckedOut = call.outputCheckedOut;
    return run;
}

}  // namespace vesk::hostsim
