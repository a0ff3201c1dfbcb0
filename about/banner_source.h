// Where the banner's PNG bytes come from, with a seam for tests to substitute damaged or missing ones
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vesk {

// The PNG bytes of the banner, or nothing when the module carries none.
using BannerPng = std::optional<std::span<const uint8_t>>;
using BannerPngSource = BannerPng (*)();

// The module's own banner: embedded at build time natively, resource RCDATA
// 2001 of the module on Windows.
BannerPng moduleBannerPng();

// Replaces where decodeBanner takes its bytes from; nullptr restores the
// module's own. Lets tests feed damaged, missing or wrongly sized pictures.
void setBannerPngSource(BannerPngSource source);

}  // namespace vesk
