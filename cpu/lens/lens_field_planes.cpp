// Weighs every pixel the output reads into the frame's field planes, row by row on the worker pool
#include "cpu/lens/lens_field_planes.h"

#include <algorithm>

#include "exec/executor.h"

namespace vesk {

std::vector<int32_t> LensFieldPlanes::fieldsToCorrelate(const LensFieldLayout& layout) const {
    std::vector<int32_t> fields;
    const int32_t alpha = layout.fieldOfSum[kSumAlpha];
    for (int32_t f = 0; f < fieldCount; ++f)
        if (!(opaque && f == alpha)) fields.push_back(f);
    return fields;
}

bool makeLensFieldPlanes(LensFieldPlanes& planes, const LensGatherFrame& frame, const RenderContext& context) {
    const ApertureMask& mask = *frame.mask;
    planes.width = frame.output.width + mask.width - 1;
    planes.height = frame.output.height + mask.height - 1;
    planes.stride = planes.width + LensFieldPlanes::kRowSlack;
    planes.fieldCount = frame.layout.fieldCount;
    const size_t pixels = size_t(planes.stride) * size_t(planes.height);
    planes.memory.allocate(planes.bytes(), context);
    planes.values = static_cast<float*>(planes.memory.data());
    planes.bands = reinterpret_cast<uint8_t*>(planes.values + pixels * size_t(planes.fieldCount));
    const int32_t x0 = frame.output.originX - mask.centreX;
    const int32_t y0 = frame.output.originY - mask.centreY;
    // Per row: the bands it holds, and bit 31 when a pixel is not opaque.
    constexpr uint32_t kSeeThrough = 1u << 31;
    std::vector<uint32_t> rowFacts(size_t(planes.height), 0);
    const bool done = sharedExecutor()->rows(
        planes.height,
        [&](int y) {
            thread_local std::vector<Rgba> pixels;
            pixels.resize(size_t(planes.width));
            frame.source.readRow(x0, y0 + y, planes.width, pixels.data());
            double fields[kMaxLensFields];
            uint32_t facts = 0;
            uint8_t* bands = planes.bands + size_t(y) * size_t(planes.stride);
            for (int32_t x = 0; x < planes.width; ++x) {
                const Rgba& p = pixels[size_t(x)];
                lensPixelFields(frame.layout, frame.settings, p, fields);
                for (int32_t f = 0; f < planes.fieldCount; ++f)
                    planes.values[(size_t(f) * size_t(planes.height) + size_t(y)) * size_t(planes.stride) + size_t(x)] =
                        float(fields[f]);
                const int32_t band = lensBandOf(fields, planes.fieldCount);
                bands[x] = uint8_t(band);
                facts |= 1u << band;
                if (p.a != 1.0f) facts |= kSeeThrough;
            }
            for (int32_t f = 0; f < planes.fieldCount; ++f) {
                float* slack = planes.values + (size_t(f) * size_t(planes.height) + size_t(y)) * size_t(planes.stride) +
                               size_t(planes.width);
                std::fill(slack, slack + LensFieldPlanes::kRowSlack, 0.0f);
            }
            std::fill(bands + planes.width, bands + planes.stride, uint8_t(kLensBandCount));
            rowFacts[size_t(y)] = facts;
        },
        context);
    uint32_t all = 0;
    for (uint32_t f : rowFacts) all |= f;
    planes.bandsPresent = all & ~kSeeThrough;
    planes.opaque = (all & kSeeThrough) == 0;
    return done;
}

}  // namespace vesk
