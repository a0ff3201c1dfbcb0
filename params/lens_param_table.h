// The Lens effect's controls as plain data, keyed by their position, beside the first effect's table
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "AE_Effect.h"
#include "params/lens_param_index.h"
#include "params/param_table.h"

namespace vesk {

constexpr std::size_t kLensParamCount = std::size_t(LensParamIndex::Count);

// Row i is the Lens control at position i, in the first effect's row format.
// Row 0, the input layer, is the host's own and is not registered. A group's
// start and end are rows of their own; the Focus Point's default lies in the
// layer's middle.
const std::array<ParamRow, kLensParamCount>& lensParamTable();
const ParamRow& lensParamRow(LensParamIndex index);
inline std::span<const ParamRow> registeredLensParams() {
    return std::span<const ParamRow>(lensParamTable()).subspan(1);
}

// The host definition record of one Lens row: makeParamDef's, with a point's
// default (percent of the layer, 16.16) filled in.
PF_ParamDef makeLensParamDef(const ParamRow& entry);

// The Focus Point's default, in percent of the layer's width and height.
inline constexpr double kFocusPointDefaultPercent = 50.0;

}  // namespace vesk
