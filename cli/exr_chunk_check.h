// An OpenEXR file's pixel chunks checked before the library reads them, so that no chunk shorter than its lines hands the picture memory the file never held
#pragma once

#include <string>

namespace vesk::cli {

// Throws ImageError when a pixel chunk of the first part of the OpenEXR file
// at `path` holds fewer bytes than its lines need once decompressed, or
// cannot be decompressed at all. The C++ library copies such a chunk's lines
// from its own buffer whatever the chunk held, so the picture would carry
// whatever that memory held before. Anything it cannot judge (a file it
// cannot open, a deep part) is left to the library.
void checkExrChunks(const std::string& path);

}  // namespace vesk::cli
