// The row function that copies the GPU result into the output buffer, honouring the driver's row pitch
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/pixel_view.h"
#include "core/render_settings.h"

namespace vesk {

// The GPU result as mapped for reading: float RGBA rows, RowPitch bytes apart
// (the driver may pad rows beyond width * 16 bytes).
struct ReadbackContext {
    const unsigned char* data = nullptr;
    std::size_t rowPitch = 0;
    PixelView output;
    SanitizedSettings settings;  // only mix is read
    PixelView source;
};

// Row function: output row y from readback row y, cross-faded with the source
// by the Effect Mix exactly as the CPU gather does.
void readbackRow(const ReadbackContext& context, int32_t y);

}  // namespace vesk
