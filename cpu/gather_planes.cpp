// Copies the source buffer into per-channel planes with padded edges, the layout the SIMD gathers load fastest
#include "cpu/gather_planes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <thread>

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

// The widest level's lanes: a group's last lanes run past the row's end.
constexpr int64_t kMaxLanes = 16;

// offset + X, rounded to a float, lies between the whole numbers floor(offset)
// + X and floor(offset) + X + 1 (both floats while below 2^24, and rounding
// is monotone); its floor is the lower one unless the sum rounds up to the
// upper one, which needs the offset within half a float spacing of the next
// whole number. The spacing at any sum the frame forms is at most 2^-23 times
// the power of two above the largest magnitude.
double exactColumnMargin(const GatherFrame& frame) {
    double largestOffset = 0.0;
    for (int32_t k = 0; k < frame.count; ++k) {
        largestOffset = std::max(largestOffset, std::fabs(double{frame.offsetX[k]}));
    }
    const double largestX =
        std::max(std::fabs(static_cast<double>(frame.originX)),
                 std::fabs(static_cast<double>(frame.originX) + frame.width + kMaxLanes));
    const double largest = largestX + largestOffset + 2.0;
    if (!(largest < 8388608.0)) {  // 2^23, NaN offsets included
        return std::numeric_limits<double>::infinity();
    }
    double power = 1.0;
    while (power < largest) {
        power *= 2.0;
    }
    return std::ldexp(power, -23);
}

// The largest s in 0 .. the cap with gatherWeight(s, gain) equal to the
// offset. The weight never falls as s grows (each multiplication, the
// addition and the floor are monotone for s and gain at or above 0), so the
// floats with that weight are one range from 0, found by halving over their
// bit patterns, which for floats at or above 0 are in the same order.
float plainWeightUpTo(float gain) {
    uint32_t low = 0;  // weight is the offset at 0: 0 * gain + 5 for a finite gain
    uint32_t high = std::bit_cast<uint32_t>(kGatherStraightCap);
    if (!(gatherWeight(0.0f, gain) == kGatherWeightOffset)) {
        return -1.0f;  // no s has the plain weight
    }
    if (gatherWeight(kGatherStraightCap, gain) == kGatherWeightOffset) {
        return kGatherStraightCap;
    }
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        if (gatherWeight(std::bit_cast<float>(middle), gain) == kGatherWeightOffset) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return std::bit_cast<float>(low);
}

// A colour v below 0 holds to 0, which is at or below any bound from 0; one
// above the cap holds to the cap, above any bound short of it; NaN stays NaN
// and fails both forms.
float plainTestBound(float upTo) {
    if (!(upTo >= 0.0f)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return upTo >= kGatherStraightCap ? std::numeric_limits<float>::infinity() : upTo;
}

}  // namespace

GatherPlanes::GatherPlanes(const GatherContext& gather) : GatherPlanes(gather, From::Buffer, RenderContext{}) {}

