// GEGL rectangles and buffers in the render core's terms, and the worker pool sized by GEGL's own thread setting
#include "ports/gegl/gegl_layer.h"

#include <mutex>

#include "exec/executor.h"

namespace vesk::ports {

Rect toLayer(const GeglRectangle& r, const GeglRectangle& layer) {
    return Rect{r.x - layer.x, r.y - layer.y, r.x - layer.x + r.width, r.y - layer.y + r.height};
}

GeglRectangle fromLayer(const Rect& r, const GeglRectangle& layer) {
    if (r.empty()) return GeglRectangle{0, 0, 0, 0};
    return GeglRectangle{r.left + layer.x, r.top + layer.y, r.width(), r.height()};
}

bool usableLayer(const GeglRectangle* box) {
    return box != nullptr && box->width > 0 && box->height > 0 && !gegl_rectangle_is_infinite_plane(box);
}

FloatPixels fetchPixels(GeglBuffer* buffer, const GeglRectangle& rect, const Rect& placed, const Babl* format) {
    FloatPixels pixels(placed);
    if (pixels.pixelCount() == 0) return pixels;
    gegl_buffer_get(buffer, &rect, 1.0, format, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    alphaFirst(pixels.data(), pixels.pixelCount());
    return pixels;
}

const Babl* storedFloatFormat(const Babl* source) {
    if (source == nullptr) return babl_format("R'aG'aB'aA float");
    const bool linear = (babl_get_model_flags(babl_format_get_model(source)) & BABL_MODEL_FLAG_LINEAR) != 0;
    return babl_format_with_space(linear ? "RaGaBaA float" : "R'aG'aB'aA float", source);
}

// GEGL's thread setting (GEGL_THREADS, or the threads property of its
// configuration, which GIMP sets from its preferences) is the user's word on
// how many processors image work may take, so the pool the frames share
// starts that many workers rather than the host rule's half of the machine.
void followGeglThreads() {
    static std::once_flag once;
    std::call_once(once, [] {
        gint threads = 0;
        g_object_get(gegl_config(), "threads", &threads, nullptr);
        if (threads > 0) setSharedExecutorWorkers(threads);
    });
}

}  // namespace vesk::ports
