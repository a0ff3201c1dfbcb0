// The effect as the frei0r filter vesk_solvane: the entry points a host calls, each instance with its own values
#include <cstdint>
#include <memory>

#include "core/module_info.h"
#include "exec/executor.h"
#include "ports/common/control_values.h"
#include "ports/common/float_pixels.h"
#include "ports/common/layer_render.h"
#include "ports/frei0r/filter_params.h"
#include "ports/frei0r/frei0r_api.h"
#include "ports/frei0r/rgba_frame.h"

namespace vesk::ports {
namespace {

// Everything an instance uses is its own; the worker pool the render driver
// shares between them is made for several frames at once.
struct Instance {
    unsigned width = 0;
    unsigned height = 0;
    ControlValues values;
};

bool validParam(f0r_instance_t instance, f0r_param_t param, int index) {
    return instance != nullptr && param != nullptr && index >= 0 && index < kFilterParamCount;
}

}  // namespace
}  // namespace vesk::ports

extern "C" {

int f0r_init() { return 1; }

// The host unloads the filter after this: the worker pool must be gone first.
void f0r_deinit() { vesk::releaseSharedExecutor(); }

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    info->name = "Solvane Bokeh";
    info->author = vesk::ModuleInfo::maker.data();
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = VESK_VERSION_MAJOR;
    info->minor_version = VESK_VERSION_MINOR;
    info->num_params = vesk::ports::kFilterParamCount;
    info->explanation =
        "Lens bokeh: every pixel becomes a brightness-weighted average over an aperture-shaped set of samples";
}

void f0r_get_param_info(f0r_param_info_t* info, int index) {
    using namespace vesk::ports;
    if (info == nullptr || index < 0 || index >= kFilterParamCount) return;
    info->name = filterParamName(index);
    info->type = filterParamType(index);
    info->explanation = filterParamExplanation(index);
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    auto instance = std::make_unique<vesk::ports::Instance>();
    instance->width = width;
    instance->height = height;
    return instance.release();
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<vesk::ports::Instance*>(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    using namespace vesk::ports;
    if (!validParam(instance, param, index)) return;
    setFilterParam(static_cast<Instance*>(instance)->values, index, param);
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    using namespace vesk::ports;
    if (!validParam(instance, param, index)) return;
    getFilterParam(static_cast<const Instance*>(instance)->values, index, param);
}

void f0r_update(f0r_instance_t instance, double /*time*/, const uint32_t* inframe, uint32_t* outframe) {
    using namespace vesk::ports;
    if (instance == nullptr || inframe == nullptr || outframe == nullptr) return;
    const auto& self = *static_cast<const Instance*>(instance);
    if (self.width == 0 || self.height == 0 || self.width > INT32_MAX || self.height > INT32_MAX) return;
    const LayerSize layer{int32_t(self.width), int32_t(self.height)};
    // The frame keeps its size whatever the edges do: with Repeat Edge Pixels
    // off, the part of the result outside the frame is not shown.
    const vesk::Rect frame{0, 0, layer.width, layer.height};
    FloatPixels source(frame);
    readRgbaFrame(inframe, source);
    FloatPixels destination(frame);
    renderLayer(layer, source.view(), vesk::PixelView{}, destination.view(), self.values.renderSettings());
    writeRgbaFrame(destination, outframe);
}

// Hosts that call every plug-in through the two-input form; a filter reads the first.
void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1, const uint32_t*, const uint32_t*,
                 uint32_t* outframe) {
    f0r_update(instance, time, inframe1, outframe);
}

}  // extern "C"
