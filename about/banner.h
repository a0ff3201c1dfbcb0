// The banner picture in the layout the host's drawing suite takes, decoded once and shared by every caller
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// The banner picture as the "About" control hands it to the host: 32-bit BGRA,
// straight alpha, rows top to bottom with no padding between them.
using BannerPixels = std::vector<uint8_t>;

constexpr int32_t kBannerWidth = 960;
constexpr int32_t kBannerHeight = 240;
constexpr int32_t kBannerRowBytes = kBannerWidth * 4;
constexpr std::size_t kBannerBytes = std::size_t(kBannerRowBytes) * kBannerHeight;

// The process-wide banner, decoded on first use. A failed decode leaves
// nothing behind and its error reaches the caller; the next call decodes again.
const BannerPixels& getBannerPixels();

// Decodes the module's banner PNG. Raises std::runtime_error with
// "Banner PNG resource is missing", "Banner PNG could not be decoded" or
// "Unexpected banner dimensions".
BannerPixels decodeBanner();

}  // namespace vesk