GatherPlanes::GatherPlanes(const GatherContext& gather, From from, const RenderContext& memory) : from_(from) {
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
    if (!pattern.empty()) {
        const auto [lowest, highest] = std::minmax_element(frame_.offsetY, frame_.offsetY + pattern.size());
        lowestOffsetY_ = *lowest;
        highestOffsetY_ = *highest;
    }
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
    frame_.plainWeightUpTo = plainWeightUpTo(settings.gain);
    frame_.plainBound = plainTestBound(frame_.plainWeightUpTo);
    frame_.threshold = settings.threshold;
    frame_.band = frame_.useThreshold ? highlightBand(settings) : 0.0f;
    frame_.hardStep = frame_.band < kGatherAlphaFloor;
    frame_.exactColumnMargin = exactColumnMargin(frame_);

    // A buffer without pixels reads 0 everywhere: no rows, every tap null.
    const bool hasPixels = from == From::Layer || buffer.pixels != nullptr;
    if (!hasPixels || buffer.width() == 0 || buffer.height() == 0 || frame_.width < 1) {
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
    bytes_ = static_cast<std::size_t>(rows * static_cast<uint64_t>(frame_.rowStride) * sizeof(float));
    memory_.allocate(bytes_, memory);
    data_ = static_cast<float*>(memory_.data());
    frame_.planes = data_;
    float* const zeroRow = data_ + static_cast<std::ptrdiff_t>(buffer.height()) * frame_.rowStride;
    std::fill(zeroRow, zeroRow + frame_.rowStride, 0.0f);
    frame_.zeroRow = zeroRow;
    // The zero row's run stays empty.
    opaqueRuns_.assign(static_cast<std::size_t>(rows) * 2, 0);
    runs_ = opaqueRuns_.data();
    frame_.opaqueRuns = runs_;
    frame_.y0 = buffer.y0;
    frame_.y1 = buffer.y1;
    rowStates_ = std::make_unique<std::atomic<uint8_t>[]>(static_cast<std::size_t>(buffer.height()));
}

namespace {

enum RowState : uint8_t { kNotBegun = 0, kFilling = 1, kFilled = 2 };

}  // namespace

void GatherPlanes::rowsReadBy(int32_t j, int32_t rows, int32_t& first, int32_t& end) const {
    first = 0;
    end = 0;
    if (height() == 0 || rows < 1 || frame_.count == 0) {
        return;
    }
    // A sample row floor(offset + Y) grows with the offset and with Y (float
    // addition and floor are monotone), so the lowest offset in the first
    // row and the highest in the last bound every tap; the row below the
    // highest is read too.
    const float top = static_cast<float>(j + frame_.originY);
    const float bottom = static_cast<float>(j + rows - 1 + frame_.originY);
    const double low = std::floor(static_cast<double>(lowestOffsetY_ + top)) - 1.0;
    const double high = std::floor(static_cast<double>(highestOffsetY_ + bottom)) + 2.0;
    if (!(low <= high)) {  // offsets that are not finite: every row
        end = height();
        return;
    }
    // Taps outside the buffer read its edge rows when the edges repeat, and
    // the zero row (always filled) when they do not.
    const double y0 = frame_.y0;
    const double y1 = frame_.y1 - 1;
    if (!frame_.repeatEdges && (high < y0 || low > y1)) {
        return;
    }
    first = static_cast<int32_t>(std::clamp(low, y0, y1) - y0);
    end = static_cast<int32_t>(std::clamp(high, y0, y1) - y0) + 1;
}

void GatherPlanes::fillRows(int32_t first, int32_t end, int32_t ahead) const {
    first = std::max(first, 0);
    end = std::min(end, height());
    ahead = std::min(std::max(ahead, end), height());
    for (int32_t r = first; r < ahead; ++r) {
        uint8_t expected = kNotBegun;
        if (rowStates_[r].load(std::memory_order_relaxed) == kNotBegun &&
            rowStates_[r].compare_exchange_strong(expected, kFilling, std::memory_order_relaxed)) {
            fillRow(r);
            rowStates_[r].store(kFilled, std::memory_order_release);
        }
    }
    // Rows other threads took: each is a few microseconds of work.
    for (int32_t r = first; r < end; ++r) {
        while (rowStates_[r].load(std::memory_order_acquire) != kFilled) {
            std::this_thread::yield();
        }
    }
}

void GatherPlanes::fillRow(int32_t r) const {
    const SourceBuffer& buffer = *frame_.context->buffer;
    float* const row = data_ + static_cast<std::ptrdiff_t>(r) * frame_.rowStride;
    float* const channels[4] = {row, row + frame_.channelStride, row + 2 * frame_.channelStride,
                                row + 3 * frame_.channelStride};
    const int32_t padLeft = buffer.x0 - frame_.planeX0;
    const int32_t width = buffer.width();
    const int32_t columns = frame_.planeX1 - frame_.planeX0;
    auto scatter = [&channels](int32_t c, const Rgba* values, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            channels[0][c + i] = values[i].r;
            channels[1][c + i] = values[i].g;
            channels[2][c + i] = values[i].b;
            channels[3][c + i] = values[i].a;
        }
    };
    if (from_ == From::Buffer) {
        scatter(padLeft, buffer.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(width), width);
    } else {
        float* const firstColumn[4] = {channels[0] + padLeft, channels[1] + padLeft, channels[2] + padLeft,
                                       channels[3] + padLeft};
        readPixelChannels(frame_.context->source, buffer.x0, buffer.y0 + r, width, firstColumn);
    }
    // The columns beyond the buffer hold what sourceBufferAt gives there: the
    // repeated edge, or 0.
    for (float* const channel : channels) {
        const float first = frame_.repeatEdges ? channel[padLeft] : 0.0f;
        const float last = frame_.repeatEdges ? channel[padLeft + width - 1] : 0.0f;
        std::fill(channel, channel + padLeft, first);
        std::fill(channel + padLeft + width, channel + columns, last);
    }
    // The longest run of exactly opaque columns, pads included.
    int32_t bestBegin = 0;
    int32_t bestEnd = 0;
    for (int32_t c = 0; c < columns;) {
        if (channels[3][c] != 1.0f) {
            ++c;
            continue;
        }
        const int32_t begin = c;
        while (c < columns && channels[3][c] == 1.0f) {
            ++c;
        }
        if (c - begin > bestEnd - bestBegin) {
            bestBegin = begin;
            bestEnd = c;
        }
    }
    int32_t* const run = runs_ + std::ptrdiff_t{2} * r;
    run[0] = bestBegin;
    run[1] = bestEnd;
}

