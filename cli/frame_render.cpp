// Drives one frame through the host's protocols in bands and assembles the result in layer coordinates
#include "cli/frame_render.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "cli/world_convert.h"

namespace vesk::cli {
namespace {

// Turns a request for one frame into pixels placed in layer coordinates, over either of two host
// protocols, and converts or writes the result. Both paths check the host's errors first, size a
// transparent frame from a rectangle the host reports (cut to the layer when cropping) and copy
// the host's output into it. The classic path does this with one render, the smart path with a
// probe followed by bands. The frame's left and top travel with its pixels, so a picture made from
// it keeps its place.
PF_LRect intersect(const PF_LRect& a, const PF_LRect& b) {
    PF_LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet would leave a negative size: 0..10 and 20..30 give left 20,
    // right 10. All zeros gives callers a plain 0 by 0 area instead.
    if (r.right <= r.left || r.bottom <= r.top) r = PF_LRect{0, 0, 0, 0};
    return r;
}

bool empty(const PF_LRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// A transparent frame covering `area` at host depth `depth`.
RenderedFrame blank(const PF_LRect& area, int32_t depth) {
    RenderedFrame out;
    out.pixels = std::make_unique<hostsim::World>(area.right - area.left, area.bottom - area.top, depth);
    out.left = area.left;
    out.top = area.top;
    return out;
}

// Copies the part of `from` (placed at `fromRect` in layer coordinates) that
// overlaps the frame; both hold the same depth.
void copyInto(RenderedFrame& frame, const hostsim::World& from, const PF_LRect& fromRect) {
    hostsim::World& into = *frame.pixels;
    // Rows are copied as raw bytes with one pixel size for both sides, so a difference in depth
    // would scramble the pixels.
    if (from.depth() != into.depth()) throw std::logic_error("the host rendered at another depth than it was asked");
    const int32_t left = std::max(fromRect.left, frame.left);
    const int32_t top = std::max(fromRect.top, frame.top);
    // Three limits: the rectangle the host names, the pixels its world really holds, and the
    // frame. With a rectangle from -10 to 110, a world 100 wide and a frame over 0..100, right is
    // min(110, 90, 100) = 90.
    const int32_t right = std::min({fromRect.right, fromRect.left + from.width(), frame.left + into.width()});
    const int32_t bottom = std::min({fromRect.bottom, fromRect.top + from.height(), frame.top + into.height()});
    // A negative width would become a huge size_t in memcpy. The height needs no such test, as the
    // loop does not run when bottom <= top.
    if (right <= left) return;
    const int32_t bytes = into.bytesPerPixel();
    for (int32_t y = top; y < bottom; ++y)
        std::memcpy(into.row(y - frame.top) + int64_t(left - frame.left) * bytes,
                    from.row(y - fromRect.top) + int64_t(left - fromRect.left) * bytes,
                    std::size_t(right - left) * std::size_t(bytes));
}

RenderedFrame renderClassicPath(EffectHost& effect, const hostsim::FrameState& frame, const PF_LRect& layer,
                                const FrameRequest& request) {
    hostsim::FrameRun run = effect.host().renderClassic(hostsim::depthForWorldCode(request.depth), &frame);
    EffectHost::check(run.setupErr, "frame set-up", run.message);
    EffectHost::check(run.err, "render", run.message);
    // The whole result is already rendered here, so cropping just limits what is copied.
    const PF_LRect area = request.crop ? intersect(run.resultRect, layer) : run.resultRect;
    RenderedFrame out = blank(area, request.depth);
    copyInto(out, *run.output, run.resultRect);
    if (request.progress) request.progress(1, 1);
    return out;
}

RenderedFrame renderSmartPath(EffectHost& effect, const hostsim::FrameState& frame, const PF_LRect& layer,
                              const FrameRequest& request) {
    const hostsim::Depth depth = hostsim::depthForWorldCode(request.depth);
    // An empty request renders nothing but reports the maximum result rectangle.
    hostsim::FrameRun probe = effect.host().renderSmart(depth, PF_LRect{0, 0, 0, 0}, &frame);
    EffectHost::check(probe.setupErr, "pre-render", probe.message);
    EffectHost::check(probe.err, "smart render", probe.message);
    const PF_LRect area = request.crop ? intersect(probe.maxResultRect, layer) : probe.maxResultRect;
    RenderedFrame out = blank(area, request.depth);
    if (empty(area)) return out;

    const int32_t height = area.bottom - area.top;
    // The automatic size aims at 20 bands of at least 32 rows: 1080 rows give bands of 54, while
    // 100 rows give 32, so four bands with 4 rows in the last.
    const int32_t bandRows = request.bandRows > 0 ? request.bandRows : std::max<int32_t>(32, (height + 19) / 20);
    const int32_t bands = (height + bandRows - 1) / bandRows;
    for (int32_t b = 0; b < bands; ++b) {
        const int32_t top = area.top + b * bandRows;
        const PF_LRect band{area.left, top, area.right, std::min(area.bottom, top + bandRows)};
        hostsim::FrameRun run = effect.host().renderSmart(depth, band, &frame);
        EffectHost::check(run.setupErr, "pre-render", run.message);
        EffectHost::check(run.err, "smart render", run.message);
        // A band without output keeps the transparent rows from blank, and still counts as
        // progress.
        if (run.output) copyInto(out, *run.output, run.resultRect);
        if (request.progress) request.progress(b + 1, bands);
    }
    return out;
}

}  // namespace

RenderedFrame renderLayer(EffectHost& effect, const hostsim::FrameState& frame, const FrameRequest& request) {
    const PF_LRect layer{0, 0, frame.width(), frame.height()};
    return request.classic ? renderClassicPath(effect, frame, layer, request)
                           : renderSmartPath(effect, frame, layer, request);
}

Image renderedPicture(const RenderedFrame& rendered) {
    const hostsim::World& pixels = *rendered.pixels;
    Image out(pixels.width(), pixels.height());
    for (int32_t y = 0; y < out.height; ++y) pixels.getRow(y, 0, out.width, out.at(0, y));
    // The Image constructor took the picture's own size as the layer size; writeRendered replaces
    // that with the source's.
    out.left = rendered.left;
    out.top = rendered.top;
    return out;
}

void writeRendered(const std::string& path, const RenderedFrame& rendered, const PicturePlace& source) {
    const hostsim::World& pixels = *rendered.pixels;
    if (pixels.depth() == 0 && formatForName(path) == ImageFormat::Png) {
        writeHostPng8(path, pixels.width(), pixels.height(), [&pixels](int32_t y) { return pixels.row(y); });
        return;
    }
    writePlaced(path, renderedPicture(rendered), source, pixels.depth() == 0 ? 8 : 16);
}

void writePlaced(const std::string& path, Image picture, const PicturePlace& source, int pngBits,
                 std::optional<double> pngGamma) {
    picture.layerWidth = source.layerWidth;
    picture.layerHeight = source.layerHeight;
    picture.fileX = source.fileX;
    picture.fileY = source.fileY;
    writeImage(path, picture, pngBits, pngGamma);
}

}  // namespace vesk::cli
