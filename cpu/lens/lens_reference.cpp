// The plain per-pixel loop over the aperture mask, in double, that every faster correlation is checked against
#include "cpu/lens/lens_reference.h"

#include <vector>

#include "cpu/lens/lens_fields.h"

namespace vesk {

void lensReferenceFrame(const LensSource& source, const PixelView& output, const ApertureMask& mask,
                        const SanitizedSettings& settings, LensWeighting weighting, const PixelView& mixSource) {
    const LensFieldLayout layout = lensFieldLayout(settings, weighting);
    double fields[kMaxLensFields];
    double sums[kMaxLensFields];
    for (int32_t j = 0; j < output.height; ++j) {
        for (int32_t i = 0; i < output.width; ++i) {
            const int32_t x = i + output.originX;
            const int32_t y = j + output.originY;
            for (int32_t f = 0; f < layout.fieldCount; ++f) sums[f] = 0.0;
            for (int32_t v = 0; v < mask.height; ++v) {
                for (int32_t u = 0; u < mask.width; ++u) {
                    const double m = mask.weights[size_t(v) * size_t(mask.width) + size_t(u)];
                    if (m == 0.0) continue;
                    const Rgba p = source.at(x + u - mask.centreX, y + v - mask.centreY);
                    lensPixelFields(layout, settings, p, fields);
                    for (int32_t f = 0; f < layout.fieldCount; ++f) sums[f] += m * fields[f];
                }
            }
            const LensSums s = lensSumsFromFields(layout, sums);
            writePixel(output, i, j,
                       resolveLensSums(s, mask.totalWeight, settings, layout.useThreshold, readPixel(mixSource, x, y)));
        }
    }
}

}  // namespace vesk