void planGatherRow(const GatherFrame& frame, int32_t j, GatherTap* taps) {
    const float Y = static_cast<float>(j + frame.originY);
    // sourceBufferAt's rows: clamped first when the edges repeat, then 0
    // outside; the zero row is the one after the last.
    const int32_t zeroIndex = frame.y1 - frame.y0;
    auto planeIndex = [&frame, zeroIndex](int32_t y) -> int32_t {
        if (frame.y1 <= frame.y0) {
            return zeroIndex;
        }
        if (frame.repeatEdges) {
            y = y > frame.y1 - 1 ? frame.y1 - 1 : (y < frame.y0 ? frame.y0 : y);
        }
        if (y < frame.y0 || y >= frame.y1) {
            return zeroIndex;
        }
        return y - frame.y0;
    };
    auto planeRow = [&frame, zeroIndex](int32_t index) -> const float* {
        return index == zeroIndex ? frame.zeroRow : frame.planes + static_cast<std::ptrdiff_t>(index) * frame.rowStride;
    };
    // Columns opaque in both rows: the overlap of their runs.
    auto opaqueRun = [&frame](int32_t at, int32_t below, int32_t& begin, int32_t& end) {
        begin = 0;
        end = 0;
        if (frame.opaqueRuns != nullptr) {
            begin = std::max(frame.opaqueRuns[2 * at], frame.opaqueRuns[2 * below]);
            end = std::min(frame.opaqueRuns[2 * at + 1], frame.opaqueRuns[2 * below + 1]);
        }
    };
    for (int32_t k = 0; k < frame.count; ++k) {
        const float sy = frame.offsetY[k] + Y;
        const auto iy = static_cast<int32_t>(std::floor(sy));
        const float offsetX = frame.offsetX[k];
        const float column = std::floor(offsetX);
        // In double, 1 - fraction is exact; the fraction itself is exact in float.
        const bool exact = std::isfinite(offsetX) && 1.0 - double{offsetX - column} > frame.exactColumnMargin;
        const int32_t at = planeIndex(iy);
        const int32_t below = planeIndex(iy + 1);
        int32_t opaqueBegin = 0;
        int32_t opaqueEnd = 0;
        opaqueRun(at, below, opaqueBegin, opaqueEnd);
        taps[k] = GatherTap{planeRow(at),
                            planeRow(below),
                            sy - static_cast<float>(iy),
                            offsetX,
                            exact,
                            exact ? static_cast<int32_t>(column) : 0,
                            opaqueBegin,
                            opaqueEnd};
    }
}

}  // namespace vesk
