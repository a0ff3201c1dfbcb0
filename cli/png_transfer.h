// Which transfer curve a PNG file says its values follow, from its sRGB and gAMA chunks
#pragma once

#include <string>

#include "cli/transfer_curve.h"

namespace vesk::cli {

// The curve of the PNG at `path`: sRGB when it holds an sRGB chunk, a pure
// power curve when it holds a gAMA chunk and no sRGB chunk (the PNG
// standard's precedence), and sRGB otherwise: the curve every file without
// a word on it is taken to have. A cHRM chunk names primaries, not a curve,
// and an ICC profile is not read; neither changes the answer. Only the
// chunks before the image data are looked at. Throws ImageError when the
// file cannot be opened; a file whose chunks end early gives what it said
// so far (reading its pixels reports the damage).
TransferCurve pngTransferCurve(const std::string& path);

}  // namespace vesk::cli
