// The output world both protocols lend a frame, guarded and filled with garbage
#include "hostsim/frame_run.h"

#include <algorithm>
#include <cstring>

namespace vesk::hostsim {
namespace {

constexpr int32_t kOutputGuardBytes = 64;
constexpr uint8_t kUnwrittenByte = 0x5A;

}  // namespace

std::unique_ptr<World> lentOutput(int32_t width, int32_t height, Depth depth, int32_t rowPaddingBytes, int32_t originX,
                                  int32_t originY) {
    auto out = std::make_unique<World>(std::max(0, width), std::max(0, height), worldDepthCode(depth), rowPaddingBytes,
                                       originX, originY, kOutputGuardBytes, World::Pixels::unset);
    for (int32_t y = 0; y < out->height(); ++y)
        std::memset(out->row(y), kUnwrittenByte, std::size_t(out->width() * out->bytesPerPixel()));
    return out;
}

std::string messageOf(const PF_OutData& out) {
    return std::string(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
}

}  // namespace vesk::hostsim
