// What both picture-reader fuzz targets promise of a file: a named refusal or a consistent picture, the same from both ways in
#pragma once

// The bytes go through the same code `solvane render` reads its input and
// shape layer with, then into host worlds at each depth as the renderer hands
// them over. libpng and OpenEXR parse, with their own checks on; what is
// searched here is our handling of what they return (sizes, channel layouts,
// bit depths, alpha, values). A refusal must be an ImageError that names the
// file; an accepted picture must be consistent. The render's own reading of
// its input layer at 8 bits (straight into a world for an 8-bit PNG) must
// accept and refuse the same files and give the world the picture gives.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "cli/image_file.h"
#include "cli/image_io.h"
#include "cli/png_direct.h"
#include "cli/png_io.h"
#include "cli/world_convert.h"
#include "fuzz/fuzz_failure.h"

namespace vesk::fuzzing {

// Pictures above this many pixels are read but not turned into worlds or
// compared with the input layer: the readers' size limits are what matters
// for them, and a few large pictures would otherwise take most of a
// campaign's time in plain copying.
constexpr int64_t kWorldPixelLimit = 65536;

[[noreturn]] inline void failPicture(const std::string& what) { failTarget("picture reader fuzzer", what); }

// The bytes as a file with a path, in memory.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, std::size_t size) {
        fd_ = memfd_create("fuzz-picture", 0);
        if (fd_ < 0) failPicture("memfd_create failed");
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) failPicture("write to the memory file failed");
            done += std::size_t(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

inline void checkPicture(const cli::Image& image) {
    if (image.width <= 0 || image.height <= 0) failPicture("an accepted picture without pixels");
    if (image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        failPicture("pixel storage does not match the size");
    if (image.naturalDepth < 0 || image.naturalDepth > 2) failPicture("natural depth out of range");
    if (image.naturalDepth != 2) {
        // PNG: straight alpha made premultiplied, every value within 0..1.
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            const float a = image.rgba[i + 3];
            if (!(a >= 0.0f && a <= 1.0f)) failPicture("PNG alpha outside 0..1");
            for (int c = 0; c < 3; ++c)
                if (!(image.rgba[i + std::size_t(c)] >= 0.0f && image.rgba[i + std::size_t(c)] <= a))
                    failPicture("PNG colour outside 0..alpha");
        }
    }
    // The renderer hands the picture to the host at any of the three depths.
    if (int64_t(image.width) * image.height <= kWorldPixelLimit)
        for (int32_t depth = 0; depth < 3; ++depth) {
            auto world = cli::makeWorld(image, depth);
            if (world->width() != image.width || world->height() != image.height) failPicture("world size differs");
        }
}

inline void expectNamed(const cli::ImageError& e, const std::string& path) {
    if (std::string(e.what()).find(path) == std::string::npos)
        failPicture(std::string("message without the file name: ") + e.what());
}

inline void checkSameWorld(const hostsim::World& got, const hostsim::World& expected) {
    if (got.depth() != expected.depth() || got.width() != expected.width() || got.height() != expected.height())
        failPicture("the input layer's world differs in size or depth from the picture's");
    const auto bytes = std::size_t(got.width()) * std::size_t(got.bytesPerPixel());
    for (int32_t y = 0; y < got.height(); ++y)
        if (std::memcmp(got.row(y), expected.row(y), bytes) != 0)
            failPicture("the input layer's pixels differ from the picture's");
}

// Reads the bytes as a picture and as the renderer's 8-bit input layer.
// A PNG the direct reader takes must be one that libpng reads without an
// error, to the same pixels.
inline void checkDirectPng(const std::string& path, const cli::Image& direct) {
    cli::FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) failPicture("cannot open the memory file again");
    try {
        const cli::Image viaLibpng = cli::readPngWithLibpng(path, file.get());
        if (viaLibpng.width != direct.width || viaLibpng.height != direct.height ||
            viaLibpng.naturalDepth != direct.naturalDepth || viaLibpng.rgba != direct.rgba)
            failPicture("the direct PNG reader gives other pixels than libpng");
    } catch (const cli::ImageError& e) {
        failPicture(std::string("the direct PNG reader took a file libpng refuses: ") + e.what());
    }
}

inline void readBothWays(const uint8_t* data, std::size_t size) {
    MemoryFile file(data, size);
    const bool direct =
        cli::readPngDirect(
            data, size, cli::kMaxPixels, cli::kDeflateMaxRatio, [](int32_t, int32_t) { return false; },
            [](int32_t, const uint8_t*) {}) == cli::DirectPng::declined;
    std::optional<cli::Image> image;
    try {
        image = cli::readImage(file.path());
        checkPicture(*image);
        if (direct) checkDirectPng(file.path(), *image);
    } catch (const cli::ImageError& e) {
        if (direct) failPicture(std::string("the reader refused a file the direct PNG reader takes: ") + e.what());
        expectNamed(e, file.path());
    }
    try {
        const cli::InputLayer layer = cli::readInputLayer(file.path(), 0, false);
        if (!image) failPicture("the input layer read a file the picture reader refused");
        if (int64_t(image->width) * image->height <= kWorldPixelLimit)
            checkSameWorld(*layer.world, *cli::makeWorld(*image, 0));
    } catch (const cli::ImageError& e) {
        if (image) failPicture(std::string("the input layer refused a file the picture reader read: ") + e.what());
        expectNamed(e, file.path());
    }
}

// Whether the bytes begin with `magic`: each target leaves the other
// format's files out of its corpus.
inline bool startsWith(const uint8_t* data, std::size_t size, const unsigned char* magic, std::size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

}  // namespace vesk::fuzzing
