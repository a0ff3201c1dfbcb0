#pragma once

#include <cstddef>

namespace vesk {

// The banner picture's PNG file, compiled into native builds; the Windows
// module reads the same file from its resources (RCDATA 2001) instead.
extern const unsigned char bannerPng[];
extern const std::size_t bannerPngSize;

}  // namespace vesk
