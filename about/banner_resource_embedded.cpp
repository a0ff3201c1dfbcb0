// Builds without module resources carry the banner's PNG bytes compiled in.
#include "about/banner_source.h"
#include "resources/banner_png.h"

namespace vesk {

BannerPng moduleBannerPng() { return std::span<const uint8_t>(bannerPng, bannerPngSize); }

}  // namespace vesk
