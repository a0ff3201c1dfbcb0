// The banner decoded once per process from a replaceable source, so tests can feed it broken pictures
#include "about/banner.h"

#include <atomic>
#include <stdexcept>

#include "about/banner_codec.h"
#include "about/banner_source.h"
#include "about/decoded_once.h"

namespace vesk {
namespace {

std::atomic<BannerPngSource> bannerSource{nullptr};

}  // namespace

void setBannerPngSource(BannerPngSource source) { bannerSource.store(source); }

BannerPixels decodeBanner() {
    const BannerPngSource source = bannerSource.load();
    const BannerPng png = source != nullptr ? source() : moduleBannerPng();
    if (!png) throw std::runtime_error("Banner PNG resource is missing");
    return decodeBannerPng(*png);
}

const BannerPixels& getBannerPixels() { return decodedOnce<&decodeBanner>(); }

}  // namespace vesk
