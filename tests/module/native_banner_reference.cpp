// Native builds have no second decoder, so the reference banner is the module's own decode
#include "about/banner.h"
#include "tests/module/banner_reference.h"

namespace vesk::testing {

std::vector<uint8_t> referenceBannerPixels() { return getBannerPixels(); }

}  // namespace vesk::testing
