// The command-line renderer's picture readers: PNG and OpenEXR bytes through
// the same code `solvane render` reads its input and shape layer with, then
// into host worlds at each depth as the renderer hands them over. libpng and
// OpenEXR parse; what is searched here is our handling of what they return
// (sizes, channel layouts, bit depths, alpha, values). A refusal must be an
// ImageError that names the file; an accepted picture must be consistent.
// The render's own reading of its input layer at 8 bits (straight into a
// world for an 8-bit PNG) must accept and refuse the same files and give
// the world the picture gives.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "cli/image_io.h"
#include "cli/world_convert.h"
#include "fuzz/fuzz_failure.h"

namespace {

[[noreturn]] void fail(const std::string& what) { vesk::fuzzing::failTarget("image reader fuzzer", what); }

// The bytes as a file with a path, in memory.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, std::size_t size) {
        fd_ = memfd_create("fuzz-image", 0);
        if (fd_ < 0) fail("memfd_create failed");
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) fail("write to the memory file failed");
            done += std::size_t(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

void check(const vesk::cli::Image& image) {
    if (image.width <= 0 || image.height <= 0) fail("an accepted picture without pixels");
    if (image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        fail("pixel storage does not match the size");
    if (image.naturalDepth < 0 || image.naturalDepth > 2) fail("natural depth out of range");
    if (image.naturalDepth != 2) {
        // PNG: straight alpha made premultiplied, every value within 0..1.
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            const float a = image.rgba[i + 3];
            if (!(a >= 0.0f && a <= 1.0f)) fail("PNG alpha outside 0..1");
            for (int c = 0; c < 3; ++c)
                if (!(image.rgba[i + std::size_t(c)] >= 0.0f && image.rgba[i + std::size_t(c)] <= a))
                    fail("PNG colour outside 0..alpha");
        }
    }
    // The renderer hands the picture to the host at any of the three depths.
    if (int64_t(image.width) * image.height <= 65536)
        for (int32_t depth = 0; depth < 3; ++depth) {
            auto world = vesk::cli::makeWorld(image, depth);
            if (world->width() != image.width || world->height() != image.height) fail("world size differs");
        }
}

void expectNamed(const vesk::cli::ImageError& e, const std::string& path) {
    if (std::string(e.what()).find(path) == std::string::npos)
        fail(std::string("message without the file name: ") + e.what());
}

void checkSameWorld(const vesk::hostsim::World& got, const vesk::hostsim::World& expected) {
    if (got.depth() != expected.depth() || got.width() != expected.width() || got.height() != expected.height())
        fail("the input layer's world differs in size or depth from the picture's");
    const auto bytes = std::size_t(got.width()) * std::size_t(got.bytesPerPixel());
    for (int32_t y = 0; y < got.height(); ++y)
        if (std::memcmp(got.row(y), expected.row(y), bytes) != 0)
            fail("the input layer's pixels differ from the picture's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    MemoryFile file(data, size);
    std::optional<vesk::cli::Image> image;
    try {
        image = vesk::cli::readImage(file.path());
        check(*image);
    } catch (const vesk::cli::ImageError& e) {
        expectNamed(e, file.path());
    }
    try {
        const vesk::cli::InputLayer layer = vesk::cli::readInputLayer(file.path(), 0, false);
        if (!image) fail("the input layer read a file the picture reader refused");
        if (int64_t(image->width) * image->height <= 65536)
            checkSameWorld(*layer.world, *vesk::cli::makeWorld(*image, 0));
    } catch (const vesk::cli::ImageError& e) {
        if (image) fail(std::string("the input layer refused a file the picture reader read: ") + e.what());
        expectNamed(e, file.path());
    }
    return 0;
}
