// Walks a PNG's chunk headers up to the image data for the sRGB and gAMA chunks, reading nothing else
#include "cli/png_transfer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/image_file.h"
#include "cli/image_io.h"

namespace vesk::cli {
namespace {

uint32_t bigEndian(const unsigned char* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// gAMA holds the gamma times 100000.
constexpr double kGammaScale = 100000.0;
// A chunk's length is below 2^31 (the PNG standard).
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

}  // namespace

TransferCurve pngTransferCurve(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ImageError("cannot read " + quoted(path) + ": " + std::strerror(errno));
    unsigned char signature[8];
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature) return TransferCurve::srgb();
    bool srgb = false;
    std::optional<double> gamma;
    for (;;) {
        unsigned char head[8];  // length, then type
        if (std::fread(head, 1, sizeof head, file.get()) != sizeof head) break;
        const uint32_t length = bigEndian(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (length > kMaxChunkLength || type == "IDAT" || type == "IEND") break;
        if (type == "sRGB") srgb = true;
        if (type == "gAMA" && length == 4) {
            unsigned char value[4];
            if (std::fread(value, 1, sizeof value, file.get()) != sizeof value) break;
            // A gamma of 0 is no curve; decoders ignore the chunk.
            if (const uint32_t g = bigEndian(value); g != 0) gamma = double(g) / kGammaScale;
            if (std::fseek(file.get(), 4, SEEK_CUR) != 0) break;  // its CRC
            continue;
        }
        if (std::fseek(file.get(), long(length) + 4, SEEK_CUR) != 0) break;  // the data and the CRC
    }
    if (srgb || !gamma) return TransferCurve::srgb();
    return TransferCurve::power(*gamma);
}

}  // namespace vesk::cli
