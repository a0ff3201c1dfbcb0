// An OpenEXR file's first part read through the library's core before the C++ library reads it, so that no damaged chunk hands the picture memory the file never held
#pragma once

#include <string>

namespace vesk::cli {

// Throws ImageError when the library's core cannot read the header or a
// pixel chunk of the first part of the OpenEXR file at `path`, or a chunk
// holds fewer bytes than its lines need once decompressed. The C++ library
// copies such a chunk's lines from its own buffer whatever the chunk held,
// and reads headers the core refuses, so the picture would carry whatever
// that memory held before. A deep part, which the C++ reader refuses by
// itself, is left to it.
void checkExrChunks(const std::string& path);

}  // namespace vesk::cli
