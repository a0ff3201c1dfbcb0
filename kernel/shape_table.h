// The built-in shapes reduced to a few numbers each, so one generator draws them all
#pragma once

#include <cstdint>

namespace vesk {

// The constants of one built-in aperture shape.
struct ShapeRow {
    double innerRadius;  // a: radius of the first sample
    double densityBias;  // b: thins the samples near the inner radius
    int32_t armCount;    // n: 0 means no arms (golden-angle sunflower)
    int32_t armStep;     // k: arms advanced from one sample to the next
    double twist;        // c: radians added from the centre to the rim
};

// One row per built-in shape, indexed by the shape number 0..6.
class ShapeTable {
public:
    static constexpr int32_t rowCount = 7;

    // Any index outside 0..6 (the Custom Layer's fallback included) gives the
    // Circle row.
    static const ShapeRow& row(int32_t shape);
};

}  // namespace vesk
