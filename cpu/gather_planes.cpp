// Copies the source buffer into per-channel planes with padded edges, the layout the SIMD gathers load fastest
#include "cpu/gather_planes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include "cpu/gather_shared.h"

namespace vesk {

namespace {

// Rows of a channel start on a cache line.
constexpr int64_t kFloatsPerLine = 16;

// The planes are addressed with 32-bit column offsets by the levels' gathers;
// far below that, and far beyond any frame, is this many floats per channel row.
constexpr int64_t kMaxPlaneWidth = int64_t{1} << 28;

int32_t clampToInt(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The lowest and one past the highest buffer column that the samples of the
// output columns reach, worked out with the gather's own float operations:
// the sample column floor(offset + X) grows with X, so the first and the last
// output column bound it.
void sampleColumns(const GatherFrame& frame, int64_t& first, int64_t& end) {
    first = std::numeric_limits<int64_t>::max();
    end = std::numeric_limits<int64_t>::min();
    const float left = static_cast<float>(frame.originX);
    const float right = static_cast<float>(frame.originX + (frame.width - 1));
    for (int32_t k = 0; k < frame.count; ++k) {
        first = std::min<int64_t>(first, static_cast<int64_t>(std::floor(frame.offsetX[k] + left)));
        end = std::max<int64_t>(end, static_cast<int64_t>(std::floor(frame.offsetX[k] + right)) + 2);
    }
}

}  // namespace

GatherPlanes::GatherPlanes(const GatherContext& gather) {
    const SourceBuffer& buffer = *gather.buffer;
    const SamplePattern& pattern = *gather.pattern;
    const SanitizedSettings& settings = gather.settings;

    frame_.context = &gather;
    offsets_.resize(pattern.size() * 2);
    frame_.count = static_cast<int32_t>(pattern.size());
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        offsets_[k] = pattern[k].x * gather.radiusX;
        offsets_[pattern.size() + k] = pattern[k].y * gather.radiusY;
    }
    frame_.offsetX = offsets_.data();
    frame_.offsetY = offsets_.data() + pattern.size();
    frame_.width = gather.output.width;
    frame_.originX = gather.output.originX;
    frame_.originY = gather.output.originY;
    frame_.outPixels = static_cast<unsigned char*>(gather.output.pixels);
    frame_.outRowBytes = gather.output.rowBytes;
    frame_.outDepth = gather.output.depth;
    frame_.mixesSource = settings.mix < 1.0f;
    frame_.sampleCount = static_cast<float>(settings.sampleCount);
    frame_.repeatEdges = settings.repeatEdges;
    frame_.useThreshold = settings.threshold > 0.0f;
    frame_.gain = settings.gain;
    frame_.threshold = settings.threshold;
    frame_.band = frame_.useThreshold ? highlightBand(settings) : 0.0f;
    frame_.hardStep = frame_.band < kGatherAlphaFloor;

    // A buffer without pixels reads 0 everywhere: no rows, every tap null.
    if (buffer.pixels == nullptr || buffer.width() == 0 || buffer.height() == 0 || frame_.width < 1) {
        return;
    }
    int64_t first = 0;
    int64_t end = 0;
    sampleColumns(frame_, first, end);
    const int64_t padLeft = std::clamp<int64_t>(int64_t{buffer.x0} - first, 0, kMaxPad);
    const int64_t padRight = std::clamp<int64_t>(end - buffer.x1, 0, kMaxPad);
    const int64_t columns = int64_t{buffer.width()} + padLeft + padRight;
    if (columns > kMaxPlaneWidth) {
        throw std::bad_alloc();
    }
    frame_.planeX0 = clampToInt(int64_t{buffer.x0} - padLeft);
    frame_.planeX1 = clampToInt(int64_t{buffer.x1} + padRight);
    frame_.channelStride =
        (frame_.planeX1 - int64_t{frame_.planeX0} + kFloatsPerLine - 1) / kFloatsPerLine * kFloatsPerLine;
    frame_.rowStride = 4 * frame_.channelStride;

    const auto rows = static_cast<uint64_t>(buffer.height()) + 1;  // and the zero row
    if (rows > std::numeric_limits<std::size_t>::max() / sizeof(float) / static_cast<uint64_t>(frame_.rowStride)) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = static_cast<std::size_t>(rows * static_cast<uint64_t>(frame_.rowStride) * sizeof(float));
    data_ = static_cast<float*>(::operator new(bytes));
    frame_.planes = data_;
    float* const zeroRow = data_ + static_cast<std::ptrdiff_t>(buffer.height()) * frame_.rowStride;
    std::fill(zeroRow, zeroRow + frame_.rowStride, 0.0f);
    frame_.zeroRow = zeroRow;
    frame_.y0 = buffer.y0;
    frame_.y1 = buffer.y1;
}

GatherPlanes::~GatherPlanes() { ::operator delete(data_); }

void GatherPlanes::fillRow(int32_t r) const {
    const SourceBuffer& buffer = *frame_.context->buffer;
    const bool repeatEdges = frame_.repeatEdges;
    float* const row = data_ + static_cast<std::ptrdiff_t>(r) * frame_.rowStride;
    float* const red = row;
    float* const green = row + frame_.channelStride;
    float* const blue = row + 2 * frame_.channelStride;
    float* const alpha = row + 3 * frame_.channelStride;
    const Rgba* const entries = buffer.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(buffer.width());
    const Rgba first = repeatEdges ? entries[0] : Rgba{};
    const Rgba last = repeatEdges ? entries[buffer.width() - 1] : Rgba{};
    const int32_t columns = frame_.planeX1 - frame_.planeX0;
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t x = frame_.planeX0 + c;
        const Rgba v = x < buffer.x0 ? first : x >= buffer.x1 ? last : entries[x - buffer.x0];
        red[c] = v.r;
        green[c] = v.g;
        blue[c] = v.b;
        alpha[c] = v.a;
    }
}

void planGatherRow(const GatherFrame& frame, int32_t j, GatherTap* taps) {
    const float Y = static_cast<float>(j + frame.originY);
    // sourceBufferAt's rows: clamped first when the edges repeat, then 0 outside.
    auto planeRow = [&frame](int32_t y) -> const float* {
        if (frame.y1 <= frame.y0) {
            return frame.zeroRow;
        }
        if (frame.repeatEdges) {
            y = y > frame.y1 - 1 ? frame.y1 - 1 : (y < frame.y0 ? frame.y0 : y);
        }
        if (y < frame.y0 || y >= frame.y1) {
            return frame.zeroRow;
        }
        return frame.planes + static_cast<std::ptrdiff_t>(y - frame.y0) * frame.rowStride;
    };
    for (int32_t k = 0; k < frame.count; ++k) {
        const float sy = frame.offsetY[k] + Y;
        const auto iy = static_cast<int32_t>(std::floor(sy));
        taps[k] = GatherTap{planeRow(iy), planeRow(iy + 1), sy - static_cast<float>(iy), frame.offsetX[k]};
    }
}

}  // namespace vesk
