// OpenEXR through the OpenEXR library, with the header walked and size limits checked before any allocation
#include "cli/exr_io.h"

#include <sys/stat.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "cli/exr_chunk_check.h"
#include "cli/exr_header_check.h"
#include "cli/image_file.h"

namespace vesk::cli {

namespace {

ImageError unsupportedSize(const std::string& path, int64_t w, int64_t h) {
    return ImageError("cannot read " + quoted(path) + ": unsupported size " + std::to_string(w) + " x " +
                      std::to_string(h));
}

}  // namespace

// Colour is premultiplied by the format's convention.

Image readExr(const std::string& path) {
    try {
        checkExrHeader(path);
        Imf::InputFile file(path.c_str());
        const Imath::Box2i dw = file.header().dataWindow();
        const Imath::Box2i display = file.header().displayWindow();
        const int64_t w = int64_t(dw.max.x) - dw.min.x + 1;
        const int64_t h = int64_t(dw.max.y) - dw.min.y + 1;
        if (w <= 0 || h <= 0 || w * h > kMaxPixels) throw unsupportedSize(path, w, h);
        // The layer is the display window; layer coordinates must stay within
        // 32 bits wherever the data window lies.
        const int64_t lw = int64_t(display.max.x) - display.min.x + 1;
        const int64_t lh = int64_t(display.max.y) - display.min.y + 1;
        const int64_t offsetX = int64_t(dw.min.x) - display.min.x;
        const int64_t offsetY = int64_t(dw.min.y) - display.min.y;
        constexpr int64_t kReach = int64_t(1) << 28;
        if (lw <= 0 || lh <= 0 || lw * lh > kMaxPixels || offsetX < -kReach || offsetX > kReach || offsetY < -kReach ||
            offsetY > kReach)
            throw ImageError("cannot read " + quoted(path) + ": unsupported display window " + std::to_string(lw) +
                             " x " + std::to_string(lh) + " with the data at " + std::to_string(offsetX) + ", " +
                             std::to_string(offsetY));
        const Imf::ChannelList& channels = file.header().channels();
        const bool rgb = channels.findChannel("R") || channels.findChannel("G") || channels.findChannel("B");
        const bool grey = channels.findChannel("Y") != nullptr;
        if (!rgb && !grey) throw ImageError("cannot read " + quoted(path) + ": no R, G, B or Y channel");
        // A header is a few bytes and may claim any size: a file too small to
        // hold its data window's samples, even at the best compression the
        // format has (deflate's), is refused before the picture is allocated.
        uint64_t storedBytes = 0;
        for (auto c = channels.begin(); c != channels.end(); ++c) {
            const uint64_t sampling =
                uint64_t(std::max(c.channel().xSampling, 1)) * uint64_t(std::max(c.channel().ySampling, 1));
            storedBytes += uint64_t(w) * uint64_t(h) * (c.channel().type == Imf::HALF ? 2u : 4u) / sampling;
        }
        struct stat info {};
        // Where the size is unknown (not a plain file), no bound is drawn from it.
        const uint64_t fileSize = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? uint64_t(info.st_size)
                                                                                        : UINT64_MAX;
        if (storedBytes / kDeflateMaxRatio > fileSize)
            throw ImageError("cannot read " + quoted(path) + ": the file ends before the " + std::to_string(w) + " x " +
                             std::to_string(h) + " pixels its header claims");
        checkExrChunks(path, ExrWindow{dw.min.x, dw.min.y, dw.max.x, dw.max.y}, fileSize);
        Image image{int32_t(w), int32_t(h)};
        image.naturalDepth = 2;
        image.left = int32_t(offsetX);
        image.top = int32_t(offsetY);
        image.layerWidth = int32_t(lw);
        image.layerHeight = int32_t(lh);
        image.fileX = display.min.x;
        image.fileY = display.min.y;
        // The frame buffer's base is placed so that the data window's
        // top-left pixel lands on the first element.
        char* base = reinterpret_cast<char*>(image.rgba.data()) -
                     (int64_t(dw.min.x) + int64_t(dw.min.y) * w) * int64_t(4 * sizeof(float));
        const std::size_t xs = 4 * sizeof(float);
        const std::size_t ys = xs * std::size_t(w);
        Imf::FrameBuffer fb;
        if (rgb) {
            const char* names[3] = {"R", "G", "B"};
            for (int c = 0; c < 3; ++c)
                fb.insert(names[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), xs, ys, 1, 1, 0.0));
        } else {
            fb.insert("Y", Imf::Slice(Imf::FLOAT, base, xs, ys, 1, 1, 0.0));
        }
        fb.insert("A", Imf::Slice(Imf::FLOAT, base + 3 * sizeof(float), xs, ys, 1, 1, 1.0));
        file.setFrameBuffer(fb);
        file.readPixels(dw.min.y, dw.max.y);
        if (!rgb) {
            for (std::size_t i = 0; i < image.rgba.size(); i += 4)
                image.rgba[i + 1] = image.rgba[i + 2] = image.rgba[i];
        }
        return image;
    } catch (const ImageError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw ImageError("cannot read " + quoted(path) + ": " + e.what());
    }
}

void writeExr(const std::string& path, const std::string& target, const Image& image) {
    try {
        // Display window: the layer; data window: the pixels, both in the
        // file's coordinates (the layer's corner where the input had it).
        const int64_t x0 = int64_t(image.fileX) + image.left;
        const int64_t y0 = int64_t(image.fileY) + image.top;
        const int64_t lw = image.layerWidth > 0 ? image.layerWidth : image.width;
        const int64_t lh = image.layerHeight > 0 ? image.layerHeight : image.height;
        constexpr int64_t kLow = INT32_MIN / 2, kHigh = INT32_MAX / 2;
        if (x0 < kLow || y0 < kLow || x0 + image.width > kHigh || y0 + image.height > kHigh ||
            int64_t(image.fileX) + lw > kHigh || int64_t(image.fileY) + lh > kHigh)
            throw ImageError("cannot write " + quoted(target) + ": the picture's coordinates are out of range");
        const Imath::Box2i display(Imath::V2i(image.fileX, image.fileY),
                                   Imath::V2i(int(image.fileX + lw - 1), int(image.fileY + lh - 1)));
        const Imath::Box2i data(Imath::V2i(int(x0), int(y0)),
                                Imath::V2i(int(x0 + image.width - 1), int(y0 + image.height - 1)));
        Imf::Header header(display, data);
        header.compression() = Imf::ZIP_COMPRESSION;
        for (const char* name : {"R", "G", "B", "A"}) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        Imf::OutputFile file(path.c_str(), header, 1);
        char* base = const_cast<char*>(reinterpret_cast<const char*>(image.rgba.data())) -
                     (x0 + y0 * int64_t(image.width)) * int64_t(4 * sizeof(float));
        const std::size_t xs = 4 * sizeof(float);
        const std::size_t ys = xs * std::size_t(image.width);
        Imf::FrameBuffer fb;
        const char* names[4] = {"R", "G", "B", "A"};
        for (int c = 0; c < 4; ++c) fb.insert(names[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), xs, ys));
        file.setFrameBuffer(fb);
        file.writePixels(image.height);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw ImageError("cannot write " + quoted(target) + ": " + e.what());
    }
}

}  // namespace vesk::cli
