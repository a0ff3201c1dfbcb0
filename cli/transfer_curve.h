// How a picture file's stored values relate to light, and its pixels decoded to linear light and encoded back
#pragma once

#include <cstdint>
#include <string>

#include "cli/image_io.h"

namespace vesk::cli {

// A file's transfer curve: the sRGB curve (IEC 61966-2-1: a linear toe, then
// a 2.4 power), or a pure power curve, stored = linear^gamma (a PNG's gAMA
// value: 0.45455 for the common "gamma 2.2" files, 1 for linear data).
struct TransferCurve {
    enum class Kind { srgb, power };
    Kind kind = Kind::srgb;
    double gamma = 1.0;  // power only

    static TransferCurve srgb() { return {}; }
    static TransferCurve power(double gamma) { return {Kind::power, gamma}; }

    // Stored value (0 to 1) to linear light, and back. Negative values are
    // mirrored, so that the curve is odd and never gives NaN for a finite value.
    double toLinear(double stored) const;
    double fromLinear(double linear) const;
    // "sRGB" or "gamma 0.45455", for messages.
    std::string name() const;
};

// The picture's colour decoded to linear light, in place: each pixel's
// straight colour, snapped to the file's code values 0..maxCode (255 or
// 65535: the picture was read from such a file, so the snap only undoes the
// premultiplication's rounding), decoded, then premultiplied again by the
// same alpha. Alpha is untouched; pixels without alpha have no colour.
void decodeToLinear(Image& picture, const TransferCurve& curve, int32_t maxCode);

// The inverse, in place: premultiplied linear light to premultiplied stored
// values, by the straight colour, so that partly covered edges keep their
// colour. Pixels with no coverage (alpha 0 or below, or NaN) are left alone.
void encodeFromLinear(Image& picture, const TransferCurve& curve);

}  // namespace vesk::cli
