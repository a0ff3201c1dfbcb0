// Float renders made fit for an 8-bit picture a person looks at
#pragma once

#include "cli/image_io.h"

namespace vesk::cli {

// The picture over black, opaque, with values above 1 rolled off smoothly
// towards white so that bright bokeh keeps its shape; values below the knee
// are kept as they are. The picture's place is kept.
Image forDisplay(const Image& picture);

}  // namespace vesk::cli
