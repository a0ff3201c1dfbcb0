// The constants that give each built-in aperture shape its look, one row per shape
#include "kernel/shape_table.h"

#include <array>

namespace vesk {
namespace {

constexpr std::array<ShapeRow, ShapeTable::rowCount> kRows{{
    {0.0635, 0.0423, 0, 0, 0.0},    // Circle
    {0.8965, 0.0183, 0, 0, 0.0},    // Ring
    {0.3572, 0.0392, 0, 0, 0.0},    // Donut
    {0.0424, 0.0424, 5, 2, 2.0},    // Spiral
    {0.0424, 0.0424, 3, 1, 0.23},   // 3 Star
    {0.0424, 0.0424, 5, 2, -0.18},  // 5 Star
    {0.0424, 0.0424, 8, 3, 0.17},   // 8 Star
}};

}  // namespace

const ShapeRow& ShapeTable::row(int32_t shape) {
    if (shape < 0 || shape >= rowCount) {
        return kRows[0];
    }
    return kRows[static_cast<std::size_t>(shape)];
}

}  // namespace vesk
