// The one PNG decode step, backed by the platform's decoder, with the failures the banner may raise
#pragma once

#include <cstdint>
#include <span>

#include "about/banner.h"

namespace vesk {

// Decodes PNG bytes into the banner's BGRA layout: the platform's decoder
// (the Windows Imaging Component on Windows, libpng elsewhere). Raises the
// "could not be decoded" and "Unexpected banner dimensions" errors.
BannerPixels decodeBannerPng(std::span<const uint8_t> png);

}  // namespace vesk
