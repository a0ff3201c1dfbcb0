// OpenEXR pictures in and out, keeping the display window as the layer and the data window as the pixels
#pragma once

#include <string>

#include "cli/image_io.h"

namespace vesk::cli {

// The picture of an OpenEXR file, premultiplied as the format keeps it;
// throws ImageError.
Image readExr(const std::string& path);

// The picture into `path` as OpenEXR; errors name `target`, the file the
// caller renames `path` to. Throws ImageError.
void writeExr(const std::string& path, const std::string& target, const Image& image);

}  // namespace vesk::cli
