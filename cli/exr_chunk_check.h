// An OpenEXR file's first part read through the library's core before the C++ library reads it, so that no damaged chunk hands the picture memory the file never held
#pragma once

#include <cstdint>
#include <string>

namespace vesk::cli {

// A data window, inclusive, as the C++ library read it.
struct ExrWindow {
    int32_t minX, minY, maxX, maxY;
};

// Throws ImageError when the library's core cannot read the header or a
// pixel chunk of the first part of the OpenEXR file at `path`, reads another
// data window than `expected`, or finds a chunk that holds fewer bytes than
// its lines need once decompressed or claims more than the file's
// `fileSize` bytes. The C++ library copies such a chunk's lines from its own
// buffer whatever the chunk held, and reads headers the core refuses, so the
// picture would carry whatever that memory held before.
// Call it once the C++ library's reading of the header has passed the size
// limits: the core allocates for each chunk what the window implies. A deep
// part, which the C++ reader refuses by itself, is left to it, and chunks of
// the DWA compressions are checked for their sizes only.
void checkExrChunks(const std::string& path, const ExrWindow& expected, uint64_t fileSize);

}  // namespace vesk::cli
