// An OpenEXR file's header walked before the library reads it, so that no claim in it makes the library allocate more than the file holds
#pragma once

#include <string>

namespace vesk::cli {

// Throws ImageError when the header of the OpenEXR file at `path` claims
// more than the file can hold: an attribute larger than the rest of the
// file, a data window beyond the size limit, a preview or a string list
// larger than the file, a table of pixel chunks that the file cannot hold.
// Anything it cannot judge (a file it cannot open, a header cut short) is
// left to the library.
void checkExrHeader(const std::string& path);

}  // namespace vesk::cli
