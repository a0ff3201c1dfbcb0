// The command-line renderer's PNG reader, both as a picture and as the 8-bit input layer read row by row
#include <cstddef>
#include <cstdint>

#include "fuzz/picture_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!vesk::fuzzing::startsWith(data, size, kSignature, sizeof kSignature)) return -1;
    vesk::fuzzing::readBothWays(data, size);
    return 0;
}
