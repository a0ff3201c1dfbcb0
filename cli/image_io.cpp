// Picture files by name and content: which format, read and written through its codec, written atomically
#include "cli/image_io.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/atomic_file.h"
#include "cli/exr_io.h"
#include "cli/image_file.h"
#include "cli/png_io.h"
#include "cli/straight_alpha.h"

namespace vesk::cli {
namespace {

// Chooses a codec for a picture file and passes the pixels through it. Reading goes by the first
// bytes of the file and ignores its name; writing goes by the extension, lower-cased here. Both
// writers check name and size before they create anything, then fill a temporary file that
// replaces the target once it is complete.
std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "a.b/file" the dot is at 1 and the slash
    // at 3, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    // tolower is undefined for negative values, which a plain char may hold for non-ASCII bytes;
    // hence the unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

void checkWritable(const std::string& path, std::optional<ImageFormat> format, int32_t width, int32_t height) {
    if (!format) throw ImageError("cannot write " + quoted(path) + ": the name must end in .png or .exr");
    if (width <= 0 || height <= 0) throw ImageError("cannot write " + quoted(path) + ": the picture is empty");
}

}  // namespace

std::optional<ImageFormat> formatForName(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".png") return ImageFormat::Png;
    if (ext == ".exr") return ImageFormat::Exr;
    return std::nullopt;
}

Image readImage(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ImageError("cannot read " + quoted(path) + ": " + std::strerror(errno));
    unsigned char magic[8] = {};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const unsigned char kExr[4] = {0x76, 0x2F, 0x31, 0x01};
    // The count is tested first, so that a file shorter than the signature is never matched
    // against the zeros left in the buffer.
    if (got == 8 && std::memcmp(magic, kPng, 8) == 0) {
        // The signature has been consumed, and the PNG reader is given the file from its start.
        std::rewind(file.get());
        return readPng(path, file.get());
    }
    if (got >= 4 && std::memcmp(magic, kExr, 4) == 0) {
        // readExr takes the path and not this handle, so the handle is closed first.
        file.reset();
        return readExr(path);
    }
    throw ImageError("cannot read " + quoted(path) + ": not a PNG or OpenEXR file");
}

void writeImage(const std::string& path, const Image& image, int pngBits) {
    writeImage(path, image, pngBits, std::nullopt);
}

void writeImage(const std::string& path, const Image& image, int pngBits, std::optional<double> pngGamma) {
    const std::optional<ImageFormat> format = formatForName(path);
    checkWritable(path, format, image.width, image.height);
    if (*format == ImageFormat::Png) {
        writeAtomically(path, [&](std::FILE* file) { writePng(path, file, image, pngBits == 16 ? 16 : 8, pngGamma); });
    } else {
        TempFile temp(path);
        close(temp.release());
        writeExr(temp.path(), path, image);
        temp.commit(path);
    }
}

void writeHostPng8(const std::string& path, int32_t width, int32_t height,
                   const std::function<const uint8_t*(int32_t y)>& hostRow) {
    checkWritable(path, formatForName(path), width, height);
    if (formatForName(path) != ImageFormat::Png)
        throw ImageError("cannot write " + quoted(path) + ": only a PNG is written from 8-bit pixels");
    const ByteGridStraight& straight = ByteGridStraight::instance();
    writeAtomically(path, [&](std::FILE* file) {
        writePngRows(path, file, width, height, 8, [&](int32_t y, uint8_t* row) {
            // Both sides use 4 bytes per pixel, so the two pointers advance together while the
            // byte order changes from A, R, G, B to straight R, G, B, A.
            const uint8_t* argb = hostRow(y);
            for (int32_t x = 0; x < width; ++x, argb += 4, row += 4) straight.fromHostBytes(argb, row);
        });
    });
}

}  // namespace vesk::cli
