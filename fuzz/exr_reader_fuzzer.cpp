// The command-line renderer's OpenEXR reader: its own header walk, then the library's, then the picture
#include <cstddef>
#include <cstdint>

#include "fuzz/picture_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const unsigned char kMagic[4] = {0x76, 0x2F, 0x31, 0x01};
    if (!vesk::fuzzing::startsWith(data, size, kMagic, sizeof kMagic)) return -1;
    vesk::fuzzing::readBothWays(data, size);
    return 0;
}
